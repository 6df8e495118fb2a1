// Bringing a player to a moving ball that is not yet his: the interception
// (ACTION_INTERCEPT: to the ball's next landing point, played first time),
// receiving a pass (ACTION_RECEIVE_PASS: in flight, at a crossing of the
// reachable height, or at the pass's arrival point) and following a pass
// (ACTION_FOLLOW_PASS: support for the team-mate who is about to kick).
// Their handlers are declared with the others in match/player/playeract.h.
//
// Each plans its kick before the ball arrives (the kick state's animation,
// reach, contact heading and frames) and fires it through ACTION_KICK only
// when the ball's kick counter is still the one it was planned for: a ball
// touched by anybody else in between is never kicked.
#pragma once

#include <cstdint>

#include "match/geom.h"

// What a receiver gives up: an interception that cannot be made sets both
// of the player's give-up marks (interceptGaveUp, interceptGaveUp2).
enum {
    RECEIVE_WINDOW_HUMAN = 480, // a human meets a pass at its arrival point from this near
    RECEIVE_WINDOW_CPU = 240,
    RECEIVE_HEIGHT = 76,        // the reachable height of a pass met in flight
};

// Where the player meets the ball when it next passes down through
// `height` at a tick he can reach sprinting with 48 to spare: 1 with the
// point (y its height) and the ticks ahead, else 0.
int PLAYER_findMeeting(int player, int32_t height, WorldPos *point, int *ticksAhead);
// Whether receiving a pass would find a meeting at that height.
int PLAYER_canReceivePass(int player, int32_t height);
// The support position relative to a team-mate's kick point: where he
// stands when he is within 240 of it, else 240 from it toward him and 96 on
// toward the goal he attacks; kept 16 inside the lines.
void PLAYER_supportPoint(int player, const WorldPos *point, WorldPos *out);
// A goalkeeper in his own area allowed to handle the ball there.
int PLAYER_keeperCanHandle(int player);
