// The 3D driver binding: binding by name, the rectangle stand-ins, mode
// choice, opening a mode, and window records over driver windows.
#include "pc/karven.h"

#include "../nulldriver.h"
#include "cmn/abort.h"
#include "cmn/window.h"
#include "pc/graph.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class KarvenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("KARVEN_DRIVERNAME");
        unsetenv("KARVEN_NULL_MODES");
    }
    void TearDown() override
    {
        KARVEN_shutdown();
        KARVEN_closewindow(1);
        KARVEN_setdriver(nullptr);
        KARVEN_setwindowmode(0);
        ABORT_prehook = nullptr;
        unsetenv("KARVEN_DRIVERNAME");
        unsetenv("KARVEN_NULL_MODES");
        if (GRAPH_gethwnd())
            GRAPH_close();
    }
    static void bindNull()
    {
        ASSERT_EQ(KARVEN_setdriver(("!" + nullDriverPath()).c_str()), 1);
        nullRecord();
    }
};

TEST_F(KarvenTest, BindsByNameAndUnbinds)
{
    bindNull();
    EXPECT_NE(KARVEN_binding.module, nullptr);
    EXPECT_EQ(KARVEN_getslot(), 1);
    ASSERT_NE(KARVEN_about(), nullptr);
    EXPECT_EQ(KARVEN_about()->device, KARVEN_DEVICE_NULL);
    // The interface version went to the driver when it was bound.
    EXPECT_EQ(KARVEN_getstate(KARVEN_STATE_VERSION), KARVEN_VERSION);
    // Pointer-sized state values survive the trip.
    static int marker;
    auto p = reinterpret_cast<std::intptr_t>(&marker);
    EXPECT_EQ(KARVEN_setstate(KARVEN_STATE_HOST, p), 1);
    EXPECT_EQ(KARVEN_getstate(KARVEN_STATE_HOST), p);
    EXPECT_EQ(KARVEN_setdriver(nullptr), 1);
    EXPECT_EQ(KARVEN_binding.module, nullptr);
    EXPECT_EQ(KARVEN_getslot(), 0);
    // Unbound calls do nothing.
    EXPECT_EQ(KARVEN_about(), nullptr);
    EXPECT_EQ(KARVEN_setstate(KARVEN_STATE_CULL, 1), 0);
}

TEST_F(KarvenTest, NameRulesOfTheEnvironmentAndTheBang)
{
    // The environment replaces a plain name...
    setenv("KARVEN_DRIVERNAME", nullDriverPath().c_str(), 1);
    ASSERT_EQ(KARVEN_setdriver("no-such-driver"), 1);
    EXPECT_EQ(std::string(KARVEN_drivername()), nullDriverPath());
    // ... but not one given with "!".
    setenv("KARVEN_DRIVERNAME", "no-such-driver", 1);
    ASSERT_EQ(KARVEN_setdriver(("!" + nullDriverPath()).c_str()), 1);
    EXPECT_EQ(std::string(KARVEN_drivername()), nullDriverPath());
    // A lone "!" names nothing; nor does an empty name.
    EXPECT_EQ(KARVEN_setdriver("!"), 0);
    EXPECT_EQ(KARVEN_binding.module, nullptr);
    unsetenv("KARVEN_DRIVERNAME");
    EXPECT_EQ(KARVEN_setdriver(""), 0);
}

TEST_F(KarvenTest, FiveArgumentRectanglesBindAndPitchedReadsGoRowByRow)
{
    ASSERT_EQ(KARVEN_setdriver(("!" + testDriverPath("rect5")).c_str()), 1);
    EXPECT_EQ(KARVEN_binding.readrect, KARVEN_readrectrows);
    EXPECT_EQ(KARVEN_binding.writerect, KARVEN_writerectrows);
    nullConfigure("64x32x16");
    ASSERT_EQ(KARVEN_openmode(64, 32, 16, 2, 0), 1);
    KARVEN_window(KARVEN_WINDOW_HIDDEN);
    nullRecord();

    // Packed rows pass straight through.
    std::vector<uint16_t> packed(4 * 3);
    for (size_t i = 0; i < packed.size(); i++)
        packed[i] = static_cast<uint16_t>(0x100 + i);
    EXPECT_EQ(KARVEN_writerect(2, 1, 4, 3, packed.data(), 0), 1);
    EXPECT_EQ(nullRecord(), "writerect5(2,1,4,3)\n");

    // A pitch of 12 bytes (6 pixels) reads one row at a time.
    std::vector<uint16_t> pitched(6 * 3, 0xFFFF);
    EXPECT_EQ(KARVEN_readrect(2, 1, 4, 3, pitched.data(), 12), 1);
    EXPECT_EQ(nullRecord(), "readrect5(2,1,4,1)\nreadrect5(2,2,4,1)\nreadrect5(2,3,4,1)\n");
    for (int row = 0; row < 3; row++) {
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(pitched[row * 6 + x], packed[row * 4 + x]);
        EXPECT_EQ(pitched[row * 6 + 4], 0xFFFF); // the gap is not touched
    }
    // A row outside the target stops the read at that row.
    EXPECT_EQ(KARVEN_readrect(0, 30, 4, 3, pitched.data(), 12), 0);
    EXPECT_EQ(nullRecord(), "readrect5(0,30,4,1)\nreadrect5(0,31,4,1)\nreadrect5(0,32,4,1)\n");
    EXPECT_EQ(KARVEN_readrect(0, 0, 4, 0, pitched.data(), 12), 1); // no rows
}

using KarvenDeathTest = KarvenTest;

TEST_F(KarvenDeathTest, ModuleWithoutARequiredEntryIsNotADriver)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string path = "!" + testDriverPath("notri");
    EXPECT_EXIT(
        {
            ABORT_install();
            KARVEN_setdriver(path.c_str());
        },
        ::testing::ExitedWithCode(ABORT_EXITCODE), "not a KARVEN DLL[^$]*KARVEN_drawtri");
}

TEST_F(KarvenDeathTest, MissingModuleNamesTheLoaderError)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ABORT_install();
            KARVEN_setdriver("!/nonexistent/driver");
        },
        ::testing::ExitedWithCode(ABORT_EXITCODE), "DLOPEN FAILED ON \"/nonexistent/driver\"[^$]*No such file");
    EXPECT_EXIT(
        {
            ABORT_install();
            KARVEN_opendll(nullptr);
        },
        ::testing::ExitedWithCode(ABORT_EXITCODE), "NO LIBRARY SPECIFIED");
}

TEST(KarvenModeCost, CostsOfAModeForARequest)
{
    struct Case {
        KarvenMode mode;
        int bits, buffers, depthkind, cost;
    };
    const Case cases[] = {
        {{640, 480, 16, 1, 2, 2}, 16, 2, 0, 0},
        {{640, 480, 32, 1, 2, 2}, 24, 2, 0, 8},     // deeper: the difference
        {{640, 480, 16, 1, 2, 2}, 24, 2, 0, 16},    // shallower: twice it
        {{640, 480, 8, 1, 2, 2}, 8, 2, 0, 0},
        {{640, 480, 16, 1, 2, 2}, 8, 2, 0, 32},     // deep mode for an 8-bit request: 4 times
        {{640, 480, 8, 1, 2, 2}, 16, 2, 0, 10000},  // 8-bit mode for a deep request
        {{640, 480, 16, 0, 2, 2}, 16, 2, 0, 10000}, // not usable
        {{800, 600, 16, 1, 2, 2}, 16, 2, 0, 10000}, // another size
        {{640, 480, 16, 1, 3, 1}, 16, 2, 1, 10000}, // too few buffers with a depth buffer
        {{640, 480, 16, 1, 1, 3}, 16, 2, 1, 0},
        {{640, 480, 16, 1, 1, 3}, 16, 2, 0, 10000},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KARVEN_modecost(&c.mode, 640, 480, c.bits, c.buffers, c.depthkind), c.cost)
            << c.mode.bits << " bits for " << c.bits;
}

TEST_F(KarvenTest, ChoosesTheCheapestModeOfTheList)
{
    bindNull();
    struct Case {
        const char *modes;
        int bits, expected;
    };
    const Case cases[] = {
        {"640x480x16,640x480x32", 24, 2},
        {"640x480x16,640x480x32", 16, 1},
        {"640x480x32,640x480x16", 16, 2},
        {"640x480x16,640x480x8", 8, 2},
        {"640x480x16,640x480x16", 16, 1}, // equal cost: the lower number
        {"640x480x8,640x480x8", 16, 0},
        {"800x600x16", 16, 0},
        {"", 16, 0},
    };
    for (const Case &c : cases) {
        nullConfigure(c.modes);
        EXPECT_EQ(KARVEN_choosemode(640, 480, c.bits, 2, 0), c.expected) << c.modes << " for " << c.bits;
    }
}

TEST_F(KarvenTest, OpensAModeAndFallsBackToModeOne)
{
    bindNull();
    nullConfigure("640x480x8,800x600x8");
    KARVEN_setwindowmode(1);
    ASSERT_EQ(KARVEN_openmode(640, 480, 16, 2, 0), 1);
    EXPECT_EQ(KARVEN_getmode(), 1); // no 16-bit mode: mode 1
    EXPECT_EQ(KARVEN_screenwidth(), 640);
    EXPECT_EQ(KARVEN_screenbits(), 8);
    EXPECT_NE(GRAPH_gethwnd(), nullptr);
    std::string record = nullRecord();
    EXPECT_TRUE(contains(record, "setstate(18,0)\nsetstate(25,ptr)\nsetstate(19,ptr)\ninit(0)\n")) << record;
    EXPECT_TRUE(contains(record, "setvideomode(1,2,0)")) << record;
    EXPECT_EQ(ABORT_prehook, KARVEN_modeaborthook);

    // The mode number follows the driver's notification.
    KARVEN_setvideomode(2, 2, 0);
    EXPECT_EQ(KARVEN_getmode(), 2);

    // Closing gives the display back and answers 0 all the same.
    EXPECT_EQ(KARVEN_closewindow(0), 0);
    EXPECT_TRUE(contains(nullRecord(), "restore()"));
    EXPECT_EQ(KARVEN_closewindow(1), 0);
    EXPECT_EQ(GRAPH_gethwnd(), nullptr);
}

TEST_F(KarvenTest, OpenModeBindsTheDefaultDriver)
{
    setenv("KARVEN_DRIVERNAME", nullDriverPath().c_str(), 1);
    KARVEN_setwindowmode(1);
    ASSERT_EQ(KARVEN_openmode(0, 0, 0, 0, 0), 1);
    EXPECT_NE(KARVEN_binding.module, nullptr);
    EXPECT_EQ(KARVEN_screenwidth(), 640);
    EXPECT_EQ(KARVEN_screenheight(), 480);
    EXPECT_EQ(KARVEN_screenbits(), 16);
    EXPECT_NE(KARVEN_getmode(), 0);
    // Shutting the mode down unbinds what it bound.
    KARVEN_shutdown();
    EXPECT_EQ(KARVEN_binding.module, nullptr);
    EXPECT_EQ(KARVEN_getmode(), 0);
    EXPECT_EQ(ABORT_prehook, nullptr);
}

TEST_F(KarvenTest, SlotsKeepBindings)
{
    bindNull();
    KarvenBinding bound = KARVEN_binding;
    KARVEN_saveslot(5);
    KARVEN_selectslot(9); // outside 0..7: slot 0, the empty binding
    EXPECT_EQ(KARVEN_getslot(), 0);
    EXPECT_EQ(KARVEN_binding.module, nullptr);
    KARVEN_selectslot(5);
    EXPECT_EQ(KARVEN_binding.about, bound.about);
    KARVEN_saveslot(5);
    KARVEN_selectslot(0);
    KARVEN_saveslot(5);
    KARVEN_selectslot(1);
    EXPECT_EQ(KARVEN_slotcount(), 8);
}

TEST_F(KarvenTest, WindowRecordsFollowTheDriverTargets)
{
    bindNull();
    nullConfigure("320x200x16");
    KARVEN_setwindowmode(1);
    ASSERT_EQ(KARVEN_openmode(320, 200, 16, 2, 0), 1);

    // The hidden window locks as a 565 target of the mode's size.
    ASSERT_EQ(WINDOW_hidden(), 1);
    WindowRec *w = WINDOW_current();
    EXPECT_EQ(w->magic, WINDOW_MAGIC);
    EXPECT_EQ(w->width, 320);
    EXPECT_EQ(w->height, 200);
    EXPECT_EQ(w->pixelType, 0x78);
    EXPECT_EQ(w->bits, 16);
    EXPECT_EQ(w->pitch, 640);
    EXPECT_EQ(w->driverWindow, KARVEN_WINDOW_HIDDEN);
    ASSERT_NE(w->pixels, nullptr);
    static_cast<uint16_t *>(w->pixels)[5] = 0xBEEF;

    // Flipping unlocks and shows it: the display now holds the pixel.
    EXPECT_EQ(WINDOW_flip(), 1);
    EXPECT_EQ(WINDOW_current()->pixels, nullptr);
    EXPECT_EQ(WINDOW_gethidden()->pixels, nullptr);
    uint16_t pixel = 0;
    KARVEN_window(KARVEN_WINDOW_DISPLAY);
    EXPECT_EQ(KARVEN_readrect(5, 0, 1, 1, &pixel, 0), 1);
    EXPECT_EQ(pixel, 0xBEEF);
    // The window entry is hooked: the current record describes the target.
    EXPECT_EQ(KARVEN_getcurrentwindow(), KARVEN_WINDOW_DISPLAY);

    // Saving and restoring brings the locked display back with its clip.
    ASSERT_EQ(WINDOW_display(), 1);
    WINDOW_setclip(10, 10, 20, 20);
    WindowState saved;
    WINDOW_savestate(&saved);
    WINDOW_release();
    EXPECT_EQ(WINDOW_current()->width, 0);
    EXPECT_EQ(WINDOW_current()->pixelType, 0x78); // the display's type stays
    WINDOW_restorestate(&saved);
    EXPECT_EQ(WINDOW_current()->driverWindow, KARVEN_WINDOW_DISPLAY);
    EXPECT_NE(WINDOW_current()->pixels, nullptr);
    EXPECT_EQ(WINDOW_current()->x0, 10);
    EXPECT_EQ(WINDOW_current()->x1, 20);
    WINDOW_release();

    // A lock that fails leaves drawing on an 8 x 8 dummy.
    KARVEN_closewindow(0);
    EXPECT_EQ(WINDOW_display(), 0);
    EXPECT_EQ(WINDOW_current()->width, 8);
    EXPECT_EQ(WINDOW_current()->driverWindow, 0);
    WINDOW_release();
}

} // namespace

namespace {

TEST_F(KarvenTest, HostServicesHandedToTheDriver)
{
    bindNull();
    KARVEN_setwindowmode(1);
    ASSERT_EQ(KARVEN_openmode(640, 480, 16, 2, 0), 1);
    auto *host = reinterpret_cast<const KarvenHostServices *>(KARVEN_getstate(KARVEN_STATE_HOST));
    ASSERT_EQ(host, KARVEN_hostservices());
    EXPECT_EQ(host->gethwnd(), GRAPH_gethwnd());
    EXPECT_EQ(reinterpret_cast<void *>(KARVEN_getstate(KARVEN_STATE_WINDOWHANDLE)), GRAPH_gethwnd());
    // Handlers by message number.
    auto handler = [](GRAPH_window *, void *, unsigned, std::uintptr_t, std::intptr_t, std::intptr_t *) { return 1; };
    GRAPH_msghandler h = handler;
    EXPECT_EQ(host->setmessagehandler(0x4321, reinterpret_cast<void *>(h)), 1);
    EXPECT_EQ(host->getmessagehandler(0x4321), reinterpret_cast<void *>(h));
    host->setmessagehandler(0x4321, nullptr);
    EXPECT_EQ(host->getmessagehandler(0x4321), nullptr);
    // Event 2 goes to the window's event hook; others answer code - 2.
    int before = GRAPH_eventcount();
    host->event(nullptr, 2);
    EXPECT_EQ(GRAPH_eventcount(), before + 1);
    EXPECT_EQ(host->event(nullptr, 7), 5);
    // The window lock, entered and left.
    host->lock(1);
    host->lock(0);
}

TEST_F(KarvenTest, AbortWithAModeOpenShutsTheDisplayDown)
{
    setenv("KARVEN_DRIVERNAME", nullDriverPath().c_str(), 1);
    KARVEN_setwindowmode(1);
    ASSERT_EQ(KARVEN_openmode(640, 480, 16, 2, 0), 1);
    ASSERT_EQ(ABORT_prehook, KARVEN_modeaborthook);
    EXPECT_EQ(ABORT_prehook(), nullptr); // on the game thread: no lock to leave
    EXPECT_EQ(KARVEN_getmode(), 0);
    EXPECT_EQ(GRAPH_gethwnd(), nullptr);
    EXPECT_EQ(KARVEN_binding.module, nullptr); // it bound the default driver itself
    EXPECT_EQ(ABORT_prehook, nullptr);
}

} // namespace
