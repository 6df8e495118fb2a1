// Ball flight: the path integrator, the ring of predicted points it fills,
// the playback of that ring by the simulation step, the carried ball, and
// the queries on the predicted path.
//
// All flight arithmetic is 16.16 fixed point with rounded products, so a
// prediction and its playback are bit-identical on every machine. The
// integrator tick (BALL_flyTick for free flight) is the one source of the
// ball's motion: anything that needs to know how the ball flies (tables,
// solvers, tools) flies it with these.
#pragma once

#include <cstdint>

#include "match/ball.h"

// Spin kept per tick, and the curl of the velocity per unit of spin.
constexpr Fixed BALL_SPIN_DECAY = 63963;
constexpr Fixed BALL_CURL_FACTOR = 10000;

// ---- the integrator ----

// A new flight from fixPos with velocity (vx, vy, vz) and spin; ticks of it
// are predicted at once (-1: 180, at most 300). A zero velocity predicts
// nothing.
void BALL_startFlight(BallPath *path, Fixed vx, Fixed vy, Fixed vz, Fixed spin, int ticks);
// Integrates up to n more ticks (as many as the ring has room for).
// Returns the ticks integrated.
int BALL_predict(BallState *ball, BallPath *path, int n);
// Free flight of one tick, without collisions: position += velocity, then
// drag, curl and gravity change the velocity as the integrator does in the
// air. For tools and tables that fly the ball.
void BALL_flyTick(const BallState *ball, FixVec3 *pos, FixVec3 *vel, Fixed *spin);

// ---- playback ----

// Plays n ticks of the path.
void BALL_step(BallState *ball, int n);
// The per-step entry: n = MatchClock ticksThisFrame.
void BALL_update();
// The carried ball: n ticks toward carryPoint.
void BALL_moveToCarryPoint(BallState *ball, BallPath *path, int n);

// ---- ring arithmetic ----

// Ticks ahead of a ring index ((index - readIndex) mod 300, plus 1), or -1
// beyond the predicted points.
int BALL_getPathTickOfIndex(const BallPath *path, int index);
// readIndex + offset wrapped, or -1 when offset exceeds simTick or the index
// falls outside the ring.
int BALL_getPathIndex(const BallPath *path, int offset);

// ---- points by flight tick ----

// The point of absolute flight tick t: 0 for t = -1, for a tick already
// played or one not predicted yet; else 1 with the point, the ticks ahead
// (t - flightTick) and its flags. Outputs may be null.
int BALL_getPathPoint(int t, WorldPos *point, int *ticksAhead, uint32_t *flags);
int BALL_getPathPointFixed(int t, FixVec3 *point, int *ticksAhead, uint32_t *flags);

// ---- points by ticks ahead (1 = the next tick) ----
// Each may extend the prediction (extend != 0) by the missing ticks when
// n <= 300; results are 2 on success, 0 on failure.

int BALL_getPathSample(int n, int extend, FixVec3 *velocity, WorldPos *point, uint32_t *flags);
int BALL_getPathVelocity(int n, int extend, FixVec3 *velocity);
// n = 0 gives pos with pathFlags; on failure the point is pos.
int BALL_getPathPosition(int n, int extend, WorldPos *point, uint32_t *flags);
// Height of the next apex of free flight through the point n ticks ahead.
int BALL_getPathPeakHeight(int n, int extend, int32_t *height);

// The same, clamped to the end of the motion when the ball is known to stop.
int BALL_getFuturePosition(int n, WorldPos *point, uint32_t *flags);
int BALL_getFutureVelocity(int n, FixVec3 *velocity);
int BALL_getFuturePeakHeight(int n, int32_t *height);

// ---- predicted points ----

enum { BALL_POINT_DESCENT = 0, BALL_POINT_LOW = 1, BALL_POINT_LANDING = 2 };
// Flight tick of the descent (0), low (1) or landing (2) point; extends the
// prediction until it is known or the ring is full. -1 when none.
int BALL_getPredictedTick(int kind);
// Ticks from now until that point, -1 when there is none or it has passed.
int BALL_ticksUntil(int kind);
// The point itself (the last known one when the tick is -1).
void BALL_getPredictedPoint(int kind, WorldPos *out);
// First entry of a tick list greater than tick, or -1.
int BALL_getNextCrossingTick(int list, int tick);

// ---- path searches ----

void BALL_beginPlaneSearch(const WorldPos *point, const FixVec3 *normal);
// 1 with the point before the next change of side, its ticks ahead, its
// flags and whether the crossing went from the positive side; 0 when none
// (one lap of the ring at most).
int BALL_nextPlaneCrossing(WorldPos *point, int *ticksAhead, uint32_t *flags, int *fromPositive);
void BALL_beginHeightSearch(int32_t height);
// 1 with the nearer of the two points that straddle the height; else 0.
int BALL_nextHeightCrossing(WorldPos *point, int *ticksAhead, uint32_t *flags);

// ---- module state beside the ball ----

// The loose-ball race's result for the current flight (0 none yet).
int BALL_getRaceMarker();
// Carried steps in a row.
int BALL_getCarriedSteps();
void BALL_resetFlightState();
