// The match of a competition fixture: the hand-over to the match and back,
// the set-up's figures of ties and series, the dates shown, form and
// prefabricated starts from a seeds file.
#include "tmtest.h"

#include "data/dbstats.h"
#include "data/matchsetup.h"
#include "data/teamsheet.h"
#include "shell/options.h"
#include "tournament/fetm.h"
#include "tournament/tmmatch.h"
#include "tournament/tmadvance.h"
#include "tournament/tmcreate.h"
#include "tournament/tmplace.h"
#include "tournament/tmquery.h"
#include "tournament/tmstate.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// Drives a competition from its fixture list into a match and back, checking what the fixture, the
// options and the match sides hold at each end. toUserFixture steps the shared context to a match
// of the user's club, FETM_setupMatch fills MATCHSETUP_sides and the current options from it, and
// FETM_finishMatch puts the score back in the fixture. Other tests write a group, a tie or a date
// by hand and call single tournament functions on it. The options and the sides are global, so
// what one call leaves there is still seen by the next.
class FixtureMatch : public tmtest::FrontEndFixture {
protected:
    // Advances before it looks, so a second call moves on from a finished match. The fixture it
    // gives lies in the context's own array. After 60 steps, or at the end of the competition, it
    // records a failure and gives null, so callers must test the result.
    ZDTM_SCHEDULE *toUserFixture()
    {
        for (int k = 0; k < 60 && !TM_isFinished(fe()); k++) {
            FETM_advance();
            ZDTM_SCHEDULE *f = TM_getCurrentFixture(fe());
            if (f && TM_fixtureIsUser(f) && !TM_fixturePlayed(f) && !fe()->stageStop)
                return f;
            // The test above refuses a fixture while a stage stop is set, so the stop has to go
            // before the next step.
            TM_clearStageStop(fe());
        }
        ADD_FAILURE() << "no user fixture";
        return nullptr;
    }
};

TEST_F(FixtureMatch, AFixtureIsHandedToTheMatchAndItsScoreAndScorersComeBack)
{
    TMRequest r = request(5, 11, 4);
    ASSERT_GT(TM_startPrefabSeason(fe(), &r), 0);
    OPTIONS_setGameMode(OPTIONS_getCurrent(), 11);
    ZDTM_SCHEDULE *f = toUserFixture();
    ASSERT_TRUE(f);
    const uint16_t home = f->home, away = f->away;
    // The checks after the match find the fixture again by this index. The subtraction holds only
    // for a fixture of competition 0.
    const int index = (int)(f - fe()->comps[0].fixtures);
    const int cursor = fe()->stepCursor;

    FETM_keepMatchPositions();
    FETM_setupMatch();
    const GameOptions *o = OPTIONS_getCurrent();
    EXPECT_EQ(MATCHSETUP_sides[0].teamId, home);
    EXPECT_EQ(MATCHSETUP_sides[1].teamId, away);
    // The match's team ids the kits and the commentary read.
    uint32_t sheetHome = 0, sheetAway = 0;
    TEAMSHEET_getMatchTeams(&sheetHome, &sheetAway);
    EXPECT_EQ(sheetHome, home);
    EXPECT_EQ(sheetAway, away);
    EXPECT_GT(MATCHSETUP_sides[0].squadCount, 10);
    // Legs count from 0 in these tests: 0 and 1 for the two of a tie, 2 for the third of a series;
    // 3 is a match on its own.
    EXPECT_EQ(OPTIONS_getLeg(o), 3) << "a league match is a single match";
    EXPECT_EQ(OPTIONS_getTieBreak(o), 0);
    EXPECT_EQ(OPTIONS_getRoundKind(o), 1);
    EXPECT_EQ(OPTIONS_getFixturePosition(o), 0) << "the league's first match day";
    const ZDTM_GROUP &league = fe()->comps[0].stage.groups[0];
    EXPECT_EQ(MATCHSETUP_sides[0].gamesInSeason, league.matchNum * (league.teamCount - 1));
    EXPECT_EQ(MATCHSETUP_sides[1].teamsInTable, league.teamCount);
    EXPECT_EQ(FETM_getMatchCupType(), 5);
    EXPECT_EQ(TM_getStepCode(TM_getSaveBlock(), cursor), TM_STEP_STORED);
    EXPECT_TRUE(TM_isTeamSeen(fe(), home) && TM_isTeamSeen(fe(), away));

    // The match: the home side's first player scored twice.
    const uint16_t scorer = MATCHSETUP_sides[0].squad[0].id;
    PlayerStatsInfo st;
    const int at = DB_getPlayerStats(&st, home, scorer);
    const int goalsBefore = st.goals;
    // The two goals are entered as figures of this match, with the total in goals left alone;
    // finishing the match must add them to it.
    st.matchSaved = 1;
    st.matchB = 2;
    DB_setPlayerStats(&st, home, scorer, at);

    // The first argument is 0 for a match played out and 1 for an abandoned one; the home and away
    // goals follow.
    ASSERT_EQ(FETM_finishMatch(0, 2, 1), 1);
    const ZDTM_SCHEDULE &played = fe()->comps[0].fixtures[index];
    EXPECT_TRUE(TM_fixturePlayed(&played));
    EXPECT_EQ(played.homeGoals, 2);
    EXPECT_EQ(played.awayGoals, 1);
    EXPECT_EQ(fe()->interruptedMatch, 0);
    DB_getPlayerStats(&st, home, scorer);
    EXPECT_EQ(st.goals, goalsBefore + 2);

    // The next one abandoned: offered again, nothing recorded.
    f = toUserFixture();
    ASSERT_TRUE(f);
    const int next = (int)(f - fe()->comps[0].fixtures);
    FETM_setupMatch();
    ASSERT_EQ(FETM_finishMatch(1, 0, 0), 1);
    EXPECT_EQ(fe()->interruptedMatch, 1);
    const ZDTM_SCHEDULE *again = TM_getCurrentFixture(fe());
    ASSERT_TRUE(again);
    EXPECT_EQ(again - fe()->comps[0].fixtures, next);
    EXPECT_FALSE(TM_fixturePlayed(again));
}

TEST_F(FixtureMatch, AReplayTakesStoredResultsOnlyForMatchesPlayed)
{
    TMRequest r = request(36, 8, 1);
    ASSERT_GT(TM_create(fe(), &r), 0);
    ZDTM_SCHEDULE *f = toUserFixture();
    ASSERT_TRUE(f);
    const int first = (int)(f - fe()->comps[0].fixtures);
    TM_finishUserFixture(fe()); // simulated: code 1
    // A copy, not a reference: the array is read again after the second match, and a reference
    // would compare the score with itself.
    const ZDTM_SCHEDULE simulated = fe()->comps[0].fixtures[first];
    f = toUserFixture();
    ASSERT_TRUE(f);
    const int second = (int)(f - fe()->comps[0].fixtures);
    FETM_setupMatch();
    ASSERT_EQ(FETM_finishMatch(0, 3, 0), 1); // played: code 2
    // Step 0 is the simulated match, step 1 the played one. Since step 0 has no stored result to
    // take, the result cursor ends at 1, not 2.
    EXPECT_EQ(TM_getStepCode(TM_getSaveBlock(), 0), TM_STEP_SIMULATED);
    EXPECT_EQ(TM_getStepCode(TM_getSaveBlock(), 1), TM_STEP_STORED);
    EXPECT_EQ(fe()->resultCursor, 1) << "one stored result taken, by the played match";
    const ZDTM_SCHEDULE &a = fe()->comps[0].fixtures[first], &b = fe()->comps[0].fixtures[second];
    EXPECT_EQ(a.homeGoals, simulated.homeGoals);
    EXPECT_EQ(a.awayGoals, simulated.awayGoals);
    EXPECT_EQ(b.homeGoals, 3);
    EXPECT_EQ(b.awayGoals, 0);
}

TEST_F(FixtureMatch, AShootOutWinOfType20GivesOnePoint)
{
    ZDTM_CUP *cup = fe();
    cup->compType = 20;
    ZDTM_COMP *comp = &cup->comps[0];
    ZDTM_GROUP &g = comp->stage.groups[0];
    g.teamCount = 2;
    g.pointsWin = 3;
    g.pointsDraw = 1;
    g.teams[0] = g.table[0].team = 1;
    g.teams[1] = g.table[1].team = 2;
    comp->fixtures[0].home = 1;
    comp->fixtures[0].away = 2;
    // Bit 7 marks the shoot-out win and the low seven bits hold the goals: 0x80 | 2 is 130, and
    // goalsFor must take 2 from it.
    comp->fixtures[0].homeGoals = 0x80 | 2;
    comp->fixtures[0].awayGoals = 1;
    TM_updateTeamStats(comp, 0, 0);
    EXPECT_EQ(g.table[0].points, 1);
    EXPECT_EQ(g.table[0].goalsFor, 2) << "bit 7 is no goal";
    EXPECT_EQ(g.table[1].points, 0);
}

// A two-team tie of a knock-out stage made by hand.
struct Tie {
    ZDTM_STAGE stage{};
    ZDTM_GROUP &group() { return stage.groups[0]; }
    // After the stage type come the tie's fixtures and how many are played, then id, goals and
    // points for each team. The rest of the group stays zero from the initialiser of stage.
    Tie(int stageType, int fixtures, int played, uint16_t a, int aGoals, int aPoints, uint16_t b, int bGoals,
        int bPoints)
    {
        stage.stageType = (uint8_t)stageType;
        stage.groupCount = 1;
        ZDTM_GROUP &g = group();
        g.teamCount = 2;
        g.fixtureCount = (uint16_t)fixtures;
        g.fixturesPlayed = (uint16_t)played;
        g.teams[0] = g.table[0].team = a;
        g.teams[1] = g.table[1].team = b;
        g.table[0].goalsFor = (int16_t)aGoals;
        g.table[1].goalsFor = (int16_t)bGoals;
        g.table[0].points = (int16_t)aPoints;
        g.table[1].points = (int16_t)bPoints;
    }
};

TEST_F(FixtureMatch, TiesAndSeriesGiveTheLegTheTieGoalsAndTheFlags)
{
    GameOptions *o = OPTIONS_getCurrent();
    // The second leg of a tie whose first leg team 2 won 2-1 at home: team 1
    // now plays at home.
    Tie two(TM_STAGE_TREE, 2, 1, 1, 1, 0, 2, 2, 3);
    // One of two fixtures is played, hence leg 1. The carried goals are the goalsFor of the table
    // rows, matched to the sides by the home and away ids.
    TM_setLegAndAggregate(&two.stage, &two.group(), 1, 2);
    EXPECT_EQ(OPTIONS_getLeg(o), 1);
    EXPECT_EQ(MATCHSETUP_sides[0].carriedGoals, 1);
    EXPECT_EQ(MATCHSETUP_sides[1].carriedGoals, 2);

    // The third match of a best-of-three at one win each.
    fe()->compType = 12;
    Tie three(TM_STAGE_TREE, 3, 2, 1, 3, 3, 2, 3, 3);
    TM_copyTableFigures(&fe()->comps[0], &three.stage, &three.group(), 1, 2);
    // Two of three are played and both rows have 3 points, so the tie is level and this match
    // needs a winner.
    EXPECT_EQ(TM_setSeriesFlags12(fe(), &three.stage, &three.group()), 1);
    EXPECT_TRUE(OPTIONS_getSecondLeg(o) && OPTIONS_getLegFlag(o) && OPTIONS_getNeedsWinner(o));
    EXPECT_EQ(MATCHSETUP_sides[0].tieFlagLevel, 1);
    EXPECT_EQ(MATCHSETUP_sides[1].tieFlagLevel, 1);
    TM_setLegAndAggregate(&three.stage, &three.group(), 1, 2);
    EXPECT_EQ(OPTIONS_getLeg(o), 2);

    // A scripted stage of type 36: round kind 0.
    fe()->compType = 36;
    Tie scripted(TM_STAGE_SCRIPTED, 2, 0, 1, 0, 0, 2, 0, 0);
    // Set to 8 first, so that the 0 read afterwards must come from the call.
    OPTIONS_setRoundKind(o, 8);
    TM_setRoundKind(fe(), &fe()->comps[0], &scripted.stage, 1, 2, 0);
    EXPECT_EQ(OPTIONS_getRoundKind(o), 0);
    TM_setLegAndAggregate(&scripted.stage, &scripted.group(), 1, 2);
    EXPECT_EQ(OPTIONS_getLeg(o), 0);
}

TEST_F(FixtureMatch, KickOffCodesSetTheTimeOfDay)
{
    GameOptions *o = OPTIONS_getCurrent();
    struct Case {
        int code, choice, resolved;
    } cases[] = {{0, 0, 0}, {1, 0, 0}, {2, 1, 1}, {3, 0, 1}};
    for (const Case &c : cases) {
        // Code 2 leaves the choice at 1 while code 3 expects 0 with a resolved time of 1, so each
        // case starts from a cleared choice.
        OPTIONS_setTimeOfDay(o, 0);
        ZDTM_SCHEDULE f{};
        TM_setFixtureTimeCode(&f, c.code);
        TM_setVenueAndTime(fe(), &f, TM_STAGE_LEAGUE);
        EXPECT_EQ(OPTIONS_getTimeOfDay(o), c.choice) << "code " << c.code;
        EXPECT_EQ(OPTIONS_getMatchTimeOfDay(o), c.resolved) << "code " << c.code;
    }
}

TEST_F(FixtureMatch, DatesShownInLaterSeasonsAndForType47)
{
    ZDTM_SCHEDULE f{};
    TM_setFixtureMonth(&f, 3);
    TM_setFixtureDay(&f, 1);
    TM_setFixtureYear(&f, 0);
    int m = 0, d = 0, y = 0;
    fe()->compType = 5;
    TM_season()->seasonNumber = 1;
    // One season on, the stored 1 March is shown a day earlier with the year index raised: 28
    // February of year 1.
    TM_getFixtureDate(fe(), &f, &m, &d, &y);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(d, 28);
    EXPECT_EQ(y, 1);
    TM_season()->seasonNumber = 0;
    TM_getFixtureDate(fe(), &f, &m, &d, &y);
    EXPECT_EQ(m * 100 + d, 301) << "the first season shows the stored date";
    EXPECT_EQ(y, 0);
    // Type 47 shifts the date even at season number 0. 10 May becomes 9 May of year 1, while 1
    // January goes back two days and so falls in year 0.
    fe()->compType = 47;
    TM_setFixtureMonth(&f, 5);
    TM_setFixtureDay(&f, 10);
    TM_getFixtureDate(fe(), &f, &m, &d, &y);
    EXPECT_EQ(m * 100 + d, 509);
    EXPECT_EQ(y, 1);
    TM_setFixtureMonth(&f, 1);
    TM_setFixtureDay(&f, 1);
    TM_getFixtureDate(fe(), &f, &m, &d, &y);
    EXPECT_EQ(m * 100 + d, 1230) << "back two days into December";
    EXPECT_EQ(y, 0);
}

TEST_F(FixtureMatch, PlayoffRoundsAndEarlyForm)
{
    TMRequest r = request(5, 11, 4);
    ASSERT_GT(TM_startPrefabSeason(fe(), &r), 0);
    ZDTM_SCHEDULE *f = toUserFixture();
    ASSERT_TRUE(f);
    EXPECT_EQ(TM_getFormPoints(fe(), f->home, 5), -1) << "no five matches played yet";
    ZDTM_GROUP &g = fe()->comps[0].stage.groups[fe()->comps[0].fixtureGroup];
    // As numbers, ':' is 58 and ';' is 59; 59 is the round code a generated knock-out gives its
    // final.
    g.playoffRound = ':';
    EXPECT_EQ(TM_getPlayoffRound(fe()), 0);
    g.playoffRound = ';';
    EXPECT_EQ(TM_getPlayoffRound(fe()), 5);
}

TEST_F(FixtureMatch, ASeedsFileDrawsTheSameCompetitionTwice)
{
    namespace fs = std::filesystem;
    // The seeds file is written under a bare name, so the test works in a directory of its own;
    // the process id keeps parallel runs apart.
    const fs::path before = fs::current_path();
    const fs::path dir = fs::temp_directory_path() / ("tmseeds" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
    {
        std::ofstream out("tmseeds.dat", std::ios::binary);
        // Six little-endian 32-bit words, 7 to 12. The inner block closes the stream, and so
        // flushes the file, before the season starts.
        const uint8_t seeds[24] = {7, 0, 0, 0, 8, 0, 0, 0, 9, 0, 0, 0, 10, 0, 0, 0, 11, 0, 0, 0, 12, 0, 0, 0};
        out.write(reinterpret_cast<const char *>(seeds), sizeof seeds);
    }
    ASSERT_GE(FETM_initPreFabSeason(69, 8), 0);
    const std::vector<uint8_t> first(reinterpret_cast<uint8_t *>(fe()),
                                     reinterpret_cast<uint8_t *>(fe()) + sizeof(ZDTM_CUP));
    EXPECT_EQ(fe()->seeds[0], 7u);
    EXPECT_EQ(fe()->seeds[5], 12u);
    ASSERT_GE(FETM_initPreFabSeason(69, 8), 0);
    EXPECT_EQ(std::memcmp(first.data(), fe(), sizeof(ZDTM_CUP)), 0) << "the same draw";

    // Fewer than six words: the file is not used.
    {
        std::ofstream out("tmseeds.dat", std::ios::binary | std::ios::trunc);
        out.write("\x07\x00\x00\x00", 4);
    }
    uint32_t drawn[6];
    ASSERT_GE(FETM_initPreFabSeason(69, 8), 0);
    std::copy(fe()->seeds, fe()->seeds + 6, drawn);
    // The short file holds the single word 7. Read into zeroed seeds it would give 7 and 0, the
    // pair ruled out here.
    EXPECT_FALSE(drawn[0] == 7 && drawn[1] == 0) << "a short file is not read as seeds";
    // Leave the directory before removing it, or the process would stand in one that no longer
    // exists.
    fs::current_path(before);
    fs::remove_all(dir);
}

} // namespace
