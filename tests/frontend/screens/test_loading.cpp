// The loading page in the game's own front end: the kind of page by
// difficulty, the callouts' key labels and the minimum time before the
// match starts.
#include "game.h"

#include "data/text.h"
#include "frontend/fescr.h"
#include "frontend/screens/loading.h"
#include "frontend/screens/scrnames.h"
#include "frontend/screens/teampick.h"
#include "shell/options.h"

#include <string>

namespace {

class fescr_loading : public game::Fixture {};

std::u16string text(int id)
{
    const char16_t *t = TEXT_get(id);
    return t ? t : u"";
}

TEST(fescr_loading_kinds, ByDifficulty)
{
    for (unsigned draw = 0; draw < 8; draw++) {
        EXPECT_EQ(FESCR_load_kindFor(0, draw), 0);
        const int k = FESCR_load_kindFor(1, draw);
        EXPECT_TRUE(k == 1 || k == 2);
        EXPECT_EQ(FESCR_load_kindFor(2, draw), 3);
    }
    EXPECT_NE(FESCR_load_kindFor(1, 0), FESCR_load_kindFor(1, 1)) << "both diagrams of difficulty 1";
    EXPECT_EQ(FESCR_load_tipText(0), 7447);
    EXPECT_EQ(FESCR_load_tipText(9), 7705);
    EXPECT_EQ(FESCR_load_tipText(10), 7447);
}

TEST_F(fescr_loading, KeyLabelsAndTheUnassignedAction)
{
    char16_t out[64];
    EXPECT_EQ(std::u16string(FESCR_load_keyLabel(out, 64, 0, 0, 2165)), text(FESCR_LOAD_TEXT_UNSET));
    EXPECT_EQ(std::u16string(FESCR_load_keyLabel(out, 64, 0x1E, 1, 2165)), u"A");
    EXPECT_EQ(std::u16string(FESCR_load_keyLabel(out, 64, 0x2C, 1, 2165)), u"Z");
    EXPECT_EQ(std::u16string(FESCR_load_keyLabel(out, 64, 0x29, 1, 2165)), u"'"); // the back quote
    EXPECT_EQ(std::u16string(FESCR_load_keyLabel(out, 64, 0x0B, 1, 2165)), u"0");
    // A pad's button, and a key without a character, by the control's name.
    EXPECT_EQ(std::u16string(FESCR_load_keyLabel(out, 64, 0, 1, 2165)), text(2165));
    EXPECT_EQ(std::u16string(FESCR_load_keyLabel(out, 64, 0x1C, 1, 2166)), text(2166));
}

// A friendly's loading page: the tip at difficulty 0; the match starts once
// 35 units have passed, not before.
TEST_F(fescr_loading, StartsTheMatchAfterItsMinimumTime)
{
    ticks(2);
    OPTIONS_setDifficulty(OPTIONS_getCurrent(), 0);
    OPTIONS_setGameMode(OPTIONS_getCurrent(), 2);
    FESCR_startOneOffMatch(0);
    FE_gotoScreen(SCR_FLOAD, 0);
    ticks(1);
    ASSERT_EQ(current(), "fload");
    EXPECT_EQ(FESCR_fload_isActive(), 1);
    EXPECT_EQ(FESCR_load_kind(), 0);
    EXPECT_FALSE(FEOBJ_isHidden(object("TTIP")));
    EXPECT_TRUE(FEOBJ_isHidden(object("CNTR")));
    int started = -1;
    for (int t = 1; t <= 20 && started < 0; t++) {
        ticks(1);
        if (FESCR_load_started())
            started = t;
    }
    // 35 units: the twelfth tick (36 units).
    EXPECT_EQ(started, (FESCR_LOAD_MIN_UNITS + 2) / 3);
    EXPECT_EQ(FE_getExitCode(), 2);
    // Keys are swallowed.
    EXPECT_EQ(FE_callScreenProc(FE_getCurrentScreen(), FEMSG_KEYUP, 0, FE_KEY_SELECT), 1);
}

TEST_F(fescr_loading, DiagramForTheHarderDifficulties)
{
    ticks(2);
    OPTIONS_setDifficulty(OPTIONS_getCurrent(), 2);
    FE_gotoScreen(SCR_FLOAD, 0);
    ticks(1);
    ASSERT_EQ(current(), "fload");
    EXPECT_EQ(FESCR_load_kind(), 3);
    EXPECT_TRUE(FEOBJ_isHidden(object("TTIP")));
    EXPECT_FALSE(FEOBJ_isHidden(object("TYPE")));
    FE_gotoScreen(SCR_TITLE, 0);
    ticks(2);
    EXPECT_EQ(FESCR_fload_isActive(), 0);
}

} // namespace
