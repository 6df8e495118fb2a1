// The options screen in the game's own front end: its row tables, locks,
// sliders, the reset and save tests, leaving, the controls page's key and
// button names and its captures.
#include "game.h"

#include "data/matchsetup.h"
#include "data/feio.h"
#include "data/text.h"
#include "frontend/msgbox.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/options.h"
#include "frontend/storage.h"
#include "frontend/widgets/felist.h"
#include "frontend/widgets/fehelp.h"
#include "frontend/widgets/feslider.h"
#include "frontend/widgets/fesimple.h"
#include "shell/options.h"
#include "shell/pads.h"
#include "pc/timer.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Keeps only the low byte of each UTF-16 unit, so two texts that differ just in their high bytes
// compare equal here. A null pointer gives an empty string, which means a missing text and an
// empty one look the same to the tests.
std::string narrow(const char16_t *t)
{
    std::string out;
    for (; t && *t; t++)
        out += (char)*t;
    return out;
}

// Opens the options screen for each test and keeps its FEScreen in `screen`, so that messages can
// be sent straight to its procedure. Two records are in play: the live one of OPTIONS_getCurrent()
// and the screen's working copy behind work(). A test that sets up the live record calls reenter()
// to have it taken over; one that writes to the working copy calls FESCR_options_showPage() to
// bring the widgets in line.
class fescr_options : public game::Fixture {
protected:
    void SetUp() override
    {
        game::Fixture::SetUp();
        FE_gotoScreen("options", 0);
        ticks(3);
        ASSERT_EQ(current(), "options");
        screen = FE_getCurrentScreen();
    }
    void TearDown() override
    {
        // The lock test installs a table that is a local array of its own body. Clearing it here,
        // which also happens after a failed assertion, keeps it from reaching the next test.
        FESCR_options_setLanguageSetTable(nullptr, 0);
        game::Fixture::TearDown();
    }
    // An arrow of a row pressed: the list steps, then the screen hears it.
    void step(int row, int direction)
    {
        char list[8], arrow[8];
        std::snprintf(list, sizeof list, "LS%02d", row);
        // Each row has two arrows, numbered in pairs from 1: row 3 has AR07 for direction 0 and
        // AR08 for direction 1.
        std::snprintf(arrow, sizeof arrow, "AR%02d", 2 * row + 1 + direction);
        FEObject *l = object(list), *a = object(arrow);
        ASSERT_NE(a, nullptr) << arrow;
        // A row without an LS object still has its arrow reported to the screen; only the arrow is
        // required.
        if (l)
            FEOBJ_send(l, direction ? FELIST_MSG_MOVEDOWN : FELIST_MSG_MOVEUP, 0, 0);
        FE_callScreenProc(screen, FEMSG_ACTIVATE, (intptr_t)a, direction);
        globalTick();
    }
    // A new visit: the working copy is taken from the live record again.
    void reenter()
    {
        // The detour over another screen makes the second FE_gotoScreen a real entry instead of a
        // call made while the screen is already up.
        FE_gotoScreen("matchsel", 0);
        ticks(3);
        FE_gotoScreen("options", 0);
        ticks(3);
        ASSERT_EQ(current(), "options");
        // The pointer is fetched again after the new entry, as the helpers and tests go on sending
        // messages through it.
        screen = FE_getCurrentScreen();
    }
    // Turns to a page through the selector in row 0, as a player would. A failed ASSERT returns
    // from this helper only, so the test body carries on, possibly on the wrong page.
    void gotoPage(int page)
    {
        FEObject *l = object("LS00");
        ASSERT_NE(l, nullptr);
        FEOBJ_send(l, FELIST_MSG_SHOW, 0, page);
        // Code 2 goes with the list itself as the sender, where an arrow sends its direction, 0 or
        // 1.
        FE_callScreenProc(screen, FEMSG_ACTIVATE, (intptr_t)l, 2);
        ASSERT_EQ(FESCR_options_view()->page, page);
    }
    // An id that does not exist counts as not enabled, and so does a hidden object. An
    // EXPECT_FALSE on this therefore does not tell a disabled row from an absent one.
    static bool enabled(const char *id)
    {
        FEObject *o = object(id);
        return o && !(o->flags & (FEOBJ_DISABLED | FEOBJ_HIDDEN));
    }
    // Looks at the hidden flag alone: a disabled object that can still be seen counts as shown.
    static bool shown(const char *id)
    {
        FEObject *o = object(id);
        return o && !(o->flags & FEOBJ_HIDDEN);
    }
    // Const, since the screen owns this record. Tests that need a particular starting value cast
    // the const away and write into it directly.
    static const GameOptions *work() { return FESCR_options_view()->work; }
    FEScreen *screen = nullptr;
};

// One expected row of a page; `label` and `values` are text ids. A row with a count but no values,
// such as page 0 row 4 with its 6, has no table of value texts in the game either.
struct RowCase {
    int page, row, label, count;
    std::vector<int> values; // empty: none in the table
    // Above 1 it is also the factor between position and stored value: page 5 row 1 has 11
    // positions in steps of 10, so it stores 0 to 100.
    int step;
    // The letters have to stand in the order in which the test joins them, p t n f c l, because
    // the strings are compared whole: "ptnl" matches, "ptln" would not.
    const char *locks;       // p t n f c l
};

// Written from the tables of the pages.
const std::vector<RowCase> rowCases = {
    {0, 1, 5415, 7, {5804, 5808, 5812, 5814, 5801, 5806, 5810}, 0, "pt"},
    {0, 2, 5446, 3, {4005, 4007, 5823}, 0, "pt"},
    {0, 3, 5407, 2, {5739, 5741}, 0, "ptc"},
    {0, 4, 5419, 6, {}, 0, "ptnl"},
    {1, 1, 6585, 6, {7457, 7458, 7459, 7460, 7461, 5837}, 0, "ptc"},
    {1, 2, 5451, 3, {5827, 5834, 5837}, 0, "pt"},
    {1, 3, 3010, 3, {3008, 3030, 5837}, 0, "ptc"},
    {2, 1, 5404, 3, {5770, 5772, 5774}, 0, ""},
    {2, 2, 7277, 2, {5739, 5741}, 0, ""},
    {2, 3, 5413, 4, {6625, 5782, 5776, 5780}, 0, ""},
    {2, 4, 5434, 2, {5817, 5837}, 0, "pt"},
    {2, 5, 5899, 11, {}, 1, "pt"},
    {2, 6, 5397, 2, {5739, 5741}, 0, "t"},
    {2, 7, 5426, 2, {5739, 5741}, 0, "t"},
    {2, 8, 5417, 2, {5739, 5741}, 0, "t"},
    {3, 1, 5452, 8, {5762, 5765, 5906, 7623, 7639, 5744, 7638, 7637}, 0, "n"},
    {3, 2, 5396, 3, {5739, 5741, 5837}, 0, ""},
    {3, 3, 7040, 2, {5739, 5741}, 0, "tn"},
    {3, 4, 5433, 2, {5739, 5741}, 0, "n"},
    {3, 5, 6098, 2, {5739, 5741}, 0, "tn"},
    {3, 6, 6099, 2, {5739, 5741}, 0, "tn"},
    {4, 1, 6591, 4, {6592, 6593, 7042, 7043}, 0, "tn"},
    {4, 2, 5400, 11, {5739, 5908, 5909, 5910, 5911, 5912, 5913, 5914, 5915, 5916, 5917}, 1, "tn"},
    {4, 3, 5411, 11, {5739, 5908, 5909, 5910, 5911, 5912, 5913, 5914, 5915, 5916, 5917}, 1, "n"},
    {4, 4, 5421, 11, {5739, 5908, 5909, 5910, 5911, 5912, 5913, 5914, 5915, 5916, 5917}, 1, "n"},
    {4, 5, 5424, 11, {5739, 5908, 5909, 5910, 5911, 5912, 5913, 5914, 5915, 5916, 5917}, 1, "n"},
    {4, 6, 7506, 11, {5739, 5908, 5909, 5910, 5911, 5912, 5913, 5914, 5915, 5916, 5917}, 1, "n"},
    {5, 1, 6188, 11, {5739, 5908, 5909, 5910, 5911, 5912, 5913, 5914, 5915, 5916, 5917}, 10, "n"},
    {5, 2, 7718, 101, {}, 1, "n"},
    {7, 1, 7592, 2, {7707, 7579}, 0, ""},
    {7, 2, 7580, 11, {5739, 5908, 5909, 5910, 5911, 5912, 5913, 5914, 5915, 5916, 5917}, 1, ""},
    {7, 3, 7581, 4, {7582, 7583, 7584, 5739}, 0, ""},
    {7, 4, 7585, 2, {5739, 5741}, 0, ""},
    {7, 5, 7587, 2, {5739, 5741}, 0, ""},
    {7, 6, 7578, 3, {7707, 7579, 7722}, 0, ""},
};

// Checks the game's tables against rowCases from both sides. The count of rows with a handler
// finds a row that the table lacks, and the loop over the table finds one that is missing or
// different in the game. A new row therefore needs an entry in rowCases as well.
TEST_F(fescr_options, EveryRowHasItsLabelValuesLocksAndAccessors)
{
    int rows = 0;
    // Page 6 is left out because rowCases has no rows for it; it is only compared with the
    // controls page further down.
    for (int page : {0, 1, 2, 3, 4, 5, 7}) {
        OptionItem *items = FESCR_options_getPage(page);
        ASSERT_NE(items, nullptr);
        EXPECT_NE(items[0].handler, nullptr) << "the selector of page " << page;
        for (int r = 1; r < OPTIONS_ROWS; r++)
            if (items[r].handler)
                rows++;
    }
    EXPECT_EQ(rows, (int)rowCases.size()); // no row more than the table's
    EXPECT_EQ(FESCR_options_getPage(6), FESCR_options_getPage(OPTIONS_CONTROLS_PAGE));
    GameOptions record;
    OPTIONS_setDefaults(&record, 0);
    for (const RowCase &c : rowCases) {
        SCOPED_TRACE("page " + std::to_string(c.page) + " row " + std::to_string(c.row));
        OptionItem &it = FESCR_options_getPage(c.page)[c.row];
        EXPECT_EQ(it.row, c.row);
        EXPECT_NE(it.handler, nullptr);
        EXPECT_EQ(it.label, c.label);
        EXPECT_EQ(it.count, c.count);
        EXPECT_EQ(it.step, c.step);
        std::vector<int> values;
        // A null value table leaves the vector empty, which is what the {} entries expect.
        for (int i = 0; it.values && i < it.count; i++)
            values.push_back(it.values[i]);
        EXPECT_EQ(values, c.values);
        const std::string locks = std::string(it.lockPause ? "p" : "") + (it.lockTraining ? "t" : "") +
                                  (it.lockClient ? "n" : "") + (it.lockStarted ? "f" : "") +
                                  (it.lockCompetition ? "c" : "") + (it.lockLanguageSet ? "l" : "");
        EXPECT_EQ(locks, c.locks);
        // Rows without a setter have no accessor pair to try, so the round trip is skipped for
        // them.
        if (!it.set)
            continue;
        // The accessors keep what they are given, at both ends.
        const int last = c.step > 1 ? (c.count - 1) * c.step : c.count - 1;
        for (int v : {0, last}) {
            it.set(&record, v);
            EXPECT_EQ(it.get(&record), v) << v;
        }
    }
}

TEST_F(fescr_options, LocksFollowTheModeAndThePageSet)
{
    OptionItem *page0 = FESCR_options_getPage(0);
    GameOptions *live = OPTIONS_getCurrent();
    // The mode goes into the live record before the new visit, so that the live record and the
    // working copy agree on it when the locks are asked for.
    OPTIONS_setGameMode(live, 0);
    reenter();
    EXPECT_FALSE(FESCR_options_isLocked(&page0[1]));
    EXPECT_FALSE(FESCR_options_isLocked(&page0[3]));
    EXPECT_FALSE(FESCR_options_isLocked(&page0[4]));
    struct Case {
        int mode;
        bool half, fatigue;
    };
    // Row 1 carries the locks "pt" and row 3 "ptc". Mode 4 trips one that both have, mode 11 trips
    // the competition lock that row 3 alone has, and mode 2 trips none of them.
    for (const Case &c : {Case{4, true, true}, Case{11, false, true}, Case{2, false, false}}) {
        SCOPED_TRACE(c.mode);
        OPTIONS_setGameMode(live, c.mode);
        reenter();
        EXPECT_EQ(FESCR_options_isLocked(&page0[1]), c.half);
        EXPECT_EQ(FESCR_options_isLocked(&page0[3]), c.fatigue);
        // A locked row is hidden on its page.
        EXPECT_EQ(shown("LS03"), !c.fatigue);
    }
    // Back to a mode without locks first: row 4 also has the training lock, and would otherwise be
    // locked whatever the language table says.
    OPTIONS_setGameMode(live, 0);
    // The language-specific page set locks the language row.
    const int set[] = {OPTIONS_getStartupLanguage()};
    FESCR_options_setLanguageSetTable(set, 1);
    reenter();
    EXPECT_TRUE(FESCR_options_isLocked(&page0[4]));
    EXPECT_FALSE(shown("LS04"));
    // Row 3 staying visible shows that the table locks the language row and not the whole page.
    EXPECT_TRUE(shown("LS03"));
}

TEST_F(fescr_options, SlidersStopAtTheirEndsWithTheBumpSound)
{
    gotoPage(4);
    OPTIONS_setCrowdVolume(OPTIONS_getCurrent(), 0);
    struct Case {
        int row, start, direction, expected;
        bool bump;
    };
    GameOptions *w = const_cast<GameOptions *>(work());
    // Row, start, direction, expected value, bump. At 0 going down and at 10 going up the value
    // stays and the bump is heard; from 4 it moves to 5 or 3 without it.
    const Case cases[] = {{3, 0, 0, 0, true}, {3, 10, 1, 10, true}, {3, 4, 1, 5, false}, {3, 4, 0, 3, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.direction));
        OPTIONS_setCrowdVolume(w, c.start);
        // Writing to the record does not move the slider. The page is shown again so that the step
        // starts from the value just set.
        FESCR_options_showPage(screen);
        // Cleared after the page is shown, so that only sounds made by the step are looked at.
        game::played.clear();
        step(c.row, c.direction);
        EXPECT_EQ(OPTIONS_getCrowdVolume(work()), c.expected);
        EXPECT_EQ(FEOBJ_send(object("THU3"), FESLIDER_MSG_GET, 0, 0), c.expected);
        // Sound 6 is the bump. Other sounds may be played along with it here, while the last check
        // of this test wants the bump and nothing else.
        const bool bumped = std::find(game::played.begin(), game::played.end(), 6) != game::played.end();
        EXPECT_EQ(bumped, c.bump);
    }
    // Render quality stores ten times the slider's position; brightness
    // reaches 100.
    gotoPage(5);
    // 30 is position 3; one step up gives position 4 and a stored 40.
    OPTIONS_setRenderQuality(w, 30);
    OPTIONS_setBrightness(w, 99);
    FESCR_options_showPage(screen);
    step(1, 1);
    EXPECT_EQ(OPTIONS_getRenderQuality(work()), 40);
    EXPECT_EQ(FEOBJ_send(object("THU1"), FESLIDER_MSG_GET, 0, 0), 4);
    step(2, 1);
    EXPECT_EQ(OPTIONS_getBrightness(work()), 100);
    game::played.clear();
    step(2, 1);
    EXPECT_EQ(OPTIONS_getBrightness(work()), 100);
    EXPECT_EQ(game::played, std::vector<int>{6});
}

// Changes single bytes of the working copy and has the screen compare it again after each change,
// since the buttons follow only when FESCR_options_compare() runs.
TEST_F(fescr_options, ResetIsOfferedForAChangeInTheComparedRangesOnly)
{
    GameOptions *w = const_cast<GameOptions *>(work());
    OPTIONS_setLanguageDefault(OPTIONS_getStartupLanguage());
    OPTIONS_setDefaults(w, 0x100);
    FESCR_options_compare(screen);
    EXPECT_FALSE(enabled("RSET"));
    GameOptions base = *w;
    w->bytes[47] ^= 1; // the game mode: not compared
    FESCR_options_compare(screen);
    EXPECT_FALSE(enabled("RSET"));
    // Each offset is flipped alone, from a fresh copy of the base, so every one of them has to be
    // enough by itself. Offset 46 counts and 47, tried above, does not, which pins the end of that
    // range from both sides.
    for (int at : {12, 20, 21, 29, 30, 39, 40, 46, 77, 83, 84, 85}) {
        SCOPED_TRACE(at);
        *w = base;
        w->bytes[at] ^= 1;
        FESCR_options_compare(screen);
        EXPECT_TRUE(enabled("RSET"));
        EXPECT_TRUE(enabled("SAVE"));
    }
    *w = base;
    // The comparison also has to take the offer back once the record matches the defaults again.
    FESCR_options_compare(screen);
    EXPECT_FALSE(enabled("RSET"));
}

TEST_F(fescr_options, TrainingAndHudRules)
{
    GameOptions *live = OPTIONS_getCurrent();
    OPTIONS_setGameMode(live, 4);
    OPTIONS_setBookings(live, 1);
    OPTIONS_setInjuries(live, 1);
    // Bookings and injuries are both 1 in the live record at this point; entering the screen in
    // mode 4 is what clears them.
    reenter();
    gotoPage(2);
    EXPECT_FALSE(enabled("LS06"));
    EXPECT_EQ(OPTIONS_getBookings(work()), 0);
    EXPECT_EQ(OPTIONS_getBookings(live), 0); // bookings in the live record too
    EXPECT_EQ(OPTIONS_getInjuries(work()), 0);
    EXPECT_EQ(OPTIONS_getInjuries(live), 1); // injuries only in the working copy
    EXPECT_TRUE(enabled("LS01"));            // difficulty: no training lock
    OPTIONS_setGameMode(live, 0);
    reenter();
    // The HUD off disables the rows that show on it.
    gotoPage(7);
    GameOptions *w = const_cast<GameOptions *>(work());
    // The HUD is switched on and row 3 seen enabled first, so that its later disabling can only
    // come from the change made through row 5.
    OPTIONS_setHud(w, 1);
    FESCR_options_showPage(screen);
    EXPECT_TRUE(enabled("LS03"));
    FEOBJ_send(object("LS05"), FELIST_MSG_SHOW, 0, 0);
    FE_callScreenProc(screen, FEMSG_ACTIVATE, (intptr_t)object("LS05"), 2);
    EXPECT_EQ(OPTIONS_getHud(work()), 0);
    EXPECT_FALSE(enabled("LS03"));
    EXPECT_TRUE(enabled("LS04"));
}

// The two steps are chained: the second starts from the 0 the first one left. Row 2 is checked
// after each because its state follows the mix.
TEST_F(fescr_options, SoundMixReachesTwoValuesOutsideLanguage11)
{
    gotoPage(4);
    GameOptions *w = const_cast<GameOptions *>(work());
    OPTIONS_setSfxMix(w, 1);
    FESCR_options_showPage(screen);
    step(1, 1); // 1 → 2, which is out of reach: 0
    EXPECT_EQ(OPTIONS_getSfxMix(work()), 0);
    EXPECT_TRUE(enabled("LS02"));
    step(1, 0); // 0 → 3 (wrapped): 1
    EXPECT_EQ(OPTIONS_getSfxMix(work()), 1);
    EXPECT_FALSE(enabled("LS02")); // commentary off while the mix is 1
}

TEST_F(fescr_options, LeavingWritesTheLiveRecordAndSavesOnlyWithAutosave)
{
    for (int autosave : {0, 1}) {
        SCOPED_TRACE(autosave);
        FEIO_setAutosave(autosave);
        // The job count has to start from nothing, as the expected 0 or 2 is an absolute number.
        STORAGE_reset();
        // The previous pass left the screen with FEMSG_BACK, so each pass needs a visit of its
        // own.
        reenter();
        const int half = OPTIONS_getHalfLength(OPTIONS_getCurrent());
        step(1, 1);
        // Without a real change the comparison after leaving would hold even if nothing were
        // written back.
        EXPECT_NE(OPTIONS_getHalfLength(work()), half);
        FE_callScreenProc(screen, FEMSG_BACK, 0, 0);
        EXPECT_EQ(OPTIONS_getHalfLength(OPTIONS_getCurrent()), OPTIONS_getHalfLength(work()));
        EXPECT_EQ(STORAGE_getJobCount(), autosave ? 2 : 0);
        ticks(2);
        STORAGE_reset();
    }
}

TEST_F(fescr_options, ResetRestoresTheStartUpLanguageAndRedefaultsTheTeam)
{
    MATCHSETUP_setTeam(0, 11);
    GameOptions *w = const_cast<GameOptions *>(work());
    OPTIONS_setLanguage(w, 3);
    OPTIONS_setHalfLength(w, 6);
    // The answer goes straight to the screen procedure with the id of the question and the button
    // chosen; no box has to be open for it.
    FE_callScreenProc(screen, FEMSG_ANSWER, OPTIONS_BOX_RESET, MSGBOX_YES);
    EXPECT_EQ(OPTIONS_getLanguage(work()), OPTIONS_getStartupLanguage());
    EXPECT_EQ(OPTIONS_getLanguageDefault(), OPTIONS_getStartupLanguage());
    // The team was set to 11 above, so finding 0xFFFF means that the reset reached the match setup
    // and not just the options record.
    EXPECT_EQ(MATCHSETUP_getTeam(0), (uint32_t)0xFFFF);
    GameOptions defaults;
    OPTIONS_setDefaults(&defaults, 0);
    EXPECT_EQ(OPTIONS_getHalfLength(work()), OPTIONS_getHalfLength(&defaults));
    // The working copy now equals the defaults, so there is nothing left to reset.
    EXPECT_FALSE(enabled("RSET"));
}

TEST_F(fescr_options, ResetGivesTheScreenTheTitleOfTheGameMode)
{
    GameOptions *live = OPTIONS_getCurrent();
    struct Case {
        int mode;
        std::u16string title;
    } cases[] = {
        {14, FEHELP_groupName(64) ? FEHELP_groupName(64) : u""},
        {2, u"     "}, // no competition: an empty title
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        OPTIONS_setGameMode(live, c.mode);
        // A marker title, so that a reset which leaves the title alone fails instead of passing on
        // an old value.
        FEHELP_setTitleText(u"before");
        FE_callScreenProc(screen, FEMSG_ANSWER, OPTIONS_BOX_RESET, MSGBOX_YES);
        ASSERT_NE(FEHELP_getTitleText(), nullptr);
        EXPECT_EQ(std::u16string(FEHELP_getTitleText()), c.title);
    }
    OPTIONS_setGameMode(live, 0);
}

TEST_F(fescr_options, AMachineThatIsNotTheControlsHostFindsItsRowsLocked)
{
    // This machine is 0; the controls host is machine 1.
    PADS_service(PADS_OP_SET_FOCUS, nullptr, 1);
    int locked = 0;
    // These are the pages that have rows with the client lock.
    for (int page : {0, 3, 4, 5}) {
        gotoPage(page);
        OptionItem *items = FESCR_options_getPage(page);
        for (const RowCase &c : rowCases) {
            if (c.page != page)
                continue;
            const bool client = std::strchr(c.locks, 'n') != nullptr;
            // No pause, training or competition lock is active in this test, so a row is locked
            // exactly when its letters contain n.
            EXPECT_EQ(FESCR_options_isLocked(&items[c.row]), client) << page << "/" << c.row;
            char list[8];
            std::snprintf(list, sizeof list, "LS%02d", c.row);
            // Only the locked rows are looked up on screen. An unlocked one may be disabled for
            // another reason, as commentary is while the sound mix is 1.
            if (client) {
                EXPECT_FALSE(enabled(list)) << list;
            }
            locked += client;
        }
    }
    // Guards against a loop that checks nothing: the table has 14 such rows, 1 on page 0, 5 on
    // page 3, 6 on page 4 and 2 on page 5.
    EXPECT_GT(locked, 10);
    PADS_service(PADS_OP_SET_FOCUS, nullptr, 0);
    gotoPage(4);
    // Giving the focus back unlocks the row without a new visit to the screen.
    EXPECT_FALSE(FESCR_options_isLocked(&FESCR_options_getPage(4)[2]));
}

// The cycle runs over 2, 3, 4, 5 and 7. Pages 0 and 1, whose rows all carry the pause lock, are
// not in it. The controls page is not reached by it either, but can be left from: forward to 7,
// back to 5.
TEST_F(fescr_options, ThePauseCycleBothWays)
{
    std::vector<int> next, previous;
    int p = 2, q = 2;
    for (int i = 0; i < 5; i++) {
        // Each result is also the next starting page, so five calls go once round and end on 2
        // again.
        next.push_back(p = FESCR_options_pauseNextPage(p, 1));
        previous.push_back(q = FESCR_options_pauseNextPage(q, 0));
    }
    EXPECT_EQ(next, (std::vector<int>{3, 4, 5, 7, 2}));
    EXPECT_EQ(previous, (std::vector<int>{7, 5, 4, 3, 2}));
    EXPECT_EQ(FESCR_options_pauseNextPage(OPTIONS_CONTROLS_PAGE, 1), 7);
    EXPECT_EQ(FESCR_options_pauseNextPage(OPTIONS_CONTROLS_PAGE, 0), 5);
}

TEST_F(fescr_options, KeyAndButtonNames)
{
    struct Case {
        int code;
        std::string name;
    };
    // 0 and -1 both give the text for no key. 207 and 209 share one text, so a name does not
    // always identify its key.
    const Case keys[] = {{0, narrow(TEXT_get(7022))},  {-1, narrow(TEXT_get(7022))}, {57, narrow(TEXT_get(2171))},
                         {200, "UP"},                  {99, "Unknown"},              {16, "Q"},
                         {207, narrow(TEXT_get(7728))}, {209, narrow(TEXT_get(7728))}};
    for (const Case &c : keys)
        EXPECT_EQ(narrow(FESCR_controls_keyName(c.code)), c.name) << c.code;
    const std::string button = narrow(TEXT_get(2163));
    // A button code is a mask with one bit set, and the second argument is the number of buttons
    // on the pad: 1 is index 0, 128 index 7, 256 index 8. Index 8 has a name on a pad of ten but
    // counts as none on a pad of eight. Index 10 of twelve has no name of its own and gets a
    // question mark, and -1 means no button.
    EXPECT_EQ(narrow(FESCR_controls_buttonName(1, 8)), button + " " + narrow(TEXT_get(2183)));
    EXPECT_EQ(narrow(FESCR_controls_buttonName(128, 8)), button + " " + narrow(TEXT_get(2198)));
    EXPECT_EQ(narrow(FESCR_controls_buttonName(256, 8)), narrow(TEXT_get(7022))); // index 8 of 8 buttons
    EXPECT_EQ(narrow(FESCR_controls_buttonName(256, 10)), narrow(TEXT_get(2181)));
    EXPECT_EQ(narrow(FESCR_controls_buttonName(512, 10)), narrow(TEXT_get(2182)));
    EXPECT_EQ(narrow(FESCR_controls_buttonName(1024, 12)), button + " ?");
    EXPECT_EQ(narrow(FESCR_controls_buttonName(-1, 12)), narrow(TEXT_get(7022)));
}

TEST_F(fescr_options, CapturedKeysBecomeScanCodesByLanguage)
{
    struct Case {
        int typed, language, code;
    };
    // Scan codes stand for key positions, so the same letter differs by layout: 'q' is 16 in
    // language 0 but 30 in language 2, where 'a' takes 16. In language 3, 'z' and 'y' trade places
    // in the same way. 9 and 0x9200 both lead to 15, and 0x9500 has no scan code.
    const Case cases[] = {{8, 0, 14},       {9, 0, 15},      {0x9200, 0, 15}, {32, 0, 57},  {0x9300, 0, 42},
                          {0x9400, 0, 54},  {0x9500, 0, -1}, {'a', 2, 16},    {'q', 2, 30}, {'z', 3, 21},
                          {'y', 3, 44},     {'q', 0, 16}};
    for (const Case &c : cases)
        EXPECT_EQ(FESCR_controls_captureScancode(c.typed, c.language), c.code) << c.typed << " " << c.language;
}

TEST_F(fescr_options, ACaptureTakesItsActionAndIsNoQuit)
{
    gotoPage(OPTIONS_CONTROLS_PAGE);
    ticks(1);
    // Action 1 captured with Q, then action 2 with Q: the first loses it.
    FE_callScreenProc(screen, FEMSG_ACTIVATE, (intptr_t)object("SEC1"), 0);
    ticks(2);
    ASSERT_TRUE(MSGBOX_isOpen());
    // The test closes the box itself and then sends the key as the box would have answered, so no
    // real key press is needed.
    MSGBOX_close();
    ticks(2);
    FE_callScreenProc(screen, FEMSG_ANSWER, 'q', MSGBOX_KEY);
    // SEC1 belongs to pending[0]. The 16 is what 'q' gives in language 0; in language 2 it would
    // be 30.
    EXPECT_EQ(FESCR_options_view()->pending[0], 16);
    FE_callScreenProc(screen, FEMSG_ACTIVATE, (intptr_t)object("SEC2"), 0);
    ticks(2);
    MSGBOX_close();
    ticks(2);
    FE_callScreenProc(screen, FEMSG_ANSWER, 'q', MSGBOX_KEY);
    EXPECT_EQ(FESCR_options_view()->pending[1], 16);
    EXPECT_EQ(FESCR_options_view()->pending[0], -1);
    EXPECT_TRUE(FESCR_options_view()->controlsChanged);
    // A key whose value is a question's box id stays a capture.
    FE_callScreenProc(screen, FEMSG_ACTIVATE, (intptr_t)object("SEC3"), 0);
    ticks(2);
    MSGBOX_close();
    ticks(2);
    // The last argument tells the two kinds of answer apart: MSGBOX_KEY marks a typed key, where a
    // question would bring a button such as MSGBOX_YES.
    FE_callScreenProc(screen, FEMSG_ANSWER, 1, MSGBOX_KEY);
    EXPECT_EQ(FESCR_options_view()->pending[2], -1); // no scan code
    EXPECT_EQ(current(), "options");
    EXPECT_FALSE(MSGBOX_isOpen());
}


// The controls page with a virtual SDL pad named "GamePad USB" with eight
// buttons, attached before the game looks for its pads: the device row
// reaches it, a capture takes the button pressed while its box is open and
// the action's row names it (the name of an index past the pad's buttons
// is KeyAndButtonNames').
class fescr_options_gamepad : public fescr_options {
protected:
    void SetUp() override
    {
        // Without this hint SDL drops joystick input while the program has no focused window.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
        SDL_VirtualJoystickDesc desc;
        // The fields not set below, callbacks included, have to be zero when SDL reads the
        // description.
        std::memset(&desc, 0, sizeof desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_UNKNOWN; // read as a plain pad: button n is n
        desc.naxes = 2;
        desc.nbuttons = 8;
        desc.name = "GamePad USB";
        index = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(index, 0) << SDL_GetError();
        joy = SDL_JoystickOpen(index);
        ASSERT_NE(joy, nullptr);
        // Comes last, so that the pad already exists when the base fixture starts the game.
        fescr_options::SetUp();
    }
    void TearDown() override
    {
        // The game is taken down while the pad is still there. The checks that follow are needed
        // because TearDown also runs when SetUp stopped at a failed assertion, with `joy` still
        // null or `index` still -1.
        fescr_options::TearDown();
        if (joy)
            SDL_JoystickClose(joy);
        if (index >= 0)
            SDL_JoystickDetachVirtual(index);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    // Sets a button and runs the game long enough for it to notice. The state stays until the
    // opposite call, so a full press takes two calls.
    void hold(int button, bool down)
    {
        SDL_JoystickSetVirtualButton(joy, button, down ? SDL_PRESSED : SDL_RELEASED);
        // The device readers run as polled services, a timer tick apart.
        for (int i = 0; i < 2; i++) {
            TIMER_testAdvance(1);
            POLL_run(0);
            ticks(1);
        }
    }
    static std::string label(const char *id)
    {
        // The cast is not checked: the id has to belong to a button object. An unknown id gives an
        // empty label.
        FEObject *o = object(id);
        return o ? narrow(reinterpret_cast<FEButtonObject *>(o)->text) : "";
    }
    int index = -1;
    SDL_Joystick *joy = nullptr;
};

TEST_F(fescr_options_gamepad, CapturesNameThePadsButtons)
{
    gotoPage(OPTIONS_CONTROLS_PAGE);
    ticks(1);
    // From the keyboard to the pad.
    for (int i = 0; i < 4 && FESCR_options_view()->chosenDevice == 0; i++) {
        step(1, 1);
        ticks(1);
    }
    const int pad = FESCR_options_view()->chosenDevice;
    ASSERT_GT(pad, 0) << "the pad is listed";
    ASSERT_EQ(PADS_getDeviceKind(pad), PADS_findKindByName("GamePad USB"));
    struct Case {
        const char *row;
        int action, button;
    };
    // Button 3 is expected as 1 << 3 = 8 and button 7, the last of the eight, as 128.
    for (const Case c : {Case{"SEC1", 0, 3}, Case{"SEC2", 1, 7}}) {
        FE_callScreenProc(screen, FEMSG_ACTIVATE, (intptr_t)object(c.row), 0);
        ticks(2);
        ASSERT_TRUE(MSGBOX_isOpen()) << c.row;
        hold(c.button, true);
        // Released before the next row, whose box would otherwise open with a button already down.
        hold(c.button, false);
        ticks(2);
        // Here the box has to close by itself on the press; the test does not close it as it does
        // for the keys.
        EXPECT_FALSE(MSGBOX_isOpen()) << c.row;
        EXPECT_EQ(FESCR_options_view()->pending[c.action], 1 << c.button) << c.row;
        EXPECT_EQ(label(c.row), narrow(FESCR_controls_buttonName(1 << c.button, 8))) << c.row;
        // The comparison above would also hold if both sides were the text for no button; the word
        // for a button in the label rules that out.
        EXPECT_NE(label(c.row).find(narrow(TEXT_get(2163))), std::string::npos) << label(c.row);
    }
}

} // namespace
