// Kick launch: the solvers land the ball where they aim, the launchers keep
// their limits, their random draws and the kicker's records.
#include "match/ballkick.h"
#include "match/ball.h"
#include "match/ballflight.h"
#include "match/ballmath.h"
#include "match/balltab.h"
#include "match/pitch.h"
#include "match/records.h"
#include "match/rng.h"
#include "cmn/config.h"
#include "shell/options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr Fixed ONE = FIXED_ONE;
alignas(8) unsigned char configBlock[1 << 16];

double un(Fixed v)
{
    return v / 65536.0;
}

double hspeed(const FixVec3 &v)
{
    return std::hypot(un(v.x), un(v.z));
}

// The power meter and the indicator as the launchers see them.
Fixed meter = -1; // < 0: no reading
int forgotten = -1;
std::vector<int> indicators;
int animation = 0;

int fakePower(int, Fixed *value)
{
    if (meter < 0)
        return 0;
    *value = meter;
    return 1;
}
void fakeForget(int team)
{
    forgotten = team;
}
int fakeAnimation(int)
{
    return animation;
}
void fakeIndicator(int player, int kind, int frames)
{
    indicators.push_back(player * 10000 + kind * 100 + frames);
}

constexpr int KICKER = 9;       // team 0
constexpr int TEAMMATE = 7;     // team 0
constexpr int OPPONENT = 15;    // team 1

class BallKick : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(CONFIG_init(256, configBlock, sizeof configBlock), 1);
        CONFIG_settext("PRETTY_LOB_MAX_Y_VELOCITY", "9.0");
        std::memset(AI_players, 0, sizeof AI_players);
        std::memset(AI_teams, 0, sizeof AI_teams);
        std::memset(&AI_state, 0, sizeof AI_state);
        std::memset(&AI_clock, 0, sizeof AI_clock);
        for (int i = 0; i < AI_PLAYERS; i++) {
            AI_players[i].team = i / AI_TEAM_PLAYERS;
            AI_players[i].index = i % AI_TEAM_PLAYERS;
            AI_players[i].squadRow = AI_players[i].index;
            AI_players[i].isOutfield = AI_players[i].index != 0;
            AI_players[i].kickState.receiver = AI_NONE;
        }
        for (int t = 0; t < 2; t++) {
            AI_teams[t].index = t;
            AI_teams[t].side = t;
            AI_teams[t].opponent = t ^ 1;
            AI_teams[t].humanControllers = 1;
            for (int &s : AI_teams[t].slots)
                s = AI_NONE;
        }
        AI_state.playState = PLAYSTATE_IN_PLAY;
        AI_state.restartTaker = AI_NONE;
        GameOptions *o = OPTIONS_getCurrent();
        OPTIONS_setSpecialFlag0(o, 0);
        OPTIONS_setMatchWeather(o, 0);
        OPTIONS_setMatchStadium(o, 0);
        PITCH_clear();
        PITCH_init(PITCH_STANDARD_WIDTH, PITCH_STANDARD_LENGTH);
        std::memset(&BALL_state, 0, sizeof BALL_state);
        BALL_state.airDragXZ = 0.004f;
        BALL_state.airDragY = 0.004f;
        BALL_state.gravity = -0.143f;
        BALL_state.maxSpeedXZ = 32 * ONE;
        BALL_state.maxSpeedY = 18 * ONE;
        BALL_setWeatherSet(0, 0.75f, 0.6f, 0.99f);
        BALL_init();
        meter = -1;
        forgotten = -1;
        indicators.clear();
        animation = 0;
        BallKickHooks h{fakePower, fakeForget, fakeAnimation, fakeIndicator};
        BALL_setKickHooks(&h);
        RNG_seed(1234);
        place(0, 0, 0);
    }
    void TearDown() override
    {
        BALL_setKickHooks(nullptr);
        CONFIG_shutdown();
    }
    static void place(int x, int y, int z)
    {
        WorldPos p{x, y, z};
        BALL_place(&p, 0);
    }
    // The predicted point t ticks after the launch (t = 1: the first).
    static FixVec3 pointAfter(int t)
    {
        const BallPathPoint &p = BALL_state.path.points[t - 1];
        return FixVec3{p.x, p.y, p.z};
    }
};

TEST_F(BallKick, TimedLobReachesTheTargetOnTime)
{
    struct Case {
        int x, y, z, ticks;
    } cases[] = {{0, 120, 900, 45}, {600, 80, 600, 60}, {-300, 200, -800, 70}, {200, 50, 0, 20}};
    for (const Case &c : cases) {
        place(0, 0, 0);
        WorldPos target{c.x, c.y, c.z};
        int flags = BALL_kickLob(KICKER, &target, c.ticks, 0, 1);
        EXPECT_EQ(flags, 0);
        FixVec3 p = pointAfter(c.ticks);
        EXPECT_NEAR(un(p.x), c.x, 6 + std::abs(c.x) * 0.01) << c.ticks;
        EXPECT_NEAR(un(p.y), c.y, 2.0) << c.ticks;
        EXPECT_NEAR(un(p.z), c.z, 6 + std::abs(c.z) * 0.01) << c.ticks;
    }
    // With spin the aim is turned so that the curl brings it back.
    place(0, 0, 0);
    WorldPos target{0, 100, 1200};
    BALL_kickLob(KICKER, &target, 60, 9000, 1);
    FixVec3 p = pointAfter(60);
    EXPECT_NE(BALL_state.velocity.x, 0);
    EXPECT_NEAR(un(p.x), 0, 30);
    EXPECT_NEAR(un(p.z), 1200, 40);
}

TEST_F(BallKick, FlightsOf320TicksOrMoreAreAZeroLaunch)
{
    FixVec3 from{0, 0, 0}, to{0, 0, 1000 * ONE}, v{1, 1, 1};
    for (int n : {320, 400, -1}) {
        v = FixVec3{1, 1, 1};
        EXPECT_EQ(BALL_solveTimedLob(&from, &to, 0, n, &v), BALLKICK_LIMITED) << n;
        EXPECT_EQ(v.x | v.y | v.z, 0) << n;
    }
    EXPECT_EQ(BALL_solveTimedLob(&from, &to, 0, 100, &v), 0);
    EXPECT_EQ(BALL_solveTimedLob(&from, &to, 0, 319, &v), BALLKICK_LIMITED); // over 25.0 up
    WorldPos target{0, 0, 1000};
    EXPECT_EQ(BALL_kickLob(KICKER, &target, 320, 0, 1), BALLKICK_LIMITED);
    EXPECT_EQ(BALL_state.velocity.x | BALL_state.velocity.y | BALL_state.velocity.z, 0);
    // Limits of the timed lob.
    FixVec3 far{0, 0, 4000 * ONE};
    EXPECT_EQ(BALL_solveTimedLob(&from, &far, 0, 10, &v), BALLKICK_LIMITED);
    EXPECT_EQ(v.z, 50 * ONE);
}

TEST_F(BallKick, GroundPassArrivesOnTimeOrGoesAt35)
{
    WorldPos target{0, 0, 600};
    EXPECT_EQ(BALL_kickGround(KICKER, &target, 60, 0), 0);
    EXPECT_EQ(BALL_state.velocity.y, 0);
    EXPECT_EQ(BALL_state.arrivalTick, 60);
    EXPECT_EQ(BALL_state.landingPoint.z, 600);
    EXPECT_NEAR(un(pointAfter(60).z), 600, 8);
    // Too fast for the cap: 35.0 along the ground.
    place(0, 0, 0);
    WorldPos far{0, 0, 1500};
    EXPECT_EQ(BALL_kickGround(KICKER, &far, 10, 0), BALLKICK_LIMITED);
    EXPECT_NEAR(hspeed(BALL_state.velocity), 35.0, 0.01);
}

TEST_F(BallKick, LoftedPassRollsUpTo480AndUsesTheRollTableBeyond)
{
    GeomVector near{480, 0, 480, 0};
    BALL_kickLofted(KICKER, &near, 0);
    EXPECT_EQ(BALL_state.velocity.y, 0);
    int n = BALL_state.arrivalTick;
    Fixed want = BALL_rollTicks(480 * ONE, 9 * ONE);
    EXPECT_EQ(n, (want + ONE / 2) >> 16);
    // It rolls there and arrives at about 9 a tick.
    // (Solved for the whole ticks, arriving by the rounded tick.)
    FixVec3 at = pointAfter(n), before = pointAfter(n - 1);
    EXPECT_NEAR(un(at.z), 480, 12);
    EXPECT_NEAR(un(at.z - before.z), 9.0, 0.3);
    EXPECT_EQ(BALL_state.kickKind, 2);
    EXPECT_FALSE(BALL_state.flags & BALLFLAG_KEEP_LANDING);

    place(0, 0, 0);
    GeomVector far{481, 0, 481, 0};
    BALL_kickLofted(KICKER, &far, 0);
    int i = MATH_fixmul(481, 3276);
    const BallTableEntry &e = BALL_tables.launch[BALLTAB_ROLL][i];
    ASSERT_GE(e.tick, 0);
    EXPECT_EQ(BALL_state.velocity.y, e.launchVy);
    EXPECT_EQ(BALL_state.arrivalTick, i);
    EXPECT_TRUE(BALL_state.flags & BALLFLAG_KEEP_LANDING);
    EXPECT_NEAR(hspeed(BALL_state.velocity), 16.0 * 481 / e.plainX, 0.01);
    // The landing point stays the target while the ball flies and bounces.
    for (int t = 0; t < 60; t++) {
        AI_clock.ticksThisFrame = 1;
        AI_clock.frameCount++;
        BALL_update();
    }
    EXPECT_EQ(BALL_state.landingPoint.z, 481);
    // A ball in the air is put down first.
    place(100, 40, 0);
    BALL_kickLofted(KICKER, &far, 0);
    EXPECT_EQ(BALL_state.path.launchPos.y, 0);
}

TEST_F(BallKick, TableLaunchesSkipEmptyEntries)
{
    // An empty roll entry: the lofted pass is rolled instead.
    int i = MATH_fixmul(900, 3276);
    BALL_tables.launch[BALLTAB_ROLL][i].tick = -1;
    GeomVector v{900, 0, 900, 0};
    BALL_kickLofted(KICKER, &v, 0);
    EXPECT_EQ(BALL_state.velocity.y, 0);
    EXPECT_GT(BALL_state.velocity.z, 0);
    // Beyond the table: rolled too.
    place(0, 0, 0);
    GeomVector huge{20000, 0, 20000, 0};
    BALL_kickLofted(KICKER, &huge, 0);
    EXPECT_EQ(BALL_state.velocity.y, 0);
    // Nothing to kick to: the zero launch.
    place(0, 0, 0);
    GeomVector zero{0, 0, 0, 0};
    BALL_kickLofted(KICKER, &zero, 0);
    EXPECT_EQ(BALL_state.velocity.x | BALL_state.velocity.y | BALL_state.velocity.z, 0);

    // Table launches out of range fall back to the ground pass.
    for (int ticks : {-5, 0, 600, 5000}) {
        place(0, 0, 0);
        WorldPos target{0, 0, 900};
        BALL_kickBounceLob(KICKER, &target, ticks, 0, 0, 3);
        EXPECT_EQ(BALL_state.velocity.y, 0) << ticks;
        place(0, 0, 0);
        BALL_kickFromTable(KICKER, &target, ticks, 0, 3);
        EXPECT_EQ(BALL_state.velocity.y, 0) << ticks;
    }
    // A fast long pass from the roll table, a slow one along the ground.
    place(0, 0, 0);
    WorldPos target{0, 0, 1200};
    BALL_kickFromTable(KICKER, &target, 60, 0, 3);
    EXPECT_EQ(BALL_state.velocity.y, BALL_tables.launch[BALLTAB_ROLL][60].launchVy);
    place(0, 0, 0);
    BALL_kickFromTable(KICKER, &target, 200, 0, 3);
    EXPECT_EQ(BALL_state.velocity.y, 0);
    // The bounce lob: a bounce-table launch near the wanted steepness.
    place(0, 0, 0);
    BALL_kickBounceLob(KICKER, &target, 80, 0, 0, 3);
    EXPECT_GT(BALL_state.velocity.y, 0);
    bool found = false;
    for (int k = 1; k <= 4; k++)
        found |= BALL_tables.launch[k][80].launchVy == BALL_state.velocity.y;
    EXPECT_TRUE(found);
}

TEST_F(BallKick, ShotSpeedFromTheMeterTheGradeOrThePenalty)
{
    GeomVector target{2000, 0, 2000, 0};
    struct Case {
        Fixed meter;
        int grade;
        double speed;
    } cases[] = {
        {ONE, 6, 42.0},            // 21.0 + 22.0 capped
        {ONE, 0, 14.7 + 22.0},
        {ONE / 2, 3, 0.7059 * 0.5 * 17.85 + 22.0},
        {-1, 3, 30.0},             // no reading
    };
    for (const Case &c : cases) {
        place(0, 0, 0);
        meter = c.meter;
        AI_players[KICKER].attribs[BALL_ATTRIB_SHOOTING] = (uint8_t)c.grade;
        int flags = BALL_kickShot(KICKER, &target, 0, 0, 0, 1);
        EXPECT_EQ(flags & BALLKICK_OFF_SPEED, 0) << c.speed;
        EXPECT_NEAR(hspeed(BALL_state.velocity), c.speed, 0.5) << c.speed;
        EXPECT_EQ(forgotten, 0);
    }
    // A reading above one half shows the shot indicator.
    EXPECT_EQ(indicators.size(), 2u);
    EXPECT_EQ(indicators[0], KICKER * 10000 + 12 * 100 + 120);
    // Penalties are 25.0 whatever the meter.
    for (int state : {PLAYSTATE_PENALTY_KICK, PLAYSTATE_SHOOTOUT_KICK}) {
        place(0, 0, 0);
        meter = ONE;
        AI_state.playState = state;
        GeomVector spot{576, 0, 576, 0};
        BALL_kickShot(KICKER, &spot, 0, 20, 0, 1);
        EXPECT_NEAR(hspeed(BALL_state.velocity), 25.0, 0.5);
    }
}

TEST_F(BallKick, ShotDrawsKeepMachinesInStep)
{
    GeomVector target{1500, 300, 1480, 0};
    auto draws = [&](int humans, int level, int kind) {
        AI_teams[0].humanControllers = humans;
        AI_teams[0].aiLevel = level;
        place(0, 0, 0);
        RNG_seed(99);
        RNG_state before = RNG_getState();
        BALL_kickShot(KICKER, &target, 0, 0, 0, kind);
        RNG_state after = RNG_getState();
        RNG_setState(before);
        for (int n = 0; n < 4; n++) {
            RNG_state s = RNG_getState();
            if (std::memcmp(&s, &after, sizeof s) == 0)
                return n;
            RNG_next();
        }
        return -1;
    };
    EXPECT_EQ(draws(1, 2, 1), 0); // a human team draws nothing
    EXPECT_EQ(draws(0, 0, 1), 0); // nor the easiest computer team
    // A computer team draws once, and again when 35..42 is below the limit
    // (32.0 here: never).
    EXPECT_EQ(draws(0, 1, 1), 1);
    BALL_state.maxSpeedXZ = 50 * ONE;
    EXPECT_EQ(draws(0, 1, 1), 2);
    // A power shot without a reading draws for its strength.
    AI_players[KICKER].attribs[1] = 4;
    AI_players[KICKER].attribs[5] = 3;
    EXPECT_EQ(draws(1, 0, 5), 1);
    // 30 + min(4, 3) x (2 when the draw mod 12 is below 4, else 1).
    double s = hspeed(BALL_state.velocity);
    EXPECT_TRUE(std::fabs(s - 33.0) < 0.6 || std::fabs(s - 36.0) < 0.6) << s;
}

TEST_F(BallKick, OverAPeakToTheTarget)
{
    // Where the flight crosses height 40 going down (or up): its z.
    auto crossing = [](bool down) {
        for (int t = 2; t < 300; t++) {
            FixVec3 a = pointAfter(t - 1), b = pointAfter(t);
            if (down ? (a.y >= 40 * ONE && b.y < 40 * ONE) : (a.y < 40 * ONE && b.y >= 40 * ONE))
                return un(b.z);
        }
        return -1.0;
    };
    // Principal branch: over the apex and down through the target's height.
    WorldPos far{0, 40, 1400};
    EXPECT_EQ(BALL_kickToHeight(KICKER, &far, 0, 0, 200, 1), 0);
    EXPECT_NEAR(BALL_state.peakHeight, 200, 6);
    EXPECT_NEAR(crossing(true), 1400, 40);
    // Lower branch: through the target's height on the way up. (The flight
    // time table counts whole units, so very short flights are coarse.)
    place(0, 0, 0);
    WorldPos near{0, 40, 300};
    EXPECT_EQ(BALL_kickToHeight(KICKER, &near, 0, 1, 60, 1), 0);
    EXPECT_NEAR(crossing(false), 300, 30);
    // Too far for the limits: held to them.
    place(0, 0, 0);
    WorldPos beyond{0, 40, 5000};
    EXPECT_EQ(BALL_kickToHeight(KICKER, &beyond, 0, 0, 100, 1) & BALLKICK_LIMITED, BALLKICK_LIMITED);
    double len = std::hypot(hspeed(BALL_state.velocity), un(BALL_state.velocity.y));
    EXPECT_LE(len, std::hypot(32.0, 18.0) + 0.01);
}

TEST_F(BallKick, ShortShotIsAZeroLaunchAndLoftedKindsArePasses)
{
    GeomVector close{15, 0, 15, 0};
    BALL_kickShot(KICKER, &close, 0, 0, 0, 1);
    EXPECT_EQ(BALL_state.velocity.x | BALL_state.velocity.y | BALL_state.velocity.z, 0);
    EXPECT_EQ(BALL_state.lastKicker, KICKER);
    place(0, 0, 0);
    GeomVector pass{400, 0, 400, 0};
    BALL_kickShot(KICKER, &pass, 0, 0, 0, 14);
    EXPECT_EQ(BALL_state.kickKind, 2);
    EXPECT_EQ(BALL_state.arrivalTick, (BALL_rollTicks(400 * ONE, 9 * ONE) + ONE / 2) >> 16);
    // A shot over a peak climbs to it.
    place(0, 0, 0);
    GeomVector goal{1800, 0, 1800, 0};
    BALL_kickShot(KICKER, &goal, 150, 40, 0, 1);
    EXPECT_GT(BALL_state.velocity.y, 0);
    EXPECT_NEAR(BALL_state.peakHeight, 150, 20);
}

TEST_F(BallKick, KickerRecordsAndFlags)
{
    AI_state.restartTaker = TEAMMATE;
    AI_teams[1].slots[ROLE_HUMAN_PLAYER] = OPPONENT;
    AI_teams[1].slots[ROLE_ONE_TOUCH_KICKER] = OPPONENT;
    AI_teams[0].slots[ROLE_ONE_TOUCH_KICKER] = TEAMMATE;
    BALL_state.flags |= BALLFLAG_AT_FEET;
    FixVec3 v{ONE, 2 * ONE, 3 * ONE};
    BALL_kickVelocity(KICKER, &v, 500, 3, 7);
    EXPECT_EQ(AI_state.restartTaker, AI_NONE);
    EXPECT_EQ(BALL_state.lastKicker, KICKER);
    EXPECT_EQ(BALL_state.teamLastKicker[0], KICKER);
    EXPECT_EQ(AI_teams[1].slots[ROLE_HUMAN_PLAYER], AI_NONE);
    EXPECT_EQ(AI_teams[1].slots[ROLE_ONE_TOUCH_KICKER], AI_NONE);
    EXPECT_EQ(AI_teams[0].slots[ROLE_ONE_TOUCH_KICKER], AI_NONE);
    EXPECT_EQ(BALL_state.kickTouch, 3);
    EXPECT_EQ(BALL_state.kickKind, 7);
    EXPECT_FALSE(BALL_state.flags & BALLFLAG_AT_FEET);
    EXPECT_EQ(BALL_state.spin, 500);
    EXPECT_EQ(BALL_state.path.launchVel.y, 2 * ONE);
    EXPECT_GT(BALL_state.path.ahead, 0);

    // The taker kicking keeps his mark; the pass receiver keeps the one-touch role.
    AI_state.restartTaker = KICKER;
    AI_teams[0].slots[ROLE_ONE_TOUCH_KICKER] = TEAMMATE;
    AI_teams[0].slots[ROLE_PASS_RECEIVER] = TEAMMATE;
    BALL_kickVelocity(KICKER, &v, 0, 0, 1);
    EXPECT_EQ(AI_state.restartTaker, KICKER);
    EXPECT_EQ(AI_teams[0].slots[ROLE_ONE_TOUCH_KICKER], TEAMMATE);

    BALL_stop();
    EXPECT_EQ(BALL_state.velocity.x | BALL_state.velocity.y | BALL_state.velocity.z, 0);
    EXPECT_EQ(BALL_state.spin, 0);
    EXPECT_EQ(BALL_state.path.ahead, 0);
}

TEST_F(BallKick, DeflectionClampsAndReflects)
{
    BALL_state.velocity = FixVec3{0, 0, 90 * ONE};
    BALL_state.flags |= BALLFLAG_WALL;
    FixVec3 normal{0, 0, -ONE};
    BALL_deflect(OPPONENT, &normal, ONE / 2, 4);
    EXPECT_NEAR(un(BALL_state.velocity.z), -30.0, 0.01); // 60 reflected, half kept
    EXPECT_FALSE(BALL_state.flags & BALLFLAG_WALL);
    EXPECT_EQ(BALL_state.lastKicker, OPPONENT);
    EXPECT_EQ(BALL_state.kickTouch, 4);
    EXPECT_EQ(BALL_state.kickKind, 0);
}

TEST_F(BallKick, ChipLimitsFollowTheIncomingBall)
{
    Fixed h, v;
    BALL_state.groundSpeed = 10 * ONE;
    BALL_state.velocity.y = 0;
    BALL_chipLimits(KICKER, &h, &v);
    EXPECT_NEAR(un(h), 17.0, 0.01);
    EXPECT_NEAR(un(v), 9.0, 0.01);
    animation = 125;
    BALL_chipLimits(KICKER, &h, &v);
    EXPECT_NEAR(un(h), 18.0, 0.01);
    animation = 0;
    BALL_state.groundSpeed = 30 * ONE;
    BALL_chipLimits(KICKER, &h, &v);
    EXPECT_EQ(h, 25 * ONE);
    EXPECT_EQ(v, 10 * ONE);
    // A chip at goal: inside the attacked box flat and hard, else soft.
    AI_players[KICKER].kickState.hasTarget = 1;
    place(0, 0, PITCH_geometry.halfLength - 100);
    BALL_state.groundSpeed = 10 * ONE;
    BALL_chipLimits(KICKER, &h, &v);
    EXPECT_NEAR(un(h), 22.0, 0.01);
    EXPECT_EQ(v, 0);
    place(0, 0, -(PITCH_geometry.halfLength - 100)); // the own box
    BALL_state.groundSpeed = 10 * ONE;
    BALL_chipLimits(KICKER, &h, &v);
    EXPECT_EQ(h, 25 * ONE);
    EXPECT_EQ(v, 4 * ONE);
}

TEST_F(BallKick, AimingHelpers)
{
    const uint16_t *t1 = BALL_tables.flightTime;
    EXPECT_EQ(BALL_findFlightTicks(100 * ONE, 200 * ONE), 1);
    EXPECT_EQ(BALL_findFlightTicks(0, ONE), 1);
    EXPECT_EQ(BALL_findFlightTicks(5000 * ONE, ONE), 319);
    for (int n : {5, 40, 150, 300}) {
        Fixed speed = MATH_fixmul(t1[n], 1000 * ONE);
        EXPECT_NEAR(BALL_findFlightTicks(1000 * ONE, speed), n, 1) << n;
    }
    // A predicted launch comes down where the ball does.
    WorldPos landing;
    int32_t peak;
    FixVec3 v;
    BALL_predictLaunch(0, 16 * ONE, 8 * ONE, 0, &landing, &peak, &v);
    place(0, 0, 0);
    BALL_startFlight(&BALL_state.path, v.x, v.y, v.z, 0, 300);
    ASSERT_GE(BALL_state.path.listCount[BALL_LIST_BOUNCES], 1);
    int bounce = BALL_state.path.lists[BALL_LIST_BOUNCES][0];
    EXPECT_NEAR(BALL_state.path.points[bounce].z >> 16, landing.z, 40);
    EXPECT_NEAR(peak, BALL_state.peakHeight, 4);
    // Curl grows with the flight.
    EXPECT_EQ(BALL_curlForLift(4 * ONE, 0, 0), 0);
    EXPECT_GT(std::abs(BALL_curlForLift(12 * ONE, 0, 9000)), std::abs(BALL_curlForLift(4 * ONE, 0, 9000)));
    EXPECT_EQ(BALL_curlForDistance(10000, 10 * ONE, 9000), 0); // out of reach
    EXPECT_NE(BALL_curlForDistance(1000, 20 * ONE, 20000), 0);
}

} // namespace
