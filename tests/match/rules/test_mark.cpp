// Marking assignment: the heap, the search, the marking point and the
// assignment of a team's defenders to the threatening opponents.
#include "match/rules/mark.h"
#include "match/rules/restart.h"

#include "match/actor.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/records.h"
#include "match/rules/formation.h"
#include "match/rules/team.h"

#include <gtest/gtest.h>

#include "tests/match/twoteams.h"

#include <cmath>
#include <vector>

namespace {

TEST(MarkHeap, PopsInKeyOrderReusesFreedSlotsAndRefusesWhenFull)
{
    uint16_t items[MARK_HEAP_SLOTS + 1];
    int32_t keys[MARK_HEAP_SLOTS];
    MarkHeap heap;
    MARKHEAP_init(&heap, 4, items, keys);
    const int32_t pushed[4] = {30, 70, 10, 50};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(MARKHEAP_push(&heap, pushed[i]), i);
    EXPECT_EQ(MARKHEAP_push(&heap, 99), -1) << "four slots";
    std::vector<int32_t> order;
    order.push_back(keys[items[1]]);
    MARKHEAP_pop(&heap);
    order.push_back(keys[items[1]]);
    // The popped slot (70's, slot 1) is the one handed out next.
    EXPECT_EQ(MARKHEAP_push(&heap, 20), 1);
    while (heap.top > 1) {
        order.push_back(keys[items[1]]);
        MARKHEAP_pop(&heap);
    }
    EXPECT_EQ(order, (std::vector<int32_t>{70, 50, 50, 30, 20, 10}));
    MARKHEAP_pop(&heap); // empty: nothing
    EXPECT_EQ(heap.top, 1);
}

// Rows sorted greatest first; markers are candidate numbers.
TEST(MarkSolve, ConflictsGoToTheGreaterTotal)
{
    // Two opponents whose best defender is the same (7): row 0 loses less
    // by taking its second best.
    int markers[MARK_MAX_THREATS][MARK_MAX_CANDIDATES] = {{7, 8, 9}, {7, 9, 8}};
    int32_t values[MARK_MAX_THREATS][MARK_MAX_CANDIDATES] = {{1000, 900, 100}, {1000, 500, 50}};
    int chosen[MARK_MAX_THREATS];
    int32_t got[MARK_MAX_THREATS];
    EXPECT_EQ(MARK_solve(markers, values, 2, 3, chosen, got), 1900);
    EXPECT_EQ(chosen[0], 8);
    EXPECT_EQ(chosen[1], 7);
    // The other way round.
    int32_t values2[MARK_MAX_THREATS][MARK_MAX_CANDIDATES] = {{1000, 300, 100}, {1000, 900, 50}};
    int markers2[MARK_MAX_THREATS][MARK_MAX_CANDIDATES] = {{7, 8, 9}, {7, 9, 8}};
    EXPECT_EQ(MARK_solve(markers2, values2, 2, 3, chosen, got), 1900);
    EXPECT_EQ(chosen[0], 7);
    EXPECT_EQ(chosen[1], 9);
    // One candidate for two rows: no assignment.
    int one[MARK_MAX_THREATS][MARK_MAX_CANDIDATES] = {{4}, {4}};
    int32_t v1[MARK_MAX_THREATS][MARK_MAX_CANDIDATES] = {{10}, {20}};
    EXPECT_EQ(MARK_solve(one, v1, 2, 1, chosen, got), -1);
    // Three rows over two candidates cannot be solved either.
    int three[MARK_MAX_THREATS][MARK_MAX_CANDIDATES] = {{1, 2}, {1, 2}, {2, 1}};
    int32_t v3[MARK_MAX_THREATS][MARK_MAX_CANDIDATES] = {{5, 4}, {5, 4}, {5, 4}};
    EXPECT_EQ(MARK_solve(three, v3, 3, 2, chosen, got), -1);
}

class Marking : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(twoteams::setUp(actors));
        for (int t = 0; t < 2; t++)
            AI_teams[t].playerCount = AI_TEAM_PLAYERS;
        for (AIPlayer &p : AI_players)
            p.markTarget = p.markedBy = AI_NONE;
        AI_state.playState = PLAYSTATE_IN_PLAY;
        BALL_state.pos = WorldPos{0, 0, 0};
        // Everybody far up the pitch; the attackers (team 1) spread out.
        for (int i = 0; i < AI_PLAYERS; i++)
            put(i, -1500 + 130 * i, i < 11 ? -2600 : 2600);
        MARK_resetFreeEngager();
        RESTART_state.focusPoint[0] = RESTART_state.focusPoint[1] = WorldPos{};
    }
    void TearDown() override { twoteams::tearDown(actors); }
    void put(int player, int32_t x, int32_t z)
    {
        WorldPos p{x, 0, z};
        ACTOR_place(AI_players[player].actor, 1, &p);
    }
    int actors[AI_PLAYERS];
};

TEST_F(Marking, AStyle3PointLiesBetween64And256FromTheOpponent)
{
    for (int32_t z : {-2500, -1200, 0, 1500}) {
        put(15, 300, z);
        WorldPos q{};
        ASSERT_EQ(MARK_point(15, 3, &q), 1);
        const double d = std::hypot(q.x - 300.0, q.z - (double)z);
        EXPECT_GE(d, 63.0) << z;
        EXPECT_LE(d, 257.0) << z;
        // Goal-side: toward the goal team 1 attacks (negative z).
        EXPECT_LT(q.z, z) << z;
    }
}

TEST_F(Marking, ThreatsRankTheDangerousAndNeverTheHolder)
{
    // Three attackers near team 0's goal, one of them on the ball.
    put(13, -200, -2000);
    put(14, 200, -1900);
    put(15, 0, -2200);
    BALL_state.holder = 15;
    int list[MARK_MAX_THREATS];
    int32_t threats[MARK_MAX_THREATS];
    const int n = MARK_rankThreats(1, list, threats);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(list[0], 13); // nearer the goal than 14
    EXPECT_EQ(list[1], 14);
    EXPECT_GT(threats[0], threats[1]);
    for (int i = n; i < MARK_MAX_THREATS; i++)
        EXPECT_LT(threats[i], 1);
}

TEST_F(Marking, TwoCandidatesForThreeThreatsSolveTwoRows)
{
    put(13, -300, -2000);
    put(14, 300, -2000);
    put(16, 0, -2300);
    // Team 0 has its keeper and two defenders on the pitch.
    AI_teams[0].playerCount = 3;
    put(1, -250, -2200);
    put(2, 250, -2200);
    AI_state.playState = PLAYSTATE_STOPPED;
    MARK_assignTeam(0);
    EXPECT_EQ(AI_teams[0].markCount, 2);
    EXPECT_NE(AI_players[1].markTarget, AI_NONE);
    EXPECT_NE(AI_players[2].markTarget, AI_NONE);
    EXPECT_NE(AI_players[1].markTarget, AI_players[2].markTarget);
    EXPECT_EQ(MARK_getFreeEngager(), AI_NONE);
}

TEST_F(Marking, InPlayOneDefenderEngagesTheHolder)
{
    put(13, -300, -2000);
    put(14, 300, -1900);
    put(15, 0, -1500);
    BALL_state.holder = 15;
    BALL_state.pos = WorldPos{0, 0, -1500};
    put(6, 0, -1600); // the nearest, between the holder and the goal
    MARK_assignTeam(0);
    EXPECT_EQ(MARK_getFreeEngager(), 6);
    EXPECT_EQ(AI_players[6].markTarget, AI_NONE);
    EXPECT_EQ(AI_players[15].markedBy, AI_NONE) << "the holder is never marked";
    EXPECT_GE(AI_teams[0].markCount, 1);
}

} // namespace
