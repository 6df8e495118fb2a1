// The one-two plan and the runner: the return point kept ahead of a human
// runner and pushed on ahead of a computer runner, the end tests, and what
// a reset keeps.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/inisources.h"
#include "cmn/config.h"
#include "match/actor.h"
#include "match/aiattrib.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/player/ballrace.h"
#include "match/player/control.h"
#include "match/player/playeract.h"
#include "match/player/wallpass.h"
#include "match/records.h"
#include "tests/match/twoteams.h"

namespace {

constexpr Fixed ONE = 65536;
alignas(8) uint8_t g_config[1 << 18];

// Team 0's player 7 runs, player 9 is the wall.
class OneTwo : public ::testing::Test {
protected:
    int actors[AI_PLAYERS];

    void SetUp() override
    {
        ASSERT_EQ(CONFIG_init(2000, g_config, sizeof g_config), 1);
        ASSERT_GT(loadIniSources(), 0);
        AI_readDifficultyTable();
        ASSERT_TRUE(twoteams::setUp(actors));
        BALL_state.holder = BALL_state.prevHolder = BALL_state.prevHolder2 = BALL_state.carrier = AI_NONE;
        BALL_state.lastKicker = AI_NONE;
        AI_state.restartTaker = AI_state.passReceiver = AI_state.frameTargetPlayer = AI_NONE;
        AI_state.playState = PLAYSTATE_IN_PLAY;
        AI_clock.ticksThisFrame = 1;
        AI_clock.frameCount = 1000;
        AI_teams[0].playerCount = AI_teams[1].playerCount = AI_TEAM_PLAYERS;
        for (int i = 0; i < AI_PLAYERS; i++) {
            AI_players[i].setPieceSlot = AI_NONE;
            ACTOR_setRunSpeed(actors[i], 5 * ONE);
            ACTOR_setSprintSpeed(actors[i], 7 * ONE);
            put(i, -1500 + 300 * AI_players[i].index, AI_players[i].team == 0 ? -1000 : 1000);
        }
        CONTROL_init();
        PLAYER_resetActions();
        BALLRACE_reset();
        WALLPASS_reset();
        WALLPASS_setRunner(7);
        WALLPASS_setWallPlayer(9);
        WALLPASS_setPlanWord(1);
        put(7, 0, 0);
        PLAYER_setAction(7, ACTION_ONETWO_RUN, 0, 1, 0, 0);
    }
    void TearDown() override { twoteams::tearDown(actors); }
    void again()
    {
        TearDown();
        SetUp();
    }
    void put(int player, int x, int z)
    {
        WorldPos p{x, 0, z};
        ACTOR_place(actors[player], 1, &p);
    }
    void human(int player, int slot)
    {
        AI_players[player].controller = slot;
        AI_teams[AI_players[player].team].humanControllers++;
        CONTROL_setSlotPlayer(slot, player);
    }
};

TEST_F(OneTwo, AHumanRunnersReturnPointStays240AheadOfHim)
{
    human(7, 0);
    CONTROL_setHeldAim(0, 256, 100);
    WALLPASS_setReturnX(0);
    WALLPASS_setReturnZ(1000);
    PLAYER_actOneTwoRun(7);
    EXPECT_EQ(WALLPASS_getReturnX(), 240);
    EXPECT_EQ(WALLPASS_getReturnZ(), 0);
    EXPECT_EQ(AI_players[7].action, ACTION_ONETWO_RUN);
    const WorldPos *to = ACTOR_getOwnTarget(actors[7]);
    EXPECT_EQ(to->x, 240);
    EXPECT_EQ(to->z, 0);
    // Wherever he is, along the held aim; the coordinates truncated.
    put(7, 100, -100);
    CONTROL_setHeldAim(0, 128, 100);
    PLAYER_actOneTwoRun(7);
    EXPECT_EQ(WALLPASS_getReturnX(), 100 + 169);
    EXPECT_EQ(WALLPASS_getReturnZ(), -100 + 169);
}

TEST_F(OneTwo, AComputerRunnersReturnPointMovesOnOnceHeIsNear)
{
    WALLPASS_setReturnX(300);
    WALLPASS_setReturnZ(600);
    PLAYER_actOneTwoRun(7);
    EXPECT_EQ(WALLPASS_getReturnX(), 300); // 300 and 600 away: not near yet
    EXPECT_EQ(WALLPASS_getReturnZ(), 600);
    WALLPASS_setReturnZ(239);
    PLAYER_actOneTwoRun(7);
    EXPECT_EQ(WALLPASS_getReturnX(), 300) << "239 ahead but 300 across: not near";
    WALLPASS_setReturnX(-200);
    PLAYER_actOneTwoRun(7);
    // Within 240 on both axes: 240 along his facing (0, toward +z).
    EXPECT_EQ(WALLPASS_getReturnX(), 0);
    EXPECT_EQ(WALLPASS_getReturnZ(), 240);
    EXPECT_EQ(WALLPASS_getPlanWord(), 1);
}

TEST_F(OneTwo, TheRunEndsWhenTheMoveHasFailed)
{
    WALLPASS_setReturnX(0);
    WALLPASS_setReturnZ(800);
    // An opponent with the ball: the first step that sees him ends it all.
    BALL_state.holder = 18;
    PLAYER_actOneTwoRun(7);
    EXPECT_EQ(AI_players[7].action, ACTION_FORMATION);
    EXPECT_EQ(WALLPASS_getRunner(), AI_NONE);
    EXPECT_EQ(WALLPASS_getWallPlayer(), AI_NONE);
    EXPECT_EQ(WALLPASS_getPlanWord(), 0);
    EXPECT_EQ(WALLPASS_getReturnZ(), 800);

    // After the wall player's claim, a third player of his own team with it.
    again();
    WALLPASS_setClaimFlag(1);
    BALL_state.holder = 8;
    PLAYER_actOneTwoRun(7);
    EXPECT_EQ(AI_players[7].action, ACTION_FORMATION);
    EXPECT_EQ(WALLPASS_getPlanWord(), 0);
    EXPECT_EQ(WALLPASS_getRunner(), AI_NONE);

    // The wall player himself with it: the run goes on, and the claim is
    // noted.
    again();
    BALL_state.holder = 9;
    PLAYER_actOneTwoRun(7);
    EXPECT_EQ(AI_players[7].action, ACTION_ONETWO_RUN);
    EXPECT_EQ(WALLPASS_getClaimFlag(), 1);

    // Play stopped: to his formation action, the run request dropped.
    again();
    AI_players[7].runActive = 1;
    AI_state.playState = PLAYSTATE_THROW_IN;
    PLAYER_actOneTwoRun(7);
    EXPECT_EQ(AI_players[7].action, ACTION_FORMATION);
    EXPECT_EQ(AI_players[7].runActive, 0);
}

TEST_F(OneTwo, OnlyTheRunnerRuns)
{
    put(8, 100, 0);
    PLAYER_setAction(8, ACTION_ONETWO_RUN, 0, 1, 0, 0);
    PLAYER_actOneTwoRun(8);
    EXPECT_EQ(AI_players[8].action, ACTION_FORMATION);
    EXPECT_EQ(WALLPASS_getRunner(), 7);
    EXPECT_EQ(WALLPASS_getPlanWord(), 1);
}

TEST_F(OneTwo, AResetKeepsTheReturnPoints)
{
    WALLPASS_setReturnX(1790);
    WALLPASS_setReturnZ(-300);
    WALLPASS_setStage(3);
    WALLPASS_setClaimFlag(1);
    WALLPASS_fixReturnPoint();
    WALLPASS_reset();
    EXPECT_EQ(WALLPASS_getRunner(), AI_NONE);
    EXPECT_EQ(WALLPASS_getWallPlayer(), AI_NONE);
    EXPECT_EQ(WALLPASS_getPlanWord(), 0);
    EXPECT_EQ(WALLPASS_getStage(), 0);
    EXPECT_EQ(WALLPASS_getLofted(), 0);
    EXPECT_EQ(WALLPASS_getReturnX(), 1790);
    EXPECT_EQ(WALLPASS_getReturnZ(), -300);
    // The fixed copy is kept 16 inside the touchline.
    const WorldPos fixedPoint = WALLPASS_getPoint();
    EXPECT_EQ(fixedPoint.x, PITCH_geometry.halfWidth - 16);
    EXPECT_EQ(fixedPoint.z, -300);
    EXPECT_EQ(fixedPoint.y, 0);
}

} // namespace
