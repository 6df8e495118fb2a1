// Kick-off, time checks, added time, substitutions, shoot-out, offside and
// replay lines: the short situation handlers of the commentary director.
#pragma once

#include <cstdint>

// The shoot-out score lines, indexed lo + 6 x hi (0: none).
extern const uint16_t AIAUD_shootoutLines[36];

// Timer: the substitution remark (120 ticks after the substitutions).
int AIAUD_substitutionLine();
// Timer: the period announcement (60 ticks into a period).
int AIAUD_periodLine();
// Added time in the second half (the director has set addedTimeFlag).
void AIAUD_onAddedTime();
void AIAUD_onKickoffTaker();
void AIAUD_onPenaltyTaker(int player);
// The corner taker is ready.
void AIAUD_onCornerTaker(const void *payload);
void AIAUD_onAutoReplay();
// An incoming player of a substitution.
void AIAUD_onSubstitution(int player);
void AIAUD_onOffside();
// Every step: the time check near a period's end, once a match.
void AIAUD_timeCheck();
// Shoot-out kicks taken so far.
int AIAUD_shootoutKicks();
// A cut-scene's cue: the match-opening commentary.
void AIAUD_sayMatchOpening();
