// Integer mathematics that gives the same bits on every machine: 16.16
// fixed point, a 64-bit kit in 32-bit halves, integer square roots,
// table-driven trigonometry on integer angles, and the keyed-pair sort.
//
// Angles:
//   Heading     1024 units to a turn; 0 points along +z, 256 along +x, so the
//               sine is the x component and the cosine the z component.
//               Only the low 10 bits of an argument count.
//   fine angle  65536 units to a turn, same orientation (16384 = +x).
//
// Right shifts of negative values are arithmetic throughout.
#pragma once

#include <cstdint>

typedef int32_t Fixed;   // signed 16.16, 65536 = 1.0
typedef int32_t Heading; // 1024 to a turn

enum {
    FIXED_ONE = 65536,
    HEADING_TURN = 1024,
    FINE_TURN = 65536,
};

// The rounded 16.16 product: the signed 64-bit product shifted right by 16
// (bits 16..47 kept) plus bit 15 of the product. Every fixed-point product
// of the library and of its callers is this one.
inline Fixed MATH_fixmul(int32_t a, int32_t b)
{
    int64_t p = (int64_t)a * (int64_t)b;
    return (Fixed)(uint32_t)((uint64_t)(p >> 16) + (uint64_t)((p >> 15) & 1));
}

// ---- fixed point and integers ----

// a × 65536 / b truncated toward zero. The whole part wraps when |a / b|
// reaches 32768. b = 0 saturates to the largest value of a's sign.
Fixed MATH_fixdiv(int32_t a, int32_t b);
// (a × 65536) / b through a 64-bit dividend, truncated toward zero and
// saturated to 32 bits.
Fixed MATH_fixdiv64(int32_t a, int32_t b);
// (a × b) / c with a 64-bit intermediate, truncated toward zero, saturated.
int32_t MATH_muldiv(int32_t a, int32_t b, int32_t c);
// 2^32 / a truncated: the 16.16 reciprocal of a Fixed (saturated for |a| ≤ 1).
Fixed MATH_fixrecip(Fixed a);
// a + rounded product of (b − a) and t, t a Fixed fraction 0..1.
int32_t MATH_fixlerp(int32_t a, int32_t b, Fixed t);
// Approximate 16.16 square root, one straight line per power of two
// (relative error under 1%; 1.0 gives 66080). Negative input gives 0.
Fixed MATH_fixsqrt(Fixed a);
// floor(√x), exact for every unsigned 32-bit x.
uint32_t MATH_isqrt(uint32_t x);
// floor(√v), exact for every unsigned 64-bit v.
uint64_t MATH_isqrt64(uint64_t v);
// v raised to low, then lowered to high (so high wins when low > high).
int32_t MATH_clamp(int32_t v, int32_t low, int32_t high);

struct IPoint {
    int32_t x;
    int32_t y;
};
// (p − o) × (q − o): positive when q lies counter-clockwise of p about o.
// 32-bit wrap-around arithmetic.
int32_t MATH_cross2d(const IPoint *p, const IPoint *o, const IPoint *q);

// ---- angles ----

Fixed MATH_sin(Heading h);
Fixed MATH_cos(Heading h);
void MATH_sincos(Heading h, Fixed *sine, Fixed *cosine);
// Fine angle in, Fixed sine and cosine out, linearly corrected between
// the 1024 table steps.
void MATH_sincosfine(int32_t a, Fixed *sine, Fixed *cosine);
Fixed MATH_sinfine(int32_t a);
Fixed MATH_cosfine(int32_t a);
// Heading of the vector (x, z), -512..512; (0, 0) gives 128.
Heading MATH_atan2(int32_t x, int32_t z);
// Fine angle of the vector (x, z), -32768..32768; (0, 0) gives 8192.
int32_t MATH_atan2fine(int32_t x, int32_t z);
// Length of (a, b), truncated, for magnitudes below 65536.
int32_t MATH_fixlength(int32_t a, int32_t b);
// Heading arcsine of a / b, -256..256 (±256 when |a| ≥ b, without dividing).
Heading MATH_asin(int32_t a, int32_t b);
// Heading arcsine of a Fixed ratio, -256..256.
Heading MATH_fixasin(Fixed r);
// 256 − MATH_fixasin(r), 0..512.
Heading MATH_acos(Fixed r);

// ---- 64-bit kit: values are pairs of 32-bit halves, two's complement ----

struct Int64Pair {
    uint32_t lo;
    uint32_t hi;
};

inline Int64Pair MATH_pair64(int64_t v)
{
    return Int64Pair{(uint32_t)(uint64_t)v, (uint32_t)((uint64_t)v >> 32)};
}
inline int64_t MATH_value64(Int64Pair p) { return (int64_t)(((uint64_t)p.hi << 32) | p.lo); }

// A sign-extended 32-bit value shifted left by n (all results wrap modulo
// 2^64; a shift count of 0 or less returns the value unchanged, 64 or more
// shifts everything out).
Int64Pair MATH_int64shl(int32_t v, int n);
Int64Pair MATH_add64(Int64Pair a, Int64Pair b);
Int64Pair MATH_neg64(Int64Pair a);
Int64Pair MATH_shl64(Int64Pair a, int n);
Int64Pair MATH_shr64(Int64Pair a, int n); // logical
Int64Pair MATH_sar64(Int64Pair a, int n); // arithmetic
Int64Pair MATH_umul64(uint32_t a, uint32_t b);
Int64Pair MATH_mul64(int32_t a, int32_t b);
// 64 / 32 → 32-bit quotient, truncated toward zero. Exact while the
// quotient fits 32 bits; otherwise (and for a zero divisor) saturated.
uint32_t MATH_udiv64(Int64Pair a, uint32_t d);
int32_t MATH_div64(Int64Pair a, int32_t d);
// Dividend minus quotient × divisor, with the quotient above.
Int64Pair MATH_urem64(Int64Pair a, uint32_t d);
Int64Pair MATH_rem64(Int64Pair a, int32_t d);

// ---- keyed pairs ----

// Sorts keys[0..n−1] into descending signed order (Shell sort, gaps
// 1, 4, 13, 40, …) and moves values[i] with keys[i]. Not stable.
void MATH_sortpairs(int n, int32_t *keys, int32_t *values);

// ---- the tables, for tests and for code that needs an entry directly ----

enum {
    MATH_TAB_SQRT = 0,   // 257 bytes: T[-1] = 0, then T[i] = min(255, ⌊16√(i+1)⌋)
    MATH_TAB_ATAN,       // 257 bytes: round(atan(i/256) × 1024/2π)
    MATH_TAB_SINE,       // 257 Fixed: ⌊65536 sin(iπ/512)⌋
    MATH_TAB_FINEATAN,   // 258 words: round(atan(i/256) × 65536/2π), last 8192
    MATH_TAB_ASIN,       // 512 bytes: round(asin(i/512) × 1024/2π)
    MATH_TAB_SQRTSLOPE,  // 32 words: round((√2 − 1) × 2^(24 − i/2))
    MATH_TAB_SQRTOFFSET, // 32 words
    MATH_TAB_COUNT
};
// Entry i of a table as a signed integer (the square-root bytes are indexed
// from -1). Out-of-range requests give 0.
int32_t MATH_tableentry(int table, int i);
// Number of entries of a table.
int MATH_tablesize(int table);
