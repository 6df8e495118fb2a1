// The passing and shooting buttons: the manual and assisted power pass, the
// called run's cycle, the one-two run after a pass, the shot aim
// assistance, the drive's elevation and speed, and the shoot tap that does
// nothing just after the ball was won far from goal.
#include "tests/match/player/humanworld.h"

#include <cmath>
#include <cstdlib>

#include "match/player/human.h"
#include "match/player/wallpass.h"

namespace {

using namespace humanworld;

constexpr int MATE = 9;

class Buttons : public World {
public:
    void SetUp() override
    {
        World::SetUp();
        CONFIG_setint("L2R2", 1);
    }
};

TEST_F(Buttons, ManualPassFullPowerAndTheShoulderSpin)
{
    struct Case {
        unsigned buttons;
        int32_t spin;
    } cases[] = {{0, 0}, {1u << 6, -9000}, {1u << 7, 9000}, {(1u << 6) | (1u << 7), 0}};
    for (const Case &c : cases) {
        put(HUMAN, 0, 0);
        give(HUMAN);
        pad(0, 0, c.buttons);
        ASSERT_EQ(HUMAN_manualPass(HUMAN, ONE, 0, 0), 1);
        const KickState &k = kick(HUMAN);
        EXPECT_EQ(k.distance, 1920);
        EXPECT_EQ(k.dz, 1920);
        EXPECT_EQ(k.spin, c.spin) << c.buttons;
        EXPECT_EQ(k.launchMethod, KICK_LAUNCH_LOFTED);
        EXPECT_EQ(k.kickClass, 2);
        EXPECT_EQ(k.firstTime, 0);
    }
    // A lofted pass is a volley-style kick; no controller, no pass.
    ASSERT_EQ(HUMAN_manualPass(HUMAN, ONE / 2, 256, 1), 1);
    EXPECT_EQ(kick(HUMAN).kickClass, 6);
    EXPECT_EQ(kick(HUMAN).dx, 960);
    EXPECT_EQ(HUMAN_manualPass(MATE, ONE, 0, 0), 0);
}

TEST_F(Buttons, AssistedPassNeverLeavesTheAimByMoreThan63)
{
    put(HUMAN, 0, 0);
    give(HUMAN);
    CONTROL_setPowerValue(0, ONE / 2);
    // Team-mates all round; whichever is nearest the pass point, the kick
    // stays within 63 of the aim.
    put(MATE, 700, 300);
    put(8, -500, 800);
    put(6, 0, -900);
    for (int aim = -512; aim < 512; aim += 37) {
        ASSERT_EQ(HUMAN_assistedPass(HUMAN, aim), 1) << aim;
        const int off = KICK_foldHeading(kick(HUMAN).heading - aim);
        EXPECT_LE(std::abs(off), 64) << aim; // 63 and the rounding of the vector
    }
}

TEST_F(Buttons, CalledRunsCycleCentreNearCornerFarCorner)
{
    const PitchGeometry &g = PITCH_geometry;
    put(HUMAN, 0, 0);
    put(MATE, 600, 900);
    AI_state.frameTargetPlayer = MATE;
    const WorldPos want[4] = {{0, 0, g.halfLength},
                              {g.halfWidth, 0, g.halfLength},
                              {-g.halfWidth, 0, g.halfLength},
                              {0, 0, g.halfLength}};
    const int stages[4] = {1, 2, 3, 1};
    for (int call = 0; call < 4; call++) {
        HUMAN_callRun(HUMAN);
        const AIPlayer &r = AI_players[MATE];
        EXPECT_EQ(r.action, ACTION_LINE_RUN) << call;
        EXPECT_EQ(r.runCallStage, stages[call]) << call;
        EXPECT_EQ(r.runPoint[0], want[call].x) << call;
        EXPECT_EQ(r.runPoint[2], want[call].z) << call;
        EXPECT_EQ(r.runKind, 1);
        EXPECT_TRUE(AI_hasIndicator(MATE, 4));
    }
    // Button 7 calls him to the passer's feet; a goalkeeper is never called.
    pad(0, 0, 1u << 7);
    put(HUMAN, -300, 100);
    HUMAN_callRun(HUMAN);
    EXPECT_EQ(AI_players[MATE].runPoint[0], -300);
    EXPECT_EQ(AI_players[MATE].runPoint[2], 100);
    AI_state.frameTargetPlayer = 0;
    AI_players[0].action = ACTION_KEEPER_GUARD;
    HUMAN_callRun(HUMAN);
    EXPECT_EQ(AI_players[0].action, ACTION_KEEPER_GUARD);
}

TEST_F(Buttons, OneTwoRunFromAPassToANearReceiver)
{
    // The receiver 120 away along the stick: the run is the sprint speed
    // times (30 + 40) along the aim.
    put(HUMAN, 0, 0);
    put(MATE, 0, 120);
    give(HUMAN);
    CONTROL_setHeldAim(SLOT, 0, 100);
    HUMAN_oneTwo(HUMAN);
    ASSERT_EQ(AI_teams[0].slots[ROLE_PASS_RECEIVER], MATE);
    EXPECT_EQ(AI_players[HUMAN].action, ACTION_KICK);
    const int32_t run = (ATTRIB_getSprintSpeed(HUMAN) >> 16) * 70;
    EXPECT_EQ(WALLPASS_getRunner(), HUMAN);
    EXPECT_EQ(WALLPASS_getWallPlayer(), MATE);
    EXPECT_EQ(WALLPASS_getReturnX(), 0);
    EXPECT_EQ(WALLPASS_getReturnZ(), run);
    EXPECT_EQ(WALLPASS_getLofted(), 0);
}

TEST_F(Buttons, TapWithoutHolderDoesNothingLooseBallSendsHimToReceive)
{
    put(HUMAN, 0, 0);
    AI_players[HUMAN].flags |= PLAYERFLAG_OPEN_PLAY;
    WorldPos b{0, 0, 200};
    BALL_place(&b, 0);
    const int before = AI_players[HUMAN].action;
    HUMAN_pass(HUMAN, nullptr);
    EXPECT_EQ(AI_players[HUMAN].action, before);
    ASSERT_EQ(HUMAN_tapKick(HUMAN, KICKTYPE_PASS), 1);
    EXPECT_EQ(AI_players[HUMAN].action, ACTION_RECEIVE_PASS);
    EXPECT_EQ(AI_players[HUMAN].actionParam2, KICKTYPE_PASS);
    // Out of play nothing at all.
    AI_state.playState = PLAYSTATE_THROW_IN;
    EXPECT_EQ(HUMAN_tapKick(HUMAN, KICKTYPE_PASS), 0);
}

TEST_F(Buttons, ShotAssistance)
{
    CONFIG_setint("SHOT_ASSISTANCE", 0);
    put(HUMAN, 0, PITCH_geometry.halfLength - 960);
    // The goal mouth seen from 20 yards out, centred on heading 0.
    const double u = std::atan2(201.0 - 24.0, 960.0);
    const int post = (int)(u * 1024 / (2 * M_PI));
    struct Case {
        int aim;
    } inside[] = {{0}, {post}, {-post}, {post / 2}};
    for (const Case &c : inside)
        EXPECT_EQ(HUMAN_assistShotAim(HUMAN, c.aim, 6, 1.0f, 0), c.aim) << c.aim;
    // Aimed at twice the half-opening: 1 + ln 2 = 1.69 half-openings out.
    const int twice = (int)std::lround(2 * u * 1024 / (2 * M_PI));
    const int got = HUMAN_assistShotAim(HUMAN, twice, 6, 1.0f, 0);
    const double t = twice * 2 * M_PI / 1024 / u;
    EXPECT_NEAR(got * 2 * M_PI / 1024 / u, 1 + std::log(t), 0.03);
    EXPECT_NEAR(got * 2 * M_PI / 1024 / u, 1.69, 0.05);
    EXPECT_EQ(HUMAN_assistShotAim(HUMAN, -twice, 6, 1.0f, 0), -got);
    // With assistance a shot that wide is pulled onto the post.
    CONFIG_setint("SHOT_ASSISTANCE", 1);
    EXPECT_EQ(HUMAN_assistShotAim(HUMAN, twice, 6, 1.0f, 0), post);
    // On the goal line outside a post the goal has no opening.
    put(HUMAN, 500, PITCH_geometry.halfLength);
    EXPECT_EQ(HUMAN_assistShotAim(HUMAN, 300, 6, 1.0f, 0), 300);
}

TEST_F(Buttons, DriveElevationAndSpeed)
{
    CONFIG_settext("CHIP_POWER_THRESHOLD", "0.2");
    struct Case {
        Fixed power;
        int elevation;
        double speed;
    } cases[] = {{ONE / 2, 16, 50.0}, {ONE * 3 / 10, 11, 42.5}};
    for (const Case &c : cases) {
        put(HUMAN, 0, 1500);
        give(HUMAN);
        ASSERT_EQ(HUMAN_shotKick(HUMAN, c.power, ONE / 2, 0), 1);
        const KickState &k = kick(HUMAN);
        ASSERT_EQ(k.launchMethod, KICK_LAUNCH_VELOCITY);
        const double vx = k.target[0] / 65536.0, vy = k.target[1] / 65536.0, vz = k.target[2] / 65536.0;
        const double horizontal = std::hypot(vx, vz);
        EXPECT_NEAR(std::atan2(vy, horizontal) * 1024 / (2 * M_PI), c.elevation, 0.6) << c.power;
        EXPECT_NEAR(std::hypot(horizontal, vy), c.speed, 0.1) << c.power;
        EXPECT_EQ(k.kickClass, KICK_CLASS_SHOT);
    }
}

TEST_F(Buttons, FullPowerDriveTakesItsElevationFromOneDraw)
{
    for (uint32_t seed = 1; seed <= 12; seed++) {
        put(HUMAN, 0, 1500);
        give(HUMAN);
        RNG_seed(seed);
        const uint32_t first = RNG_next();
        RNG_seed(seed);
        ASSERT_EQ(HUMAN_shotKick(HUMAN, ONE, ONE / 2, 0), 1);
        const KickState &k = kick(HUMAN);
        const double vx = k.target[0] / 65536.0, vy = k.target[1] / 65536.0, vz = k.target[2] / 65536.0;
        const double e = std::atan2(vy, std::hypot(vx, vz)) * 1024 / (2 * M_PI);
        EXPECT_GE(e, 33.5) << seed;
        EXPECT_NEAR(e, (12468 + 1024 * (int)(first % 6)) / 360, 0.6) << seed;
    }
}

TEST_F(Buttons, ShootTapJustAfterWinningTheBallFarFromGoal)
{
    CONFIG_setint("SHOTMODEL", 0);
    put(HUMAN, 0, 600);
    give(HUMAN);
    BALL_state.prevHolder = 15; // the other team
    AI_state.possessionTicks = 20;
    const int before = AI_players[HUMAN].action;
    HUMAN_shoot(HUMAN, nullptr);
    EXPECT_EQ(AI_players[HUMAN].action, before);
    EXPECT_FALSE(kick(HUMAN).flags & KICKFLAG_PREPARED);
    // Held for 30 ticks the tap shoots.
    AI_state.possessionTicks = 30;
    HUMAN_shoot(HUMAN, nullptr);
    EXPECT_EQ(AI_players[HUMAN].action, ACTION_KICK);
    EXPECT_EQ(kick(HUMAN).kickClass, 3);
}

TEST_F(Buttons, LeadPassToTheAimedMate)
{
    put(HUMAN, 0, 0);
    put(MATE, 400, 800);
    give(HUMAN);
    // Nobody aimed at this frame: no lead pass, the lob goes on.
    EXPECT_EQ(HUMAN_leadPass(HUMAN, ONE / 2, KICK_LAUNCH_BOUNCE_LOB), 0);
    EXPECT_FALSE(kick(HUMAN).flags & KICKFLAG_PREPARED);
    AI_state.frameTargetPlayer = MATE;
    struct Case {
        Fixed power;
        int x, z;
    } cases[] = {
        {ONE / 4, 200, 400},      // half way to him
        {ONE / 2, 400, 800},      // at his feet
        {ONE * 3 / 4, 400, 800},  // ahead of him, but he stands still
    };
    for (const Case &c : cases) {
        ASSERT_EQ(HUMAN_leadPass(HUMAN, c.power, KICK_LAUNCH_BOUNCE_LOB), 1) << c.power;
        EXPECT_EQ(kick(HUMAN).target[0], c.x) << c.power;
        EXPECT_EQ(kick(HUMAN).target[2], c.z) << c.power;
        EXPECT_EQ(AI_teams[0].slots[ROLE_PASS_RECEIVER], MATE);
        EXPECT_EQ(AI_players[HUMAN].action, ACTION_KICK);
    }
}

TEST_F(Buttons, CurledShotAlongTheGoalLine)
{
    // Shot straight across the pitch with curl: the distance to the goal
    // line along the shot has no finite value; the kick is still made.
    pad(0, 0, 1u << 6);
    put(HUMAN, 0, 1500);
    give(HUMAN);
    ASSERT_EQ(HUMAN_shotKick(HUMAN, ONE / 2, ONE / 2, 256), 1);
    EXPECT_EQ(kick(HUMAN).spin, -8999);
    EXPECT_GT(kick(HUMAN).target[0], 0);
}

TEST_F(Buttons, TappedLobFromTheBoxCornerIsACrossWithoutARunPlayer)
{
    static int played;
    KICK_setDispatchTracer([](int, int type, int, const KickVector *, int32_t, int) { played = type; });
    CONFIG_setint("PASS_MODEL", 0);
    const PitchGeometry &g = PITCH_geometry;
    struct Case {
        int runPlayer;
        int type;
    } cases[] = {{AI_NONE, KICKTYPE_CROSS}, {MATE, KICKTYPE_LOB}};
    for (const Case &c : cases) {
        played = -1;
        put(HUMAN, g.boxHalfWidth, g.boxLineZ + 40);
        give(HUMAN);
        AI_teams[0].slots[ROLE_HUMAN_PLAYER] = c.runPlayer;
        HUMAN_lob(HUMAN, nullptr);
        EXPECT_EQ(played, c.type) << c.runPlayer;
        EXPECT_EQ(AI_players[HUMAN].lobFactor, 58982);
        EXPECT_EQ(AI_players[HUMAN].action, ACTION_KICK);
    }
    // In his own half it is a lob.
    AI_teams[0].slots[ROLE_HUMAN_PLAYER] = AI_NONE;
    put(HUMAN, g.boxHalfWidth, -(g.boxLineZ + 40));
    give(HUMAN);
    HUMAN_lob(HUMAN, nullptr);
    EXPECT_EQ(played, KICKTYPE_LOB);
    KICK_setDispatchTracer(nullptr);
}

TEST_F(Buttons, StoredOneTouchKickByItsKind)
{
    put(HUMAN, 0, 1500);
    give(HUMAN);
    AITeam &t = AI_teams[0];
    t.kickPower = ONE / 2;
    t.kickRatio = ONE / 2;
    t.kickDirection = 0;
    t.oneTouchState = 6;
    ASSERT_EQ(PLAYER_playStoredKick(HUMAN, 0), 1);
    EXPECT_EQ(kick(HUMAN).launchMethod, KICK_LAUNCH_VELOCITY);
    EXPECT_EQ(kick(HUMAN).kickClass, KICK_CLASS_SHOT);
    t.oneTouchState = 5;
    ASSERT_EQ(PLAYER_playStoredKick(HUMAN, 0), 1);
    EXPECT_EQ(kick(HUMAN).launchMethod, KICK_LAUNCH_LOFTED);
    EXPECT_EQ(kick(HUMAN).distance, 960);
    t.oneTouchState = -1;
    EXPECT_EQ(PLAYER_playStoredKick(HUMAN, 0), 0); // nothing parked
}

} // namespace
