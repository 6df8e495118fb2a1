// Closing down and marking: the closing score, the keep-off distance, the
// press's first steps and the marker under human control.
#include <gtest/gtest.h>

#include <cmath>

#include "cmn/config.h"
#include "match/ai.h"
#include "match/aiattrib.h"
#include "match/player/press.h"
#include "match/player/tackle.h"
#include "match/rules/mark.h"
#include "tests/match/player/cpuworld.h"

namespace {

using cpuworld::World;

// Team 0's defender 4 presses team 1's forward 20, who has the ball.
class Press : public World {
protected:
    void SetUp() override
    {
        World::SetUp();
        lineUp(0, {0, 4, 5});
        lineUp(1, {11, 20});
        put(0, 0, -2600);
        put(11, 0, 2600, 512);
        TACKLE_initAnimIds();
    }
    // A player `distance` from the origin (where the ball is), on the
    // heading `from` seen from the ball.
    void around(int player, int32_t distance, int from)
    {
        const double a = from * 2 * M_PI / 1024;
        put(player, (int32_t)std::lround(distance * std::sin(a)), (int32_t)std::lround(distance * std::cos(a)));
    }
    void ballAtOrigin(int holder)
    {
        const WorldPos o{0, 0, 0};
        BALL_place(&o, 0);
        BALL_state.holder = holder;
    }
};

TEST_F(Press, TheClosingScore)
{
    struct Case {
        const char *what;
        int32_t dP, dO;
        int fromP, fromO; // where each stands, seen from the ball
        int holderAction;
        uint32_t possession;
        bool running;
        int32_t d;
        int score;
    } cases[] = {
        {"the holder tackling", 100, 50, 0, 330, ACTION_TACKLE, 200, false, 100, 0},
        {"possession 59 ticks, no kick started", 100, 50, 0, 330, ACTION_BALL_CARRIER, 59, false, 100, 0},
        {"a skill move", 100, 50, 0, 330, ACTION_SKILL_MOVE, 200, false, 100, 200},
        {"dP 20", 20, 50, 0, 330, ACTION_BALL_CARRIER, 200, false, 20, 200},
        {"dP 40, dO 60", 40, 60, 0, 512, ACTION_BALL_CARRIER, 200, false, 40, 204},
        {"f below 64", 100, 50, 0, 40, ACTION_BALL_CARRIER, 200, false, 100, 50},
        {"both running, m 80", 100, 50, 0, 330, ACTION_BALL_CARRIER, 200, true, 100, 165},
    };
    for (const Case &c : cases) {
        ballAtOrigin(20);
        around(4, c.dP, c.fromP);
        around(20, c.dO, c.fromO);
        AI_players[20].action = c.holderAction;
        AI_players[20].tackle.kind = 0;
        AI_players[20].frames = 5;
        AI_state.possessionTicks = c.possession;
        AI_players[4].actionScratch = 1;
        if (c.running) {
            // The presser's heading to the ball (512) is 80 off the
            // reverse of the holder's travel.
            ACTOR_setVelocity(AI_players[20].actor, 5 * FIXED_ONE, 80);
            ACTOR_setVelocity(AI_players[4].actor, 5 * FIXED_ONE, 512);
        } else {
            ACTOR_setVelocity(AI_players[20].actor, 0, 0);
            ACTOR_setVelocity(AI_players[4].actor, 0, 0);
        }
        EXPECT_EQ(PRESS_closeScore(4, 20, c.d), c.score) << c.what;
        if (c.holderAction == ACTION_SKILL_MOVE) {
            EXPECT_EQ(AI_players[4].actionScratch, 0) << "the first approach is over";
        }
    }
}

TEST_F(Press, TheKeepOffBoundsInTheirOrder)
{
    struct Case {
        int32_t C, d, D;
    } cases[] = {{288, 100, 144}, {288, 300, 288}, {288, 200, 200}, {96, 150, 96}, {96, 100, 144}};
    for (const Case &c : cases)
        EXPECT_EQ(PRESS_keepOffDistance(c.C, 1000, 1000 + c.C - c.d), c.D) << c.C << " " << c.d;
}

TEST_F(Press, TheShippedCoverDistancesAreYards)
{
    const int32_t expected[3] = {288, 240, 192};
    for (int level = 0; level < 3; level++)
        EXPECT_EQ(AI_getDifficultyRow(level)->coverDist * 48, expected[level]) << level;
}

TEST_F(Press, APresserWhoIsNeitherEngagerNorLastDefenderLeaves)
{
    ballAtOrigin(20);
    put(20, 0, 0);
    put(4, 0, -100);
    settle();
    MARK_resetFreeEngager();
    AI_teams[0].slots[ROLE_LAST_DEFENDER] = 5;
    PLAYER_setAction(4, ACTION_PRESS, 1, 1, 0, 0);
    EXPECT_NE(AI_players[4].action, ACTION_PRESS);
    // The last defender presses.
    AI_teams[0].slots[ROLE_LAST_DEFENDER] = 4;
    PLAYER_setAction(4, ACTION_PRESS, 1, 1, 0, 0);
    EXPECT_EQ(AI_players[4].action, ACTION_PRESS);
    EXPECT_EQ(AI_players[4].subStep, 1);
    EXPECT_EQ(AI_players[4].actionScratch, 1) << "the first approach, inside the ring";
    // Outside play the press ends.
    AI_state.playState = PLAYSTATE_THROW_IN;
    PLAYER_runHandler(4);
    EXPECT_NE(AI_players[4].action, ACTION_PRESS);
}

// The presser's row goes in at every chance (aggression 1) or never (0);
// the next test reads the ini's rows again.
void setTacklingAggression(const char *value)
{
    for (const char *key : {"AM_CPU_TACKLING_AGGR", "PR_CPU_TACKLING_AGGR", "WC_CPU_TACKLING_AGGR"})
        CONFIG_settext(key, value);
    AI_readDifficultyTable();
}

TEST_F(Press, NoTackleFromInsideTheFirstRingAndNoScoreOnTheFirstFrame)
{
    setTacklingAggression("1.0");
    ballAtOrigin(20);
    put(20, 0, 0, 512);
    put(4, 0, -60);
    settle();
    AI_teams[0].slots[ROLE_LAST_DEFENDER] = 4;
    AI_state.possessionTicks = 200;
    // Starting inside the keep-off ring: no tackle while the first approach lasts.
    PLAYER_setAction(4, ACTION_PRESS, 1, 1, 0, 0);
    EXPECT_EQ(AI_players[4].action, ACTION_PRESS);
    // Once out of the ring, nearer the ball than the holder: a tackle on
    // the frame the score is not yet asked.
    AI_players[4].actionScratch = 0;
    AI_players[4].frames = 0;
    put(4, 0, 12);
    PLAYER_runHandler(4);
    EXPECT_EQ(AI_players[4].action, ACTION_TACKLE);
}

// With no tackling aggression the presser holds back where he would have
// tackled, and cannot tackle until the hold-back has passed.
TEST_F(Press, APresserWithoutAggressionHoldsBack)
{
    setTacklingAggression("0.0");
    ballAtOrigin(20);
    put(20, 0, 0, 512);
    put(4, 0, -60);
    settle();
    AI_teams[0].slots[ROLE_LAST_DEFENDER] = 4;
    AI_state.possessionTicks = 200;
    PLAYER_setAction(4, ACTION_PRESS, 1, 1, 0, 0);
    AI_players[4].actionScratch = 0;
    AI_players[4].frames = 0;
    put(4, 0, 12);
    PLAYER_runHandler(4);
    EXPECT_EQ(AI_players[4].action, ACTION_PRESS);
    EXPECT_GT(AI_players[4].tackle.retackleFrame, (int32_t)AI_getFrameCount());
    EXPECT_EQ(TACKLE_start(4, TACKLE_STANDING), 0);
}

TEST_F(Press, AHumanMarkerFormsUpAtOnce)
{
    AI_players[5].controller = 0;
    AI_players[5].markTarget = 20;
    PLAYER_setAction(5, ACTION_MARK, 1, 1, 0, 0);
    EXPECT_EQ(AI_players[5].action, ACTION_FORMATION);
}

} // namespace
