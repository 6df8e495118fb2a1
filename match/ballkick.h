// Kick launch: the launchers turn a kick decided by the player code into a
// ball velocity and spin and start the flight. Each solves for the velocity
// that brings the ball where it is wanted: after a number of ticks, at a
// speed, over a peak height, along the ground, or as a lofted ball whose
// bounces the ball tables know (match/balltab.h).
//
// Every launcher with a kicker keeps the kicker's records: the restart
// taker is forgotten unless he kicked, he becomes his team's and the ball's
// last kicker, the opponents lose their human player and one-touch kicker
// roles, his team's one-touch kicker is forgotten unless it is him or the
// pass receiver, and the kick's touch and kind are kept. Every launcher
// clears BALLFLAG_AT_FEET and starts a flight of 180 predicted ticks.
//
// Spin is raw 16.16 spin as the integrator takes it. Target points are
// whole world units; a target vector is {distance, dx, dz} from the ball.
#pragma once

#include <cstdint>

#include "cmn/math.h"
#include "cmn/vec.h"
#include "match/geom.h"

// Solver result flags.
enum {
    BALLKICK_LIMITED = 1,  // a limit cut the solution (or no solution: zero launch)
    BALLKICK_OFF_SPEED = 2, // the requested speed could not be met within 0.5
};

// Shot speed by the kicker's shooting grade (attribute grade 5, 0..6).
constexpr int BALL_ATTRIB_SHOOTING = 5;
constexpr int BALL_ATTRIB_POWER = 1;
// Indicator kind of a shot, and how long it shows.
constexpr int BALL_SHOT_INDICATOR = 12;
constexpr int BALL_SHOT_INDICATOR_FRAMES = 120;

// What the launchers ask of the human control and the actors; the defaults
// call the modules. Tools and tests install their own.
struct BallKickHooks {
    int (*recentPower)(int player, Fixed *value); // CONTROL_getRecentPower
    void (*forgetKicker)(int team);                // CONTROL_forgetKicker
    int (*kickerAnimation)(int player);            // ACTOR_getAnim of the player's actor
    void (*postIndicator)(int player, int kind, int frames); // AI_postIndicator
};
// Installs a table (copied; null entries keep the defaults); null restores
// the defaults.
void BALL_setKickHooks(const BallKickHooks *hooks);

// ---- launchers ----

// Along the ground to the target, arriving after ticks.
int BALL_kickGround(int kicker, const WorldPos *target, int ticks, int kind);
// Through the air to the target point (with its height) in ticks.
int BALL_kickLob(int kicker, const WorldPos *target, int ticks, Fixed spin, int kind);
// Over a peak height to the target point (see BALL_solveToHeight for the
// crossing that lowerBranch picks).
int BALL_kickToHeight(int kicker, const WorldPos *target, Fixed spin, int lowerBranch, int32_t peak, int kind);
// To the target point at a speed (kind 4, a chip, limited by the incoming ball).
int BALL_kickAtSpeed(int kicker, const WorldPos *target, Fixed speed, Fixed spin, int kind);
// A shot: the speed from the power meter and the kicker's grades, or 25.0
// for a penalty. Kinds 2 and 14 are lofted passes.
int BALL_kickShot(int kicker, const GeomVector *target, int32_t peak, int32_t targetHeight, Fixed spin, int kind);
// A lofted pass: rolled to arrive at 9.0 up to 480 units, launched from the
// roll table beyond.
void BALL_kickLofted(int kicker, const GeomVector *target, Fixed spin);
// A given velocity.
void BALL_kickVelocity(int kicker, const FixVec3 *velocity, Fixed spin, int touch, int kind);
// Reflects the ball off a player about the unit normal, keeping loss of its
// speed; player -1 for none.
void BALL_deflect(int player, const FixVec3 *normal, Fixed loss, int touch);
// The ball stops where it is.
void BALL_stop();
// Lofted launches from the ball tables, from where the ball is: the bounce
// table launch nearest the wanted steepness, and (for fast long passes)
// the roll table launch; otherwise a ground pass.
void BALL_kickBounceLob(int kicker, const WorldPos *target, int ticks, int ignored, Fixed spin, int kind);
void BALL_kickFromTable(int kicker, const WorldPos *target, int ticks, Fixed spin, int kind);

// ---- aiming ----

// Where a launch from the origin along heading (10-bit) at horizontal
// speed h and vertical speed v comes down, how high it climbs (whole
// units), and the velocity that aims it there with the spin's curl taken
// out. Outputs may be null.
void BALL_predictLaunch(Heading heading, Fixed h, Fixed v, Fixed spin, WorldPos *landing, int32_t *peak,
                        FixVec3 *velocity);
// The 10-bit heading change a spin causes over a flight with vertical
// speed v, or over distance at speed; 0 when the flight time is not positive.
Heading BALL_curlForLift(Fixed v, int ignored, Fixed spin);
Heading BALL_curlForDistance(int32_t distance, Fixed speed, Fixed spin);
// The flight time (1..319) whose launch speed per unit of distance is
// nearest speed / distance (distance 16.16).
int BALL_findFlightTicks(Fixed distance, Fixed speed);

// ---- solvers ----
// Each writes the launch velocity from `from` (16.16) to `to` (16.16) and
// returns BALLKICK_* flags.

int BALL_solveTimedLob(const FixVec3 *from, const FixVec3 *to, Fixed spin, int ticks, FixVec3 *velocity);
int BALL_solveAtSpeed(const FixVec3 *from, const FixVec3 *to, Fixed spin, Fixed speed, Fixed maxV,
                      FixVec3 *velocity);
// Over the apex at height peak (held at least 4 above the start) to the
// target point: the vertical speed from the rise to the apex, the flight
// time from the tick at which the ball passes the target's height.
// lowerBranch 0 takes the crossing of the principal Lambert branch, the
// later one (over the apex and down to the target: shots and chips);
// lowerBranch 1 the lower branch's, the earlier one (still rising), or the
// later one when the earlier is already past. The launch speed is held to
// the length of (maxH, maxV) and its vertical part to maxV.
int BALL_solveToHeight(const FixVec3 *from, const FixVec3 *to, Fixed spin, Fixed peak, int lowerBranch,
                       Fixed maxH, Fixed maxV, FixVec3 *velocity);
int BALL_solveGround(const FixVec3 *from, const FixVec3 *to, Fixed ticks, Fixed cap, FixVec3 *velocity);
// The launch limits of a chip (kind 4) by the incoming ball and the kicker.
void BALL_chipLimits(int kicker, Fixed *maxH, Fixed *maxV);
