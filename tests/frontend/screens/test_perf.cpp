// The performance screens in the game's own front end: the leading scorers
// and booked players of a league season started from the demo world's
// scripts, with statistics written into the database by the test.
#include "game.h"

#include "cmn/wstr.h"
#include "data/db.h"
#include "data/dbplayer.h"
#include "data/dbstats.h"
#include "data/dbteam.h"
#include "data/feio.h"
#include "data/text.h"
#include "frontend/msgbox.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/perf.h"
#include "frontend/screens/scrnames.h"
#include "frontend/widgets/felist.h"
#include "frontend/widgets/fewidgets.h"
#include "shell/options.h"
#include "tournament/fetm.h"
#include "tournament/tm.h"
#include "tournament/tmquery.h"
#include "tournament/tmseason.h"

#include <string>
#include <vector>

namespace {

class fescr_perf : public game::Fixture {
protected:
    void SetUp() override
    {
        game::Fixture::SetUp();
        ticks(2);
        FEIO_setAutosavePending(0);
        TM_clearSeasonRecord();
        DB_clearPlayerStats();
        setMode(11);
        const int n = DB_listGroupTeams(13);
        for (int i = 0; i < n; i++)
            teams.push_back((uint16_t)DB_listAt(DB_table(DBT_SORT_TEAM), i));
        ASSERT_GE(teams.size(), 4u);
        user = teams.back();
        FETM_init();
        ASSERT_GE(FETM_initPreFabSeason(13, user), 0);
    }
    void TearDown() override
    {
        if (MSGBOX_isOpen())
            MSGBOX_close();
        DB_clearPlayerStats();
        game::Fixture::TearDown();
    }
    static void setMode(int mode) { OPTIONS_setGameMode(OPTIONS_getCurrent(), mode); }
    static std::vector<uint16_t> squad(uint16_t team)
    {
        std::vector<uint16_t> out;
        const int n = DB_listTeamPlayers(team);
        for (int i = 0; i < n; i++)
            out.push_back((uint16_t)DB_keyPlayerId(DB_listAt(DB_table(DBT_SORT_PLAYER), i)));
        return out;
    }
    static void give(uint16_t team, uint16_t player, int goals, int yellow = 0, int red = 0)
    {
        PlayerStatsInfo st{};
        st.goals = (uint16_t)goals;
        st.yellowCards = (uint8_t)yellow;
        st.redCards = (uint8_t)red;
        st.cardPoints = (uint8_t)(yellow + 2 * red);
        ASSERT_TRUE(DB_setPlayerStats(&st, team, player, -1));
    }
    // n scorers: the user team's first player scores most, then one
    // player of each other team in turn with fewer goals.
    void scorers(int n)
    {
        for (int i = 0; i < n; i++) {
            const uint16_t team = i == 0 ? user : teams[(size_t)(i - 1) % (teams.size() - 1)];
            const std::vector<uint16_t> players = squad(team);
            ASSERT_GT(players.size(), (size_t)(i / 8));
            give(team, players[(size_t)(i / 8)], 40 - i);
        }
    }
    void open()
    {
        FE_gotoScreen(SCR_CMPPERF, 0);
        ticks(3);
        ASSERT_EQ(current(), SCR_CMPPERF);
    }
    static FEListObject *list(const char *id) { return reinterpret_cast<FEListObject *>(object(id)); }
    static std::u16string cell(FEListObject *l, int i, int c)
    {
        return l->items + i * l->itemLength + l->cells[i * FELIST_COLUMNS + c].offset;
    }
    static int colour(FEListObject *l, int i, int c)
    {
        const FEListCell &k = l->cells[i * FELIST_COLUMNS + c];
        return k.flags & 1 ? k.colour : -1;
    }
    static std::u16string text(const char *id)
    {
        auto *t = reinterpret_cast<FETextObject *>(object(id));
        return t && t->text ? std::u16string(t->text) : std::u16string();
    }
    static bool hidden(const char *id) { return !object(id) || (object(id)->flags & FEOBJ_HIDDEN); }
    static bool disabled(const char *id) { return object(id) && (object(id)->flags & FEOBJ_DISABLED); }
    void activate(const char *id)
    {
        FEObject *o = object(id);
        ASSERT_TRUE(o) << id;
        FE_callScreenProc(FE_getCurrentScreen(), FEMSG_ACTIVATE, (intptr_t)o, 0);
    }
    void choose(const char *chooser, int row)
    {
        FEOBJ_send(object(chooser), FELIST_MSG_SELECT, 0, row);
        activate(chooser);
    }

    std::vector<uint16_t> teams;
    uint16_t user = 0;
};

std::u16string num(int n)
{
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

// Placeholder rows come in whole pages of ten (at most thirty); nobody
// counting gives the one 1148 line; the page arrows name the pages.
TEST_F(fescr_perf, RowsInPagesOfTenAndTheirNames)
{
    struct Case {
        int scorers, rows;
    } cases[] = {{0, 3}, {7, 10}, {10, 20}, {23, 30}};
    for (const Case &k : cases) {
        FE_gotoScreen(SCR_MATCHSEL, 0);
        ticks(2);
        DB_clearPlayerStats();
        scorers(k.scorers);
        open();
        FEListObject *l = list("LST1");
        ASSERT_TRUE(l);
        EXPECT_EQ(l->count, k.rows) << k.scorers;
        EXPECT_EQ(text("PAGE"), TEXT_get(5918));
        if (k.scorers == 0) {
            EXPECT_EQ(cell(l, 2, 0), TEXT_get(1148));
            EXPECT_EQ(cell(l, 0, 0), u" ");
            EXPECT_TRUE(disabled("AR09"));
            continue;
        }
        // Ranked by goals; placeholders after the last scorer.
        EXPECT_EQ(cell(l, 0, 0), u"1");
        EXPECT_EQ(cell(l, 0, 3), num(40));
        EXPECT_EQ(cell(l, k.scorers - 1, 0), num(k.scorers));
        EXPECT_EQ(cell(l, k.scorers - 1, 3), num(40 - k.scorers + 1));
        if (k.scorers < k.rows) {
            EXPECT_EQ(cell(l, k.scorers, 1), u" ");
        }
        EXPECT_EQ(disabled("AR09"), k.rows <= l->visRows) << k.scorers;
    }
    // 23 scorers: three pages.
    activate("AR09");
    EXPECT_EQ(text("PAGE"), TEXT_get(5919));
    activate("AR09");
    EXPECT_EQ(text("PAGE"), TEXT_get(5920));
    activate("AR10");
    EXPECT_EQ(text("PAGE"), TEXT_get(5919));
}

// The user team's scorer in colour 1, the others in 0; his name and his
// team's short name; each listed player's team kept in goal and card order.
TEST_F(fescr_perf, RowsNameTheirTeamsAndMarkTheUsers)
{
    scorers(3);
    const uint16_t other = teams[1];
    const uint16_t booked = squad(other).back();
    give(other, booked, 0, 2, 1);
    open();
    FEListObject *l = list("LST1");
    PlayerInfo first{};
    DB_getPlayer(&first, squad(user)[0]);
    TeamInfo userTeam{};
    DB_getTeam(&userTeam, user, 0);
    EXPECT_EQ(cell(l, 0, 1), std::u16string(first.fullName));
    EXPECT_EQ(cell(l, 0, 2), std::u16string(userTeam.shortName));
    EXPECT_EQ(colour(l, 0, 0), 1);
    EXPECT_EQ(colour(l, 1, 0), 0);
    EXPECT_EQ(FESCR_perf_getOrderTeam(0, 0), user);
    EXPECT_EQ(FESCR_perf_getOrderTeam(1, 0), other);
    EXPECT_EQ(FESCR_perf_getOrderCount(0), 30);
    EXPECT_GT(FESCR_perf_getEntrantPlayerCount(), 0);
    EXPECT_FALSE(hidden("GOL1"));
    EXPECT_TRUE(hidden("YELC"));
    EXPECT_TRUE(hidden("TEAM"));

    // Cards over all teams: the one booked player, yellow and red.
    choose("GOAL", 1);
    EXPECT_TRUE(hidden("GOL1"));
    EXPECT_FALSE(hidden("YELC"));
    EXPECT_FALSE(hidden("REDC"));
    ASSERT_EQ(l->count, 10);
    EXPECT_EQ(cell(l, 0, 3), u"2");
    EXPECT_EQ(cell(l, 0, 4), u"1");
    EXPECT_EQ(cell(l, 1, 1), u" ");

    // One team: the team chooser shows, the team column goes; the user's
    // team is chosen first and has no booked player.
    choose("OVER", 1);
    EXPECT_FALSE(hidden("TEAM"));
    EXPECT_TRUE(hidden("HD03"));
    EXPECT_EQ(cell(l, 2, 0), TEXT_get(1148));
    choose("GOAL", 0);
    ASSERT_EQ(l->count, 10);
    EXPECT_EQ(cell(l, 0, 1), std::u16string(first.fullName));
    EXPECT_EQ(cell(l, 0, 2), num(40));
}

// Modes 25-27 show one team only: the scope and the team fixed.
TEST_F(fescr_perf, TheTeamModesShowOneTeamOnly)
{
    scorers(5);
    for (int m : {25, 26, 27}) {
        setMode(m);
        open();
        EXPECT_EQ(FEOBJ_send(object("OVER"), FELIST_MSG_GETSEL, 0, 0), 1) << m;
        for (const char *o : {"OVER", "AR07", "AR08", "TEAM", "AR03", "AR04"})
            EXPECT_TRUE(disabled(o)) << m << " " << o;
        EXPECT_FALSE(hidden("TEAM"));
        FEListObject *l = list("LST1");
        // Only the user's own scorer.
        EXPECT_EQ(cell(l, 0, 2), num(40));
        EXPECT_EQ(cell(l, 1, 1), u" ");
        EXPECT_EQ(FESCR_perf_getOrderCount(0), 0);
        FE_gotoScreen(SCR_MATCHSEL, 0);
        ticks(2);
    }
}

// EXIT asks to quit (box 0) and a yes leaves the front end; back returns.
TEST_F(fescr_perf, ExitAsksAndBackReturns)
{
    FE_gotoScreen(SCR_MATCHSEL, 0);
    ticks(3);
    open();
    command("EXIT");
    ticks(2);
    ASSERT_TRUE(MSGBOX_isOpen());
    MSGBOX_close();
    ticks(2);
    ASSERT_EQ(current(), SCR_CMPPERF);
    FE_callScreenProc(FE_getCurrentScreen(), FEMSG_ANSWER, 0, 1);
    EXPECT_EQ(FE_getExitCode(), 1);
    FE_setExitCode(0);
    FE_callScreenProc(FE_getCurrentScreen(), FEMSG_BACK, 0, 0);
    ticks(3);
    EXPECT_EQ(current(), SCR_MATCHSEL);
}

// The match select button asks first (the return question, not the quit
// one): No stays, Yes goes to the match select.
TEST_F(fescr_perf, TheMatchSelectButtonAsksFirst)
{
    open();
    command("QUIT");
    ticks(2);
    ASSERT_TRUE(MSGBOX_isOpen());
    command("BTN2");
    ticks(3);
    EXPECT_EQ(current(), SCR_CMPPERF);
    command("QUIT");
    ticks(2);
    ASSERT_TRUE(MSGBOX_isOpen());
    command("BTN1");
    ticks(3);
    EXPECT_EQ(current(), SCR_MATCHSEL);
    EXPECT_EQ(FE_getExitCode(), 0);
}

} // namespace
