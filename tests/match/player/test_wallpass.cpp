// The one-two plan and the runner: the return point kept ahead of a human
// runner and pushed on ahead of a computer runner, the end tests, and what
// a reset keeps.
#include <gtest/gtest.h>

#include "match/pitch.h"
#include "match/player/control.h"
#include "match/player/playeract.h"
#include "match/player/wallpass.h"
#include "match/records.h"
#include "tests/match/player/openplay.h"

namespace {

// Team 0's player 7 runs, player 9 is the wall.
class OneTwo : public ::testing::Test {
protected:
    int actors[AI_PLAYERS];

    void SetUp() override
    {
        ASSERT_TRUE(openplay::setUp(actors));
        for (int i = 0; i < AI_PLAYERS; i++)
            put(i, -1500 + 300 * AI_players[i].index, AI_players[i].team == 0 ? -1000 : 1000);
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
    void put(int player, int x, int z) { openplay::put(actors[player], x, z); }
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
    const WorldPos fixedPoint = *WALLPASS_getPoint();
    EXPECT_EQ(fixedPoint.x, PITCH_geometry.halfWidth - 16);
    EXPECT_EQ(fixedPoint.z, -300);
    EXPECT_EQ(fixedPoint.y, 0);
}

} // namespace
