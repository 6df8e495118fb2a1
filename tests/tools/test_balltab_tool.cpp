// The ball table tool as the data build and a maintainer run it.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "../tempdir.h"

namespace {

// Runs the ball table tool through the shell and judges it by its exit status, its printed text
// and the files it writes. balltab() turns an argument string into a ToolRun, and readAll() brings
// a written file back as bytes to compare. Each test works in a TempDir of its own, so the tests
// share only the constant ini argument.
struct ToolRun {
    int status;
    std::string out;
};

ToolRun balltab(const std::string &args)
{
    std::string cmd = std::string(KAVO_BUILD_DIR) + "/tools/balltab " + args + " 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    ToolRun r{-1, ""};
    if (!p)
        return r;
    std::array<char, 512> buf{};
    // One call takes at most 511 characters, so a longer line arrives in pieces and is joined
    // again in out.
    while (fgets(buf.data(), (int)buf.size(), p))
        r.out += buf.data();
    int st = pclose(p);
    // -1 stands both for a pipe that could not be opened and for a shell ended by a signal.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

std::vector<char> readAll(const std::string &path)
{
    // A file that does not open reads as empty; RefusesBadInput relies on this to show that
    // nothing was written.
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Starts with a space because it is appended straight after a path.
const std::string ini = std::string(" --ini ") + KAVO_SOURCE_DIR + "/datasrc/ini";

TEST(BallTabTool, BuildsTheSameFileEveryTime)
{
    TempDir dir;
    ToolRun a = balltab("--build " + dir / "a.bin" + ini);
    ASSERT_EQ(a.status, 0) << a.out;
    ToolRun b = balltab("--build " + dir / "b.bin" + ini);
    ASSERT_EQ(b.status, 0) << b.out;
    std::vector<char> fa = readAll(dir / "a.bin"), fb = readAll(dir / "b.bin");
    EXPECT_EQ(fa.size(), 61280u);
    EXPECT_EQ(fa, fb);
    // The data build made the game's copy from the same sources.
    EXPECT_EQ(readAll(std::string(KAVO_BUILD_DIR) + "/data/cmn/be/balltab.bin"), fa);
    // Other keys, other tables.
    ToolRun c = balltab("--build " + dir / "c.bin" + ini + " --set BALL_AIR_RESISTANCE_XZ=0.01");
    ASSERT_EQ(c.status, 0) << c.out;
    EXPECT_NE(readAll(dir / "c.bin"), fa);

    ToolRun show = balltab("--show " + dir / "a.bin" + " --table 0");
    ASSERT_EQ(show.status, 0) << show.out;
    EXPECT_NE(show.out.find("table 0 (roll)"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("launch vy"), std::string::npos) << show.out;
}

TEST(BallTabTool, RefusesBadInput)
{
    TempDir dir;
    {
        std::ofstream f(dir / "short.bin", std::ios::binary);
        // One byte short of the 61280 that a build writes.
        f << std::string(61279, '\0');
    }
    ToolRun r = balltab("--show " + dir / "short.bin");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("61279 bytes"), std::string::npos) << r.out;
    // Unusable input ends in status 1, a wrong command line in status 2.
    EXPECT_EQ(balltab("--build " + dir / "x.bin" + " --ini " + dir / "none").status, 1);
    EXPECT_EQ(balltab("").status, 2);
    EXPECT_EQ(balltab("--show a --table 9").status, 2);
    // An impossible gravity stops the build, naming the key, and writes nothing.
    ToolRun g = balltab("--build " + dir / "g.bin" + ini + " --set BALL_GRAVITY=0.5");
    EXPECT_NE(g.status, 0);
    EXPECT_NE(g.out.find("BALL_GRAVITY"), std::string::npos) << g.out;
    EXPECT_TRUE(readAll(dir / "g.bin").empty());
    ToolRun h = balltab("--help");
    EXPECT_EQ(h.status, 0);
    EXPECT_NE(h.out.find("--build PATH"), std::string::npos);
}

} // namespace
