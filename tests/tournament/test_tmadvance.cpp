// Playing a competition: the fixture advance step, results and tables,
// simulated results and forfeits, days passing, knock-out trees and their
// series, user-team elimination, stage ends and the qualifier ranking.
// Small competitions are built by hand where the order of fixtures matters;
// generated ones run on the demo world where whole competitions are played.
#include "tmtest.h"

#include "cmn/bytes.h"
#include "data/dbstats.h"
#include "data/dbteam.h"
#include "match/stats.h"
#include "tournament/tmadvance.h"
#include "tournament/tmcalendar.h"
#include "tournament/tmcreate.h"
#include "tournament/tmfixture.h"
#include "tournament/tmmatch.h"
#include "tournament/tmquery.h"
#include "tournament/tmrandom.h"
#include "tournament/tmrank.h"
#include "tournament/tmresult.h"
#include "tournament/tmsave.h"
#include "tournament/tmseason.h"
#include "tournament/tmstage.h"
#include "tournament/tmstats.h"
#include "tournament/tmtable.h"
#include "tournament/tmtree.h"

#include <set>

namespace {

// Teams no database holds: no players, rating 1.
constexpr uint16_t A = 5001, B = 5002, C = 5003, D = 5004;

// Tests build on one shared cup. For hand-made competitions call stage() first, then fixture() for
// the matches, and then either let the step code pick fixtures or push scores in with play().
// generated() followed by runToEnd() goes through the real creation and step code instead.
class Advance : public tmtest::TmFixture {
protected:
    // The win rate, the forced score, the season record and the save block are reached without a
    // cup, so they outlive the cup of one test and are reset here. The fixed seeds make the random
    // draws the same on each run.
    void SetUp() override
    {
        TmFixture::SetUp();
        tmtest::openDemoDatabase();
        // Script buffers are released with std::free, so whatever load() returns must come from
        // the malloc family.
        TM_setScriptFileHooks(load, std::free);
        TM_clearSeasonRecord();
        TM_setUserWinRate(-1, -1);
        TM_setForcedScoreFlag(0);
        // The restore and forfeit tests read step codes and results from this block at fixed
        // places, so leftovers from an earlier test would be taken for stored results.
        std::memset(TM_getSaveBlock(), 0, TMSAVE_BYTES);
        const uint32_t seeds[6] = {3, 1, 4, 1, 5, 9};
        TM_seedRandom(cup(), seeds);
    }
    void TearDown() override
    {
        // The overrides are put back to their neutral values before the database closes and the
        // base class tears down, in the reverse order of SetUp().
        TM_setUserWinRate(-1, -1);
        TM_setForcedScoreFlag(0);
        TM_clearSeasonRecord();
        tmtest::closeDemoDatabase();
        TmFixture::TearDown();
    }
    static void *load(const char *name, int *size) { return tmtest::loadFromBuild(name, 0, size); }

    // A hand-made stage of comp n: groups of the given teams, points 3/1/0,
    // tables ready; fixtures are added with fixture().
    void stage(int type, int n, const std::vector<std::vector<uint16_t>> &groups, int stageType = TM_STAGE_GROUPS)
    {
        cup()->compType = (uint8_t)type;
        cup()->lastFixtureKey = 0xFFFF;
        // The count only grows here: stage 0 then stage 1 gives 2, and a later call for stage 0
        // leaves it at 2. A test that wants fewer competitions must lower it itself.
        cup()->compCount = (uint16_t)std::max<int>(cup()->compCount, n + 1);
        ZDTM_COMP *c = comp(n);
        c->stageCount = 1;
        c->stage.stageType = (uint8_t)stageType;
        c->stage.groupCount = (uint8_t)groups.size();
        for (size_t g = 0; g < groups.size(); g++) {
            ZDTM_GROUP &grp = c->stage.groups[g];
            grp.teamCount = grp.teamsListed = (uint8_t)groups[g].size();
            grp.matchNum = 1;
            grp.pointsWin = 3;
            grp.pointsDraw = 1;
            grp.active = 1;
            for (size_t i = 0; i < groups[g].size(); i++) {
                grp.teams[i] = groups[g][i];
                // Table rows start in the order the teams are listed, with whatever points the
                // competition held before, so a reused competition is wiped by the caller first.
                grp.table[i].team = groups[g][i];
                TM_addContextTeam(cup(), groups[g][i]);
            }
        }
    }
    // Appends a fixture to group g of comp n on day/month at hour:minute.
    int fixture(int n, int g, uint16_t home, uint16_t away, int month, int day, int hour = 15, bool user = false)
    {
        ZDTM_COMP *c = comp(n);
        ZDTM_GROUP &grp = c->stage.groups[g];
        if (!grp.fixtureCount)
            grp.firstFixture = c->fixtureTotal;
        // firstFixture is taken when the group gets its first fixture, and play() finds later ones
        // by counting on from there. The fixtures of one group must therefore be added in one run,
        // before those of the next group.
        const int i = c->fixtureTotal++;
        ZDTM_SCHEDULE &f = c->fixtures[i];
        // Tests reset fixtureTotal and reuse slots, so the old score and flags are cleared before
        // the new fixture is filled in.
        f = {};
        f.partner = -1;
        f.home = home;
        f.away = away;
        // Months count from 0 and days from 1: month 2, day 8 is 8 March.
        TM_setFixtureMonth(&f, month);
        TM_setFixtureDay(&f, day);
        TM_setFixtureHour(&f, hour);
        TM_setFixtureGroup(&f, g);
        TM_setFixtureUser(&f, user);
        grp.fixtureCount++;
        // The index is appended as it comes, with no sorting by date, so callers add fixtures in
        // the order in which they are to be met.
        c->fixtureOrder[c->fixtureOrderCount++] = (uint16_t)i;
        return i;
    }
    // Applies the next fixture of group g with a given score.
    void play(int n, int g, int hg, int ag)
    {
        ZDTM_COMP *c = comp(n);
        ZDTM_GROUP &grp = c->stage.groups[g];
        // TM_applyResult() gets only the competition, so the group and the fixture it is to score
        // must be set here first. fixturesPlayed picks the fixture, so two calls for one group
        // score its first and then its second leg.
        c->fixtureGroup = (uint16_t)g;
        c->curFixture = (uint16_t)(grp.firstFixture + grp.fixturesPlayed);
        // The score is stored as a raw byte, which lets a test pass 0x82: two goals plus the 0x80
        // shoot-out mark.
        c->fixtures[c->curFixture].homeGoals = (uint8_t)hg;
        c->fixtures[c->curFixture].awayGoals = (uint8_t)ag;
        TM_applyResult(c);
    }
    // A generated competition of type 33 from the demo league group 13.
    void generated(int format, int teams, uint16_t user = 0, int legs = 1)
    {
        TMRequest r{};
        r.compType = 33;
        r.userTeamCount = user ? 1 : 0;
        r.userTeams[0] = user;
        // Fixed seeds 7 to 12: two calls with the same arguments ask for the same competition,
        // which the repeat test relies on.
        for (int i = 0; i < 6; i++)
            r.seeds[i] = (uint32_t)(7 + i);
        r.generated[TMGEN_FORMAT] = (uint8_t)format;
        r.generated[TMGEN_TEAMS] = (uint8_t)teams;
        r.generated[TMGEN_GROUPS] = 2;
        r.generated[TMGEN_QUALIFIERS] = 2;
        r.generated[TMGEN_KNOCKOUT_LEGS] = (uint8_t)legs;
        r.generated[TMGEN_FINAL_LEGS] = 1;
        r.generated[TMGEN_START_MONTH] = 7;
        r.generated[TMGEN_LEAGUE_LEGS] = (uint8_t)legs;
        // This call fills the shared team list that DB_listAt() reads below, so it has to come
        // before the loop.
        const int n = DB_listGroupTeams(13);
        int k = 0;
        // The user's team takes the first slot and is skipped in the loop, so it is neither left
        // out nor entered twice.
        if (user)
            r.generatedTeams[k++] = user;
        for (int i = 0; i < n && k < teams; i++) {
            const uint16_t t = (uint16_t)DB_listAt(DB_table(DBT_SORT_TEAM), i);
            if (t != user)
                r.generatedTeams[k++] = t;
        }
        ASSERT_GE(TM_create(cup(), &r), 0) << TM_scriptError();
    }
    // Runs the competition as the front end does, user fixtures simulated.
    void runToEnd()
    {
        // The bound of 500 turns a competition that never finishes into a failed assertion below
        // rather than an endless loop.
        for (int guard = 0; !TM_isFinished(cup()) && guard < 500; guard++) {
            TM_advance(cup());
            // TM_advance() returns either at a user fixture or at a stage end. The fixture is
            // finished only when no stage stop is set, it is the user's and it has no result yet;
            // the stop is then cleared so that the next round can go on.
            const ZDTM_SCHEDULE *f = TM_getCurrentFixture(cup());
            if (!TM_stageStopped(cup()) && f && TM_fixtureIsUser(f) && !TM_fixturePlayed(f))
                TM_finishUserFixture(cup());
            TM_clearStageStop(cup());
        }
        ASSERT_TRUE(TM_isFinished(cup()));
    }
    // The group is listed again on each call because the list is shared and another query may have
    // replaced it. An index past the end gives 0, no team.
    uint16_t demoTeam(int i = 0) { return (uint16_t)(DB_listGroupTeams(13) > i ? DB_listAt(DB_table(DBT_SORT_TEAM), i) : 0); }
};

using tmtest::sheetPlayers;

} // namespace

// Two steps in a row meet the same unplayed user fixture. fixturesReached must stay at 1 while
// stepsDone goes to 2, so the two counters cannot stand in for each other.
TEST_F(Advance, AFirstUserFixtureStopsTheStepAndIsCountedOnce)
{
    stage(33, 0, {{A, B, C, D}});
    comp()->userTeamCount = 1;
    comp()->userTeams[0] = A;
    fixture(0, 0, A, B, 8, 1, 15, true);
    fixture(0, 0, C, D, 8, 8);
    TM_advanceStep(cup());
    EXPECT_EQ(cup()->fixturesReached, 1);
    EXPECT_EQ(comp()->curFixture, 0);
    EXPECT_EQ(comp()->userMatchPending, 1);
    EXPECT_FALSE(TM_fixturePlayed(&comp()->fixtures[0]));
    const uint32_t draws = cup()->randomDraws;
    TM_advanceStep(cup());
    EXPECT_EQ(cup()->fixturesReached, 1) << "met again, counted once";
    EXPECT_EQ(cup()->stepsDone, 2);
    // An unchanged draw count shows that nothing was simulated while the user's match was waiting.
    EXPECT_EQ(cup()->randomDraws, draws);
    EXPECT_FALSE(TM_fixturePlayed(&comp()->fixtures[1]));
}

TEST_F(Advance, EqualKeysGoToTheLowerCompetitionAndAtOneKickOffTheHigherGroupComesFirst)
{
    stage(8, 0, {{A, B}});
    stage(8, 1, {{C, D}});
    fixture(0, 0, A, B, 9, 5);
    fixture(1, 0, C, D, 9, 5);
    // Both competitions offer a fixture at the same date and hour, so only the tie rule decides
    // between them.
    ASSERT_EQ(TM_pickStepFixture(cup()), 1);
    EXPECT_EQ(cup()->curComp, 0);

    // stage() never lowers compCount and fixture() appends, so these resets are needed:
    // competition 1 drops out, and the new fixtures get indices 0 and 1 with firstFixture taken
    // afresh.
    cup_->compCount = 1;
    comp(0)->fixtureTotal = 0;
    comp(0)->stage.groups[0].fixtureCount = 0;
    stage(33, 0, {{A, B}, {C, D}});
    fixture(0, 0, A, B, 9, 5);
    fixture(0, 1, C, D, 9, 5);
    ASSERT_EQ(TM_pickStepFixture(cup()), 1);
    // The fixture of group 1 is picked although that of group 0 was added first and has the same
    // kick-off.
    EXPECT_EQ(comp()->fixtureGroup, 1);
    EXPECT_EQ(comp()->curFixture, 1);
}

TEST_F(Advance, AByeAgainstAUserTeamIsSettledAtOnceAndTheStepGoesOn)
{
    stage(33, 0, {{A, TM_BYE, C, D}});
    comp()->userTeamCount = 1;
    comp()->userTeams[0] = A;
    // The bye is the home side and the fixture carries the user flag, yet the step must not stop
    // here. It scores 0-1, giving A three points, then simulates C against D and halts at index 2,
    // all within one call.
    fixture(0, 0, TM_BYE, A, 8, 1, 15, true);
    fixture(0, 0, C, D, 8, 8);
    fixture(0, 0, A, C, 8, 15, 15, true);
    TM_advanceStep(cup());
    const ZDTM_SCHEDULE &bye = comp()->fixtures[0];
    EXPECT_TRUE(TM_fixturePlayed(&bye));
    EXPECT_EQ(bye.homeGoals, 0);
    EXPECT_EQ(bye.awayGoals, 1);
    EXPECT_TRUE(TM_fixturePlayed(&comp()->fixtures[1]));
    EXPECT_EQ(comp()->curFixture, 2) << "stops at the next user fixture";
    EXPECT_EQ(TM_findTeamStat(comp(), &comp()->stage.groups[0], A)->points, 3);
}

TEST_F(Advance, DaysPassHealInjuriesAndBringConditionBackWithinItsRange)
{
    const uint16_t team = demoTeam();
    const std::vector<uint16_t> players = sheetPlayers(team);
    ASSERT_GE(players.size(), 2u);
    // Reads the record, replaces only the condition word and writes it back at the index the read
    // returned, so the player's other statistics stay as they were. The arguments are days
    // injured, year index, day of the year and fitness.
    auto setStats = [&](uint16_t p, int injury, int year, int day, int condition) {
        PlayerStatsInfo st;
        const int index = DB_getPlayerStats(&st, team, p);
        st.condition = STATS_condition(0, injury, year, day, condition);
        DB_setPlayerStats(&st, team, p, index);
    };
    auto stats = [&](uint16_t p) {
        PlayerStatsInfo st;
        DB_getPlayerStats(&st, team, p);
        return st.condition;
    };
    // 1 March is day 60; a fixture on 8 March is 7 days later.
    setStats(players[0], 5, 1, 60, 20);
    setStats(players[1], 30, 1, 60, 50);
    ZDTM_SCHEDULE f{};
    TM_setFixtureMonth(&f, 2);
    TM_setFixtureDay(&f, 8);
    TM_setFixtureYear(&f, 1);
    // Fitness comes back at 10 a day: 20 + 7 * 10 = 90, while 50 + 70 = 120 stops at 100. Injuries
    // lose a day each day: 5 - 7 stops at 0 and 30 - 7 leaves 23.
    TM_passDays(team, &f);
    EXPECT_EQ(STATS_injuryDays(stats(players[0])), 0);
    EXPECT_EQ(STATS_fitness(stats(players[0])), 90);
    EXPECT_EQ(STATS_updateDay(stats(players[0])), 67);
    EXPECT_EQ(STATS_injuryDays(stats(players[1])), 23);
    EXPECT_EQ(STATS_fitness(stats(players[1])), 100) << "capped";
    // The same fixture again, and a date before the update (the year index
    // wrapped): nothing changes, the date is not moved back.
    TM_passDays(team, &f);
    EXPECT_EQ(STATS_injuryDays(stats(players[1])), 23);
    TM_setFixtureYear(&f, 0);
    TM_passDays(team, &f);
    EXPECT_EQ(STATS_injuryDays(stats(players[1])), 23);
    EXPECT_EQ(STATS_updateYear(stats(players[1])), 1);
    // A player never updated gets the date and nothing else.
    setStats(players[0], 9, 0, 0, 40);
    TM_passDays(team, &f);
    EXPECT_EQ(STATS_injuryDays(stats(players[0])), 9);
    EXPECT_EQ(STATS_fitness(stats(players[0])), 40);
    EXPECT_EQ(STATS_updateDay(stats(players[0])), 67);
}

TEST_F(Advance, AShootOutWinOfTheSpecialLeaguesCountsWithoutItsMark)
{
    for (int type : {20, 12}) {
        // stage() and fixture() build on what the competition already holds, so it is wiped before
        // the second type is tried.
        std::memset(comp(), 0, sizeof(ZDTM_COMP));
        TM_getComp(cup(), 0);
        stage(type, 0, {{A, B}});
        fixture(0, 0, A, B, 3, 1);
        // 0x82 against 1 is a 2-1 win with the shoot-out mark. The mark must not reach the goal
        // sums: goalsFor is 2 and the cup total 2 + 1 = 3.
        play(0, 0, 0x82, 1);
        const ZDTM_GROUP &g = comp()->stage.groups[0];
        const ZDTM_TEAMSTAT *home = TM_findTeamStat(comp(), const_cast<ZDTM_GROUP *>(&g), A);
        // Neither type uses the 3 points a win that stage() sets: a shoot-out win is worth 1 point
        // in type 20 and 4 in type 12.
        EXPECT_EQ(home->points, type == 20 ? 1 : 4) << type;
        EXPECT_EQ(home->won, 1);
        EXPECT_EQ(home->goalsFor, 2);
        EXPECT_EQ(cup()->totalGoals, 3);
        // The goal total belongs to the cup, so wiping the competition does not reset it; left
        // alone, the second type would find 6.
        cup()->totalGoals = 0;
    }
}

TEST_F(Advance, AFinishedCompetitionTakesNoMoreSteps)
{
    generated(0, 4, 0, 2);
    runToEnd();
    // Four teams make 6 pairs, and two legs each make 12 matches.
    EXPECT_EQ(cup()->matchesPlayed, 12);
    const uint16_t steps = cup()->stepsDone;
    const uint32_t draws = cup()->randomDraws;
    // Both entry points must do nothing once the competition is over: no step counted, no number
    // drawn.
    TM_advance(cup());
    TM_finishUserFixture(cup());
    EXPECT_EQ(cup()->stepsDone, steps);
    EXPECT_EQ(cup()->randomDraws, draws);
    EXPECT_NE(TM_getWinner(cup(), 0), 0);
}

TEST_F(Advance, ARestoreStopsExactlyAtTheStoredCountAndTheNextFixtureRunsLive)
{
    stage(33, 0, {{A, B, C, D}});
    comp()->userTeamCount = 1;
    comp()->userTeams[0] = A;
    fixture(0, 0, C, D, 8, 1);
    fixture(0, 0, A, B, 8, 8, 15, true);
    fixture(0, 0, B, C, 8, 15);
    fixture(0, 0, D, A, 8, 22, 15, true);
    uint8_t *save = TM_getSaveBlock();
    // The saved game is written by hand: step code 0 says that the user's first match has a stored
    // result, 3-2 is that result, and three fixtures had been reached, namely C-D, A-B and B-C.
    TM_putStepCode(save, 0, TM_STEP_STORED);
    TM_storeUserResult(cup(), 3, 2);
    TM_savePut16(save, TMSAVE_FIXTURES_REACHED, 3);
    cup()->restoring = 1;
    // A replayed user fixture ends its step, as it did when it was met.
    TM_advanceStep(cup());
    EXPECT_EQ(cup()->restoring, 1);
    EXPECT_EQ(comp()->curFixture, 1);
    // The second step applies 3-2 to A-B and simulates B-C, which brings the count to 3 and ends
    // the restore. It then goes on to D-A, where it waits for the user.
    TM_advanceStep(cup());
    EXPECT_EQ(cup()->restoring, 0);
    EXPECT_EQ(cup()->stepsDone, 0) << "a step begun while restoring is not counted";
    EXPECT_EQ(comp()->fixtures[1].homeGoals, 3);
    EXPECT_EQ(comp()->fixtures[1].awayGoals, 2);
    EXPECT_TRUE(TM_fixturePlayed(&comp()->fixtures[2]));
    EXPECT_EQ(comp()->curFixture, 3);
    EXPECT_FALSE(TM_fixturePlayed(&comp()->fixtures[3])) << "met live: left to the user";
    // One step code and one stored result were used up, which is why both cursors stand at 1.
    EXPECT_EQ(cup()->stepCursor, 1);
    EXPECT_EQ(cup()->resultCursor, 1);
    EXPECT_EQ(comp()->userMatches, 1);
}

TEST_F(Advance, SimulatedOutcomesFollowTheThresholds)
{
    // With equal ratings the limits are 50 and 70: rolls 0 to 49 are draws, 51 to 69 are 19
    // upsets, and the favourite gets 50 itself plus 70 to 99, 31 in all.
    int outcomes[3] = {};
    for (int r = 0; r < 100; r++)
        outcomes[TM_resultOutcome(r, 10, 10, 0)]++;
    EXPECT_EQ(outcomes[TM_OUTCOME_DRAW], 50);
    EXPECT_EQ(outcomes[TM_OUTCOME_UPSET], 19);
    EXPECT_EQ(outcomes[TM_OUTCOME_FAVOURITE], 31);
    // A gap of 3 or more: (20, 35); a user team: (40, 60). The limit itself
    // goes to the favourite.
    EXPECT_EQ(TM_resultOutcome(20, 13, 10, 0), TM_OUTCOME_FAVOURITE);
    EXPECT_EQ(TM_resultOutcome(34, 13, 10, 0), TM_OUTCOME_UPSET);
    EXPECT_EQ(TM_resultOutcome(39, 13, 10, 1), TM_OUTCOME_DRAW);
    EXPECT_EQ(TM_resultOutcome(59, 13, 10, 1), TM_OUTCOME_UPSET);
    // One 16-bit number gives both goal counts, and the winner is ahead in each row. High and low
    // bits both matter: 0x0000 and 0x1000 differ, and so do 0xA001 and 0xA002.
    struct Goals {
        uint16_t m;
        int loser, winner;
    } table[] = {{0x0000, 0, 3}, {0x0401, 1, 3}, {0x1000, 0, 1}, {0xA001, 2, 3}, {0xA002, 0, 1},
                 {0xF000, 0, 1}, {0xF001, 3, 4}, {0xF002, 1, 2}};
    for (const Goals &g : table) {
        // Starting from -1 makes an output that was never written fail the comparison.
        int l = -1, w = -1;
        TM_resultGoals(g.m, &l, &w);
        EXPECT_EQ(l, g.loser) << std::hex << g.m;
        EXPECT_EQ(w, g.winner) << std::hex << g.m;
    }
}

TEST_F(Advance, AGroupsLastFixtureNeverEndsLevelAndEveryFixtureTakes258Draws)
{
    const uint16_t home = demoTeam(0), away = demoTeam(1);
    int level = 0, draws = 0;
    // The counter does not reseed the generator. The draws run on from one fixture to the next,
    // which gives 120 different samples.
    for (int seed = 0; seed < 120; seed++) {
        std::memset(comp(), 0, sizeof(ZDTM_COMP));
        TM_getComp(cup(), 0);
        stage(33, 0, {{home, away}});
        fixture(0, 0, home, away, 9, 1);
        // TM_simulateFixture() is called without the step code that normally picks the fixture, so
        // the group and current fixture are set by hand. With one fixture in the group, it is also
        // the last.
        comp()->fixtureGroup = 0;
        comp()->curFixture = 0;
        const uint32_t before = cup()->randomDraws;
        TM_simulateFixture(cup(), &comp()->fixtures[0]);
        // This counts the fixtures that did not take 258 draws, so the expected value is 0. A
        // fixed count keeps the random sequence in step whatever the scores are.
        draws += cup()->randomDraws - before == 258 ? 0 : 1;
        level += comp()->fixtures[0].homeGoals == comp()->fixtures[0].awayGoals ? 1 : 0;
    }
    EXPECT_EQ(level, 0);
    EXPECT_EQ(draws, 0) << "two for the score and 256 for the statistics";
    const uint32_t before = cup()->randomDraws;
    TM_simulatePlayerStats(cup(), 0);
    EXPECT_EQ(cup()->randomDraws - before, 256u);
}

TEST_F(Advance, AUserSideWithSixPlayersForfeitsAndTheScoreIsKeptForTheReplay)
{
    const uint16_t user = demoTeam(0), other = demoTeam(1);
    const std::vector<uint16_t> players = sheetPlayers(user);
    ASSERT_GT(players.size(), 6u);
    // Players from the seventh on are injured for 20 days, which leaves exactly six available on
    // the day of the match.
    for (size_t i = 6; i < players.size(); i++) {
        PlayerStatsInfo st;
        const int index = DB_getPlayerStats(&st, user, players[i]);
        st.condition = STATS_condition(1, 20, 0, 274, 100); // 1 October
        DB_setPlayerStats(&st, user, players[i], index);
    }
    EXPECT_EQ(TM_availablePlayers(user), 6);
    stage(33, 0, {{user, other, A, B}});
    comp()->userTeamCount = 1;
    comp()->userTeams[0] = user;
    fixture(0, 0, user, other, 9, 1, 15, true);
    fixture(0, 0, A, B, 9, 8);
    TM_advanceStep(cup());
    ASSERT_EQ(comp()->curFixture, 0);
    const uint32_t draws = cup()->randomDraws;
    // The step only stopped at the fixture; the forfeit is found here, when it is to be finished.
    // The short side loses 0-2.
    TM_finishUserFixture(cup());
    const ZDTM_SCHEDULE &f = comp()->fixtures[0];
    EXPECT_TRUE(TM_fixturePlayed(&f));
    EXPECT_EQ(f.homeGoals, 0);
    EXPECT_EQ(f.awayGoals, 2);
    EXPECT_EQ(TM_getStepCode(TM_getSaveBlock(), 0), TM_STEP_STORED);
    EXPECT_EQ(TM_saveGet16(TM_getSaveBlock(), TMSAVE_RESULT_COUNT), 1);
    // Results are stored as two bytes, home goals and then away goals, so offset 1 holds the
    // opponent's 2.
    EXPECT_EQ(TM_getSaveBlock()[TMSAVE_RESULT_LIST + 1], 2);
    EXPECT_EQ(cup()->randomDraws, draws) << "the replay applies the stored score without drawing";
}

TEST_F(Advance, AForcedScoreIsStoredAsTheFixturesResult)
{
    stage(33, 0, {{A, B, C, D}});
    comp()->userTeamCount = 1;
    comp()->userTeams[0] = A;
    fixture(0, 0, A, B, 9, 1, 15, true);
    // A later fixture keeps the 4-4 off the group's last match, which a simulation never leaves
    // level.
    fixture(0, 0, C, D, 9, 8);
    TM_advanceStep(cup());
    TM_setForcedScore(4, 4);
    TM_setForcedScoreFlag(1);
    TM_finishUserFixture(cup());
    // The forced score is used once: finishing the fixture clears the pending flag, so the next
    // match is not affected.
    EXPECT_EQ(TM_forcedScorePending(), 0);
    EXPECT_EQ(comp()->fixtures[0].homeGoals, 4);
    EXPECT_EQ(TM_getStepCode(TM_getSaveBlock(), 0), TM_STEP_STORED);
    EXPECT_EQ(TM_getSaveBlock()[TMSAVE_RESULT_LIST], 4);
    EXPECT_EQ(TM_getSaveBlock()[TMSAVE_RESULT_LIST + 1], 4);
    // A simulated one is code 1 and stores nothing.
    TM_advanceStep(cup());
    // C against D was the last fixture, so the step must end in a finished competition or a stage
    // stop; either is accepted.
    EXPECT_TRUE(TM_isFinished(cup()) || TM_stageStopped(cup()));
}

TEST_F(Advance, AFourTeamTreeFillsItsFinalWhenBothSemiFinalsAreDecided)
{
    generated(2, 4, demoTeam(0));
    ZDTM_STAGE &s = comp()->stage;
    // The tree size is held as a character code: '=' for this four-team tree, '>' for the
    // eight-team one further down.
    ASSERT_EQ(s.treeSize, '=');
    ASSERT_EQ(s.groupCount, 2);
    // The draw decides which semi-final holds the user's team, so its index is looked up rather
    // than assumed.
    const int userTie = TM_isUserTeam(comp(), s.groups[0].teams[0]) || TM_isUserTeam(comp(), s.groups[0].teams[1]) ? 0 : 1;
    // The other semi-final is played first; the user's blocks the round.
    play(0, 1 - userTie, 2, 0);
    EXPECT_EQ(s.groupCount, 2);
    EXPECT_FALSE(s.groups[2].active);
    play(0, userTie, 0, 1);
    ASSERT_EQ(s.groupCount, 3);
    // Position code 14 is first place in a group, so in a tie it names the winner. The winner of
    // tie 0 becomes the first team of the final.
    EXPECT_EQ(s.groups[2].teams[0], TM_teamAtPosition(&s.groups[0], 14));
    EXPECT_EQ(s.groups[2].teams[1], TM_teamAtPosition(&s.groups[1], 14));
    EXPECT_EQ(s.groups[2].fixtureCount, 1);
    const ZDTM_SCHEDULE &final = comp()->fixtures[s.groups[2].firstFixture];
    // The final must carry the user flag exactly when the user's team has reached it, because the
    // step code decides by that flag whether to stop.
    EXPECT_TRUE(TM_fixtureIsUser(&final) ==
                (TM_isUserTeam(comp(), final.home) || TM_isUserTeam(comp(), final.away)));
    play(0, 2, 1, 0);
    EXPECT_EQ(s.groupCount, 3) << "nothing after the final";
    EXPECT_EQ(TM_getWinner(cup(), 0), final.home);
    EXPECT_EQ(TM_getRunnerUp(cup(), 0), final.away);
}

// The user's two-legged semi-final, scored as the match leaves it (a
// shoot-out's kicks in the goal log only): the aggregate, then away goals,
// then the shoot-out decide who goes through, whichever side the user is.
TEST_F(Advance, ATwoLeggedTieGoesToTheAggregateTheAwayGoalsOrTheShootOut)
{
    // x is the first leg's home team, y hosts the second leg; kicks are the
    // second leg's shoot-out goals (y's, x's).
    struct Case {
        const char *what;
        int leg1[2], leg2[2], kicks[2];
        char through;
    };
    // In "away goals" the total is 1-1, but y scored at x's ground and x did not at y's, so y goes
    // through. In "level after two wins" it is 2-2 with no away goals for either side, so only the
    // kicks can decide.
    const Case cases[] = {
        {"aggregate", {2, 0}, {1, 0}, {0, 0}, 'x'},
        {"aggregate won in the second leg", {0, 1}, {3, 0}, {0, 0}, 'y'},
        {"away goals", {1, 1}, {0, 0}, {0, 0}, 'y'},
        {"shoot-out to the second leg's host", {1, 1}, {1, 1}, {4, 3}, 'y'},
        {"shoot-out to the visitor", {1, 1}, {1, 1}, {3, 4}, 'x'},
        {"level after two wins, shoot-out to the host", {2, 0}, {2, 0}, {5, 4}, 'y'},
        {"level after two wins, shoot-out to the visitor", {2, 0}, {2, 0}, {1, 3}, 'x'},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        generated(2, 4, demoTeam(0), 2);
        ZDTM_STAGE &s = comp()->stage;
        int g = 0;
        while (g < 2 && !TM_isUserTeam(comp(), s.groups[g].teams[0]) && !TM_isUserTeam(comp(), s.groups[g].teams[1]))
            g++;
        ASSERT_LT(g, 2);
        ASSERT_EQ(s.groups[g].fixtureCount, 2);
        const ZDTM_SCHEDULE *legs = &comp()->fixtures[s.groups[g].firstFixture];
        const uint16_t x = legs[0].home, y = legs[0].away;
        ASSERT_EQ(legs[1].home, y);
        play(0, g, c.leg1[0], c.leg1[1]);
        // The second leg goes through TM_keptMatchScore(), because m.score alone is level after a
        // shoot-out and could not tell play() who won it.
        MatchStats m{};
        m.score[0] = c.leg2[0];
        m.score[1] = c.leg2[1];
        // The low bit of the flags is the side: 0 for the second leg's host y, 1 for the visitor
        // x. Each kick scored becomes one entry in the goal log.
        for (int side = 0; side < 2; side++)
            for (int k = 0; k < c.kicks[side]; k++)
                m.goalLog[m.goalLogCount++].flags = (uint8_t)(GOALFLAG_SHOOTOUT | side);
        int home = -1, away = -1;
        TM_keptMatchScore(&m, cup()->compType, &home, &away);
        play(0, g, home, away);
        EXPECT_EQ(TM_teamAtPosition(&s.groups[g], 14), c.through == 'x' ? x : y)
            << (TM_isUserTeam(comp(), x) ? "the user hosts the first leg" : "the user hosts the second leg");
    }
}

TEST_F(Advance, TheTreeOfType28FillsATieAsSoonAsItsPairIsDecided)
{
    generated(2, 8);
    // The competition is created as type 33 and switched afterwards, so the rule of type 28 works
    // on an ordinary eight-team tree.
    cup()->compType = 28;
    ZDTM_STAGE &s = comp()->stage;
    ASSERT_EQ(s.treeSize, '>');
    play(0, 0, 1, 0);
    EXPECT_FALSE(s.groups[4].active);
    // Ties 0 to 3 are the first round. Tie 4 takes the winners of 0 and 1, so it opens after two
    // results, while tie 5 stays closed.
    play(0, 1, 0, 2);
    ASSERT_TRUE(s.groups[4].active) << "ties 2 and 3 still to play";
    EXPECT_EQ(s.groups[4].teams[0], TM_teamAtPosition(&s.groups[0], 14)) << "the pair's winner first";
    EXPECT_EQ(s.groups[4].teams[1], TM_teamAtPosition(&s.groups[1], 14));
    EXPECT_FALSE(s.groups[5].active);
}

TEST_F(Advance, BestOfThreeAndReplayCancelTheMatchNotNeeded)
{
    // Scores are written home side first, and B hosts the second match. So {1, 0}, {0, 1} means
    // that A won twice, and {1, 0}, {1, 0} that each side won once. Rows with two fixtures test
    // the replay and use only their first score.
    struct Case {
        int type;
        int played[2][2];
        int fixtures;
        bool cancelled;
    } cases[] = {
        {12, {{1, 0}, {0, 1}}, 3, true},    // A won both
        {12, {{1, 0}, {1, 0}}, 3, false},   // each won at home
        {20, {{0x82, 1}, {0, 2}}, 3, true}, // shoot-out mark read away
        {20, {{1, 1}, {0, 0}}, 2, false},   // replay of a draw kept
        {20, {{2, 1}, {0, 0}}, 2, true},    // no replay after a win
    };
    for (const Case &c : cases) {
        std::memset(comp(), 0, sizeof(ZDTM_COMP));
        TM_getComp(cup(), 0);
        stage(c.type, 0, {{A, B}}, TM_STAGE_TREE);
        fixture(0, 0, A, B, 3, 1);
        fixture(0, 0, B, A, 3, 8);
        if (c.fixtures == 3)
            fixture(0, 0, A, B, 3, 15);
        ZDTM_GROUP &g = comp()->stage.groups[0];
        const int played = c.fixtures == 3 ? 2 : 1;
        for (int k = 0; k < played; k++) {
            // Scores are written straight into the fixtures without TM_applyResult(), so nothing
            // but the check called below can cancel the last match.
            comp()->fixtures[k].homeGoals = (uint8_t)c.played[k][0];
            comp()->fixtures[k].awayGoals = (uint8_t)c.played[k][1];
        }
        g.fixturesPlayed = (uint16_t)played;
        comp()->fixtureGroup = 0;
        // The check returns 1 whether or not it cancels the match, so the cancellation itself has
        // to be read from the fixture.
        EXPECT_EQ(c.fixtures == 3 ? TM_checkBestOfThree(comp()) : TM_checkReplay(comp()), 1);
        const ZDTM_SCHEDULE &last = comp()->fixtures[c.fixtures - 1];
        EXPECT_EQ(TM_isCancelledFixture(&last) != 0, c.cancelled) << c.type << " " << c.fixtures;
        EXPECT_EQ(TM_fixturePlayed(&last) != 0, c.cancelled);
        // A cancelled match counts as played: after two matches of a best of three the count goes
        // to 3, and the group is complete.
        EXPECT_EQ(g.fixturesPlayed, played + (c.cancelled ? 1 : 0));
    }
    comp()->stage.stageType = TM_STAGE_GROUPS;
    EXPECT_EQ(TM_checkReplay(comp()), 0);
}

TEST_F(Advance, AUserTeamIsOutOnlyWhenNoQualifyingPlaceCanBeReached)
{
    stage(33, 0, {{A, B, C, D}});
    ZDTM_GROUP &g = comp()->stage.groups[0];
    // A single qualifying place: position code 14, first in the group. A user team is out once
    // that place is beyond its reach.
    g.rules.advanceCount = 1;
    g.rules.advancePos[0] = 14;
    g.rules.advanceDest[0] = 49;
    comp()->userTeamCount = 2;
    comp()->userTeams[0] = B;
    comp()->userTeams[1] = D;
    // Three games each; after two: A 6, B 6 (level, one game left), D 0.
    for (int i = 0; i < 6; i++)
        fixture(0, 0, i < 3 ? A : B, D, 3, 1 + i);
    auto row = [&](uint16_t t, int played, int points) {
        ZDTM_TEAMSTAT *r = TM_findTeamStat(comp(), &g, t);
        r->played = (uint8_t)played;
        r->points = (int16_t)points;
    };
    row(A, 2, 6);
    row(B, 2, 6);
    row(C, 2, 3);
    row(D, 2, 0);
    // Four teams with two games each make four fixtures played, which matches the rows set above.
    g.fixturesPlayed = 4;
    // The rows were written by hand, so the table is put in order before the status is worked out
    // from it.
    TM_sortGroup(comp(), &g);
    TM_updateAllUserTeamStatus(cup());
    EXPECT_EQ(TM_userTeamStatus(comp(), B), 0) << "level with the leader, one game left";
    EXPECT_EQ(TM_userTeamStatus(comp(), D), 1) << "can reach 3 points against 6";
    // A stored team is never out.
    comp()->userTeamStatus[1] = 0;
    comp()->storedTeam = D;
    TM_updateAllUserTeamStatus(cup());
    EXPECT_EQ(TM_userTeamStatus(comp(), D), 0);
}

TEST_F(Advance, AdvanceRulesSendPlacesToTheirGroupsAndThePool)
{
    stage(33, 0, {{A, B, C}});
    ZDTM_GROUP &g = comp()->stage.groups[0];
    // Codes 14, 15 and 16 are first, second and third place. Destinations 90 and 91 come out as
    // groups 0 and 1, and 49 comes out as 125, the pool.
    const uint8_t pos[3] = {14, 15, 16}, dest[3] = {90, 91, 49};
    g.rules.advanceCount = 3;
    std::copy(pos, pos + 3, g.rules.advancePos);
    std::copy(dest, dest + 3, g.rules.advanceDest);
    // The points give the order C 9, A 4, B 0, different from the order listed, so the entries
    // must follow the sorted table.
    TM_findTeamStat(comp(), &g, C)->points = 9;
    TM_findTeamStat(comp(), &g, A)->points = 4;
    TM_sortGroup(comp(), &g);
    comp()->userTeamCount = 1;
    comp()->userTeams[0] = B;
    TM_applyAdvanceRules(cup(), comp());
    ASSERT_EQ(comp()->advanceCount, 3);
    const TMAdvanceEntry *e = comp()->advanceList;
    EXPECT_EQ(e[0].team, C);
    EXPECT_EQ(e[0].dest, 0);
    EXPECT_EQ(e[0].position, 0);
    EXPECT_EQ(e[1].team, A);
    EXPECT_EQ(e[1].dest, 1);
    EXPECT_EQ(e[2].team, B);
    EXPECT_EQ(e[2].dest, 125);
    EXPECT_EQ(TM_userTeamAdvancing(comp()), 1);
    // D is not in the list, so only the extra step can make the answer 1. The call uses that step
    // up, which is why the same question then gives 0: asking it has a side effect.
    comp()->userTeams[0] = D;
    comp()->extraSteps = 1;
    EXPECT_EQ(TM_userTeamAdvancing(comp()), 1) << "an extra step is used";
    EXPECT_EQ(TM_userTeamAdvancing(comp()), 0);
    // The seeded pairing: highest position first, paired with the last.
    TM_seedAdvanceList(comp());
    EXPECT_EQ(e[0].team, B);
    EXPECT_EQ(e[1].team, C);
    EXPECT_EQ(e[2].team, A);
}

TEST_F(Advance, RankingPointsAndTheStableTable)
{
    EXPECT_EQ(TM_rankPoints(2, 1, 1, 2, 0), 10);
    // The last argument adds 3 points to the same match, 10 against 13; below, the away team gets
    // the higher figure.
    EXPECT_EQ(TM_rankPoints(2, 1, 1, 2, 1), 13);
    EXPECT_EQ(TM_rankPoints(0, 0, 6, 1, 0), 0) << "never negative";
    // Integer division drops the rest: 286 / 10 gives 28.
    EXPECT_EQ(TM_rankPoints(4, 2, 0, 0, 0), (230 + 56) / 10);
    TMRanking &t = cup()->ranking;
    t = {};
    t.count = 3;
    const uint16_t pts[3] = {500, 600, 500};
    for (int i = 0; i < 3; i++) {
        t.entries[i].team = (uint16_t)(A + i);
        t.entries[i].points = pts[i];
        t.entries[i].monthPoints = 7;
    }
    // Sorting leaves the entries where they are and fills order[] with their indices, best first:
    // B with 600, then A and C with 500 each.
    TM_sortRanking(&t);
    EXPECT_EQ(t.order[0], 1);
    EXPECT_EQ(t.order[1], 0) << "equal points keep the entries' order";
    EXPECT_EQ(t.order[2], 2);
    // A match in a new month clears the monthly points first.
    ZDTM_SCHEDULE f{};
    f.home = A;
    f.away = C;
    f.homeGoals = 1;
    f.awayGoals = 1;
    TM_setFixtureMonth(&f, 4);
    TM_rankMatch(comp(), &f);
    EXPECT_EQ(t.month, 4);
    // The old 7 is cleared before the match is added, so A has 10 and not 17, and B, which did not
    // play, drops to 0.
    EXPECT_EQ(t.entries[0].monthPoints, 10);
    EXPECT_EQ(t.entries[2].monthPoints, 13);
    EXPECT_EQ(t.entries[1].monthPoints, 0);
    // Ranks count from 0: B 600 is 0, C 500 + 13 = 513 is 1, and A 510 is 2.
    EXPECT_EQ(t.entries[2].rank, 1) << "513 points, behind 600";
    EXPECT_EQ(t.entries[0].rank, 2);
    uint8_t out[8];
    // The entry is asked for by rank and written as little-endian 16-bit values: team, points and
    // points of the month. With three teams, rank 3 is past the end and gives 0.
    ASSERT_EQ(TM_getRankingEntry(cup(), out, 1), 1);
    EXPECT_EQ(bytes::getLE16(out), C);
    EXPECT_EQ(bytes::getLE16(out + 2), 513);
    EXPECT_EQ(bytes::getLE16(out + 4), 13);
    EXPECT_EQ(TM_getRankingEntry(cup(), out, 3), 0);
}

TEST_F(Advance, PlayerMatchRecordsSuspendByTheCards)
{
    const uint16_t team = demoTeam(0);
    const std::vector<uint16_t> p = sheetPlayers(team);
    ASSERT_GE(p.size(), 3u);
    auto stats = [&](uint16_t player) {
        PlayerStatsInfo st;
        DB_getPlayerStats(&st, team, player);
        return st;
    };
    // One earlier yellow, booked again: suspended; the next match clears it
    // without an appearance.
    EXPECT_EQ(TM_recordPlayerMatch(cup(), p[0], team, 0, 1, 0, 0, 0, 0, 2, 1, 90, 33), 1);
    EXPECT_EQ(stats(p[0]).suspension, 0);
    EXPECT_EQ(TM_recordPlayerMatch(cup(), p[0], team, 1, 1, 0, 0, 0, 0, 2, 8, 90, 33), 1);
    EXPECT_EQ(stats(p[0]).suspension, 1);
    EXPECT_EQ(stats(p[0]).yellowCards, 2);
    // Two goals are passed in, but the player is suspended: the call returns 0, takes one match
    // off the suspension and leaves the goals at 1.
    EXPECT_EQ(TM_recordPlayerMatch(cup(), p[0], team, 2, 0, 0, 0, 0, 0, 2, 15, 90, 33), 0);
    EXPECT_EQ(stats(p[0]).suspension, 0);
    EXPECT_EQ(stats(p[0]).goals, 1) << "the match missed records nothing";
    // Sent off after a yellow: one red, no yellow added.
    EXPECT_EQ(TM_recordPlayerMatch(cup(), p[1], team, 0, 1, 1, 0, 0, 0, 2, 1, 90, 33), 1);
    EXPECT_EQ(stats(p[1]).redCards, 1);
    EXPECT_EQ(stats(p[1]).yellowCards, 0);
    EXPECT_EQ(stats(p[1]).suspension, 1);
    // A single match never suspends; injury, date and condition are kept.
    EXPECT_EQ(TM_recordPlayerMatch(cup(), p[2], team, 0, 2, 1, 12, 3, 0, 2, 29, 77, 1), 1);
    EXPECT_EQ(stats(p[2]).suspension, 0);
    EXPECT_EQ(STATS_injuryDays(stats(p[2]).condition), 12);
    EXPECT_EQ(STATS_injuryKind(stats(p[2]).condition), 3);
    EXPECT_EQ(STATS_updateDay(stats(p[2]).condition), 31 + 29 + 29) << "February of year 0 has 29 days";
    EXPECT_EQ(STATS_fitness(stats(p[2]).condition), 77);
}

TEST_F(Advance, GeneratedCompetitionsPlayToTheirWinnerTheSameEveryTime)
{
    std::set<uint16_t> winners;
    for (int format : {0, 1, 2}) {
        std::vector<uint8_t> first;
        for (int run = 0; run < 2; run++) {
            // The whole cup is wiped, so the second run starts from the same state as the first
            // and any difference must come from play.
            std::memset(cup(), 0, sizeof(ZDTM_CUP));
            generated(format, 8, demoTeam(2), 2);
            // Set after the competition is created, so it touches only the matches, and put back
            // to -1 right after the run so that the next one is created without it.
            TM_setUserWinRate(0, 15);
            runToEnd();
            TM_setUserWinRate(-1, -1);
            const uint16_t w = TM_getWinner(cup(), 0);
            EXPECT_NE(w, 0) << format;
            EXPECT_EQ(w, demoTeam(2)) << "the user wins every simulated match";
            std::vector<uint8_t> bytes;
            // The runs are compared over every fixture slot, used or not, with the low byte of
            // each team number, the scores and the flags. The low 16 bits of the draw count also
            // catch a run that drew more numbers but reached the same scores.
            for (int c = 0; c < cup()->compCount; c++)
                for (int i = 0; i < TM_FIXTURES; i++) {
                    const ZDTM_SCHEDULE &f = cup()->comps[c].fixtures[i];
                    bytes.insert(bytes.end(), {(uint8_t)f.home, (uint8_t)f.away, f.homeGoals, f.awayGoals, f.flags});
                }
            bytes.push_back((uint8_t)cup()->randomDraws);
            bytes.push_back((uint8_t)(cup()->randomDraws >> 8));
            if (run == 0)
                first = bytes;
            else
                EXPECT_TRUE(bytes == first) << "format " << format;
        }
    }
}

TEST_F(Advance, AQualifierSeriesMovesTheRankingWithEveryMatch)
{
    TMRequest r{};
    r.compType = 44;
    // This competition comes from the scripts that SetUp() hooked to load(), not from the
    // generated[] settings.
    r.loadScripts = 1;
    r.userTeamCount = 1;
    r.userTeams[0] = 1335;
    for (int i = 0; i < 6; i++)
        r.seeds[i] = (uint32_t)(1 + i);
    ASSERT_GE(TM_create(cup(), &r), 0) << TM_scriptError();
    const ZDTM_GROUP &g = comp()->stage.groups[0];
    ASSERT_EQ(g.teamCount, 16);
    // The user's team is listed first and the other 15 are its opponents, one match each, hence
    // the 15 matches played below.
    EXPECT_EQ(g.teams[0], 1335);
    EXPECT_EQ(g.teams[1], 1337);
    EXPECT_EQ(g.teams[15], 1325);
    const TMRanking &t = cup()->ranking;
    ASSERT_EQ(t.count, 56) << "the 55 of the points table and one more opponent";
    EXPECT_EQ(t.entries[t.order[0]].team, 1335) << "810 points, the most";
    EXPECT_EQ(t.entries[t.order[0]].points, 810);
    EXPECT_EQ(TM_getMatchKind(cup(), 4), 2);
    EXPECT_EQ(TM_getMatchKind(cup(), 9), 0);
    runToEnd();
    EXPECT_EQ(cup()->matchesPlayed, 15);
    int total = 0;
    for (int i = 0; i < t.count; i++)
        total += t.entries[i].points;
    int start = 0;
    // The starting points are worked out again from the team numbers, because the entries have
    // been changed by the matches since.
    for (int i = 0; i < t.count; i++)
        start += TM_rankStartPoints(t.entries[i].team);
    // The 15 matches together must add more than 150 points to the sum over all entries.
    EXPECT_GT(total, start + 15 * 10) << "points only ever grow, every match adds some";
    std::set<int> ranks;
    for (int i = 0; i < t.count; i++)
        ranks.insert(t.entries[i].rank);
    // As many different ranks as entries means that no two teams share one, even with equal
    // points.
    EXPECT_EQ((int)ranks.size(), t.count);
}
