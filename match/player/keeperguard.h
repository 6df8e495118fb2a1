// The goalkeeper's guard: his default action, which each step either acts
// on the ball (catch, dive, rush, save, parry, take it at his feet) or
// walks him to his guard position between the ball and his goal; and the
// tests on the ball's path that all his decisions share.
#pragma once

#include "match/geom.h"

// Where he stands: between the ball and the centre of his goal, kept at
// his current target unless the new point moved beyond his tolerance.
void KEEPER_guardPosition(int keeper, WorldPos *out);
// An attacker through on goal (or a human's charge): 1 to rush out.
int KEEPER_shouldRush(int keeper);
// The ball will leave play without needing him.
int KEEPER_isBallGoingOut(int keeper);
// The ball is heading into or onto his goal.
int KEEPER_isShotOnTarget(int keeper);
// No post or bar hit and no leaving of the pitch strictly between now and
// the given ticks ahead.
int KEEPER_isPathClear(int ticks);
// The point is at that side's end, no higher than the bar + 48 and within
// the goal's half width + 80 of the centre line.
int KEEPER_inGoalZone(int side, const WorldPos *point);
// His penalty area shrunk by 16 (in front of the line; strict 0: at least
// 16 in front), while he may act.
int KEEPER_inShrunkBox(int keeper, const WorldPos *point, int strict);

// ---- shared by the keeper's searches ----

// The centre of his goal on the goal line (y 0).
void KEEPER_goalCentre(int keeper, WorldPos *out);
// How far the point lies in front of his goal line (negative behind it).
int32_t KEEPER_depthOf(int keeper, const WorldPos *point);
// The ball will come to rest within its predicted path, or lies still.
int KEEPER_ballSettles();
// 1 with the point and the ticks ahead when the path marker (a flight
// tick, -1 none) is still ahead in the predicted path.
int KEEPER_markerAhead(int marker, WorldPos *point, int *ticks);
