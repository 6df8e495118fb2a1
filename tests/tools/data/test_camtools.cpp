// mkcam and camprobe: the camera data as the game loads it, and the cameras
// run over a scripted ball path.
#include "../../tempdir.h"
#include "../toolrun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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

// Whole matches in the rain: while the ball is in play the user's camera
// looks at play. The spot at the picture's middle is never more than a few
// samples away from the ball, and never rests on an official while the ball
// is elsewhere (a camera held at a line once stayed on a linesman's corner
// for half a minute of play).
TEST(CamTools, TheCameraFollowsPlayAndNeverRestsOnAnOfficial)
{
    for (const char *seed : {"1", "2"}) {
        ToolRun r = runTool("camprobe", std::string("--match --rain --seed ") + seed + " --steps 20000 --every 10");
        ASSERT_EQ(r.status, 0) << r.out;
        int samples = 0, run = 0, longest = 0;
        for (const std::string &s : linesWith(r.out, "step ")) {
            int view = -1;
            std::sscanf(s.c_str(), "step %*d view %d", &view);
            const size_t ball = s.find(" ball at ");
            if (view < 0 || view > 7 || s.find("  play look ") == std::string::npos || ball == std::string::npos) {
                run = 0;
                continue;
            }
            const double away = std::atof(s.c_str() + ball + 9);
            samples++;
            run = away > 800.0 ? run + 1 : 0;
            longest = std::max(longest, run);
            EXPECT_FALSE(away > 800.0 && s.find("nearest official") != std::string::npos) << "seed " << seed << ": " << s;
        }
        EXPECT_GT(samples, 300) << "seed " << seed;
        EXPECT_LE(longest, 3) << "seed " << seed << ": the camera stayed away from the ball";
    }
}

} // namespace
