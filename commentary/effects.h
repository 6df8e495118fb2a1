// Positional effects and crowd reactions: ball, kick, fall and contact
// sounds placed by where they happen (quieter with distance from the camera,
// panned by their bearing from it), crowd reactions and crowd events at
// their tuned volumes, and the duck under the commentary.
//
// Volumes come from the match-audio tuning block; every sound leaves
// through the director's audio hooks. Without the director's tables the
// sounds that need them play nothing.
#pragma once

#include "match/geom.h"
#include <cstdint>

// The volume at a distance from the camera: near at the camera, falling
// in a straight line to far at 2496 units (52 yards) and beyond.
int AIAUD_distanceVolume(int32_t distance);
// The signed bearing of a point from a camera at (cx, cz) with a 16-bit
// heading, folded onto the front half (-16384..16384): 0 straight ahead.
int AIAUD_bearing(int32_t cx, int32_t cz, int heading, int32_t px, int32_t pz);
// The pan of a bearing: +60..-60 across the quarter turn ahead, +-60
// beyond an eighth of a turn.
int AIAUD_panOf(int bearing);

// An effect sound 0..53 at a place.
void AIAUD_playAt(const WorldPos *where, int sound);
// A ball sound from a ball-path event word (its upper half the loudness).
void AIAUD_ballSound(int word, int sound);
void AIAUD_crowdReaction(int reaction);
void AIAUD_crowdEvent(int index);
// A crowd event after delay ticks.
void AIAUD_crowdEventLater(int index, uint32_t delay);
// Another period follows: crowd event 35 now, 34 a second later.
void AIAUD_resultContinues();
// The sound of a scene transition, at most once a second.
void AIAUD_transitionSound(int kind);
void AIAUD_contactSound(const WorldPos *where);
void AIAUD_saveSound(const WorldPos *where);
// Sound 32 now (delay 0) or after delay ticks, then now and then a cry.
void AIAUD_fallSound(const WorldPos *where, int delay);
void AIAUD_stumbleSound(const WorldPos *where);
void AIAUD_tackleSound(const WorldPos *where);
// The kick of a player, by his kick's kind, animation and length.
void AIAUD_kickSound(int kicker);
// The crowd ducked under the voice, right before a line or a name.
void AIAUD_speechDuck();
