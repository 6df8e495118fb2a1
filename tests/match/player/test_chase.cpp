// Chasing the loose ball: the player messages, the take-at-once radii, the
// drop-back time, the chase time by level (when it is given up), the
// penalty practice's end and the chase's last metres
// before the ball.
#include <gtest/gtest.h>

#include "cmn/config.h"
#include "match/aiattrib.h"
#include "match/ball.h"
#include "match/ballflight.h"
#include "match/pitch.h"
#include "match/player/chase.h"
#include "match/rules/practice.h"
#include "shell/options.h"
#include "tests/match/player/cpuworld.h"

namespace {

using cpuworld::World;

class Chase : public World {
protected:
    void SetUp() override
    {
        World::SetUp();
        lineUp(0, {0, 2, 7, 9});
        lineUp(1, {11, 18, 20});
        put(2, 0, -2000);
        put(7, 0, 0);
        put(9, 0, 1500);
        put(18, 600, 600);
        put(20, 0, -1500, 512);
        settle();
    }
};

TEST_F(Chase, MessagesGiveTheirSteps)
{
    struct Case {
        int32_t kind, value;
        int step, expected;
    } cases[] = {
        {2, 1, 0, 2},  {2, 1, 5, 2},  {2, 2, 1, 3},  {2, 2, 0, -1}, {2, 4, 1, 4},
        {2, 4, 2, -1}, {2, 6, 6, 0},  {2, 6, 1, -1}, {3, 1, 1, -1},
    };
    AI_players[7].controller = 0; // a human's player: no jostle
    for (const Case &c : cases) {
        AI_players[7].subStep = c.step;
        CHASE_sendMessage(7, c.kind, c.value);
        int32_t out = -5;
        EXPECT_EQ(CHASE_readMessage(7, 18, &out), c.expected) << c.kind << " " << c.value << " " << c.step;
        EXPECT_EQ(out, -5);
        EXPECT_EQ(AI_players[7].messagePending, 0);
        EXPECT_EQ(CHASE_readMessage(7, 18, &out), -1) << "read twice";
    }
    // Kind 1 hands its value out; the sender's marks in the top bits go.
    CHASE_sendMessage(7, (int32_t)(0xE0000000u | 1u), 9);
    int32_t out = 0;
    EXPECT_EQ(CHASE_readMessage(7, 18, &out), -1);
    EXPECT_EQ(out, 9);
    EXPECT_EQ(AI_players[7].messageKind, 1);
}

TEST_F(Chase, AComputerPlayerGoalSideOfANearerClaimantShadowsHim)
{
    // The claimant (20) runs at the ball beside him, nearer it; player 2
    // stands goal-side of him.
    FixVec3 b{0, 0, -1600 * FIXED_ONE};
    BALL_placeFixed(&b, 0);
    put(2, 0, -1900);
    put(20, 0, -1650, 512);
    WorldPos t20{0, 0, -1610}, t2{0, 0, -1700};
    ACTOR_moveTo(AI_players[20].actor, &t20);
    ACTOR_moveTo(AI_players[2].actor, &t2);
    settle();
    AI_players[2].subStep = 1;
    CHASE_sendMessage(2, 2, 3);
    EXPECT_EQ(CHASE_readMessage(2, 20, nullptr), CHASE_STEP_SHADOW);
    // Not for a human's player, nor from step 0.
    AI_players[2].controller = 0;
    CHASE_sendMessage(2, 2, 3);
    EXPECT_EQ(CHASE_readMessage(2, 20, nullptr), -1);
    AI_players[2].controller = AI_NONE;
    AI_players[2].subStep = 0;
    CHASE_sendMessage(2, 2, 3);
    EXPECT_EQ(CHASE_readMessage(2, 20, nullptr), -1);
}

TEST_F(Chase, TakeAtOnceRadii)
{
    // Team 0 defends the goal at -z.
    struct Case {
        int32_t x, z, r;
    } cases[] = {{0, -2500, 96}, {900, -2000, 96}, {1500, -2000, 192}, {0, -1000, 192},
                 {0, -500, 0},   {0, 500, 0},      {0, 2500, 0}};
    for (const Case &c : cases) {
        const WorldPos at{c.x, 0, c.z};
        EXPECT_EQ(CHASE_takeAtOnceRadius(2, &at), c.r) << c.x << " " << c.z;
    }
}

TEST_F(Chase, DropBackLastsByTheDifficultyRow)
{
    for (int level = 0; level < 3; level++) {
        AI_teams[0].aiLevel = level;
        const int32_t c = AI_getDifficultyRow(level)->cpuIgnoreBallTime / 2;
        ASSERT_GT(c, 0);
        EXPECT_EQ(CHASE_dropBackTicks(0, 1.0f), 2 * c) << level;
        EXPECT_EQ(CHASE_dropBackTicks(0, 2.0f), 2 * c) << level; // clamped to 1.0
        EXPECT_EQ(CHASE_dropBackTicks(0, 0.5f), (int32_t)((float)c + (float)c * 0.5f)) << level;
    }
}

TEST_F(Chase, AChaseEndsAfterItsLevelsChaseTimeOnlyWithTheGiveUpOn)
{
    // 7 shadows the claimant 18 goal-side, far from the ball, which would
    // keep him chasing on and on; with CPUCHASE_GIVE_UP off he does.
    FixVec3 b{0, 0, 1200 * FIXED_ONE};
    BALL_placeFixed(&b, 0);
    PLAYER_setAction(18, ACTION_CHASE_BALL, 0, 1, 0, 0);
    AI_teams[1].slots[ROLE_BALL_WINNER] = 18;
    struct Case {
        int level;
        int32_t time;
    } cases[] = {{0, 320}, {1, 240}, {2, 160}};
    for (int on : {1, 0}) {
        CONFIG_setint("CPUCHASE_GIVE_UP", on);
        for (const Case &c : cases) {
            AI_teams[0].aiLevel = c.level;
            for (int32_t frames : {c.time - 1, c.time, 5000}) {
                PLAYER_setAction(7, ACTION_CHASE_BALL, 0, 1, 0, 0);
                AI_players[7].subStep = CHASE_STEP_SHADOW;
                AI_players[7].frames = frames;
                PLAYER_actChaseBall(7);
                EXPECT_EQ(AI_players[7].action == ACTION_CHASE_BALL, !on || frames < c.time)
                    << "give-up " << on << ", level " << c.level << " after " << frames << " frames";
                PLAYER_endAction(7);
            }
        }
    }
    CONFIG_setint("CPUCHASE_GIVE_UP", 0);
}

TEST_F(Chase, NoChaseInAPenaltyPractice)
{
    // The same chase ends at once in a practice of penalties, and only
    // there: not in a practice of another kind, nor in a match.
    FixVec3 b{0, 0, 1200 * FIXED_ONE};
    BALL_placeFixed(&b, 0);
    PLAYER_setAction(18, ACTION_CHASE_BALL, 0, 1, 0, 0);
    AI_teams[1].slots[ROLE_BALL_WINNER] = 18;
    GameOptions *o = OPTIONS_getCurrent();
    const uint8_t mode = o->bytes[OPT_MODE_CLASS];
    struct Case {
        int modeClass, type;
        bool chases;
    } cases[] = {{1, PRACTICE_PENALTIES, false}, {1, PRACTICE_CORNERS, true}, {0, PRACTICE_PENALTIES, true}};
    for (const Case &c : cases) {
        o->bytes[OPT_MODE_CLASS] = (uint8_t)c.modeClass;
        PRACTICE_state.type = c.type;
        PLAYER_setAction(7, ACTION_CHASE_BALL, 0, 1, 0, 0);
        AI_players[7].subStep = CHASE_STEP_SHADOW;
        PLAYER_actChaseBall(7);
        EXPECT_EQ(AI_players[7].action == ACTION_CHASE_BALL, c.chases) << c.modeClass << " " << c.type;
        PLAYER_endAction(7);
    }
    o->bytes[OPT_MODE_CLASS] = mode;
    PRACTICE_state.type = 0;
}

TEST_F(Chase, AComputerDefenderClearsAContestedBallAtOnceAHumanCollects)
{
    for (bool human : {false, true}) {
        AI_teams[0].humanControllers = human ? 1 : 0;
        put(2, 0, -2400, 0);
        put(20, 40, -2330, 512);
        settle();
        FixVec3 b{0, 0, -2370 * FIXED_ONE};
        BALL_placeFixed(&b, 0);
        AI_teams[1].slots[ROLE_BALL_WINNER] = 20;
        PLAYER_setAction(2, ACTION_CHASE_BALL, 0, 1, 0, 0);
        AI_players[2].subStep = 5; // at the ball
        PLAYER_actChaseBall(2);
        if (human) {
            EXPECT_EQ(AI_players[2].action, ACTION_COLLECT_BALL);
        } else {
            EXPECT_EQ(AI_players[2].action, ACTION_KICK);
        }
        BALL_losePossession(2);
        PLAYER_endAction(2);
    }
}

TEST_F(Chase, AComputerDefenderMeetsABallDroppingIntoHisAreaInTheAir)
{
    // A lofted ball toward team 0's goal (at -z), player 2 of team 0 its
    // claimant with no opponent going for it. Dropping into his own penalty
    // area he stays in the chase's high-ball step and runs to where it comes
    // down through head height; dropping short of the area, for a human's
    // team, or with the switch off, he goes to receive it as before.
    struct Case {
        const char *what;
        int32_t fromZ, vz;
        bool human, on, meets;
    } cases[] = {
        {"into the area", -900, -14, false, true, true},
        {"short of the area", -200, -8, false, true, false},
        {"into the area, a human's team", -900, -14, true, true, false},
        {"into the area, switched off", -900, -14, false, false, false},
    };
    BALL_state.airDragXZ = 0.004f;
    BALL_state.airDragY = 0.004f;
    BALL_state.gravity = -0.143f;
    BALL_setWeatherSet(0, 0.75f, 0.85f, 0.99f);
    BALL_init();
    for (const Case &c : cases) {
        CONFIG_setint("CPUCHASE_MEET_HIGH_BALLS", c.on ? 1 : 0);
        AI_teams[0].humanControllers = c.human ? 1 : 0;
        put(2, 100, -1900, 512);
        settle();
        FixVec3 at{0, 0, c.fromZ * FIXED_ONE};
        BALL_placeFixed(&at, 0);
        BALL_startFlight(&BALL_state.path, 0, 9 * FIXED_ONE, c.vz * FIXED_ONE, 0, -1);
        WorldPos descent;
        ASSERT_GT(BALL_getPredictedTick(BALL_POINT_DESCENT), 0) << c.what;
        BALL_getPredictedPoint(BALL_POINT_DESCENT, &descent);
        ASSERT_EQ(PITCH_inPenaltyArea(&descent) != 0, c.fromZ == -900) << c.what << " comes down at " << descent.z;
        PLAYER_setAction(2, ACTION_CHASE_BALL, 0, 0, 0, 0);
        PLAYER_actChaseBall(2);
        if (c.meets) {
            EXPECT_EQ(AI_players[2].action, ACTION_CHASE_BALL) << c.what;
            EXPECT_EQ(AI_players[2].subStep, 2) << c.what;
            const WorldPos *t = ACTOR_getTarget(AI_players[2].actor);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->x, descent.x) << c.what;
            EXPECT_EQ(t->z, descent.z) << c.what;
        } else {
            EXPECT_FALSE(AI_players[2].action == ACTION_CHASE_BALL && AI_players[2].subStep == 2) << c.what;
        }
        PLAYER_endAction(2);
    }
}

} // namespace
