// Single-precision vectors, matrices and rotations.
#include "cmn/vec.h"

#include <cmath>

namespace {

// Provides float geometry for row vectors with angles in turns. The trigonometric routines scale
// by these two constants, and the rotation builders all take their sines and cosines from
// MATH_sincosf. Products are formed in a local matrix and copied out last, which lets calls be
// chained on one matrix. The 3×3 rotation helpers put the new rotation before the matrix, the 4×4
// ones put it after. Angle triples, quaternions and packed words are converted by way of Mat3,
// except that MATH_anglestoquat works straight from the angles. No state is kept between calls.
const float TWO_PI = 6.2831855f;     // 2π as a float
const float INV_TWO_PI = 0.15915494f; // 1 / 2π as a float

// The sine and cosine of a float angle in radians, evaluated in double and
// rounded once to float.
inline float sinr(float r) { return (float)std::sin((double)r); }
inline float cosr(float r) { return (float)std::cos((double)r); }

inline float len3(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

void identity3(Mat3 *out)
{
    // Indices 0, 4 and 8 are the diagonal, the multiples of 4 below 9.
    for (int i = 0; i < 9; i++)
        out->m[i] = (i % 4 == 0) ? 1.0f : 0.0f;
}

// The 3×3 rotation about an axis: the nine elements the 4×4 form places in
// its upper-left block.
void axisblock(const Vec3 *axis, float t, float r[9])
{
    // The axis may have any length but zero; a zero axis makes the inverse infinite and the
    // elements NaN.
    float inv = 1.0f / len3(axis->x, axis->y, axis->z);
    float x = axis->x * inv, y = axis->y * inv, z = axis->z * inv;
    float s, c;
    MATH_sincosf(&t, &s, &c);
    // Signs follow the row-vector convention: for the axis (0, 0, 1) the elements reduce to (c, s,
    // 0) (-s, c, 0) (0, 0, 1), the same as MATH_rotz.
    float k = 1.0f - c;
    r[0] = k * x * x + c;
    r[1] = k * x * y + z * s;
    r[2] = k * x * z - y * s;
    r[3] = k * x * y - z * s;
    r[4] = k * y * y + c;
    r[5] = k * y * z + x * s;
    r[6] = k * x * z + y * s;
    r[7] = k * y * z - x * s;
    r[8] = k * z * z + c;
}

// M · R for a 4×4 M and a 3×3 rotation R in the upper-left block.
void mat4rot(const Mat4 *m, const Mat3 *r, Mat4 *out)
{
    Mat4 t;
    for (int row = 0; row < 4; row++) {
        const float *a = &m->m[row * 4];
        for (int col = 0; col < 3; col++)
            t.m[row * 4 + col] = a[0] * r->m[col] + a[1] * r->m[3 + col] + a[2] * r->m[6 + col];
        // R stands for a 4×4 matrix whose last row and column are those of the identity, so column
        // 3 of M passes through unchanged.
        t.m[row * 4 + 3] = a[3];
    }
    *out = t;
}

// Brings an angle in turns into [0, 1) by adding a turn when negative.
inline float positive(float t) { return t < 0.0f ? t + 1.0f : t; }

} // namespace

// ---------------------------------------------------------------- trigonometry

float MATH_sqrtf(float x) { return std::sqrt(x); }

float MATH_sinf(float t) { return sinr(t * TWO_PI); }

float MATH_cosf(float t) { return cosr(t * TWO_PI); }

void MATH_sincosf(const float *t, float *sine, float *cosine)
{
    // The angle is read before either result is written, so an output may point at t itself.
    float r = *t * TWO_PI;
    *sine = sinr(r);
    *cosine = cosr(r);
}

float MATH_tanf(float t)
{
    float r = t * TWO_PI;
    // Not infinite at a quarter turn: the float angle for t = 0.25 lies just past π/2, the cosine
    // comes out near -4.4e-8 and the result near -2.3e7.
    return sinr(r) / cosr(r);
}

float MATH_atan2f(float y, float x)
{
    // The double result is rounded to float before the scaling, so the multiplication is a float
    // one. y = 1, x = 0 gives 0.25.
    return (float)std::atan2((double)y, (double)x) * INV_TWO_PI;
}

// ---------------------------------------------------------------- 3-vectors

const Vec3 *MATH_vecaddn(int n, const Vec3 *src, const Vec3 *v, Vec3 *dst)
{
    // The operand is copied first because it may be an element of dst, which the loop overwrites.
    // With n of zero or less nothing is written and src comes back unmoved.
    Vec3 o = *v;
    for (int i = 0; i < n; i++, src++, dst++)
        *dst = Vec3{src->x + o.x, src->y + o.y, src->z + o.z};
    return src;
}

const Vec3 *MATH_vecsubn(int n, const Vec3 *src, const Vec3 *v, Vec3 *dst)
{
    Vec3 o = *v;
    for (int i = 0; i < n; i++, src++, dst++)
        *dst = Vec3{src->x - o.x, src->y - o.y, src->z - o.z};
    return src;
}

const Vec3 *MATH_vecscalen(int n, const Vec3 *src, float s, Vec3 *dst)
{
    for (int i = 0; i < n; i++, src++, dst++)
        *dst = Vec3{s * src->x, s * src->y, s * src->z};
    return src;
}

const Vec3 *MATH_vecdotn(int n, const Vec3 *src, const Vec3 *v, float *out)
{
    // Copied so that writing out cannot alter the operand halfway through.
    Vec3 o = *v;
    for (int i = 0; i < n; i++, src++)
        out[i] = MATH_dot3(src, &o);
    return src;
}

void MATH_vecadd(const Vec3 *a, const Vec3 *b, Vec3 *out) { *out = Vec3{a->x + b->x, a->y + b->y, a->z + b->z}; }

void MATH_vecsub(const Vec3 *a, const Vec3 *b, Vec3 *out) { *out = Vec3{a->x - b->x, a->y - b->y, a->z - b->z}; }

// x and y are summed before z is added; another grouping can change the last bit of the result.
float MATH_dot3(const Vec3 *a, const Vec3 *b) { return a->z * b->z + (a->x * b->x + a->y * b->y); }

float MATH_vecdot(const Vec3 *a, const Vec3 *b) { return MATH_dot3(a, b); }

void MATH_veccross(const Vec3 *a, const Vec3 *b, Vec3 *out)
{
    *out = Vec3{a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
}

// The result is perpendicular to both inputs. Parallel or zero inputs have a zero cross product,
// which leaves nothing to normalise and yields NaN.
void MATH_vecnormal(const Vec3 *a, const Vec3 *b, Vec3 *out)
{
    Vec3 c;
    MATH_veccross(a, b, &c);
    MATH_vecnormalize(&c, out);
}

float MATH_veclength(const Vec3 *v) { return len3(v->x, v->y, v->z); }

float MATH_vecdistance(const Vec3 *a, const Vec3 *b)
{
    return len3(b->x - a->x, b->y - a->y, b->z - a->z);
}

void MATH_vecnormalize(const Vec3 *src, Vec3 *dst)
{
    float inv = 1.0f / MATH_veclength(src);
    *dst = Vec3{src->x * inv, src->y * inv, src->z * inv};
}

void MATH_vecsetlength(const Vec3 *v, float length, Vec3 *out)
{
    // The components are scaled to unit length, then to the wanted one; a negative length reverses
    // the direction.
    float inv = 1.0f / MATH_veclength(v);
    *out = Vec3{v->x * inv * length, v->y * inv * length, v->z * inv * length};
}

float MATH_vecangle(const Vec3 *a, const Vec3 *b)
{
    Vec3 na, nb;
    MATH_vecnormalize(a, &na);
    MATH_vecnormalize(b, &nb);
    // With unit vectors the dot product is the cosine: (1, 0, 0) and (0, 2, 0) give 0, whose arc
    // cosine π/2 becomes 0.25 turns.
    float d = MATH_dot3(&na, &nb);
    // Rounding can carry the cosine of parallel vectors just past ±1.
    if (d > 1.0f)
        d = 1.0f;
    if (d < -1.0f)
        d = -1.0f;
    return (float)std::acos((double)d) * INV_TWO_PI;
}

// ---------------------------------------------------------------- vectors with a divisor

void MATH_hveccross(const HVec *a, const HVec *b, HVec *out)
{
    *out = HVec{a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x, a->w * b->w};
}

void MATH_hvecnormal(const HVec *a, const HVec *b, HVec *out)
{
    HVec c;
    // The divisor of the cross product is the product of both divisors, and the normalised result
    // keeps it.
    MATH_hveccross(a, b, &c);
    MATH_hvecnormalize(&c, out);
}

void MATH_hvecnormalize(const HVec *src, HVec *dst)
{
    // The stored components end up w times the unit vector, so that dividing by w gives length 1.
    // (3, 0, 4, 2) has s = 2 / 5 = 0.4 and becomes (1.2, 0, 1.6, 2), which stands for (0.6, 0,
    // 0.8). The components must not all be zero.
    float s = src->w / len3(src->x, src->y, src->z);
    *dst = HVec{src->x * s, src->y * s, src->z * s, src->w};
}

void MATH_hvecsetlength(const HVec *v, float length, HVec *out)
{
    // Same idea as MATH_hvecnormalize with the wanted length folded into the factor; w itself
    // stays as it was.
    float s = (length / len3(v->x, v->y, v->z)) * v->w;
    *out = HVec{v->x * s, v->y * s, v->z * s, v->w};
}

float MATH_hvecdot(const HVec *a, const HVec *b)
{
    return (a->x * b->x + a->y * b->y + a->z * b->z) / (a->w * b->w);
}

// A negative w gives a negative length, which is why MATH_hvecangle takes absolute values.
float MATH_hveclength(const HVec *v) { return len3(v->x, v->y, v->z) / v->w; }

// Shared loop of the add and subtract forms: sign is +1 or −1.
static const HVec *hvecaddsub(int n, const HVec *src, const HVec *v, HVec *dst, float sign)
{
    HVec o = *v;
    // Starting from the operand's own divisor lets elements that share it use the operand
    // unscaled, with no division and no rounding.
    float lastw = o.w, ox = o.x, oy = o.y, oz = o.z;
    for (int i = 0; i < n; i++, src++, dst++) {
        float w = src->w;
        if (w != lastw) {
            // The operand at this element's divisor; recomputed only when
            // the divisor changes.
            float ratio = w / o.w;
            // Scaled from the original operand rather than the last scaled one, so rounding does
            // not build up. An operand (1, 0, 0, 2) meeting w = 4 has ratio 2 and ox = 2, and 2 /
            // 4 is still the 0.5 it stood for.
            ox = o.x * ratio;
            oy = o.y * ratio;
            oz = o.z * ratio;
            lastw = w;
        }
        *dst = HVec{src->x + sign * ox, src->y + sign * oy, src->z + sign * oz, w};
    }
    return src;
}

const HVec *MATH_hvecaddn(int n, const HVec *src, const HVec *v, HVec *dst)
{
    return hvecaddsub(n, src, v, dst, 1.0f);
}

const HVec *MATH_hvecsubn(int n, const HVec *src, const HVec *v, HVec *dst)
{
    return hvecaddsub(n, src, v, dst, -1.0f);
}

const HVec *MATH_hvecscalen(int n, const HVec *src, float s, HVec *dst)
{
    // Only the components are scaled. Scaling w as well would cancel out and leave the represented
    // vector unchanged.
    for (int i = 0; i < n; i++, src++, dst++)
        *dst = HVec{s * src->x, s * src->y, s * src->z, src->w};
    return src;
}

float MATH_hvecdistance(const HVec *a, const HVec *b)
{
    HVec d;
    // The difference carries a's divisor, and MATH_hveclength divides by it to get back to real
    // units.
    MATH_hvecsubn(1, a, b, &d);
    return MATH_hveclength(&d);
}

float MATH_hvecangle(const HVec *a, const HVec *b)
{
    // The dot product is that of the vectors the pairs stand for; so are the
    // lengths once their sign (that of w) is dropped.
    float d = MATH_hvecdot(a, b) / (std::fabs(MATH_hveclength(a)) * std::fabs(MATH_hveclength(b)));
    if (d > 1.0f)
        d = 1.0f;
    if (d < -1.0f)
        d = -1.0f;
    return (float)std::acos((double)d) * INV_TWO_PI;
}

// ---------------------------------------------------------------- 3×3 matrices

void MATH_rotx(Mat3 *out, float t)
{
    float s, c;
    MATH_sincosf(&t, &s, &c);
    *out = Mat3{{1, 0, 0, 0, c, s, 0, -s, c}};
}

void MATH_roty(Mat3 *out, float t)
{
    float s, c;
    MATH_sincosf(&t, &s, &c);
    *out = Mat3{{c, 0, -s, 0, 1, 0, s, 0, c}};
}

void MATH_rotz(Mat3 *out, float t)
{
    float s, c;
    MATH_sincosf(&t, &s, &c);
    *out = Mat3{{c, s, 0, -s, c, 0, 0, 0, 1}};
}

void MATH_axisrotation3(const Vec3 *axis, float t, Mat3 *out)
{
    // This shortcut never touches the axis, so a zero axis is accepted here when t is exactly 0. A
    // full turn, t = 1, takes the general path and gives the identity only to within rounding.
    if (t == 0.0f) {
        identity3(out);
        return;
    }
    axisblock(axis, t, out->m);
}

void MATH_mat3mul(const Mat3 *a, const Mat3 *b, Mat3 *out)
{
    // Formed aside because each output row needs a whole row of a and all of b; the rotation
    // helpers pass the same matrix as b and out.
    Mat3 t;
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            t.m[r * 3 + c] = a->m[r * 3] * b->m[c] + a->m[r * 3 + 1] * b->m[3 + c] + a->m[r * 3 + 2] * b->m[6 + c];
    *out = t;
}

void MATH_mat3rotx(const Mat3 *m, float t, Mat3 *out)
{
    Mat3 r;
    MATH_rotx(&r, t);
    // With row vectors the left factor acts first, so the new rotation is applied before whatever
    // m does.
    MATH_mat3mul(&r, m, out);
}

void MATH_mat3roty(const Mat3 *m, float t, Mat3 *out)
{
    Mat3 r;
    MATH_roty(&r, t);
    MATH_mat3mul(&r, m, out);
}

void MATH_mat3rotz(const Mat3 *m, float t, Mat3 *out)
{
    Mat3 r;
    MATH_rotz(&r, t);
    MATH_mat3mul(&r, m, out);
}

void MATH_mat3scale(const Mat3 *m, const Vec3 *v, Mat3 *out)
{
    float s[3] = {v->x, v->y, v->z};
    // i / 3 is the row. Each element depends only on itself, so scaling in place works without a
    // temporary.
    for (int i = 0; i < 9; i++)
        out->m[i] = m->m[i] * s[i / 3];
}

void MATH_mat3transpose(const Mat3 *m, Mat3 *out)
{
    // Written directly, without a temporary: in place, element 3 would be overwritten by element 1
    // before it was read.
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            out->m[c * 3 + r] = m->m[r * 3 + c];
}

void MATH_mat3transform(const Vec3 *v, const Mat3 *m, Vec3 *out)
{
    const float *e = m->m;
    float x = v->x, y = v->y, z = v->z;
    *out = Vec3{x * e[0] + y * e[3] + z * e[6], x * e[1] + y * e[4] + z * e[7], x * e[2] + y * e[5] + z * e[8]};
}

void MATH_fixmat3vec(const FixVec3 *v, const FixMat3 *m, FixVec3 *out)
{
    const Fixed *e = m->m;
    // Widened to 64 bits so that a product of two 16.16 values keeps all its bits until after the
    // sum.
    int64_t x = v->x, y = v->y, z = v->z;
    Fixed r[3];
    for (int c = 0; c < 3; c++) {
        // Summed as unsigned, so an overflow wraps instead of being undefined. 1.0 times 0.5 is
        // 65536 × 32768 = 2147483648, and shifted right by 16 that is 32768, or 0.5. Dropping the
        // low bits rounds towards minus infinity, also for negative sums.
        uint64_t sum = (uint64_t)(x * e[c]) + (uint64_t)(y * e[3 + c]) + (uint64_t)(z * e[6 + c]);
        r[c] = (Fixed)(uint32_t)(sum >> 16);
    }
    *out = FixVec3{r[0], r[1], r[2]};
}

void MATH_fixmat3mul(const FixMat3 *a, const FixMat3 *b, FixMat3 *out)
{
    FixMat3 t;
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) {
            // The rounded products are added as unsigned for the same reason: a sum too large for
            // 32 bits wraps.
            uint32_t sum = (uint32_t)MATH_fixmul(a->m[r * 3], b->m[c]) +
                           (uint32_t)MATH_fixmul(a->m[r * 3 + 1], b->m[3 + c]) +
                           (uint32_t)MATH_fixmul(a->m[r * 3 + 2], b->m[6 + c]);
            t.m[r * 3 + c] = (Fixed)sum;
        }
    *out = t;
}

// ---------------------------------------------------------------- 4×4 matrices

void MATH_matmul(const Mat4 *a, const Mat4 *b, Mat4 *c)
{
    // The whole product is formed aside, so c may be a or b.
    Mat4 t;
    for (int r = 0; r < 4; r++) {
        const float *x = &a->m[r * 4];
        for (int k = 0; k < 4; k++)
            t.m[r * 4 + k] = x[0] * b->m[k] + x[1] * b->m[4 + k] + x[2] * b->m[8 + k] + x[3] * b->m[12 + k];
    }
    *c = t;
}

// The point's fourth component is an implied 1, so row 3 is added without a multiplication. The
// fourth result is delivered as it is, not divided out.
const Vec3 *MATH_transformpoint4(const Vec3 *p, const Mat4 *m, HVec *out)
{
    const float *e = m->m;
    float x = p->x, y = p->y, z = p->z;
    float r[4];
    for (int c = 0; c < 4; c++)
        r[c] = x * e[c] + y * e[4 + c] + z * e[8 + c] + e[12 + c];
    *out = HVec{r[0], r[1], r[2], r[3]};
    return p;
}

const Vec3 *MATH_transformpoint3(const Vec3 *p, const Mat4 *m, Vec3 *out)
{
    HVec h;
    // The fourth component is dropped, not divided by, so this suits matrices whose last column is
    // (0, 0, 0, 1). For a perspective matrix use MATH_transformpoint4 and divide afterwards.
    MATH_transformpoint4(p, m, &h);
    *out = Vec3{h.x, h.y, h.z};
    return p;
}

void MATH_transformvec4(const HVec *v, const Mat4 *m, HVec *out)
{
    const float *e = m->m;
    float x = v->x, y = v->y, z = v->z, w = v->w;
    float r[4];
    for (int c = 0; c < 4; c++)
        r[c] = x * e[c] + y * e[4 + c] + z * e[8 + c] + w * e[12 + c];
    *out = HVec{r[0], r[1], r[2], r[3]};
}

// Drops the fourth result without dividing by it, as MATH_transformpoint3 does.
void MATH_transformvec4to3(const HVec *v, const Mat4 *m, Vec3 *out)
{
    HVec h;
    MATH_transformvec4(v, m, &h);
    *out = Vec3{h.x, h.y, h.z};
}

void MATH_axisrotation(const Vec3 *axis, float t, Mat4 *out)
{
    float r[9];
    // There is no shortcut for t = 0 as in MATH_axisrotation3, so the axis must be non-zero even
    // then.
    axisblock(axis, t, r);
    *out = Mat4{{r[0], r[1], r[2], 0, r[3], r[4], r[5], 0, r[6], r[7], r[8], 0, 0, 0, 0, 1}};
}

void MATH_matrotx4(const Mat4 *m, float t, Mat4 *out)
{
    Mat3 r;
    MATH_rotx(&r, t);
    // The rotation is the right factor, so a row vector goes through m first and is rotated
    // afterwards, the reverse of MATH_mat3rotx.
    mat4rot(m, &r, out);
}

void MATH_matroty4(const Mat4 *m, float t, Mat4 *out)
{
    Mat3 r;
    MATH_roty(&r, t);
    mat4rot(m, &r, out);
}

void MATH_matrotz4(const Mat4 *m, float t, Mat4 *out)
{
    Mat3 r;
    MATH_rotz(&r, t);
    mat4rot(m, &r, out);
}

void MATH_mattranslatepost(const Mat4 *m, const HVec *v, Mat4 *out)
{
    Mat4 t;
    for (int r = 0; r < 4; r++) {
        const float *a = &m->m[r * 4];
        // The same as multiplying by an identity whose last row is replaced by v. In a matrix with
        // last column (0, 0, 0, 1) only row 3 has a non-zero a[3], so only the translation moves.
        t.m[r * 4 + 0] = a[0] + a[3] * v->x;
        t.m[r * 4 + 1] = a[1] + a[3] * v->y;
        t.m[r * 4 + 2] = a[2] + a[3] * v->z;
        t.m[r * 4 + 3] = a[3] * v->w;
    }
    *out = t;
}

void MATH_mattranslatepre(const Mat4 *m, const Vec3 *v, Mat4 *out)
{
    Mat4 t = *m;
    // The new row 3 is v taken as a point through m, so the shift happens in the space m maps
    // from. Rows 0 to 2 do not change.
    for (int c = 0; c < 4; c++)
        t.m[12 + c] = v->x * m->m[c] + v->y * m->m[4 + c] + v->z * m->m[8 + c] + m->m[12 + c];
    *out = t;
}

void MATH_matperspective(const Mat4 *m, float a, float b, Mat4 *out)
{
    Mat4 t = *m;
    for (int r = 0; r < 4; r++) {
        // For an identity m a point's z becomes a·z + b and its fourth component becomes z, so the
        // later division gives a + b / z.
        float c2 = m->m[r * 4 + 2], c3 = m->m[r * 4 + 3];
        t.m[r * 4 + 2] = a * c2 + b * c3;
        t.m[r * 4 + 3] = c2;
    }
    *out = t;
}

void MATH_matscalepost(const Mat4 *m, const HVec *v, Mat4 *out)
{
    float s[4] = {v->x, v->y, v->z, v->w};
    // i % 4 is the column, and in the pre form below i / 4 is the row. Each element depends only
    // on itself, so out may be m.
    for (int i = 0; i < 16; i++)
        out->m[i] = m->m[i] * s[i % 4];
}

void MATH_matscalepre(const Mat4 *m, const HVec *v, Mat4 *out)
{
    float s[4] = {v->x, v->y, v->z, v->w};
    for (int i = 0; i < 16; i++)
        out->m[i] = m->m[i] * s[i / 4];
}

void MATH_mattranspose4(const Mat4 *m, Mat4 *out)
{
    Mat4 t;
    MATH_mattranspose4copy(m, &t);
    *out = t;
}

void MATH_mattranspose4copy(const Mat4 *m, Mat4 *out)
{
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            out->m[c * 4 + r] = m->m[r * 4 + c];
}

// ---------------------------------------------------------------- quaternions and angles

void MATH_quattomat3(const Quat *q, Mat3 *out)
{
    // q must have unit length; nothing here normalises it. Each term is a product of two
    // components, so q and its negative give the same matrix.
    float x = q->x, y = q->y, z = q->z, w = q->w;
    *out = Mat3{{
        1 - 2 * y * y - 2 * z * z, 2 * x * y - 2 * z * w, 2 * y * w + 2 * x * z,
        2 * x * y + 2 * z * w, 1 - 2 * x * x - 2 * z * z, 2 * y * z - 2 * x * w,
        2 * x * z - 2 * y * w, 2 * y * z + 2 * x * w, 1 - 2 * x * x - 2 * y * y,
    }};
}

void MATH_mat3toangles(const Mat3 *m, float *a, float *b, float *c)
{
    const float *e = m->m;
    // A matrix that has gathered rounding can carry m6 just past ±1.
    float f2 = 1.0f - e[6] * e[6];
    // m6 is the sine of b, so f is the size of its cosine. Dividing by f below leaves the plain
    // sines and cosines of a and c.
    float f = std::sqrt(f2 > 0.0f ? f2 : 0.0f);
    float ra, rb, rc;
    if (f != 0.0f) {
        ra = -MATH_atan2f(e[7] / f, e[8] / f);
        // f is never negative, so b falls within a quarter turn of zero: after positive() it is at
        // most 0.25 or at least 0.75. A matrix built with b outside that range comes back as
        // another triple for the same rotation.
        rb = -MATH_atan2f(-e[6], f);
        rc = -MATH_atan2f(e[3] / f, e[0] / f);
    } else {
        // With b at a quarter turn either way, a and c turn about the same axis and cannot be told
        // apart. c is set to 0 and a takes the whole rotation.
        ra = -MATH_atan2f(-e[5], e[4]);
        rb = -MATH_atan2f(-e[6], f);
        rc = 0.0f;
    }
    *a = positive(ra);
    *b = positive(rb);
    *c = positive(rc);
}

void MATH_quattoangles(const Quat *q, float *a, float *b, float *c)
{
    Mat3 m;
    MATH_quattomat3(q, &m);
    MATH_mat3toangles(&m, a, b, c);
}

void MATH_mat3toquat(const Mat3 *m, Quat *out)
{
    const float *e = m->m;
    float t = e[0] + e[4] + e[8];
    if (t > 0.0f) {
        // For a rotation the trace plus 1 is 4w², so d is twice w and k is 1 / 4w. The identity
        // has t = 3, d = 2, k = 0.25 and gives (0, 0, 0, 1).
        float d = std::sqrt(t + 1.0f);
        float k = 0.5f / d;
        *out = Quat{(e[7] - e[5]) * k, (e[2] - e[6]) * k, (e[3] - e[1]) * k, d / 2};
        return;
    }
    // Here w is small or zero, so the root is taken from the largest diagonal element instead,
    // which keeps the divisor away from zero. A half turn about z has the diagonal (-1, -1, 1), so
    // d = 2 and z = 1.
    float big = e[0] > e[4] ? e[0] : e[4];
    if (e[8] > big) {
        float d = std::sqrt(e[8] - e[0] - e[4] + 1.0f);
        float k = d == 0.0f ? 0.0f : 0.5f / d;
        *out = Quat{(e[6] + e[2]) * k, (e[7] + e[5]) * k, d / 2, (e[3] - e[1]) * k};
    } else if (e[4] > e[0]) {
        float d = std::sqrt(e[4] - e[0] - e[8] + 1.0f);
        float k = d == 0.0f ? 0.0f : 0.5f / d;
        *out = Quat{(e[3] + e[1]) * k, d / 2, (e[7] + e[5]) * k, (e[2] - e[6]) * k};
    } else {
        float d = std::sqrt(e[0] - e[4] - e[8] + 1.0f);
        float k = d == 0.0f ? 0.0f : 0.5f / d;
        *out = Quat{d / 2, (e[3] + e[1]) * k, (e[6] + e[2]) * k, (e[7] - e[5]) * k};
    }
}

void MATH_anglestoquat(float a, float b, float c, Quat *out)
{
    // Quaternions work with half angles, so adding a full turn to one angle flips every sign but
    // describes the same rotation.
    float ha = a / 2, hb = b / 2, hc = c / 2;
    float s1, c1, s2, c2, s3, c3;
    MATH_sincosf(&ha, &s1, &c1);
    MATH_sincosf(&hb, &s2, &c2);
    // The signs of the result suit MATH_quattomat3. For c = 0.25 alone the quaternion is about (0,
    // 0, 0.707, -0.707) and element 1 of its matrix is 1, as in MATH_rotz. Angles of zero give w =
    // -1 where MATH_mat3toquat gives +1, so compare rotations rather than components.
    MATH_sincosf(&hc, &s3, &c3);
    *out = Quat{
        c3 * c2 * s1 + s3 * s2 * c1,
        s2 * c1 * c3 - c2 * s1 * s3,
        s2 * s1 * c3 + c2 * c1 * s3,
        s3 * s2 * s1 - c3 * c2 * c1,
    };
}

void MATH_anglestomat3(float a, float b, float c, Mat3 *out)
{
    Mat3 m;
    MATH_rotx(&m, a);
    // m is both input and output here, which works because MATH_mat3mul forms its product aside.
    MATH_mat3roty(&m, b, &m);
    MATH_mat3rotz(&m, c, out);
}

void MATH_mat3topacked(const Mat3 *m, uint32_t *out)
{
    float a, b, c;
    MATH_mat3toangles(m, &a, &b, &c);
    // Rounds to the nearest step. An angle just under a full turn can round up to the full count
    // and must wrap to 0: a = 0.9999 gives 2048, whose shift by 21 leaves the 32-bit word, while
    // the masks do the same for b and c.
    uint32_t pa = (uint32_t)(int32_t)std::floor(a * 2048.0f + 0.5f);
    uint32_t pb = (uint32_t)(int32_t)std::floor(b * 2048.0f + 0.5f);
    uint32_t pc = (uint32_t)(int32_t)std::floor(c * 1024.0f + 0.5f);
    *out = pa << 21 | ((pb << 10) & 0x1FFFFFu) | (pc & 0x3FFu);
}

void MATH_packedtomat3(uint32_t code, Mat3 *out)
{
    // Undoes the packing to within half a step, 1/4096 turn for a and b and 1/2048 for c. a = 0.25
    // is stored as 512 in the top bits and comes back exactly.
    float a = (float)(code >> 21) / 2048.0f;
    float b = (float)((code >> 10) & 0x7FF) / 2048.0f;
    float c = (float)(code & 0x3FF) / 1024.0f;
    MATH_anglestomat3(a, b, c, out);
}
