// The crowd ambience: the crowd level that follows the ball, the phases of
// a match (before play, open play, shoot-out, final), chants and shouts.
#pragma once

#include <cstdint>

// Once per AI frame.
void AIAUD_updateAmbience();
// Entry of a crowd phase: 0 open play, 1 extra time and shoot-out, 2 practice.
void AIAUD_enterPhase(int phase);
// Forgets the shout and sequence state.
void AIAUD_clearShouts();
