// Ball flight mathematics: the fixed-point tables and the closed forms,
// checked against the integrator they invert.
#include "match/ballmath.h"
#include "match/ball.h"
#include "match/ballflight.h"
#include "cmn/abort.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Checks the ball's fixed-point logarithm, exponential and Lambert W against double-precision
// references, and the closed-form flight and roll formulas against a ball stepped tick by tick.
// The fixture initialises the flight math with one drag, gravity and rolling tuning before each
// test, and Flight gives its ball the same drag and gravity, so formula and simulation describe
// the same ball. Values pass through 16.16 on the way in and back to doubles for most comparisons.
constexpr Fixed ONE = FIXED_ONE;
constexpr float K = 0.004f, G = -0.143f, R = 0.99f;

// Rounds to the nearest 1/65536, so small tunings shift slightly: 0.004 becomes 262, which is
// 0.0039978.
Fixed fx(double v)
{
    return (Fixed)std::lround(v * 65536.0);
}

double un(Fixed v)
{
    return v / 65536.0;
}

std::string aborts;
// Unlike a real abort it returns, so the caller carries on. Messages accumulate in aborts until
// cleared, and text beyond 511 characters is cut.
void recordAbort(const char *format, ...)
{
    char text[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    aborts += text;
}

// The integrator's free flight, as the path runs it in the air.
struct Flight {
    BallState ball;
    FixVec3 pos, vel;
    Fixed spin = 0;
    Flight(Fixed y, Fixed vx, Fixed vy)
    {
        std::memset(&ball, 0, sizeof ball);
        ball.dragXZ = fx(K);
        ball.dragY = fx(K);
        ball.gravityFixed = fx(G);
        pos = FixVec3{0, y, 0};
        vel = FixVec3{vx, vy, 0};
    }
    void tick() { BALL_flyTick(&ball, &pos, &vel, &spin); }
};

// Solves w e^w = x by Halley's iteration. The starting w picks the branch: -0.5 leads to the upper
// one, -2.0 to the lower. It must not start at -1, where the step divides by zero.
double lambertReference(double x, double w)
{
    for (int i = 0; i < 100; i++) {
        double e = std::exp(w);
        double f = w * e - x;
        double step = f / (e * (w + 1) - (w + 2) * f / (2 * w + 2));
        w -= step;
        if (std::fabs(step) < 1e-14)
            break;
    }
    return w;
}

class BallMath : public ::testing::Test {
protected:
    void SetUp() override { BALL_initFlightMath(K, G, R); }
};

TEST_F(BallMath, LogAndExpFollowTheirDefinitions)
{
    EXPECT_EQ(BALL_fixLog(ONE), 0);
    EXPECT_EQ(BALL_fixExp(0), ONE);
    EXPECT_EQ(BALL_fixExp(fx(-11.0)), 0);
    EXPECT_EQ(BALL_fixExp(-681392), 0);
    // The cut to zero comes early: e^(-681391/65536) is still about two units of 1/65536.
    EXPECT_GT(BALL_fixExp(-681391), 0);
    // Zero and negative input give 0, the same answer as the log of one, so a caller cannot tell
    // them apart by the result.
    EXPECT_EQ(BALL_fixLog(0), 0);
    EXPECT_EQ(BALL_fixLog(-ONE), 0);
    // e^11 is about 59874, above the 16.16 limit of 32768, so the result saturates instead of
    // wrapping.
    EXPECT_EQ(BALL_fixExp(fx(11.0)), INT32_MAX); // beyond 16.16
    const double values[] = {0.001, 0.05, 0.3679, 0.5, 0.99, 1.0001, 1.5, 2.718281828, 10.0, 100.0,
                             1000.0, 32000.0};
    for (double a : values) {
        double got = un(BALL_fixLog(fx(a)));
        // The log's slope is 1/a, so input rounding weighs more as a shrinks: 0.001 is stored as
        // 66/65536, which alone moves the log by about 0.007.
        EXPECT_NEAR(got, std::log(a), 2e-4 + 0.002 / a) << a;
    }
    const double exps[] = {-10.0, -4.5, -1.0, -0.004, 0.0001, 0.25, 1.0, 3.3, 7.77, 10.3};
    for (double x : exps) {
        double want = std::exp(x);
        EXPECT_NEAR(un(BALL_fixExp(fx(x))), want, 1e-4 + want * 2e-4) << x;
    }
    // Round trips over the whole range.
    for (Fixed x = -600000; x <= 600000; x += 12345) {
        Fixed e = BALL_fixExp(x);
        if (e < 64)
            continue;
        // One unit of e shifts the log by about 65536/e units: 1024 at e = 64, but 1 at e = ONE.
        // Smaller e is skipped as too coarse.
        EXPECT_NEAR(BALL_fixLog(e), x, 8 + 65536 / e) << x;
    }
}

TEST_F(BallMath, LambertBranchesMeetAtMinusOneOverE)
{
    Fixed w0 = 0, w1 = 0;
    Fixed x = fx(-1.0 / std::exp(1.0));
    ASSERT_EQ(BALL_lambertW(x, &w0, &w1), 1);
    EXPECT_NEAR(w0, -ONE, 64);
    EXPECT_NEAR(w1, -ONE, 64);
    // Below -1/e both are held at -1.
    ASSERT_EQ(BALL_lambertW(fx(-0.5), &w0, &w1), 1);
    EXPECT_EQ(w0, w1);
    EXPECT_NEAR(w0, -ONE, 64);
    // Positive arguments have no answer; the lower branch alone is 0 off the grid.
    EXPECT_EQ(BALL_lambertW(1, &w0, &w1), 0);
    EXPECT_EQ(BALL_lambertWLower(1), 0);
    // W exists at -0.1, but the grid does not reach it. A result of 0 is unambiguous, since the
    // lower branch never rises above -1.
    EXPECT_EQ(BALL_lambertWLower(fx(-0.1)), 0);
    EXPECT_EQ(BALL_lambertWLower(fx(-0.5)), 0);
    // Inside the grid both branches solve w e^w = x.
    for (double xv = -0.35; xv <= -0.19; xv += 0.0123) {
        ASSERT_EQ(BALL_lambertW(fx(xv), &w0, &w1), 1);
        EXPECT_NEAR(un(w0), lambertReference(xv, -0.5), 2e-3) << xv;
        EXPECT_NEAR(un(w1), lambertReference(xv, -2.0), 4e-3) << xv;
        EXPECT_EQ(BALL_lambertWLower(fx(xv)), w1);
    }
}

TEST_F(BallMath, ConstantsComeFromTheDragGravityAndRolling)
{
    const BallFlightConstants *c = BALL_getFlightConstants();
    EXPECT_EQ(c->one, ONE);
    EXPECT_NEAR(un(c->invK), 250.0, 1e-3);
    EXPECT_NEAR(un(c->gOverK), -35.75, 1e-3);
    EXPECT_NEAR(un(c->invOneMinusR), 100.0, 1e-3);
    // ln(0.996) is only about -263 units in 16.16. Scaled by 1024 it is about -4.104, which keeps
    // ten more bits.
    EXPECT_NEAR(un(c->lnQ1024), 1024 * std::log(1.0 - K), 1e-4);
    EXPECT_NEAR(un(c->invLnR), 1.0 / std::log((double)R), 1e-3);
}

TEST_F(BallMath, ImpossibleTuningStopsNamingTheKey)
{
    // Each case spoils one value only, so the key to be named is unambiguous. NAN is included
    // because every ordered comparison with it is false.
    struct Case {
        float k, g, r;
        const char *key;
    } cases[] = {
        {0.0f, G, R, "BALL_AIR_RESISTANCE_Y"}, {1.0f, G, R, "BALL_AIR_RESISTANCE_Y"},
        {-0.1f, G, R, "BALL_AIR_RESISTANCE_Y"}, {NAN, G, R, "BALL_AIR_RESISTANCE_Y"},
        {K, 0.0f, R, "BALL_GRAVITY"},           {K, 0.2f, R, "BALL_GRAVITY"},
        {K, G, 0.0f, "BALL_ROLLING_COEFF"},     {K, G, 1.0f, "BALL_ROLLING_COEFF"},
        {K, G, 1.5f, "BALL_ROLLING_COEFF"},
    };
    // A copy, not the pointer, because the comparison below needs the values from before the
    // rejected calls.
    BallFlightConstants before = *BALL_getFlightConstants();
    ABORT_callback = recordAbort;
    for (const Case &c : cases) {
        // Without this, a key named by an earlier case would satisfy the search.
        aborts.clear();
        EXPECT_STREQ(BALL_badFlightKey(c.k, c.g, c.r), c.key);
        BALL_initFlightMath(c.k, c.g, c.r);
        EXPECT_NE(aborts.find(c.key), std::string::npos) << aborts;
        EXPECT_EQ(std::memcmp(&before, BALL_getFlightConstants(), sizeof before), 0) << c.key;
    }
    ABORT_install();
    EXPECT_EQ(BALL_badFlightKey(K, G, R), nullptr);
}

TEST_F(BallMath, ShortFlightsGiveTheFixedSpeed)
{
    EXPECT_EQ(BALL_rollSpeed(fx(100), ONE / 2 - 1), 15 * ONE);
    EXPECT_EQ(BALL_climbSpeed(0, fx(50), ONE / 2 - 1), 15 * ONE);
    // The cutoff is strict: at exactly half a tick the formula applies, and 100 units then need a
    // speed near 200.
    EXPECT_NE(BALL_rollSpeed(fx(100), ONE / 2), 15 * ONE);
}

TEST_F(BallMath, RollingFormulasMatchTheRollingBall)
{
    // The integrator's roll: position += v, then v *= r.
    for (double u0 : {3.0, 9.0, 20.0}) {
        Fixed v = fx(u0), x = 0, rf = fx(R);
        for (int n = 1; n <= 120; n++) {
            // Moving before slowing makes the distance u0 (1 - r^n) / (1 - r): about 78 units for
            // speed 3 after 30 ticks. The other order would shrink it by a factor r.
            x += v;
            v = MATH_fixmul(v, rf);
            if (n % 30 == 0) {
                EXPECT_NEAR(un(BALL_rollDistance(fx(u0), n * ONE)), un(x), 0.01 * un(x) + 0.05) << u0 << " " << n;
            }
        }
    }
    // Speed to roll d in n ticks, and the ticks to arrive at a speed.
    Fixed u0 = BALL_rollSpeed(fx(480), 40 * ONE);
    EXPECT_NEAR(un(BALL_rollDistance(u0, 40 * ONE)), 480.0, 1.0);
    Fixed n = BALL_rollTicks(fx(480), 9 * ONE);
    // Arriving at 9 after 480 units means starting at 9 + 480 * 0.01 = 13.8, and decaying from
    // 13.8 to 9 takes about 42.5 ticks.
    double r = R, want = -std::log(1 + 480 * (1 - r) / 9.0) / std::log(r);
    EXPECT_NEAR(un(n), want, 0.05);
    // Decay by a constant factor never reaches speed 0, so a negative count reports that there is
    // no answer.
    EXPECT_LT(BALL_rollTicks(fx(480), 0), 0);
}

TEST_F(BallMath, AirTicksReachOrReportTheUnreachable)
{
    // Horizontal: u0 (1 - q^n) / k after n ticks.
    Flight f(0, fx(20.0), 0);
    for (int i = 0; i < 50; i++)
        f.tick();
    Fixed t = BALL_airTicks(f.pos.x, fx(20.0));
    EXPECT_NEAR(un(t), 50.0, 0.05);
    // 20 / 0.004 = 5000 units is the limit the drag allows.
    EXPECT_EQ(BALL_airTicks(fx(5000), fx(20.0)), BALL_TICKS_UNREACHABLE);
    EXPECT_EQ(BALL_airTicks(fx(6000), fx(20.0)), BALL_TICKS_UNREACHABLE);
    EXPECT_EQ(BALL_airTicks(fx(10), 0), BALL_TICKS_UNREACHABLE);
    // Zero distance is already covered, so it takes 0 ticks even at zero speed.
    EXPECT_EQ(BALL_airTicks(0, 0), 0);
}

TEST_F(BallMath, VerticalFormulasMatchTheIntegrator)
{
    for (double v0 : {2.0, 6.0, 12.0, 18.0}) {
        Flight f(0, 0, fx(v0));
        int apexTick = -1;
        Fixed top = 0;
        int landTick = -1;
        for (int n = 1; n <= 400 && landTick < 0; n++) {
            Fixed before = f.vel.y;
            f.tick();
            // The apex is the tick on which the vertical speed stops being positive. Whole ticks
            // are all the loop can see, hence the tolerance of one tick against the fractional
            // formula.
            if (before > 0 && f.vel.y <= 0)
                apexTick = n;
            if (f.pos.y > top)
                top = f.pos.y;
            if (f.pos.y <= 0)
                landTick = n;
        }
        ASSERT_GT(apexTick, 0);
        double apex = un(BALL_ticksToApex(fx(v0)));
        EXPECT_NEAR(apex, apexTick, 1.0) << v0;
        EXPECT_NEAR(un(BALL_apexHeight(0, BALL_ticksToApex(fx(v0)))), un(top), 0.6 + un(top) * 0.01) << v0;
        EXPECT_NEAR(un(BALL_apexSpeed(BALL_ticksToApex(fx(v0)))), v0, 0.05 + v0 * 0.005) << v0;

        Fixed up = 0, down = 0;
        ASSERT_EQ(BALL_heightTicks(0, 0, fx(v0), &up, &down), 1);
        EXPECT_NEAR(un(down), landTick, 1.0) << v0;
        // The flight starts at the height asked for, so the rising crossing is at tick 0 and the
        // falling one is the landing.
        EXPECT_NEAR(un(up), 0.0, 1.0) << v0;
        // A height above the apex: both crossings are the apex.
        ASSERT_EQ(BALL_heightTicks(0, top + fx(50), fx(v0), &up, &down), 1);
        EXPECT_EQ(up, down);
        // Rising through height 0 to the apex takes the ticks to the apex.
        EXPECT_NEAR(un(BALL_riseTicks(0, top)), apexTick, 1.0) << v0;
    }
}

TEST_F(BallMath, ClimbSpeedReachesTheHeightOnTime)
{
    struct Case {
        double y0, y1;
        int n;
    } cases[] = {{0, 0, 60}, {0, 100, 40}, {50, 0, 30}, {0, 200, 90}, {10, 10, 5}};
    for (const Case &c : cases) {
        // The height must hold at tick n, whether the ball is rising or falling. From 50 to 0 in
        // 30 ticks, ignoring drag, takes about -50/30 + 0.143 * 15 = 0.48, a slightly upward
        // launch.
        Fixed v = BALL_climbSpeed(fx(c.y0), fx(c.y1), c.n * ONE);
        Flight f(fx(c.y0), 0, v);
        for (int i = 0; i < c.n; i++)
            f.tick();
        EXPECT_NEAR(un(f.pos.y), c.y1, 1.5) << c.y0 << " " << c.y1 << " " << c.n;
    }
}

} // namespace
