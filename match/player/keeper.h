// The goalkeeper.
#pragma once

#include "match/geom.h"

// The goalkeeper no longer holds the ball: controller switch, keeper role,
// the team's keeper-hold word.
void KEEPER_onRelease(int keeper);
// The goalkeepers' state at AI start-up, match and period starts.
void KEEPER_init();
// The goalkeepers' default animations.
void KEEPER_initAnimDefaults();
// 1 when the goalkeeper may act on the ball (his team is not in controlled
// possession and he has not released the ball).
int KEEPER_mayAct(int keeper);
// 1 when the player, a goalkeeper who may act, may handle the ball at the
// point (inside his own penalty area).
int KEEPER_mayHandleAt(int player, const WorldPos *point);
// The goalkeeper's holding flag: he has the ball in his hands.
void KEEPER_setHolding(int keeper, int on);
// The goalkeeper's step in the team's player pass, in place of the
// outfield frame.
void KEEPER_frame(int keeper);
// The controller slot that drives the goalkeeper directly (-1: he plays by
// himself), and its change: a human holding button 3 takes his goalkeeper
// while his team is not in possession.
int TEAM_getKeeperController(int keeper);
void TEAM_setKeeperController(int keeper, int slot);
// 1 while the goalkeeper may not pick the ball up (his team's release of
// the ball is under way).
int TEAM_isKeeperPickUpBarred(int keeper);
