// The ball table tool as the data build and a maintainer run it.
#include "../toolrun.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "../../tempdir.h"

namespace {


// Runs balltab and balltrace through runTool and judges them by exit status, printed text and the
// bytes balltab leaves on disk. Tables are built into a temporary directory that goes away with
// the test, then compared with one another and with the data build's copy. The kicks of balltrace
// are read back from its printed lines. Status 2 is expected for a wrongly worded command, and 1
// for a file or directory that can't be used.
ToolRun balltab(const std::string &args)
{
    return runTool("balltab", args);
}

// The speed balltrace reports for a kick.
double kickSpeed(const std::string &out)
{
    // The text ", speed " is 8 characters long, so the number starts at + 8. Output without it
    // gives -1.0, which fails the callers' EXPECT_NEAR instead of making stod throw.
    size_t at = out.find(", speed ");
    return at == std::string::npos ? -1.0 : std::stod(out.substr(at + 8));
}

// A file that can't be opened reads as empty. The refused gravity build relies on this, since
// g.bin must read as empty afterwards.
std::vector<char> readAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Begins with a space and ends without one, so it can follow a path directly, and an option after
// it must bring its own space.
const std::string ini = std::string(" --ini ") + KAVO_SOURCE_DIR + "/datasrc/ini";

TEST(BallTabTool, BuildsTheSameFileEveryTime)
{
    TempDir dir;
    ToolRun a = balltab("--build " + dir / "a.bin" + ini);
    ASSERT_EQ(a.status, 0) << a.out;
    ToolRun b = balltab("--build " + dir / "b.bin" + ini);
    ASSERT_EQ(b.status, 0) << b.out;
    std::vector<char> fa = readAll(dir / "a.bin"), fb = readAll(dir / "b.bin");
    // The size is checked apart from the contents, since two missing files would both read as
    // empty and compare equal.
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
        // One byte short of the 61280 that a built file has; the message must give the size found.
        f << std::string(61279, '\0');
    }
    ToolRun r = balltab("--show " + dir / "short.bin");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("61279 bytes"), std::string::npos) << r.out;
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

TEST(BallTabTool, BalltraceShowsALaunchersFlight)
{
    // Full power with the best shooting grade is capped at 42.0; a penalty is 25.0.
    ToolRun shot = runTool("balltrace", "--kick shot --from 0,0,1000 --to 0,2600 --power 1 --grade 6 --quiet");
    ASSERT_EQ(shot.status, 0) << shot.out;
    EXPECT_NEAR(kickSpeed(shot.out), 42.0, 0.5) << shot.out;
    EXPECT_NE(shot.out.find("goal "), std::string::npos);
    ToolRun pen = runTool("balltrace", "--kick penalty --from 0,0,2180 --to 100,2756 --to-height 40 --quiet");
    ASSERT_EQ(pen.status, 0) << pen.out;
    EXPECT_NEAR(kickSpeed(pen.out), 25.0, 0.5) << pen.out;
    // A short lofted pass is rolled; beyond 480 it flies.
    ToolRun roll = runTool("balltrace", "--kick lofted --to 0,400 --quiet");
    ASSERT_EQ(roll.status, 0) << roll.out;
    EXPECT_NE(roll.out.find("at (0.000, 0.000, "), std::string::npos) << roll.out;
    // 1200 lies past the 480 limit and 400 under it, so the text required of the rolled pass must
    // be absent here.
    ToolRun lob = runTool("balltrace", "--kick lofted --to 0,1200 --quiet");
    ASSERT_EQ(lob.status, 0) << lob.out;
    EXPECT_EQ(lob.out.find("at (0.000, 0.000, "), std::string::npos) << lob.out;
    EXPECT_NE(lob.out.find("arrival tick 60"), std::string::npos) << lob.out;
    // Asking wrongly.
    EXPECT_EQ(runTool("balltrace", "--kick curl --to 0,100").status, 2);
    // No target is given here, and the next command gives both a target and a velocity; both count
    // as wrong usage.
    EXPECT_EQ(runTool("balltrace", "--kick shot").status, 2);
    EXPECT_EQ(runTool("balltrace", "--kick shot --to 0,100 --vel 1,1,1").status, 2);
}

} // namespace
