// Transfers in the game's own front end: the player-list builder (order and
// status), the league, club and player picker, the buying and selling
// pages (refusals, the warning as the table fills, the undo list of a
// competition, the commit on leaving) and the training hub.
#include "game.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/db.h"
#include "data/dbplayer.h"
#include "data/dbstats.h"
#include "data/dbteam.h"
#include "data/matchsetup.h"
#include "data/teamsheet.h"
#include "data/text.h"
#include "frontend/framework/feglue.h"
#include "frontend/msgbox.h"
#include "frontend/screens/custedit.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/playlist.h"
#include "frontend/screens/scrnames.h"
#include "frontend/screens/tm.h"
#include "frontend/screens/tmlist.h"
#include "frontend/storage.h"
#include "frontend/widgets/felist.h"
#include "frontend/widgets/fewidgets.h"
#include "shell/options.h"
#include "tournament/tm.h"

namespace {

// Drives the buying, selling and training pages through their own screens and checks the results
// in four places: the database tables, the list widgets, the message box lines and the current
// screen. The fixture names the managed team before any page opens, and the tests reach the
// transfer pages through the team management hub, so the page lists are fetched after that walk.
// The picker tests scroll or select a row, refresh the list and then read the selection. The two
// status tests need no front end: they feed hand-made values to the list builder's functions.
constexpr uint32_t TEAM = 11;

// Shares one "transfer" table between its tests, so each one must leave it empty. The helpers that
// return a value use EXPECT, because the ASSERT macros need a function returning void. An ASSERT
// that fails inside a helper ends that helper and not the test calling it.
class Transfers : public game::Fixture {
protected:
    std::vector<std::string> settings() override { return {"FE_SCREEN=matchsel"}; }
    void SetUp() override
    {
        game::Fixture::SetUp();
        STORAGE_reset();
        ticks(3);
        // The hub takes the managed team from side 0, so this has to stand before the hub is
        // opened. A test with its own team sets it again first.
        MATCHSETUP_setTeam(0, TEAM);
    }
    void TearDown() override
    {
        if (MSGBOX_isOpen())
            MSGBOX_close();
        // The purge keeps the buffer and the changed flag while this flag is set, so the flag is
        // cleared before the purge.
        FESCR_tm_context()->ownExit = 0;
        FESCR_tm_purge(nullptr);
        DbTable *t = DB_table(DBT_TRANSFER);
        // Setting the count to 0 drops bought players and filler records together. The commit
        // after it empties the undo twin too, so that no mark is carried into the next test.
        t->count = 0;
        DB_commitTable(t);
        // The competition test plays in mode 7, and mode 0 is what the other tests count on.
        OPTIONS_setGameMode(OPTIONS_getCurrent(), 0);
        game::Fixture::TearDown();
    }
    static void go(const char *screen)
    {
        FE_gotoScreen(screen, 0);
        // The change is queued first and takes effect during the ticks, so the current screen is
        // compared after them.
        ticks(3);
        ASSERT_EQ(current(), screen);
    }
    // The hub, then the buying page.
    static void openBuy()
    {
        go(SCR_TMMAIN);
        command("BTN5");
        ticks(3);
        ASSERT_EQ(current(), SCR_TMTRBUY);
    }
    static std::u16string text(const char *id)
    {
        FEObject *o = object(id);
        if (!o)
            return u"(missing)";
        const FETextObject *t = reinterpret_cast<const FETextObject *>(o);
        return t->text ? std::u16string(t->text) : std::u16string();
    }
    // Gives -1 for a missing object, which tells it apart from a list that is there with no rows.
    static int listCount(const char *id)
    {
        FEObject *o = object(id);
        return o ? (int)FEOBJ_send(o, FELIST_MSG_COUNT, 0, 0) : -1;
    }
    // The box's lines joined, blanks left out (wrapping drops them).
    static std::u16string boxText()
    {
        // A null line adds nothing. The joined text is squeezed like the expected texts, so where
        // the box broke its lines makes no difference.
        std::u16string all;
        for (int i = 0; i < MSGBOX_getLineCount(); i++)
            all += MSGBOX_getLine(i) ? MSGBOX_getLine(i) : u"";
        return squeeze(all);
    }
    static std::u16string squeeze(std::u16string t)
    {
        std::u16string out;
        for (char16_t c : t)
            if (c != u' ')
                out += c;
        return out;
    }
    // Builds the expected box text: the first "%d" gives way to the number and the blanks go, so
    // "%d left" with 50 becomes "50left". A text without "%d" comes back with its blanks removed.
    static std::u16string formatted(int textId, int n)
    {
        std::u16string t = TEXT_get(textId);
        const size_t at = t.find(u"%d");
        if (at != std::u16string::npos)
            t.replace(at, 2, std::u16string(FEUTIL_tempWide(std::to_string(n).c_str())));
        return squeeze(t);
    }
    // False for a missing object as well as for a disabled one.
    static bool enabled(const char *id)
    {
        FEObject *o = object(id);
        return o && !(o->flags & FEOBJ_DISABLED);
    }
    // A created player: position code, all skills 0.
    static uint32_t newPlayer(int position)
    {
        PlayerInfo p;
        std::memset(&p, 0, sizeof p);
        EXPECT_TRUE(DB_createPlayer(&p, 0));
        p.attrF = (uint8_t)position;
        std::memset(p.skills, 0, sizeof p.skills);
        EXPECT_TRUE(DB_setPlayer(&p, p.id));
        return p.id;
    }
    static uint32_t newTeam()
    {
        TeamInfo t;
        std::memset(&t, 0, sizeof t);
        EXPECT_TRUE(DB_createTeam(&t, 0));
        return t.id;
    }
    static bool listsPlayer(TmList *l, uint32_t player)
    {
        for (int r = 0; r < TMLIST_getPlayerCount(l); r++)
            if (TMLIST_getPlayerRecord(l, r)->player.id == player)
                return true;
        return false;
    }
    // The buying page's next club, past the managed team.
    static void nextClub(TmList *l)
    {
        FEScreen *s = FE_getCurrentScreen();
        uint32_t club = 0;
        do {
            FESCR_tm_scrollList(s, "BTEM", 0);
            TMLIST_refreshPlayers(l);
            TMLIST_getSelection(l, nullptr, &club);
        } while (club == TEAM);
    }
    // Marks the "transfer" table's undo twin, which a commit empties.
    static void markUncommitted() { DB_table(DBT_TRANSFER)->undoTwin->count = 1; }
    // An empty twin also reads as committed, so the answer means something only after
    // markUncommitted.
    static bool committed() { return DB_table(DBT_TRANSFER)->undoTwin->count == 0; }
    // Fills the "transfer" table with made-up records until `left` are free.
    static void leaveFree(int left)
    {
        DbTable *t = DB_table(DBT_TRANSFER);
        for (uint32_t key = 60000; FESCR_tm_transfersLeft() > left; key++)
            ASSERT_GE(DB_findOrInsert(t, key, 0x7FFF), 0);
    }
};

TEST_F(Transfers, BuyPageOpensOnTheMarketWithTheManagedTeamSteppedOver)
{
    openBuy();
    TmList *l = FESCR_tmtrbuy_list();
    ASSERT_NE(l, nullptr);
    uint32_t league = 0, club = 0;
    TMLIST_getSelection(l, &league, &club);
    EXPECT_NE(club, TEAM);
    EXPECT_GT(listCount("BLEG"), 1);
    EXPECT_GT(listCount("BTEM"), 1);
    EXPECT_GT(listCount("PLYR"), 0);
    // The picker's own count and the rows in the widget must agree, since a row number is used to
    // look up the player's record.
    EXPECT_EQ(TMLIST_getPlayerCount(l), listCount("PLYR"));
}

TEST_F(Transfers, ABoughtPlayerLeavesHisClubAndLeavingCommitsTheTable)
{
    openBuy();
    TmList *l = FESCR_tmtrbuy_list();
    EXPECT_FALSE(enabled("SAVE"));
    EXPECT_EQ(FESCR_tmtrbuy_state(), TM_BUY_NONE);
    const uint32_t player = TMLIST_getPlayerRecord(l, 0)->player.id;
    // The mark makes the commit visible: the twin has to be emptied by the time the back button
    // has been handled.
    markUncommitted();
    ASSERT_EQ(FESCR_tmtrbuy_buy(FE_getCurrentScreen(), 0, l), 1);
    EXPECT_EQ(DB_table(DBT_TRANSFER)->count, 1);
    EXPECT_FALSE(listsPlayer(l, player));
    // Without a record to fill, the call just answers whether the player is in the team.
    EXPECT_TRUE(DB_getPlayerInTeam(nullptr, player, TEAM));
    EXPECT_TRUE(enabled("SAVE"));
    EXPECT_EQ(FESCR_tmtrbuy_state(), TM_BUY_BOUGHT);
    EXPECT_FALSE(MSGBOX_isOpen());
    // The game mode 0 buys for nothing: no undo list.
    EXPECT_EQ(FESCR_tmtrbuy_undoCount(), 0);
    command("IBAC");
    // Checked before the ticks: the commit belongs to handling the button and does not wait for
    // the screen change.
    EXPECT_TRUE(committed());
    ticks(3);
    EXPECT_EQ(current(), SCR_TMMAIN);
    // Going back to the hub stays within the family, so the edit buffer lives on.
    EXPECT_NE(FESCR_tm_buffer(), nullptr);
}

TEST_F(Transfers, APageLeftWithoutBuyingCommitsNothing)
{
    // Both ways out are tried, back to the hub and across to the selling page. With nothing
    // bought, the mark must survive the button in either case.
    for (const char *button : {"IBAC", "TRAN"}) {
        SCOPED_TRACE(button);
        openBuy();
        markUncommitted();
        command(button);
        EXPECT_FALSE(committed());
        ticks(3);
        EXPECT_EQ(current(), std::string(button) == "TRAN" ? SCR_TMTRSELL : SCR_TMMAIN);
        // Takes the mark out by hand, as no commit has done it, so the next round starts from an
        // empty twin.
        DB_table(DBT_TRANSFER)->undoTwin->count = 0;
    }
}

TEST_F(Transfers, TheWarningComesAtExactlyHundredAndFiftyAndFromFortyDown)
{
    struct Case {
        int left, warn;
    };
    // The warning comes at exactly 100 and exactly 50, then at each tested number from 40 down to
    // 1. At 0 it stays silent; the refusal of the next purchase tells the user instead.
    const Case cases[] = {{101, 0}, {100, 1}, {99, 0}, {51, 0}, {50, 1}, {49, 0}, {41, 0}, {40, 1}, {1, 1}, {0, 0}};
    for (const Case &c : cases) {
        // leaveFree cannot give room back, so each case starts from an empty table and the cases
        // may stand in any order.
        DB_table(DBT_TRANSFER)->count = 0;
        leaveFree(c.left);
        EXPECT_EQ(FESCR_tm_transferWarn(), c.warn) << c.left;
    }
}

TEST_F(Transfers, BuyingShowsTheTransfersLeftAtFiftyNotAtFortyNineThenFromFortyDown)
{
    openBuy();
    TmList *l = FESCR_tmtrbuy_list();
    leaveFree(51);
    struct Step {
        int fillTo; // -1: as it is
        int boxAfter;
    };
    // From 51 free, the first purchase leaves 50 and shows the box, the second leaves 49 and shows
    // none. The table is then filled to 41, so the third leaves 40 and the fourth 39, each with a
    // box. The number shown is the one after the purchase.
    const Step steps[] = {{-1, 50}, {-1, -1}, {41, 40}, {-1, 39}};
    for (const Step &st : steps) {
        if (st.fillTo >= 0)
            leaveFree(st.fillTo);
        // Each from another club (a club keeps 16 players at least).
        nextClub(l);
        ASSERT_EQ(FESCR_tmtrbuy_buy(FE_getCurrentScreen(), 0, l), 1);
        if (st.boxAfter < 0) {
            EXPECT_FALSE(MSGBOX_isOpen());
            continue;
        }
        ASSERT_TRUE(MSGBOX_isOpen()) << st.boxAfter;
        EXPECT_EQ(boxText(), formatted(TM_TEXT_TRANSFERS_LEFT, st.boxAfter));
        // Closed here so that the next step's check sees a box of its own making.
        MSGBOX_close();
    }
}

TEST_F(Transfers, RefusalsShowTheirReasonAndAFullTableTheTransfersLeft)
{
    openBuy();
    FEScreen *s = FE_getCurrentScreen();
    // Seven is there to be recognised: the general refusal must show the room really left, while
    // the other three show a fixed reason.
    leaveFree(7);
    const struct {
        int answer;
        std::u16string text;
    } cases[] = {
        {TRANSFER_SELLER_SHORT, squeeze(TEXT_get(TM_TEXT_SELLER_SHORT))},
        {TRANSFER_BUYER_FULL, squeeze(TEXT_get(TM_TEXT_BUYER_FULL))},
        {TRANSFER_NO_MONEY, squeeze(TEXT_get(TM_TEXT_NO_MONEY))},
        {TRANSFER_REFUSED, formatted(TM_TEXT_TRANSFERS_LEFT, 7)},
    };
    for (const auto &c : cases) {
        FESCR_tm_transferRefused(s, c.answer);
        ASSERT_TRUE(MSGBOX_isOpen()) << c.answer;
        EXPECT_EQ(boxText(), c.text) << c.answer;
        MSGBOX_close();
    }
    // A full table: the check refuses, the box says none are left.
    leaveFree(0);
    const int count = DB_table(DBT_TRANSFER)->count;
    // With no place free the purchase answers 0 and leaves the record count as it was, and the box
    // gives 0 as the number left.
    EXPECT_EQ(FESCR_tmtrbuy_buy(s, 0, FESCR_tmtrbuy_list()), 0);
    EXPECT_EQ(DB_table(DBT_TRANSFER)->count, count);
    ASSERT_TRUE(MSGBOX_isOpen());
    EXPECT_EQ(boxText(), formatted(TM_TEXT_TRANSFERS_LEFT, 0));
}

TEST_F(Transfers, InACompetitionABoughtPlayersStatisticsGoWhenThePageIsLeft)
{
    // Set before the page is opened. In this mode a purchase costs money and is noted in the undo
    // list, neither of which happens in mode 0.
    OPTIONS_setGameMode(OPTIONS_getCurrent(), 7);
    openBuy();
    TmList *l = FESCR_tmtrbuy_list();
    uint32_t club = 0;
    TMLIST_getSelection(l, nullptr, &club);
    // The cheapest player of the club, with a record of this competition.
    ASSERT_GT(TMLIST_getPlayerCount(l), 0);
    // Taking the lowest value keeps the purchase from being refused for want of money. Of equal
    // values the earlier row stays.
    int row = 0;
    for (int r = 1; r < TMLIST_getPlayerCount(l); r++)
        if (TMLIST_getPlayerRecord(l, r)->player.value < TMLIST_getPlayerRecord(l, row)->player.value)
            row = r;
    const uint32_t player = TMLIST_getPlayerRecord(l, row)->player.id;
    PlayerStatsInfo st;
    DB_getPlayerStats(&st, club, player);
    st.goals = 4;
    ASSERT_GE(DB_setPlayerStats(&st, club, player, -1), 0);
    // Shows that the record exists before the purchase, so its absence at the end is the page's
    // doing.
    ASSERT_GE(DB_getPlayerStats(&st, club, player), 0);
    markUncommitted();
    ASSERT_EQ(FESCR_tmtrbuy_buy(FE_getCurrentScreen(), row, l), 1);
    ASSERT_EQ(FESCR_tmtrbuy_undoCount(), 1);
    EXPECT_EQ(FESCR_tmtrbuy_undoList()[0], player);
    command("IBAC");
    EXPECT_TRUE(committed());
    // A negative answer means no record. Both teams are asked, so a record moved along with the
    // player would be noticed as well as one left behind.
    EXPECT_LT(DB_getPlayerStats(&st, TEAM, player), 0);
    EXPECT_LT(DB_getPlayerStats(&st, club, player), 0);
}

// The release and the move: the transfer table keeps one record a player
// and origin, so the move from the free agents carries the release on to
// the club.
TEST_F(Transfers, ACreatedPlayerOfACreatedTeamSoldToAClubIsReleasedThenMoved)
{
    const uint32_t team = newTeam();
    std::vector<uint32_t> squad;
    // Seventeen players, because a club must keep 16: one can be sold and no more. The first gets
    // position 0, the others 1 + i % 20, which runs from 2 for i = 1 to 17 for i = 16.
    for (int i = 0; i < 17; i++) {
        squad.push_back(newPlayer(i == 0 ? 0 : 1 + i % 20));
        ASSERT_TRUE(DB_addToSquad(team, squad.back()));
    }
    MATCHSETUP_setTeam(0, team);
    openBuy();
    ASSERT_EQ(FESCR_tm_context()->teamId, (int)team);
    command("TRAN");
    ticks(3);
    ASSERT_EQ(current(), SCR_TMTRSELL);
    TmList *own = FESCR_tmtrsell_ownList();
    uint32_t club = 0;
    TMLIST_getSelection(own, nullptr, &club);
    EXPECT_EQ(club, team);
    ASSERT_EQ(TMLIST_getPlayerCount(own), 17);
    const uint32_t sold = TMLIST_getSelectedPlayer(own)->player.id;
    uint32_t dest = 0;
    TMLIST_getSelection(FESCR_tmtrsell_destList(), nullptr, &dest);
    // The destination has to be a real club; with the free agents chosen there would be a release
    // and no move.
    ASSERT_NE(dest, TMLIST_FREE_AGENTS);
    ASSERT_EQ(FESCR_tmtrsell_sell(FE_getCurrentScreen()), 1) << boxText().size();
    EXPECT_EQ(DB_table(DBT_TRANSFER)->count, 1);
    // Each query asks for one direction and passes null for the other. The buying club must show
    // the player coming in and the created team must show him going out, both read from the one
    // record.
    uint16_t in[4] = {}, out[4] = {};
    int ins = 0, outs = 0;
    DB_listTransfers(dest, in, nullptr, &ins, nullptr, 4);
    DB_listTransfers(team, nullptr, out, nullptr, &outs, 4);
    EXPECT_EQ(ins, 1);
    EXPECT_EQ(in[0], sold);
    EXPECT_EQ(outs, 1);
    EXPECT_EQ(out[0], sold);
    EXPECT_TRUE(DB_getPlayerInTeam(nullptr, sold, dest));
    EXPECT_FALSE(listsPlayer(own, sold));
}

TEST_F(Transfers, ADefenderWithNoSkillsRates25)
{
    EXPECT_EQ(FESCR_tm_playerRating(newPlayer(1)), 25);
}

// ---------------------------------------------------------------- PLAYLIST

TEST(PlayListStatus, FromTheCompetitionRecord)
{
    struct Case {
        const char *what;
        int suspension, matchSaved, matchH, days, kind, yellow, mode;
        uint32_t status;
        int cards;
    };
    const Case cases[] = {
        {"nothing", 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"ban 7", 7, 0, 0, 0, 0, 0, 0, PLAYLIST_BANNED | PLAYLIST_BAN_7, 0},
        {"ban 2", 2, 0, 0, 0, 0, 0, 0, PLAYLIST_BANNED, 0},
        {"sent off in the match", 0, 1, 1, 0, 0, 0, 0, PLAYLIST_BANNED, 0},
        {"match flag without the match data", 0, 0, 1, 0, 0, 0, 0, 0, 0},
        {"injured, kind 27", 0, 0, 0, 5, 27, 0, 0, PLAYLIST_INJURED, 0},
        {"injured, kind 28", 0, 0, 0, 5, 28, 0, 0, PLAYLIST_INJURED | PLAYLIST_SERIOUS, 0},
        {"injured, kind 29", 0, 0, 0, 5, 29, 0, 0, PLAYLIST_INJURED | PLAYLIST_SERIOUS, 0},
        {"kind 29 without days", 0, 0, 0, 0, 29, 0, 0, 0, 0},
        {"odd yellows, mode 0", 0, 0, 0, 0, 0, 3, 0, 0, 1},
        {"odd yellows, mode 1", 0, 0, 0, 0, 0, 3, 1, 0, 0},
        {"odd yellows, mode 3", 0, 0, 0, 0, 0, 3, 3, 0, 0},
        {"odd yellows, mode 2", 0, 0, 0, 0, 0, 1, 2, 0, 1},
        {"odd yellows, no competition", 0, 0, 0, 0, 0, 3, -1, 0, 0},
        {"even yellows", 0, 0, 0, 0, 0, 2, 0, 0, 0},
    };
    for (const Case &c : cases) {
        PlayerStatsInfo st;
        std::memset(&st, 0, sizeof st);
        st.suspension = (uint8_t)c.suspension;
        // The flag goes with the ban of 7; the "ban 2" case shows that a suspension without it
        // still bans, but lacks the extra status bit.
        st.banned = c.suspension == 7;
        st.matchSaved = (uint8_t)c.matchSaved;
        st.matchH = (uint8_t)c.matchH;
        // The kind takes the low five bits and the days start at bit 5: kind 28 with 5 days is 28
        // + 160 = 188.
        st.condition = (uint32_t)c.kind | (uint32_t)c.days << 5;
        st.yellowCards = (uint8_t)c.yellow;
        // Starting at 99 catches a result that is never written, which a start of 0 would hide in
        // the cases expecting 0.
        uint32_t status = 99;
        int32_t cards = 99;
        PLAYLIST_statusOf(&st, c.mode, &status, &cards);
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(cards, c.cards) << c.what;
    }
}

TEST(PlayListStatus, InAMatchFromThisMatchsRecord)
{
    struct Case {
        int hasRecord, injury, flags;
        uint32_t status;
        int cards, sentOff;
    };
    // Without a record everything is 0, whatever the injury and flags say. Flag values 1 and 2
    // each add a card, so 3 gives two, and 4 marks the sending-off without adding to the cards.
    const Case cases[] = {
        {0, 30, 7, 0, 0, 0},
        {1, 0, 0, 0, 0, 0},
        {1, 5, 1, PLAYLIST_INJURED, 1, 0},
        {1, 27, 2, PLAYLIST_INJURED, 1, 0},
        {1, 28, 3, PLAYLIST_INJURED | PLAYLIST_SERIOUS, 2, 0},
        {1, 0, 4, 0, 0, 1},
    };
    for (const Case &c : cases) {
        uint32_t status = 99;
        int32_t cards = 99, sentOff = 99;
        PLAYLIST_matchStatusOf(c.hasRecord, c.injury, c.flags, &status, &cards, &sentOff);
        EXPECT_EQ(status, c.status) << c.injury << "/" << c.flags;
        EXPECT_EQ(cards, c.cards) << c.injury << "/" << c.flags;
        EXPECT_EQ(sentOff, c.sentOff) << c.injury << "/" << c.flags;
    }
}

TEST_F(Transfers, PlayListGivesStartersBenchThenReservesWithoutThenWithCardPoints)
{
    TeamSheet sheet;
    LineupEntry rows[SHEET_MAX_CANDIDATES];
    std::vector<LineupEntry> starters, bench, reserves;
    // Refills all three groups from the database. It is run again after the statistics change,
    // since the ban moves a starter out of the eleven and the expected order must come from the
    // new line-up.
    auto listSheet = [&]() {
        starters.clear();
        bench.clear();
        reserves.clear();
        EXPECT_TRUE(TEAMSHEET_get(&sheet, TEAM, 2));
        const int count = TEAMSHEET_listPlayers(&sheet, rows, 0);
        for (int i = 0; i < count; i++)
            (rows[i].slot < SLOT_BENCH ? starters : rows[i].slot == SLOT_BENCH ? bench : reserves).push_back(rows[i]);
        return count;
    };
    listSheet();
    ASSERT_GE(reserves.size(), 2u);
    // The first reserve has card points (he goes last); a starter is banned
    // (the line-up then leaves him out of the eleven).
    const uint32_t booked = reserves[0].player, banned = starters[1].player;
    PlayerStatsInfo st;
    DB_getPlayerStats(&st, TEAM, booked);
    st.yellowCards = 1;
    ASSERT_GE(DB_setPlayerStats(&st, TEAM, booked, -1), 0);
    DB_getPlayerStats(&st, TEAM, banned);
    st.suspension = 7;
    st.banned = 1;
    ASSERT_GE(DB_setPlayerStats(&st, TEAM, banned, -1), 0);
    const int n = listSheet();
    const auto at = std::find_if(reserves.begin(), reserves.end(), [&](const LineupEntry &r) { return r.player == booked; });
    ASSERT_NE(at, reserves.end());
    // Copied before the erase, which makes the iterator invalid. Moving him to the end gives the
    // builder's order: reserves without card points as the sheet lists them, then those with some.
    const LineupEntry bookedRow = *at;
    reserves.erase(at);
    reserves.push_back(bookedRow);

    PlayList *list = PLAYLIST_create(0, nullptr, PLAYLIST_LINEUP);
    ASSERT_NE(list, nullptr);
    // No team belongs to the list until it is built.
    EXPECT_EQ(list->teamId, -1);
    EXPECT_EQ(list->capacity, PLAYLIST_ENTRIES);
    PlayListEntry *e = nullptr;
    ASSERT_EQ(PLAYLIST_build(list, TEAM, 0, &e), n);
    std::vector<uint32_t> want;
    for (const LineupEntry &r : starters)
        want.push_back(r.player);
    for (const LineupEntry &r : bench)
        want.push_back(r.player);
    for (const LineupEntry &r : reserves)
        want.push_back(r.player);
    for (int i = 0; i < n; i++) {
        EXPECT_EQ(e[i].player.id, want[i]) << i;
        // The group follows from the place in the list: starters first, then as many as sit on the
        // bench, then the rest. A starter's slot is his place in the line-up; the others carry
        // their own position code.
        const int group = i < (int)starters.size() ? PLAYLIST_STARTER
                          : i < (int)(starters.size() + bench.size()) ? PLAYLIST_BENCH : PLAYLIST_OTHER;
        EXPECT_EQ(e[i].group, group) << i;
        EXPECT_EQ(e[i].slot, group == PLAYLIST_STARTER ? starters[i].slot : e[i].player.attrF) << i;
    }
    for (int i = 0; i < n; i++)
        EXPECT_EQ(e[i].status, e[i].player.id == banned ? PLAYLIST_BANNED | PLAYLIST_BAN_7 : 0u) << i;

    // The squad in id order; any other filter nothing.
    list->filter = PLAYLIST_BY_ID;
    ASSERT_EQ(PLAYLIST_build(list, TEAM, 0, &e), n);
    // Strictly rising ids also rule out a player listed twice.
    for (int i = 1; i < n; i++)
        EXPECT_LT(e[i - 1].player.id, e[i].player.id);
    EXPECT_EQ(e[0].group, PLAYLIST_OTHER);
    // The table used for sorting must be empty again once the list is built.
    EXPECT_EQ(DB_table(DBT_SORT_PLAYER)->count, 0);
    list->filter = 2;
    EXPECT_EQ(PLAYLIST_build(list, TEAM, 0, &e), 0);
    PLAYLIST_free(list);
    PLAYLIST_free(nullptr);
}

TEST_F(Transfers, PlayListOfTheFreeAgentsHoldsTheCreatedPlayersInNoSquad)
{
    // Created with position 5 and put in no squad, so his entry carries 5 as its slot, there being
    // no line-up to take one from.
    const uint32_t free = newPlayer(5);
    PlayList *list = PLAYLIST_create(1, nullptr, PLAYLIST_LINEUP);
    EXPECT_EQ(list->capacity, PLAYLIST_MATCH_ENTRIES);
    PlayListEntry *e = nullptr;
    ASSERT_EQ(PLAYLIST_build(list, PLAYLIST_FREE_AGENTS, 0, &e), 1);
    EXPECT_EQ(e[0].player.id, free);
    EXPECT_EQ(e[0].slot, 5);
    EXPECT_EQ(e[0].group, 0);
    EXPECT_EQ(e[0].status, 0u);
    PLAYLIST_free(list);
}

// ---------------------------------------------------------------- TMLIST

TEST_F(Transfers, PickerLeagueRowsBySortedIdsAndTheFreeAgentsLast)
{
    uint32_t ids[TMLIST_LEAGUES];
    int n = TMLIST_leagueIds(TMLIST_ALL, nullptr, ids, TMLIST_LEAGUES);
    ASSERT_GT(n, 3);
    for (int i = 1; i < n; i++)
        EXPECT_LT(ids[i - 1], ids[i]);
    // League 193 is in the full list, between 189 and 200, but is left out of the market list
    // checked below.
    const uint32_t *at193 = std::find(ids, ids + n, 193u);
    ASSERT_NE(at193, ids + n);
    EXPECT_EQ(at193[-1], 189u);
    EXPECT_EQ(at193[1], 200u);

    n = TMLIST_leagueIds(TMLIST_MARKET, nullptr, ids, TMLIST_LEAGUES);
    // The free agents' value stands at the end of the market list, outside the sorted run of
    // league ids.
    EXPECT_EQ(ids[n - 1], (uint32_t)TMLIST_FREE_AGENTS);
    EXPECT_EQ(std::find(ids, ids + n, 193u), ids + n);

    const struct {
        // Competition types without a league of their own give 0. Type 9 gives 25, and the cup of
        // that type below yields a list of just that league.
        int type, league;
    } types[] = {{9, 25}, {5, 13}, {27, 22}, {21, 0}, {4, 0}, {28, 0}};
    for (const auto &t : types)
        EXPECT_EQ(TMLIST_leagueOfType(t.type), t.league) << t.type;
    auto cup = std::make_unique<ZDTM_CUP>();
    cup->compType = 9;
    ASSERT_EQ(TMLIST_leagueIds(TMLIST_COMP_LEAGUE, cup.get(), ids, TMLIST_LEAGUES), 1);
    EXPECT_EQ(ids[0], 25u);
}

TEST_F(Transfers, PickerFreeAgentRowAndTheClubRememberedPerLeague)
{
    openBuy();
    FEScreen *s = FE_getCurrentScreen();
    TmList *l = FESCR_tmtrbuy_list();
    // A club further down this league is chosen, then another league, then
    // back: the club comes back.
    FESCR_tm_scrollList(s, "BTEM", 0);
    // Two steps down, so that the club remembered is not simply the one the page opened on.
    // Direction 0 moves forward and 1 moves back, which is how the league is left and found again.
    FESCR_tm_scrollList(s, "BTEM", 0);
    TMLIST_refreshPlayers(l);
    uint32_t league = 0, club = 0;
    TMLIST_getSelection(l, &league, &club);
    FESCR_tm_scrollList(s, "BLEG", 0);
    TMLIST_refreshTeams(l);
    uint32_t other = 0;
    TMLIST_getSelection(l, &other, nullptr);
    EXPECT_NE(other, league);
    FESCR_tm_scrollList(s, "BLEG", 1);
    TMLIST_refreshTeams(l);
    uint32_t again = 0, clubAgain = 0;
    TMLIST_getSelection(l, &again, &clubAgain);
    EXPECT_EQ(again, league);
    EXPECT_EQ(clubAgain, club);

    // The last league row: the free agents, one row of text 7576 and no
    // club behind it.
    const int rows = listCount("BLEG");
    CUSTEDIT_setListSel(s, "BLEG", rows - 1);
    TMLIST_refreshTeams(l);
    TMLIST_getSelection(l, &league, &club);
    EXPECT_EQ(league, (uint32_t)TMLIST_FREE_AGENTS);
    EXPECT_EQ(club, (uint32_t)TMLIST_FREE_AGENTS);
    ASSERT_EQ(listCount("BTEM"), 1);
    const char16_t *row = reinterpret_cast<const char16_t *>(FEOBJ_send(object("BTEM"), FELIST_MSG_ITEMTEXT, 0, 0));
    ASSERT_NE(row, nullptr);
    EXPECT_NE(std::u16string(row).find(TEXT_get(TMLIST_TEXT_FREE_CLUB)), std::u16string::npos);
    // No created player is without a squad here, so the row has no players behind it and asking
    // for the selected one gives null.
    EXPECT_EQ(TMLIST_getPlayerCount(l), 0);
    EXPECT_EQ(TMLIST_getSelectedPlayer(l), nullptr);
}

TEST_F(Transfers, BuyingTheLastFreeAgentMovesTheLeagueOn)
{
    // Created before the page opens, and the only free agent, so buying him empties the row. The
    // page must then move to another league with players to show, and again not to the managed
    // team.
    const uint32_t free = newPlayer(7);
    openBuy();
    FEScreen *s = FE_getCurrentScreen();
    TmList *l = FESCR_tmtrbuy_list();
    CUSTEDIT_setListSel(s, "BLEG", listCount("BLEG") - 1);
    TMLIST_refreshTeams(l);
    ASSERT_EQ(TMLIST_getPlayerCount(l), 1);
    ASSERT_EQ(FESCR_tmtrbuy_buy(s, 0, l), 1);
    EXPECT_TRUE(DB_getPlayerInTeam(nullptr, free, TEAM));
    uint32_t league = 0, club = 0;
    TMLIST_getSelection(l, &league, &club);
    EXPECT_NE(league, (uint32_t)TMLIST_FREE_AGENTS);
    EXPECT_NE(club, TEAM);
    EXPECT_GT(TMLIST_getPlayerCount(l), 0);
}

// ---------------------------------------------------------------- thub

TEST_F(Transfers, TrainingHubLeadsToTheTeamSelectAndBack)
{
    const struct {
        const char *button; // null: the back key
        const char *target;
    } cases[] = {{"BTN1", SCR_TTEAM}, {"IBAC", SCR_MATCHSEL}, {nullptr, SCR_MATCHSEL}};
    for (const auto &c : cases) {
        // Every case leaves the hub, so it is entered afresh each time.
        go(SCR_THUB);
        if (c.button)
            command(c.button);
        else
            FE_callScreenProc(FE_getCurrentScreen(), FEMSG_BACK, 0, 0);
        ticks(3);
        EXPECT_EQ(current(), c.target) << (c.button ? c.button : "back");
    }
    go(SCR_THUB);
    // The forward key is answered with 1, as handled, yet no screen change follows.
    EXPECT_EQ(FE_callScreenProc(FE_getCurrentScreen(), FEMSG_FORWARD, 0, 0), 1);
    ticks(3);
    EXPECT_EQ(current(), SCR_THUB);
}

} // namespace
