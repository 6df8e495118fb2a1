// The offside trap's decision: when it starts and stops, where the trap
// line goes, and which defender steps up to it.
#include "tests/match/player/cpuworld.h"

#include "match/player/cputrap.h"

namespace {

using cpuworld::World;

// Team 1 (side 1) defends the positive-z goal; team 0's forward (9) is its
// most advanced player and team 0's midfielder (6) holds the ball; team 1's
// last defender is player 13.
class OffsideTrap : public World {
protected:
    void SetUp() override
    {
        World::SetUp();
        CONFIG_setint("OFFSIDE_TRAP", 1); // always tried
        CONFIG_setint("OFFSIDE_TRAP_WAIT", 0);
        CONFIG_setint("OFFSIDE_TRAP_CANCEL_DIST", 480);
        CONFIG_setint("OFFSIDE_TRAP_MARGIN", 144);
        lineUp(0, {0, 6, 9});
        lineUp(1, {11, 12, 13});
        AI_teams[0].slots[ROLE_FRONT_RUNNER] = 9;
        AI_teams[1].slots[ROLE_LAST_DEFENDER] = 13;
        put(12, 300, 1000);
        put(13, -300, 1300);
    }
    void frontAndBall(int32_t front, int32_t ball)
    {
        put(9, 200, front);
        put(6, 0, ball);
        give(6);
    }
};

TEST_F(OffsideTrap, TheLineGoesPastTheFrontRunnerUnlessHeStandsLevelWithTheBall)
{
    struct Case {
        int32_t front, ball;
        int hold;
        int32_t line;
        bool steps;
    } cases[] = {
        {900, -300, 0, 756, true},  // 1200 apart: the full margin beyond him
        {900, 300, 0, 780, true},   // 600 apart: only what lies past the cancel distance
        {900, 600, 1, 0, false},    // within 480 of the ball: the line holds
        {100, -1000, 0, 0, true},   // the margin would cross the halfway line
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "front " << c.front << " ball " << c.ball);
        AI_teams[1].trapLine = 0;
        PLAYER_setAction(13, ACTION_FORMATION, 0, 1, 0, 0);
        frontAndBall(c.front, c.ball);
        ASSERT_EQ(CPUAI_armOffsideTrap(1), 1);
        CPUAI_updateOffsideTrap(1);
        EXPECT_EQ(AI_teams[1].trapHold, c.hold);
        EXPECT_EQ(AI_teams[1].trapLine, c.line);
        EXPECT_EQ(AI_players[13].action == ACTION_OFFSIDE_TRAP, c.steps);
        EXPECT_EQ(AI_teams[1].trapCount, c.steps ? 1 : 0);
        CPUAI_cancelOffsideTrap(1);
    }
}

TEST_F(OffsideTrap, ItStartsOnlyWhenTheOpponentsHaveTheBallOutsideTheOwnThird)
{
    frontAndBall(900, -300);
    CONFIG_setint("OFFSIDE_TRAP", 0);
    EXPECT_EQ(CPUAI_armOffsideTrap(1), 0);
    CONFIG_setint("OFFSIDE_TRAP", 1);
    EXPECT_EQ(CPUAI_armOffsideTrap(0), 0) << "a team never traps while it has the ball";
    // The ball inside team 1's third: no trap, and a running one stops.
    frontAndBall(2000, 1500);
    EXPECT_EQ(CPUAI_armOffsideTrap(1), 0);
    frontAndBall(900, -300);
    ASSERT_EQ(CPUAI_armOffsideTrap(1), 1);
    frontAndBall(2000, 1500);
    EXPECT_EQ(CPUAI_armOffsideTrap(1), 0);
    EXPECT_EQ(CPUAI_getTrapState(1), 0);
}

TEST_F(OffsideTrap, TheBackLineTriesItWithItsChanceAtMostOnceAWait)
{
    frontAndBall(900, -300);
    CONFIG_settext("OFFSIDE_TRAP", "0.5");
    CONFIG_setint("OFFSIDE_TRAP_WAIT", 600);
    int armed = 0, tries = 0;
    for (int k = 0; k < 400; k++) {
        AI_clock.frameCount = 1000 + 600u * (uint32_t)k;
        // A second call in the same wait never draws again.
        const int first = CPUAI_armOffsideTrap(1);
        EXPECT_EQ(CPUAI_armOffsideTrap(1), first);
        CPUAI_cancelOffsideTrap(1);
        EXPECT_EQ(CPUAI_armOffsideTrap(1), 0);
        armed += first;
        tries++;
    }
    EXPECT_GT(armed, tries / 4);
    EXPECT_LT(armed, tries * 3 / 4);
    CONFIG_setint("OFFSIDE_TRAP", 0);
    AI_clock.frameCount += 600;
    EXPECT_EQ(CPUAI_armOffsideTrap(1), 0) << "0 never tries";
}

TEST_F(OffsideTrap, ItStopsWhenTheTeamWinsTheBallOrPlayStops)
{
    for (int how = 0; how < 2; how++) {
        frontAndBall(900, -300);
        ASSERT_EQ(CPUAI_armOffsideTrap(1), 1);
        CPUAI_updateOffsideTrap(1);
        ASSERT_TRUE(AI_players[13].flags & PLAYERFLAG_TRAP_STEP);
        if (how == 0)
            give(12);
        else
            AI_state.playState = PLAYSTATE_THROW_IN;
        CPUAI_updateOffsideTrap(1);
        EXPECT_EQ(CPUAI_getTrapState(1), 0) << how;
        EXPECT_FALSE(AI_players[13].flags & PLAYERFLAG_TRAP_STEP) << how;
        AI_state.playState = PLAYSTATE_IN_PLAY;
        PLAYER_setAction(13, ACTION_FORMATION, 0, 1, 0, 0);
    }
}

TEST_F(OffsideTrap, OnlyAComputerDefenderHoldingHisPlaceStepsUp)
{
    struct Case {
        const char *what;
        int controller, action, stepping;
        bool steps;
    } cases[] = {
        {"computer, in formation", AI_NONE, ACTION_FORMATION, 0, true},
        {"human-controlled", 3, ACTION_FORMATION, 0, false},
        {"pressing the ball", AI_NONE, ACTION_PRESS, 0, false},
        {"five already stepping", AI_NONE, ACTION_FORMATION, CPUAI_TRAP_MAX_STEPPING, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        frontAndBall(900, -300);
        AI_players[13].controller = c.controller;
        PLAYER_setAction(13, c.action, 0, 1, 0, 0);
        ASSERT_EQ(CPUAI_armOffsideTrap(1), 1);
        // Team-mates already stepping up count toward the five.
        lineUp(1, {11, 12, 13, 14, 15, 16, 17, 18});
        for (int i = 0; i < c.stepping; i++)
            PLAYER_setAction(14 + i, ACTION_OFFSIDE_TRAP, 0, 1, 0, 0);
        CPUAI_updateOffsideTrap(1);
        EXPECT_EQ(AI_players[13].action == ACTION_OFFSIDE_TRAP, c.steps);
        for (int p = 12; p <= 18; p++)
            PLAYER_setAction(p, ACTION_FORMATION, 0, 1, 0, 0);
        lineUp(1, {11, 12, 13});
        AI_players[13].controller = AI_NONE;
        CPUAI_cancelOffsideTrap(1);
    }
}

} // namespace
