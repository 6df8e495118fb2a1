// The match narrative tracker.
#pragma once

#include <cstdint>

void NARR_frame();
// Subscribes the tracker's listeners to the game event bus (part of the
// match listeners).
void NARR_subscribe();
void NARR_reset();
// The story state and the one before it (0 open play after a change of
// possession; the commentary sets others); setting returns the previous.
int NARR_getState();
int NARR_getPrevState();
int NARR_setState(int state);
// The player who has held the ball without a break, -1 none, and for how
// many ticks.
int NARR_getHolder();
uint32_t NARR_getPossessionTicks();
// The commentary's credits and tests: a won challenge (the goal credit), a
// shot or save, a chance on goal, a wall member; the shot flag.
void NARR_addPoints(int points, int counter, int player);
void NARR_scoreChallenge(int loser, int winner, int32_t distance);
void NARR_scoreShot(int kind, int shooter, int other, int outcome);
int NARR_isChanceOnGoal(int attacker, int32_t distance, int other);
int NARR_isInWall(int player);
void NARR_setShotFlag(int player);
int NARR_isLatePeriod();
