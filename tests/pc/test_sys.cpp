// Process services: exit handlers, the environment, the single-instance
// guard (also of the game itself) and message boxes without a display.
#include "pc/msgbox.h"
#include "pc/sys.h"

#include "../cmn/child.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

namespace {

void handlerA() { std::fputs("A", stderr); }
void handlerB() { std::fputs("B", stderr); }
void handlerC() { std::fputs("C", stderr); }

// Exit handlers run in reverse order, once each; run in a child so that the
// test process keeps its own.
TEST(Sys, ExitHandlersRunInReverseOrderWithoutDuplicates)
{
    ChildResult r = RunChild([] {
        SYS_runatexit(); // drop whatever the process registered before
        SYS_atexit(handlerA);
        SYS_atexit(handlerB);
        SYS_atexit(handlerA);
        SYS_atexit(handlerC);
        SYS_removeatexit(handlerC);
        SYS_runatexit();
        SYS_runatexit(); // the table is empty now
        std::fputs("|", stderr);
        SYS_atexit(handlerC);
        SYS_exit(3);
    });
    EXPECT_EQ(r.exitcode, 3);
    EXPECT_EQ(r.err, "BA|C");
}

TEST(Sys, ExitHandlerTableHoldsSixtyFour)
{
    ChildResult r = RunChild([] {
        SYS_runatexit();
        SYS_atexit(handlerA);
        // 64 distinct functions, one per index.
        static int hits[64];
        []<int... I>(std::integer_sequence<int, I...>) {
            (SYS_atexit(+[] {
                 hits[I]++;
                 std::fputs("f", stderr);
             }),
             ...);
        }(std::make_integer_sequence<int, 64>{});
        SYS_runatexit();
    });
    // A, then 63 fillers; the 64th filler found no slot.
    EXPECT_EQ(r.err, std::string(63, 'f') + "A");
}

TEST(Sys, SetenvCopiesTheValue)
{
    char buffer[32];
    std::strcpy(buffer, "first");
    EXPECT_EQ(SYS_setenv("KAVO_TEST_VAR", buffer), 0);
    std::strcpy(buffer, "second");
    EXPECT_STREQ(std::getenv("KAVO_TEST_VAR"), "first");
    EXPECT_EQ(SYS_setenv("KAVO_TEST_VAR", ""), 0);
    EXPECT_STREQ(std::getenv("KAVO_TEST_VAR"), "");
    EXPECT_EQ(SYS_setenv("BAD=NAME", "x"), -1);
    EXPECT_EQ(SYS_setenv("", "x"), -1);
    unsetenv("KAVO_TEST_VAR");
}

TEST(Sys, MessageBoxWithoutADisplayTakesTheDefaultAnswer)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    EXPECT_EQ(MSGBOX_hasdisplay(), 0);
    testing::internal::CaptureStderr();
    int answer = MSGBOX_show("Title", "Some text", MSGBOX_ABORTRETRYIGNORE, MSGBOX_IDRETRY);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Title: Some text\n");
    EXPECT_EQ(answer, MSGBOX_IDRETRY);
}

// A process that takes the guard and then reports what it hears, until its
// input closes.
struct FirstCopy {
    pid_t pid = -1;
    int toChild = -1;
    int fromChild = -1;

    FirstCopy(const std::string &runtimeDir, const char *name)
    {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        std::fflush(nullptr);
        pid = fork();
        if (pid == 0) {
            close(in[1]);
            close(out[0]);
            setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
            const char *says = SYS_singleinstance(name) == 0 ? "alone\n" : "not alone\n";
            (void)!write(out[1], says, std::strlen(says));
            // Wait for the parent; report raise requests as they come.
            fcntl(in[0], F_SETFL, O_NONBLOCK);
            for (;;) {
                char c;
                ssize_t n = read(in[0], &c, 1);
                if (n == 0)
                    break;
                if (SYS_raiserequested())
                    (void)!write(out[1], "raised\n", 7);
                usleep(2000);
            }
            _exit(0);
        }
        close(in[0]);
        close(out[1]);
        toChild = in[1];
        fromChild = out[0];
    }
    std::string readline()
    {
        std::string s;
        char c;
        while (read(fromChild, &c, 1) == 1 && c != '\n')
            s += c;
        return s;
    }
    ~FirstCopy()
    {
        if (pid > 0) {
            close(toChild);
            int status;
            waitpid(pid, &status, 0);
            close(fromChild);
        }
    }
};

std::string makeRuntimeDir(const char *leaf)
{
    std::string dir = testing::TempDir() + "kavo-rt-" + leaf + "-" + std::to_string(getpid());
    mkdir(dir.c_str(), 0700);
    return dir;
}

TEST(SingleInstance, SecondCopyRaisesTheFirstAndEnds)
{
    std::string dir = makeRuntimeDir("same");
    FirstCopy first(dir, "Guard Test");
    ASSERT_EQ(first.readline(), "alone");
    ChildResult second = RunChild([&] {
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        SYS_singleinstance("Guard Test");
        std::fputs("still running\n", stderr);
    });
    EXPECT_EQ(second.exitcode, SYS_EXIT_RUNNING);
    EXPECT_EQ(second.err.find("still running"), std::string::npos);
    EXPECT_NE(second.err.find("already running"), std::string::npos);
    EXPECT_EQ(first.readline(), "raised");
}

TEST(SingleInstance, SeparateRuntimeDirectoriesDoNotMeet)
{
    FirstCopy first(makeRuntimeDir("one"), "Guard Test");
    FirstCopy other(makeRuntimeDir("two"), "Guard Test");
    EXPECT_EQ(first.readline(), "alone");
    EXPECT_EQ(other.readline(), "alone");
    FirstCopy third(makeRuntimeDir("two"), "Another Name");
    EXPECT_EQ(third.readline(), "alone");
}

// A game that runs is stopped after a few seconds: it would wait in its
// menus for a person.
std::string runGame(const std::string &runtimeDir, int *status)
{
    std::string cmd = "cd '" + testing::TempDir() + "' && XDG_RUNTIME_DIR='" + runtimeDir +
                      "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 5 '" KAVO_BUILD_DIR "/kavo2002' 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[256];
    while (p && std::fgets(buf, sizeof buf, p))
        out += buf;
    *status = p ? pclose(p) : -1;
    return out;
}

// The game guards itself with its window title: while a copy runs, a
// second start with the same runtime directory asks it to the front and
// ends; with another runtime directory it runs.
TEST(SingleInstance, TheGameEndsWhenACopyRuns)
{
    std::string dir = makeRuntimeDir("game");
    FirstCopy first(dir, "KAVO 2002");
    ASSERT_EQ(first.readline(), "alone");
    int status = -1;
    std::string out = runGame(dir, &status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == SYS_EXIT_RUNNING) << out;
    EXPECT_NE(out.find("already running"), std::string::npos) << out;
    EXPECT_EQ(first.readline(), "raised");

    std::string elsewhere = makeRuntimeDir("game2");
    out = runGame(elsewhere, &status);
    EXPECT_EQ(out.find("already running"), std::string::npos) << out;
}

} // namespace
