// Positional effects and crowd reactions: ball, kick, fall and contact
// sounds placed by where they happen, crowd reactions and crowd events, and
// the duck under the commentary.
#pragma once

#include "match/geom.h"
#include <cstdint>

// An effect sound 0..53 at a place.
void AIAUD_playAt(const WorldPos *where, int sound);
// A ball sound from a ball-path event word.
void AIAUD_ballSound(int word, int sound);
void AIAUD_crowdReaction(int reaction);
void AIAUD_crowdEvent(int index);
// A crowd event after delay ticks.
void AIAUD_crowdEventLater(int index, uint32_t delay);
// The crowd when the result stands and play goes on.
void AIAUD_resultContinues();
// The sound of a scene transition.
void AIAUD_transitionSound(int kind);
void AIAUD_contactSound(const WorldPos *where);
void AIAUD_fallSound(const WorldPos *where, int delay);
void AIAUD_stumbleSound(const WorldPos *where);
void AIAUD_kickSound(int kicker);
// The crowd ducked under the voice, right before a line or a name.
void AIAUD_speechDuck();
