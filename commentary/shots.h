// Shots past the keeper, woodwork, deflections and save sounds: which side
// of the goalkeeper a loose ball went past, the ball striking the frame of
// the goal, the ball glancing off a defender or touched by a keeper, the
// sounds after a save, and the shoot-out's save remark. The ticks of the
// last save and frame strikes keep two such remarks apart.
#pragma once

#include "match/geom.h"

// The director's four loose-ball flags (cleared whenever a player holds
// the ball): the check ran for this shot, the ball went past the keeper at
// least 32 units to his near or far side, at least 80 units wide of him.
enum { AIAUD_PAST_CHECKED = 0, AIAUD_PAST_NEAR = 1, AIAUD_PAST_FAR = 2, AIAUD_PAST_WIDE = 3 };

// Each frame while nobody holds the ball.
void AIAUD_checkPastKeeper();
// The ball reached path mark 1 (the frame or the goal) or mark 2, with the
// event's word (its loudness, 16.16).
void AIAUD_onWoodworkA(int32_t word);
void AIAUD_onWoodworkB(int32_t word);
// A deflection off a player: kind 0 the ball deflected, 1 a block by an
// outfield player, 2 a goalkeeper's touch.
void AIAUD_onDeflection(int player, int kind);
// The sound after a save, by the save's type.
void AIAUD_keeperSaveSound(int keeper, int type);
// The shoot-out's save remark (kind 0, 2 or another; deflected for a touch).
void AIAUD_shootoutSaveRemark(int keeper, int kind, int deflected);
// |x| <= 480 and from the goal-area line to the goal line.
int AIAUD_inGoalArea(const WorldPos *point);
