// The competition hub in the game's own front end: the standings table and
// its focus, bar and leave rules; the fixtures rows in the languages'
// formats and the season's merged calendar; the reward table, its unlock
// pass and its damaged entries; the announcements after a match. Small
// competitions are made in memory; the league's table comes from a season
// started from the demo world's scripts.
#include "game.h"

#include "cmn/bytes.h"
#include "cmn/wstr.h"
#include "data/db.h"
#include "data/dbteam.h"
#include "data/feio.h"
#include "data/text.h"
#include "frontend/fer.h"
#include "frontend/framework/feutil.h"
#include "frontend/msgbox.h"
#include "frontend/screens/fix.h"
#include "frontend/screens/mstourn.h"
#include "frontend/screens/rewards.h"
#include "frontend/screens/scrnames.h"
#include "frontend/screens/stand.h"
#include "frontend/storage.h"
#include "frontend/widgets/fehelp.h"
#include "frontend/widgets/felist.h"
#include "frontend/widgets/fewidgets.h"
#include "shell/options.h"
#include "tournament/fetm.h"
#include "tournament/fetmannounce.h"
#include "tournament/tm.h"
#include "tournament/tmquery.h"
#include "tournament/tmseason.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks the competition hub against competitions written straight into the front end's shared
// state. The Competition fixture resets that state before a test, made() fills the tournament
// context, open() enters a screen and press() answers a box, while the list helpers read back what
// the screen holds. The derived classes group the tests by subject and add fixture builders or a
// start-up setting where they need one. Screen changes, boxes and the autosave move on with ticks,
// so setting state, acting, ticking and looking have to stay in that order. Several pointers lead
// into live tables, so later checks see changes without fetching them again.
std::u16string T(int id) { return TEXT_get(id); }

// The default for b is a one-character marker, not text: it turns into a null second argument. An
// empty b is therefore still passed on as a real, empty argument.
std::u16string format(int id, const std::u16string &a, const std::u16string &b = std::u16string(u"\1"))
{
    char16_t out[512];
    FEHELP_formatSentence(out, 512, TEXT_get(id), a.c_str(), b == u"\1" ? nullptr : b.c_str());
    return out;
}

class Competition : public game::Fixture {
protected:
    void SetUp() override
    {
        // The base fixture has to be up first, since the resets below work on the running front
        // end's data.
        game::Fixture::SetUp();
        ticks(2);
        *FESCR_rewards_getTable() = RewardTable{};
        // Runs on a zeroed table, so whatever a test finds in it was put there by this call. With
        // UNLOCK_TOURNAMENT=1 it leaves the zeros alone.
        FESCR_rewards_initTable();
        FEIO_setAutosavePending(0);
        // The season record is reached through a global accessor, so teams listed by an earlier
        // test would otherwise be announced in this one.
        TM_clearSeasonRecord();
    }
    void TearDown() override
    {
        // Undone before the base fixture goes down: a pending autosave or an open box must not
        // reach the next test.
        FEIO_setAutosavePending(0);
        if (MSGBOX_isOpen())
            MSGBOX_close();
        *FESCR_rewards_getTable() = RewardTable{};
        game::Fixture::TearDown();
    }
    static void setMode(int mode) { OPTIONS_setGameMode(OPTIONS_getCurrent(), mode); }
    // Teams of a database group, in its list order.
    static std::vector<uint16_t> teamsOf(int group)
    {
        // The listing call gives the count and the rows are then read from the team sort table.
        // They are copied out, so the caller does not depend on that table staying as it is.
        std::vector<uint16_t> out;
        const int n = DB_listGroupTeams((uint32_t)group);
        for (int i = 0; i < n; i++)
            out.push_back((uint16_t)DB_listAt(DB_table(DBT_SORT_TEAM), i));
        return out;
    }
    // A fresh context of one competition: `groups` groups of `size` teams
    // (ids from 5001, the user's the first), in this mode and type.
    static ZDTM_CUP *made(int mode, int type, int groups, int size, uint16_t user = 5001)
    {
        FETM_init();
        // This is the front end's own context, not a copy. Tests go on changing it through the
        // returned pointer, and the next made() fills the same one.
        ZDTM_CUP *c = FETM_getContext();
        c->compType = (uint8_t)type;
        c->compCount = 1;
        // The user's team goes into the request here and into the competition below, and both must
        // agree. A test that adds competitions sets their user teams itself.
        c->request.userTeams[0] = user;
        c->request.userTeamCount = 1;
        ZDTM_COMP &comp = c->comps[0];
        comp.userTeamCount = 1;
        comp.userTeams[0] = user;
        comp.stage.stageType = TM_STAGE_GROUPS;
        comp.stage.groupCount = (uint8_t)groups;
        // Ids run on from group to group: with 4 groups of 4, group 0 holds 5001 to 5004 and group
        // 3 holds 5013 to 5016. Teams and table share one order, so 5001 stands first in group 0.
        uint16_t id = 5001;
        for (int g = 0; g < groups; g++) {
            ZDTM_GROUP &grp = comp.stage.groups[g];
            grp.teamCount = (uint8_t)size;
            for (int i = 0; i < size; i++) {
                grp.teams[i] = id;
                grp.table[i].team = id++;
            }
        }
        setMode(mode);
        FETM_setSelectedComp(0);
        // Clears the marks of what was already announced; with old marks left, a test expecting a
        // box could get none.
        FETM_resetAnnouncements();
        return c;
    }
    void open(const char *name)
    {
        // The hub may announce something as it is entered, so after these ticks current() can be a
        // message box instead of the screen asked for.
        FE_gotoScreen(name, 0);
        ticks(3);
    }
    // The open box's text, lines joined.
    static std::u16string boxText()
    {
        std::u16string out;
        for (int i = 0; i < MSGBOX_getLineCount(); i++)
            out += (i ? u"\n" : u"") + std::u16string(MSGBOX_getLine(i));
        return out;
    }
    // The open box's button pressed as the pointer would.
    void press(const char *button)
    {
        FEScreen *box = FE_getCurrentScreen();
        // An ASSERT in a helper ends only the helper. The failure is recorded, but the calling
        // test runs on after press() returns.
        ASSERT_TRUE(box);
        FEObject *o = FEOBJ_find(box, FEUTIL_strToId(button));
        ASSERT_TRUE(o) << button;
        // Message 31 carries the pressed object's pointer. It goes straight to the box's screen
        // procedure, so focus and pointer position play no part.
        FE_callScreenProc(box, 31, (intptr_t)o, 0);
        ticks(2);
    }
    // The cast is not checked: the id must name a list object. A missing object should be caught
    // by the caller before the list is read.
    static FEListObject *list(const char *id) { return reinterpret_cast<FEListObject *>(object(id)); }
    // Items lie in one buffer in slots of itemLength characters, so item 2 starts at 2 *
    // itemLength and is read up to its terminator.
    static std::u16string item(FEListObject *l, int i) { return l->items + i * l->itemLength; }
    // A cell's text, and its colour when the row gave one (-1 none).
    static std::u16string cell(FEListObject *l, int i, int c)
    {
        // The cell's offset counts from the start of its row's slot, not of the buffer. Cells are
        // one flat array with FELIST_COLUMNS entries a row, so row 2, column 1 is at 2 *
        // FELIST_COLUMNS + 1.
        return l->items + i * l->itemLength + l->cells[i * FELIST_COLUMNS + c].offset;
    }
    static int colour(FEListObject *l, int i, int c)
    {
        const FEListCell &k = l->cells[i * FELIST_COLUMNS + c];
        // Bit 0 of the flags says that the row gave a colour. Without it the colour field means
        // nothing, hence the -1.
        return k.flags & 1 ? k.colour : -1;
    }
};

// ---------------------------------------------------------------- rewards

class fescr_rewards : public Competition {};

TEST_F(fescr_rewards, AFreshTableItsScreenAndTheUnlockChain)
{
    // A reference to the live table: the checks below see what setWon and unlock change in it.
    RewardTable &t = *FESCR_rewards_getTable();
    for (int e = 0; e < REWARD_ENTRIES; e++)
        EXPECT_EQ(t.entries[e].state, e <= 5 ? REWARD_OPEN : REWARD_LOCKED) << e;
    EXPECT_EQ(t.entries[2].param, 6);
    EXPECT_EQ(t.entries[6].kind, REWARD_KIND_JOINT);
    EXPECT_EQ(FESCR_mstourn_isLocked(32), 1);
    EXPECT_EQ(FESCR_mstourn_isLocked(19), 0);

    open(SCR_REWARDS);
    ASSERT_EQ(current(), "rewards");
    FEListObject *avai = list("AVAI");
    ASSERT_TRUE(avai);
    ASSERT_EQ(avai->count, REWARD_ENTRIES);
    EXPECT_EQ(item(avai, 2), FEHELP_groupName(84));
    // A locked entry keeps its place in the list but hides its name, so the count stays the same
    // while the text is question marks.
    for (int e = 6; e < REWARD_ENTRIES; e++)
        EXPECT_EQ(item(avai, e), u"???") << e;

    // Winning mode 19 wins entry 2; the next pass opens entry 6 with news.
    EXPECT_EQ(FESCR_rewards_setWon(FEHELP_modeRewardIndex(19)), 1);
    // The result tells whether the state changed, so winning the same entry twice gives 1 and then
    // 0.
    EXPECT_EQ(FESCR_rewards_setWon(FEHELP_modeRewardIndex(19)), 0);
    EXPECT_EQ(t.entries[2].state, REWARD_WON);
    // Winning marks the entry itself; what it leads to is opened by this separate pass, which also
    // sets the news and leaves the won flag at 0.
    FESCR_rewards_unlock();
    EXPECT_EQ(t.entries[6].state, REWARD_OPEN);
    EXPECT_EQ(FESCR_rewards_getNewsState(), REWARD_NEWS_OPENED);
    EXPECT_EQ(std::u16string(FESCR_rewards_getNewsText()), format(7214, FEHELP_groupName(175)));
    EXPECT_EQ(FESCR_rewards_getWonFlag(), 0);
    // The news box says so and the user file is saved.
    EXPECT_EQ(FESCR_rewards_showNews(FE_getCurrentScreen()), 1);
    EXPECT_TRUE(MSGBOX_isOpen());
    EXPECT_EQ(boxText(), format(7214, FEHELP_groupName(175)));
    EXPECT_EQ(STORAGE_getJobCount(), 2);
    // Showing the news uses it up, which is why the second call below returns 0 and opens nothing.
    EXPECT_EQ(FESCR_rewards_getNewsState(), REWARD_NEWS_NONE);
    EXPECT_EQ(FESCR_rewards_showNews(FE_getCurrentScreen()), 0);

    // Entry 10 opens only when 6, 7, 8 and 9 are all won.
    for (int e : {6, 7, 8})
        t.entries[e].state = REWARD_WON;
    // Entry 9 is open but not yet won, so three of the four conditions hold and the pass must
    // leave entry 10 locked.
    t.entries[9].state = REWARD_OPEN;
    FESCR_rewards_unlock();
    EXPECT_EQ(t.entries[10].state, REWARD_LOCKED);
    EXPECT_EQ(FESCR_rewards_setWon(9), 1);
    FESCR_rewards_unlock();
    EXPECT_EQ(t.entries[10].state, REWARD_OPEN);
    EXPECT_EQ(FESCR_rewards_getNewsState(), REWARD_NEWS_OPENED);
}

TEST_F(fescr_rewards, AWonRewardWithNothingToOpenIsNewsOnlyWhenJustWon)
{
    RewardTable &t = *FESCR_rewards_getTable();
    t.entries[0].state = REWARD_WON; // won in an earlier session
    // The state was written directly, without setWon, so nothing counts as just won and the pass
    // stays silent.
    FESCR_rewards_unlock();
    EXPECT_EQ(FESCR_rewards_getNewsState(), REWARD_NEWS_NONE);
    // Going through setWon makes this a fresh win. No further entry opens, so the news is the win
    // itself.
    FESCR_rewards_setWon(1);
    FESCR_rewards_unlock();
    EXPECT_EQ(FESCR_rewards_getNewsState(), REWARD_NEWS_WON);
    // News 2 saves the file but shows no box.
    EXPECT_EQ(FESCR_rewards_showNews(FE_getCurrentScreen()), 1);
    EXPECT_FALSE(MSGBOX_isOpen());
}

TEST_F(fescr_rewards, TheStoredBlockIsLittleEndianAndDamagedEntriesTakeTheirDefaults)
{
    RewardTable &t = *FESCR_rewards_getTable();
    t.entries[0].state = REWARD_WON;
    uint8_t block[REWARD_BYTES];
    FESCR_rewards_pack(block);
    // An entry takes 16 bytes, four 32-bit words in the order state, kind, param, card. Entry 2
    // starts at byte 32, so its param is at 40 and its card id at 44.
    EXPECT_EQ(bytes::getLE32(block + 0), 3u);
    EXPECT_EQ(bytes::getLE32(block + 16 * 2 + 8), 6u);
    EXPECT_EQ(bytes::getLE32(block + 16 * 2 + 12), FEUTIL_strToId("CD03"));
    EXPECT_EQ(block[16 * 2 + 12], (uint8_t)'3'); // the id's low byte first

    // One word to spoil: field counts the words within the entry, from 0 for the state to 3 for
    // the card.
    struct Damage {
        int entry, field;
        uint32_t value;
    };
    // One fault for each of six entries, so the number unpack returns can be checked as a count of
    // repaired entries.
    const Damage damage[] = {
        {1, 0, 7},                        // state past 3
        {2, 1, 9},                        // kind past 3
        {3, 2, 11},                       // param past the table
        {4, 2, 0xFFFFFFFF},               // a negative param
        {5, 3, FEUTIL_strToId("CD12")},   // no such card
        {6, 3, FEUTIL_strToId("XX01")},
    };
    for (const Damage &d : damage)
        bytes::putLE32(block + 16 * d.entry + 4 * d.field, d.value);
    // Cleared first, so that a sound value found afterwards must have come from the block and not
    // from the table as it was.
    t = RewardTable{};
    EXPECT_EQ(FESCR_rewards_unpack(block), 6);
    EXPECT_EQ(t.entries[0].state, REWARD_WON); // sound entries are kept
    for (const Damage &d : damage) {
        const RewardEntry &e = t.entries[d.entry];
        // The default state depends on the entry's place: 0 to 5 are open and later ones locked,
        // so entry 6 goes back to locked.
        EXPECT_EQ(e.state, d.entry <= 5 ? REWARD_OPEN : REWARD_LOCKED) << d.entry;
        EXPECT_TRUE(e.param >= 0 && e.param < REWARD_ENTRIES) << d.entry;
        // The default card is mostly numbered one above the entry, as with 2 and CD03 or 6 and
        // CD07, but entry 1 has CD01.
        EXPECT_EQ(e.card, FEUTIL_strToId(d.entry == 1 ? "CD01" : d.entry == 5 ? "CD06" : d.entry == 6 ? "CD07"
                                           : d.entry == 2 ? "CD03" : d.entry == 3 ? "CD04" : "CD05"))
            << d.entry;
    }
    // A sound table reads back as it was written.
    FESCR_rewards_pack(block);
    RewardTable kept = t;
    // Wiping the table makes the comparison meaningful: equal bytes can only come from unpacking.
    // The 0 says that no entry needed its defaults.
    t = RewardTable{};
    EXPECT_EQ(FESCR_rewards_unpack(block), 0);
    EXPECT_EQ(std::memcmp(&kept, &t, sizeof t), 0);
}

TEST_F(fescr_rewards, TheQualifiersPopupListsAtMostSixteen)
{
    ZDTM_CUP *c = made(19, 38, 1, 4);
    c->stageStop = 1;
    ZDTM_COMP &comp = c->comps[0];
    // Teams from the database are used here instead of made-up ids, because the rows are compared
    // by team name.
    const std::vector<uint16_t> teams = teamsOf(13);
    ASSERT_GE(teams.size(), 20u);
    comp.qualifiedCount = 20;
    for (int i = 0; i < 20; i++) {
        comp.qualified[i] = teams[i];
        // The kinds run 0, 1, 2, 3 and repeat, so the first four rows show one of each.
        comp.qualifiedKind[i] = (uint8_t)(i % 4);
    }
    comp.qualified[3] = TM_BYE;
    open(SCR_TOUSTAND);
    // The hub may have its own announcements on entry, one after another. They are closed until
    // none is left, with ticks between so the next can appear; the comma keeps both calls inside
    // the loop.
    while (MSGBOX_isOpen())
        MSGBOX_close(), ticks(2);
    FEHELP_setTitleText(u"Cup");
    FESCR_message3_setText(u"Through!");
    ASSERT_EQ(FESCR_message3_open(FE_getCurrentScreen()), 1);
    ticks(3);
    ASSERT_EQ(current(), "message3");
    // Gives an empty string for a missing object or one without text, so a failure shows as a
    // mismatch and not as a crash.
    auto text = [](const char *id) {
        const FEObject *o = object(id);
        const auto *t = reinterpret_cast<const FETextObject *>(o);
        return t && t->text ? std::u16string(t->text) : std::u16string();
    };
    EXPECT_EQ(text("TXT0"), u"Through!");
    // Twenty qualified, but the popup has sixteen lines, TM01 to TM16; all of them must be in use.
    for (int n = 1; n <= 16; n++) {
        // Four characters and the terminator: "TM" and two digits fill it exactly.
        char id[5];
        std::snprintf(id, sizeof id, "TM%02d", n);
        ASSERT_TRUE(object(id));
        EXPECT_FALSE(object(id)->flags & FEOBJ_HIDDEN) << id;
    }
    // The row number is the place in the list from 1, and the kind picks the rest: 0 adds nothing,
    // 1 adds text 7218, 2 adds a group name and text 7220, and 3 adds text 7219. The bye in place
    // 4 prints dashes for its name.
    EXPECT_EQ(text("TM01"), u"Cup 1: " + std::u16string(FEHELP_teamName(teams[0])));
    EXPECT_EQ(text("TM02"), u"Cup 2: " + std::u16string(FEHELP_teamName(teams[1])) + u" " + T(7218));
    EXPECT_EQ(text("TM03"), u"Cup/" + std::u16string(FEHELP_groupName(86)) + u" 3: " +
                                std::u16string(FEHELP_teamName(teams[2])) + u" " + T(7220));
    EXPECT_EQ(text("TM04"), u"Cup 4: ----- " + T(7219));
    // Its OK answers the owner with -667, and the hub asks for more.
    press("BTN1");
    EXPECT_EQ(current(), "toustand");
}

class fescr_rewards_unlocked : public Competition {
protected:
    // The base fixture asks for these settings, so a test that needs another start-up setting
    // needs its own class.
    std::vector<std::string> settings() override { return {"UNLOCK_TOURNAMENT=1"}; }
};

// SetUp still calls the table's initialiser, so the zeros show what that call does under this
// setting. Mode 34 is free all the same, so the lock test does not need an opened entry here.
TEST_F(fescr_rewards_unlocked, AFreshTableKeepsItsZeros)
{
    const RewardTable &t = *FESCR_rewards_getTable();
    for (const RewardEntry &e : t.entries) {
        EXPECT_EQ(e.state, 0);
        EXPECT_EQ(e.card, 0u);
    }
    EXPECT_EQ(FESCR_mstourn_isLocked(34), 0);
}

// --------------------------------------------------------------- fixtures

class fescr_fixrows : public Competition {
protected:
    static void fixture(ZDTM_COMP &comp, int i, uint16_t home, uint16_t away, int month, int day, int hour = 15,
                        int minute = 30)
    {
        ZDTM_SCHEDULE &f = comp.fixtures[i];
        // Starts from zeros so that a slot used before keeps no goals, played mark or user mark.
        f = ZDTM_SCHEDULE{};
        f.home = home;
        f.away = away;
        f.partner = -1;
        TM_setFixtureMonth(&f, month);
        TM_setFixtureDay(&f, day);
        TM_setFixtureYear(&f, 2);
        TM_setFixtureHour(&f, hour);
        TM_setFixtureMinute(&f, minute);
        // The playing order is the order of the slots: place i holds fixture i.
        comp.fixtureOrder[i] = (uint16_t)i;
        // The counts only grow. Filling slot 3 makes them 4, so the slots below it must be filled
        // too, and rewriting slot 0 later does not shorten the list.
        if (i + 1 > comp.fixtureOrderCount)
            comp.fixtureOrderCount = comp.fixtureTotal = (uint16_t)(i + 1);
    }
    static std::u16string row(int n, int language)
    {
        char16_t out[256];
        // The text is made from the fixture as it stands at the call, so changed goals show
        // without a new build().
        FESCR_fix_formatRow(out, 256, n, language);
        return out;
    }
    // Makes the list of rows anew. It must follow a change to the fixtures' dates, the stage or
    // the mode, as separators and hidden rows are settled here.
    static void build() { FESCR_fix_build(nullptr); }
};

TEST_F(fescr_fixrows, RowsInTheLanguagesFormats)
{
    // Two teams whose names fit the column in font 1, and one too wide.
    std::vector<uint16_t> fit, wide;
    // A team counts as wide only if its name measures over 125 and it has a short name. A wide
    // name without one goes to the fitting teams, as there is nothing shorter to show.
    for (uint16_t t : teamsOf(13)) {
        TeamInfo info{};
        DB_getTeam(&info, t, 0);
        // Measuring uses the font that is set, so font 1 has to be chosen before the width is
        // taken.
        FER_setFont(1);
        float w = 0;
        FER_measureText(info.name, nullptr, nullptr, &w, nullptr);
        (w <= 125.0f ? fit : info.shortName[0] ? wide : fit).push_back(t);
    }
    ASSERT_GE(fit.size(), 2u);
    const std::u16string home = FEHELP_teamName(fit[0]), away = FEHELP_teamName(fit[1]);
    ZDTM_CUP *c = made(13, 36, 1, 4);
    ZDTM_COMP &comp = c->comps[0];
    // Months count from 0: month 2 is printed as March, or as 3 in the formats that use numbers.
    // Year 2 is printed as 02.
    fixture(comp, 0, fit[0], fit[1], 2, 5);
    ZDTM_SCHEDULE &f = comp.fixtures[0];
    // Marking the fixture as the user's gives the row colour 3 below; without the mark it turns to
    // colour 0.
    TM_setFixtureUser(&f, 1);
    TM_setFixturePlayed(&f, 1);
    f.homeGoals = 2;
    f.awayGoals = 1;
    build();
    ASSERT_EQ(FESCR_fix_getRowCount(), 1);
    // A row is five cells split by semicolons: date, time, home, score and away. The colour tag
    // stands before each cell but the time.
    const std::u16string march = T(5355), tail = u";{c3}" + home + u";{c3}2-1;{c3}" + away;
    struct Case {
        int language;
        std::u16string text;
    };
    // Languages differ in the order of day, month and year, in the dot after the day, the
    // apostrophe before the year and the time's separator. Language 3 gives " 5. March  '02;15.30"
    // and language 11 gives "'02  3/5;15:30", with the month's name taken from the text table.
    const Case cases[] = {
        {3, u"{c3} 5. " + march + u"  '02;15.30" + tail},
        {0, u"{c3}" + march + u"  5  '02;15:30" + tail},
        {9, u"{c3}" + march + u"  5  '02;15:30" + tail},
        {4, u"{c3} 5 " + march + u"  '02;15.30" + tail},
        {12, u"{c3}3/5  '02;15:30" + tail},
        {2, u"{c3} 5 " + march + u"  02;15:30" + tail},
        {11, u"{c3}'02  3/5;15:30" + tail},
        {1, u"{c3} 5 " + march + u"  '02;15:30" + tail},
    };
    for (const Case &k : cases)
        EXPECT_EQ(row(0, k.language), k.text) << k.language;

    // A goal byte of 255: both scores "-" in colour 2; unplayed: no scores.
    f.awayGoals = 255;
    // The three dashes are the home score, the separator and the away score: one goal byte of 255
    // blanks both, although the home goals are still 2.
    EXPECT_EQ(row(0, 1), u"{c2} 5 " + march + u"  '02;15:30;{c2}" + home + u";{c2}---;{c2}" + away);
    TM_setFixturePlayed(&f, 0);
    TM_setFixtureUser(&f, 0);
    // An unplayed match shows the separator alone, whatever the goal bytes hold.
    EXPECT_EQ(row(0, 1), u"{c0} 5 " + march + u"  '02;15:30;{c0}" + home + u";{c0}-;{c0}" + away);
    // Past the rows: an empty row.
    EXPECT_EQ(row(1, 1), u" ; ; ; ; ");
    // A name too wide for the column: the short name.
    if (!wide.empty()) {
        f.home = wide[0];
        TeamInfo info{};
        DB_getTeam(&info, wide[0], 0);
        EXPECT_EQ(row(0, 1), u"{c0} 5 " + march + u"  '02;15:30;{c0}" + std::u16string(info.shortName) + u";{c0}-;{c0}" + away);
    }
}

TEST_F(fescr_fixrows, SeparatorsBetweenDaysAndTheBracketsHiddenFixtures)
{
    ZDTM_CUP *c = made(23, 38, 1, 4);
    ZDTM_COMP &comp = c->comps[0];
    fixture(comp, 0, 5001, 5002, 5, 10);
    fixture(comp, 1, 5003, 5004, 5, 10);
    fixture(comp, 2, 5001, 5003, 5, 11);
    // The same day number as fixture 2 but a month later: the separator must come from the whole
    // date, not from the day alone.
    fixture(comp, 3, 5002, 5004, 6, 11);
    build();
    // Three days: two separators.
    struct Want {
        int comp, number, index;
    };
    // Each row as comp, number and index. A comp of 255 means no fixture, and the number then
    // tells a separator (-1) from a hidden fixture (-99).
    auto rows = [] {
        std::vector<std::vector<int>> out;
        for (int n = 0; n < FESCR_fix_getRowCount(); n++) {
            const FixtureRow r = FESCR_fix_getRow(n);
            out.push_back({r.comp, r.number, r.index});
        }
        return out;
    };
    using V = std::vector<std::vector<int>>;
    EXPECT_EQ(rows(), (V{{0, 0, 0}, {0, 1, 1}, {255, -1, -1}, {0, 2, 2}, {255, -1, -1}, {0, 3, 3}}));
    EXPECT_EQ(row(2, 0), u" ; ; ; ; ");
    // In the bracket phase mode 23 hides fixtures 0 and 2, mode 20 0 and 3.
    comp.stageIndex = 1;
    build();
    // A hidden fixture keeps its row, so there are still six rows and the separators stay where
    // they were.
    EXPECT_EQ(rows(), (V{{255, -99, -1}, {0, 1, 1}, {255, -1, -1}, {255, -99, -1}, {255, -1, -1}, {0, 3, 3}}));
    // A hidden row gives an empty string, while a separator gives blank cells; the two must not be
    // mixed up.
    EXPECT_EQ(row(0, 0), u"");
    setMode(20);
    // Which fixtures are hidden depends on the mode, so the rows have to be built again after the
    // switch.
    build();
    EXPECT_EQ(rows(), (V{{255, -99, -1}, {0, 1, 1}, {255, -1, -1}, {0, 2, 2}, {255, -1, -1}, {255, -99, -1}}));
}

TEST_F(fescr_fixrows, TheSeasonsCalendarMergesTheThreeComps)
{
    ZDTM_CUP *c = made(11, 5, 1, 4);
    // Raised after made(), which sets up one competition. The two others get nothing but fixtures,
    // which is enough for the merge.
    c->compCount = 3;
    fixture(c->comps[0], 0, 5001, 5002, 7, 3);
    fixture(c->comps[0], 1, 5003, 5004, 7, 9);
    fixture(c->comps[1], 0, 5001, 5003, 7, 5); // the same key as comp 2's
    fixture(c->comps[2], 0, 5001, 5004, 7, 5);
    fixture(c->comps[2], 1, 5002, 5004, 7, 9, 15, 30);
    build();
    std::vector<std::vector<int>> got;
    for (int n = 0; n < FESCR_fix_getRowCount(); n++) {
        const FixtureRow r = FESCR_fix_getRow(n);
        got.push_back({r.comp, r.number, r.index});
    }
    // Equal keys: comp 2 first; comp 0 first against an equal key of comp 2.
    using V = std::vector<std::vector<int>>;
    // The number runs on through the merged list while the index belongs to the fixture's own
    // competition: {1, 2, 0} is the third match of the calendar and the first of comp 1.
    // Separators take no number.
    EXPECT_EQ(got, (V{{0, 0, 0}, {255, -1, -1}, {2, 1, 0}, {1, 2, 0}, {255, -1, -1}, {0, 3, 1}, {2, 4, 1}}));
}

// -------------------------------------------------------------- standings

class fescr_standings : public Competition {};

TEST_F(fescr_standings, TheLeaguesTableTheUsersRowAndItsBar)
{
    setMode(11);
    const std::vector<uint16_t> teams = teamsOf(13);
    ASSERT_FALSE(teams.empty());
    // The last team in the database's order, so its row is looked up rather than assumed to be the
    // first.
    const uint16_t user = teams.back();
    FETM_init();
    ASSERT_GE(FETM_initPreFabSeason(13, user), 0);
    ZDTM_CUP *c = FETM_getContext();
    const int size = TM_getGroupTeamCount(c, 0, 0);
    ASSERT_EQ(size, 20);
    open(SCR_CMPSTAND);
    ASSERT_EQ(current(), "cmpstand");
    FEListObject *table = list("LST1");
    ASSERT_TRUE(table);
    ASSERT_EQ(table->count, 20);
    const int row = FESCR_stand_getUserRow();
    ASSERT_GE(row, 0);
    TeamInfo info{};
    DB_getTeam(&info, user, 0);
    for (int k = 0; k < 9; k++)
        EXPECT_EQ(colour(table, row, k), 3) << k;
    // Any row but the user's will do for the check that no colour was given, so row 1 is taken
    // when the user is at row 0.
    EXPECT_EQ(colour(table, row == 0 ? 1 : 0, 1), -1);
    // The position counts from 1. Its digits are plain ASCII, so widening them one by one gives
    // the right text.
    const std::string pos = std::to_string(row + 1);
    EXPECT_EQ(cell(table, row, 0), std::u16string(pos.begin(), pos.end()));
    EXPECT_EQ(cell(table, row, 1), std::u16string(info.name));
    EXPECT_EQ(cell(table, 0, 0), u"1");
    EXPECT_EQ(cell(table, 0, 2), u"0"); // played
    // The league of 20 scrolls: focus on the bar, the user's row in view
    // under HBAR.
    EXPECT_EQ(focusId(), "SBR1");
    // The first visible row, from the scroll offset in units; the test for a zero cell height
    // avoids dividing by it.
    const int top = table->cellH ? (int)(table->scrollY / (float)table->cellH) : 0;
    EXPECT_LE(top, row);
    EXPECT_LT(row, top + table->visRows);
    const FEObject *bar = object("HBAR");
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->flags & FEOBJ_HIDDEN);
    // The bar is placed by the visible row, not the table row: for row 14 with row 8 at the top it
    // lies 6 row heights below the base.
    EXPECT_EQ(bar->y, (float)(STAND_BAR_BASE + STAND_ROW_HEIGHT * (row - top)));
    EXPECT_FALSE(object("SBR1")->flags & FEOBJ_HIDDEN);
}

TEST_F(fescr_standings, TheFocusFollowsTheGroupsAndTheRows)
{
    struct Case {
        int mode, groups, size;
        const char *focus;
        bool selector;
    };
    const Case cases[] = {
        // One group whose rows fit: the invisible holder gives the focus to
        // the first object the keys reach, never to the way on.
        {13, 1, 6, "PERF", false},
        {19, 4, 4, "GRUP", true},  // groups of four
    };
    for (const Case &k : cases) {
        made(k.mode, 38, k.groups, k.size);
        open(SCR_TOUSTAND);
        ASSERT_EQ(current(), "toustand");
        EXPECT_EQ(focusId(), k.focus) << k.mode;
        EXPECT_EQ(!(object("GRUP")->flags & FEOBJ_HIDDEN), k.selector) << k.mode;
        EXPECT_TRUE(object("SBR1")->flags & FEOBJ_HIDDEN) << k.mode;
        // The list holds one group at a time: with 4 groups of 4 it has 4 rows, not 16.
        EXPECT_EQ(list("LST1")->count, k.size);
        // The user's team (5001) heads group 0.
        EXPECT_EQ(FESCR_stand_getUserRow(), 0);
        EXPECT_EQ(object("HBAR")->y, (float)STAND_BAR_BASE);
        // Goes to another screen so that the next case enters the hub afresh and sets its focus
        // and selector again.
        open(SCR_MATCHSEL);
    }
}

TEST_F(fescr_standings, LeaveRefusedWhileAnAutosaveIsPending)
{
    made(13, 38, 1, 6);
    open(SCR_TOUSTAND);
    FEIO_setAutosavePending(1);
    ticks(1); // the autosave starts: the game is marked and saves on the next tick
    EXPECT_EQ(FESCR_stand_isAutosaveRunning(), 1);
    FEScreen *s = FE_getCurrentScreen();
    const FEScreenChange *queue = nullptr;
    // The length of the screen-change queue before the attempts. A refused way on must leave it as
    // it is, which shows sooner than waiting for a screen not to change.
    const int before = FE_getQueue(&queue);
    for (const char *way : {"OPTN", "FIXT", "SAVE", "TMAN", "IBAC", "FRWD"}) {
        FE_callScreenProc(s, 31, (intptr_t)object(way), 0);
        EXPECT_EQ(FE_getQueue(&queue), before) << way;
    }
    FE_callScreenProc(s, FEMSG_BACK, 0, 0);
    FE_callScreenProc(s, FEMSG_FORWARD, 0, 0);
    EXPECT_EQ(FE_getQueue(&queue), before);
    EXPECT_FALSE(MSGBOX_isOpen());
    // A result of 1 refuses the leave, so the hub also holds against a change that did not start
    // from its own buttons.
    EXPECT_EQ(FE_callScreenProc(s, FEMSG_LEAVE, 0, 0), 1);
    // Saved (or given up): the word is clear and the hub can be left.
    ticks(1);
    EXPECT_EQ(FEIO_getAutosavePending(), 0);
    EXPECT_EQ(FESCR_stand_isAutosaveRunning(), 0);
    // The save may end with a box on top, which would be the current screen in place of the hub,
    // so it is closed before the command.
    if (MSGBOX_isOpen())
        MSGBOX_close(), ticks(2);
    command("OPTN");
    ticks(2);
    EXPECT_EQ(current(), "options");
}

TEST_F(fescr_standings, ATrophyNotRecordedQueuesNothing)
{
    made(13, 38, 1, 6); // not finished: no trophy to record
    open(SCR_TOUSTAND);
    FEScreen *s = FE_getCurrentScreen();
    const int jobs = STORAGE_getJobCount();
    // The answer is sent without the question having been asked, and there is no trophy to record:
    // no job may be queued and the hub must not be left waiting.
    FE_callScreenProc(s, FEMSG_ANSWER, FETM_BOX_TROPHY, 1);
    EXPECT_EQ(STORAGE_getJobCount(), jobs);
    EXPECT_EQ(FESCR_stand_isTrophySavePending(), 0);
    EXPECT_EQ(FESCR_stand_isWaiting(), 0);
}

TEST_F(fescr_standings, FixturesAndContinueWaitForAnOpenAnnouncement)
{
    ZDTM_CUP *c = made(11, 5, 1, 6);
    // Without the second competition counted, the qualified status set below would not belong to a
    // competition in play.
    c->compCount = 2;
    c->comps[1].userTeamCount = 1;
    c->comps[1].userTeams[0] = 5001;
    c->comps[1].userTeamStatus[0] = 1; // qualified in the cup: said on entry
    open(SCR_CMPSTAND);
    ASSERT_TRUE(MSGBOX_isOpen());
    EXPECT_EQ(FESCR_stand_isWaiting(), 1);
    // The box is the current screen now, so the hub has to be found in the stack beneath it.
    FEScreen *hub = FE_findStackedScreen(SCR_CMPSTAND);
    ASSERT_TRUE(hub);
    FEObject *fixt = FEOBJ_find(hub, FEUTIL_strToId("FIXT"));
    ASSERT_TRUE(fixt);
    // Sent to the hub directly, past the box on top, so the hub's own waiting state is what has to
    // refuse FIXT and the forward message.
    FE_callScreenProc(hub, 31, (intptr_t)fixt, 0);
    FE_callScreenProc(hub, FEMSG_FORWARD, 0, 0);
    ticks(2);
    EXPECT_EQ(current(), "message");
    // Answered: nothing more to say, FIXT leads on.
    press("BTN3");
    EXPECT_EQ(current(), "cmpstand");
    EXPECT_EQ(FESCR_stand_isWaiting(), 0);
    command("FIXT");
    ticks(2);
    EXPECT_EQ(current(), "cmpfix");
}

// ---------------------------------------------------------- announcements

class fetm_announce : public Competition {};

TEST_F(fetm_announce, TwoAnnouncementsAfterOneMatchOneBoxAtATime)
{
    ZDTM_CUP *c = made(11, 5, 1, 6);
    c->compCount = 3;
    // Comps 1 and 2 both have something to say, so one entry to the hub must give two boxes, the
    // second after the first is answered.
    for (int n : {1, 2}) {
        c->comps[n].userTeamCount = 1;
        c->comps[n].userTeams[0] = 5001;
        c->comps[n].userTeamStatus[0] = 1;
    }
    open(SCR_CMPSTAND);
    ASSERT_EQ(current(), "message");
    // Searches for the sentence instead of comparing the whole box, so other text in the box does
    // not matter.
    EXPECT_EQ(boxText().find(format(1241, FEHELP_teamName(5001))) != std::u16string::npos, true);
    press("BTN3"); // -888: the hub asks again
    ASSERT_EQ(current(), "message");
    EXPECT_EQ(FESCR_stand_isWaiting(), 1);
    press("BTN3");
    EXPECT_EQ(current(), "cmpstand");
    EXPECT_EQ(FESCR_stand_isWaiting(), 0);
    EXPECT_EQ(FETM_announce(FE_getCurrentScreen()), 0);
    // The marks at 1 and 2 are set once their competitions have been announced, which is why the
    // call above finds nothing more to say.
    EXPECT_EQ(FETM_getAnnouncements()[1], 1);
    EXPECT_EQ(FETM_getAnnouncements()[2], 1);
}

TEST_F(fetm_announce, AWonWorldCupShowsItsTrophyOnceAcrossSaveAndLoad)
{
    ZDTM_CUP *c = made(19, 38, 1, 4);
    // The context and the competition each have their own finished mark, and the user's team is
    // put first among the qualified as the winner.
    c->finished = 1;
    c->comps[0].finished = 1;
    c->comps[0].qualifiedCount = 2;
    c->comps[0].qualified[0] = 5001;
    c->comps[0].qualified[1] = 5002;
    FEScreen *s = FE_getCurrentScreen();
    // The trophy message: the qualifiers popup, its text emptied.
    EXPECT_EQ(FETM_announce(s), 1);
    ticks(2);
    EXPECT_EQ(current(), "message3");
    EXPECT_EQ(std::u16string(FESCR_message3_getText()), u"");
    // Closed directly instead of by its button. The current screen here is not the hub, so the
    // test itself asks for the next announcement.
    MSGBOX_close();
    ticks(2);
    // Then the trophy question; the reward is won and opens entry 6.
    EXPECT_EQ(FETM_announce(s), 1);
    ticks(2);
    EXPECT_EQ(current(), "message");
    EXPECT_EQ(boxText(), T(7213));
    EXPECT_EQ(FESCR_rewards_getTable()->entries[2].state, REWARD_WON);
    EXPECT_EQ(FESCR_rewards_getTable()->entries[6].state, REWARD_OPEN);
    MSGBOX_close();
    ticks(2);
    EXPECT_EQ(FETM_announce(s), 0);
    // Kept with the competition and taken back: nothing is said again.
    TM_storeFrontEndState(c);
    // Wipes the marks in memory, so the silence below can only come from what was stored with the
    // competition and loaded again.
    FETM_resetAnnouncements();
    TM_loadCarriedFields(c, &c->request);
    EXPECT_EQ(FETM_announce(s), 0);
}

TEST_F(fetm_announce, AWonModeTwentyRewardEvenWhenLockedNewsOnlyOnAChange)
{
    struct Case {
        int before;  // entry 5's state before
        int news;    // the news state after
    };
    // From locked, the win changes entry 5 and opens entry 9, which is news. Already won, it
    // changes nothing and there must be no news.
    const Case cases[] = {{REWARD_LOCKED, REWARD_NEWS_OPENED}, {REWARD_WON, REWARD_NEWS_NONE}};
    for (const Case &k : cases) {
        RewardTable &t = *FESCR_rewards_getTable();
        t = RewardTable{};
        FESCR_rewards_initTable();
        t.entries[5].state = k.before;
        if (k.before == REWARD_WON)
            t.entries[9].state = REWARD_OPEN;
        ZDTM_CUP *c = made(20, 39, 1, 4);
        c->finished = 1;
        c->comps[0].finished = 1;
        c->comps[0].qualifiedCount = 0;
        c->comps[0].stage.groups[0].table[0].team = 5001;
        // Cut to two teams so that the group is a final; its first row, 5001, is then the winner.
        c->comps[0].stage.groups[0].teamCount = 2;
        // With this mark set, the first call goes straight to the trophy question, so one call is
        // enough to award the reward.
        FETM_getAnnouncements()[28] = 1; // the trophy message was shown
        // The winner is the final group's first: 5001.
        ASSERT_EQ(TM_getWinner(c, 0), 5001);
        EXPECT_EQ(FETM_announce(FE_getCurrentScreen()), 1);
        EXPECT_EQ(t.entries[5].state, REWARD_WON) << k.before;
        EXPECT_EQ(t.entries[9].state, REWARD_OPEN) << k.before;
        EXPECT_EQ(FESCR_rewards_getNewsState(), k.news) << k.before;
        ticks(2);
        MSGBOX_close();
        ticks(2);
    }
}

TEST_F(fetm_announce, HebrewPutsTheCompetitionNameFirst)
{
    ZDTM_CUP *c = made(14, 36, 1, 4);
    c->stageStop = 1;
    c->comps[0].stageIndex = 1; // R = 1: the second round (6620)
    char16_t title[FETM_TITLE_CHARS];
    // The title is fetched under the language in use before the switch, and copied below into a
    // string that outlives the arguments pointing at it.
    FETM_getTitles(title, nullptr, nullptr, 0);
    const std::u16string team = FEHELP_teamName(5001), comp = title;
    OPTIONS_setLanguage(OPTIONS_getCurrent(), 10);
    EXPECT_EQ(FETM_announce(FE_getCurrentScreen()), 1);
    ticks(2);
    char16_t want[512];
    // The order is the point of the test: the competition is the first argument and the team the
    // second.
    WSTR_Arg args[2] = {WSTR_txt(comp.c_str()), WSTR_txt(team.c_str())};
    WSTR_format(want, 512, TEXT_get(6620), args, 2);
    EXPECT_EQ(boxText(), std::u16string(want));
    MSGBOX_close();
    ticks(2);
    OPTIONS_setLanguage(OPTIONS_getCurrent(), 0);
    // Once only.
    EXPECT_EQ(FETM_announce(FE_getCurrentScreen()), 0);
}

TEST_F(fetm_announce, TheSeasonsTeamListsExceptInTheWorldCupLeagues)
{
    const std::vector<uint16_t> teams = teamsOf(13);
    ASSERT_GE(teams.size(), 2u);
    for (int type : {5, 12}) {
        made(11, type, 1, 6);
        // Set after made(), which clears these marks.
        FETM_getAnnouncements()[4] = 1; // a new season has started
        TMSeason *season = TM_season();
        season->relegationCount = 2;
        season->relegated[0] = teams[0];
        season->relegated[1] = teams[1];
        // Kept before the ticks, as the two types expect different results and share the steps up
        // to here.
        const int shown = FETM_announce(FE_getCurrentScreen());
        ticks(2);
        if (type == 12) {
            EXPECT_EQ(shown, 0);
            continue;
        }
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(boxText(), std::u16string(FEHELP_teamName(teams[0])) + u" " + T(1236));
        MSGBOX_close();
        ticks(2);
        // One box for each team on the list: the second call goes on to the second team and the
        // third finds the list finished.
        EXPECT_EQ(FETM_announce(FE_getCurrentScreen()), 1);
        ticks(2);
        EXPECT_EQ(boxText(), std::u16string(FEHELP_teamName(teams[1])) + u" " + T(1236));
        MSGBOX_close();
        ticks(2);
        EXPECT_EQ(FETM_announce(FE_getCurrentScreen()), 0);
        // Empties the record so that the next type starts with nothing but the two teams it sets
        // itself.
        TM_clearSeasonRecord();
    }
}

} // namespace
