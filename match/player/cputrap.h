// The offside trap of a computer back line. While the opponents have the
// ball in open play, the team's last defender steps up past their most
// advanced player, one defender after another (at most five), so that a
// forward pass finds him offside. The line holds while that player stands
// level with the ball and the step-up ends when play stops or the team wins
// the ball.
#pragma once

#include <cstdint>

// Most defenders of a team stepping up at once.
constexpr int CPUAI_TRAP_MAX_STEPPING = 5;

// The team's trap state: 0 off, 1 running.
int CPUAI_getTrapState(int team);
// Starts the trap (state 1) when the opponents hold the ball in open play
// outside the team's own third: the back line tries it with the chance
// "OFFSIDE_TRAP" (0 never), drawn at most once every "OFFSIDE_TRAP_WAIT"
// ticks. A running trap stops once the ball is inside the own third. 1 when
// it runs after the call.
int CPUAI_armOffsideTrap(int team);
// Stops it: state 0, no defender stepping, every player's step flag
// cleared. At every play-state change and when the decision ends it.
void CPUAI_cancelOffsideTrap(int team);
// The decision, once a team decision pass while the state is 1: the trap
// line from the opponents' front runner and the ball (or its flight's
// landing point), "OFFSIDE_TRAP_CANCEL_DIST" and "OFFSIDE_TRAP_MARGIN";
// the last defender is sent to step up to it.
void CPUAI_updateOffsideTrap(int team);

// The step-up (ACTION_OFFSIDE_TRAP) is PLAYER_actOffsideTrap, declared
// with the other handlers in match/player/playeract.h.
