// The ball carrier: the carrying action, the computer's decision and its
// execution, and deke runs with their ball coordinates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <cstdlib>
#include <vector>

#include "match/aimap.h"
#include "match/ballflight.h"
#include "match/motion.h"
#include "match/player/carrier.h"
#include "match/player/control.h"
#include "match/player/cpuai.h"
#include "match/player/cpucarrier.h"
#include "match/player/cpupass.h"
#include "match/player/deke.h"
#include "match/player/kick.h"
#include "shell/event.h"
#include "tests/match/player/cpuworld.h"

namespace {

using cpuworld::World;

// Team 0's player 9 carries the ball 35 yards out; the other team's
// keeper on his line and a defender.
class Carrier : public World {
protected:
    void SetUp() override
    {
        World::SetUp();
        lineUp(0, {0, 5, 7, 9});
        lineUp(1, {11, 16});
        put(0, 0, -2600);
        put(5, 0, -800);
        put(7, -600, 900);
        put(9, 0, 1076);
        put(11, 0, 2700, 512);
        put(16, 1500, -1500);
        give(9);
        settle();
        PLAYER_buildDekeBallCoords();
    }
    void TearDown() override
    {
        PLAYER_freeDekeBallCoords();
        World::TearDown();
    }
    void only(std::initializer_list<const char *> on)
    {
        for (const char *k : {"CPUSHOTS", "CPUTHROUGHPASSES", "CPUKEEPAWAY", "CPUDRIBBLE", "CPUWALLPASS", "CPUCLEARANCE"})
            CONFIG_setint(k, 0);
        for (const char *k : on)
            CONFIG_setint(k, 1);
    }
    void carry(int player) { AI_players[player].action = ACTION_BALL_CARRIER; }
    void roll(int32_t vx, int32_t vz)
    {
        FixVec3 at = BALL_state.fixPos;
        BALL_placeFixed(&at, 0);
        BALL_startFlight(&BALL_state.path, vx * FIXED_ONE, 0, vz * FIXED_ONE, 0, -1);
        BALL_state.holder = 9;
    }
    // A still ball at (x, z), player 9 carrying it.
    void carryStill(int32_t x, int32_t z)
    {
        FixVec3 b{x * FIXED_ONE, 0, z * FIXED_ONE};
        BALL_placeFixed(&b, 0);
        BALL_state.holder = 9;
        PLAYER_setAction(9, ACTION_BALL_CARRIER, 0, 1, 0, 0);
    }
};

std::vector<int> rules;
struct Touch {
    int anim = -1, ticks = 0;
    WorldPos point{};
} lastTouch;
void recordTouch(int, int anim, int ticks, const WorldPos *point)
{
    lastTouch = Touch{anim, ticks, *point};
}
void recordRule(int, int rule, const CpuOption *, const CpuOption *, int) { rules.push_back(rule); }

TEST_F(Carrier, LeavesTheActionWhenTheBallIsGone)
{
    struct Case {
        int32_t dz;
        bool stays;
    } cases[] = {{150, true}, {193, false}, {400, false}};
    for (const Case &c : cases) {
        only({});
        PLAYER_setAction(9, ACTION_BALL_CARRIER, 0, 1, 0, 0);
        FixVec3 b{0, 0, (1076 + c.dz) * FIXED_ONE};
        BALL_placeFixed(&b, 0);
        BALL_state.holder = 9;
        PLAYER_actBallCarrier(9);
        EXPECT_EQ(AI_players[9].action == ACTION_BALL_CARRIER, c.stays) << c.dz;
    }
    // Not the holder, or play stopped: out of it at once.
    PLAYER_setAction(9, ACTION_BALL_CARRIER, 0, 1, 0, 0);
    give(9);
    AI_state.playState = PLAYSTATE_STOPPED;
    PLAYER_actBallCarrier(9);
    EXPECT_NE(AI_players[9].action, ACTION_BALL_CARRIER);
}

TEST_F(Carrier, AComputerGoalkeeperDistributesAtOnce)
{
    put(0, 0, -2000);
    lineUp(0, {0, 5, 7, 9});
    give(0);
    settle();
    PLAYER_setAction(0, ACTION_BALL_CARRIER, 0, 1, 0, 0);
    PLAYER_actBallCarrier(0);
    EXPECT_EQ(AI_players[0].action, ACTION_KICK);
}

TEST_F(Carrier, StoppingWithoutADribbleTargetStopsTheBall)
{
    // A human without a held aim: no dribble target. A ball that runs
    // at him from behind is stopped dead; one running away ahead of him
    // within reach gets the stop clip.
    CONTROL_init();
    AI_players[9].controller = 0;
    CONTROL_setSlotPlayer(0, 9);
    struct Case {
        int32_t dz, vz;
        bool dead;
    } cases[] = {{-30, 2, true}, {30, 2, false}};
    for (const Case &c : cases) {
        put(9, 0, 1076, 0);
        FixVec3 b{0, 0, (1076 + c.dz) * FIXED_ONE};
        BALL_placeFixed(&b, 0);
        BALL_startFlight(&BALL_state.path, 0, 0, c.vz * FIXED_ONE, 0, -1);
        BALL_state.holder = 9;
        BALL_state.groundSpeed = c.vz * FIXED_ONE;
        BALL_state.heading = 0;
        PLAYER_setAction(9, ACTION_BALL_CARRIER, 0, 1, 0, 0);
        PLAYER_actBallCarrier(9);
        if (c.dead) {
            EXPECT_EQ(BALL_state.groundSpeed, 0) << c.dz;
        } else {
            EXPECT_EQ(ACTOR_getAnim(AI_players[9].actor), CARRIER_ANIM_STOP) << c.dz;
            EXPECT_EQ(BALL_state.carrier, 9);
        }
    }
}

TEST_F(Carrier, NoTouchWithTheBallBehindHisLineOfTravel)
{
    only({"CPUDRIBBLE"});
    ACTOR_setVelocity(AI_players[9].actor, 4 * FIXED_ONE, 0);
    carryStill(0, 1076 - 40);
    const uint32_t kicks = BALL_getKickCount();
    ASSERT_FALSE(PLAYER_isBallInFront(9));
    PLAYER_actBallCarrier(9);
    EXPECT_EQ(BALL_getKickCount(), kicks);
    EXPECT_NE(ACTOR_getAnim(AI_players[9].actor), CARRIER_ANIM_TURN);
}

// A computer carrier who has walked onto a still ball stands on it only
// while it rolls: on a ball at rest at his feet he touches it on toward his
// dribble (he used to stand with it for the rest of the move).
TEST_F(Carrier, AComputerCarrierOnAStillBallAtHisFeetTouchesItOn)
{
    only({"CPUDRIBBLE"});
    carryStill(0, 1076 + 5);
    const uint32_t kicks = BALL_getKickCount();
    for (int i = 0; i < 4 && BALL_getKickCount() == kicks; i++)
        PLAYER_actBallCarrier(9);
    ASSERT_GT(CPUAI_getDribble()->dist, 0);
    EXPECT_GT(BALL_getKickCount(), kicks);
    EXPECT_NE(BALL_state.groundSpeed, 0);
}

// A computer carrier standing with a still ball by his feet on the side
// away from his dribble does not push it back across them: he walks round
// to the spot behind it on the dribble's line. A ball that near (20) is
// too near for a run at the ball itself to start him, and he used to stand
// there with it for good.
TEST_F(Carrier, AComputerCarrierWalksRoundAStillBallBehindHim)
{
    only({"CPUDRIBBLE"});
    carryStill(0, 1076 + 5);
    PLAYER_actBallCarrier(9);
    ASSERT_GT(CPUAI_getDribble()->dist, 0);
    const int h = CPUAI_getDribble()->heading;

    PLAYER_endAction(9);
    put(9, 0, 1076);
    WorldPos ball;
    const WorldPos at{0, 0, 1076};
    GEOM_pointAt(&at, 20, ACTOR_normHeading(h + 512), &ball);
    carryStill(ball.x, ball.z);
    const uint32_t kicks = BALL_getKickCount();
    PLAYER_actBallCarrier(9);
    ASSERT_EQ(CPUAI_getDribble()->heading, h);
    EXPECT_EQ(BALL_getKickCount(), kicks) << "no touch back across him";
    WorldPos spot;
    GEOM_pointAt(&ball, 24, ACTOR_normHeading(h + 512), &spot);
    const WorldPos *t = ACTOR_getTarget(AI_players[9].actor);
    ASSERT_NE(t, nullptr);
    EXPECT_LE(GEOM_approxLength(t->x - spot.x, t->z - spot.z), 2) << t->x << " " << t->z;
    EXPECT_GT(ACTOR_getTargetDistance(AI_players[9].actor), 30);
}

// A computer carrier running at a line with the ball at his feet and his
// dribble target back inside, too little off his run for a turn with the
// ball, does not touch it on toward the line: a touch rolls on far beyond
// its point and his run bends far slower, so the ball went out. He turns
// it the dribble's way, or stops it.
TEST_F(Carrier, AComputerCarrierDoesNotTouchTheBallOverALine)
{
    only({"CPUDRIBBLE"});
    BALL_loadConstants(); // the ball rolls as in a match
    BALL_calculateTables(nullptr, 0);
    const PitchGeometry &g = PITCH_geometry;
    struct Case {
        int32_t x, z;
    } cases[] = {
        {-1500, g.halfLength - 120}, // by the byline
        {g.halfWidth - 280, 600},    // at a touchline
        {-g.halfWidth + 300, -900},  // the other one
    };
    // How far a point lies inside the pitch.
    auto inside = [&g](const WorldPos &q) { return std::min(g.halfWidth - std::abs(q.x), g.halfLength - std::abs(q.z)); };
    const int off = 200; // the dribble's turn from his run
    PLAYER_setCarrierTracer(recordTouch);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
        PLAYER_endAction(9);
        put(9, c.x, c.z);
        settle();
        CpuOption o{};
        ASSERT_EQ(CPUAI_optionDribble(9, &o), 1);
        const WorldPos at{c.x, 0, c.z};
        const int toTarget = MATH_atan2(o.target[0] - at.x, o.target[2] - at.z);
        // His run: turned from the dribble toward the nearer line, and
        // out of the pitch within a touch and its roll.
        int run = 0;
        int32_t in = 1000000;
        for (int side : {-1, 1}) {
            WorldPos q;
            GEOM_pointAt(&at, 500, ACTOR_normHeading(toTarget + side * off), &q);
            if (inside(q) < in) {
                in = inside(q);
                run = ACTOR_normHeading(toTarget + side * off);
            }
        }
        ASSERT_LT(in, 0);
        put(9, c.x, c.z, run);
        WorldPos ball;
        GEOM_pointAt(&at, 30, run, &ball);
        FixVec3 b{ball.x * FIXED_ONE, 0, ball.z * FIXED_ONE};
        BALL_placeFixed(&b, 0);
        BALL_givePossession(9, 0);
        Fixed s, co;
        MATH_sincos(run, &s, &co);
        BALL_startFlight(&BALL_state.path, 5 * s, 0, 5 * co, 0, -1);
        BALL_state.groundSpeed = 5 * FIXED_ONE;
        BALL_state.heading = run;
        ACTOR_setVelocity(AI_players[9].actor, 5 * FIXED_ONE, run);
        CPUAI_getCarrierState()->movesTaken = 0;
        PLAYER_setAction(9, ACTION_BALL_CARRIER, 0, 1, 0, 0);
        lastTouch = Touch{};
        PLAYER_actBallCarrier(9);
        ASSERT_GT(CPUAI_getDribble()->dist, 0);
        if (BALL_state.groundSpeed == 0)
            continue; // stopped
        ASSERT_EQ(lastTouch.anim, CARRIER_ANIM_NONE);
        EXPECT_GE(inside(lastTouch.point), inside(ball)) << "touched to " << lastTouch.point.x << ", " << lastTouch.point.z;
    }
    PLAYER_setCarrierTracer(nullptr);
}

TEST_F(Carrier, ATackleHoldDecidesNothing)
{
    AI_players[9].tackleHold = 1;
    rules.clear();
    CPUAI_setDecisionTracer(recordRule);
    const uint32_t kicks = BALL_getKickCount();
    EXPECT_EQ(CPUAI_decideBallCarrier(9), 0);
    EXPECT_EQ(BALL_getKickCount(), kicks);
    EXPECT_EQ(AI_players[9].kickState.flags & KICKFLAG_PREPARED, 0u);
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0], 1);
    CPUAI_setDecisionTracer(nullptr);
}

TEST_F(Carrier, NoOneTwoFromInsideAPenaltyArea)
{
    only({"CPUWALLPASS"});
    lineUp(1, {11, 16, 17});
    CPUAI_setDecisionTracer(recordRule);
    struct Case {
        int32_t z;
        bool oneTwo;
    } cases[] = {{1330, true}, {2000, false}};
    for (const Case &c : cases) {
        put(9, -100, c.z, 0);
        put(7, -150, c.z + 30, 300);
        put(17, -90, c.z + 15, 512);
        give(9);
        settle();
        CpuOption o{};
        ASSERT_EQ(CPUAI_optionWallPass(9, &o), 1) << c.z;
        rules.clear();
        CPUAI_decideBallCarrier(9);
        ASSERT_FALSE(rules.empty());
        EXPECT_EQ(rules.back() == 7, c.oneTwo) << c.z;
        if (c.oneTwo) {
            EXPECT_EQ(WALLPASS_getRunner(), 9);
            EXPECT_EQ(WALLPASS_getWallPlayer(), 7);
        }
        WALLPASS_reset();
        PLAYER_endAction(9);
    }
    CPUAI_setDecisionTracer(nullptr);
}

TEST_F(Carrier, WithoutTheAccuracyCurveTheShotGoesAtItsPoint)
{
    CONFIG_setint("CPUSHOT_ACCURACY", 0); // not a curve
    const WorldPos aim{150, 100, 2756};
    ASSERT_EQ(CPUAI_shoot(9, &aim, 40, nullptr), 1);
    const KickState &ks = AI_players[9].kickState;
    EXPECT_EQ(ks.target[0], aim.x);
    EXPECT_EQ(ks.target[1], aim.y);
    EXPECT_EQ(ks.target[2], aim.z);
    EXPECT_EQ(ks.launchMethod, KICK_LAUNCH_AT_SPEED);
    EXPECT_EQ(ks.launchA, 40 * 65536);
}

TEST_F(Carrier, ANegativeShotHeightBecomesOne)
{
    // The professional row's spread these seeds were chosen with, and half of
    // it whatever the shipped curve gives the shooter's grade: a 12-degree
    // spread, so some shots aim below the grass (none turns the aim by
    // nothing, which leaves the height at 0).
    CONFIG_settext("PR_CPUSHOT_MAXVARIANCE", "24.0");
    AI_readDifficultyTable();
    ASSERT_EQ(CONFIG_settext("CPUSHOT_ACCURACY", "interpolation=Linear numpoints=2 scalars=[0 1 0 1] data=[0 0.5 1 0.5]"),
              1);
    const WorldPos aim{0, 0, 2756};
    int ones = 0;
    for (uint32_t seed = 1; seed <= 40; seed++) {
        RNG_seed(seed);
        give(9);
        ASSERT_EQ(CPUAI_shoot(9, &aim, 40, nullptr), 1);
        const int32_t y = AI_players[9].kickState.target[1];
        EXPECT_GE(y, 1) << seed;
        ones += y == 1;
        PLAYER_endAction(9);
    }
    EXPECT_GT(ones, 0);
}

TEST_F(Carrier, PassesWaitForTheDribbleTimeUnlessTheReceiverIsAhead)
{
    only({"CPUKEEPAWAY"});
    lineUp(1, {11, 16});
    put(9, -100, 1330, 0);
    put(16, -100, 1500, 512);
    put(5, 400, 1100);
    give(9);
    settle();
    CpuOption o{};
    ASSERT_EQ(CPUAI_optionKeepAway(9, &o), 1);
    const int receiver = o.auxA;
    const int wait = AI_getDifficultyRow(AI_teams[0].aiLevel)->cpuMinDribbleTime;
    CPUAI_setDecisionTracer(recordRule);
    struct Case {
        int moves;
        bool facing;
        bool passes;
    } cases[] = {{0, false, false}, {wait, false, false}, {wait + 1, false, true}, {0, true, true}};
    for (const Case &c : cases) {
        PLAYER_endAction(9);
        give(9);
        CPUAI_getCarrierState()->movesTaken = c.moves;
        const WorldPos &r = pos(receiver);
        ACTOR_setHeading(AI_players[9].actor, c.facing ? MATH_atan2(r.x - pos(9).x, r.z - pos(9).z) : 512);
        rules.clear();
        CPUAI_decideBallCarrier(9);
        ASSERT_FALSE(rules.empty());
        EXPECT_EQ(rules.back() == 12, c.passes) << c.moves << " " << c.facing;
    }
    CPUAI_setDecisionTracer(nullptr);
}

// A winger level with the penalty area crosses to the team-mate the cross
// is meant for when he is in the box or arriving at it, once he has had the
// ball for the dribble time; not from inside the area's width, and not to a
// team-mate still far out.
TEST_F(Carrier, AWingerByTheBylineCrossesToATeamMateInTheBox)
{
    only({});
    // The crossing zones come from the shipped region maps.
    const std::vector<uint8_t> maps = testbanks::readFile(std::string(KAVO_BUILD_DIR) + "/data/cmn/be/scenario.bin");
    ASSERT_EQ(AIMAP_parseScenarios(maps.data(), (int)maps.size()), 1);
    // He crosses after a few touches, well before a carrier who keeps the
    // ball may pass.
    const int wait = 6;
    CONFIG_setint("CPUCROSS_WAIT", wait);
    ASSERT_LT(wait, AI_getDifficultyRow(AI_teams[0].aiLevel)->cpuMinPossessTime);
    struct Case {
        int32_t carrierX, carrierZ, mateX, mateZ;
        int moves;
        bool crosses;
    } cases[] = {
        {1300, 2200, 100, 2300, wait, true},      // wide, mate in the box
        {-1300, 2200, -50, 1700, wait, true},     // other wing, mate arriving at the box
        {1500, 2650, 100, 2300, wait, true},      // by the byline
        {1300, 2200, 100, 2300, wait - 1, false}, // not had the ball for the cross time
        {1300, 2200, 100, 1300, wait, false},     // mate far out
        {700, 2200, 100, 2300, wait, false},      // carrier inside the area's width
    };
    CPUAI_setDecisionTracer(recordRule);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.carrierX << " " << c.carrierZ << " " << c.mateZ << " " << c.moves);
        PLAYER_endAction(9);
        put(9, c.carrierX, c.carrierZ, 0);
        put(7, c.mateX, c.mateZ, 0);
        put(16, 1500, -1500);
        give(9);
        settle();
        CPUAI_getCarrierState()->movesTaken = c.moves;
        CpuOption o{};
        rules.clear();
        if (c.crosses) {
            ASSERT_EQ(CPUAI_optionCross(9, &o), 1);
            ASSERT_EQ(o.auxA, 7);
        }
        CPUAI_decideBallCarrier(9);
        ASSERT_FALSE(rules.empty());
        EXPECT_EQ(rules.back() == 15, c.crosses);
        if (!c.crosses)
            continue;
        EXPECT_EQ(AI_teams[0].slots[ROLE_PASS_RECEIVER], 7);
        // A lofted ball timed to come down at the cross point, not a shot
        // that flies on over the goal line.
        const KickState &ks = AI_players[9].kickState;
        EXPECT_EQ(AI_players[9].action, ACTION_KICK);
        EXPECT_EQ(ks.launchMethod, KICK_LAUNCH_BOUNCE_LOB);
        EXPECT_EQ(ks.target[0], o.target[0]);
        EXPECT_EQ(ks.target[2], o.target[2]);
        const double d = std::hypot(o.target[0] - c.carrierX, o.target[2] - c.carrierZ);
        EXPECT_GE(ks.launchA, d / 24);
        EXPECT_LE(ks.launchA, d / 12 + 1);
    }
    CPUAI_setDecisionTracer(nullptr);
    AIMAP_freeScenarios();
}

TEST_F(Carrier, AHumansDribbleBendsAlongTheLines)
{
    const PitchGeometry &g = PITCH_geometry;
    const int32_t wx = g.halfWidth - 50, gz = g.halfLength - 50;
    struct Case {
        int heading;
        int32_t x, z;
        int mouth;
        int want;
    } cases[] = {
        {-40, -wx, 0, 0, 14},     {-450, -wx, 0, 0, 498},  {100, -wx, 0, 0, 100},
        {40, wx, 0, 0, -14},      {450, wx, 0, 0, -498},   {-100, wx, 0, 0, -100},
        {300, 0, -gz, 0, 242},    {-300, 0, -gz, 0, -242}, {200, 0, gz, 0, 270},
        {-200, 0, gz, 0, -270},   {200, 0, gz, 1, 200},    {300, 0, 0, 0, 300},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PLAYER_bendDribbleHeading(c.heading, c.x, c.z, c.mouth), c.want)
            << c.heading << " at " << c.x << ", " << c.z;
}

// ---- deke runs ----

TEST_F(Carrier, TheDekeTableHoldsEveryDekeAnimation)
{
    for (int kind = 0; kind < DEKE_KINDS; kind++)
        for (int side = 0; side < 2; side++) {
            const int anim = PLAYER_dekeAnim(kind, side);
            const DekeCoords *r = PLAYER_findDekeCoords(anim);
            ASSERT_NE(r, nullptr) << anim;
            EXPECT_EQ(r->frameCount, r->endFrame - r->firstFrame - 2) << anim;
            EXPECT_GT(r->frameCount, 0) << anim;
        }
    // A bank without one of them: that record has no frames, the rest
    // stand.
    AnimDef *row = ACTOR_getAnimDef(515);
    ASSERT_NE(row, nullptr);
    MotionAnim *kept = row->motion;
    row->motion = nullptr;
    PLAYER_buildDekeBallCoords();
    EXPECT_EQ(PLAYER_findDekeCoords(515)->frameCount, 0);
    EXPECT_GT(PLAYER_findDekeCoords(516)->frameCount, 0);
    row->motion = kept;
    PLAYER_buildDekeBallCoords();
    EXPECT_GT(PLAYER_findDekeCoords(515)->frameCount, 0);
}

TEST_F(Carrier, ADekeBallPointOnlyWithinItsFrames)
{
    AIPlayer &p = AI_players[9];
    p.dekeAnim = 96;
    p.dekeHeading = 0;
    p.dekeStartPoint[0] = 100;
    p.dekeStartPoint[2] = 1000;
    const DekeCoords *r = PLAYER_findDekeCoords(96);
    ASSERT_NE(r, nullptr);
    ASSERT_GT(r->frameCount, 0);
    for (int frame : {-1, r->frameCount, r->frameCount + 5}) {
        WorldPos out{7, 7, 7};
        PLAYER_dekeBallPoint(9, frame, &out);
        EXPECT_EQ(out.x, 7) << frame;
        EXPECT_EQ(out.z, 7) << frame;
    }
    WorldPos out{7, 7, 7};
    PLAYER_dekeBallPoint(9, 0, &out);
    EXPECT_NE(out.z, 7);
}

TEST_F(Carrier, ADekeCostsTenEnergyNeverLeavesLessThanOneAndSparesHisStamina)
{
    // The feint tires him for the moment, not for the match: a striker who
    // beats his man twenty times a match must not end it at the stamina floor.
    for (float start : {100.0f, 40.0f, 5.0f}) {
        STAMINA_set(9, 100.0f);
        AI_players[9].energy = start;
        put(9, 0, 1076, 0);
        give(9);
        // Stand him where the deke's touch is due.
        WorldPos point;
        int h = 0, ticks = 0, due = 0;
        int32_t dx = 0, dz = 0;
        ASSERT_EQ(PLAYER_planTouch(9, 96, 0, &point, &h, &dx, &dz, &ticks, &due), 1);
        put(9, point.x, point.z, 0);
        settle();
        AI_players[9].energy = start;
        PLAYER_setAction(9, ACTION_DEKE_RUN, 0, 1, 96, 0);
        PLAYER_actDekeRun(9);
        EXPECT_EQ(AI_players[9].subStep, 1);
        const float want = start - 10.0f < 1.0f ? 1.0f : start - 10.0f;
        EXPECT_FLOAT_EQ(AI_players[9].energy, want) << start;
        EXPECT_FLOAT_EQ(STAMINA_get(9), 100.0f) << start;
        EXPECT_EQ(BALL_state.carrier, 9);
        PLAYER_endAction(9);
    }
}

TEST_F(Carrier, ADekeWhoseBallIsLostEndsWithItsFieldsCleared)
{
    PLAYER_setAction(9, ACTION_DEKE_RUN, 0, 1, 97, 0);
    AIPlayer &p = AI_players[9];
    p.dekeSide = 5;
    p.dekeStartTime = 1234;
    BALL_givePossession(16, 1);
    PLAYER_actDekeRun(9);
    EXPECT_NE(p.action, ACTION_DEKE_RUN);
    EXPECT_EQ(p.dekeSide, 6);
    EXPECT_EQ(p.dekeStartTime, 0);
}

TEST_F(Carrier, StartingADekeEntersTheRunWithTheKindsAnimation)
{
    give(9);
    PLAYER_startDeke(9, 2);
    EXPECT_EQ(AI_players[9].action, ACTION_DEKE_RUN);
    EXPECT_EQ(AI_players[9].dekeSide, 2);
    const int anim = AI_players[9].actionParam1;
    EXPECT_TRUE(anim == 515 || anim == 516) << anim;
}

} // namespace

// The carrier's turns with the ball (221/222 sharp, 223/224) meet the ball at
// a ball event in front of him, and each comes out facing the way its root
// travels, each pair turning its own way: played on a heading, the turn ends
// facing that heading, so the carrier leaves it moving where he chose.
TEST_F(Carrier, TheTurnsWithTheBallEndFacingTheirTravel)
{
    struct Row {
        int anim, sign, least;
    } rows[] = {{221, 1, 400}, {222, -1, 400}, {223, 1, 250}, {224, -1, 250}};
    for (const Row &r : rows) {
        int reach = 0, toBall = 0, travel = 0, heading = 0;
        ASSERT_GE(ACTOR_getAnimTravel(r.anim, 0, ACTOR_AT_FIRST_EVENT, ACTOR_POINT_ROOT, ACTOR_POINT_BALL, &reach,
                                      &toBall),
                  1)
            << r.anim;
        EXPECT_GT(reach, 8) << r.anim;
        ASSERT_GT(ACTOR_getAnimTravel(r.anim, 0, ACTOR_AT_END, ACTOR_POINT_ROOT, ACTOR_POINT_ROOT, &travel, &heading), 0)
            << r.anim;
        EXPECT_GT(travel, 16) << r.anim;
        EXPECT_EQ(heading, 0) << r.anim;
        EXPECT_LE(std::abs(ACTOR_normHeading(ACTOR_getAnimHeading(r.anim, ACTOR_AT_END))), 8) << r.anim;
        EXPECT_GE(-ACTOR_normHeading(ACTOR_getAnimHeading(r.anim, 0)) * r.sign, r.least) << r.anim;
    }
}
