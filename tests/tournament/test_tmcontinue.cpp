// A saved competition goes on as if it had never been saved: a season and a
// tournament played to their end with user matches handed over as the game
// hands them (scores, scorers, bookings, injuries), saved as a saved game
// writes them at several points, loaded into a program that knows nothing
// of them, and played on. Every fixture, table, player statistic, injury,
// the leading scorer and the season's end must equal the run that never
// saved.
#include "tmtest.h"

#include "data/dbstats.h"
#include "data/matchsetup.h"
#include "shell/options.h"
#include "tournament/fetm.h"
#include "tournament/tmadvance.h"
#include "tournament/tmcreate.h"
#include "tournament/tmmatch.h"
#include "tournament/tmplace.h"
#include "tournament/tmquery.h"
#include "tournament/tmseasonend.h"
#include "tournament/tmstate.h"
#include "tournament/tmstats.h"

#include "cmn/bytes.h"

#include <algorithm>
#include <sstream>

namespace {

class Continue : public tmtest::FrontEndFixture {
protected:

    // The user's match n played: the user's side wins it (every fifth is
    // drawn), the home side's first player scores, the away side's second is
    // booked, every third match a player is hurt.
    void playUserMatch(int n)
    {
        const ZDTM_SCHEDULE *f = TM_getCurrentFixture(fe());
        const bool userHome = TM_isUserTeam(&fe()->comps[fe()->curComp], f->home) != 0;
        FETM_keepMatchPositions();
        FETM_setupMatch();
        const int won = 1 + n % 3, lost = n % 5 == 2 ? won : n % 2;
        const int home = userHome ? won : lost, away = userHome ? lost : won;
        auto touch = [](int side, int slot, auto &&change) {
            const MatchTeam &m = MATCHSETUP_sides[side];
            if (slot >= m.squadCount)
                return;
            PlayerStatsInfo st;
            const int at = DB_getPlayerStats(&st, (uint32_t)m.teamId, m.squad[slot].id);
            st.matchSaved = 1;
            change(st);
            DB_setPlayerStats(&st, (uint32_t)m.teamId, m.squad[slot].id, at);
        };
        touch(0, 0, [&](PlayerStatsInfo &st) { st.matchB = (uint8_t)home; });
        touch(1, 1, [](PlayerStatsInfo &st) { st.matchBookings = 1; });
        if (n % 3 == 0)
            touch(n % 2, 3, [n](PlayerStatsInfo &st) {
                st.condition = STATS_condition(1 + n % 4, 6 + n % 9, STATS_updateYear(st.condition),
                                               STATS_updateDay(st.condition), STATS_fitness(st.condition));
            });
        ASSERT_EQ(FETM_finishMatch(0, home, away), 1);
    }

    // A loaded game: the program's competition, season record, player
    // statistics and kept block all forgotten, then the saved block given back.
    void saveAndLoad()
    {
        std::vector<uint8_t> block(TMSAVE_BYTES);
        ASSERT_EQ(TM_saveState(fe(), block.data(), OPTIONS_getCurrent(), OPTIONS_RECORD_SIZE, TMSAVE_BYTES),
                  TMSAVE_BYTES);
        FETM_purgeCup();
        FETM_init();
        TM_clearSeasonRecord();
        TM_clearStatsBlock();
        DB_clearPlayerStats();
        std::memset(TM_getSaveBlock(), 0, TMSAVE_BYTES);
        ASSERT_EQ(TM_restoreState(fe(), block.data(), nullptr, 0), 1);
    }

    struct Run {
        std::string end;          // everything at the end
        int userFixtures = 0;
        std::vector<int> secondLegs; // user fixtures that are a tie's second leg
    };

    // Plays the competition to its end; saves and loads at the listed user
    // fixtures (counted from 1, as reached, before they are settled).
    Run play(const TMRequest &start, bool prefab, const std::vector<int> &savePoints)
    {
        Run run;
        TMRequest r = start;
        EXPECT_GT(prefab ? TM_startPrefabSeason(fe(), &r) : TM_create(fe(), &r), 0);
        OPTIONS_setGameMode(OPTIONS_getCurrent(), prefab ? 11 : 14);
        for (int k = 0; k < 4000 && !TM_isFinished(fe()); k++) {
            FETM_advance();
            ZDTM_SCHEDULE *f = TM_getCurrentFixture(fe());
            if (fe()->stageStop || !f || !TM_fixtureIsUser(f) || TM_fixturePlayed(f)) {
                TM_clearStageStop(fe());
                continue;
            }
            const int n = ++run.userFixtures;
            const ZDTM_COMP &comp = fe()->comps[fe()->curComp];
            const ZDTM_GROUP &tie = comp.stage.groups[comp.fixtureGroup % TM_GROUPS];
            if (comp.stage.stageType == TM_STAGE_TREE && tie.fixtureCount == 2 &&
                f - comp.fixtures == tie.firstFixture + 1)
                run.secondLegs.push_back(n);
            if (std::find(savePoints.begin(), savePoints.end(), n) != savePoints.end()) {
                saveAndLoad();
                if (::testing::Test::HasFatalFailure())
                    return run;
                f = TM_getCurrentFixture(fe());
                EXPECT_TRUE(f && TM_fixtureIsUser(f) && !TM_fixturePlayed(f)) << "loaded at user fixture " << n;
            }
            if (n % 5 == 4)
                TM_finishUserFixture(fe());
            else
                playUserMatch(n);
            if (::testing::Test::HasFatalFailure())
                return run;
        }
        EXPECT_TRUE(TM_isFinished(fe()));
        run.end = everything();
        if (prefab) {
            TM_processSeason(fe());
            run.end += "season end\n" + seasonRecord();
        }
        return run;
    }

    std::string seasonRecord()
    {
        std::ostringstream out;
        const uint16_t *w = reinterpret_cast<const uint16_t *>(TM_season());
        for (size_t i = 0; i < sizeof(TMSeason) / 2; i++)
            out << w[i] << (i % 32 == 31 ? '\n' : ' ');
        out << "\n";
        return out.str();
    }

    // Fixtures, tables, winners, every player's statistics record and the
    // leading scorer, one line each.
    std::string everything()
    {
        std::ostringstream out;
        ZDTM_CUP *c = fe();
        for (int n = 0; n < c->compCount; n++) {
            const ZDTM_COMP &comp = c->comps[n];
            out << "comp " << n << " stage " << (int)comp.stageIndex << " finished " << (int)comp.finished
                << " winner " << TM_getWinner(c, n) << "\n";
            for (int i = 0; i < comp.fixtureTotal; i++) {
                const ZDTM_SCHEDULE &f = comp.fixtures[i];
                out << "fixture " << n << "." << i << " " << f.home << "-" << f.away << " " << (int)f.homeGoals << ":"
                    << (int)f.awayGoals << " flags " << (int)f.flags << " date " << f.dateWord << "/"
                    << (int)f.dayByte << "\n";
            }
            for (int g = 0; g < TM_GROUPS; g++) {
                const ZDTM_GROUP &grp = comp.stage.groups[g];
                for (int t = 0; t < grp.teamCount && t < TM_GROUP_TEAMS; t++) {
                    const ZDTM_TEAMSTAT &s = grp.table[t];
                    out << "row " << n << "." << g << "." << t << " " << s.team << " p" << (int)s.played << " w"
                        << (int)s.won << " d" << (int)s.drawn << " l" << (int)s.lost << " " << s.goalsFor << ":"
                        << s.goalsAgainst << " pts " << s.points << "\n";
                }
            }
        }
        const DbTable *stats = DB_getStatsTable();
        for (int i = 0; i < stats->count; i++) {
            const uint8_t *rec = DB_recordAt(const_cast<DbTable *>(stats), i);
            out << "stats";
            for (int b = 0; b < DB_STATS_REC_SIZE; b++)
                out << " " << (int)rec[b];
            out << "\n";
        }
        const uint32_t scorer = TM_findLeadingScorer(c);
        const uint8_t *block = TM_statsBlock();
        out << "leading scorer " << scorer << " goals " << (int)bytes::getLE32(block) << "\n";
        return out.str();
    }

    // Each save point in a run of its own, from a fresh start: every one
    // ends as the run that never saved.
    void eachPointEndsAs(const TMRequest &start, bool prefab, const std::vector<int> &points, const Run &reference)
    {
        for (int point : points) {
            SCOPED_TRACE("saved at user fixture " + std::to_string(point));
            TearDown();
            SetUp();
            const Run saved = play(start, prefab, {point});
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
            EXPECT_EQ(saved.userFixtures, reference.userFixtures);
            EXPECT_TRUE(saved.end == reference.end) << firstDifference(reference.end, saved.end);
        }
    }

    // The first line where two ends differ, for the failure message.
    static std::string firstDifference(const std::string &a, const std::string &b)
    {
        std::istringstream x(a), y(b);
        std::string l, m;
        for (int line = 1;; line++) {
            const bool more = (bool)std::getline(x, l), other = (bool)std::getline(y, m);
            if (!more && !other)
                return "none";
            if (l != m || more != other)
                return "line " + std::to_string(line) + ": \"" + l + "\" against \"" + m + "\"";
        }
    }
};

TEST_F(Continue, ASeasonSavedAndLoadedAnywhereEndsAsThePlayedOne)
{
    const TMRequest start = request(5, 11, 4);
    const Run reference = play(start, true, {});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GT(reference.userFixtures, 20);
    std::vector<int> points = {1, reference.userFixtures / 2, reference.userFixtures};
    if (!reference.secondLegs.empty())
        points.push_back(reference.secondLegs.front());
    eachPointEndsAs(start, true, points, reference);
    // Saved and loaded at every user fixture in one run.
    TearDown();
    SetUp();
    std::vector<int> all;
    for (int n = 1; n <= reference.userFixtures; n++)
        all.push_back(n);
    const Run every = play(start, true, all);
    EXPECT_TRUE(every.end == reference.end) << firstDifference(reference.end, every.end);
}

// With the continental cup the season sees far more teams than the block's
// statistics area holds: every one of them comes back whole.
TEST_F(Continue, AContinentalSeasonKeepsTheStatisticsOfEveryTeamItSees)
{
    // The league's first club starts in the champions' cup.
    const TMRequest start = request(5, tmtest::groupTeams(13).at(0), 4);
    const Run reference = play(start, true, {});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GT(TM_teamIndexCount(), 40) << "league, cup and continental cup";
    eachPointEndsAs(start, true, {reference.userFixtures / 3, reference.userFixtures}, reference);
}

TEST_F(Continue, ATournamentWithTwoLeggedTiesSavedBetweenTheLegsEndsAsThePlayedOne)
{
    const TMRequest start = request(56, 9, 1); // the classic cup: two-legged ties
    const Run reference = play(start, false, {});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GT(reference.userFixtures, 2);
    ASSERT_FALSE(reference.secondLegs.empty()) << "the user plays a two-legged tie";
    std::vector<int> points = {1, reference.userFixtures};
    points.insert(points.end(), reference.secondLegs.begin(), reference.secondLegs.end());
    eachPointEndsAs(start, false, points, reference);
}

} // namespace
