// Print channels and devices, the log file and the abort path.
#include "cmn/abort.h"
#include "cmn/print.h"
#include "pc/sys.h"

#include "child.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

// Collects what SYS_debugoutput receives. Each call appends its text and a '|', so a comparison
// shows the call boundaries as well as the text.
std::string g_debug;
void capturedebug(const char *text) { g_debug += text; g_debug += '|'; }

class Print : public testing::Test {
protected:
    void SetUp() override
    {
        // The variables go first because PRINT_reset is what reads them. A list left in the
        // shell's environment would otherwise change the starting state of every test here.
        unsetenv("PRINT_CHANNEL");
        unsetenv("PRINT_DEVICE");
        PRINT_reset();
        g_debug.clear();
        SYS_debugoutput = capturedebug;
    }
    void TearDown() override
    {
        // Puts the usual output back and resets once more with a clean environment, so that the
        // hook and the switched channels do not reach tests outside this fixture.
        SYS_debugoutput = SYS_debugoutputstderr;
        unsetenv("PRINT_CHANNEL");
        unsetenv("PRINT_DEVICE");
        PRINT_reset();
    }
};

TEST_F(Print, OnlyAlertAndConsoleAreOnAtStart)
{
    testing::internal::CaptureStderr();
    PRINT_print(PRINT_GENERAL, "general %d\n", 1);
    PRINT_print(PRINT_ALERT, "alert %d\n", 2);
    // The general line is missing from stderr because its channel is off. The text is dropped, not
    // kept for later.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "alert 2\n");
    for (int c = 0; c < PRINT_CHANNELS; c++)
        EXPECT_EQ(PRINT_channelon(c), c == PRINT_ALERT ? 1 : 0) << c;
    for (int d = 0; d < PRINT_DEVICES; d++)
        EXPECT_EQ(PRINT_deviceon(d), d == PRINT_DEVICE_CONSOLE ? 1 : 0) << d;
}

// Channel lists: the channels expected on afterwards.
TEST_F(Print, ChannelListsFromTheEnvironment)
{
    struct Case {
        const char *list;
        std::vector<int> on; // empty with all = every channel but those in off
        bool all;
        std::vector<int> off;
    };
    // The lists work on top of the default state, so alert stays on unless "-alert" names it.
    // Either '-' or '!' switches a channel off, case does not matter, and a word that matches
    // nothing, such as "xyz", is skipped. "g" picks the general channel and "gra" the graphics
    // one.
    const Case cases[] = {
        {"all,-memory", {}, true, {PRINT_MEMORY}},
        {"ALL;!memory", {}, true, {PRINT_MEMORY}},
        {"real", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, PRINT_SOUND}, false, {}},
        {"sou", {PRINT_ALERT, PRINT_SOUND}, false, {}},
        {"gra", {PRINT_ALERT, PRINT_GRAPHICS}, false, {}},
        {"g", {PRINT_ALERT, PRINT_GENERAL}, false, {}},
        {"alertness file", {PRINT_ALERT, PRINT_FILE}, false, {}},
        {"-alert", {}, false, {}},
        {"xyz 3", {PRINT_ALERT, PRINT_3D}, false, {}},
    };
    for (const Case &c : cases) {
        setenv("PRINT_CHANNEL", c.list, 1);
        // The reset drops what the previous list switched, so each case starts from the defaults.
        PRINT_reset();
        for (int ch = 0; ch < PRINT_CHANNELS; ch++) {
            bool want;
            if (c.all)
                want = std::find(c.off.begin(), c.off.end(), ch) == c.off.end();
            else
                want = std::find(c.on.begin(), c.on.end(), ch) != c.on.end();
            EXPECT_EQ(PRINT_channelon(ch), want ? 1 : 0) << c.list << " channel " << ch;
        }
    }
}

TEST_F(Print, DeviceLists)
{
    // "!" is no device sign, and "!console" shares no first letter with any name.
    setenv("PRINT_DEVICE", "!console", 1);
    PRINT_reset();
    EXPECT_EQ(PRINT_deviceon(PRINT_DEVICE_CONSOLE), 1);
    EXPECT_EQ(PRINT_deviceon(PRINT_DEVICE_DEBUGGER), 0);

    // The sign belongs to the one name behind it: console goes off while debugger, without a sign,
    // goes on.
    setenv("PRINT_DEVICE", "-console debugger", 1);
    PRINT_reset();
    EXPECT_EQ(PRINT_deviceon(PRINT_DEVICE_CONSOLE), 0);
    EXPECT_EQ(PRINT_deviceon(PRINT_DEVICE_DEBUGGER), 1);

    // A device without an output cannot be switched on.
    PRINT_setdevice(5, 1);
    EXPECT_EQ(PRINT_deviceon(5), 0);
}

TEST_F(Print, DebuggerOutputGoesALineAtATime)
{
    PRINT_setdevice(PRINT_DEVICE_DEBUGGER, 1);
    // With the console off, the alerts below reach only the debugger device and stay out of the
    // test's stderr.
    PRINT_setdevice(PRINT_DEVICE_CONSOLE, 0);
    PRINT_print(PRINT_ALERT, "abc");
    EXPECT_EQ(g_debug, "");
    PRINT_print(PRINT_ALERT, "def\n");
    // "abc" has no newline and is held back. "def\n" completes the line, and the single '|' proves
    // that both parts came out in one call.
    EXPECT_EQ(g_debug, "abcdef\n|");
}

TEST_F(Print, LogFile)
{
    std::string path = testing::TempDir() + "print_log.txt";
    // Opening the log also switches its device on and closing it switches the device off, so no
    // PRINT_setdevice call is needed for it.
    ASSERT_EQ(PRINTFILE_open(path.c_str()), 1);
    EXPECT_EQ(PRINT_deviceon(PRINT_DEVICE_FILELOG), 1);
    PRINT_setdevice(PRINT_DEVICE_CONSOLE, 0);
    PRINT_print(PRINT_ALERT, "line %s\n", "one");
    PRINT_print(PRINT_GENERAL, "not on\n");
    // Closing before the file is read back makes sure that the whole text is on disk.
    PRINTFILE_close();
    EXPECT_EQ(PRINT_deviceon(PRINT_DEVICE_FILELOG), 0);
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "line one\n");
    // The log is already closed, so its closing function is taken off the exit list again.
    SYS_removeatexit(PRINTFILE_close);

    EXPECT_EQ(PRINTFILE_open("/nonexistent-dir/x.log"), 0);
    // This test never switches the debugger device on, yet the failure text arrives, so it goes to
    // SYS_debugoutput directly and not through the device switches.
    EXPECT_EQ(g_debug, "Failed to open /nonexistent-dir/x.log for writing.\n|");
}

TEST(Abort, EndsTheProcessWithAFailureStatusAndTheText)
{
    // The abort path ends the process, so it runs in a child whose exit code and stderr are then
    // examined.
    ChildResult r = RunChild([] {
        ABORT_callback("TEST_run - SOMETHING WENT WRONG (%d)\n", 7);
        // Reached only if ABORT_callback returns. The last check looks for this text to prove that
        // it did not.
        std::fputs("came back\n", stderr);
    });
    EXPECT_EQ(r.exitcode, ABORT_EXITCODE);
    EXPECT_NE(r.err.find("Abort Message: TEST_run - SOMETHING WENT WRONG (7)\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("came back"), std::string::npos);
}

// A fault reported from another thread while the first is being shown goes
// back to that thread; only one box appears.
TEST(Abort, SecondFaultWhileTheBoxIsUpReturns)
{
    ChildResult r = RunChild([] {
        // The hook runs while the first fault is being handled. It starts a thread that faults too
        // and joins it, so the child would hang here if the second call did not return.
        ABORT_prehook = []() -> LOCK_object * {
            std::thread t([] {
                ABORT_callback("SECOND_fault - TOO\n");
                std::fputs("second returned\n", stderr);
            });
            t.join();
            return nullptr;
        };
        ABORT_callback("FIRST_fault - BROKEN\n");
    });
    EXPECT_EQ(r.exitcode, ABORT_EXITCODE);
    // The whole text is compared: the hook's line comes before the first message, and nothing of
    // SECOND_fault is printed.
    EXPECT_EQ(r.err, "second returned\nAbort Message: FIRST_fault - BROKEN\n");
}

TEST(Abort, FaultOnAnotherThreadEndsTheProcess)
{
    ChildResult r = RunChild([] {
        std::thread t([] { ABORT_callback("WORKER_run - NO WAY ON\n"); });
        // If the fault ended only the worker thread, the join would succeed and the child would
        // leave without ABORT_EXITCODE.
        t.join();
    });
    EXPECT_EQ(r.exitcode, ABORT_EXITCODE);
    EXPECT_NE(r.err.find("WORKER_run - NO WAY ON"), std::string::npos);
}

} // namespace
