// Ball collisions: the step the integrator runs on every predicted tick.
// It marks height crossings, ground contact, area and line flags, finds the
// first contact of the tick's segment with the goal frame, the nets, the
// optional walls and the pitch surround, moves the ball to the contact and
// changes its velocity. Goals are decided here: a path point flagged
// PATHFLAG_GOAL is the tick the ball entered a goal. While the ball is
// caught in a net, the net hold step keeps it there and lets it go.
#pragma once

#include <cstdint>

#include "match/ball.h"

// The pitch-surround test: the fraction of the tick (16.16) at which the
// segment prev..pos meets the surround, with the surface normal; -1 when
// it does not.
typedef Fixed (*BallBoardsCallback)(const FixVec3 *prev, const FixVec3 *pos, FixVec3 *normal);

struct BallNetPlanes {
    Fixed backInBottom, backOutBottom, backInTop, backOutTop; // |z| of the back of the net
};

// The four net planes from the pitch and the ball radius.
void BALL_initGoalGeometry();
const BallNetPlanes *BALL_getNetPlanes();
void BALL_setBoardsCallback(BallBoardsCallback callback);
Fixed BALL_boardsCallback(const FixVec3 *prev, const FixVec3 *pos, FixVec3 *normal);

// The collision step for one integrator tick: writes flags into the point
// and may change the path's pos and vel.
void BALL_collide(BallState *ball, BallPath *path, BallPathPoint *point);
// The per-tick net step while the ball is held in a net.
void BALL_netHold(BallState *ball, BallPath *path);
// Forgets the contact remembered across ticks (every flight start).
void BALL_resetContactMemory();

// Segment helpers, 16.16. The circle test: the fraction of the segment d
// (from its start, c = centre - start) at which it enters a circle of
// radius r, or -1.
Fixed BALL_circleHit(Fixed dx, Fixed dy, Fixed cx, Fixed cy, Fixed r);
// v' = loss × (v − 2 (v·n) n) for a unit normal n.
void BALL_reflect(FixVec3 *v, const FixVec3 *n, Fixed loss);
