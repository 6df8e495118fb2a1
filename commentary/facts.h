// What the commentary reads of the match, in its own terms: players and
// where they stand (side 0 attacks toward positive z), the ball's height,
// the marks of its predicted path and its first bounce.
#pragma once

#include "match/geom.h"

#include <cstdint>

int AIAUD_isPlayer(int p);
// A player's counters A (goals), B, C (shots saved) and D (substituted), by
// his team and squad slot: nullptr for none, or four zeros to read.
int32_t *AIAUD_playerCounters(int p);
const int32_t *AIAUD_readCounters(int p);
// The player's position (the centre spot for none).
const WorldPos *AIAUD_playerPos(int p);
// The direction of attack: 0 toward positive z, 1 toward negative z.
int AIAUD_sideOf(int p);
int AIAUD_isKeeper(int p);
int AIAUD_teamMates(int a, int b);
// Side 0: z >= L/6; side 1: z < -L/6.
int AIAUD_inAttackingThird(int p);
// Side 0: z < -L/6; side 1: z >= L/6.
int AIAUD_inDefendingThird(int p);
// Side 0: z < 0; side 1: z >= 0.
int AIAUD_inOwnHalf(int p);
// The own half extended toward the opponents by a sixth of the length:
// everywhere but the attacking third.
int AIAUD_inOwnZone(int p);
int AIAUD_inPenaltyArea(int p);
// The larger of the ball's height measure (its next apex) and its height.
int32_t AIAUD_ballHeight();
// 1 when the predicted path still has goal-line mark 1 (the ball meets the
// goal frame or goes in) or mark 2 (it goes in) ahead.
int AIAUD_pathMarkAhead(int mark);
// 1 with the point when a bounce is predicted ahead.
int AIAUD_firstBounce(WorldPos *out);
// The scaled time of the period (seconds of a 45-minute half), 0 without a
// period length.
int32_t AIAUD_scaledTime();
// The game's mode class, 0 without settings.
int AIAUD_modeClass();
// The player's team (0 or 1); 0 for none.
int AIAUD_teamOf(int p);
// Late in the match: the second half from 35 scaled minutes or in its
// added time, or a late period of extra time.
int AIAUD_isLate();
// A penalty shoot-out period.
int AIAUD_inShootout();
// The distance of a player to the centre of the goal line he attacks.
int32_t AIAUD_goalDistance(int p);
// The narrative tracker's test of a chance made for the receiver by the
// kicker's ball from where the last kick started.
int AIAUD_crossTest(int kicker, int receiver);
// The ball's speed measure (16.16).
int32_t AIAUD_ballSpeed();
// The crowd events faded out over ticks.
void AIAUD_fadeCrowdEvents(int ticks);
