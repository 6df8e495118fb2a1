// The match picture as a player sees it, measured on the drawn pixels: the
// default camera keeps play in the middle and players tall enough to read,
// and the clock panel keeps its colours in the rain and at night.
#include "../toolrun.h"
#include "../../tempdir.h"
#include "shotframe.h"

#include "render/ber.h"
#include "scene3d/rlib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int W = 640, H = 480;

// Grass (any stripe, lit or in shadow) and the white of the lines are the
// ground; everything else in a figure's box is the figure.
bool ground(const uint8_t *p)
{
    const int r = p[0], g = p[1], b = p[2];
    const int lo = std::min({r, g, b}), hi = std::max({r, g, b});
    return (g > r + 8 && g > b + 8) || (lo > 160 && hi - lo < 40);
}

// The drawn height in pixels of the figure standing at (x, z): the rows of
// its box (from the projection of its feet and of a point 90 above them)
// that hold figure pixels. 0 when the box leaves the picture.
int drawnHeight(const MatchSceneRecord &s, const std::vector<uint8_t> &rgb, float x, float z)
{
    const float feet[3] = {x, 0, z}, head[3] = {x, 90, z};
    float a[3], b[3];
    project(s, feet, a);
    project(s, head, b);
    const float h = a[1] - b[1];
    const int x0 = (int)std::lround(a[0] - h / 2), x1 = (int)std::lround(a[0] + h / 2);
    const int y0 = (int)std::lround(b[1] - h / 5), y1 = (int)std::lround(a[1] + h / 8);
    if (h < 4 || x0 < 0 || x1 >= W || y0 < 0 || y1 >= H)
        return 0;
    int first = -1, last = -1;
    for (int y = y0; y <= y1; y++) {
        int n = 0;
        for (int px = x0; px <= x1; px++)
            n += !ground(&rgb[3 * ((size_t)y * W + px)]);
        if (n >= 2) {
            first = first < 0 ? y : first;
            last = y;
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

} // namespace

// Frames of play in the broadcast view (the default): the ball stays
// near the middle of the picture (within a quarter of its width and a fifth
// of its height) and the player nearest it, standing clear
// of the others, is drawn 25 to 40 pixels tall at 640x480.
TEST(MatchShotView, BroadcastViewKeepsPlayInTheMiddleAndPlayersReadable)
{
    TempDir dir;
    const int ticks[] = {500, 800, 1100, 1400, 1700};
    ToolRun r = runTool("matchshot", "--driver soft --view 0 --ticks 500,800,1100,1400,1700 --raw --records "
                                     "-HOME_TEAM=17 -AWAY_TEAM=2 --out " + dir.path);
    ASSERT_EQ(r.status, 0) << r.out;
    int measured = 0;
    for (int tick : ticks) {
        char name[32];
        std::snprintf(name, sizeof name, "/tick-%05d", tick);
        const std::vector<uint8_t> rgb = readAll(dir.path + name + ".rgb"), rec = readAll(dir.path + name + ".rec");
        ASSERT_EQ(rgb.size(), (size_t)W * H * 3);
        ASSERT_EQ(rec.size(), sizeof(MatchSceneRecord));
        MatchSceneRecord s;
        BER_readSceneRecord(rec.data(), &s);
        // Only the broadcast gantry's frames (its eye stands 3000 out, 1600 up).
        if (std::fabs(s.camera[0] - 3000.0f) > 60.0f || std::fabs(s.camera[1] - 1600.0f) > 60.0f)
            continue;
        // A ball off the pitch is out of play: the camera waits at the line.
        if (std::fabs(s.ball[0]) > s.pitchCorners[0] + 48 || std::fabs(s.ball[2]) > s.pitchCorners[2] + 48)
            continue;
        float ball[3];
        project(s, s.ball, ball);
        EXPECT_TRUE(std::fabs(ball[0] - W / 2) < 160 && std::fabs(ball[1] - H / 2) < 100)
            << "tick " << tick << ": the ball at " << ball[0] << ", " << ball[1];
        // The outfield player nearest the ball with nobody within 160 of him.
        int best = -1;
        float bestDistance = 1e30f;
        for (int i = 0; i < 22; i++) {
            const SceneObject &o = s.objects[i];
            if (!o.present || o.keeper)
                continue;
            bool clear = true;
            for (int j = 0; j < BER_OBJECTS && clear; j++)
                clear = j == i || !s.objects[j].present ||
                        std::hypot(s.objects[j].x - o.x, s.objects[j].z - o.z) > 160.0f;
            const float d = std::hypot(o.x - s.ball[0], o.z - s.ball[2]);
            if (clear && d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        if (best < 0)
            continue;
        const int height = drawnHeight(s, rgb, s.objects[best].x, s.objects[best].z);
        if (height == 0)
            continue;
        EXPECT_GE(height, 25) << "tick " << tick << ", player " << best;
        EXPECT_LE(height, 40) << "tick " << tick << ", player " << best;
        measured++;
    }
    EXPECT_GE(measured, 3);
    RLIB_purge();
}

// The clock and score panel (bottom middle, 251x48 at 180,432) looks the same
// in the rain and at night as on a clear day: the rain's fog does not reach
// it (it once faded the panel almost to the fog's grey).
TEST(MatchShotView, ClockPanelKeepsItsColoursInTheRainAndAtNight)
{
    TempDir dir;
    const char *weathers[] = {"", "--rain", "--night --rain"};
    std::vector<uint8_t> shots[3];
    for (int i = 0; i < 3; i++) {
        const std::string out = dir.path + "/" + std::to_string(i);
        ToolRun r = runTool("matchshot", std::string("--driver soft --view 0 --ticks 700 --raw --score 2-1 ") +
                                             weathers[i] + " --out " + out);
        ASSERT_EQ(r.status, 0) << r.out;
        shots[i] = readAll(out + "/tick-00700.rgb");
        ASSERT_EQ(shots[i].size(), (size_t)W * H * 3);
    }
    for (int i = 1; i < 3; i++) {
        long sum = 0, n = 0;
        for (int y = 436; y < 477; y++)
            for (int x = 190; x < 420; x++)
                for (int c = 0; c < 3; c++, n++)
                    sum += std::abs(shots[i][3 * ((size_t)y * W + x) + c] - shots[0][3 * ((size_t)y * W + x) + c]);
        EXPECT_LT((double)sum / n, 10.0) << weathers[i];
    }
}
