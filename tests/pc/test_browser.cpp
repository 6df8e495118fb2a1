// The web-page launcher: which addresses it opens, and the argument vector
// it gives the opener (a script of the test's own that writes its
// arguments, one a line, then ends).
#include "pc/browser.h"

#include "cmn/config.h"
#include "pc/thread.h"
#include "tests/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

// Runs each test with no display in the environment, so an opener is started only when the test
// configures its own script.
class Browser : public ::testing::Test {
protected:
    TempDir dir;
    std::string oldDisplay;
    bool hadDisplay = false;
    void SetUp() override
    {
        static char block[4096];
        CONFIG_init(16, block, sizeof block);
        // The value is copied before the variable is removed, because the pointer from getenv need
        // not survive that. The flag tells an unset variable from an empty one.
        if (const char *d = std::getenv("DISPLAY")) {
            hadDisplay = true;
            oldDisplay = d;
        }
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        // Arguments, then a last line that says the list is whole.
        dir.write("opener", "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > '" + dir / "args.tmp" +
                                "'\nprintf 'end\\n' >> '" + dir / "args.tmp" + "'\nmv '" + dir / "args.tmp" + "' '" +
                                dir / "args" + "'\n");
        // The script is started as a program, so it needs execute permission.
        chmod((dir / "opener").c_str(), 0755);
    }
    void TearDown() override
    {
        CONFIG_shutdown();
        if (hadDisplay)
            setenv("DISPLAY", oldDisplay.c_str(), 1);
    }
    // What the opener wrote, once it has (bounded).
    std::string args()
    {
        // The script moves its finished list into place under this name, so text found here is
        // complete. After 5000 tries the result is empty and the caller's comparison fails.
        for (int i = 0; i < 5000; i++) {
            std::string a = dir.read("args");
            if (!a.empty())
                return a;
            THREAD_sleep(1);
        }
        return "";
    }
};

TEST_F(Browser, OnlyPrintableWebAddresses)
{
    struct Case {
        std::string address;
        int ok;
    };
    // The scheme must be lower-case http or https with something after it. Spaces, control
    // characters and bytes outside ASCII are refused. The last two rows mark the length limit: 8 +
    // 247 = 255 bytes pass, 256 do not.
    const Case cases[] = {
        {"http://www.example.com/", 1},
        {"https://www.example.com/a?b=c&d=%20", 1},
        {"ftp://www.example.com/", 0},
        {"javascript:alert(1)", 0},
        {"file:///etc/passwd", 0},
        {"HTTP://www.example.com/", 0},
        {"https://", 0},
        {"https://www.example.com/ --new-window", 0},
        {"https://www.example.com/\n", 0},
        {"https://www.example.com/\xC3\xA4", 0},
        {"-https://www.example.com/", 0},
        {"https://" + std::string(247, 'a'), 1}, // 255 bytes
        {"https://" + std::string(248, 'a'), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BROWSER_isOpenable(c.address.c_str()), c.ok) << c.address;
    EXPECT_EQ(BROWSER_isOpenable(nullptr), 0);
}

TEST_F(Browser, TheOpenerGetsTheAddressAsItsOneArgument)
{
    CONFIG_settext("BROWSER_OPENER", (dir / "opener").c_str());
    // A shell would split or expand these characters, so the address arrives intact only if no
    // shell interprets it.
    const std::string address = "https://www.example.com/a;b'c$(d)`e`|f";
    ASSERT_EQ(BROWSER_open(address.c_str()), 1);
    // The first line is the script's own path. A second argument would add a line before the end
    // mark and break the match.
    EXPECT_EQ(args(), dir / "opener" + "\n" + address + "\nend\n");
}

TEST_F(Browser, RefusedAddressesStartNothing)
{
    CONFIG_settext("BROWSER_OPENER", (dir / "opener").c_str());
    EXPECT_EQ(BROWSER_open("ftp://www.example.com/"), 0);
    EXPECT_EQ(BROWSER_open("javascript:alert(1)"), 0);
    // Gives an opener started by mistake time to write its list before the check that there is
    // none.
    THREAD_sleep(20);
    EXPECT_EQ(dir.read("args"), "");
}

TEST_F(Browser, NoDisplayAndNoOpenerOpensNothing)
{
    EXPECT_EQ(BROWSER_open("https://www.example.com/"), 0);
    // An opener that cannot be started.
    CONFIG_settext("BROWSER_OPENER", (dir / "missing").c_str());
    // A start that fails must be reported to the caller as 0, just like having no opener.
    EXPECT_EQ(BROWSER_open("https://www.example.com/"), 0);
}

} // namespace
