// Ball flight mathematics in fixed point: the closed forms of the flight
// model, for the launchers, the table builder and the path queries.
//
// In the air the ball keeps the share q = 1 - k of its velocity every tick
// and then gains g vertically (k the vertical drag, g gravity, negative);
// rolling, it keeps r of its speed per tick. With L = ln q these answers have
// closed forms in powers of q, natural logarithms and the Lambert W
// function. Everything here but BALL_initFlightMath and BALL_airTicks is
// integer arithmetic with fixed tables (no floating point per kick), so that
// every machine of a network match solves a kick to the same bits.
//
// All arguments and results are 16.16 (Fixed) unless said; tick counts are
// 16.16 tick counts. Distances and heights are world units.
#pragma once

#include <cstdint>

#include "cmn/math.h"

// The flight constants, 16.16 words derived from k, g and r. The scaled
// ones keep precision: a use multiplies with the constant and shifts the
// product right by the bits of its scale (1024: 10, 32768: 15, 64: 6,
// 4096: 12, 256: 8, 16384: 14, 512: 9).
struct BallFlightConstants {
    Fixed one;           // 1.0
    Fixed lnQ1024;       // 1024 L
    Fixed gOverK;        // g / k (the terminal vertical speed)
    Fixed invK;          // 1 / k
    Fixed gOverK2;       // g / k^2
    Fixed kOverG32768;   // 32768 k / g
    Fixed kOverG64;      // 64 k / g
    Fixed kOverG;        // k / g
    Fixed invLnQ;        // 1 / L
    Fixed k4096;         // 4096 k
    Fixed k256;          // 256 k
    Fixed g256;          // 256 g
    Fixed wScaleK;       // 16384 E L / k, E = q^(1/k)
    Fixed wScaleG;       // -16384 E L / g
    Fixed invG;          // 1 / g
    Fixed invG64;        // 64 / g
    Fixed kLnQOverG;     // -32768 k L / g
    Fixed lnR512;        // 512 ln r
    Fixed invOneMinusR;  // 1 / (1 - r)
    Fixed oneMinusR4;    // 4 (1 - r)
    Fixed invLnR;        // 1 / ln r
};

// What BALL_airTicks returns for a distance the drag never lets the ball
// cover (k d >= u0), or for no horizontal speed.
constexpr Fixed BALL_TICKS_UNREACHABLE = -FIXED_ONE;

// ---- set-up ----

// The tuning key that makes the flight maths impossible, or null when the
// values are usable: k must lie in (0, 1) ("BALL_AIR_RESISTANCE_Y"), g below
// 0 ("BALL_GRAVITY"), r in (0, 1) ("BALL_ROLLING_COEFF").
const char *BALL_badFlightKey(float k, float g, float r);
// Derives the flight constants from the drag k, gravity g (per tick,
// negative) and the rolling factor r. Values that BALL_badFlightKey refuses
// stop the start-up through the abort path with a message naming the key;
// should the abort return, the previous constants are kept.
void BALL_initFlightMath(float k, float g, float r);
const BallFlightConstants *BALL_getFlightConstants();

// ---- table functions ----

// ln a; 0 for a <= 0. Exact to the last digit of the table's 20 bits.
Fixed BALL_fixLog(Fixed a);
// e^x; 1.0 for x = 0, 0 below -10.397 (-681391), and the largest Fixed
// above 10.397, where e^x no longer fits 16.16.
Fixed BALL_fixExp(Fixed x);
// Exact |(a, b)| of two 16.16 values, at most the largest Fixed.
Fixed BALL_fixLength2(Fixed a, Fixed b);
// Both real branches of the Lambert W function for -1/e <= x <= -0.1843,
// interpolated in tables; x outside that is held to the nearer end (below
// -1/e both branches are -1). Returns 0 without output for x > 0, else 1.
int BALL_lambertW(Fixed x, Fixed *w0, Fixed *w1);
// The lower branch alone; 0 when x > 0 or x lies outside the table.
Fixed BALL_lambertWLower(Fixed x);

// ---- rolling ----

// Distance rolled in n ticks from speed u0: u0 (1 - r^n) / (1 - r).
Fixed BALL_rollDistance(Fixed u0, Fixed n);
// Launch speed that rolls distance d in n ticks; 15.0 for n below half a tick.
Fixed BALL_rollSpeed(Fixed d, Fixed n);
// Ticks of rolling over distance d that end at speed u1; -1.0 when u1 is
// not positive.
Fixed BALL_rollTicks(Fixed d, Fixed u1);

// ---- flight ----

// Ticks of flight to cover horizontal distance d from horizontal speed u0
// (floating point, truncated to 16.16); BALL_TICKS_UNREACHABLE when the
// drag stops the ball short of d.
Fixed BALL_airTicks(Fixed d, Fixed u0);
// Ticks until the vertical speed v reaches 0.
Fixed BALL_ticksToApex(Fixed v);
// Vertical launch speed whose apex comes after n ticks.
Fixed BALL_apexSpeed(Fixed n);
// Height of that apex when launched at height y.
Fixed BALL_apexHeight(Fixed y, Fixed n);
// Vertical launch speed that takes the ball from height y0 to y1 in n
// ticks; 15.0 for n below half a tick.
Fixed BALL_climbSpeed(Fixed y0, Fixed y1, Fixed n);
// The ticks at which a flight launched at height y0 with vertical speed v
// passes height y1: the earlier crossing (up, on the way up when y1 is
// above y0) and the later one (down, on the way down). 0 when z of the
// closed form lies outside the domain of W (z > 0), else 1. For a height
// above the apex both are the apex tick.
int BALL_heightTicks(Fixed y0, Fixed y1, Fixed v, Fixed *up, Fixed *down);
// Ticks for a ball rising through height y to reach its apex at height
// peak; -1.0 when that lies outside the table.
Fixed BALL_riseTicks(Fixed y, Fixed peak);
