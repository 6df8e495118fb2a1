// The screens before the top menu in the game's own front end: the legal
// pages' fixed time, the title's blinking prompt and its wait for the
// attract match, and where each video leads.
#include "game.h"

#include "data/matchsetup.h"
#include "frontend/fescr.h"
#include "frontend/screens/entry.h"
#include "frontend/screens/scrnames.h"
#include "shell/options.h"

#include <set>
#include <string>

namespace {

class fescr_entry : public game::Fixture {
protected:
    // Ticks until the screen changes (at most limit); the count run.
    int ticksUntilChange(int limit)
    {
        const std::string from = current();
        for (int i = 1; i <= limit; i++) {
            ticks(1);
            if (current() != from)
                return i;
        }
        return -1;
    }
};

class fescr_entry_soak : public fescr_entry {
protected:
    std::vector<std::string> settings() override { return {"SUPER_SOAK=1"}; }
};

// Without video files played (no "VIDEO") the logo ends at once and, on the
// first run, leads to the legal pages; each stays 500 timer ticks, and the
// second leads through the intro (ended at once too) to the title.
TEST_F(fescr_entry, LegalPagesChangeOnceAfterTheirTimerTicks)
{
    ticks(3);
    ASSERT_EQ(current(), "legalscr");
    TIMER_testAdvance(FESCR_LEGAL_TICKS - 1);
    ticks(5);
    EXPECT_EQ(current(), "legalscr");
    TIMER_testAdvance(2);
    ticks(2);
    ASSERT_EQ(current(), "legalstd");
    // Keys do not skip a page.
    FE_callScreenProc(FE_getCurrentScreen(), FEMSG_KEYDOWN, 0, FE_KEY_SELECT);
    FE_callScreenProc(FE_getCurrentScreen(), FEMSG_KEYUP, 0, FE_KEY_SELECT);
    ticks(2);
    EXPECT_EQ(current(), "legalstd");
    TIMER_testAdvance(FESCR_LEGAL_TICKS + 1);
    ticks(4);
    EXPECT_EQ(current(), "title");
    // Later ticks change nothing more.
    TIMER_testAdvance(2000);
    ticks(3);
    EXPECT_EQ(current(), "title");
}

TEST(fescr_entry_deadline, ComparesASignedDifferenceAcrossTheWrap)
{
    EXPECT_FALSE(FESCR_legalDeadlinePassed(1500, 1500));
    EXPECT_TRUE(FESCR_legalDeadlinePassed(1500, 1501));
    const unsigned late = 0xFFFFFF00u, deadline = late + FESCR_LEGAL_TICKS; // wrapped past 0
    EXPECT_FALSE(FESCR_legalDeadlinePassed(deadline, late));
    EXPECT_FALSE(FESCR_legalDeadlinePassed(deadline, late + 499));
    EXPECT_TRUE(FESCR_legalDeadlinePassed(deadline, late + 501));
}

TEST_F(fescr_entry, TitlePromptIsShownTwiceAsLongAsItIsHidden)
{
    FE_gotoScreen(SCR_TITLE, 0);
    ticks(2);
    ASSERT_EQ(current(), "title");
    ASSERT_NE(object("PRES"), nullptr);
    // Count the ticks of one whole cycle, from the prompt coming up.
    int guard = 0;
    while (FEOBJ_isHidden(object("PRES")) && guard++ < 100)
        ticks(1);
    int shown = 0, hidden = 0;
    while (!FEOBJ_isHidden(object("PRES")) && shown < 100) {
        ticks(1);
        shown++;
    }
    while (FEOBJ_isHidden(object("PRES")) && hidden < 100) {
        ticks(1);
        hidden++;
    }
    // Three units a tick: 100 units shown, 50 hidden.
    EXPECT_NEAR(shown * 3, FESCR_BLINK_SHOWN, 3);
    EXPECT_NEAR(hidden * 3, FESCR_BLINK_HIDDEN, 3);
    // A key goes to the top menu.
    FE_callScreenProc(FE_getCurrentScreen(), FEMSG_KEYUP, 0, FE_KEY_SELECT);
    ticks(2);
    EXPECT_EQ(current(), "topmenu");
}

TEST_F(fescr_entry, TitleWaitsItsFullTimeForTheAttractMatch)
{
    FE_gotoScreen(SCR_TITLE, 0);
    ticks(2);
    ASSERT_EQ(current(), "title");
    EXPECT_EQ(FESCR_title_attractUnits(), FESCR_ATTRACT_UNITS);
    ticks(FESCR_ATTRACT_SOAK_UNITS / 3 + 5);
    EXPECT_EQ(current(), "title");
    const int n = ticksUntilChange(1100);
    // Ticks on the title, three units each, past 3000 units.
    const int units = (n + FESCR_ATTRACT_SOAK_UNITS / 3 + 5 + 2) * 3;
    EXPECT_GT(units, FESCR_ATTRACT_UNITS);
    EXPECT_LE(units, FESCR_ATTRACT_UNITS + 9);
    EXPECT_EQ(current(), "fload");
}

TEST_F(fescr_entry_soak, TitleStartsTheAttractMatchWithTwoCandidates)
{
    MATCHSETUP_setTeam(0, 688);
    MATCHSETUP_setTeam(1, 66);
    FE_gotoScreen(SCR_TITLE, 0);
    ticks(2);
    ASSERT_EQ(current(), "title");
    EXPECT_EQ(FESCR_title_attractUnits(), FESCR_ATTRACT_SOAK_UNITS);
    // 120 units: the 41st tick after entry passes them.
    const int n = ticksUntilChange(100);
    EXPECT_GE(n, FESCR_ATTRACT_SOAK_UNITS / 3);
    EXPECT_LE(n, FESCR_ATTRACT_SOAK_UNITS / 3 + 1);
    EXPECT_EQ(current(), "fload");
    EXPECT_EQ(OPTIONS_getGameMode(OPTIONS_getCurrent()), 1);
    const std::set<uint32_t> candidates = {11, 243, 21, 45, 73};
    const uint32_t home = MATCHSETUP_getTeam(0), away = MATCHSETUP_getTeam(1);
    EXPECT_TRUE(candidates.count(home));
    EXPECT_TRUE(candidates.count(away));
    EXPECT_NE(home, away);
    EXPECT_EQ(MATCHSETUP_getAltTeam(0), home);
    EXPECT_EQ(MATCHSETUP_getAltTeam(1), away);
    // After the attract match the user's pair comes back.
    FESCR_restorePair();
    EXPECT_EQ(MATCHSETUP_getTeam(0), 688u);
    EXPECT_EQ(MATCHSETUP_getTeam(1), 66u);
}

// Where each video leads, and whether a key may cut it short.
TEST(fescr_entry_video, ReasonTable)
{
    struct Row {
        int reason, firstRun, mode, matchsel;
        const char *screen; // null: the intro next
        int music, skip;
    } rows[] = {
        {0, 1, 0, 0, "legalscr", 0, 0}, {0, 0, 0, 0, nullptr, 0, 0},   {1, 0, 0, 0, "title", 1, 1},
        {2, 0, 0, 1, "matchsel", 1, 1}, {2, 0, 0, 0, "title", 1, 1},   {3, 0, 0, 0, "fload", 0, 1},
        {4, 0, 0, 0, "insideov", 1, 1}, {5, 0, 0, 0, "insideov", 1, 1}, {6, 0, 1, 0, "title", 1, 1},
        {6, 0, 2, 0, "insideov", 1, 1}, {7, 0, 0, 0, "insideov", 1, 1}, {9, 0, 0, 0, "insideov", 1, 1},
        {10, 0, 0, 0, "fload", 0, 1},   {-1, 0, 0, 0, "fload", 0, 1},
    };
    for (const Row &r : rows) {
        const FescrVideoRoute got = FESCR_fevideo_route(r.reason, r.firstRun, r.mode, r.matchsel);
        SCOPED_TRACE(r.reason);
        EXPECT_STREQ(got.screen, r.screen);
        EXPECT_EQ(got.resumeMusic, r.music);
        EXPECT_EQ(got.skippable, r.skip);
    }
}

// A video page: the logo cannot be cut short, the intro can; with no video
// played the page routes at once.
TEST_F(fescr_entry, VideoPageRoutesByItsReason)
{
    ticks(3);
    ASSERT_EQ(current(), "legalscr");
    FESCR_fevideo_start(1);
    ticks(1);
    EXPECT_EQ(current(), "fevideo");
    EXPECT_EQ(FESCR_fevideo_isPlaying(), 1);
    ticks(2);
    EXPECT_EQ(current(), "title");
    EXPECT_EQ(FESCR_fevideo_isPlaying(), 0);
    // Not the first run any more: the logo leads on to the intro, then the
    // title.
    FESCR_fevideo_start(0);
    ticks(4);
    EXPECT_EQ(current(), "title");
    // From the match-select hub, the extras' video goes back to it.
    FE_gotoScreen(SCR_MATCHSEL, 0);
    ticks(2);
    FESCR_fevideo_start(2);
    ticks(4);
    EXPECT_EQ(current(), "matchsel");
}

} // namespace
