// Where the competition screens lead, in the game's own front end: after a
// match by competition type and game mode, the stage screens of the modes,
// the season's steps, the title lines and the user's next group. Small
// competitions are made in memory where the demo world has no script for
// their type; a season is started from the demo world's scripts.
#include "game.h"

#include "data/db.h"
#include "data/dbteam.h"
#include "data/feio.h"
#include "data/text.h"
#include "tournament/tmmatch.h"
#include "frontend/screens/contr.h"
#include "data/matchsetup.h"
#include "match/stats.h"
#include "shell/options.h"
#include "tournament/fetm.h"
#include "tournament/fetmroute.h"
#include "tournament/tm.h"
#include "tournament/tmquery.h"
#include "tournament/tmstate.h"

#include <functional>
#include <string>

namespace {

class fetm_routing : public game::Fixture {
protected:
    void SetUp() override
    {
        game::Fixture::SetUp();
        ticks(2); // the opening screen's change is applied
    }
    // A fresh context holding one competition of this type, in this mode.
    ZDTM_CUP *fresh(int type, int mode, int stageType = TM_STAGE_GROUPS)
    {
        FETM_init();
        ZDTM_CUP *c = FETM_getContext();
        EXPECT_TRUE(c);
        c->compType = (uint8_t)type;
        c->compCount = 1;
        c->comps[0].stage.stageType = (uint8_t)stageType;
        OPTIONS_setGameMode(OPTIONS_getCurrent(), mode);
        return c;
    }
    // The screen an action went to ("" for none); the change is applied.
    std::string routed(const std::function<void()> &action)
    {
        const FEScreenChange *e = nullptr;
        const int before = FE_getQueue(&e);
        action();
        const int after = FE_getQueue(&e);
        const std::string out = after > before ? e[after - 1].name : "";
        ticks(1);
        return out;
    }
    static std::string narrow(const char16_t *t)
    {
        std::string out;
        for (; t && *t; t++)
            out += (char)*t;
        return out;
    }
    static std::string group(int id)
    {
        GroupInfo info{};
        return DB_getGroup(&info, (uint32_t)id) ? narrow(info.name) : "?";
    }
};

TEST_F(fetm_routing, AfterAMatchByCompetitionType)
{
    struct Case {
        int type, mode, stageType;
        bool done, stop;
        int stageIndex;
        const char *screen;
    };
    const Case cases[] = {
        {1, 1, TM_STAGE_GROUPS, false, false, 0, "fteam"},
        {4, 1, TM_STAGE_GROUPS, false, false, 0, "fteam"},
        {2, 1, TM_STAGE_GROUPS, false, false, 0, "matchsel"},
        {34, 1, TM_STAGE_GROUPS, false, false, 0, "title"},
        {32, 7, TM_STAGE_TREE, true, false, 0, "ccfknoc"},
        {32, 7, TM_STAGE_GROUPS, true, false, 0, "ccfstan"},
        {33, 8, TM_STAGE_GROUPS, true, false, 0, "ccfstan"},
        // 35 and 56: final views, and the under-22 cup always its tree.
        {35, 13, TM_STAGE_TREE, true, false, 0, "toufknoc"},
        {35, 12, TM_STAGE_SCRIPTED, true, false, 0, "u22fknoc"},
        {35, 13, TM_STAGE_GROUPS, true, false, 0, "toufstan"},
        {35, 12, TM_STAGE_GROUPS, false, true, 0, "u22knock"},
        {35, 12, TM_STAGE_TREE, false, true, 0, "u22knock"},
        {56, 13, TM_STAGE_TREE, false, true, 0, "touknock"},
        // 36-47 by F, S, K and the bracket phase.
        {36, 14, TM_STAGE_GROUPS, true, false, 0, "toufstan"},
        {37, 14, TM_STAGE_TREE, false, true, 0, "toufknoc"},
        {38, 19, TM_STAGE_TREE, false, true, 1, "toufcros"},
        {38, 19, TM_STAGE_TREE, false, true, 0, "toufknoc"},
        {44, 25, TM_STAGE_GROUPS, true, false, 0, "toufrank"},
        {39, 20, TM_STAGE_SCRIPTED, false, true, 2, "toufcros"},
        {42, 23, TM_STAGE_TREE, false, true, 1, "toufcros"},
        {43, 24, TM_STAGE_TREE, false, true, 1, "toufknoc"}, // no bracket phase for 43
        {58, 7, TM_STAGE_TREE, true, false, 0, "ccfknoc"},
        {58, 7, TM_STAGE_TREE, false, true, 0, "ccknock"},
        {58, 7, TM_STAGE_GROUPS, false, true, 0, ""}, // a league stage stays
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " in mode " + std::to_string(c.mode) + " -> " + c.screen);
        ZDTM_CUP *cup = fresh(c.type, c.mode, c.stageType);
        cup->finished = c.done;
        cup->stageStop = c.stop;
        cup->comps[0].stageIndex = (uint8_t)c.stageIndex;
        EXPECT_EQ(routed([] { FETM_resume(999); }), c.screen);
    }
    // Type 34 left to the front end: the attract video instead of "title".
    fresh(34, 1);
    EXPECT_EQ(routed([] { FETM_resume(0); }), "fevideo");
    // Without a context nothing happens.
    FETM_purgeCup();
    EXPECT_EQ(routed([] { FETM_resume(999); }), "");
}

TEST_F(fetm_routing, StageScreensOfTheModes)
{
    struct Case {
        int mode, stageType;
        bool done, complete;
        const char *screen;
    };
    const Case cases[] = {
        {13, TM_STAGE_GROUPS, false, false, "tougroup"}, {21, TM_STAGE_TREE, false, false, "toubrack"},
        {14, TM_STAGE_SCRIPTED, false, false, "toubrack"}, {30, TM_STAGE_GROUPS, true, false, "matchsel"},
        {26, TM_STAGE_TREE, false, false, "tourank"},    {27, TM_STAGE_TREE, true, false, "matchsel"},
        {11, TM_STAGE_GROUPS, false, false, "cmpstand"}, {11, TM_STAGE_TREE, false, true, "cmpfknoc"},
        {11, TM_STAGE_GROUPS, false, true, "cmpfstan"},  {7, TM_STAGE_TREE, false, false, "ccknock"},
        {8, TM_STAGE_GROUPS, false, false, "clstand"},   {8, TM_STAGE_TREE, false, false, "clstand"},
        {8, TM_STAGE_GROUPS, true, false, "matchsel"},   {1, TM_STAGE_GROUPS, false, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " -> " + c.screen);
        ZDTM_CUP *cup = fresh(40, c.mode, c.stageType);
        cup->finished = c.done;
        cup->comps[0].stage.stageComplete = c.complete;
        EXPECT_EQ(routed(FETM_gotoModeStageType), c.screen);
    }
    // The group overviews' forward step.
    ZDTM_CUP *cup = fresh(38, 19, TM_STAGE_TREE);
    cup->comps[0].stageIndex = 1;
    EXPECT_EQ(routed(FETM_gotoGroupStageScreen), "toucross");
    fresh(35, 12, TM_STAGE_GROUPS);
    EXPECT_EQ(routed(FETM_gotoGroupStageScreen), "u22knock");
    fresh(36, 15, TM_STAGE_GROUPS);
    EXPECT_EQ(routed(FETM_gotoGroupStageScreen), "toustand");
    // Continue after a finished competition; the next match's screen.
    cup = fresh(36, 14);
    cup->finished = 1;
    FETM_checkAfterMatch();
    EXPECT_EQ(routed(FETM_continue), "matchsel");
    EXPECT_EQ(routed(FETM_gotoNextMatchScreen), "matchsel");
    // Stopped at a stage end (no step is taken): the stage screen, never the
    // controllers page with a match that is not the user's.
    cup = fresh(32, 7);
    cup->stageStop = 1;
    EXPECT_EQ(routed(FETM_gotoNextMatchScreen), "ccstand");
    // Results of a round.
    cup = fresh(47, 11, TM_STAGE_TREE);
    cup->finished = 1;
    EXPECT_EQ(routed(FETM_gotoResultScreen), "cmpfknoc");
    cup = fresh(56, 12, TM_STAGE_TREE);
    cup->finished = 1;
    EXPECT_EQ(routed(FETM_gotoResultScreen), "u22fknoc");
    fresh(2, 1);
    EXPECT_EQ(routed(FETM_gotoResultScreen), "matchsel");
}

TEST_F(fetm_routing, ASeasonIsSteppedPastItsStageStops)
{
    FETM_init();
    OPTIONS_setGameMode(OPTIONS_getCurrent(), 11);
    const int team = [] {
        DB_listGroupTeams(13);
        return (int)DB_listAt(DB_table(DBT_SORT_TEAM), 0);
    }();
    ASSERT_GE(FETM_initPreFabSeason(13, team), 0);
    ZDTM_CUP *cup = FETM_getContext();
    ASSERT_GE(cup->compCount, 1);
    // Back from a match (kept as it is): the league's table.
    const std::string back = routed([] { FETM_resume(999); });
    EXPECT_TRUE(back == "cmpstand" || back == "cmpknock") << back;
    // A match of the user's: the competition is kept before it and taken
    // back after it with the match's score.
    ZDTM_SCHEDULE *f = nullptr;
    for (int i = 0; i < 50 && !f; i++) {
        FETM_advance();
        ZDTM_SCHEDULE *g = TM_getCurrentFixture(cup);
        if (g && TM_fixtureIsUser(g) && !TM_fixturePlayed(g))
            f = g;
    }
    ASSERT_TRUE(f);
    const uint16_t home = f->home, away = f->away;
    const int comp = cup->curComp;
    FETM_setupMatch();
    STATS_match.score[0] = 3;
    STATS_match.score[1] = 1;
    FETM_init();
    cup = FETM_getContext();
    const std::string after = routed([] { FETM_resume(1); });
    EXPECT_TRUE(after == "cmpstand" || after == "cmpknock") << after;
    bool found = false;
    const ZDTM_COMP &played = cup->comps[comp];
    for (int i = 0; i < played.fixtureTotal && !found; i++) {
        const ZDTM_SCHEDULE &g = played.fixtures[i];
        if (g.home == home && g.away == away && TM_fixturePlayed(&g)) {
            found = true;
            EXPECT_EQ(g.homeGoals & 0x7F, 3);
            EXPECT_EQ(g.awayGoals, 1);
        }
    }
    EXPECT_TRUE(found);
    EXPECT_TRUE(FEIO_isCompetitionActive());

    // Every step in the season passes the stage stops.
    int userFixtures = 0;
    for (int i = 0; i < 400 && !TM_isFinished(cup); i++) {
        FETM_advance();
        ASSERT_TRUE(!cup->stageStop || TM_isFinished(cup)) << "step " << i;
        if (const ZDTM_SCHEDULE *f = TM_getCurrentFixture(cup)) {
            if (TM_fixtureIsUser(f) && !TM_fixturePlayed(f)) {
                userFixtures++;
                // Both sides can play: simulating asks nothing.
                EXPECT_EQ(FETM_simulateUserFixture(FE_getCurrentScreen(), 7), 0);
                TM_finishUserFixture(cup);
            }
        }
    }
    EXPECT_GT(userFixtures, 10);
    EXPECT_TRUE(TM_isFinished(cup));
    // A finished competition cannot be simulated; its selection re-opens.
    EXPECT_EQ(FETM_simulateUserFixture(FE_getCurrentScreen(), 7), 0);
    EXPECT_NE(routed([] { FETM_selectComp(-1); }), "");
}

// A season and a cup played as a player plays them, through the screens'
// routing: "next match" to the controllers page, the match set up, played
// (with extra time and penalties in the cup) and taken back, the stage
// screens continued. Every match given to the user is his team's next
// fixture, and its result is the one the competition keeps.
TEST_F(fetm_routing, EveryMatchGivenIsTheUsersNextFixtureAndItsResultIsKept)
{
    struct Case {
        int group, mode;
    } cases[] = {{13, 11}, {39, 11}, {79, 12}, {75, 13}};
    for (const Case &c : cases) {
        SCOPED_TRACE("group " + std::to_string(c.group));
        FETM_init();
        OPTIONS_setGameMode(OPTIONS_getCurrent(), c.mode);
        DB_listGroupTeams((uint32_t)c.group);
        const uint16_t user = (uint16_t)DB_listAt(DB_table(DBT_SORT_TEAM), 0);
        ASSERT_GE(FETM_initPreFabSeason(c.group, user), 0);
        routed([] { FETM_resume(999); });
        int matches = 0, penalties = 0;
        for (int i = 0; i < 400; i++) {
            ZDTM_CUP *cup = FETM_getContext();
            if (TM_isFinished(cup))
                break;
            const std::string to = routed([] { FETM_gotoNextMatchScreen(); });
            const ZDTM_SCHEDULE *f = TM_getCurrentFixture(cup);
            if (to.find("contr") == std::string::npos) {
                // A stage screen first: continued as its button does.
                FETM_checkAfterMatch();
                routed([] { FETM_continue(); });
                continue;
            }
            if (TM_isFinished(cup))
                break;
            ASSERT_TRUE(f) << "match " << matches;
            ASSERT_TRUE(TM_isUserTeam(&cup->comps[cup->curComp], f->home) ||
                        TM_isUserTeam(&cup->comps[cup->curComp], f->away))
                << "match " << matches << ": " << f->home << " v " << f->away << " is not the user's";
            ASSERT_FALSE(TM_fixturePlayed(f)) << "match " << matches;
            EXPECT_EQ(FESCR_contr_getTeam(0), f->home);
            EXPECT_EQ(FESCR_contr_getTeam(1), f->away);
            const uint16_t home = f->home, away = f->away;
            const int comp = cup->curComp, index = (int)(f - cup->comps[comp].fixtures);
            FETM_keepMatchPositions();
            FETM_setupMatch();
            EXPECT_EQ(MATCHSETUP_sides[0].teamId, home);
            EXPECT_EQ(MATCHSETUP_sides[1].teamId, away);
            // The user's side wins: by two goals, or every third match of
            // the cup level and on penalties.
            const int userSide = TM_isUserTeam(&cup->comps[comp], home) ? 0 : 1;
            STATS_match = MatchStats{};
            const int type = cup->compType;
            const bool decides = type == 12 || type == 20;
            const bool shootOut = (c.mode != 11 || decides) && matches % 3 == 1;
            STATS_match.score[userSide] = (uint8_t)(shootOut ? 1 : 2 + matches % 2);
            STATS_match.score[1 - userSide] = (uint8_t)(shootOut ? 1 : matches % 2);
            if (shootOut) {
                for (int k = 0; k < 4; k++)
                    STATS_match.goalLog[STATS_match.goalLogCount++].flags = (uint8_t)(GOALFLAG_SHOOTOUT | (k & 1));
                STATS_match.goalLog[STATS_match.goalLogCount++].flags = (uint8_t)(GOALFLAG_SHOOTOUT | userSide);
                penalties++;
            }
            int keptHome = 0, keptAway = 0;
            TM_keptMatchScore(&STATS_match, cup->compType, &keptHome, &keptAway);
            FETM_init();
            routed([] { FETM_resume(1); });
            cup = FETM_getContext();
            const ZDTM_SCHEDULE &played = cup->comps[comp].fixtures[index];
            EXPECT_EQ(played.home, home);
            EXPECT_EQ(played.away, away);
            EXPECT_TRUE(TM_fixturePlayed(&played)) << "match " << matches;
            EXPECT_EQ(played.homeGoals, keptHome) << "match " << matches;
            EXPECT_EQ(played.awayGoals, keptAway) << "match " << matches;
            if (shootOut) {
                const int winner = (userSide ? keptAway : keptHome) & 0x7F, loser = (userSide ? keptHome : keptAway) & 0x7F;
                EXPECT_EQ(winner - loser, 1) << "the shoot-out's winner goes through";
                EXPECT_EQ((keptHome & 0x80) != 0, decides) << "the decision bit of types 12 and 20";
            }
            matches++;
        }
        EXPECT_GT(matches, 2);
        if (c.mode != 11 || c.group == 39) {
            EXPECT_GT(penalties, 0);
        }
        FETM_purgeCup();
    }
}

TEST_F(fetm_routing, TitleLines)
{
    char16_t lines[3][FETM_TITLE_CHARS];
    auto fill = [&](int alternate) {
        for (auto &l : lines)
            l[0] = u'x', l[1] = 0;
        FETM_getTitles(lines[0], lines[1], lines[2], alternate);
    };
    // A league outside the season table: three empty lines.
    ZDTM_CUP *cup = fresh(5, 11);
    cup->compCount = 3;
    cup->comps[0].dbGroup = 77;
    fill(0);
    for (auto &l : lines)
        EXPECT_EQ(narrow(l), "");
    // A league of the table: the league, its cup and the continental line.
    cup->comps[0].dbGroup = 13;
    TM_setContinentalStatus(2);
    fill(0);
    EXPECT_EQ(narrow(lines[0]), group(13));
    EXPECT_EQ(narrow(lines[1]), group(15));
    EXPECT_EQ(narrow(lines[2]), narrow(TEXT_get(6063)));
    fill(1);
    EXPECT_EQ(narrow(lines[2]), narrow(TEXT_get(3230)));
    TM_setContinentalStatus(1);
    fill(0);
    EXPECT_EQ(narrow(lines[2]), group(69));
    TM_setContinentalStatus(0);
    cup->compCount = 1;
    fill(0);
    EXPECT_EQ(narrow(lines[1]), "");
    // Type 20's knockout stage is its cup's.
    cup->compType = 20;
    cup->comps[0].dbGroup = 83;
    cup->comps[0].stage.stageType = TM_STAGE_TREE;
    fill(0);
    EXPECT_EQ(narrow(lines[0]), group(198));
    // A fixed competition's mode: its group on line 1.
    fresh(38, 13);
    fill(0);
    EXPECT_EQ(narrow(lines[0]), group(75));
    EXPECT_EQ(narrow(lines[1]), "");
    // Null lines are left alone.
    FETM_getTitles(nullptr, lines[1], nullptr, 0);
}

TEST_F(fetm_routing, TheUsersNextGroup)
{
    constexpr uint16_t A = 5001, B = 5002, C = 5003;
    ZDTM_CUP *cup = fresh(36, 14);
    ZDTM_COMP &comp = cup->comps[0];
    comp.userTeamCount = 1;
    comp.userTeams[0] = A;
    struct F {
        uint16_t home, away;
        int month, group;
        bool played;
    };
    const F fixtures[] = {
        {B, C, 1, 5, false},    // no user team
        {A, B, 2, 9, true},     // played
        {C, A, 5, 2, false},    // later
        {A, C, 3, 0x47, false}, // the next: group 7 (low six bits)
    };
    comp.fixtureTotal = 0;
    for (const F &f : fixtures) {
        ZDTM_SCHEDULE &s = comp.fixtures[comp.fixtureTotal++];
        s = ZDTM_SCHEDULE{};
        s.home = f.home;
        s.away = f.away;
        TM_setFixtureMonth(&s, f.month);
        s.groupByte = (uint8_t)f.group;
        TM_setFixturePlayed(&s, f.played);
    }
    EXPECT_EQ(FETM_getUserFixtureGroup(), 7);
    // Once the stage is complete the played ones count too.
    comp.stage.stageComplete = 1;
    EXPECT_EQ(FETM_getUserFixtureGroup(), 9);
    comp.userTeams[0] = 5999;
    EXPECT_EQ(FETM_getUserFixtureGroup(), 0);
}

} // namespace
