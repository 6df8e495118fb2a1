// The goalkeeper with the ball in his hands: the throw, the drop kick, the
// forced drop, and the penalty he faces.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "cmn/config.h"
#include "match/actor.h"
#include "match/player/keeper.h"
#include "match/player/human.h"
#include "match/player/keeperhold.h"
#include "match/player/kick.h"
#include "match/player/playeract.h"
#include "match/records.h"
#include "tests/match/player/keeperworld.h"

using namespace keeperworld;

namespace {

// This index must lie in the keeper's own team, because the drop-kick test expects it in
// AI_teams[0]'s receiver slot.
constexpr int MATE = 5; // a team-mate of the keeper

// Extends the shared keeper world with live settings and starts the keeper 200 in front of his own
// goal line, on the middle of the pitch. Up the field is +z, so a target ahead of him has a larger
// z.
class KeeperHold : public Keeper {
public:
    // The settings work in this buffer, so it is a member and lives until CONFIG_shutdown has run
    // in TearDown.
    alignas(8) uint8_t config[32768];
    void SetUp() override
    {
        ASSERT_EQ(CONFIG_init(256, config, sizeof config), 1);
        Keeper::SetUp();
        put(KEEPER, 0, -halfLength() + 200);
    }
    void TearDown() override
    {
        Keeper::TearDown();
        CONFIG_shutdown();
    }
    AIPlayer &keeper() { return AI_players[KEEPER]; }
    // Possession, the carrier and the holding mark are separate records. All three are set here so
    // that the hold and drop-kick code finds a keeper with the ball in his hands.
    void holdBall()
    {
        BALL_givePossession(KEEPER, 1);
        BALL_state.carrier = KEEPER;
        KEEPER_setHolding(KEEPER, 1);
    }
};

} // namespace

TEST_F(KeeperHold, ThrowIsCutToTheLongThrow)
{
    // A target 900 ahead is beyond the long throw, so the length is cut to 720 and the ball is
    // thrown with launch 38. At 600 nothing is cut, and the shorter distance gives a roll with
    // launch 40.
    struct Case {
        int32_t ahead, length, launch, family;
    } cases[] = {{900, 720, 38, KICK_FAMILY_KEEPER_THROW}, {600, 600, 40, KICK_FAMILY_KEEPER_ROLL}};
    const WorldPos &at = *ACTOR_getPosition(actors[KEEPER]);
    for (const Case &c : cases) {
        const WorldPos target{at.x, 0, at.z + c.ahead};
        KEEPER_throw(KEEPER, &target);
        // Copied by value, because KICK_prepare below writes into the same kickState and the two
        // animations are compared afterwards.
        const KickState ks = keeper().kickState;
        EXPECT_NEAR(ks.distance, c.length, 1) << c.ahead;
        EXPECT_EQ(ks.launchA, c.launch) << c.ahead;
        EXPECT_EQ(ks.launchMethod, KICK_LAUNCH_GROUND);
        EXPECT_EQ(ks.kickClass, 10);
        // The animation is the one the family gives.
        KickVector v{};
        GEOM_makePolar(c.length, 0, &v);
        KICK_prepare(KEEPER, &v, KICK_LAUNCH_GROUND, 0, &target, c.launch, 0, 0, 10, c.family);
        EXPECT_EQ(ks.anim, keeper().kickState.anim) << c.ahead;
    }
}

TEST_F(KeeperHold, DropKickSpeedAndElevationFromTheSettings)
{
    CONFIG_setint("DROPKICK_ANGLE", 45);
    // Angles count 1024 to the full turn, so 45 degrees is 45 * 1024 / 360 = 128.
    EXPECT_EQ(KEEPER_dropKickElevation(), 128);
    // Speeds are 16.16 fixed point: 20.5 becomes 20 * 65536 + 32768. A power of 50.0 is held to
    // 35, and a negative one gives 0 rather than a backward kick.
    struct Case {
        const char *power;
        int32_t speed;
    } cases[] = {{"20.5", 20 * 65536 + 32768}, {"50.0", 35 * 65536}, {"-3.0", 0}};
    for (const Case &c : cases) {
        CONFIG_settext("DROPKICK_POWER", c.power);
        EXPECT_EQ(KEEPER_dropKickSpeed(), c.speed) << c.power;
    }
}

TEST_F(KeeperHold, DropKickLeadsItsReceiverInsideTheField)
{
    CONFIG_setint("DROPKICK_ANGLE", 40);
    CONFIG_settext("DROPKICK_POWER", "20.0");
    holdBall();
    const PitchGeometry &g = PITCH_geometry;
    struct Case {
        int32_t x, z;
        double vx, vz;
    } cases[] = {
        {0, 0, 0, 0},                                  // still: led toward the goal he attacks
        {g.halfWidth - 20, -600, 0, 0},                // on the touchline
        {-g.halfWidth + 40, 200, -6.0, 3.0},           // running out of play
        {300, g.halfLength - 100, 2.0, 7.0},           // beyond the far goal line's margin
        {-200, g.halfLength - 400, 0, 0},              // far: the kick is cut
    };
    for (const Case &c : cases) {
        put(MATE, c.x, c.z);
        // Stops the mate first, since the previous case may have left him running.
        ACTOR_setVelocity(actors[MATE], 0, 0);
        // The velocity is set as a speed and a heading. The components are scaled by 64 before the
        // cast so that fractions would survive in the angle: (-6, 3) gives a speed of about 6.7
        // and the heading of (-384, 192).
        if (c.vx != 0 || c.vz != 0)
            ACTOR_setVelocity(actors[MATE], fx(std::sqrt(c.vx * c.vx + c.vz * c.vz)),
                              MATH_atan2((int32_t)(c.vx * 64), (int32_t)(c.vz * 64)));
        ASSERT_EQ(KEEPER_dropKick(KEEPER, MATE), 1) << c.x << "," << c.z;
        const KickState &ks = keeper().kickState;
        EXPECT_EQ(AI_teams[0].slots[ROLE_PASS_RECEIVER], MATE);
        EXPECT_LE(ks.distance, KEEPER_DROPKICK_LONGEST);
        EXPECT_EQ(ks.launchMethod, KICK_LAUNCH_VELOCITY);
        // A kick cut to the longest distance falls short of the planned spot, so the landing
        // checks apply only to uncut kicks. The 1 allows for rounding.
        if (ks.distance < KEEPER_DROPKICK_LONGEST - 1) {
            // dx and dz are measured from the ball, not from the keeper's root.
            const int32_t lx = BALL_state.pos.x + ks.dx, lz = BALL_state.pos.z + ks.dz;
            EXPECT_LE(std::abs(lx), g.halfWidth - 160) << c.x << "," << c.z;
            EXPECT_LE(std::abs(lz), g.halfLength - 320) << c.x << "," << c.z;
            // The 400 on top of the lead leaves room for pulling the spot back inside the margins:
            // a mate 100 from the far goal line needs at least 220 of it to reach the 320 margin.
            EXPECT_LE(std::abs(lx - c.x) + std::abs(lz - c.z), 2 * KEEPER_DROPKICK_LEAD + 400);
        }
    }
    // Without a receiver: straight along his facing.
    ASSERT_EQ(KEEPER_dropKick(KEEPER, -1), 1);
    EXPECT_NEAR(keeper().kickState.distance, 2400, 2);
}

TEST_F(KeeperHold, HeldTooLongTheBallIsDropped)
{
    holdBall();
    // The limit is 480 frames, tried from just below and just above.
    for (int held : {479, 481}) {
        PLAYER_setAction(KEEPER, ACTION_KEEPER_HOLD, 0, 1, 0, 0);
        keeper().subStep = 5;
        // Dated back from the current frame, so the hold code sees exactly this many frames gone
        // by.
        keeper().holdStart = (int32_t)AI_clock.frameCount - held;
        KEEPER_states[0].walked = 0;
        // The deadline is kept well ahead, so the two passes differ only in how long the ball has
        // been held.
        KEEPER_states[0].deadline = AI_clock.matchSeconds + 10;
        AI_state.restartRequest = 0;
        KEEPER_actHold(KEEPER);
        if (held < 480) {
            EXPECT_EQ(keeper().subStep, 5);
            EXPECT_EQ(AI_state.restartRequest, 0);
        } else {
            EXPECT_EQ(keeper().subStep, 8);
            EXPECT_EQ(AI_state.restartRequest, 11);
            EXPECT_EQ(ACTOR_getAnim(actors[KEEPER]), 56);
        }
    }
}

// Wherever a computer keeper catches the ball, the walk he starts with it
// in his hands leads into his penalty area shrunk by 80, where he stops to
// distribute it. A catch wide of the area by the goal line walked toward the
// centre spot along a line that never crossed the area: he carried the ball
// to halfway and stood there.
TEST_F(KeeperHold, TheWalkWithTheBallLeadsIntoHisArea)
{
    struct Case {
        const char *what;
        int32_t x, depth;
    } cases[] = {
        {"in his area by the line", 200, 100},
        {"at the edge of his area", -900, 700},
        {"far out", 300, 1300},
        {"wide of the area by the line", 1566, 35},
        {"wide of the area on the other side", -1450, 400},
    };
    const int32_t halfWidth = PITCH_geometry.boxWidth / 2 - 80, depthIn = PITCH_geometry.boxDepth - 80;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const WorldPos start{c.x, 0, -halfLength() + c.depth};
        put(KEEPER, start.x, start.z);
        holdBall();
        KEEPER_clearDistribution();
        PLAYER_setAction(KEEPER, ACTION_KEEPER_HOLD, 0, 1, 0, 0);
        // Step 0 is where the walk target is chosen, so a single call to KEEPER_actHold is enough
        // to read it below.
        keeper().subStep = 0;
        KEEPER_actHold(KEEPER);
        const WorldPos to = KEEPER_states[0].walkTarget;
        EXPECT_LE(to.z, 0) << "never beyond halfway";
        bool entersArea = false;
        // Samples the straight way to the target in hundredths. The target itself may lie beyond
        // the area as long as the way crosses it, and a start already inside passes at i = 0.
        for (int i = 0; i <= 100 && !entersArea; i++) {
            const int32_t x = start.x + (to.x - start.x) * i / 100, z = start.z + (to.z - start.z) * i / 100;
            const int32_t d = z + halfLength();
            entersArea = std::abs(x) <= halfWidth && d >= 0 && d <= depthIn;
        }
        EXPECT_TRUE(entersArea) << "walk target " << to.x << ", " << to.z;
    }
}

// A human keeper's buttons: button 0 throws (to the team-mate ahead of him,
// else straight on, cut to the long throw), buttons 1 and 2 drop-kick (to
// the team-mate far ahead, cut to the longest drop kick),
// button 3 drops the ball; without a button he keeps holding it.
TEST_F(KeeperHold, AHumanKeepersButtonsThrowKickOrDropTheBall)
{
    using Button = void (*)(int);
    constexpr int FORWARD = 10;
    // Step 7 is the throw or drop kick, 8 the drop, 5 still holding. A distance or launch of -1 is
    // not checked. HUMAN_keeperKick is the button that throws and HUMAN_keeperThrow the one that
    // drop-kicks.
    struct Case {
        const char *what;
        Button press;
        int32_t mateX, mateAhead;
        int step, receiver;
        int32_t distance, launch;
    } cases[] = {
        {"throw to the mate ahead", HUMAN_keeperKick, 0, 600, 7, MATE, 600, 40},
        {"throw with the mate aside", HUMAN_keeperKick, 1500, 100, 7, -1, KEEPER_THROW_LONG, 38},
        {"drop kick to the forward far ahead, cut", HUMAN_keeperThrow, 1500, 100, 7, FORWARD,
         KEEPER_DROPKICK_LONGEST, -1},
        {"drop", HUMAN_keeperDrop, 60, 700, 8, -1, -1, -1},
        {"no button", nullptr, 60, 700, 5, -1, -1, -1},
    };
    // A copy, so each case places the mate from the same spot even if the keeper has moved since.
    const WorldPos at = *ACTOR_getPosition(actors[KEEPER]);
    put(FORWARD, 0, 1600);
    // The search for a receiver leaves out the keeper's own position key.
    for (int i = 0; i < AI_PLAYERS; i++)
        AI_players[i].positionKey = i % AI_TEAM_PLAYERS;
    for (const Case &c : cases) {
        holdBall();
        put(MATE, at.x + c.mateX, at.z + c.mateAhead);
        // An earlier throw leaves the mate waiting to trap the ball; he goes back to formation
        // before the next case.
        PLAYER_setAction(MATE, ACTION_FORMATION, 0, 1, 0, 0);
        PLAYER_setAction(KEEPER, ACTION_KEEPER_HOLD, 0, 1, 0, 0);
        keeper().controller = 0;
        // Heading 0 faces up the field, which makes mateAhead a distance straight in front of him.
        ACTOR_setHeading(actors[KEEPER], 0);
        keeper().subStep = 5;
        keeper().holdStart = (int32_t)AI_clock.frameCount;
        KEEPER_states[0].receiver = AI_NONE;
        KEEPER_states[0].deadline = AI_clock.matchSeconds + 10;
        // Cleared so that a kick left from the case before cannot satisfy the distance check.
        keeper().kickState.distance = -1;
        AI_state.restartRequest = 0;
        if (c.press)
            c.press(KEEPER);
        // The button only takes effect through the hold action, which is run twice before the
        // result is read.
        KEEPER_actHold(KEEPER);
        KEEPER_actHold(KEEPER);
        EXPECT_EQ(keeper().subStep, c.step) << c.what;
        EXPECT_EQ(KEEPER_states[0].receiver, c.receiver) << c.what;
        if (c.receiver >= 0 && c.press == HUMAN_keeperKick) {
            // The mate he throws to waits for the ball.
            EXPECT_EQ(AI_players[c.receiver].action, ACTION_TRAP_BALL) << c.what;
        }
        if (c.distance >= 0) {
            EXPECT_NEAR(keeper().kickState.distance, c.distance, 16) << c.what;
        }
        if (c.launch >= 0) {
            EXPECT_EQ(keeper().kickState.launchA, c.launch) << c.what;
        }
        if (c.step == 8) {
            EXPECT_EQ(ACTOR_getAnim(actors[KEEPER]), 56) << c.what;
        }
    }
}

TEST_F(KeeperHold, ABallLostWhileHoldingEndsTheHold)
{
    holdBall();
    PLAYER_setAction(KEEPER, ACTION_KEEPER_HOLD, 0, 1, 0, 0);
    keeper().subStep = 5;
    // The ball goes to a rival while the keeper's own holding mark is still set, so the hold has
    // to notice the loss from the possession.
    BALL_givePossession(RIVAL, 0);
    KEEPER_actHold(KEEPER);
    EXPECT_NE(keeper().action, ACTION_KEEPER_HOLD);
    // The start time and receiver are cleared on the way out, so the next hold does not inherit
    // them.
    EXPECT_EQ(keeper().holdStart, 0);
    EXPECT_EQ(KEEPER_states[0].receiver, -1);
}

TEST_F(KeeperHold, PenaltyDiveSavesOnlyAGuessedLowKick)
{
    // A wrong direction leaves the ball untouched at either height tried. With the right one,
    // height 0 is held, height 1 is pushed away, and heights 2 and 4 go past him.
    struct Case {
        int takerDir, keeperDir, height;
        int outcome; // 0 not touched, 1 held, 2 pushed away
    } cases[] = {
        {1, 1, 0, 1}, {0, 0, 0, 1}, {2, 2, 1, 2}, {0, 0, 1, 2},
        {1, 1, 2, 0}, {2, 2, 4, 0}, {1, 2, 0, 0}, {0, 1, 1, 0},
    };
    for (const Case &c : cases) {
        put(KEEPER, 0, -halfLength());
        launch(30, 20, -halfLength() + 300, 0, 0, -6.0);
        AI_state.penaltyTaker = RIVAL;
        AI_players[RIVAL].penaltyDir = c.takerDir;
        AI_players[RIVAL].penaltyHeight = c.height;
        PLAYER_setAction(KEEPER, ACTION_KEEPER_PENALTY, 0, 1, 0, 0);
        keeper().subStep = 4;
        keeper().actionParam2 = 0;
        keeper().penaltyDir = c.keeperDir;
        // The frame count is advanced by hand, as nothing else here moves the clock. The 40 ticks
        // bound the loop if step 6 is not reached.
        for (int t = 0; t < 40 && keeper().subStep != 6; t++) {
            KEEPER_actPenalty(KEEPER);
            AI_clock.frameCount++;
        }
        ASSERT_EQ(keeper().subStep, 6) << c.takerDir << c.keeperDir << c.height;
        switch (c.outcome) {
        case 0:
            EXPECT_NE(BALL_getHolder(), KEEPER);
            // The unchanged speed shows that the ball was not touched, beyond not being held.
            EXPECT_EQ(BALL_state.velocity.z, fx(-6.0));
            break;
        case 1:
            EXPECT_EQ(BALL_getHolder(), KEEPER);
            EXPECT_TRUE(KEEPER_isHolding(KEEPER));
            // Ends the dive animation, after which the next call passes him from the penalty to
            // the ordinary hold.
            ACTOR_restartLoco(actors[KEEPER]);
            KEEPER_actPenalty(KEEPER);
            EXPECT_EQ(keeper().action, ACTION_KEEPER_HOLD);
            break;
        default:
            EXPECT_NE(BALL_getHolder(), KEEPER);
            // The push is a fixed velocity, the same for directions 0 and 2, with z positive: back
            // into the field, away from his goal.
            EXPECT_EQ(BALL_state.velocity.x, fx(5.0));
            EXPECT_EQ(BALL_state.velocity.y, fx(2.0));
            EXPECT_EQ(BALL_state.velocity.z, fx(8.0));
            break;
        }
        // Takes the ball from him again, so a save in one case does not carry over to the next.
        KEEPER_setHolding(KEEPER, 0);
        BALL_losePossession(KEEPER);
    }
}

TEST_F(KeeperHold, AnUnaimedPenaltyIsNotDivedAt)
{
    // The two ways to have nothing to dive at: a taker whose direction is still -1, and no taker.
    // In both he leaves the penalty action on the first call, though his own direction is chosen.
    for (int taker : {RIVAL, -1}) {
        AI_state.penaltyTaker = taker;
        AI_players[RIVAL].penaltyDir = -1;
        PLAYER_setAction(KEEPER, ACTION_KEEPER_PENALTY, 0, 1, 0, 0);
        keeper().subStep = 4;
        keeper().penaltyDir = 1;
        KEEPER_actPenalty(KEEPER);
        EXPECT_NE(keeper().action, ACTION_KEEPER_PENALTY);
    }
}
