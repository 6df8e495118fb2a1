// The team frame: the search pass's chaser, the possession flag, the front
// runner's offside flag, the period-over drift and human control following
// the ball.
#include "match/rules/teamframe.h"

#include "match/actor.h"
#include "match/ai.h"
#include "match/ball.h"
#include "match/contact.h"
#include "match/pitch.h"
#include "match/player/ballrace.h"
#include "match/player/control.h"
#include "match/player/playeract.h"
#include "match/records.h"
#include "match/rng.h"
#include "match/rules/team.h"
#include "shell/options.h"

#include <gtest/gtest.h>

#include "tests/match/twoteams.h"

namespace {

// Runs the per-step team decisions on two hand-placed teams and checks the roles, flags and
// controllers they leave behind. The fixture builds one neutral state with both teams far from the
// centre; each test then moves the few players it needs, sets the ball and calls the team
// functions directly. All of it works on the global AI_teams, AI_players, BALL_state and AI_state,
// so tests with several cases must put back or overwrite what an earlier case changed.
class TeamFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test runs on half-built
        // teams.
        ASSERT_TRUE(twoteams::setUp(actors));
        for (int t = 0; t < 2; t++)
            AI_teams[t].playerCount = AI_TEAM_PLAYERS;
        // Team 0 lines up on z -2000 and team 1 on z 2000, with x running from -1500 in steps of
        // 140. A ball at the origin is therefore at least 2000 from everyone until a test moves a
        // player in.
        for (int i = 0; i < AI_PLAYERS; i++) {
            // Index 0 of each team gets position 0 and so counts as its keeper; the possession
            // cases rely on this for player 0.
            AI_players[i].position = AI_players[i].positionKey = AI_players[i].index == 0 ? 0 : 5;
            // Zero is a real player number, so links that point at nobody have to hold AI_NONE.
            AI_players[i].markTarget = AI_players[i].markedBy = AI_NONE;
            AI_players[i].setPieceSlot = AI_NONE;
            // Everybody far from the ball, spread across the pitch.
            put(i, -1500 + 140 * (i % AI_TEAM_PLAYERS), i < AI_TEAM_PLAYERS ? -2000 : 2000);
        }
        BALL_state.prevHolder = BALL_state.prevHolder2 = BALL_state.lastKicker = AI_NONE;
        AI_state.playState = PLAYSTATE_IN_PLAY;
        AI_state.kickerSlot = AI_NONE;
        TEAM_resetFrame();
        BALLRACE_reset();
        OPTIONS_init();
        CONTACT_resetPairCache();
    }
    void TearDown() override { twoteams::tearDown(actors); }
    void put(int player, int32_t x, int32_t z)
    {
        WorldPos p{x, 0, z};
        ACTOR_place(AI_players[player].actor, 1, &p);
    }
    // One search pass of the team.
    void think(int team)
    {
        // TEAM_decide runs the search for a team only while this flag names it; without this line
        // the roles would stay as they were.
        AI_state.teamOrderFlag = team;
        // Tests move players between passes, so pair results from the previous pass must not carry
        // over.
        CONTACT_resetPairCache();
        TEAM_decide(team);
    }
    int actors[AI_PLAYERS];
};

TEST_F(TeamFrame, ChaserIsKeptAgainstANearCandidate)
{
    struct Case {
        const char *what;
        int32_t apart; // the new nearest player's distance from the chaser
        bool replaced;
    } cases[] = {{"100 apart", 100, false}, {"200 apart", 200, true}};
    // The chaser stands 290 from the ball. With 100 apart, player 6 is at 190 and the chaser
    // stays; with 200 apart he is at 90 and takes over. Nearest-to-ball has no such margin and
    // names 6 both times.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BALL_state.pos = WorldPos{0, 0, 0};
        put(5, 0, 300);
        think(0);
        ASSERT_EQ(AI_teams[0].slots[ROLE_CHASER], 5);
        // Player 6 becomes nearest, c.apart from the chaser.
        put(5, 0, 290);
        put(6, 0, 290 - c.apart);
        think(0);
        EXPECT_EQ(AI_teams[0].slots[ROLE_CHASER], c.replaced ? 6 : 5);
        EXPECT_EQ(AI_teams[0].slots[ROLE_NEAREST_TO_BALL], 6);
        put(6, -1500 + 140 * 6, -2000);
        // Emptying the role lets the next case choose its chaser afresh instead of defending
        // player 6's claim from this one.
        AI_teams[0].slots[ROLE_CHASER] = AI_NONE;
    }
}

TEST_F(TeamFrame, PossessionFlagOnGainAndLoss)
{
    struct Case {
        const char *what;
        int player;
        int gained;
        int previousHolder;
        int frames;        // in his action
        // Index 0 is the team of the player concerned, as players 0 and 5 both belong to team 0.
        int before[2];     // both teams' flags before
        int after[2];
    } cases[] = {
        {"an outfield player gains", 5, 1, AI_NONE, 0, {0, 1}, {1, 0}},
        {"a keeper gains a loose ball with nobody before", 0, 1, AI_NONE, 0, {1, 1}, {0, 0}},
        {"a keeper gains from a previous holder", 0, 1, 15, 0, {1, 1}, {1, 0}},
        {"a keeper long in his action loses it", 0, 0, AI_NONE, 61, {0, 1}, {1, 1}},
        {"a keeper just in his action loses it", 0, 0, AI_NONE, 60, {0, 1}, {0, 1}},
        {"an outfield player loses it", 5, 0, AI_NONE, 100, {0, 1}, {0, 1}},
    };
    // The frame count matters for a keeper's loss: at 61 his own team's flag is set, at 60 nothing
    // changes, and an outfield player's loss changes nothing even at 100. On a keeper's gain the
    // previous holder decides whether his team's flag survives.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AI_teams[0].controlledPossession = c.before[0];
        AI_teams[1].controlledPossession = c.before[1];
        BALL_state.prevHolder = c.previousHolder;
        AI_players[c.player].frames = c.frames;
        TEAM_updatePossessionFlag(c.player, c.gained);
        EXPECT_EQ(AI_teams[0].controlledPossession, c.after[0]);
        EXPECT_EQ(AI_teams[1].controlledPossession, c.after[1]);
    }
}

TEST_F(TeamFrame, FrontRunnerOffsideNeedsTheOptionAndALooseOrOwnBall)
{
    // Team 0's front runner (10) beyond team 1's last defender (12).
    put(10, 0, 1500);
    put(12, 0, 1400);
    AI_teams[0].slots[ROLE_FRONT_RUNNER] = 10;
    AI_teams[1].slots[ROLE_LAST_DEFENDER] = 12;
    struct Case {
        const char *what;
        int offsides;
        int holder;
        int playState;
        bool set;
    } cases[] = {
        {"loose ball", 1, AI_NONE, PLAYSTATE_IN_PLAY, true},
        {"option off", 0, AI_NONE, PLAYSTATE_IN_PLAY, false},
        {"a team-mate holds it", 1, 7, PLAYSTATE_IN_PLAY, true},
        {"an opponent holds it", 1, 15, PLAYSTATE_IN_PLAY, false},
        {"he holds it", 1, 10, PLAYSTATE_IN_PLAY, false},
        {"a throw-in", 1, AI_NONE, PLAYSTATE_THROW_IN, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        OPTIONS_setOffsides(OPTIONS_getCurrent(), c.offsides);
        BALL_state.holder = c.holder;
        AI_state.playState = c.playState;
        // Cleared for each case, so a set bit can only come from the call below.
        AI_teams[0].flags = 0;
        TEAM_checkFrontRunnerOffside(0);
        EXPECT_EQ((AI_teams[0].flags & TEAMBIT_FRONT_RUNNER_OFFSIDE) != 0, c.set);
    }
    // Level with the last defender counts only for side 1's runners.
    OPTIONS_setOffsides(OPTIONS_getCurrent(), 1);
    BALL_state.holder = AI_NONE;
    AI_state.playState = PLAYSTATE_IN_PLAY;
    put(10, 0, 1400);
    AI_teams[0].flags = 0;
    TEAM_checkFrontRunnerOffside(0);
    EXPECT_FALSE(AI_teams[0].flags & TEAMBIT_FRONT_RUNNER_OFFSIDE);
    // The mirror image in team 0's half: team 1 attacks towards negative z, and here the same
    // level position does set the flag.
    put(20, 0, -1400);
    put(3, 0, -1400);
    AI_teams[1].slots[ROLE_FRONT_RUNNER] = 20;
    AI_teams[0].slots[ROLE_LAST_DEFENDER] = 3;
    AI_teams[1].flags = 0;
    TEAM_checkFrontRunnerOffside(1);
    EXPECT_TRUE(AI_teams[1].flags & TEAMBIT_FRONT_RUNNER_OFFSIDE);
}

TEST_F(TeamFrame, PeriodOverSendsOnePlayerAtATimeNeverTheOnlyOne)
{
    // A fixed seed makes the random draws, and so the result, repeatable.
    RNG_seed(7);
    AI_teams[0].flags |= TEAMBIT_PERIOD_OVER;
    AI_teams[0].playerCount = 1;
    for (int step = 0; step < 20; step++)
        TEAM_decide(0);
    EXPECT_NE(AI_players[0].action, ACTION_WAIT_PERIOD_END);

    AI_teams[0].playerCount = AI_TEAM_PLAYERS;
    int sent = 0;
    for (int step = 0; step < 40; step++)
        TEAM_decide(0);
    for (int i = 0; i < AI_TEAM_PLAYERS; i++)
        sent += AI_players[i].action == ACTION_WAIT_PERIOD_END;
    // Only a lower bound is checked, so the test does not hang on how many players the draws pick
    // in 40 calls.
    EXPECT_GT(sent, 1);
    for (int i = AI_TEAM_PLAYERS; i < AI_PLAYERS; i++)
        EXPECT_NE(AI_players[i].action, ACTION_WAIT_PERIOD_END) << "the other team plays on";
}

TEST_F(TeamFrame, HumanControlFollowsTheLooseBallUnlessHisManIsInFormation)
{
    // Team 0's human controls player 9, far from the loose ball; player 5
    // is nearest it.
    CONTROL_init();
    AI_players[9].controller = 0;
    CONTROL_setSlotPlayer(0, 9);
    AI_teams[0].humanControllers = 1;
    BALL_state.pos = WorldPos{0, 0, 0};
    put(5, 0, 100);
    // The formation case has to come first: it leaves control with player 9, which is the start
    // the second case needs. The other way round, control would already have passed to 5.
    for (bool formation : {true, false}) {
        SCOPED_TRACE(formation ? "in formation" : "taking position");
        AI_players[9].action = formation ? ACTION_FORMATION : ACTION_TAKE_POSITION;
        think(0);
        EXPECT_EQ(AI_teams[0].slots[ROLE_BALL_PLAYER], 5);
        // Controller 0 is the human's own slot, not an empty one; AI_NONE means no controller.
        EXPECT_EQ(AI_players[5].controller, formation ? AI_NONE : 0);
        EXPECT_EQ(AI_players[9].controller, formation ? 0 : AI_NONE);
    }
}

TEST_F(TeamFrame, HoofedBallIsNotAnAttack)
{
    // Both teams have a chaser; the ball was last under control in team
    // 0's half and is now well up the pitch.
    BALL_state.pos = WorldPos{0, 0, -1600};
    BALL_state.holder = AI_NONE;
    AI_state.playState = PLAYSTATE_STOPPED;
    TEAM_decide(0); // the reference point while the ball is dead
    AI_state.playState = PLAYSTATE_IN_PLAY;
    AI_teams[0].slots[ROLE_CHASER] = 5;
    AI_teams[1].slots[ROLE_CHASER] = 16;
    // The reference stays at z -1600 from the dead ball, so this ball is 10 beyond half of
    // halfLength from it. The later position is 10 short, which pins the limit between the two.
    BALL_state.pos = WorldPos{0, 0, -1600 + PITCH_geometry.halfLength / 2 + 10};
    EXPECT_FALSE(TEAM_isAttacking(0));
    EXPECT_TRUE(AI_teams[0].flags & TEAMBIT_CLEARED_FAR);
    // Not far enough: the flag goes again.
    BALL_state.pos = WorldPos{0, 0, -1600 + PITCH_geometry.halfLength / 2 - 10};
    // Called for its effect on the flag; the result is not checked here.
    TEAM_isAttacking(0);
    EXPECT_FALSE(AI_teams[0].flags & TEAMBIT_CLEARED_FAR);
}

TEST_F(TeamFrame, SearchPassAlternatesAndKeepsTheLastDefenders)
{
    BALL_state.pos = WorldPos{0, 0, 0};
    put(2, 0, -2500); // team 0's deepest outfield player
    // Team 1 attacks towards negative z, so -300 puts him well ahead of team-mates on 2000.
    put(19, 0, -300); // team 1's most advanced
    AI_state.teamOrderFlag = 1;
    TEAM_decide(0);
    TEAM_decide(1);
    EXPECT_EQ(AI_teams[0].slots[ROLE_LAST_DEFENDER], AI_NONE) << "team 0 did not think this step";
    EXPECT_EQ(AI_teams[1].slots[ROLE_FRONT_RUNNER], 19);
    // Handing the turn to team 0 lets its search run, although team 1 is now called first.
    AI_state.teamOrderFlag = 0;
    TEAM_decide(1);
    TEAM_decide(0);
    EXPECT_EQ(AI_teams[0].slots[ROLE_LAST_DEFENDER], 2);
}

} // namespace
