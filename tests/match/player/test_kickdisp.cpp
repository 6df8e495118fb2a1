// The kick dispatcher: the goal-mouth points, distances and flight times of
// the kick types, the pass that becomes a shot, the receiver's point near a
// goal line, cross spin, the knock-on to himself, the free-ball distance,
// penalty aims and the re-aim of a first-time kick.
#include "tests/match/player/humanworld.h"

#include <cstdlib>

#include "shell/event.h"

namespace {

using namespace humanworld;

constexpr int KICKER = 9; // team 0, computer
constexpr int MATE = 10;

class Dispatch : public World {};

TEST_F(Dispatch, AimPointsFollowTheGoal)
{
    const int xs[3] = {-169, 0, 169}, ys[3] = {118, 67, 0};
    for (int i = 0; i < KICK_AIM_POINTS; i++) {
        const WorldPos *p = KICK_getAimPoint(i);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->x, xs[i % 3]) << i;
        EXPECT_EQ(p->y, ys[i / 3]) << i;
        EXPECT_EQ(p->z, 0) << i;
    }
    EXPECT_EQ(KICK_getAimPoint(9), nullptr);
    // The tables: the centre without a stick, mirrored by side and end.
    EXPECT_EQ(KICK_shotPointIndex(0, 0), 4);
    EXPECT_EQ(KICK_shotPointIndex(0, 2), 8);
    EXPECT_EQ(KICK_shotPointIndex(1, 2), 2);
    EXPECT_EQ(KICK_penaltyPointIndex(100, 2), 2);
    EXPECT_EQ(KICK_penaltyPointIndex(-100, 2), 0);
    EXPECT_EQ(KICK_penaltyPointIndex(0, 9), -1);
}

TEST_F(Dispatch, DrivenPassSpeedAndDistanceFromTheReceiversDistance)
{
    struct Case {
        int distance;
        int played;
        Fixed speed;
    } cases[] = {{500, 320, 16 * ONE}, {2000, 1000, 31 * ONE}};
    for (const Case &c : cases) {
        again();
        put(KICKER, 0, -1000);
        put(MATE, 0, -1000 + c.distance);
        give(KICKER);
        ASSERT_EQ(KICK_dispatch(KICKER, KICKTYPE_DRIVEN_PASS, 0), 1);
        const KickState &k = kick(KICKER);
        EXPECT_EQ(k.launchMethod, KICK_LAUNCH_AT_SPEED) << c.distance;
        EXPECT_EQ(k.launchA, c.speed) << c.distance;
        EXPECT_NEAR(k.distance, c.played, 1) << c.distance;
        EXPECT_EQ(AI_teams[0].slots[ROLE_PASS_RECEIVER], MATE);
        EXPECT_EQ(k.firstTime, 0);
    }
}

TEST_F(Dispatch, HumanPassAtGoalFromCloseInBecomesAShot)
{
    // 700 from the goal line, centre, the stick held toward the goal and no
    // team-mate ahead: the pass is a shot along the ground.
    put(HUMAN, 0, PITCH_geometry.halfLength - 700);
    give(HUMAN);
    CONTROL_setHeldAim(SLOT, 0, 100);
    AI_teams[0].slots[ROLE_PASS_RECEIVER] = MATE;
    ASSERT_EQ(KICK_dispatch(HUMAN, KICKTYPE_PASS, 0), 1);
    EXPECT_EQ(KICK_getRedirectWord(), KICK_REDIRECT_SHOT);
    const KickState &k = kick(HUMAN);
    EXPECT_EQ(k.launchA, -1);     // a shot
    EXPECT_EQ(k.kickClass, 2);    // type 2's contact
    EXPECT_GE(k.distance, 192);
    EXPECT_LE(k.distance, 1441);
    EXPECT_EQ(AI_teams[0].slots[ROLE_PASS_RECEIVER], AI_NONE);

    // Far from goal it stays a pass into space.
    again();
    put(HUMAN, 0, 0);
    give(HUMAN);
    CONTROL_setHeldAim(SLOT, 0, 100);
    ASSERT_EQ(KICK_dispatch(HUMAN, KICKTYPE_PASS, 0), 1);
    EXPECT_EQ(KICK_getRedirectWord(), 0);
    EXPECT_EQ(kick(HUMAN).kickClass, 2);
    EXPECT_GT(kick(HUMAN).launchA, 0);
}

TEST_F(Dispatch, ReceiverPointStaysInsideTheGoalLines)
{
    const int32_t L = PITCH_geometry.halfLength;
    struct Case {
        int receiverZ, ballZ, wantZ;
    } cases[] = {
        {L - 20, 0, L - 80},        // pulled back 80 inside
        {-(L - 20), 0, -(L - 80)},  // at either end
        {L - 20, L - 40, L - 40},   // the ball further out: its z
        {L - 200, 0, L - 200},      // inside: untouched
    };
    for (const Case &c : cases) {
        put(MATE, 300, c.receiverZ);
        WorldPos b{0, 0, c.ballZ};
        BALL_place(&b, 0);
        KickVector aim{};
        ASSERT_EQ(KICK_choosePassTarget(KICKER, &aim, 0, 0, MATE), MATE);
        EXPECT_EQ(c.ballZ + aim.dz, c.wantZ) << c.receiverZ << " " << c.ballZ;
        EXPECT_EQ(aim.dx, 300);
    }
}

TEST_F(Dispatch, CrossSpinAndStyleByTheGoalLine)
{
    // 100 in from the goal line he attacks, out wide.
    const int32_t L = PITCH_geometry.halfLength;
    put(KICKER, 1500, L - 100);
    put(MATE, 0, L - 400);
    give(KICKER);
    ASSERT_EQ(KICK_dispatch(KICKER, KICKTYPE_CROSS, 76), 1);
    EXPECT_EQ(kick(KICKER).spin, 2500);
    // Far out the spin is capped.
    again();
    put(KICKER, 1500, 0);
    give(KICKER);
    KICK_dispatch(KICKER, KICKTYPE_CROSS, 76);
    EXPECT_EQ(kick(KICKER).spin, 8000);
}

TEST_F(Dispatch, KnockOnToHimself)
{
    put(KICKER, 100, 200, 256);
    give(KICKER);
    ASSERT_EQ(KICK_dispatch(KICKER, KICKTYPE_KNOCK_ON, 0), 1);
    const KickState &k = kick(KICKER);
    EXPECT_EQ(k.launchA, 176);
    EXPECT_EQ(k.target[0], 100 + 48);
    EXPECT_EQ(k.target[1], 96);
    EXPECT_EQ(k.target[2], 200);
    EXPECT_EQ(AI_teams[0].slots[ROLE_PASS_RECEIVER], KICKER);
}

TEST_F(Dispatch, FirstTimeTypesSetTheFlagAndAnOrdinaryKickClearsIt)
{
    put(KICKER, 0, 0);
    put(MATE, 0, 600);
    give(KICKER);
    ASSERT_EQ(KICK_dispatch(KICKER, KICKTYPE_FIRST_TIME_PASS, 0), 1);
    EXPECT_EQ(kick(KICKER).firstTime, 1);
    ASSERT_EQ(KICK_dispatch(KICKER, KICKTYPE_PASS, 0), 1);
    EXPECT_EQ(kick(KICKER).firstTime, 0);
    KickVector v{100, 0, 100, 0};
    ASSERT_EQ(KICK_perform(KICKER, &v, KICK_LAUNCH_SHOT, 0, nullptr, -1, 0, 0, 3, 2, 1), 1);
    EXPECT_EQ(kick(KICKER).firstTime, 1);
}

TEST_F(Dispatch, ReaimAtContactStoresTheLaunchAndForgetsTheAim)
{
    put(HUMAN, 0, 0);
    put(MATE, 0, 800);
    give(HUMAN);
    CONTROL_setHeldAim(SLOT, 0, 100);
    ASSERT_EQ(KICK_dispatch(HUMAN, KICKTYPE_PASS, 0), 1);
    EXPECT_EQ(kick(HUMAN).savedAim, 0);
    const int anim = kick(HUMAN).anim;
    // The stick now points elsewhere: the kept aim is used, then dropped.
    CONTROL_setHeldAim(SLOT, 256, 100);
    AI_players[HUMAN].kickState.flags &= ~KICKFLAG_PREPARED;
    ASSERT_EQ(KICK_probeDispatch(HUMAN, KICKTYPE_PASS, 0), 1);
    const KickState &k = kick(HUMAN);
    EXPECT_EQ(k.savedAim, KICK_KIND_REEVALUATED);
    EXPECT_FALSE(k.flags & KICKFLAG_PREPARED); // stored, not prepared
    EXPECT_EQ(k.anim, anim);
    EXPECT_NEAR(k.target[0], 0, 40);            // still toward the mate ahead
    EXPECT_GT(k.target[2], 600);
}

TEST_F(Dispatch, FreeBallDistance)
{
    const int32_t L = PITCH_geometry.halfLength, W = PITCH_geometry.halfWidth;
    struct Case {
        int player, x, z, heading, g, want;
    } cases[] = {
        {KICKER, 0, 0, 0, 0, 1280},            // along z: the touchline is never met
        {KICKER, 0, 0, 256, 0, 1280},          // along x: the goal line is never met
        {KICKER, 0, L - 1000, 0, 0, 1000 - 448},
        {KICKER, W - 300, 0, 256, 0, 960},     // 300 to the touchline
        {KICKER, 0, 0, 0, 2, 1600},
        {0, 0, -2000, 0, 0, 960},              // goalkeepers
        {0, 0, -2000, 0, 2, 1840},
    };
    for (const Case &c : cases) {
        put(c.player, c.x, c.z);
        EXPECT_EQ(KICK_freeBallDistance(c.player, c.heading, c.g), c.want) << c.x << " " << c.z << " " << c.heading;
    }
}

TEST_F(Dispatch, ComputerPenaltyAimsAwayFromAKeeperOffCentreOnly)
{
    // PK_MODEL 0: a keeper 20 off centre never triggers the far-side rule,
    // so both sides of the goal are chosen; 200 off centre, the far side
    // nearly always.
    CONFIG_setint("PK_MODEL", 0);
    const int taker = KICKER;
    auto countRight = [&](int keeperX) {
        int right = 0;
        RNG_seed(9);
        for (int n = 0; n < 200; n++) {
            put(11, keeperX, PITCH_geometry.halfLength);
            put(taker, 0, PITCH_geometry.halfLength - 576);
            WorldPos spot{0, 0, PITCH_geometry.halfLength - 576};
            BALL_place(&spot, 0);
            KickVector aim{};
            int32_t time = 0, height = 0;
            KICK_choosePenaltyTarget(taker, &aim, &time, &height);
            EXPECT_EQ(time, -1);
            EXPECT_GE(height, 0);
            right += aim.dx > 0;
        }
        return right;
    };
    EXPECT_GT(countRight(20), 60);
    EXPECT_LT(countRight(200), 30);
    // "PK_MODEL" 1 with spans of nothing, and an unknown model: no fault.
    CONFIG_setint("PK_MODEL", 1);
    CONFIG_setint("PK_CPU_SPANX", 0);
    CONFIG_setint("PK_CPU_SPANY", 0);
    KickVector aim{};
    int32_t time = 0, height = 0;
    KICK_choosePenaltyTarget(taker, &aim, &time, &height);
    EXPECT_EQ(aim.dx, 0);
    EXPECT_EQ(height, 0);
    CONFIG_setint("PK_MODEL", 7);
    KICK_choosePenaltyTarget(taker, &aim, &time, &height);
    EXPECT_EQ(std::abs(aim.dx) % 169, 0);
}

TEST_F(Dispatch, GoalAimOfAHumanFollowsHisStickAndPostsTheAim)
{
    static int aims;
    aims = 0;
    EVENT_setTracer([](int id, const void *, int) { aims += id == EVENT_KICK_AIM; });
    put(HUMAN, 0, 1500);
    give(HUMAN);
    // No stick: the centre point, a mode-3 chip's flight from its height.
    KickVector aim{};
    int32_t time = 0, height = 0;
    KICK_chooseGoalTarget(HUMAN, &aim, &time, &height, 3, ONE);
    EXPECT_EQ(aim.dx, 0);
    EXPECT_EQ(height, 67);
    EXPECT_EQ(time, MATH_clamp(128 + (PITCH_geometry.halfLength - 1500) / 16, 160, 400));
    // Mode 4 plays 7/4 of the distance.
    KICK_chooseGoalTarget(HUMAN, &aim, &time, &height, 4, ONE);
    EXPECT_EQ(time, -1);
    EXPECT_NEAR(aim.dist, (PITCH_geometry.halfLength - 1500) * 7 / 4, 2);
    EVENT_setTracer(nullptr);
    EXPECT_EQ(aims, 2);
}

} // namespace
