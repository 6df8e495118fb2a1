// The forward run and the wait on the line: a player whose run request
// (AIPlayer runActive, runPoint, runWait, runKind) was filled by the computer
// tactics or a human team-mate's call runs toward the opponents' offside
// line in ACTION_LINE_RUN, holds there in ACTION_LINE_WAIT for
// "AFTER_RUN_WAIT_TIME" ticks, and returns to ACTION_FORMATION.
//
// The line: a computer run stops 96 short of the opponents' offside line, a
// called run (run kind 1) 48 beyond it, and the wait holds 144 short of it;
// with "CPURUNOFFSIDE" set neither the run nor the wait is held by the line.
// Both give the run up (run request 0, run kind 2) when play stops, a human
// takes the player over, the opponents claim the ball or the player is to
// chase it.
#pragma once

#include <cstdint>

// The look-back animations of a runner: the ball on his right, on his left.
enum {
    ANIM_LINE_RUN_LOOK_RIGHT = 503,
    ANIM_LINE_RUN_LOOK_LEFT = 504,
};

// The line a runner of that run kind holds, a signed z: (|offside line with
// the ball| - 96) toward the attacked goal, or + 48 for run kind 1.
int32_t PLAYER_lineRunDepth(int player, int runKind);

int32_t PLAYER_actLineRun(int player);
int32_t PLAYER_actLineWait(int player);
