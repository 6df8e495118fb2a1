// Plane and space geometry on integer world positions and Fixed vectors.
//
// World positions are in whole units, 48 to the yard: x across the pitch,
// y up, z along it. The plane routines read x and z only and leave y of
// their outputs untouched unless their comment says otherwise. Every
// fixed-point product is the rounded product of MATH_fixmul.
#pragma once

#include <cstdint>

#include "cmn/math.h"
#include "cmn/vec.h"

struct WorldPos {
    int32_t x, y, z;
};

// Result of the measuring routines.
struct GeomVector {
    int32_t dist;    // distance from A to B (exact or approximate, by routine)
    int32_t dx;      // B.x − A.x
    int32_t dz;      // B.z − A.z
    Heading heading; // from A toward B (only some routines fill it)
};

// An arc being stepped from A to B: the offsets from the arc centre rotate
// by about 2^−shift radians a step.
struct CurveStep {
    int32_t steps;   // steps left
    int32_t shift;   // step shift s
    Fixed ux, vx;    // x pair of the rotating offsets
    Fixed uz, vz;    // z pair of the rotating offsets
    Fixed centreX;   // arc centre (plus one half)
    Fixed centreY;   // always 0
    Fixed centreZ;   // arc centre (plus one half)
    int32_t endX, endY, endZ; // end point B, world units
};

// ---- plane measurement ----

// dx, dz and the exact length (MATH_fixlength); returns the length.
int32_t GEOM_vectorExact(const WorldPos *a, const WorldPos *b, GeomVector *out);
// |a| + |b| − (min(|a|, |b|) >> 1).
int32_t GEOM_approxLength(int32_t a, int32_t b);
// dx, dz and the approximate length; returns the length.
int32_t GEOM_vectorApprox(const WorldPos *a, const WorldPos *b, GeomVector *out);
// As GEOM_vectorApprox plus the heading; returns the heading.
Heading GEOM_vectorAngle(const WorldPos *a, const WorldPos *b, GeomVector *out);
// dx, dz and heading (dist untouched); true when dx or dz is non-zero.
bool GEOM_vectorHeading(const WorldPos *a, const WorldPos *b, GeomVector *out);
// Each of x, y, z = A + (B − A) / 2, truncating toward zero; returns out.
WorldPos *GEOM_midpoint(WorldPos *out, const WorldPos *a, const WorldPos *b);

// ---- plane construction (r in world units, h a Heading) ----

// out = origin + r at heading h (x and z); returns the z offset.
int32_t GEOM_pointAt(const WorldPos *origin, int32_t r, Heading h, WorldPos *out);
// out = origin − r at heading h (x and z); returns the z offset subtracted.
int32_t GEOM_pointBehind(const WorldPos *origin, int32_t r, Heading h, WorldPos *out);
// out.x, out.z = the offsets of r at heading h; returns the z offset.
int32_t GEOM_headingVector(int32_t r, Heading h, WorldPos *out);
// dist = r, dx and dz the offsets, heading = h.
void GEOM_makePolar(int32_t r, Heading h, GeomVector *out);
// The two points of the circle (centre, r) whose tangents pass through
// point; y of both is 0. A point inside the circle gives the circle point
// facing it, twice.
void GEOM_circleTangents(const WorldPos *centre, int32_t r, const WorldPos *point,
                         WorldPos *out1, WorldPos *out2);

// ---- intersections and interpolation ----

// Lines through p1 and p2 with Fixed directions. 1 and the crossing (y = 0),
// or 0 with out untouched when they are parallel or cross too far away.
int GEOM_intersectLines(const WorldPos *p1, Fixed dx1, Fixed dz1, const WorldPos *p2,
                        Fixed dx2, Fixed dz2, WorldPos *out);
// Line through p1 with integer direction (a, b), line through p2 with (c, d):
// 1 and the crossing (x and z, rounded), or 0 when parallel.
int GEOM_intersectLinesInt(const WorldPos *p1, const WorldPos *p2, int32_t a, int32_t b,
                           int32_t c, int32_t d, WorldPos *out);
// y0 + (x − x0) × (y1 − y0) / (x1 − x0) in fixed point; y0 when x0 = x1.
int32_t GEOM_lerp(int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t x);
// f rounded to the nearest integer, ties to even (exact for |f| < 2^23;
// larger values are truncated and held to the 32-bit range, NaN gives 0).
int32_t GEOM_floatToInt(float f);
// Real roots of a·t² + b·t + c = 0 (Fixed): 0, 1 or 2, with the roots.
int GEOM_solveQuadratic(Fixed a, Fixed b, Fixed c, Fixed *out1, Fixed *out2);

// ---- space (three Fixed) ----

// |v| in Fixed (approximate square root), held at the top of the Fixed range.
Fixed GEOM_length3(const FixVec3 *v);
// dst = src / |src|; returns the new z. A zero vector is copied unchanged.
Fixed GEOM_normalize3(const FixVec3 *src, FixVec3 *dst);
// A point moving along P + t·V against the cylinder of radius R around the
// line A + s·U (U a unit vector). 1 on contact with the entry and exit
// parameters and the unit normal of the cylinder at the entry point, else 0.
int GEOM_sweepHit(const FixVec3 *p, const FixVec3 *v, const FixVec3 *a, const FixVec3 *u,
                  Fixed r, Fixed *t1, Fixed *t2, FixVec3 *normal);

// The entry and exit parameters reported when the path runs parallel to
// the axis.
enum { GEOM_SWEEP_PARALLEL_T = 32727 * 65536 };

// ---- arc stepping ----

// Prepares an arc from A to B whose end tangents meet at the corner T;
// each step turns by about 2^−s radians (s is held to 0..13).
void GEOM_beginCurveStep(const WorldPos *a, const WorldPos *b, const WorldPos *t,
                         CurveStep *state, int32_t s);
// Writes the next point of the arc (y = 0); returns the steps left before
// this call, 0 when the arc is finished and out is the end point B.
int32_t GEOM_curveStep(CurveStep *state, WorldPos *out);
