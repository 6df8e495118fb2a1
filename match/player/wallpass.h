// The one-two: the ball carrier (the runner) passes to a team-mate (the wall
// player) and sprints on to a return point, where the wall player plays the
// ball back to him. There is one plan for the whole match at a time; the
// passing code fills it, the team step starts the run (the runner gets
// ACTION_ONETWO_RUN and the plan word becomes 1) and PLAYER_actOneTwoRun
// moves the runner and ends the run when the move has failed.
//
// Players are indices 0..21, -1 none. The plan is cleared at the match
// reset and in every frame out of play.
#pragma once

#include <cstdint>

#include "match/geom.h"

// Wall player, runner := none; stage, claim flag, plan word := 0. The
// return point and the fixed return point stay as they are.
void WALLPASS_reset();
// The wall player who returns the pass.
int WALLPASS_getWallPlayer();
void WALLPASS_setWallPlayer(int player);
// The runner who receives it back at the return point.
int WALLPASS_getRunner();
void WALLPASS_setRunner(int player);
// 1 while the runner's run is live, 0 when the plan is over.
int WALLPASS_getPlanWord();
void WALLPASS_setPlanWord(int word);
// The step of the plan, the passing and receiving code's own word.
int WALLPASS_getStage();
void WALLPASS_setStage(int stage);
// 1 once the wall player has become the ball's claimant.
int WALLPASS_getClaimFlag();
void WALLPASS_setClaimFlag(int flag);
// The claim flag under the name the passing code uses for it.
inline int WALLPASS_getLofted() { return WALLPASS_getClaimFlag(); }
inline void WALLPASS_setLofted(int flag) { WALLPASS_setClaimFlag(flag); }
// Where the runner is to receive the return pass.
int WALLPASS_getReturnX();
int WALLPASS_getReturnZ();
void WALLPASS_setReturnX(int x);
void WALLPASS_setReturnZ(int z);
// Fixed return point := the return point (y 0) kept 16 inside the lines.
void WALLPASS_fixReturnPoint();
WorldPos WALLPASS_getFixedReturnPoint();
// The same point as the receiving code reads it.
const WorldPos *WALLPASS_getPoint();

// How far ahead of the runner the return point is kept.
constexpr int32_t WALLPASS_LEAD = 240;

// Where a runner at `at` looking along heading `aim` wants the ball back:
// WALLPASS_LEAD ahead of him, each coordinate truncated toward zero.
WorldPos WALLPASS_pointAhead(const WorldPos *at, int aim);

int32_t PLAYER_actOneTwoRun(int player);
