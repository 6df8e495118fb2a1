// The crowd ambience: a crowd level 0..100 that follows the play, by the
// phase of the match (before play, open play, shoot-out, final), random
// shouts, chants, short crowd sounds in sequences and, in rain, thunder.
// Everything is heard through the director's audio hooks; the level also
// sets the crowd loop's volume.
//
// Levels are 16.16 (crowdTarget, crowdLevel, crowdStep in the director's
// state); a ramp to a target over n ticks steps the level every frame.
#pragma once

#include <cstdint>

enum { AIAUD_PHASE_PREPLAY = 0, AIAUD_PHASE_OPEN = 1, AIAUD_PHASE_SHOOTOUT = 2, AIAUD_PHASE_FINAL = 3 };

// Once per AI frame, in this order: the ball's peak, the phase change, the
// phase's level rule and the level's step, the chant scheduler, shouts,
// the crowd-sound sequence and thunder.
void AIAUD_updateAmbience();
// Enters a crowd phase (0..3).
void AIAUD_enterPhase(int phase);
// The crowd phase of a period index (0, 1 and 5..7 before play, 2 and 3
// open play, 4 the shoot-out).
int AIAUD_periodPhase(int periodIndex);
// Forgets the shout state and the sequence in progress.
void AIAUD_clearShouts();
// Heads for a target level over n ticks (a target already set keeps its
// step).
void AIAUD_rampCrowd(int level, int ticks);
// The same with a 16.16 level.
void AIAUD_rampCrowdFixed(int32_t level, int ticks);
// The level step of one frame: snaps, steps, and hands a new integer level
// to the crowd.
void AIAUD_stepCrowd();
// The target of the position rule (a 16.16 level 10..100) and its ramp,
// from the ball and the player p (-1 none) on it.
void AIAUD_positionTarget(int player, int32_t *level, int *ramp);
// Immediate levels: a goal (the scoring side, a dramatic goal), a save, a
// miss.
void AIAUD_goalCrowd(int side, int dramatic);
void AIAUD_saveCrowd();
void AIAUD_missCrowd();
// The chant after a goal, sung by the side that did not concede.
void AIAUD_queueGoalChant(int concedingSide);
// Timer: a remark after a thunderclap.
int AIAUD_thunderRemark();
