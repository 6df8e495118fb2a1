// Named curves: parsing curve texts, linear and spline interpolation, and
// the hand-over through the configuration store.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cmn/config.h"
#include "cmn/print.h"
#include "match/curve.h"

namespace {

// The configuration store works inside this static block: the Curve fixture hands it to
// CONFIG_init before a test and shuts the store down afterwards. The CurveText tests work on
// CurveBlob records directly and need no store.
alignas(8) unsigned char g_block[0x10000];

// For tests that look curves up by name. A named curve is a text set in the store, which parses it
// into a blob that CURVE_evaluate then finds by that name.
class Curve : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CONFIG_init(256, g_block, sizeof g_block), 1); }
    void TearDown() override { CONFIG_shutdown(); }

    static float eval(const char *name, float x)
    {
        // The odd start value exposes a call that reports success without writing y; starting from
        // 0 could pass for a real result.
        float y = -12345.0f;
        EXPECT_EQ(CURVE_evaluate(name, x, &y), 1) << name;
        return y;
    }
};

// Uses EXPECT rather than ASSERT because gtest's fatal assertions need a void function. After a
// refused text the test therefore goes on with the zeroed blob, and later checks fail too.
CurveBlob parsed(const std::string &text)
{
    CurveBlob b{};
    const char *reason = nullptr;
    EXPECT_EQ(CURVE_parseText(text.c_str(), &b, &reason), 1) << text << ": " << (reason ? reason : "");
    return b;
}

float at(const CurveBlob &b, float x)
{
    float y = -12345.0f;
    EXPECT_EQ(CURVE_evaluateBlob(&b, x, &y), 1);
    return y;
}

// Point k's x, y, b, c, d.
float px(const CurveBlob &b, int k) { return b.data[5 * k]; }
float py(const CurveBlob &b, int k) { return b.data[5 * k + 1]; }
float pb(const CurveBlob &b, int k) { return b.data[5 * k + 2]; }
float pc(const CurveBlob &b, int k) { return b.data[5 * k + 3]; }
// Valid as a coefficient for k up to 14. Index 5 * 15 + 4 is 79, the slot that holds the first
// scalar, so with sixteen points pd(b, 15) reads s0.
float pd(const CurveBlob &b, int k) { return b.data[5 * k + 4]; }

} // namespace

TEST(CurveText, RecognisedOnlyWithAllFourKeys)
{
    EXPECT_EQ(CURVE_isCurveText("interpolation=Linear numpoints=2 scalars=[0 1 0 1] data=[0 0 1 1]"), 1);
    // The order of the keys does not matter.
    EXPECT_EQ(CURVE_isCurveText("data=[0 0 1 1] scalars=[0 1 0 1] numpoints=2 interpolation=Linear"), 1);
    EXPECT_EQ(CURVE_isCurveText("interpolation=Linear numpoints=2 scalars=[0 1 0 1]"), 0);
    // A scalars key without its opening bracket does not count as present.
    EXPECT_EQ(CURVE_isCurveText("interpolation=Linear numpoints=2 scalars=0 data=[0 0 1 1]"), 0);
    EXPECT_EQ(CURVE_isCurveText("Interpolation=Linear numpoints=2 scalars=[0 1 0 1] data=[0 0 1 1]"), 0);
    EXPECT_EQ(CURVE_isCurveText(nullptr), 0);
}

TEST(CurveText, LinearWithScalarsExtrapolatesBelowFirstPoint)
{
    // The scalars stretch the raw points: x runs from 0 to 10 and y from 0 to 100, so the raw
    // point (1, 1) is stored as (10, 100).
    CurveBlob b = parsed("interpolation=Linear numpoints=2 scalars=[0 10 0 100] data=[0 0 1 1]");
    EXPECT_EQ(b.magic, (uint32_t)CURVE_MAGIC);
    EXPECT_EQ(b.count, 2);
    EXPECT_EQ(b.method, CURVE_LINEAR);
    EXPECT_EQ(px(b, 1), 10.0f);
    EXPECT_EQ(py(b, 1), 100.0f);
    EXPECT_EQ(pb(b, 0), 0.0f); // linear curves carry no coefficients
    EXPECT_EQ(b.data[79], 0.0f);  // s0
    EXPECT_EQ(b.data[80], 10.0f); // s1
    EXPECT_EQ(b.data[82], 100.0f); // s3
    EXPECT_EQ(b.data[83], 0.0f);

    EXPECT_EQ(at(b, 5.0f), 50.0f);
    EXPECT_EQ(at(b, 0.0f), 0.0f);
    // Below the first point the first segment's line goes on: slope 100 / 10 = 10, so x = -1 gives
    // -10. Past the last point the value is held instead, as the next test shows.
    EXPECT_EQ(at(b, -1.0f), -10.0f);
}

TEST(CurveText, SegmentChoiceAtKnotsAndClampPastTheLastPoint)
{
    // Slope 1 then slope 2 then slope -1.
    CurveBlob b = parsed("interpolation=Linear numpoints=4 scalars=[0 1 0 1] data=[0 0 1 1 2 3 3 2]");
    // The knots are (0,0), (1,1), (2,3) and (3,2). For x = 2.5 the third segment applies: 3 - 1 *
    // 0.5 = 2.5. A knot shared by two segments gives the same value on both, so the 1.25 case is
    // the one that tells them apart.
    struct {
        float x, y;
    } cases[] = {
        {0.0f, 0.0f},  // exactly the first knot
        {1.0f, 1.0f},  // exactly x1: segment 0
        {1.25f, 1.5f}, // just above x1: segment 1 (segment 0 would give 1.25)
        {2.5f, 2.5f},
        {3.0f, 2.0f},   // the last point
        {3.5f, 2.0f},   // past it: held at the last point
        {1e30f, 2.0f},
        {-2.0f, -2.0f}, // below x0: extrapolated on segment 0
    };
    for (auto &c : cases)
        EXPECT_FLOAT_EQ(at(b, c.x), c.y) << "x = " << c.x;
}

TEST(CurveText, SplinePassesThroughItsPointsWithNaturalEnds)
{
    // Scaled, the points are (0,0), (0.25,40), (0.75,80) and (1,100). The uneven spacing makes the
    // segment widths matter in the solution.
    CurveBlob b = parsed("interpolation=CSpline numpoints=4 scalars=[0 1 0 100] "
                         "data=[0 0 0.25 0.4 0.75 0.8 1 1]");
    EXPECT_EQ(b.method, CURVE_CSPLINE);
    const float xs[] = {0.0f, 0.25f, 0.75f, 1.0f}, ys[] = {0.0f, 40.0f, 80.0f, 100.0f};
    for (int k = 0; k < 4; k++)
        EXPECT_NEAR(at(b, xs[k]), ys[k], 1e-4f) << "knot " << k;

    // Second derivative zero at both ends.
    EXPECT_EQ(pc(b, 0), 0.0f);
    EXPECT_EQ(pc(b, 3), 0.0f);
    float h = px(b, 3) - px(b, 2);
    // The curvature at the far end of the last segment is 2c + 6dh with h = 0.25. It has to be
    // worked out from segment 2, because the c stored for point 3 belongs to no segment.
    EXPECT_NEAR(2.0f * pc(b, 2) + 6.0f * pd(b, 2) * h, 0.0f, 1e-3f);

    // Value, slope and curvature agree at the inner knots.
    for (int k = 1; k < 3; k++) {
        float hk = px(b, k) - px(b, k - 1);
        // Segment k - 1 is evaluated at its far end, in Horner form, then differentiated twice.
        // The results must match y, b and 2c of the segment that starts at knot k. The tolerances
        // widen with the derivative, since dividing by widths below 1 magnifies float rounding.
        float v = ((pd(b, k - 1) * hk + pc(b, k - 1)) * hk + pb(b, k - 1)) * hk + py(b, k - 1);
        float slope = pb(b, k - 1) + 2.0f * pc(b, k - 1) * hk + 3.0f * pd(b, k - 1) * hk * hk;
        float curv = 2.0f * pc(b, k - 1) + 6.0f * pd(b, k - 1) * hk;
        EXPECT_NEAR(v, py(b, k), 1e-3f) << "knot " << k;
        EXPECT_NEAR(slope, pb(b, k), 1e-2f) << "knot " << k;
        EXPECT_NEAR(curv, 2.0f * pc(b, k), 1e-1f) << "knot " << k;
    }
    // Coefficients of the last point stay clear.
    EXPECT_EQ(pb(b, 3), 0.0f);
    EXPECT_EQ(pd(b, 3), 0.0f);
}

TEST(CurveText, SplineOfThreePointsAndOfAStraightLine)
{
    CurveBlob b = parsed("interpolation=CSpline numpoints=3 scalars=[0 1 0 1] data=[0 0 1 1 2 0]");
    EXPECT_EQ(pc(b, 0), 0.0f);
    EXPECT_EQ(pc(b, 2), 0.0f);
    // h = 1, delta = 1, -1: r1 = -6, diagonal 4, so c1 = -1.5, and the first
    // segment is y = 1.5 t - 0.5 t³.
    EXPECT_FLOAT_EQ(pc(b, 1), -1.5f);
    EXPECT_FLOAT_EQ(pb(b, 0), 1.5f);
    EXPECT_FLOAT_EQ(pd(b, 0), -0.5f);
    // 1.5 * 0.5 - 0.5 * 0.125 = 0.75 - 0.0625 = 0.6875.
    EXPECT_FLOAT_EQ(at(b, 0.5f), 0.6875f);
    EXPECT_FLOAT_EQ(at(b, 1.5f), 0.6875f); // symmetric

    // Equally spaced points on a line: b is the slope, c = d = 0.
    CurveBlob line = parsed("interpolation=CSpline numpoints=5 scalars=[0 4 0 2] "
                            "data=[0 0 0.25 0.25 0.5 0.5 0.75 0.75 1 1]");
    // Scaled, x steps by 1 and y by 0.5, hence the slope 0.5. The loop stops at 4 because five
    // points make four segments.
    for (int k = 0; k < 4; k++) {
        EXPECT_FLOAT_EQ(pb(line, k), 0.5f) << k;
        EXPECT_EQ(pc(line, k), 0.0f) << k;
        EXPECT_EQ(pd(line, k), 0.0f) << k;
    }
    EXPECT_FLOAT_EQ(at(line, 3.0f), 1.5f);
}

TEST(CurveText, SixteenPointsFitAndSeventeenAreRefused)
{
    // Holds seventeen pairs k, k², from "0 0" to "16 256". The same list serves both texts below;
    // numpoints decides whether it is accepted.
    std::string data;
    for (int k = 0; k < 17; k++)
        data += (k ? " " : "") + std::to_string(k) + " " + std::to_string(k * k);
    // Sixteen points are announced and seventeen listed: the surplus pair is ignored, so the curve
    // ends at (15, 225).
    CurveBlob b = parsed("interpolation=CSpline numpoints=16 scalars=[0 1 0 1] data=[" + data + "]");
    EXPECT_EQ(b.count, 16);
    EXPECT_EQ(px(b, 15), 15.0f);
    EXPECT_EQ(py(b, 15), 225.0f);
    // Natural ends bend the spline away from the parabola, but that effect fades quickly from knot
    // to knot and is negligible in the middle.
    EXPECT_NEAR(at(b, 7.5f), 7.5f * 7.5f, 0.1f);
    EXPECT_EQ(at(b, 20.0f), 225.0f);

    CurveBlob untouched{};
    // A marker value: a refused parse must leave the caller's record as it was.
    untouched.count = 77;
    const char *reason = nullptr;
    std::string seventeen = "interpolation=Linear numpoints=17 scalars=[0 1 0 1] data=[" + data + "]";
    EXPECT_EQ(CURVE_parseText(seventeen.c_str(), &untouched, &reason), 0);
    EXPECT_EQ(untouched.count, 77);
    EXPECT_NE(reason, nullptr);
}

TEST(CurveText, RefusedTexts)
{
    // Some refusals are easy to miss. The comma in "Linear," counts as part of the method name,
    // and numbers are separated by exactly one space. Scalars starting 1 1 put both points at x =
    // 1. The value 1e39 is beyond the range of a float.
    const char *bad[] = {
        // unknown or mistyped methods
        "interpolation=linear numpoints=2 scalars=[0 1 0 1] data=[0 0 1 1]",
        "interpolation=Cubic numpoints=2 scalars=[0 1 0 1] data=[0 0 1 1]",
        "interpolation=Linear, numpoints=2 scalars=[0 1 0 1] data=[0 0 1 1]",
        // too few points
        "interpolation=Linear numpoints=1 scalars=[0 1 0 1] data=[0 0]",
        "interpolation=Linear numpoints=0 scalars=[0 1 0 1] data=[]",
        "interpolation=Linear numpoints=-3 scalars=[0 1 0 1] data=[0 0 1 1]",
        "interpolation=Linear numpoints=x scalars=[0 1 0 1] data=[0 0 1 1]",
        // fewer points than announced, or badly separated
        "interpolation=Linear numpoints=3 scalars=[0 1 0 1] data=[0 0 1 1]",
        "interpolation=Linear numpoints=2 scalars=[0 1 0 1] data=[0 0  1 1]",
        "interpolation=Linear numpoints=2 scalars=[0 1 0 1] data=[ 0 0 1 1]",
        "interpolation=Linear numpoints=2 scalars=[0 1 0 1] data=[0,0 1 1]",
        "interpolation=Linear numpoints=2 scalars=[0 1 0 1] data=[0 nan 1 1]",
        // x not increasing (a zero-width segment would divide by zero)
        "interpolation=CSpline numpoints=3 scalars=[0 1 0 1] data=[0 0 1 1 1 2]",
        "interpolation=Linear numpoints=2 scalars=[0 1 0 1] data=[1 0 0 1]",
        "interpolation=Linear numpoints=2 scalars=[1 1 0 1] data=[0 0 1 1]",
        // scalars
        "interpolation=Linear numpoints=2 scalars=[0 1 0] data=[0 0 1 1]",
        "interpolation=Linear numpoints=2 scalars=[0 1e39 0 1] data=[0 0 1 1]",
    };
    for (const char *text : bad) {
        CurveBlob b{};
        const char *reason = nullptr;
        EXPECT_EQ(CURVE_parseText(text, &b, &reason), 0) << text;
        EXPECT_NE(reason, nullptr) << text;
        // The magic stays 0, and CURVE_evaluateBlob refuses such a record, so the result of a
        // failed parse cannot be evaluated by mistake.
        EXPECT_EQ(b.magic, 0u) << text;
    }
}

TEST(CurveText, MethodAtTheEndOfTheTextAndClosingBracketOptional)
{
    // The method name here ends at the terminating null instead of a space, and the data list ends
    // without its bracket. The points are (0,0) and (1,2), so x = 0.5 gives 1.
    CurveBlob b = parsed("numpoints=2 scalars=[0 1 0 1] data=[0 0 1 2 interpolation=Linear");
    EXPECT_EQ(b.method, CURVE_LINEAR);
    EXPECT_EQ(at(b, 0.5f), 1.0f);
}

TEST(CurveText, CorruptRecordsAreNotEvaluated)
{
    CurveBlob b = parsed("interpolation=Linear numpoints=2 scalars=[0 1 0 1] data=[0 0 1 1]");
    float y = 5.0f;
    // Starting again from the good record before each change leaves exactly one field wrong per
    // check.
    CurveBlob wrong = b;
    wrong.magic = 0;
    EXPECT_EQ(CURVE_evaluateBlob(&wrong, 0.5f, &y), 0);
    // Refusal also clears the output: the 5 set above must not survive.
    EXPECT_EQ(y, 0.0f);
    wrong = b;
    // Sixteen points is the limit, so trusting a count of 40 would read beyond the record.
    wrong.count = 40;
    EXPECT_EQ(CURVE_evaluateBlob(&wrong, 0.5f, &y), 0);
    wrong = b;
    wrong.method = 3;
    EXPECT_EQ(CURVE_evaluateBlob(&wrong, 0.5f, &y), 0);
    EXPECT_EQ(CURVE_evaluateBlob(nullptr, 0.5f, &y), 0);
}

TEST_F(Curve, StoreParsesCurveTextsIntoBlobs)
{
    const char ini[] = "// tuning\n"
                       "PASS_TEST = interpolation=Linear numpoints=2 scalars=[0 10 0 100] data=[0 0 1 1]\n"
                       "[AI]\n"
                       "LOB = interpolation=CSpline numpoints=3 scalars=[0 1 0 1] data=[0 0 1 1 2 0]\n";
    // The length leaves out the terminating null; the result is the number of entries read. LOB
    // stands under [AI] and is therefore looked up as AI/LOB.
    ASSERT_EQ(CONFIG_parsebuffer(ini, (int)sizeof ini - 1, nullptr), 2);
    EXPECT_EQ(CONFIG_gettype("PASS_TEST"), CONFIG_TYPE_BLOB);
    EXPECT_EQ(CONFIG_getbloblength("PASS_TEST"), (int)sizeof(CurveBlob));
    EXPECT_EQ(eval("PASS_TEST", 5.0f), 50.0f);
    EXPECT_FLOAT_EQ(eval("AI/LOB", 0.5f), 0.6875f);
    EXPECT_EQ(CURVE_value("PASS_TEST", -1.0f), -10.0f);

    // A changed curve takes effect at once.
    ASSERT_EQ(CONFIG_settext("PASS_TEST", "interpolation=Linear numpoints=2 scalars=[0 1 0 1] data=[0 0 1 2]"), 1);
    EXPECT_EQ(eval("PASS_TEST", 0.5f), 1.0f);

    // A refused text leaves the previous curve in place, or nothing at all.
    EXPECT_EQ(CONFIG_settext("PASS_TEST", "interpolation=linear numpoints=2 scalars=[0 1 0 1] data=[0 0 1 5]"), 0);
    // The refused text would have given 2.5 here, so 1.0 shows that the earlier curve is still in
    // use.
    EXPECT_EQ(eval("PASS_TEST", 0.5f), 1.0f);
    // Forty points exceed the limit, and the failed set must not leave an empty entry behind.
    EXPECT_EQ(CONFIG_settext("NEW_CURVE", "interpolation=Linear numpoints=40 scalars=[0 1 0 1] data=[0 0 1 5]"), 0);
    EXPECT_EQ(CONFIG_exists("NEW_CURVE"), 0);
}

TEST_F(Curve, MissingOrNonCurveNamesEvaluateToZero)
{
    // The channel has to be on before the first lookup, because the missing name is reported on
    // that lookup and not again.
    PRINT_setchannel(PRINT_GENERAL, 1);
    float y = 3.0f;
    testing::internal::CaptureStderr();
    EXPECT_EQ(CURVE_evaluate("NO_SUCH_CURVE", 1.0f, &y), 0);
    std::string first = testing::internal::GetCapturedStderr();
    EXPECT_NE(first.find("NO_SUCH_CURVE"), std::string::npos) << first;
    EXPECT_EQ(y, 0.0f);
    testing::internal::CaptureStderr();
    EXPECT_EQ(CURVE_evaluate("NO_SUCH_CURVE", 1.0f, &y), 0); // reported once, still 0
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    PRINT_reset();
    EXPECT_EQ(CURVE_value("NO_SUCH_CURVE", 1.0f), 0.0f);

    ASSERT_EQ(CONFIG_setint("AN_INTEGER", 7), 1);
    EXPECT_EQ(CURVE_evaluate("AN_INTEGER", 1.0f, &y), 0);
    const unsigned char shortBlob[8] = {0x1D, 0x1D, 0x1D, 0x1D, 2, 0, 0, 0};
    // The name exists and holds a blob, but eight bytes cannot hold a CurveBlob, so it must be
    // refused before its points are read.
    ASSERT_EQ(CONFIG_setblob("SHORT_BLOB", shortBlob, sizeof shortBlob), 1);
    EXPECT_EQ(CURVE_evaluate("SHORT_BLOB", 1.0f, &y), 0);
    EXPECT_EQ(y, 0.0f);
}
