// Match statistics: cards, goals with their log, forfeits and territory.
#include "match/stats.h"

#include "cmn/config.h"
#include "data/matchsetup.h"
#include "match/pitch.h"
#include "match/records.h"
#include "shell/options.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Feeds match events to the statistics module and checks the totals, per-player records and logs
// it keeps in the global STATS_match. Players are numbered 0 to 21 across both teams, while
// records are addressed by team and squad index, so many checks rest on that mapping: player 13 is
// team 1, squad 2. Some results also depend on the global play state, period kind and player
// counts, which the tests set before the call. The fixture clears all of this and resets the
// statistics last, once the squad sizes are known.
alignas(16) uint8_t configBlock[0x12000];

class Stats : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CONFIG_init(400, configBlock, sizeof configBlock));
        OPTIONS_init();
        OPTIONS_setDefaults(OPTIONS_getCurrent(), 0);
        std::memset(AI_players, 0, sizeof AI_players);
        std::memset(AI_teams, 0, sizeof AI_teams);
        std::memset(&AI_state, 0, sizeof AI_state);
        std::memset(&AI_clock, 0, sizeof AI_clock);
        for (int p = 0; p < AI_PLAYERS; p++) {
            AI_players[p].team = p / AI_TEAM_PLAYERS;
            AI_players[p].index = p % AI_TEAM_PLAYERS;
            // The squad row equals the index within the team, which lets the tests work out a
            // player's record as his number minus 11 for team 1.
            AI_players[p].squadRow = AI_players[p].index;
        }
        AI_teams[0].side = 0;
        AI_teams[1].side = 1;
        AI_teams[0].playerCount = AI_teams[1].playerCount = 11;
        for (MatchTeam &side : MATCHSETUP_sides)
            side.squadCount = 16;
        // The reset numbers only as many squad rows as squadCount gives, so it has to follow the
        // loop above. With 16 in the squad, rows 0 to 15 are numbered and row 16 stays 0.
        STATS_reset();
    }
    void TearDown() override { CONFIG_shutdown(); }
    // Returns a reference into the live statistics, so each check sees the state after the latest
    // call.
    static SquadMatchRec &rec(int team, int i) { return STATS_match.teams[team].squad[i]; }
};

TEST_F(Stats, ResetNumbersTheSquads)
{
    EXPECT_EQ(rec(1, 15).squadIndex, 15);
    EXPECT_EQ(rec(0, 7).squadIndex, 7);
    EXPECT_EQ(rec(0, 16).squadIndex, 0);
}

TEST_F(Stats, SecondYellowSendsOff)
{
    STATS_addCard(0, 4, CARD_YELLOW);
    EXPECT_EQ(rec(0, 4).cardFlags, CARDFLAG_BOOKED);
    STATS_addCard(0, 4, CARD_YELLOW);
    // The flags are compared as a whole: the second yellow replaces the booked flag rather than
    // adding to it, and ends in the same state as a straight red.
    EXPECT_EQ(rec(0, 4).cardFlags, CARDFLAG_SENT_OFF | CARDFLAG_DISMISSAL_RECORDED);
    STATS_addCard(1, 2, CARD_RED);
    EXPECT_EQ(rec(1, 2).cardFlags, CARDFLAG_SENT_OFF | CARDFLAG_DISMISSAL_RECORDED);
    STATS_addCard(1, 30, CARD_RED); // no such squad player: nothing
    STATS_addCard(3, 1, CARD_RED);
}

TEST_F(Stats, BookingLogKeepsTheLatestTwenty)
{
    for (int i = 0; i < 25; i++)
        STATS_addBooking(i & 1, (i & 1) * 11 + i % 11, i == 24, 100 + i);
    // Team totals count all 25 bookings, 13 on even and 12 on odd turns, although the log holds
    // only 20. The five oldest drop out, so the first entry left is i = 5 with time 105.
    EXPECT_EQ(STATS_match.teams[0].bookings, 13);
    EXPECT_EQ(STATS_match.teams[1].bookings, 12);
    EXPECT_EQ(STATS_match.bookingLogCount, STATS_BOOKING_LOG);
    EXPECT_EQ(STATS_match.bookingLog[0].time, 105);
    const BookingLogEntry &last = STATS_match.bookingLog[STATS_BOOKING_LOG - 1];
    EXPECT_EQ(last.time, 124);
    EXPECT_EQ(last.flags, BOOKFLAG_SENT_OFF); // team 0, sent off
    EXPECT_EQ(last.squadIndex, 24 % 11);
}

TEST_F(Stats, GoalsScoreLogAndCount)
{
    STATS_addGoal(1, 13, 0, 1, 600, 1); // team 1's player 13 (squad 2), a penalty
    EXPECT_EQ(STATS_match.score[1], 1);
    ASSERT_EQ(STATS_match.goalLogCount, 1);
    EXPECT_EQ(STATS_match.goalLog[0].flags, GOALFLAG_TEAM | GOALFLAG_EXTRA);
    EXPECT_EQ(STATS_match.goalLog[0].squadIndex, 2);
    EXPECT_EQ(STATS_match.goalLog[0].time, 600);
    EXPECT_EQ(rec(1, 2).goals, 1);

    // An own goal by team 0's player 3 counts for team 1.
    STATS_addGoal(0, 3, 1, 0, 700, 1);
    EXPECT_EQ(STATS_match.score[0], 0);
    EXPECT_EQ(STATS_match.score[1], 2);
    EXPECT_EQ(rec(0, 3).ownGoals, 1);
    // The log entry names the side of the player who put the ball in, team 0 here, and not the
    // side that gains the goal; hence no team flag.
    EXPECT_EQ(STATS_match.goalLog[1].flags, GOALFLAG_OWN_GOAL);

    // The rules' own attribution: team 0 scores through team 1's own goal,
    // which another player of team 0 is credited with as well.
    AI_state.goalScorer = 5;
    AI_state.ownGoalPlayer = 16;
    // With a last argument of 0 the first argument is the side that gains the goal and the players
    // come from AI_state. With 1, as above, it is the side of the player passed in. Player 16 is
    // team 1's squad 5, so the team flag tells him from scorer 5 of team 0.
    STATS_addGoal(0, 0, 1, 0, 800, 0);
    EXPECT_EQ(STATS_match.score[0], 1);
    EXPECT_EQ(rec(1, 5).ownGoals, 1);
    EXPECT_EQ(rec(0, 5).goals, 1);
    EXPECT_EQ(STATS_match.goalLog[2].flags, GOALFLAG_TEAM | GOALFLAG_OWN_GOAL);
    EXPECT_EQ(STATS_match.goalLog[2].squadIndex, 5);
}

TEST_F(Stats, ShootOutGoalsAreLoggedNotScored)
{
    // A period kind of 3 is the shoot-out: goals reach the log with their own flag but change
    // neither the score nor the player's tally.
    AI_clock.periodKind = 3;
    STATS_addGoal(0, 9, 0, 0, 7200, 1);
    STATS_addGoal(1, 20, 0, 0, 7200, 1);
    EXPECT_EQ(STATS_match.score[0], 0);
    EXPECT_EQ(STATS_match.score[1], 0);
    ASSERT_EQ(STATS_match.goalLogCount, 2);
    EXPECT_EQ(STATS_match.goalLog[0].flags, GOALFLAG_SHOOTOUT);
    EXPECT_EQ(STATS_match.goalLog[1].flags, GOALFLAG_SHOOTOUT | GOALFLAG_TEAM);
    EXPECT_EQ(rec(0, 9).goals, 0);
}

TEST_F(Stats, GoalLogDropsTheOldest)
{
    for (int i = 0; i < STATS_GOAL_LOG + 3; i++)
        STATS_addGoal(0, 1, 0, 0, i, 1);
    EXPECT_EQ(STATS_match.goalLogCount, STATS_GOAL_LOG);
    // Times run from 0 to STATS_GOAL_LOG + 2, so dropping three entries leaves 3 as the oldest.
    // The score still counts every goal.
    EXPECT_EQ(STATS_match.goalLog[0].time, 3);
    EXPECT_EQ(STATS_match.goalLog[STATS_GOAL_LOG - 1].time, STATS_GOAL_LOG + 2);
    EXPECT_EQ(STATS_match.score[0], STATS_GOAL_LOG + 3);
}

TEST_F(Stats, ForfeitIsNilTwoWhateverTheScore)
{
    STATS_addGoal(1, 12, 0, 0, 100, 1);
    STATS_addGoal(1, 12, 0, 0, 200, 1);
    STATS_addGoal(1, 12, 0, 0, 300, 1);
    STATS_addGoal(0, 2, 0, 0, 400, 1);
    // The argument is the side that forfeits. The result replaces the score and also wipes the
    // goal log and the players' goals.
    STATS_awardForfeit(1);
    EXPECT_EQ(STATS_match.score[1], 0);
    EXPECT_EQ(STATS_match.score[0], 2);
    EXPECT_EQ(STATS_match.goalLogCount, 0);
    EXPECT_EQ(rec(1, 1).goals, 0);
    EXPECT_EQ(rec(0, 2).goals, 0);
    // Team 1 was set up with eleven players, so it is the forfeit that makes it count as reduced;
    // team 0 needs its player count lowered first.
    EXPECT_TRUE(STATS_isTeamReduced(1));
    EXPECT_FALSE(STATS_isTeamReduced(0));
    AI_teams[0].playerCount = 6;
    EXPECT_TRUE(STATS_isTeamReduced(0));
}

TEST_F(Stats, FoulsAndOffsides)
{
    FoulReport report{14, 2};
    STATS_addFoul(&report);
    EXPECT_EQ(rec(1, 3).fouls, 1);
    EXPECT_EQ(rec(0, 2).fouled, 1);
    EXPECT_EQ(STATS_match.teams[1].fouls, 1);
    // A foul without a known victim is dropped whole: the offender's team total stays at 1 too.
    FoulReport unknown{14, -1};
    STATS_addFoul(&unknown);
    STATS_addFoul(nullptr);
    EXPECT_EQ(STATS_match.teams[1].fouls, 1);
    STATS_addOffside(9);
    EXPECT_EQ(rec(0, 9).offsides, 1);
    EXPECT_EQ(STATS_match.teams[0].offsides, 1);
}

TEST_F(Stats, TerritoryByThird)
{
    ASSERT_TRUE(PITCH_init(PITCH_STANDARD_WIDTH, PITCH_STANDARD_LENGTH));
    // The sign of the stored line is removed so that t and -t mark the two edges of the middle
    // third.
    int32_t t = PITCH_geometry.thirdLineZ[1] < 0 ? -PITCH_geometry.thirdLineZ[1] : PITCH_geometry.thirdLineZ[1];
    AI_state.playState = PLAYSTATE_IN_PLAY;
    // Each call adds a different number of ticks, so time booked to the wrong third or team shows
    // up in the totals.
    STATS_addTerritoryTime(2, 0, t);        // middle (the line belongs to it)
    STATS_addTerritoryTime(3, 0, -t - 1);   // team 0 defends the negative end
    STATS_addTerritoryTime(5, 0, t + 1);
    STATS_addTerritoryTime(7, 1, t + 1);    // team 1's own end
    STATS_addTerritoryTime(9, 2, 0);        // nobody in possession: ignored
    AI_state.playState = PLAYSTATE_THROW_IN;
    STATS_addTerritoryTime(11, 0, 0);       // not in play
    const TeamStats &a = STATS_match.teams[0], &b = STATS_match.teams[1];
    EXPECT_EQ(a.middleThirdTicks, 2);
    EXPECT_EQ(a.defenceThirdTicks, 3);
    EXPECT_EQ(a.attackThirdTicks, 5);
    EXPECT_EQ(b.defenceThirdTicks, 7);
    EXPECT_EQ(b.attackThirdTicks + b.middleThirdTicks, 0);
}

// A pass counts as completed only when the next player to gain the ball is
// of the passing side while the ball is still in open play.
TEST_F(Stats, APassIsCompletedByTheNextTeamMateOnTheBallInOpenPlay)
{
    struct Case {
        const char *what;
        // The passer is a team number but the taker is a player number, so taker 20 belongs to
        // team 1.
        int passer, taker, playState, completed;
    } cases[] = {
        {"a team-mate takes it", 0, 5, PLAYSTATE_IN_PLAY, 1},
        {"away side to its own man", 1, 20, PLAYSTATE_IN_PLAY, 1},
        {"intercepted", 0, 14, PLAYSTATE_IN_PLAY, 0},
        {"out of play, his side's throw", 0, 5, PLAYSTATE_THROW_IN, 0},
    };
    for (const Case &c : cases) {
        STATS_reset();
        AI_state.playState = PLAYSTATE_IN_PLAY;
        STATS_addPass(c.passer);
        // The play state changes between the pass and the touch, because it is the state at the
        // touch that decides whether the pass counts.
        AI_state.playState = c.playState;
        STATS_passReached(c.taker);
        EXPECT_EQ(STATS_match.teams[c.passer].passes, 1) << c.what;
        EXPECT_EQ(STATS_match.teams[c.passer].passesCompleted, c.completed) << c.what;
        EXPECT_EQ(STATS_match.teams[c.passer ^ 1].passes + STATS_match.teams[c.passer ^ 1].passesCompleted, 0)
            << c.what;
        // The pass is settled: a later touch by a team-mate counts nothing.
        AI_state.playState = PLAYSTATE_IN_PLAY;
        STATS_passReached(c.passer * 11 + 3);
        EXPECT_EQ(STATS_match.teams[c.passer].passesCompleted, c.completed) << c.what;
    }
    STATS_addPass(2); // no such side
    EXPECT_EQ(STATS_match.passPending, 0);
}

} // namespace
