// mkcam and camprobe: the camera data as the game loads it, and the cameras
// run over a scripted ball path.
#include "../../tempdir.h"
#include "../toolrun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> linesWith(const std::string &text, const std::string &what)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.find(what) != std::string::npos)
            out.push_back(line);
    return out;
}

// The eye's x, y and z of a camprobe line.
std::vector<double> eyeOf(const std::string &line)
{
    std::vector<double> v(3, 0.0);
    const size_t at = line.find(" eye ");
    if (at != std::string::npos)
        std::sscanf(line.c_str() + at + 5, "%lf %lf %lf", &v[0], &v[1], &v[2]);
    return v;
}

TEST(CamTools, MkcamShowsTheGamesDataAndRefusesBadFiles)
{
    EXPECT_EQ(runTool("mkcam", "--help").status, 0);
    EXPECT_EQ(runTool("mkcam", "").status, 2);
    const std::string be = std::string(KAVO_BUILD_DIR) + "/data/cmn/be/";
    ToolRun cam = runTool("mkcam", "--show " + be + "default.cam");
    ASSERT_EQ(cam.status, 0) << cam.out;
    EXPECT_NE(cam.out.find("version 105"), std::string::npos);
    EXPECT_GE(linesWith(cam.out, "definition ").size(), 8u);
    ToolRun kick = runTool("mkcam", "--show " + be + "camkick.dat");
    ASSERT_EQ(kick.status, 0) << kick.out;
    EXPECT_GE(linesWith(kick.out, "move ").size(), 3u);

    TempDir dir;
    const std::string bad = dir.path + "/old.cam";
    {
        std::ofstream f(bad, std::ios::binary);
        const char old[8] = {104, 0, 0, 0, 0, 0, 0, 0};
        f.write(old, sizeof old);
    }
    ToolRun refused = runTool("mkcam", "--show " + bad);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.out.find("refused"), std::string::npos) << refused.out;
}

TEST(CamTools, TheUserCameraFollowsTheBallAlongThePitch)
{
    ToolRun r = runTool("camprobe", "--view 0 --steps 240 --every 20");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto steps = linesWith(r.out, "step ");
    ASSERT_EQ(steps.size(), 13u) << r.out;
    double last = -1e9;
    for (const std::string &s : steps) {
        const double z = eyeOf(s)[2];
        EXPECT_GE(z, last) << s;
        last = z;
    }
    EXPECT_LT(eyeOf(steps.front())[2], -100.0);
    EXPECT_GT(eyeOf(steps.back())[2], 1000.0);
}

TEST(CamTools, TheBuiltInSideCameraRunsFromTouchlineToTouchline)
{
    ToolRun r = runTool("camprobe", "-CAMERAS/ACTIVATECAMERAS=0 --view 1 --path -1785,0:1785,0 --steps 10 --every 10");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto steps = linesWith(r.out, "step ");
    ASSERT_EQ(steps.size(), 2u) << r.out;
    EXPECT_DOUBLE_EQ(eyeOf(steps[0])[0], 1023.0);
    EXPECT_DOUBLE_EQ(eyeOf(steps[1])[0], 4248.0);
    EXPECT_DOUBLE_EQ(eyeOf(steps[1])[1], 1551.0);
}

// The kick-off flight: the eye starts where one of camkick.dat's moves
// starts (not at the origin) and travels while the flight runs.
TEST(CamTools, TheKickOffFlightFliesAsTheGameShowsIt)
{
    ToolRun r = runTool("camprobe", "--view 22 --steps 120 --every 60");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("keeps the camera still"), std::string::npos) << r.out;
    const auto steps = linesWith(r.out, "step ");
    ASSERT_EQ(steps.size(), 3u) << r.out;
    const std::vector<double> first = eyeOf(steps.front()), last = eyeOf(steps.back());
    EXPECT_GT(std::abs(first[0]) + std::abs(first[1]) + std::abs(first[2]), 100.0) << steps.front();
    EXPECT_GT(std::abs(last[0] - first[0]) + std::abs(last[1] - first[1]) + std::abs(last[2] - first[2]), 50.0)
        << r.out;
}

} // namespace
