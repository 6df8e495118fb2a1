// Single-precision vectors, matrices and rotations.
//
// Angles are in turns (1.0 = a full turn). Vectors are rows multiplied on
// the left: v' = v · M, so for a 3×3 matrix x' = x·m0 + y·m3 + z·m6,
// y' = x·m1 + y·m4 + z·m7, z' = x·m2 + y·m5 + z·m8. A 4×4 matrix works on
// (x, y, z, 1) the same way, with its translation in elements 12, 13, 14.
//
// Every routine writes through its output pointer, and an output may be one
// of the inputs unless its comment says otherwise. Results are evaluated in
// float, in the order the comments give, so that they repeat bit for bit.
#pragma once

#include <cstdint>

#include "cmn/math.h"

struct Vec3 {
    float x, y, z;
};

// A vector with a divisor: stands for (x/w, y/w, z/w). Also the plain
// four-component vector of the 4×4 routines.
struct HVec {
    float x, y, z, w;
};

struct Quat {
    float x, y, z, w;
};

struct Mat3 {
    float m[9];
};

struct Mat4 {
    float m[16];
};

struct FixVec3 {
    Fixed x, y, z;
};

struct FixMat3 {
    Fixed m[9];
};

// ---- trigonometry in turns ----

float MATH_sqrtf(float x);
float MATH_sinf(float t); // sine of t × 2π (2π as the float 6.2831855)
float MATH_cosf(float t);
void MATH_sincosf(const float *t, float *sine, float *cosine);
float MATH_tanf(float t); // sine / cosine
// atan2(y, x) × 0.15915494, in turns −0.5..0.5.
float MATH_atan2f(float y, float x);

// ---- 3-vectors (the n-array forms return the source after the last one) ----

const Vec3 *MATH_vecaddn(int n, const Vec3 *src, const Vec3 *v, Vec3 *dst);
const Vec3 *MATH_vecsubn(int n, const Vec3 *src, const Vec3 *v, Vec3 *dst);
const Vec3 *MATH_vecscalen(int n, const Vec3 *src, float s, Vec3 *dst);
const Vec3 *MATH_vecdotn(int n, const Vec3 *src, const Vec3 *v, float *out);
void MATH_vecadd(const Vec3 *a, const Vec3 *b, Vec3 *out);
void MATH_vecsub(const Vec3 *a, const Vec3 *b, Vec3 *out);
// a.z·b.z + (a.x·b.x + a.y·b.y)
float MATH_dot3(const Vec3 *a, const Vec3 *b);
float MATH_vecdot(const Vec3 *a, const Vec3 *b);
void MATH_veccross(const Vec3 *a, const Vec3 *b, Vec3 *out);
// a × b normalised.
void MATH_vecnormal(const Vec3 *a, const Vec3 *b, Vec3 *out);
float MATH_veclength(const Vec3 *v);
float MATH_vecdistance(const Vec3 *a, const Vec3 *b);
// src × (1 / length). A zero-length vector is the caller's to avoid.
void MATH_vecnormalize(const Vec3 *src, Vec3 *dst);
void MATH_vecsetlength(const Vec3 *v, float length, Vec3 *out);
// The angle between two vectors, in turns (0..0.5).
float MATH_vecangle(const Vec3 *a, const Vec3 *b);

// ---- vectors with a divisor (w = 0 is the caller's to avoid) ----

void MATH_hveccross(const HVec *a, const HVec *b, HVec *out);
void MATH_hvecnormal(const HVec *a, const HVec *b, HVec *out);
void MATH_hvecnormalize(const HVec *src, HVec *dst);
void MATH_hvecsetlength(const HVec *v, float length, HVec *out);
float MATH_hvecdot(const HVec *a, const HVec *b);
float MATH_hveclength(const HVec *v);
// The operand is brought to each element's divisor before adding.
const HVec *MATH_hvecaddn(int n, const HVec *src, const HVec *v, HVec *dst);
const HVec *MATH_hvecsubn(int n, const HVec *src, const HVec *v, HVec *dst);
const HVec *MATH_hvecscalen(int n, const HVec *src, float s, HVec *dst);
float MATH_hvecdistance(const HVec *a, const HVec *b);
float MATH_hvecangle(const HVec *a, const HVec *b);

// ---- 3×3 matrices ----

void MATH_rotx(Mat3 *out, float t); // rows (1,0,0) (0,c,s) (0,−s,c)
void MATH_roty(Mat3 *out, float t); // rows (c,0,−s) (0,1,0) (s,0,c)
void MATH_rotz(Mat3 *out, float t); // rows (c,s,0) (−s,c,0) (0,0,1)
// Rotation about an axis (normalised here); t = 0 gives the identity.
void MATH_axisrotation3(const Vec3 *axis, float t, Mat3 *out);
// The rotation multiplied by M: rotation · M.
void MATH_mat3rotx(const Mat3 *m, float t, Mat3 *out);
void MATH_mat3roty(const Mat3 *m, float t, Mat3 *out);
void MATH_mat3rotz(const Mat3 *m, float t, Mat3 *out);
// Row r of M times v's component r.
void MATH_mat3scale(const Mat3 *m, const Vec3 *v, Mat3 *out);
// Transpose; out must not be m.
void MATH_mat3transpose(const Mat3 *m, Mat3 *out);
// v · M.
void MATH_mat3transform(const Vec3 *v, const Mat3 *m, Vec3 *out);
// A · B (not one of the named kit routines, but what the others build on).
void MATH_mat3mul(const Mat3 *a, const Mat3 *b, Mat3 *out);
// v · M in 16.16: each component is the 64-bit sum of the three products,
// bits 16..47 (truncated).
void MATH_fixmat3vec(const FixVec3 *v, const FixMat3 *m, FixVec3 *out);
// A · B in 16.16: each product rounded, then summed.
void MATH_fixmat3mul(const FixMat3 *a, const FixMat3 *b, FixMat3 *out);

// ---- 4×4 matrices ----

void MATH_matmul(const Mat4 *a, const Mat4 *b, Mat4 *c);
// (x, y, z, 1) · M as four floats; returns p.
const Vec3 *MATH_transformpoint4(const Vec3 *p, const Mat4 *m, HVec *out);
// The first three of those; returns p.
const Vec3 *MATH_transformpoint3(const Vec3 *p, const Mat4 *m, Vec3 *out);
// (x, y, z, w) · M.
void MATH_transformvec4(const HVec *v, const Mat4 *m, HVec *out);
void MATH_transformvec4to3(const HVec *v, const Mat4 *m, Vec3 *out);
// Rotation about an axis (normalised here), no translation.
void MATH_axisrotation(const Vec3 *axis, float t, Mat4 *out);
// M multiplied by the rotation: M · rotation.
void MATH_matrotx4(const Mat4 *m, float t, Mat4 *out);
void MATH_matroty4(const Mat4 *m, float t, Mat4 *out);
void MATH_matrotz4(const Mat4 *m, float t, Mat4 *out);
// Each row (r0, r1, r2, r3) becomes (r0 + r3 v.x, r1 + r3 v.y, r2 + r3 v.z, r3 v.w).
void MATH_mattranslatepost(const Mat4 *m, const HVec *v, Mat4 *out);
// Rows 0–2 copied; row 3 = v.x·row0 + v.y·row1 + v.z·row2 + row3.
void MATH_mattranslatepre(const Mat4 *m, const Vec3 *v, Mat4 *out);
// Column 2 becomes a·col2 + b·col3, column 3 the old column 2.
void MATH_matperspective(const Mat4 *m, float a, float b, Mat4 *out);
// Each element times v's component of its column (post) or of its row (pre).
void MATH_matscalepost(const Mat4 *m, const HVec *v, Mat4 *out);
void MATH_matscalepre(const Mat4 *m, const HVec *v, Mat4 *out);
void MATH_mattranspose4(const Mat4 *m, Mat4 *out);     // in place allowed
void MATH_mattranspose4copy(const Mat4 *m, Mat4 *out); // out must not be m

// ---- quaternions, angles and packed angles ----

void MATH_quattomat3(const Quat *q, Mat3 *out);
// The angles a, b, c (turns, in [0, 1)) with M = rotz(c) · roty(b) · rotx(a).
void MATH_mat3toangles(const Mat3 *m, float *a, float *b, float *c);
void MATH_quattoangles(const Quat *q, float *a, float *b, float *c);
void MATH_mat3toquat(const Mat3 *m, Quat *out);
void MATH_anglestoquat(float a, float b, float c, Quat *out);
// rotz(c) · roty(b) · rotx(a).
void MATH_anglestomat3(float a, float b, float c, Mat3 *out);
// The angles of MATH_mat3toangles in one word: a and b in 11 bits, c in 10.
void MATH_mat3topacked(const Mat3 *m, uint32_t *out);
void MATH_packedtomat3(uint32_t code, Mat3 *out);
