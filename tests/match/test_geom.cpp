// Plane and space geometry on world positions and Fixed vectors.
#include <gtest/gtest.h>

#include <cmath>

#include "match/geom.h"

namespace {

const Fixed ONE = 65536;

Fixed fx(double v) { return (Fixed)std::lround(v * 65536.0); }
double fl(Fixed v) { return v / 65536.0; }

} // namespace

TEST(GeomPlane, Measurement)
{
    EXPECT_EQ(GEOM_approxLength(3, 4), 6);
    EXPECT_EQ(GEOM_approxLength(-3, 4), 6);
    EXPECT_EQ(GEOM_approxLength(0, -7), 7);

    WorldPos a = {10, 5, 20}, b = {13, -2, 24};
    GeomVector v = {-1, -1, -1, -1};
    EXPECT_EQ(GEOM_vectorExact(&a, &b, &v), MATH_fixlength(3, 4));
    EXPECT_EQ(v.dx, 3);
    EXPECT_EQ(v.dz, 4);
    EXPECT_EQ(v.heading, -1); // not filled

    WorldPos far = {310, 0, 420};
    EXPECT_EQ(GEOM_vectorExact(&a, &far, &v), 500);
    EXPECT_EQ(GEOM_vectorApprox(&a, &far, &v), 550);
    EXPECT_EQ(GEOM_vectorAngle(&a, &far, &v), MATH_atan2(300, 400));
    EXPECT_EQ(v.dist, 550);
    EXPECT_EQ(v.heading, MATH_atan2(300, 400));

    v = {-1, -1, -1, -1};
    EXPECT_FALSE(GEOM_vectorHeading(&a, &a, &v));
    EXPECT_EQ(v.heading, 128);
    EXPECT_EQ(v.dist, -1);
    EXPECT_TRUE(GEOM_vectorHeading(&a, &b, &v));
}

TEST(GeomPlane, MidpointTruncatesTowardZero)
{
    WorldPos a = {0, 4, 5}, b = {-3, 7, -5}, m;
    EXPECT_EQ(GEOM_midpoint(&m, &a, &b), &m);
    EXPECT_EQ(m.x, -1);
    EXPECT_EQ(m.y, 5);
    EXPECT_EQ(m.z, 0);
    WorldPos big = {INT32_MAX, INT32_MIN, 0}, small = {INT32_MIN, INT32_MAX, 0};
    GEOM_midpoint(&m, &big, &small); // no overflow on the way
    EXPECT_EQ(m.x, 0);
    EXPECT_EQ(m.y, -1);
}

TEST(GeomPlane, PointsAtHeadings)
{
    WorldPos o = {100, 7, 200}, out = {0, 99, 0};
    EXPECT_EQ(GEOM_pointAt(&o, 1000, 256, &out), 0); // +x
    EXPECT_EQ(out.x, 1100);
    EXPECT_EQ(out.z, 200);
    EXPECT_EQ(out.y, 99); // untouched
    EXPECT_EQ(GEOM_pointAt(&o, 1000, 0, &out), 1000); // +z
    EXPECT_EQ(out.x, 100);
    EXPECT_EQ(out.z, 1200);
    GEOM_pointBehind(&o, 1000, 0, &out);
    EXPECT_EQ(out.z, -800);
    GEOM_pointAt(&o, 1000, 128, &out); // 45 degrees: both offsets 707
    EXPECT_EQ(out.x, 807);
    EXPECT_EQ(out.z, 907);
    // In place.
    GEOM_pointAt(&o, 50, 768, &o);
    EXPECT_EQ(o.x, 50);

    WorldPos hv = {0, 0, 0};
    EXPECT_EQ(GEOM_headingVector(64, 512, &hv), -64);
    EXPECT_EQ(hv.x, 0);
    GeomVector pv;
    GEOM_makePolar(300, 256, &pv);
    EXPECT_EQ(pv.dist, 300);
    EXPECT_EQ(pv.dx, 300);
    EXPECT_EQ(pv.dz, 0);
    EXPECT_EQ(pv.heading, 256);
}

TEST(GeomPlane, CircleTangents)
{
    WorldPos c = {0, 0, 0}, p = {0, 0, 200}, t1, t2;
    GEOM_circleTangents(&c, 100, &p, &t1, &t2);
    // Radius 100 seen from 200 away: the tangent points are 60 degrees off
    // the line to the point, one on each side.
    EXPECT_NEAR(t1.x, 87, 2);
    EXPECT_NEAR(t1.z, 50, 2);
    EXPECT_NEAR(t2.x, -87, 2);
    EXPECT_NEAR(t2.z, 50, 2);
    EXPECT_EQ(t1.y, 0);
    // Each tangent is at right angles to its radius.
    for (const WorldPos &t : {t1, t2}) {
        int dot = (t.x - c.x) * (p.x - t.x) + (t.z - c.z) * (p.z - t.z);
        EXPECT_LT(std::abs(dot), 300);
    }
    // A point inside the circle: both are the circle point facing it.
    WorldPos inside = {0, 0, 50};
    GEOM_circleTangents(&c, 100, &inside, &t1, &t2);
    EXPECT_EQ(t1.x, 0);
    EXPECT_EQ(t1.z, 100);
    EXPECT_EQ(t2.x, 0);
    EXPECT_EQ(t2.z, 100);
}

TEST(GeomPlane, IntersectLines)
{
    WorldPos p1 = {0, 0, 0}, p2 = {100, 9, -50}, out = {7, 7, 7};
    ASSERT_EQ(GEOM_intersectLines(&p1, ONE, 0, &p2, 0, ONE, &out), 1);
    EXPECT_EQ(out.x, 100);
    EXPECT_EQ(out.y, 0);
    EXPECT_EQ(out.z, 0);

    // Parallel: 0, out untouched.
    out = {7, 7, 7};
    EXPECT_EQ(GEOM_intersectLines(&p1, ONE, ONE, &p2, 2 * ONE, 2 * ONE, &out), 0);
    EXPECT_EQ(out.x, 7);
    EXPECT_EQ(out.z, 7);
    // Nearly parallel, crossing far beyond 16384 direction lengths.
    WorldPos p3 = {0, 0, -20000};
    EXPECT_EQ(GEOM_intersectLines(&p1, ONE, 0, &p3, ONE, 1, &out), 0);
    EXPECT_EQ(out.x, 7);
}

TEST(GeomPlane, IntersectLinesIntRoundsTheSameInEitherOrder)
{
    WorldPos o = {0, 0, 0}, q = {10, 0, 0}, out = {0, 42, 0};
    ASSERT_EQ(GEOM_intersectLinesInt(&o, &q, 1, 1, -1, 1, &out), 1);
    EXPECT_EQ(out.x, 5);
    EXPECT_EQ(out.z, 5);
    EXPECT_EQ(out.y, 42);

    // Crossing at (9.75, 9.75): rounds to 10 whichever line comes first.
    WorldPos r = {13, 0, 0};
    ASSERT_EQ(GEOM_intersectLinesInt(&o, &r, 1, 1, -1, 3, &out), 1);
    EXPECT_EQ(out.x, 10);
    EXPECT_EQ(out.z, 10);
    ASSERT_EQ(GEOM_intersectLinesInt(&r, &o, -1, 3, 1, 1, &out), 1);
    EXPECT_EQ(out.x, 10);
    EXPECT_EQ(out.z, 10);
    // (8.25, 8.25) rounds down.
    WorldPos s = {11, 0, 0};
    GEOM_intersectLinesInt(&o, &s, 1, 1, -1, 3, &out);
    EXPECT_EQ(out.x, 8);

    out = {1, 2, 3};
    EXPECT_EQ(GEOM_intersectLinesInt(&o, &q, 2, 4, 1, 2, &out), 0);
    EXPECT_EQ(out.x, 1);
}

TEST(GeomPlane, LerpFloatToIntAndQuadratics)
{
    EXPECT_EQ(GEOM_lerp(0, 10, 0, 100, 5), 50);
    EXPECT_EQ(GEOM_lerp(10, 20, 100, 0, 15), 50);
    EXPECT_EQ(GEOM_lerp(10, 20, 100, 0, 30), -100);
    EXPECT_EQ(GEOM_lerp(5, 5, 33, 99, 7), 33);

    struct {
        float f;
        int32_t v;
    } rounding[] = {{2.5f, 2},     {3.5f, 4},         {0.5f, 0},   {1.5f, 2},
                    {2.4f, 2},     {2.6f, 3},         {0.0f, 0},   {8388607.0f, 8388607},
                    {1e10f, INT32_MAX}, {-2.5f, -2}, {NAN, 0}};
    for (auto &c : rounding)
        EXPECT_EQ(GEOM_floatToInt(c.f), c.v) << c.f;

    Fixed r1 = 99, r2 = 99;
    EXPECT_EQ(GEOM_solveQuadratic(0, 0, ONE, &r1, &r2), 0);
    EXPECT_EQ(GEOM_solveQuadratic(0, 2 * ONE, -4 * ONE, &r1, &r2), 1);
    EXPECT_EQ(r1, 2 * ONE);
    // (t − 1)²: one root.
    r2 = 99;
    EXPECT_EQ(GEOM_solveQuadratic(ONE, -2 * ONE, ONE, &r1, &r2), 1);
    EXPECT_EQ(r1, ONE);
    EXPECT_EQ(r2, 99);
    // (t − 1)(t − 2).
    EXPECT_EQ(GEOM_solveQuadratic(ONE, -3 * ONE, 2 * ONE, &r1, &r2), 2);
    EXPECT_EQ(r1, 2 * ONE);
    EXPECT_EQ(r2, ONE);
    // t² + 1: no real root.
    EXPECT_EQ(GEOM_solveQuadratic(ONE, 0, ONE, &r1, &r2), 0);
}

TEST(GeomSpace, LengthAndNormalize)
{
    FixVec3 v = {3 * ONE, 4 * ONE, 12 * ONE};
    EXPECT_NEAR(fl(GEOM_length3(&v)), 13.0, 0.13);
    FixVec3 big = {3000 * ONE, -4000 * ONE, 0}; // halved until it fits
    EXPECT_NEAR(fl(GEOM_length3(&big)), 5000.0, 50.0);
    FixVec3 neg = {INT32_MIN, 0, 0};
    EXPECT_GT(GEOM_length3(&neg), 0);
    FixVec3 zero = {0, 0, 0};
    EXPECT_EQ(GEOM_length3(&zero), 0);

    FixVec3 n;
    FixVec3 tiny = {3, 0, -4}; // far below 1.0: scaled up first
    Fixed z = GEOM_normalize3(&tiny, &n);
    EXPECT_EQ(z, n.z);
    EXPECT_NEAR(fl(n.x), 0.6, 0.01);
    EXPECT_EQ(n.y, 0);
    EXPECT_NEAR(fl(n.z), -0.8, 0.01);
    EXPECT_EQ(GEOM_normalize3(&zero, &n), 0);
    EXPECT_EQ(n.x, 0);
    EXPECT_EQ(n.z, 0);
}

TEST(GeomSpace, SweepAlongTheAxis)
{
    // A ball moving straight up beside a vertical post.
    FixVec3 v = {0, ONE, 0}, u = {0, ONE, 0}, a = {0, 0, 0};
    Fixed t1 = 0, t2 = 0;
    FixVec3 normal;
    FixVec3 near = {fx(0.5), 3 * ONE, 0};
    EXPECT_EQ(GEOM_sweepHit(&near, &v, &a, &u, ONE, &t1, &t2, &normal), 1);
    EXPECT_EQ(t1, -32727 * ONE);
    EXPECT_EQ(t2, 32727 * ONE);
    EXPECT_EQ(normal.x, 0);
    EXPECT_EQ(normal.y, -ONE);
    EXPECT_EQ(normal.z, 0);

    t1 = t2 = 0;
    FixVec3 far = {3 * ONE, 0, 0};
    EXPECT_EQ(GEOM_sweepHit(&far, &v, &a, &u, ONE, &t1, &t2, &normal), 0);
    EXPECT_EQ(t1, -32727 * ONE); // reported whether it touches or not
    EXPECT_EQ(t2, 32727 * ONE);
}

TEST(GeomSpace, SweepAcrossAPost)
{
    // Moving along +x, half a unit off a vertical post of radius 1.
    FixVec3 v = {ONE, 0, 0}, u = {0, ONE, 0}, a = {0, 0, 0};
    Fixed t1, t2;
    FixVec3 normal;
    // The square roots are the library's approximate ones (about 1%), so
    // the parameters and the normal are a few hundredths off the exact ones.
    for (int above : {1, -1}) {
        // Entry points above and below the post's base: the normal is
        // horizontal either way.
        FixVec3 p = {-5 * ONE, above * ONE, fx(0.5)};
        ASSERT_EQ(GEOM_sweepHit(&p, &v, &a, &u, ONE, &t1, &t2, &normal), 1) << above;
        EXPECT_NEAR(fl(t1), 5.0 - 0.866, 0.1) << above;
        EXPECT_NEAR(fl(t2), 5.0 + 0.866, 0.1) << above;
        EXPECT_NEAR(fl(normal.x), -0.866, 0.05) << above;
        EXPECT_NEAR(fl(normal.y), 0.0, 0.001) << above;
        EXPECT_NEAR(fl(normal.z), 0.5, 0.05) << above;
    }
    FixVec3 wide = {-5 * ONE, 0, fx(1.5)};
    EXPECT_EQ(GEOM_sweepHit(&wide, &v, &a, &u, ONE, &t1, &t2, &normal), 0);

    // Far along the axis (a crossbar's far end) the normal still stands at
    // right angles to it.
    FixVec3 along = {-20 * ONE, 400 * ONE, 0};
    ASSERT_EQ(GEOM_sweepHit(&along, &v, &a, &u, 8 * ONE, &t1, &t2, &normal), 1);
    EXPECT_NEAR(fl(t1), 12.0, 0.5);
    EXPECT_NEAR(fl(t2), 28.0, 0.5);
    EXPECT_NEAR(fl(normal.x), -1.0, 0.02);
    EXPECT_NEAR(fl(normal.y), 0.0, 0.001);
}

TEST(GeomArc, QuarterCircleFromAToB)
{
    WorldPos a = {1000, 0, 0}, b = {0, 5, 1000}, t = {1000, 0, 1000};
    CurveStep st;
    GEOM_beginCurveStep(&a, &b, &t, &st, 4);
    EXPECT_EQ(st.steps, 24); // (π/2 · 16) − 1
    EXPECT_EQ(st.centreX, 0x8000);
    EXPECT_EQ(st.centreZ, 0x8000);

    WorldPos p, prev = a;
    int expected = 24;
    for (;;) {
        int left = GEOM_curveStep(&st, &p);
        EXPECT_EQ(left, expected);
        if (left == 0)
            break;
        expected--;
        double r = std::hypot((double)p.x, (double)p.z);
        EXPECT_NEAR(r, 1000.0, 40.0);
        EXPECT_LE(p.x, prev.x);
        EXPECT_GE(p.z, prev.z);
        EXPECT_EQ(p.y, 0);
        prev = p;
    }
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 5);
    EXPECT_EQ(p.z, 1000);
    // The last stepped point is close to B.
    EXPECT_LT(std::hypot((double)prev.x, (double)prev.z - 1000.0), 80.0);
    EXPECT_EQ(GEOM_curveStep(&st, &p), 0);
}
