// Display modes, the driver choice, focus handling and the hardware record,
// over the null 3D driver and SDL's dummy video driver.
#include "shell/display.h"

#include "../nulldriver.h"
#include "../tempdir.h"
#include "cmn/abort.h"
#include "cmn/config.h"
#include "pc/cpu.h"
#include "pc/graph.h"
#include "pc/key.h"
#include "pc/mouse.h"
#include "pc/timer.h"
#include "shell/datapath.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Checks driver lookup, mode setting, minimise and restore handling, the hardware record and
// message boxes by comparing what the display code returns with the text log of the calls that
// reached the null driver. The fixture gives its tests a fresh configuration in this one block, a
// timer in test mode and a known CPU clock, and afterwards undoes the driver, window and hooks.
// Reading the log with nullRecord() also empties it, so tests often read it just to drop earlier
// calls before the step they examine. The last test instead runs the built game as a child process
// and reads the trace it wrote.
alignas(16) uint8_t configBlock[0x12000];

using Keys = std::vector<std::pair<const char *, const char *>>;

// Shuts the old configuration down first, so keys from an earlier case cannot leak into the next
// one. A failed ASSERT here only returns from this function; the caller goes on.
void startConfig(const Keys &keys)
{
    CONFIG_shutdown();
    ASSERT_TRUE(CONFIG_init(400, configBlock, sizeof configBlock));
    for (const auto &[name, value] : keys)
        CONFIG_settext(name, value);
}

class Display : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A later startConfig call drops this key again. The two tests that make one never set a
        // mode, so they open no window.
        startConfig({{"WINDOWED", "1"}});
        TIMER_testMode(1);
        // 500000000 Hz is what the tests later expect back as a cpuMHz of 500.
        CPU_setclock(500000000);
        DISPLAY_reset();
        unsetenv("KARVEN_NULL_MODES");
        setenv("KARVEN_DRIVERNAME", nullDriverPath().c_str(), 1);
    }
    void TearDown() override
    {
        KEY_release();
        MOUSE_release();
        GRAPH_clearkeyfilter();
        // The driver is shut down and its window closed while it is still bound; unbinding comes
        // last.
        KARVEN_shutdown();
        KARVEN_closewindow(1);
        KARVEN_setdriver(nullptr);
        // A global pointer: left set, it would carry a hook from this test into the next.
        ABORT_prehook = nullptr;
        DISPLAY_reset();
        // The fatal-box test ends with its window already gone, hence the check.
        if (GRAPH_gethwnd())
            GRAPH_close();
        unsetenv("KARVEN_DRIVERNAME");
        unsetenv("KARVEN_NULL_MODES");
        TIMER_testMode(0);
        CONFIG_shutdown();
    }
    // Binds the null driver with a mode list.
    static void bind(const char *modes)
    {
        // The driver has to be bound before its mode list is configured. A null list still leaves
        // mode 0 available, which several tests depend on.
        ASSERT_EQ(KARVEN_setdriver(nullDriverPath().c_str()), 1);
        nullConfigure(modes);
    }
};

TEST_F(Display, DriverNameRules)
{
    // The files are empty because only their names matter to the lookup. "qd7z.so" and "QD7z.so"
    // differ in case alone, so the test needs a case-sensitive file system.
    TempDir dir;
    for (const char *file : {"qd7z.so", "QD7z.so", "qd8w.so", "plain.so", "null.so"})
        dir.write(std::string("karven/") + file, "");
    struct Case {
        Keys keys;
        const char *path; // null: no module
    };
    // "QD" has no digit, so it takes the 7 of "qd7" and then the z suffix: "QD7z.so", its own case
    // kept. "../karven/null" would reach the null.so that exists, so the expected refusal is about
    // the path, not a missing file. An empty driver name gives no module rather than the built-in
    // default.
    const Case cases[] = {
        {{{"KARVEN DEFAULT", "qd7"}}, "qd7z.so"},
        {{{"KARVEN DEFAULT", "qd7"}, {"KARVEN DRIVER", "QD"}}, "QD7z.so"},   // the default's generation
        {{{"KARVEN DEFAULT", "qd7"}, {"KARVEN DRIVER", "qd8w"}}, "qd8w.so"}, // no qd8wz: the plain name
        {{{"KARVEN DEFAULT", "qd7"}, {"3D", "qd8w"}}, "qd8w.so"},            // no suffix
        {{{"KARVEN DRIVER", "qd7"}, {"3D", "plain"}}, "plain.so"},           // "3D" wins
        {{}, "null.so"},                                                     // the built-in default
        {{{"3D", "missing"}}, nullptr},
        {{{"3D", "../karven/null"}}, nullptr},
        {{{"KARVEN DRIVER", ""}}, nullptr},
    };
    for (const Case &c : cases) {
        Keys keys = c.keys;
        keys.emplace_back("INSTALL DIR", dir.path.c_str());
        startConfig(keys);
        char path[4096];
        int found = DISPLAY_driverPath(path, sizeof path);
        if (c.path) {
            EXPECT_EQ(found, 1) << c.path;
            EXPECT_EQ(std::string(path), dir / "karven/" + c.path);
        } else {
            EXPECT_EQ(found, 0) << path;
        }
    }
}

TEST_F(Display, ResolutionOfTheMatchMode)
{
    struct Case {
        Keys keys;
        int width, height, bits;
    };
    // Each part that is absent or unusable falls back by itself: "1280" gives 1280x480x16, and
    // "1024x768" keeps 16 bits. In "-5x99999x12" all three parts are rejected.
    const Case cases[] = {
        {{}, 640, 480, 16},
        {{{"RESOLUTION", "800x600x32"}, {"KARVEN RESOLUTION", "1024x768x16"}}, 800, 600, 32},
        {{{"KARVEN RESOLUTION", "1024x768"}}, 1024, 768, 16},
        {{{"RESOLUTION", "1280"}}, 1280, 480, 16},
        {{{"RESOLUTION", "junk"}}, 640, 480, 16},
        {{{"RESOLUTION", "-5x99999x12"}}, 640, 480, 16},
    };
    for (const Case &c : cases) {
        startConfig(c.keys);
        // Must follow startConfig, since the match mode is taken from the keys set there.
        DISPLAY_initModes();
        int w = 0, h = 0, b = 0;
        DISPLAY_getMode(1, &w, &h, &b);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        EXPECT_EQ(b, c.bits);
        // Mode 0 stays 640x480 whatever the keys say. A caller that does not want the depth may
        // pass null.
        DISPLAY_getMode(0, &w, &h, nullptr);
        EXPECT_EQ(w, 640);
        EXPECT_EQ(h, 480);
    }
}

TEST_F(Display, SettingAModeTwiceDoesNothingTheSecondTime)
{
    bind("640x480x16,800x600x16,800x600x32");
    CONFIG_settext("RESOLUTION", "800x600x32");
    DISPLAY_initModes();
    EXPECT_EQ(DISPLAY_setMode(0), 1);
    std::string record = nullRecord();
    EXPECT_TRUE(contains(record, "init(0)\n")) << record;
    // The driver's modes count from 1 in list order, so 640x480x16 is 1 here and 800x600x32 is 3
    // further down.
    EXPECT_TRUE(contains(record, "setvideomode(1,2,1)\n")) << record;
    // One contiguous string, so the four states must be set in exactly this order with no other
    // call between them.
    EXPECT_TRUE(contains(record, "setstate(4,1)\nsetstate(67,1065353216)\nsetstate(2,0)\nsetstate(13,1)\n"))
        << record;
    EXPECT_TRUE(contains(record, "setstate(60,0)\n")) << record;
    EXPECT_EQ(DISPLAY_screenWidth(), 640);
    EXPECT_EQ(DISPLAY_screenHeight(), 480);
    EXPECT_EQ(DISPLAY_screenBits(), 16);
    EXPECT_EQ(GRAPH_getmsghandler(GRAPH_MSG_SIZE), DISPLAY_activateHook);
    EXPECT_EQ(GAME_getHardwareInfo()->cpuMHz, 500);

    // 0 means nothing was changed, either because the mode is already current or, as with 7 below,
    // because there is no such mode.
    EXPECT_EQ(DISPLAY_setMode(0), 0);
    EXPECT_EQ(nullRecord(), "");

    // The match mode: a later open switches the driver's mode in place.
    EXPECT_EQ(DISPLAY_setMode(1), 1);
    record = nullRecord();
    EXPECT_FALSE(contains(record, "init(")) << record;
    EXPECT_TRUE(contains(record, "setvideomode(3,2,1)\n")) << record;
    EXPECT_EQ(DISPLAY_screenWidth(), 800);
    EXPECT_EQ(DISPLAY_screenBits(), 32);
    EXPECT_EQ(KARVEN_getmode(), 3);
    EXPECT_EQ(DISPLAY_setMode(1), 0);
    EXPECT_EQ(DISPLAY_setMode(7), 0);
}

TEST_F(Display, MatchModeTheDriverLacksBecomes640x480)
{
    bind("640x480x16,800x600x16");
    CONFIG_settext("RESOLUTION", "1234x567x16");
    CONFIG_settext("VERTICAL_SYNCH", "1");
    DISPLAY_initModes();
    ASSERT_EQ(DISPLAY_setMode(0), 1);
    // The same state is 0 in the previous test, where VERTICAL_SYNCH is not set.
    EXPECT_TRUE(contains(nullRecord(), "setstate(60,1)\n"));
    int w = 0, h = 0, b = 0;
    // The match mode is never opened here: its stored entry already holds the replacement once
    // mode 0 is up.
    DISPLAY_getMode(1, &w, &h, &b);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(b, 16);
}

TEST_F(Display, MinimisingSuspendsAndRestoringBringsTheDeviceBack)
{
    bind(nullptr);
    DISPLAY_initModes();
    ASSERT_EQ(DISPLAY_setMode(0), 1);
    nullRecord();

    // The message only changes the inactive flag. The driver calls wait for DISPLAY_checkFocus,
    // which returns 1 while the display is suspended.
    GRAPH_sendmessage(GRAPH_MSG_SIZE, GRAPH_SIZE_MINIMIZED, 0);
    EXPECT_EQ(DISPLAY_isInactive(), 1);
    EXPECT_EQ(nullRecord(), ""); // nothing happens before the frame
    EXPECT_EQ(DISPLAY_checkFocus(), 1);
    EXPECT_EQ(nullRecord(), "flushwindow()\nsetstate(108,1)\nsetstate(112,0)\n");
    EXPECT_EQ(DISPLAY_checkFocus(), 1); // suspended once only
    EXPECT_EQ(nullRecord(), "");

    // The device cannot be used yet: the window goes down again and the
    // restore is tried once more later.
    nullConfigure(nullptr, 0);
    GRAPH_sendmessage(GRAPH_MSG_SIZE, GRAPH_SIZE_RESTORED, 0);
    // A failed restore also returns 0; it shows only in the inactive flag being set again, and the
    // next check then suspends a second time.
    EXPECT_EQ(DISPLAY_checkFocus(), 0);
    EXPECT_EQ(nullRecord(), "getstate(35)\ngetstate(35)\n");
    EXPECT_EQ(DISPLAY_isInactive(), 1);
    EXPECT_EQ(DISPLAY_checkFocus(), 1);
    EXPECT_EQ(nullRecord(), "flushwindow()\nsetstate(108,1)\nsetstate(112,0)\n");

    nullConfigure(nullptr, 1);
    GRAPH_sendmessage(GRAPH_MSG_SIZE, GRAPH_SIZE_RESTORED, 0);
    EXPECT_EQ(DISPLAY_checkFocus(), 0);
    // Compared whole, so the order counts: the device is queried once, and state 112 is switched
    // back on only after the clip and texture reset calls.
    EXPECT_EQ(nullRecord(), "getstate(35)\nsetstate(108,0)\nclip(0,0,640,480)\ntreset()\nsetstate(112,1)\n");
    EXPECT_EQ(DISPLAY_isInactive(), 0);
    DISPLAY_waitWhileInactive(); // returns at once

    // Covered by another window counts as minimised; the exit path too.
    GRAPH_sendmessage(GRAPH_MSG_SIZE, GRAPH_SIZE_HIDDEN, 0);
    EXPECT_EQ(DISPLAY_isInactive(), 1);
    GRAPH_sendmessage(GRAPH_MSG_SIZE, GRAPH_SIZE_MAXIMIZED, 0);
    EXPECT_EQ(DISPLAY_isInactive(), 0);
    DISPLAY_setInactive();
    EXPECT_EQ(DISPLAY_isInactive(), 1);
}

TEST_F(Display, HardwareRecordFromTheDriver)
{
    struct Case {
        const char *modes;
        uint32_t signature;
        int device, shared;
        int caps, kind, wordA, wordB, textureKB;
    };
    const int bit10 = 1 << 10;
    // Shared memory takes six 640x480 blocks off the texture figure: 6 * 640 * 480 / 1024 = 1800,
    // leaving 63736 KB. Device 3 loses bit 10 of wordB only while the signature is 0.
    const Case cases[] = {
        {"640x480x15,800x600x16,1280x1024x32", 0, 0, 0, 1 | 8 | 16 | 1 << 10 | 1 << 11 | 1 << 13, 2, 6, 7 | bit10,
         65536},
        {"1024x768x32,1600x1200x32,512x384x16", 0, 0, 0, 1 | 16 | 1 << 12 | 1 << 14, 2, 6, 7 | bit10, 65536},
        {"", 0, 3, 0, 1, 2, 6, 7, 65536},                     // an old board of the generic family
        {"", 0, 17, 0, 1, 2, 6, 7 | bit10, 65536},            // 17 is not one of them
        {"", 0x33444601, 3, 0, 1, 1, 7, 7 | bit10, 65536},     // the accelerated family
        {"", 0, 0, 1, 1, 2, 6, 7 | bit10, 65536 - 6 * 640 * 480 / 1024}, // shared memory
    };
    bind(nullptr);
    DISPLAY_initModes();
    for (const Case &c : cases) {
        nullConfigure(c.modes, 1, c.signature, c.device, c.shared);
        GAME_readHardwareInfo();
        const HardwareInfo *h = GAME_getHardwareInfo();
        EXPECT_EQ(h->cpuMHz, 500);
        EXPECT_EQ(h->recordKind, 4);
        EXPECT_GT(h->memoryKB, 0);
        EXPECT_EQ(h->displayCaps, c.caps) << c.modes;
        EXPECT_EQ(h->driverKind, c.kind);
        EXPECT_EQ(h->driverWordA, c.wordA);
        EXPECT_EQ(h->driverWordB, c.wordB) << c.device;
        // A device of 0 in the table means the null driver reports its own id.
        EXPECT_EQ(h->driverDevice, c.device ? c.device : KARVEN_DEVICE_NULL);
        EXPECT_EQ(h->textureKB, c.textureKB);
    }
    // Without a driver only the machine's part is filled.
    KARVEN_setdriver(nullptr);
    // The last case left displayCaps at 1, so the 0 expected next also proves that old driver
    // values are cleared.
    GAME_readHardwareInfo();
    EXPECT_EQ(GAME_getHardwareInfo()->displayCaps, 0);
    EXPECT_EQ(GAME_getHardwareInfo()->cpuMHz, 500);
}

// What a message box saw of the display when it came up.
struct BoxSight {
    int boxes = 0;
    bool windowUp = false;
    std::string driver;
};
// Global because the box hook is a plain function pointer and cannot carry state.
BoxSight g_sight;
// Takes its snapshot while the box would be on screen, which is what shows whether the display
// closed before it and not after.
int watchingBox(const char *, const char *, int, int answer)
{
    g_sight.boxes++;
    g_sight.windowUp = GRAPH_gethwnd() != nullptr;
    g_sight.driver = nullRecord();
    return answer;
}
// Returns instead of ending the process, so the test can go on after a fatal box.
void noExit(int) {}

// A fatal box on the game thread closes the 3D display and its window
// first, so that it shows over a full-screen display; other boxes, and a
// fatal box from another thread, leave the display alone.
TEST_F(Display, AFatalBoxClosesTheDisplayFirst)
{
    bind(nullptr);
    DISPLAY_initModes();
    ASSERT_EQ(DISPLAY_setMode(0), 1);
    DATAPATH_setBoxFunctions(watchingBox, noExit);
    struct Case {
        const char *what;
        int kind;
        bool otherThread, closed;
    } cases[] = {
        {"a question", GAME_BOX_KIND_ANSWER, false, false},
        {"ends on cancel", GAME_BOX_KIND_CANCELENDS, false, false},
        {"fatal, from another thread", GAME_BOX_KIND_FATAL, true, false},
        {"fatal", GAME_BOX_KIND_FATAL, false, true}, // last: the display stays closed
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs the window the previous one left open, which is why the closing case
        // must stay last.
        ASSERT_NE(GRAPH_gethwnd(), nullptr);
        nullRecord();
        g_sight = BoxSight{};
        // Joined at once, so g_sight is complete before this thread reads it.
        if (c.otherThread)
            std::thread([&] { GAME_messageBox(nullptr, "text", GAME_BOX_OK, c.kind); }).join();
        else
            GAME_messageBox(nullptr, "text", GAME_BOX_OK, c.kind);
        ASSERT_EQ(g_sight.boxes, 1);
        EXPECT_EQ(g_sight.windowUp, !c.closed);
        EXPECT_EQ(contains(g_sight.driver, "restore()\n"), c.closed) << g_sight.driver;
    }
    DATAPATH_setBoxFunctions(nullptr, nullptr);
}

TEST_F(Display, StartUpChecksPassOnThisMachine)
{
    // Zero or a negative depth is accepted; only a positive depth below 8 fails.
    int depth = DISPLAY_checkDesktopDepth(8);
    EXPECT_FALSE(depth > 0 && depth < 8) << depth;
    EXPECT_EQ(GAME_checkMemory(100), 1);
}

TEST(DisplayGame, HeadlessGameOpensTheNullDriversMode)
{
    TempDir dir;
    std::string trace = dir / "trace.txt";
    // The sanitizer options are appended to the inherited ones, so a sanitizer report halts the
    // game and gives the non-zero status checked below.
    std::string cmd = "XDG_RUNTIME_DIR='" + dir.path + "' KARVEN_NULL_TRACE='" + trace +
                      "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ASAN_OPTIONS=\"$ASAN_OPTIONS:halt_on_error=1\" "
                      "UBSAN_OPTIONS=\"$UBSAN_OPTIONS:halt_on_error=1\" '" + KAVO_BUILD_DIR +
                      "/kavo2002' -SKIP_FE=1 -EXIT_AFTER_MATCHES=1 -SUPER_SOAK_QUICK_GAME=1 -OPTIONS/TIE_BREAK=0 >/dev/null 2>&1";
    // Waits for the game to end, so the trace is complete when it is read.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::string record = dir.read("trace.txt");
    EXPECT_TRUE(contains(record, "setstate(31,114)\n")) << record;
    EXPECT_TRUE(contains(record, "init(")) << record;
    EXPECT_TRUE(contains(record, "setvideomode(1,2,1)\n")) << record;
    EXPECT_TRUE(contains(record, "restore()\n")) << record; // the display given back at exit
}

} // namespace
