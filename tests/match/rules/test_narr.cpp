// The narrative tracker: possession and the story state from the events,
// the challenge and shot points, the result points and the merit queries.
#include "match/rules/narr.h"

#include "data/matchsetup.h"
#include "match/ball.h"
#include "match/aimatch.h"
#include "match/records.h"
#include "match/rules/shootout.h"
#include "match/stats.h"
#include "shell/event.h"
#include "shell/options.h"

#include <gtest/gtest.h>

#include "tests/match/twoteams.h"

#include <cstring>

namespace {

// The fixture sets up two full teams and connects the tracker to the events. Tests then drive it
// with posted events or direct NARR calls and read back NARR_state, the getters and the merit
// points. Players 0 to 10 form team 0 and the next eleven team 1, while points are kept by team
// and slot, so player 15 appears as team 1, slot 4. Clock, ball and score are globals that a test
// writes by hand before the call that reads them.
class Narrative : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(twoteams::setUp(actors));
        OPTIONS_init();
        // With 16 in the squad, slots 11 to 15 are the bench and slot 20 is unused; the result and
        // best-player tests depend on that split.
        for (int t = 0; t < 2; t++) {
            AI_teams[t].playerCount = AI_TEAM_PLAYERS;
            MATCHSETUP_sides[t].onPitch = AI_TEAM_PLAYERS;
            MATCHSETUP_sides[t].squadCount = 16;
        }
        STATS_reset();
        std::memset(&SHOOTOUT_state, 0, sizeof SHOOTOUT_state);
        AI_state.playState = PLAYSTATE_IN_PLAY;
        for (int i = 0; i < AI_PLAYERS; i++)
            put(i, 0, i < AI_TEAM_PLAYERS ? -300 : 300);
        // Subscribing comes last, so the handlers attach to cleared events and a cleared tracker.
        EVENT_reset();
        NARR_reset();
        NARR_subscribe();
    }
    void TearDown() override
    {
        EVENT_reset();
        // The set-up wrote player counts into these global sides, so they are emptied for the next
        // test.
        MATCHSETUP_sides[0] = MATCHSETUP_sides[1] = MatchTeam{};
        twoteams::tearDown(actors);
    }
    void put(int player, int32_t x, int32_t z)
    {
        WorldPos p{x, 0, z};
        ACTOR_place(AI_players[player].actor, 1, &p);
    }
    static void post(int id, int32_t player)
    {
        // The player goes in the first word and the other five are zero.
        int32_t w[6] = {player};
        EVENT_post(id, w, sizeof w);
    }
    int actors[AI_PLAYERS] = {};
};

TEST_F(Narrative, PossessionAndTheStoryStateFollowTheEvents)
{
    // A gain during play moves the story from 10 to 11 and keeps the 10 as the previous state.
    NARR_setState(10);
    post(EVENT_POSSESSION_GAINED, 4);
    EXPECT_EQ(NARR_getState(), 11);
    EXPECT_EQ(NARR_getPrevState(), 10);
    EXPECT_EQ(NARR_state.possessor, 4);

    // The holder counts from his second step on.
    BALL_state.holder = 4;
    // Three frames of 3 ticks give 6, not 9, because the frame that first sees the holder adds
    // nothing.
    AI_clock.ticksThisFrame = 3;
    NARR_frame();
    EXPECT_EQ(NARR_getHolder(), AI_NONE);
    NARR_frame();
    NARR_frame();
    EXPECT_EQ(NARR_getHolder(), 4);
    EXPECT_EQ(NARR_getPossessionTicks(), 6u);

    // The event moves the possessor to prevPossessor at once, but the holder follows BALL_state
    // and changes only in the next frame. That one frame also puts its 3 ticks into groundTicks.
    post(EVENT_POSSESSION_LOST, 4);
    EXPECT_EQ(NARR_state.possessor, AI_NONE);
    EXPECT_EQ(NARR_state.prevPossessor, 4);
    BALL_state.holder = AI_NONE;
    NARR_frame();
    EXPECT_EQ(NARR_getHolder(), AI_NONE);
    EXPECT_EQ(NARR_getPossessionTicks(), 0u);
    EXPECT_EQ(NARR_state.groundTicks, 3u);

    // A gain outside play keeps the story state; the kick-off resets the
    // story but not the possessors.
    post(EVENT_AERIAL, 0);
    // The aerial event set the story to 1 while play was on, so finding 1 after the gain shows
    // that the gain left it alone.
    AI_state.playState = PLAYSTATE_THROW_IN;
    post(EVENT_POSSESSION_GAINED, 15);
    EXPECT_EQ(NARR_getState(), 1);
    post(EVENT_KICK_AIM, 15);
    EXPECT_EQ(NARR_state.shotFlag, 1);
    post(EVENT_KICKOFF_TAKER, 15);
    EXPECT_EQ(NARR_getState(), 0);
    EXPECT_EQ(NARR_state.shotFlag, 0);
    EXPECT_EQ(NARR_state.possessor, 15);
}

TEST_F(Narrative, WallMarksLastUntilTheNextKick)
{
    AI_state.playState = PLAYSTATE_FREE_KICK;
    post(EVENT_WALL_FORMED, 13);
    post(EVENT_WALL_FORMED, 14);
    EXPECT_TRUE(NARR_isInWall(13));
    EXPECT_TRUE(NARR_isInWall(14));
    // Word 0 is the kicker and word 2 the kind of kick.
    int32_t kick[7] = {3, 0, 2};
    EVENT_post(EVENT_KICK_MADE, kick, sizeof kick);
    EXPECT_TRUE(NARR_isInWall(13)) << "the free kick itself keeps the wall";
    EXPECT_EQ(NARR_state.lastKicker, 3);
    EXPECT_EQ(NARR_state.lastKickKind, 2);
    // A new wall clears the old marks.
    AI_state.playState = PLAYSTATE_IN_PLAY;
    // The same kick is posted again, so the change of play state alone decides that the marks go.
    EVENT_post(EVENT_KICK_MADE, kick, sizeof kick);
    EXPECT_FALSE(NARR_isInWall(13));
    AI_state.playState = PLAYSTATE_FREE_KICK;
    post(EVENT_WALL_FORMED, 15);
    EXPECT_FALSE(NARR_isInWall(14));
    EXPECT_TRUE(NARR_isInWall(15));
}

// The first argument is the loser, who is charged on counter B, and the second the winner, who is
// paid on counter A.
TEST_F(Narrative, ChallengePoints)
{
    // Two challenges between team-mates: 60 off the winner's counter A.
    NARR_scoreChallenge(3, 4, 100);
    NARR_scoreChallenge(3, 4, 100);
    EXPECT_EQ(NARR_getPoints(0, 4, NARR_COUNTER_A), -60);

    struct Case {
        const char *name;
        int story, situation;
        int speed; // whole units per tick
        int32_t ballY, distance, winnerZ;
        int32_t loser, winner;
    };
    // The rows differ in few inputs so that each limit shows. With the winner at z 1500 and speed
    // 10, distances 100, 1000 and 1700 pay 12, 14 and 16; at distance 100, speeds 10, 21 and 30
    // pay the same three amounts.
    const Case cases[] = {
        {"aerial", 1, 0, 30, 0, 100, 0, -7, 16},
        {"after a path mark", 0, 2, 30, 0, 100, 0, -5, 16},
        {"slow and low", 0, 0, 5, 10, 100, 0, -9, 12},
        {"far run", 0, 0, 10, 100, 1700, 1500, -9, 16},
        {"outside his attacking third", 0, 0, 10, 100, 100, 0, -9, 16},
        {"middle distance", 0, 0, 10, 100, 1000, 1500, -7, 14},
        {"fast ball", 0, 0, 21, 100, 100, 1500, -7, 14},
        {"short", 0, 0, 10, 100, 100, 1500, -9, 12},
        {"very fast", 0, 0, 30, 100, 100, 1500, -7, 16},
    };
    for (const Case &c : cases) {
        // The reset must precede the two assignments below, which it would otherwise wipe, and it
        // keeps one row's points out of the next.
        NARR_reset();
        NARR_state.story = c.story;
        NARR_state.situation = c.situation;
        BALL_state.groundSpeed = c.speed << 16;
        BALL_state.pos.y = c.ballY;
        BALL_state.peakHeight = c.ballY;
        put(4, 0, c.winnerZ);
        NARR_scoreChallenge(15, 4, c.distance);
        EXPECT_EQ(NARR_getPoints(1, 4, NARR_COUNTER_B), c.loser) << c.name;
        EXPECT_EQ(NARR_getPoints(0, 4, NARR_COUNTER_A), c.winner) << c.name;
    }

    // Two goals to his name and a level score late in the second half.
    NARR_reset();
    // Height 100 and the winner at z 1500 are left from the last row, so the base is again its 16;
    // the goals and the late level score add 15 together. The score is level because only the
    // player's own goals are set.
    BALL_state.groundSpeed = 30 << 16;
    STATS_match.teams[0].squad[4].goals = 2;
    AI_clock.periodIndex = 1;
    AI_clock.periodLength = 2700;
    AI_clock.periodSeconds = 2000;
    NARR_scoreChallenge(15, 4, 100);
    EXPECT_EQ(NARR_getPoints(0, 4, NARR_COUNTER_A), 16 + 5 + 10);
    // No points go to nobody.
    NARR_scoreChallenge(AI_NONE, 4, 100);
    // With no winner the loser is not charged either, so his -7 from the previous challenge
    // stands.
    NARR_scoreChallenge(15, AI_NONE, 100);
    EXPECT_EQ(NARR_getPoints(1, 4, NARR_COUNTER_B), -7);
}

TEST_F(Narrative, ShotPoints)
{
    struct Case {
        int kind, outcome;
        int32_t shooter, other;
    };
    // For kind 2 the outcome sets the amounts: 2, 1 and 0 give the shooter 7, 6 and 5, and the
    // other player 3, 2 and 0. Player 11, the other one, is team 1's keeper in slot 0.
    const Case cases[] = {{2, 2, 7, 3}, {2, 1, 6, 2}, {2, 0, 5, 0}, {5, 0, 3, 2}, {8, 0, 3, 0},
                          {0, 0, 4, 3}, {7, 1, 4, 3}, {9, 0, 0, 0}};
    for (const Case &c : cases) {
        NARR_reset();
        NARR_scoreShot(c.kind, 9, 11, c.outcome);
        EXPECT_EQ(NARR_getPoints(0, 9, NARR_COUNTER_B), c.shooter) << c.kind << " " << c.outcome;
        EXPECT_EQ(NARR_getPoints(1, 0, NARR_COUNTER_A), c.other) << c.kind << " " << c.outcome;
    }
    // Late in extra time the shooter gets 7 more, except for a kind without
    // the bonus.
    AI_clock.periodIndex = 2;
    NARR_reset();
    NARR_scoreShot(0, 9, 11, 0);
    NARR_scoreShot(5, 9, 11, 0);
    // Kind 0 brings 4 plus the bonus of 7, and kind 5 only its 3, making 14.
    EXPECT_EQ(NARR_getPoints(0, 9, NARR_COUNTER_B), 4 + 7 + 3);
}

TEST_F(Narrative, ResultPointsGoToTheKeeperAndTheLeadingSide)
{
    OPTIONS_setHalfMinutes(OPTIONS_getCurrent(), 45);
    STATS_match.score[0] = 1;
    // A substitute who came on has played; one on the bench has not.
    STATS_match.teams[0].squad[12].cardFlags = CARDFLAG_SUBSTITUTED;
    // Points go by squad row, not by place in the team: with player 5 on row 12, row 12 earns the
    // 5 points and row 5 none.
    AI_players[5].squadRow = 12;
    // Without a stored result nothing is given.
    EVENT_post(EVENT_RESULT_CONTINUES, nullptr, 0);
    EXPECT_EQ(NARR_getPoints(0, 0, NARR_COUNTER_B), 0);

    AI_clock.clockFlags |= CLOCKFLAG_MATCH_OVER;
    EVENT_post(EVENT_RESULT_CONTINUES, nullptr, 0);
    EXPECT_EQ(NARR_getPoints(0, 0, NARR_COUNTER_B), 30);
    EXPECT_EQ(NARR_getPoints(1, 0, NARR_COUNTER_B), 0) << "the other keeper conceded";
    // The keeper's 5 here is separate from his 30, which sits on counter B.
    for (int slot : {0, 1, 4, 10, 12})
        EXPECT_EQ(NARR_getPoints(0, slot, NARR_COUNTER_A), 5) << slot;
    EXPECT_EQ(NARR_getPoints(0, 5, NARR_COUNTER_A), 0) << "off the pitch";
    EXPECT_EQ(NARR_getPoints(0, 13, NARR_COUNTER_A), 0) << "on the bench";
    EXPECT_EQ(NARR_getPoints(1, 4, NARR_COUNTER_A), 0);
}

TEST_F(Narrative, WhoLeadsAndTheBestPlayers)
{
    // 2 means level; otherwise the result is the leading team's number.
    EXPECT_EQ(NARR_whoLeads(), 2);
    STATS_match.score[1] = 2;
    EXPECT_EQ(NARR_whoLeads(), 1);
    // In a shoot-out only its goals count.
    AI_clock.periodKind = PERIOD_SHOOTOUT;
    // Team 1 still leads the match 2-0, so an answer of 0 can only come from these goals.
    SHOOTOUT_state.goals[0] = 4;
    SHOOTOUT_state.goals[1] = 3;
    EXPECT_EQ(NARR_whoLeads(), 0);

    // Nobody at 0 or more: the outputs stay as given.
    for (int t = 0; t < 2; t++)
        for (int s = 0; s < NARR_SQUAD; s++)
            NARR_state.merit[t][s][NARR_COUNTER_A] = NARR_state.merit[t][s][NARR_COUNTER_B] = -1;
    // 7 is no valid team, so an untouched output is easy to tell.
    int team = 7, slot = 7;
    NARR_getTopPlayer(&team, &slot);
    NARR_getBestPlayer(&team, &slot);
    EXPECT_EQ(team, 7);
    EXPECT_EQ(slot, 7);

    // Ties go to the later slot; an unused squad slot never counts; the
    // outfield search leaves out the keepers.
    NARR_addPoints(1, NARR_COUNTER_A, 3);
    // One point lifts both players from -1 to 0, which is just enough to count. This one is team
    // 1's slot 3, the later of the two, and wins the tie.
    NARR_addPoints(1, NARR_COUNTER_A, 3 + AI_TEAM_PLAYERS);
    NARR_state.merit[0][20][NARR_COUNTER_A] = 50;
    NARR_getTopPlayer(&team, &slot);
    EXPECT_EQ(team, 1);
    EXPECT_EQ(slot, 3);
    // The keeper's 40 wins the full search, while the outfield search passes over slot 0 and finds
    // the 30.
    NARR_state.merit[1][0][NARR_COUNTER_B] = 40;
    NARR_state.merit[0][6][NARR_COUNTER_B] = 30;
    NARR_getTopOutfieldPlayer(&team, &slot);
    EXPECT_EQ(team, 0);
    EXPECT_EQ(slot, 6);
    NARR_getBestPlayer(&team, &slot);
    EXPECT_EQ(team, 1);
    EXPECT_EQ(slot, 0);
}

TEST_F(Narrative, AChanceOnGoal)
{
    // Team 0 attacks +z: 9 in the attacking third, 15 in the box, central.
    put(9, 0, 1600);
    put(15, 100, 2100);
    // This is the accepted case, and the ones below each spoil one condition. The player is moved
    // back to x 100 before the shot flag is set, so the flag alone explains the last refusal.
    EXPECT_EQ(NARR_isChanceOnGoal(9, 1100, 15), 1);
    EXPECT_EQ(NARR_isChanceOnGoal(9, 1000, 15), 0) << "too near";
    EXPECT_EQ(NARR_isChanceOnGoal(9, 1100, AI_NONE), 0);
    put(15, 500, 2100);
    EXPECT_EQ(NARR_isChanceOnGoal(9, 1100, 15), 0) << "wide";
    put(15, 100, 2100);
    NARR_setShotFlag(9);
    EXPECT_EQ(NARR_isChanceOnGoal(9, 1100, 15), 0) << "a shot is on its way";
}

} // namespace
