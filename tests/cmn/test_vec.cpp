// Float vectors, matrices and rotations.
#include <gtest/gtest.h>

#include <cmath>

#include "cmn/vec.h"

namespace {

// The tolerance is absolute and applies to each component; passing 0 demands the exact value.
void expectVec(const Vec3 &v, float x, float y, float z, float tol = 1e-6f)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// Elements are compared in storage order and a failure prints the index: element 5 is row 1,
// column 2.
void expectMat3(const Mat3 &a, const Mat3 &b, float tol = 1e-5f)
{
    for (int i = 0; i < 9; i++)
        EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}

// Element i is (i·7 mod 11) − 4.5, so the matrix starts −4.5, 2.5, −1.5. No element is 0 and all
// are half-integers, which floats hold exactly. Products with small integers stay exact too, so
// the tests of matrix edits can use EXPECT_EQ.
Mat4 sample4()
{
    Mat4 m;
    for (int i = 0; i < 16; i++)
        m.m[i] = (float)((i * 7) % 11) - 4.5f;
    return m;
}

TEST(Vec, TrigonometryInTurns)
{
    EXPECT_EQ(MATH_sinf(0.25f), 1.0f);
    // 2π is the float 6.2831855, a little above the true value.
    EXPECT_NEAR(MATH_cosf(0.25f), -4.371139e-8f, 1e-12f);
    EXPECT_LT(MATH_cosf(0.25f), 0.0f);
    float t = 0.125f, s, c;
    // The angle goes in by pointer, and the sine comes out before the cosine.
    MATH_sincosf(&t, &s, &c);
    EXPECT_FLOAT_EQ(s, MATH_sinf(t));
    EXPECT_FLOAT_EQ(c, MATH_cosf(t));
    EXPECT_NEAR(MATH_tanf(0.125f), 1.0f, 1e-6f);
    // The y argument comes first and the result is in turns: straight up is 0.25, the negative x
    // axis 0.5, and straight down −0.25 rather than 0.75.
    EXPECT_FLOAT_EQ(MATH_atan2f(1.0f, 0.0f), 0.25f);
    EXPECT_FLOAT_EQ(MATH_atan2f(0.0f, -1.0f), 0.5f);
    EXPECT_FLOAT_EQ(MATH_atan2f(-1.0f, 0.0f), -0.25f);
    EXPECT_EQ(MATH_sqrtf(9.0f), 3.0f);
}

TEST(Vec, ThreeVectors)
{
    Vec3 a{1, 2, 3}, b{4, -5, 6}, r;
    MATH_vecadd(&a, &b, &r);
    expectVec(r, 5, -3, 9);
    MATH_vecsub(&a, &b, &r);
    expectVec(r, -3, 7, -3);
    EXPECT_EQ(MATH_dot3(&a, &b), 12.0f);
    EXPECT_EQ(MATH_vecdot(&a, &b), 12.0f);
    // (2·6 − 3·(−5), 3·4 − 1·6, 1·(−5) − 2·4) = (27, 6, −13).
    MATH_veccross(&a, &b, &r);
    expectVec(r, 27, 6, -13);
    MATH_veccross(&a, &b, &a); // output may be an input
    expectVec(a, 27, 6, -13);

    Vec3 v{3, 0, 4};
    EXPECT_EQ(MATH_veclength(&v), 5.0f);
    MATH_vecnormalize(&v, &r);
    expectVec(r, 0.6f, 0, 0.8f);
    // (3, 0, 4) has length 5, so length 10 doubles each component.
    MATH_vecsetlength(&v, 10, &r);
    expectVec(r, 6, 0, 8, 1e-5f);
    Vec3 o{1, 1, 1}, p{4, 1, 5};
    EXPECT_EQ(MATH_vecdistance(&o, &p), 5.0f);
    Vec3 x{1, 0, 0}, y{0, 2, 0};
    // The cross product is (0, 0, 2); the normal is that scaled to length 1.
    MATH_vecnormal(&x, &y, &r);
    expectVec(r, 0, 0, 1);
    EXPECT_FLOAT_EQ(MATH_vecangle(&x, &y), 0.25f);
    EXPECT_EQ(MATH_vecangle(&x, &x), 0.0f); // never NaN for parallel vectors
    Vec3 nx{-2, 0, 0};
    EXPECT_FLOAT_EQ(MATH_vecangle(&x, &nx), 0.5f);

    Vec3 arr[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, out[3];
    Vec3 d{1, 1, 1};
    // The array forms return the input pointer moved past the last element read, so a caller can
    // carry on from there.
    EXPECT_EQ(MATH_vecaddn(3, arr, &d, out), arr + 3);
    expectVec(out[2], 8, 9, 10);
    EXPECT_EQ(MATH_vecsubn(3, arr, &d, out), arr + 3);
    expectVec(out[1], 3, 4, 5);
    EXPECT_EQ(MATH_vecscalen(2, arr, 2.0f, out), arr + 2);
    expectVec(out[1], 8, 10, 12);
    float dots[3];
    EXPECT_EQ(MATH_vecdotn(3, arr, &d, dots), arr + 3);
    EXPECT_EQ(dots[2], 24.0f);
}

TEST(Vec, VectorsWithDivisor)
{
    // An HVec stands for (x, y, z) / w: a is (1, 0, 0) and b is (0, 1, 0). The cross product
    // multiplies the divisors as well, 2·4 = 8, so z / w is still 1.
    HVec a{2, 0, 0, 2}, b{0, 4, 0, 4}, r;
    MATH_hveccross(&a, &b, &r);
    EXPECT_EQ(r.z, 8.0f);
    EXPECT_EQ(r.w, 8.0f);
    MATH_hvecnormal(&a, &b, &r); // (0, 0, 1) as a vector, w kept
    EXPECT_FLOAT_EQ(r.z / r.w, 1.0f);
    HVec v{6, 0, 8, 2};
    EXPECT_EQ(MATH_hveclength(&v), 5.0f);
    // The divisor stays 2, so x, y, z are scaled to a raw length of 2, which counts as length 1
    // after the division.
    MATH_hvecnormalize(&v, &r);
    EXPECT_FLOAT_EQ(MATH_hveclength(&r), 1.0f);
    EXPECT_EQ(r.w, 2.0f);
    MATH_hvecsetlength(&v, 3, &r);
    EXPECT_FLOAT_EQ(MATH_hveclength(&r), 3.0f);
    HVec p{2, 4, 6, 2}, q{1, 1, 1, 1};
    EXPECT_FLOAT_EQ(MATH_hvecdot(&p, &q), 6.0f); // (1,2,3)·(1,1,1)

    // The operand is brought to each element's divisor.
    HVec src[3] = {{2, 2, 2, 2}, {3, 3, 3, 3}, {6, 6, 6, 3}}, out[3];
    // With w = 1 this is (1, 2, 3). The sources stand for (1, 1, 1), (1, 1, 1) and (2, 2, 2), so
    // out[2].z / out[2].w is 2 + 3 = 5.
    HVec one{1, 2, 3, 1};
    EXPECT_EQ(MATH_hvecaddn(3, src, &one, out), src + 3);
    EXPECT_FLOAT_EQ(out[0].x / out[0].w, 2.0f);
    EXPECT_FLOAT_EQ(out[0].z / out[0].w, 4.0f);
    EXPECT_FLOAT_EQ(out[1].y / out[1].w, 3.0f);
    EXPECT_FLOAT_EQ(out[2].z / out[2].w, 5.0f);
    EXPECT_EQ(MATH_hvecsubn(3, src, &one, out), src + 3);
    EXPECT_FLOAT_EQ(out[2].x / out[2].w, 1.0f);
    EXPECT_FLOAT_EQ(out[2].y / out[2].w, 0.0f);
    // Scaling multiplies x, y, z and leaves w alone; scaling w as well would cancel out.
    EXPECT_EQ(MATH_hvecscalen(1, src, 3.0f, out), src + 1);
    EXPECT_EQ(out[0].x, 6.0f);
    EXPECT_EQ(out[0].w, 2.0f);

    // These stand for (3, 0, 0) and (0, 4, 0), hence the distance 5 and the quarter turn between
    // them.
    HVec e{3, 0, 0, 1}, f{0, 8, 0, 2};
    EXPECT_FLOAT_EQ(MATH_hvecdistance(&e, &f), 5.0f);
    EXPECT_FLOAT_EQ(MATH_hvecangle(&e, &f), 0.25f);
    HVec g{-6, 0, 0, -2}; // the same direction as e
    // The negative divisor has to count: from x, y, z alone the angle would be half a turn.
    EXPECT_NEAR(MATH_hvecangle(&e, &g), 0.0f, 1e-6f);
}

// Pins the sense of a positive turn about each axis: about Y, x goes to −z and z to x; about X, y
// goes to z; about Z, x goes to y. A flipped sign would show here, while lengths would not change.
TEST(Vec, QuarterTurnAboutY)
{
    Mat3 m;
    MATH_roty(&m, 0.25f);
    Vec3 x{1, 0, 0}, z{0, 0, 1}, r;
    MATH_mat3transform(&x, &m, &r);
    expectVec(r, 0, 0, -1);
    MATH_mat3transform(&z, &m, &r);
    expectVec(r, 1, 0, 0);
    MATH_rotx(&m, 0.25f);
    Vec3 y{0, 1, 0};
    MATH_mat3transform(&y, &m, &r);
    expectVec(r, 0, 0, 1);
    MATH_rotz(&m, 0.25f);
    MATH_mat3transform(&x, &m, &r);
    expectVec(r, 0, 1, 0);
}

TEST(Vec, ThreeByThree)
{
    Mat3 a, b, ab, r;
    MATH_rotx(&a, 0.1f);
    MATH_roty(&b, 0.3f);
    // Operand order matters: the Y rotation comes first and the matrix it is applied to second.
    // MATH_matmul takes the rotation as its second operand in the 4×4 tests.
    MATH_mat3mul(&b, &a, &ab);
    MATH_mat3roty(&a, 0.3f, &r);
    expectMat3(r, ab);
    MATH_mat3roty(&a, 0.3f, &a); // in place
    expectMat3(a, ab);

    // The axis has length 5 and the result still equals a plain Y rotation, so the length of the
    // axis must not affect it.
    Vec3 axis{0, 5, 0};
    MATH_axisrotation3(&axis, 0.3f, &r);
    expectMat3(r, b);
    // A zero axis has no direction to normalize; with angle 0 the result must still be exactly the
    // identity, without NaN.
    Vec3 zero{0, 0, 0};
    MATH_axisrotation3(&zero, 0.0f, &r);
    expectMat3(r, Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}}, 0);

    Mat3 m{{1, 2, 3, 4, 5, 6, 7, 8, 9}}, t;
    MATH_mat3transpose(&m, &t);
    expectMat3(t, Mat3{{1, 4, 7, 2, 5, 8, 3, 6, 9}}, 0);
    Vec3 s{1, 10, 100};
    // Each scale component multiplies one row: row 1, (4, 5, 6), becomes (40, 50, 60).
    MATH_mat3scale(&m, &s, &t);
    expectMat3(t, Mat3{{1, 2, 3, 40, 50, 60, 700, 800, 900}}, 0);
}

TEST(Vec, FixedProducts)
{
    // Fixed values carry 16 fraction bits, so 65536 is 1.0. The bare 1, 3 and 5 in m are raw units
    // of 1/65536, small enough to expose the rounding.
    const Fixed one = 65536;
    FixMat3 id{{one, 0, 0, 0, one, 0, 0, 0, one}};
    FixMat3 m{{2 * one, 1, 0, -one / 2, one, 3, 5, 0, one}};
    FixMat3 r;
    MATH_fixmat3mul(&m, &id, &r);
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(r.m[i], m.m[i]);
    MATH_fixmat3mul(&m, &m, &m); // out may be an input
    // Element 0: 2·2, plus 1 raw · −0.5 = −0.5 raw, which rounds up to 0.
    EXPECT_EQ(m.m[0], 4 * one);
    // Element 1: 2.0 · 1 raw + 1 raw · 1.0 + 0 = 3 raw.
    EXPECT_EQ(m.m[1], 3);

    // The vector form keeps the whole 64-bit sum and truncates once.
    // (Rounding each product would give 2, 0 and 0 here.)
    FixVec3 v{1, 1, 1}, out;
    // Each result is a column of h weighted by v: x sums 32768 + 32768 + 0, y sums 32767 three
    // times, z sums −1 + 0 + 0.
    FixMat3 h{{32768, 32767, -1, 32768, 32767, 0, 0, 32767, 0}};
    MATH_fixmat3vec(&v, &h, &out);
    EXPECT_EQ(out.x, 1);  // 65536 raw² → 1
    EXPECT_EQ(out.y, 1);  // 98301 → 1
    EXPECT_EQ(out.z, -1); // −1 → −1, an arithmetic shift
    FixVec3 big{100 * one, -200 * one, 3 * one};
    FixMat3 rot{{0, one, 0, -one, 0, 0, 0, 0, one}};
    // y needs the old x: had x been overwritten with 200 first, y would come out as 200 instead of
    // 100.
    MATH_fixmat3vec(&big, &rot, &big); // in place
    EXPECT_EQ(big.x, 200 * one);
    EXPECT_EQ(big.y, 100 * one);
    EXPECT_EQ(big.z, 3 * one);
}

} // namespace

namespace {

TEST(Vec, FourByFour)
{
    Mat4 a = sample4(), b = sample4(), want, c;
    // This reads b while changing it: from i = 7, which reads element 3, some sources are already
    // new. That does no harm, as b just has to differ from a and want is computed from the
    // finished b.
    for (int i = 0; i < 16; i++)
        b.m[i] = b.m[(i * 5) % 16] + 1.0f;
    for (int r = 0; r < 4; r++)
        for (int k = 0; k < 4; k++) {
            // The reference product: row r of a times column k of b.
            float s = 0;
            for (int j = 0; j < 4; j++)
                s += a.m[r * 4 + j] * b.m[j * 4 + k];
            want.m[r * 4 + k] = s;
        }
    MATH_matmul(&a, &b, &c);
    for (int i = 0; i < 16; i++)
        EXPECT_FLOAT_EQ(c.m[i], want.m[i]);
    // The second operand as the result, and the first.
    Mat4 b2 = b;
    // Copies are overwritten here so that a, b and want stay valid for both in-place checks.
    MATH_matmul(&a, &b2, &b2);
    Mat4 a2 = a;
    MATH_matmul(&a2, &b, &a2);
    for (int i = 0; i < 16; i++) {
        EXPECT_FLOAT_EQ(b2.m[i], want.m[i]);
        EXPECT_FLOAT_EQ(a2.m[i], want.m[i]);
    }

    // A translation in elements 12..14.
    Mat4 t{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1}};
    Vec3 p{1, 2, 3}, q;
    HVec h;
    // The point counts as (1, 2, 3, 1), so the translation row is added whole. The return value is
    // the input pointer itself, not one past it as in the array forms.
    EXPECT_EQ(MATH_transformpoint4(&p, &t, &h), &p);
    EXPECT_EQ(h.x, 11.0f);
    EXPECT_EQ(h.w, 1.0f);
    EXPECT_EQ(MATH_transformpoint3(&p, &t, &q), &p);
    expectVec(q, 11, 22, 33, 0);
    HVec dir{1, 2, 3, 0};
    MATH_transformvec4(&dir, &t, &h);
    EXPECT_EQ(h.x, 1.0f); // a direction ignores the translation
    // w comes out as 0 here, so this form drops w instead of dividing by it.
    MATH_transformvec4to3(&dir, &t, &q);
    expectVec(q, 1, 2, 3, 0);

    // Axis rotation agrees with the 3×3 forms and rotates like them.
    Vec3 axis{0, 0, 3};
    Mat4 rz;
    MATH_axisrotation(&axis, 0.25f, &rz);
    Vec3 x{1, 0, 0};
    MATH_transformpoint3(&x, &rz, &q);
    expectVec(q, 0, 1, 0);
    EXPECT_EQ(rz.m[15], 1.0f);
    EXPECT_EQ(rz.m[12], 0.0f);

    // M · rotation.
    Mat4 rot4, m = sample4();
    MATH_matroty4(&m, 0.2f, &rot4);
    Mat3 ry;
    MATH_roty(&ry, 0.2f);
    // The rotation is widened with the last row and column of the identity, so that the general
    // product can serve as the reference.
    Mat4 ry4{{ry.m[0], ry.m[1], ry.m[2], 0, ry.m[3], ry.m[4], ry.m[5], 0, ry.m[6], ry.m[7], ry.m[8], 0, 0, 0, 0, 1}};
    MATH_matmul(&m, &ry4, &want);
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(rot4.m[i], want.m[i], 1e-5f);
    // Angle 0 must copy the matrix exactly, untouched columns included.
    MATH_matrotx4(&m, 0.0f, &rot4);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(rot4.m[i], m.m[i]);
    // Half a turn about Z negates x and y, so element 0 goes from −4.5 to 4.5. The original is
    // built again for the comparison because m has been overwritten.
    MATH_matrotz4(&m, 0.5f, &m); // in place
    EXPECT_NEAR(m.m[0], -sample4().m[0], 1e-5f);
}

TEST(Vec, FourByFourEdits)
{
    Mat4 m = sample4(), r;
    HVec v{2, 3, 4, 5};
    // Post-translation works within each row: x, y and z gain the row's w element times 2, 3 and
    // 4, and w itself is multiplied by v.w.
    MATH_mattranslatepost(&m, &v, &r);
    for (int row = 0; row < 4; row++) {
        const float *a = &m.m[row * 4];
        EXPECT_EQ(r.m[row * 4 + 0], a[0] + a[3] * 2);
        EXPECT_EQ(r.m[row * 4 + 2], a[2] + a[3] * 4);
        EXPECT_EQ(r.m[row * 4 + 3], a[3] * 5);
    }
    Vec3 t{2, 3, 4};
    // Pre-translation changes the last row, adding rows 0 to 2 weighted by 2, 3 and 4.
    MATH_mattranslatepre(&m, &t, &r);
    for (int c = 0; c < 4; c++) {
        EXPECT_EQ(r.m[c], m.m[c]);
        EXPECT_EQ(r.m[12 + c], 2 * m.m[c] + 3 * m.m[4 + c] + 4 * m.m[8 + c] + m.m[12 + c]);
    }
    // In each row the new z is 2·z + 3·w and the new w is the old z, so z must be kept until w is
    // written.
    MATH_matperspective(&m, 2, 3, &r);
    for (int row = 0; row < 4; row++) {
        EXPECT_EQ(r.m[row * 4 + 2], 2 * m.m[row * 4 + 2] + 3 * m.m[row * 4 + 3]);
        EXPECT_EQ(r.m[row * 4 + 3], m.m[row * 4 + 2]);
        EXPECT_EQ(r.m[row * 4 + 1], m.m[row * 4 + 1]);
    }
    // Element 6 is row 1, column 2: scaling after multiplies by column, v.z = 4, and scaling
    // before by row, v.y = 3.
    MATH_matscalepost(&m, &v, &r);
    EXPECT_EQ(r.m[6], m.m[6] * 4);
    MATH_matscalepre(&m, &v, &r);
    EXPECT_EQ(r.m[6], m.m[6] * 3);
    MATH_mattranspose4copy(&m, &r);
    EXPECT_EQ(r.m[1], m.m[4]);
    EXPECT_EQ(r.m[14], m.m[11]);
    Mat4 in = m;
    // In place, each pair across the diagonal must be swapped through a temporary, or one half
    // would overwrite the other.
    MATH_mattranspose4(&in, &in);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(in.m[i], r.m[i]);
}

TEST(Vec, QuaternionsAndAngles)
{
    Quat id{0, 0, 0, 1};
    Mat3 m;
    MATH_quattomat3(&id, &m);
    expectMat3(m, Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}}, 0);
    float a, b, c;
    MATH_quattoangles(&id, &a, &b, &c);
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(b, 0.0f);
    EXPECT_EQ(c, 0.0f);

    // Angles survive the trip through a matrix, as long as b stays within
    // a quarter turn of 0 (the range the decomposition gives back).
    const float cases[][3] = {{0.1f, 0.05f, 0.3f}, {0.7f, 0.9f, 0.2f}, {0.0f, 0.2f, 0.95f}, {0.45f, 0.0f, 0.0f}};
    for (auto &k : cases) {
        MATH_anglestomat3(k[0], k[1], k[2], &m);
        Mat3 want;
        MATH_rotx(&want, k[0]);
        MATH_mat3roty(&want, k[1], &want);
        MATH_mat3rotz(&want, k[2], &want);
        // Zero tolerance: MATH_anglestomat3 must give bit-equal values to turning about X, then Y,
        // then Z.
        expectMat3(m, want, 0);
        MATH_mat3toangles(&m, &a, &b, &c);
        EXPECT_NEAR(a, k[0], 1e-5f);
        // b = 0.9 comes back as 0.9 and not as −0.1, although both name the same angle.
        EXPECT_NEAR(b, k[1], 1e-5f);
        EXPECT_NEAR(c, k[2], 1e-5f);
        EXPECT_GE(a, 0.0f);
        EXPECT_LT(a, 1.0f);

        // Matrix → quaternion → matrix is the same rotation.
        Quat q;
        // q and −q are the same rotation, so the check goes back to a matrix instead of comparing
        // quaternions.
        MATH_mat3toquat(&m, &q);
        Mat3 back;
        MATH_quattomat3(&q, &back);
        expectMat3(back, m);

        // The packed form keeps the angles to a 2048th (c to a 1024th) of a turn.
        uint32_t code;
        MATH_mat3topacked(&m, &code);
        MATH_packedtomat3(code, &back);
        // One step of c is 2π/1024, about 0.006 radians, hence the wider tolerance.
        expectMat3(back, m, 0.01f);
    }
    // All three diagonal branches of the quaternion form.
    const float halfturns[][3] = {{0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.5f}, {0.5f, 0.5f, 0}};
    for (auto &k : halfturns) {
        // Half turns give diagonals such as (1, −1, −1), whose trace of −1 makes the quaternion's
        // w zero. The other parts must then be found from the largest diagonal element. The last
        // case reaches the Z half turn through X and Y.
        Mat3 r;
        MATH_rotx(&r, k[0]);
        MATH_mat3roty(&r, k[1], &r);
        MATH_mat3rotz(&r, k[2], &r);
        Quat q;
        MATH_mat3toquat(&r, &q);
        Mat3 back;
        MATH_quattomat3(&q, &back);
        expectMat3(back, r);
    }
    // The packed word of a known matrix: a = 0.25, b = 0, c = 0.5.
    MATH_anglestomat3(0.25f, 0.0f, 0.5f, &m);
    uint32_t code;
    // a is 0.25·2048 = 512, stored from bit 21 up; c is 0.5·1024 = 512, stored in the low bits.
    MATH_mat3topacked(&m, &code);
    EXPECT_EQ(code, (512u << 21) | 512u);

    // Angles to a quaternion: the same rotation as the matrix form.
    Quat q;
    MATH_anglestoquat(0.1f, 0.05f, 0.3f, &q);
    Mat3 fromq, direct;
    MATH_quattomat3(&q, &fromq);
    MATH_anglestomat3(0.1f, 0.05f, 0.3f, &direct);
    expectMat3(fromq, direct);
}

} // namespace
