// The controller select in the game's own front end: device icons by name,
// rows without controllers, the screens each game mode leads on to and the
// timed shows of a row moved to a side.
#include "game.h"

#include "frontend/screens/contr.h"
#include "frontend/screens/scrnames.h"
#include "frontend/widgets/fehelp.h"
#include "shell/options.h"
#include "shell/pads.h"

#include <string>

namespace {

class fescr_contr : public game::Fixture {};

TEST(fescr_contr_devices, PadNamesFindTheirRowAndIcon)
{
    struct Row {
        const char *name;
        int number;
        const char *icon;
    } rows[] = {
        {"GamePad USB", 6, "GPRO"},        {"gamepad (usb)", 6, "GPRO"},     {"Game Pad", 6, "GPRO"},
        {"Logitech WingMan Gamepad", 14, "WING"},  {"XterminatorGamePort", 9, "GPRO"}, {"Xterminator laptop", 9, "GPRO"},
        {"Unknown Stick 3000", 3, "GENE"}, {"", 3, "GENE"},                  {"GamePad Turbo", 3, "GENE"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(FESCR_contr_deviceNumber(r.name), r.number);
        EXPECT_STREQ(FESCR_contr_deviceIcon(r.number), r.icon);
    }
    EXPECT_STREQ(FESCR_contr_deviceIcon(1), "KEYB");
    EXPECT_STREQ(FESCR_contr_deviceIcon(99), "SIDE");
}

TEST(fescr_contr_forward, LoadingScreenByGameMode)
{
    struct Row {
        int mode;
        const char *screen;
    } rows[] = {{2, "fload"},    {1, "fload"},  {3, "fload"},    {4, "tload"},    {7, "ccload"},
                {8, "clload"},   {11, "cmpload"}, {12, "u22load"}, {14, "touload"}, {15, "touload"},
                {19, "touload"}, {36, "touload"}, {13, "fload"},  {0, "fload"}};
    for (const Row &r : rows)
        EXPECT_STREQ(FESCR_contr_loadScreen(r.mode), r.screen) << r.mode;
}

// The game's window has one keyboard and one mouse: a single controller row;
// the others have neither arrows nor player text. Left puts the keyboard on
// the home side; its icon and label come 20 and 28 units after the move,
// and back in the middle its arrows come after 22.
TEST_F(fescr_contr, RowsFollowTheControllersAndShowInTime)
{
    ticks(2);
    OPTIONS_setGameMode(OPTIONS_getCurrent(), 2);
    FE_gotoScreen(SCR_FCONTR, 0);
    ticks(2);
    ASSERT_EQ(current(), "fcontr");
    ticks(10);
    EXPECT_EQ(FESCR_ctrlsel_getChoice(0), FESCR_CTRL_MIDDLE);
    for (int r = 1; r < 4; r++) {
        EXPECT_EQ(FESCR_ctrlsel_getChoice(r), FESCR_CTRL_NONE) << r;
        const std::string n = std::to_string(r + 1);
        EXPECT_TRUE(FEOBJ_isHidden(object(("DIL" + n).c_str())));
        EXPECT_TRUE(FEOBJ_isHidden(object(("DIR" + n).c_str())));
        EXPECT_TRUE(FEOBJ_isHidden(object(("PLY" + n).c_str())));
    }
    EXPECT_FALSE(FEOBJ_isHidden(object("DIL1")));
    EXPECT_FALSE(FEOBJ_isHidden(object("CHS5")));
    EXPECT_EQ(FESCR_ctrlsel_getChoice(4), FESCR_CTRL_NONE);
    EXPECT_EQ(FESCR_ctrlsel_getChoice(-1), FESCR_CTRL_NONE);

    // The keyboard pushed left: the controls service moves it home.
    ASSERT_EQ(PADS_claimLocal(0, 0), 0);
    ticks(1);
    EXPECT_EQ(FESCR_ctrlsel_getChoice(0), FESCR_CTRL_HOME);
    EXPECT_EQ(object("BBL1")->x, 166.0f);
    EXPECT_EQ(object("CT01")->x, 178.0f);
    EXPECT_EQ(object("CP1L")->x, 119.0f);
    EXPECT_TRUE(FEOBJ_isHidden(object("DIL1")));
    EXPECT_TRUE(FEOBJ_isHidden(object("CHS5")));
    // Three units a tick: the icon after 20 units (7 ticks), the label after
    // 28 (10 ticks).
    int iconTick = -1, labelTick = -1;
    FEOBJ_hide(object("CT01"));
    FEOBJ_hide(object("CP1L"));
    for (int t = 1; t <= 12; t++) {
        ticks(1);
        if (iconTick < 0 && !FEOBJ_isHidden(object("CT01")))
            iconTick = t;
        if (labelTick < 0 && !FEOBJ_isHidden(object("CP1L")))
            labelTick = t;
    }
    EXPECT_NEAR(iconTick * 3, FESCR_CTRL_ICON_DELAY, 3);
    EXPECT_NEAR(labelTick * 3, FESCR_CTRL_LABEL_DELAY, 3);
    // The box fades in over 16 units.
    EXPECT_EQ(object("BBL1")->fade, 1.0f);

    // Forward: the friendly's loading page.
    FE_callScreenProc(FE_getCurrentScreen(), FEMSG_FORWARD, 0, 0);
    ticks(1);
    EXPECT_EQ(current(), "fload");
}

} // namespace
