// Plane and space geometry on integer world positions and Fixed vectors.
// Everything here is integer arithmetic on the library's tables, so the
// results are the same bits on every machine; sums and differences of
// 32-bit words wrap.
#include "match/geom.h"

#include <cmath>
#include <cstdint>

namespace {

inline int32_t add32(int32_t a, int32_t b) { return (int32_t)((uint32_t)a + (uint32_t)b); }
inline int32_t sub32(int32_t a, int32_t b) { return (int32_t)((uint32_t)a - (uint32_t)b); }
inline int32_t mul32(int32_t a, int32_t b) { return (int32_t)((uint32_t)a * (uint32_t)b); }
inline int32_t neg32(int32_t a) { return (int32_t)(0u - (uint32_t)a); }
inline int32_t shl32(int32_t a, int n) { return (int32_t)((uint32_t)a << n); }
inline uint32_t mag32(int32_t a) { return a < 0 ? 0u - (uint32_t)a : (uint32_t)a; }
inline int64_t abs64(int32_t a) { return a < 0 ? -(int64_t)a : (int64_t)a; }

inline FixVec3 vsub(const FixVec3 &a, const FixVec3 &b)
{
    return {sub32(a.x, b.x), sub32(a.y, b.y), sub32(a.z, b.z)};
}
inline FixVec3 vadd(const FixVec3 &a, const FixVec3 &b)
{
    return {add32(a.x, b.x), add32(a.y, b.y), add32(a.z, b.z)};
}
inline FixVec3 vscale(const FixVec3 &v, Fixed s)
{
    return {MATH_fixmul(v.x, s), MATH_fixmul(v.y, s), MATH_fixmul(v.z, s)};
}
inline Fixed vdot(const FixVec3 &a, const FixVec3 &b)
{
    return add32(add32(MATH_fixmul(a.x, b.x), MATH_fixmul(a.y, b.y)), MATH_fixmul(a.z, b.z));
}
inline FixVec3 vcross(const FixVec3 &a, const FixVec3 &b)
{
    return {sub32(MATH_fixmul(a.y, b.z), MATH_fixmul(a.z, b.y)),
            sub32(MATH_fixmul(a.z, b.x), MATH_fixmul(a.x, b.z)),
            sub32(MATH_fixmul(a.x, b.y), MATH_fixmul(a.y, b.x))};
}

// The rounded offsets of r at heading h.
inline void offsets(int32_t r, Heading h, int32_t *ox, int32_t *oz)
{
    Fixed s, c;
    MATH_sincos(h, &s, &c);
    *ox = MATH_fixmul(r, s);
    *oz = MATH_fixmul(r, c);
}

// N / den truncated toward zero, plus 1 when twice the remainder exceeds
// den. The divisor is made positive first so that the rounding step means
// the same whichever way the two directions were given.
int32_t roundedQuotient(int32_t n, int32_t den)
{
    int64_t nn = n, dd = den;
    if (dd < 0) {
        nn = -nn;
        dd = -dd;
    }
    int64_t q = nn / dd;
    int64_t r = nn % dd;
    if (2 * r > dd)
        q += 1;
    return (int32_t)(uint32_t)(uint64_t)q;
}

// The series ax − (ax >> (2s+3)) − ((…) >> (2s+4)) − ((…) >> (2s+3)): each
// shift applies to the previous shifted value.
Fixed preCorrect(Fixed a, int s)
{
    Fixed s1 = a >> (2 * s + 3);
    Fixed s2 = s1 >> (2 * s + 4);
    Fixed s3 = s2 >> (2 * s + 3);
    return sub32(sub32(sub32(a, s1), s2), s3);
}

} // namespace

// ---- plane measurement ----

int32_t GEOM_vectorExact(const WorldPos *a, const WorldPos *b, GeomVector *out)
{
    out->dx = sub32(b->x, a->x);
    out->dz = sub32(b->z, a->z);
    out->dist = MATH_fixlength(out->dx, out->dz);
    return out->dist;
}

int32_t GEOM_approxLength(int32_t a, int32_t b)
{
    uint32_t ma = mag32(a), mb = mag32(b);
    uint32_t lo = ma < mb ? ma : mb;
    return (int32_t)(ma + mb - (lo >> 1));
}

int32_t GEOM_vectorApprox(const WorldPos *a, const WorldPos *b, GeomVector *out)
{
    out->dx = sub32(b->x, a->x);
    out->dz = sub32(b->z, a->z);
    out->dist = GEOM_approxLength(out->dx, out->dz);
    return out->dist;
}

Heading GEOM_vectorAngle(const WorldPos *a, const WorldPos *b, GeomVector *out)
{
    GEOM_vectorApprox(a, b, out);
    out->heading = MATH_atan2(out->dx, out->dz);
    return out->heading;
}

bool GEOM_vectorHeading(const WorldPos *a, const WorldPos *b, GeomVector *out)
{
    out->dx = sub32(b->x, a->x);
    out->dz = sub32(b->z, a->z);
    out->heading = MATH_atan2(out->dx, out->dz);
    return out->dx != 0 || out->dz != 0;
}

WorldPos *GEOM_midpoint(WorldPos *out, const WorldPos *a, const WorldPos *b)
{
    // In 64 bits: the halved difference of two 32-bit words always fits.
    WorldPos m;
    m.x = (int32_t)(a->x + ((int64_t)b->x - a->x) / 2);
    m.y = (int32_t)(a->y + ((int64_t)b->y - a->y) / 2);
    m.z = (int32_t)(a->z + ((int64_t)b->z - a->z) / 2);
    *out = m;
    return out;
}

// ---- plane construction ----

int32_t GEOM_pointAt(const WorldPos *origin, int32_t r, Heading h, WorldPos *out)
{
    int32_t ox, oz;
    offsets(r, h, &ox, &oz);
    int32_t x = add32(origin->x, ox), z = add32(origin->z, oz);
    out->x = x;
    out->z = z;
    return oz;
}

int32_t GEOM_pointBehind(const WorldPos *origin, int32_t r, Heading h, WorldPos *out)
{
    int32_t ox, oz;
    offsets(r, h, &ox, &oz);
    int32_t x = sub32(origin->x, ox), z = sub32(origin->z, oz);
    out->x = x;
    out->z = z;
    return oz;
}

int32_t GEOM_headingVector(int32_t r, Heading h, WorldPos *out)
{
    int32_t ox, oz;
    offsets(r, h, &ox, &oz);
    out->x = ox;
    out->z = oz;
    return oz;
}

void GEOM_makePolar(int32_t r, Heading h, GeomVector *out)
{
    out->dist = r;
    offsets(r, h, &out->dx, &out->dz);
    out->heading = h;
}

void GEOM_circleTangents(const WorldPos *centre, int32_t r, const WorldPos *point,
                         WorldPos *out1, WorldPos *out2)
{
    int32_t dx = sub32(point->x, centre->x);
    int32_t dz = sub32(point->z, centre->z);
    int32_t d = MATH_fixlength(dx, dz);
    Heading alpha = MATH_asin(r, d); // 256 when the point is inside
    Heading theta = MATH_atan2(dx, dz);
    WorldPos c = *centre;
    int32_t ox, oz;
    offsets(r, theta + (256 - alpha), &ox, &oz);
    out1->x = add32(c.x, ox);
    out1->y = 0;
    out1->z = add32(c.z, oz);
    offsets(r, theta - (256 - alpha), &ox, &oz);
    out2->x = add32(c.x, ox);
    out2->y = 0;
    out2->z = add32(c.z, oz);
}

// ---- intersections and interpolation ----

int GEOM_intersectLines(const WorldPos *p1, Fixed dx1, Fixed dz1, const WorldPos *p2,
                        Fixed dx2, Fixed dz2, WorldPos *out)
{
    Fixed e = MATH_fixmul(dx1, dz2);
    Fixed f = MATH_fixmul(dz1, dx2);
    if (e == f)
        return 0;
    int32_t g = sub32(MATH_fixmul(sub32(p1->x, p2->x), dz2),
                      MATH_fixmul(sub32(p1->z, p2->z), dx2));
    int32_t fe = sub32(f, e);
    // The crossing would lie 16384 or more direction lengths away.
    if (abs64(fe) <= (abs64(g) >> 14))
        return 0;
    Fixed t = MATH_fixdiv(g, fe);
    int32_t x = add32(p1->x, MATH_fixmul(t, dx1));
    int32_t z = add32(p1->z, MATH_fixmul(t, dz1));
    out->x = x;
    out->y = 0;
    out->z = z;
    return 1;
}

int GEOM_intersectLinesInt(const WorldPos *p1, const WorldPos *p2, int32_t a, int32_t b,
                           int32_t c, int32_t d, WorldPos *out)
{
    int32_t den = sub32(mul32(a, d), mul32(b, c));
    if (den == 0)
        return 0;
    int32_t ad = mul32(a, d);
    int32_t nx = add32(mul32(c, sub32(mul32(a, sub32(p1->z, p2->z)), mul32(b, p1->x))),
                       mul32(ad, p2->x));
    int32_t nz = add32(mul32(b, sub32(mul32(d, sub32(p2->x, p1->x)), mul32(c, p2->z))),
                       mul32(ad, p1->z));
    out->x = roundedQuotient(nx, den);
    out->z = roundedQuotient(nz, den);
    return 1;
}

int32_t GEOM_lerp(int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t x)
{
    if (x0 == x1)
        return y0;
    return add32(y0, MATH_fixmul(sub32(x, x0), MATH_fixdiv(sub32(y1, y0), sub32(x1, x0))));
}

int32_t GEOM_floatToInt(float f)
{
    if (std::isnan(f))
        return 0;
    const float big = 8388608.0f; // 2^23: from here on every float is whole
    if (f >= big || f <= -big) {
        if (f >= 2147483647.0f)
            return INT32_MAX;
        if (f <= -2147483648.0f)
            return INT32_MIN;
        return (int32_t)f;
    }
    // Adding 2^23 leaves no fraction bits: the sum is rounded to nearest,
    // ties to even, in the default rounding mode.
    volatile float shifted = f >= 0.0f ? f + big : f - big;
    float rounded = f >= 0.0f ? shifted - big : shifted + big;
    return (int32_t)rounded;
}

int GEOM_solveQuadratic(Fixed a, Fixed b, Fixed c, Fixed *out1, Fixed *out2)
{
    if (a == 0) {
        if (b == 0)
            return 0;
        *out1 = MATH_fixdiv(neg32(c), b);
        return 1;
    }
    int32_t disc = sub32(MATH_fixmul(b, b), mul32(4, MATH_fixmul(a, c)));
    if (disc < 0)
        return 0;
    Fixed e = (Fixed)(std::sqrt((double)disc / 65536.0) * 65536.0);
    Fixed twoA = shl32(a, 1);
    *out1 = MATH_fixdiv(sub32(e, b), twoA);
    if (e == 0)
        return 1;
    *out2 = MATH_fixdiv(sub32(neg32(b), e), twoA);
    return 2;
}

// ---- space ----

Fixed GEOM_length3(const FixVec3 *v)
{
    uint32_t x = mag32(v->x), y = mag32(v->y), z = mag32(v->z);
    int count = 0;
    for (;;) {
        uint32_t top = x > y ? x : y;
        if (z > top)
            top = z;
        if (top <= 0x680000u) // 104.0: the sum of three squares stays below 2^31
            break;
        x >>= 1;
        y >>= 1;
        z >>= 1;
        count++;
    }
    int32_t sum = MATH_fixmul((int32_t)x, (int32_t)x) + MATH_fixmul((int32_t)y, (int32_t)y) +
                  MATH_fixmul((int32_t)z, (int32_t)z);
    // Lengths beyond the Fixed range (32768.0 and more) are held at its top.
    int64_t len = (int64_t)MATH_fixsqrt(sum) << count;
    return len > INT32_MAX ? INT32_MAX : (Fixed)len;
}

Fixed GEOM_normalize3(const FixVec3 *src, FixVec3 *dst)
{
    FixVec3 v = *src;
    if (v.x == 0 && v.y == 0 && v.z == 0) {
        *dst = v;
        return 0;
    }
    while (mag32(v.x) < 65536u && mag32(v.y) < 65536u && mag32(v.z) < 65536u) {
        v.x = shl32(v.x, 1);
        v.y = shl32(v.y, 1);
        v.z = shl32(v.z, 1);
    }
    Fixed len = GEOM_length3(&v);
    v.x = MATH_fixdiv(v.x, len);
    v.y = MATH_fixdiv(v.y, len);
    v.z = MATH_fixdiv(v.z, len);
    *dst = v;
    return v.z;
}

int GEOM_sweepHit(const FixVec3 *p, const FixVec3 *v, const FixVec3 *a, const FixVec3 *u,
                  Fixed r, Fixed *t1, Fixed *t2, FixVec3 *normal)
{
    FixVec3 w = vsub(*p, *a);
    FixVec3 n = vcross(*v, *u);
    Fixed m = GEOM_length3(&n);

    if (m == 0) {
        // Moving along the axis: contact over the whole path or never.
        FixVec3 off = vsub(w, vscale(*u, vdot(w, *u)));
        Fixed dist = GEOM_length3(&off);
        *t1 = -GEOM_SWEEP_PARALLEL_T;
        *t2 = GEOM_SWEEP_PARALLEL_T;
        *normal = {neg32(v->x), neg32(v->y), neg32(v->z)};
        return (r >> 16) >= (dist >> 16) ? 1 : 0;
    }

    FixVec3 nh = {MATH_fixdiv(n.x, m), MATH_fixdiv(n.y, m), MATH_fixdiv(n.z, m)};
    Fixed f = vdot(w, nh);
    if (f < 0)
        f = neg32(f);
    if (f > r)
        return 0;

    Fixed tStar = neg32(MATH_fixdiv(vdot(vcross(w, *u), nh), m));
    FixVec3 q = vcross(nh, *u);
    GEOM_normalize3(&q, &q);
    Fixed half = MATH_fixdiv(MATH_fixsqrt(sub32(MATH_fixmul(r, r), MATH_fixmul(f, f))), vdot(*v, q));
    if (half < 0)
        half = neg32(half);
    *t1 = sub32(tStar, half);
    *t2 = add32(tStar, half);

    // The entry point and its foot on the axis: the projection of the
    // entry point on the axis, so that the normal stands at right angles to
    // it wherever along the axis the contact is.
    FixVec3 h = vadd(*p, vscale(*v, *t1));
    Fixed c = vdot(vsub(h, *a), *u);
    FixVec3 foot = vadd(*a, vscale(*u, c));
    FixVec3 out = vsub(h, foot);
    GEOM_normalize3(&out, normal);
    return 1;
}

// ---- arc stepping ----

void GEOM_beginCurveStep(const WorldPos *a, const WorldPos *b, const WorldPos *t,
                         CurveStep *state, int32_t s)
{
    if (s < 0)
        s = 0;
    if (s > 13)
        s = 13;
    Fixed bx = shl32(sub32(t->x, b->x), 16);
    Fixed ax = shl32(sub32(t->x, a->x), 16);
    Fixed bz = shl32(sub32(t->z, b->z), 16);
    Fixed az = shl32(sub32(t->z, a->z), 16);

    state->shift = s;
    state->centreX = add32(sub32(shl32(a->x, 16), bx), 0x8000);
    state->centreY = 0;
    state->centreZ = add32(sub32(shl32(a->z, 16), bz), 0x8000);

    state->ux = add32(preCorrect(ax, s), sub32(bx >> (s + 1), bx >> s));
    state->vx = add32(bx, state->ux >> s);
    state->uz = add32(preCorrect(az, s), sub32(bz >> (s + 1), bz >> s));
    state->vz = add32(bz, state->uz >> s);

    state->steps = ((102944 << s) >> 16) - 1; // π/2 in Fixed, in steps of 2^−s
    state->endX = b->x;
    state->endY = b->y;
    state->endZ = b->z;
}

int32_t GEOM_curveStep(CurveStep *state, WorldPos *out)
{
    if (state->steps <= 0) {
        out->x = state->endX;
        out->y = state->endY;
        out->z = state->endZ;
        return 0;
    }
    int s = state->shift;
    out->x = add32(state->centreX, state->vx) >> 16;
    out->y = 0;
    out->z = add32(state->centreZ, state->vz) >> 16;
    state->ux = sub32(state->ux, state->vx >> s);
    state->vx = add32(state->vx, state->ux >> s);
    state->uz = sub32(state->uz, state->vz >> s);
    state->vz = add32(state->vz, state->uz >> s);
    return state->steps--;
}
