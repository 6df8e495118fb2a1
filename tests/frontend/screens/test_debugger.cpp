// The competition side's developer screens and the hub's popups in the
// game's own front end: the tournament debugger on a league season started
// from the demo world's scripts (the side's score, injury weeks, won
// fixtures, no competition at all), the ranking table and the hot sheet.
#include "game.h"

#include "cmn/wstr.h"
#include "data/db.h"
#include "data/dbplayer.h"
#include "data/dbstats.h"
#include "data/dbteam.h"
#include "data/feio.h"
#include "data/text.h"
#include "frontend/msgbox.h"
#include "frontend/screens/debugger.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/hotsheet.h"
#include "frontend/screens/scrnames.h"
#include "frontend/screens/stand.h"
#include "frontend/widgets/felist.h"
#include "frontend/widgets/fewidgets.h"
#include "shell/options.h"
#include "tournament/fetm.h"
#include "tournament/fetmannounce.h"
#include "tournament/tm.h"
#include "tournament/tmquery.h"
#include "tournament/tmseason.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Shared base of the tests below. season() starts a league and puts the team under test in `user`;
// open() and choose() then drive a screen through its own messages; the small readers look
// straight at its objects. A fatal assertion in a helper ends only that helper, so the test that
// called it carries on.
class Screens : public game::Fixture {
protected:
    // Season record, player statistics and pending autosave are reached through free functions,
    // not held by the fixture, so a new fixture object does not reset them. Clearing them here
    // keeps the results of one test out of the next.
    void SetUp() override
    {
        game::Fixture::SetUp();
        ticks(2);
        FEIO_setAutosavePending(0);
        TM_clearSeasonRecord();
        DB_clearPlayerStats();
    }
    void TearDown() override
    {
        FEIO_setAutosavePending(0);
        // TearDown also runs when a fatal assertion has cut a test short, so a question box may
        // still be up at this point.
        if (MSGBOX_isOpen())
            MSGBOX_close();
        FESCR_hotsheet_free();
        DB_clearPlayerStats();
        game::Fixture::TearDown();
    }
    static void setMode(int mode) { OPTIONS_setGameMode(OPTIONS_getCurrent(), mode); }
    // A league season of group 13, the user the group's last team, moved on
    // to the user's first fixture.
    ZDTM_CUP *season()
    {
        setMode(11);
        // The call lists the group's teams into the DBT_SORT_TEAM table and returns their number.
        // The id has to be read from that table next, with n - 1 being the last row.
        const int n = DB_listGroupTeams(13);
        EXPECT_GT(n, 3);
        user = (uint16_t)DB_listAt(DB_table(DBT_SORT_TEAM), n - 1);
        FETM_init();
        // EXPECT and not ASSERT: a function that returns a value cannot use gtest's fatal
        // assertions. Callers check the returned pointer with ASSERT_TRUE instead.
        EXPECT_GE(FETM_initPreFabSeason(13, user), 0);
        ZDTM_CUP *c = FETM_getContext();
        // Advances until the current fixture is unplayed and has the user on either side. The 400
        // steps only bound the loop; if they run out, the competition is returned wherever it then
        // stands.
        for (int i = 0; i < 400 && c; i++) {
            const ZDTM_SCHEDULE *f = TM_getCurrentFixture(c);
            if (f && !TM_fixturePlayed(f) && (f->home == user || f->away == user))
                break;
            FETM_advance();
        }
        return c;
    }
    void open(const char *name)
    {
        // The screen is checked only after three ticks, which give the front end time to carry out
        // the change.
        FE_gotoScreen(name, 0);
        ticks(3);
        ASSERT_EQ(current(), name);
    }
    // An id that is not on the screen, or one with no text, gives an empty string, so a comparison
    // fails instead of reading through null. The cast is unchecked: the id must name a text
    // object.
    static std::u16string text(const char *id)
    {
        auto *t = reinterpret_cast<FETextObject *>(object(id));
        return t && t->text ? std::u16string(t->text) : std::u16string();
    }
    // An object that does not exist counts as hidden too, so a true result does not prove that the
    // screen has it.
    static bool hidden(const char *id) { return !object(id) || (object(id)->flags & FEOBJ_HIDDEN); }
    static int selected(const char *id) { return (int)FEOBJ_send(object(id), FELIST_MSG_GETSEL, 0, 0); }
    // Two steps: the list is given its row, then the screen's procedure is told that this list was
    // activated. The second step lets the screen act on the choice, such as storing a player's
    // goals.
    void choose(const char *list, int row)
    {
        ASSERT_TRUE(object(list)) << list;
        FEOBJ_send(object(list), FELIST_MSG_SELECT, 0, row);
        FE_callScreenProc(FE_getCurrentScreen(), FEMSG_ACTIVATE, (intptr_t)object(list), 0);
    }
    static std::u16string boxText()
    {
        std::u16string out;
        // The break goes before each line but the first, so there is none at the end, and a box
        // without lines gives an empty string.
        for (int i = 0; i < MSGBOX_getLineCount(); i++)
            out += (i ? u"\n" : u"") + std::u16string(MSGBOX_getLine(i));
        return out;
    }
    static FEListObject *list(const char *id) { return reinterpret_cast<FEListObject *>(object(id)); }
    static std::u16string cell(FEListObject *l, int i, int c)
    {
        // All rows share one text block, itemLength characters apart, and the cells form a flat
        // array of FELIST_COLUMNS per row. Row 2, column 5 therefore starts at 2 * itemLength plus
        // the offset in cell 2 * FELIST_COLUMNS + 5, and runs to its terminator.
        return l->items + i * l->itemLength + l->cells[i * FELIST_COLUMNS + c].offset;
    }
    static int colour(FEListObject *l, int i, int c)
    {
        const FEListCell &k = l->cells[i * FELIST_COLUMNS + c];
        // Bit 0 tells whether the cell has a colour of its own; -1 stands for none, which keeps it
        // apart from colour 0.
        return k.flags & 1 ? k.colour : -1;
    }
    // User fixtures of the season's comps played so far, and those the user
    // won 6-0.
    void userResults(ZDTM_CUP *c, int *played, int *sixNil)
    {
        *played = *sixNil = 0;
        // Both loops stop at the stored count or the array's size, whichever comes first.
        for (int n = 0; n < c->compCount && n < TM_COMPS; n++) {
            const ZDTM_COMP &comp = c->comps[n];
            for (int i = 0; i < comp.fixtureTotal && i < TM_FIXTURES; i++) {
                const ZDTM_SCHEDULE &f = comp.fixtures[i];
                if (!TM_fixturePlayed(&f) || (f.home != user && f.away != user))
                    continue;
                (*played)++;
                // Goals are turned to the user's side before comparing: an away win stored as 0-6
                // gives mine = 6 and theirs = 0, and counts.
                const int mine = f.home == user ? f.homeGoals : f.awayGoals;
                const int theirs = f.home == user ? f.awayGoals : f.homeGoals;
                if (mine == 6 && theirs == 0)
                    (*sixNil)++;
            }
        }
    }
    // Looks at the first comp only and leaves out the user's fixtures. It returns how many ended
    // 6-0 either way round, and `played` receives how many were looked at.
    static int otherSixNils(ZDTM_CUP *c, uint16_t user, int *played)
    {
        int n6 = 0;
        *played = 0;
        const ZDTM_COMP &comp = c->comps[0];
        for (int i = 0; i < comp.fixtureTotal && i < TM_FIXTURES; i++) {
            const ZDTM_SCHEDULE &f = comp.fixtures[i];
            if (!TM_fixturePlayed(&f) || f.home == user || f.away == user)
                continue;
            (*played)++;
            if ((f.homeGoals == 6 && f.awayGoals == 0) || (f.homeGoals == 0 && f.awayGoals == 6))
                n6++;
        }
        return n6;
    }

    // Stays 0 until season() has chosen the team.
    uint16_t user = 0;
};

// Adds nothing to the base; it gives the suite its name, which the ranking table and hot sheet
// tests share.
class fescr_debugger : public Screens {};

// The current fixture's squads; two players' goals make the side's score.
TEST_F(fescr_debugger, TheSidesScoreIsItsPlayersGoals)
{
    ZDTM_CUP *c = season();
    ASSERT_TRUE(c);
    const ZDTM_SCHEDULE *f = TM_getCurrentFixture(c);
    ASSERT_TRUE(f);
    open(SCR_DEBUGGER);
    EXPECT_EQ(FESCR_debugger_getTeam(0), f->home);
    EXPECT_EQ(FESCR_debugger_getTeam(1), f->away);
    EXPECT_EQ(FESCR_debugger_getUserTeam(), user);
    EXPECT_TRUE(FESCR_debugger_isReady());
    ASSERT_GE(FESCR_debugger_getCount(0), 12);
    FEListObject *players = list("PLY1");
    ASSERT_TRUE(players);
    EXPECT_EQ(players->count, FESCR_debugger_getCount(0));
    PlayerInfo first{};
    DB_getPlayer(&first, (uint32_t)FESCR_debugger_getPlayer(0, 0)->player);
    // The start of the text block is row 0, so this reads the first player's line.
    EXPECT_EQ(std::u16string(players->items), u"STARTER: " + std::u16string(first.fullName));
    EXPECT_EQ(list("INJ1")->count, 32);
    EXPECT_EQ(list("RST1")->count, DEBUGGER_WEEK_ROWS);
    // A row is the fatigue value itself, so 101 rows run from 0 to 100.
    EXPECT_EQ(list("FAT1")->count, 101);
    EXPECT_EQ(list("SIMC")->count, 99);

    choose("PLY1", 0);
    // Goals go to the player chosen last: 3 for the first and 1 for the second make the 4 checked
    // below.
    choose("GOL1", 3);
    choose("PLY1", 1);
    choose("GOL1", 1);
    EXPECT_EQ(text("SCR1"), u"4");
    EXPECT_EQ(FESCR_debugger_getScore(0), 4);
    EXPECT_EQ(text("SCR2"), u"0");
    // Back to the first player: his values come back into the lists.
    choose("PLY1", 0);
    // The list stood at 1 for the second player, so a 3 here must come from the first player's own
    // values.
    EXPECT_EQ(selected("GOL1"), 3);
}

// Injury weeks: a row stores 7 x row days; a player's days show as whole
// weeks; cards and fatigue are kept per player.
TEST_F(fescr_debugger, InjuryWeeksCardsAndFatigue)
{
    ZDTM_CUP *c = season();
    ASSERT_TRUE(c);
    const uint16_t home = TM_getCurrentFixture(c)->home;
    open(SCR_DEBUGGER);
    // The sheet as listed: an injured player would leave the eleven when
    // the team is read again.
    TeamInfo listed{};
    ASSERT_TRUE(DB_getTeam(&listed, home, 0));
    const uint16_t second = (uint16_t)FESCR_debugger_getPlayer(0, 1)->player;
    PlayerStatsInfo st{};
    st.condition = STATS_condition(3, 15, 0, 0, 80);
    // The statistics are stored after the screen was opened, so the players have to be listed
    // again for the row to pick them up.
    ASSERT_TRUE(DB_setPlayerStats(&st, home, second, -1));
    FESCR_debugger_listPlayers(FE_getCurrentScreen(), 0, home, &listed.sheet);
    const int row = 1;
    ASSERT_EQ(FESCR_debugger_getPlayer(0, row)->player, second);
    choose("PLY1", row);
    EXPECT_EQ(FESCR_debugger_getPlayer(0, row)->days, 15);
    // 15 days are two whole weeks, hence row 2, while the stored value stays 15 and is not rounded
    // to 14.
    EXPECT_EQ(selected("RST1"), 2);
    EXPECT_EQ(selected("INJ1"), 3);
    EXPECT_EQ(selected("FAT1"), 80);
    const int other = row == 0 ? 1 : 0;
    // The weeks, cards and fatigue below go to this other player, so the injured one can show that
    // his own cards stay at 0.
    choose("PLY1", other);
    struct Case {
        int row, days;
    } weeks[] = {{2, 14}, {0, 0}, {36, 252}};
    // Row 0 comes after row 2 to show that it clears the 14 days set before; row 36 gives 36 x 7 =
    // 252.
    for (const Case &k : weeks) {
        choose("RST1", k.row);
        EXPECT_EQ(FESCR_debugger_getPlayer(0, other)->days, k.days) << k.row;
    }
    choose("CRD1", 4);
    choose("FAT1", 55);
    EXPECT_EQ(FESCR_debugger_getPlayer(0, other)->cards, 4);
    EXPECT_EQ(FESCR_debugger_getPlayer(0, other)->fatigue, 55);
    EXPECT_EQ(FESCR_debugger_getPlayer(0, row)->cards, 0);
    // The match record's card bits of each cards value.
    const int bits[5] = {0, 1, 3, 4, 5};
    for (int cards = 0; cards < 5; cards++)
        EXPECT_EQ(FESCR_debugger_cardBits(cards), bits[cards]) << cards;
}

// "Win 2 games?" answered yes plays two of the user's fixtures, each 6-0
// for the user's team; the fixtures between are simulated as they come.
TEST_F(fescr_debugger, WinningTwoGamesForcesOnlyTheUsersFixtures)
{
    ZDTM_CUP *c = season();
    ASSERT_TRUE(c);
    open(SCR_DEBUGGER);
    // Rows count from one game, so row 1 asks for two.
    choose("SIMC", 1);
    command("BTN4");
    ticks(2);
    ASSERT_TRUE(MSGBOX_isOpen());
    EXPECT_EQ(boxText(), u"Win 2 games?\n" + std::u16string(TEXT_get(1014)));
    // Closed without an answer, which must play nothing; the yes is sent to the screen by hand
    // further down.
    MSGBOX_close();
    ticks(2);
    ASSERT_EQ(current(), SCR_DEBUGGER);
    int before = 0, won = 0;
    userResults(c, &before, &won);
    EXPECT_EQ(won, 0);
    FE_callScreenProc(FE_getCurrentScreen(), FEMSG_ANSWER, DEBUGGER_BOX_WIN, 1);
    int after = 0;
    userResults(c, &after, &won);
    EXPECT_EQ(after - before, 2);
    EXPECT_EQ(won, 2);
    int others = 0;
    EXPECT_LT(otherSixNils(c, user, &others), others);
    EXPECT_GT(others, 0);
    // The screen shows the next fixture.
    const ZDTM_SCHEDULE *f = TM_getCurrentFixture(c);
    ASSERT_TRUE(f);
    EXPECT_EQ(FESCR_debugger_getTeam(0), f->home);

    // Losing one: 0-6 against the user.
    FE_callScreenProc(FE_getCurrentScreen(), FEMSG_ANSWER, DEBUGGER_BOX_LOSE, 0);
    userResults(c, &before, &won);
    choose("SIMC", 0);
    FE_callScreenProc(FE_getCurrentScreen(), FEMSG_ANSWER, DEBUGGER_BOX_SIMULATE, 1);
    userResults(c, &after, &won);
    EXPECT_EQ(after - before, 1);
}

// Reached with no competition (by FE_SCREEN): nothing listed, nothing
// simulated, the buttons move the front end on with the refusal sound.
TEST_F(fescr_debugger, WithoutACompetitionNothingIsListedOrSimulated)
{
    setMode(11);
    // The screen must find no competition, so one that is still there is purged first.
    if (FETM_getContext())
        FETM_purgeCup();
    open(SCR_DEBUGGER);
    EXPECT_EQ(FESCR_debugger_getCount(0), 0);
    EXPECT_EQ(FESCR_debugger_getCount(1), 0);
    EXPECT_FALSE(FESCR_debugger_isReady());
    EXPECT_TRUE(hidden("PLY2"));
    // A yes to winning everything has no fixtures to work on here; the call just has to come back.
    FE_callScreenProc(FE_getCurrentScreen(), FEMSG_ANSWER, DEBUGGER_BOX_WIN_ALL, 1);
    // Emptied so that a sound 6 found below was played after this point, not while the screen
    // opened.
    game::played.clear();
    command("BTN3");
    ticks(2);
    EXPECT_FALSE(MSGBOX_isOpen());
    EXPECT_NE(std::find(game::played.begin(), game::played.end(), 6), game::played.end());
}

// The ranking table: movement texts, the user's rows in colour 3, and the
// scroll bar hidden while the twelve rows all show.
TEST_F(fescr_debugger, TheRankingTablesRowsAndScrollBar)
{
    // Twelve rows fit the page and fourteen do not, so the two passes cover the bar hidden and
    // shown.
    for (int rows : {12, 14}) {
        setMode(19);
        FETM_init();
        ZDTM_CUP *c = FETM_getContext();
        ASSERT_TRUE(c);
        const int n = DB_listGroupTeams(13);
        ASSERT_GE(n, rows);
        std::vector<uint16_t> teams;
        for (int i = 0; i < n; i++)
            teams.push_back((uint16_t)DB_listAt(DB_table(DBT_SORT_TEAM), i));
        c->compType = 44;
        c->compCount = 1;
        c->comps[0].userTeamCount = 1;
        // The user's team is the second one listed; with the order below it lands in row 1, the
        // only row expected to be marked.
        c->comps[0].userTeams[0] = teams[1];
        c->request.userTeamCount = 1;
        c->request.userTeams[0] = teams[1];
        c->ranking.count = (uint8_t)rows;
        // One of each kind: no change shows as (-), a rise as (+3), a fall as (-2).
        const int moves[3] = {0, 3, -2};
        for (int i = 0; i < rows; i++) {
            TMRankEntry &e = c->ranking.entries[i];
            e = TMRankEntry{};
            e.team = teams[(size_t)i];
            e.points = (uint16_t)(900 - i * 10);
            e.monthPoints = (uint16_t)i;
            e.bestRank = (uint8_t)i;
            e.movement = (int8_t)(i < 3 ? moves[i] : 0);
            // The order maps a table row to an entry. Row i is entry i here, in step with the
            // points falling by 10 a row from 900.
            c->ranking.order[i] = (uint8_t)i;
        }
        FETM_setSelectedComp(0);
        FETM_resetAnnouncements();
        open(SCR_TOURANK);
        FEListObject *l = list("LST1");
        ASSERT_TRUE(l);
        ASSERT_EQ(l->count, rows);
        EXPECT_EQ(cell(l, 0, 1), u"(-)");
        EXPECT_EQ(cell(l, 1, 1), u"(+3)");
        EXPECT_EQ(cell(l, 2, 1), u"(-2)");
        EXPECT_EQ(cell(l, 0, 0), u"1");
        EXPECT_EQ(cell(l, 0, 3), u"900");
        // The entry of this row holds 2, and the column shows it one higher.
        EXPECT_EQ(cell(l, 2, 5), u"3");
        EXPECT_EQ(colour(l, 1, 2), 3);
        EXPECT_EQ(colour(l, 0, 2), -1);
        EXPECT_EQ(FESCR_stand_getUserRow(), 1);
        EXPECT_EQ(FESCR_stand_getPageWord(), 1);
        EXPECT_EQ(hidden("SBR1"), rows <= 12) << rows;
        // Leaves the table so that the next pass enters it afresh with its own number of rows.
        FE_gotoScreen(SCR_MATCHSEL, 0);
        ticks(2);
    }
}

// The hot sheet after a match: one injured player and two scorers fill
// PLI1 and PLF1-PLF2; with nobody, texts 7092 and 7093.
TEST_F(fescr_debugger, TheHotSheetAfterAMatch)
{
    ZDTM_CUP *c = season();
    ASSERT_TRUE(c);
    TeamInfo info{};
    ASSERT_TRUE(DB_getTeam(&info, user, 0));
    const int n = DB_listTeamPlayers(user);
    ASSERT_GE(n, 3);
    std::vector<uint16_t> squad;
    // The table holds sort keys, so the player id has to be taken out of each one.
    for (int i = 0; i < n; i++)
        squad.push_back((uint16_t)DB_keyPlayerId(DB_listAt(DB_table(DBT_SORT_PLAYER), i)));
    auto stats = [&](uint16_t player, int goals, int days, int kind) {
        PlayerStatsInfo st{};
        st.goals = (uint16_t)goals;
        st.condition = STATS_condition(kind, days, 0, 0, 90);
        ASSERT_TRUE(DB_setPlayerStats(&st, user, player, -1));
    };
    auto name = [](uint16_t player) {
        PlayerInfo p{};
        DB_getPlayer(&p, player);
        return std::u16string(p.fullName);
    };

    // The empty case must come first: the statistics written for the filled one are not cleared
    // before TearDown.
    struct Case {
        bool filled;
    } cases[] = {{false}, {true}};
    for (const Case &k : cases) {
        if (k.filled) {
            stats(squad[0], 1, 0, 0);
            // The better scorer is second in the squad, so the sheet shows him first only if it
            // sorts by goals.
            stats(squad[1], 4, 0, 0);
            stats(squad[2], 0, 10, 2);
        }
        // The sheet's data is built from the statistics as they stand now, so this follows the
        // writes above and precedes opening the popup.
        FESCR_hotsheet_build(c);
        ASSERT_TRUE(FESCR_hotsheet_getData());
        // The popup is opened over this screen, and its button has to lead back here.
        open(SCR_CMPSTAND);
        FESCR_hotsheet_open(FE_getCurrentScreen());
        ticks(3);
        ASSERT_EQ(current(), "hotsheet");
        // Searches for the team's name inside the heading, since other words may stand around it.
        EXPECT_NE(text("HOTS").find(info.name), std::u16string::npos);
        if (!k.filled) {
            EXPECT_EQ(text("PLI1"), TEXT_get(7092));
            EXPECT_EQ(text("PLF1"), TEXT_get(7093));
            EXPECT_TRUE(hidden("PLF2"));
            EXPECT_TRUE(hidden("IR11"));
        } else {
            EXPECT_EQ(text("PLI1"), name(squad[2]));
            EXPECT_TRUE(hidden("PLI2"));
            EXPECT_EQ(text("IR13"), TEXT_get(7307)); // kind 2
            EXPECT_EQ(text("PLF1"), name(squad[1])); // the best scorer first
            EXPECT_EQ(text("FR11"), u"4");
            EXPECT_EQ(text("PLF2"), name(squad[0]));
            EXPECT_EQ(text("FR21"), u"1");
            EXPECT_TRUE(hidden("PLF3"));
            // Stacked in the panel: the second scorer below the first.
            EXPECT_GT(object("PLF2")->y, object("PLF1")->y);
        }
        command("BTN1");
        ticks(3);
        EXPECT_EQ(current(), SCR_CMPSTAND);
        FE_gotoScreen(SCR_MATCHSEL, 0);
        ticks(2);
    }
}

} // namespace
