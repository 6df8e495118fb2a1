// matchshot: the renderer's step orders on a headless match, the pitch
// lines in a real frame of a running match, the drivers against each other,
// and a replay frame drawn from the ring.
#include "../toolrun.h"
#include "../../tempdir.h"
#include "shotframe.h"

#include "render/ber.h"
#include "scene3d/rlib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {


TEST(MatchShot, AnswersHelpAndRefusesBadOptions)
{
    ToolRun help = runTool("matchshot", "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: matchshot"), std::string::npos);
    for (const char *bad : {"--driver vga", "--ticks 0", "--ticks 3,x", "--eye 1,2", "--view 25", "--size 10x10",
                            "--eye 0,1,2", "--eye 1e9,0,0 --at 0,0,0", "--ticks 10 --replay 20", "--frobnicate",
                            "--transition 6", "--transition x"})
        EXPECT_EQ(runTool("matchshot", bad).status, 2) << bad;
}

// The build, frame and free steps in their order, from a headless match.
TEST(MatchShot, TraceShowsTheStepOrders)
{
    TempDir dir;
    ToolRun r = runTool("matchshot", "--driver null --ticks 2 --trace --out " + dir.path);
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<std::string> want;
    for (int table = 0; table < 3; table++)
        for (int i = 0; i < BER_stepCount(table); i++)
            want.push_back(std::string("ber: ") + BER_stepName(table, i) + "\n");
    // Build, then two frames, then the free order.
    std::vector<std::string> order;
    for (int i = 0; i < BER_stepCount(0); i++)
        order.push_back(want[i]);
    for (int frame = 0; frame < 2; frame++)
        for (int i = 0; i < BER_stepCount(2); i++)
            order.push_back(want[BER_stepCount(0) + BER_stepCount(1) + i]);
    for (int i = 0; i < BER_stepCount(1); i++)
        order.push_back(want[BER_stepCount(0) + i]);
    size_t at = 0;
    for (const std::string &line : order) {
        size_t found = r.out.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing in order: " << line << r.out;
        at = found + line.size();
    }
    EXPECT_NE(r.out.find("ber: BER_initPitchLines\nber: BER_buildPlayers\n"), std::string::npos);
    EXPECT_NE(r.out.find("ber: RLIB_sharebuffers\nber: BER_initRain\n"), std::string::npos);
    // The first frame draws no clock, radar, mark or caption; the second does.
    const size_t first = r.out.find("ber: RLIB_endframe");
    EXPECT_EQ(r.out.substr(0, first).find("clock, radar"), std::string::npos);
    EXPECT_NE(r.out.find("clock, radar", first), std::string::npos);
}

struct Frame {
    std::vector<uint8_t> rgb;
    MatchSceneRecord rec;
    bool bright(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= 640 || y >= 480)
            return false;
        const uint8_t *p = &rgb[3 * ((size_t)y * 640 + x)];
        return p[0] > 150 && p[1] > 150 && p[2] > 150;
    }
    // Bright within r pixels.
    bool near(int x, int y, int r = 2) const
    {
        for (int dy = -r; dy <= r; dy++)
            for (int dx = -r; dx <= r; dx++)
                if (bright(x + dx, y + dy))
                    return true;
        return false;
    }
};

bool shoot(const std::string &driver, const std::string &dir, Frame &f, std::string &out)
{
    ToolRun r = runTool("matchshot", "--driver " + driver + " --eye 0,1800,-3600 --at 0,0,0 --ticks 60 --raw "
                                                             "--records --out " + dir);
    out = r.out;
    if (r.status != 0)
        return false;
    f.rgb = readAll(dir + "/tick-00060.rgb");
    std::vector<uint8_t> rec = readAll(dir + "/tick-00060.rec");
    if (f.rgb.size() != 640 * 480 * 3 || rec.size() != sizeof(MatchSceneRecord))
        return false;
    BER_readSceneRecord(rec.data(), &f.rec);
    return true;
}


TEST(MatchShot, SoftDriverDrawsWhitePitchLines)
{
    TempDir dir;
    Frame f;
    std::string out;
    ASSERT_TRUE(shoot("soft", dir.path, f, out)) << out;
    const MatchSceneRecord &s = f.rec;
    EXPECT_FLOAT_EQ(s.camera[1], 1800.0f);
    const float hw = s.landmarks[BER_LM_WIDTH] / 2, hl = s.landmarks[BER_LM_LENGTH] / 2;
    const float r = s.landmarks[BER_LM_CIRCLE_RADIUS];
    const float points[][3] = {{0, 0, 0}, {hw * 0.5f, 0, 0}, {-hw * 0.3f, 0, 0}, {hw, 0, hl}, {-hw, 0, hl}};
    for (const auto &p : points) {
        float sp[3];
        project(s, p, sp);
        EXPECT_TRUE(f.near((int)std::lround(sp[0]), (int)std::lround(sp[1])))
            << "(" << p[0] << ", " << p[2] << ") at " << sp[0] << ", " << sp[1];
    }
    // The centre circle is a closed ring: bright all the way round, dark
    // inside.
    for (int k = 0; k < 128; k++) {
        const float a = (float)k * 6.2831853f / 128;
        const float p[3] = {r * std::sin(a), 0, r * std::cos(a)};
        float sp[3];
        project(s, p, sp);
        EXPECT_TRUE(f.near((int)std::lround(sp[0]), (int)std::lround(sp[1]))) << "circle at step " << k;
    }
    const float inside[3] = {r * 0.5f, 0, r * 0.5f};
    float sp[3];
    project(s, inside, sp);
    EXPECT_FALSE(f.near((int)std::lround(sp[0]), (int)std::lround(sp[1]), 1));
    RLIB_purge();
}

TEST(MatchShot, GlDriverMatchesTheSoftDriver)
{
    TempDir softDir, glDir;
    Frame soft, gl;
    std::string out;
    ASSERT_TRUE(shoot("soft", softDir.path, soft, out)) << out;
    if (!shoot("gl", glDir.path, gl, out)) {
        if (std::getenv("CI"))
            FAIL() << out;
        GTEST_SKIP() << "no OpenGL context: " << out;
    }
    int differ = 0;
    for (size_t i = 0; i < soft.rgb.size(); i += 3) {
        int d = 0;
        for (int c = 0; c < 3; c++)
            d = std::max(d, std::abs((int)soft.rgb[i + c] - (int)gl.rgb[i + c]));
        differ += d > 8;
    }
    EXPECT_LT(differ, 640 * 480 / 200) << differ << " pixels differ";
}

// A frame of the soft driver with its scene record.
bool shootRaw(const std::string &dir, const std::string &args, Frame &f, std::string &out)
{
    ToolRun r = runTool("matchshot", "--driver soft " + args + " --ticks 60 --raw --records --out " + dir);
    out = r.out;
    if (r.status != 0)
        return false;
    f.rgb = readAll(dir + "/tick-00060.rgb");
    std::vector<uint8_t> rec = readAll(dir + "/tick-00060.rec");
    if (f.rgb.size() != 640 * 480 * 3 || rec.size() != sizeof(MatchSceneRecord))
        return false;
    BER_readSceneRecord(rec.data(), &f.rec);
    return true;
}

const uint8_t *pixel(const Frame &f, int x, int y)
{
    return &f.rgb[3 * ((size_t)y * 640 + x)];
}

// Median green of 20-pixel runs along a row (lines and figures left out):
// the light and dark bands of the stripes, and how often they alternate.
struct Bands {
    int lowest = 255, highest = 0, alternations = 0;
};
Bands bandsAlong(const Frame &f, int y)
{
    Bands b;
    std::vector<int> means;
    for (int x0 = 0; x0 + 20 <= 640; x0 += 20) {
        std::vector<int> g;
        for (int x = x0; x < x0 + 20; x++)
            g.push_back(pixel(f, x, y)[1]);
        std::nth_element(g.begin(), g.begin() + 10, g.end());
        means.push_back(g[10]);
        b.lowest = std::min(b.lowest, means.back());
        b.highest = std::max(b.highest, means.back());
    }
    const int mid = (b.lowest + b.highest) / 2;
    int side = 0;
    for (int m : means) {
        const int now = m > mid + 4 ? 1 : m < mid - 4 ? -1 : 0;
        if (now && side && now != side)
            b.alternations++;
        if (now)
            side = now;
    }
    return b;
}

// By day in clear weather: green over the lower third, in two greens that
// alternate in bands across the pitch; the lines stay white.
TEST(MatchShot, DayPitchIsGreenAndStriped)
{
    TempDir dir;
    Frame f;
    std::string out;
    ASSERT_TRUE(shootRaw(dir.path, "--view 0", f, out)) << out;
    int green = 0, total = 0;
    for (int y = 320; y < 480; y++)
        for (int x = 0; x < 640; x++, total++) {
            const uint8_t *p = pixel(f, x, y);
            green += p[1] > p[0] + 30 && p[1] > p[2] + 30;
        }
    EXPECT_GT(green, total * 8 / 10);
    const Bands b = bandsAlong(f, 400);
    EXPECT_GE(b.highest - b.lowest, 15);
    EXPECT_GE(b.alternations, 2);
}

// Looking across the pitch: between the far touchline's grass and the
// horizon stand the stands with their crowd, not the sky.
TEST(MatchShot, StandsAboveTheFarTouchline)
{
    TempDir dir;
    Frame f;
    std::string out;
    ASSERT_TRUE(shootRaw(dir.path, "--eye -2200,500,0 --at 1785,0,0", f, out)) << out;
    const float beyond[3] = {3600, 0, 0}, horizon[3] = {8000, 500, 0};
    float low[3], high[3];
    project(f.rec, beyond, low);
    project(f.rec, horizon, high);
    const int y0 = (int)high[1] + 2, y1 = (int)low[1] - 2;
    ASSERT_GT(y1 - y0, 5) << y0 << ".." << y1;
    uint32_t sky[3] = {};
    BER_getSkyColours(0, 0, sky);
    int skyLike = 0, total = 0;
    for (int y = std::max(y0, 0); y <= std::min(y1, 479); y++)
        for (int x = 160; x < 480; x++, total++) {
            const uint8_t *p = pixel(f, x, y);
            for (int k = 0; k < 3; k++) {
                int d = 0;
                for (int c = 0; c < 3; c++)
                    d = std::max(d, std::abs((int)p[c] - (int)((sky[k] >> (16 - 8 * c)) & 0xFF)));
                if (d < 40) {
                    skyLike++;
                    break;
                }
            }
        }
    EXPECT_LT(skyLike, total / 20) << skyLike << " of " << total << " pixels look like sky";
    RLIB_purge();
}

// At night in the rain: the sky is the clear colour of that light and the
// pitch has no stripes.
TEST(MatchShot, NightRainSkyAndNoStripes)
{
    TempDir dir;
    Frame f;
    std::string out;
    ASSERT_TRUE(shootRaw(dir.path, "--night --rain --eye 0,400,-2000 --at 0,600,3000", f, out)) << out;
    const uint8_t *sky = pixel(f, 320, 20);
    EXPECT_EQ(sky[0], 0x32);
    EXPECT_EQ(sky[1], 0x32);
    EXPECT_EQ(sky[2], 0x50);
    TempDir view0;
    ASSERT_TRUE(shootRaw(view0.path, "--night --rain --view 0", f, out)) << out;
    const Bands b = bandsAlong(f, 400);
    EXPECT_LT(b.highest - b.lowest, 10);
}

// A camera at a goal: the crossbar's middle is white, and the net shows
// behind the goal mouth.
TEST(MatchShot, GoalFrameAndNet)
{
    TempDir dir;
    Frame f;
    std::string out;
    ASSERT_TRUE(shootRaw(dir.path, "--eye 0,300,2100 --at 0,80,2756", f, out)) << out;
    const float *lm = f.rec.landmarks;
    const float hl = lm[BER_LM_LENGTH] / 2, bar = lm[BER_LM_GOAL_HEIGHT] + 5;
    for (float x : {0.0f, -100.0f, 150.0f}) {
        const float p[3] = {x, bar, hl};
        float sp[3];
        project(f.rec, p, sp);
        EXPECT_TRUE(f.near((int)std::lround(sp[0]), (int)std::lround(sp[1]), 1)) << x;
    }
    // The back of the net: bright cords among darker gaps.
    int bright = 0, dark = 0;
    const float back[3] = {0, bar / 2, hl + lm[BER_LM_NET_BOTTOM]};
    float sp[3];
    project(f.rec, back, sp);
    for (int dy = -20; dy <= 20; dy++)
        for (int dx = -60; dx <= 60; dx++) {
            const int x = (int)sp[0] + dx, y = (int)sp[1] + dy;
            (f.bright(x, y) ? bright : dark)++;
        }
    EXPECT_GT(bright, 20);
    EXPECT_GT(dark, bright);
    RLIB_purge();
}

// The ball at the kick-off, close up: its upper half (where the ground
// behind it lies beyond the halfway line) shows the ball's white or its
// dark panels, not the grass.
TEST(MatchShot, BallAtItsPlace)
{
    TempDir dir;
    Frame f;
    std::string out;
    ASSERT_TRUE(shootRaw(dir.path, "--eye 0,150,-300 --at 0,0,0", f, out)) << out;
    float sp[3];
    const float upper[3] = {f.rec.ball[0], f.rec.ball[1] + 5, f.rec.ball[2]};
    project(f.rec, upper, sp);
    const int x = (int)std::lround(sp[0]), y = (int)std::lround(sp[1]);
    ASSERT_TRUE(x >= 0 && x < 640 && y >= 0 && y < 480) << sp[0] << ", " << sp[1];
    const uint8_t *p = pixel(f, x, y);
    EXPECT_LT(std::abs((int)p[1] - (int)p[0]), 24) << (int)p[0] << " " << (int)p[1] << " " << (int)p[2];
    EXPECT_LT(std::abs((int)p[1] - (int)p[2]), 24);
    RLIB_purge();
}

// After tick 420 (play started at the kick-off), a replay 120 steps back shows
// the figures and the ball
// where the live frame of tick 300 had them.
TEST(MatchShot, ReplayFrameHoldsTheLivePositionsOfItsTick)
{
    TempDir dir;
    ToolRun r = runTool("matchshot", "--driver null --ticks 300,420 --replay 120 --records --out " + dir.path);
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<uint8_t> liveBytes = readAll(dir.path + "/tick-00300.rec");
    std::vector<uint8_t> replayBytes = readAll(dir.path + "/replay-00420.rec");
    ASSERT_EQ(liveBytes.size(), sizeof(MatchSceneRecord));
    ASSERT_EQ(replayBytes.size(), sizeof(MatchSceneRecord));
    MatchSceneRecord live, replay;
    BER_readSceneRecord(liveBytes.data(), &live);
    BER_readSceneRecord(replayBytes.data(), &replay);
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(replay.ball[i], live.ball[i], 1.0f) << "ball " << i;
    int moved = 0;
    for (int o = 0; o < BER_OBJECTS; o++) {
        if (!live.objects[o].present)
            continue;
        EXPECT_NEAR(replay.objects[o].x, live.objects[o].x, 1.0f) << "object " << o;
        EXPECT_NEAR(replay.objects[o].z, live.objects[o].z, 1.0f) << "object " << o;
    }
    std::vector<uint8_t> lastBytes = readAll(dir.path + "/tick-00420.rec");
    ASSERT_EQ(lastBytes.size(), sizeof(MatchSceneRecord));
    MatchSceneRecord last;
    BER_readSceneRecord(lastBytes.data(), &last);
    for (int o = 0; o < 22; o++)
        moved += std::fabs(last.objects[o].x - live.objects[o].x) > 1.0f;
    EXPECT_GT(moved, 0); // the two ticks are different moments of play
}

} // namespace

namespace {

// A colour's share of red, green and blue (lighting scales all three).
void chroma(uint32_t r, uint32_t g, uint32_t b, float out[3])
{
    const float sum = (float)(r + g + b) + 1.0f;
    out[0] = (float)r / sum;
    out[1] = (float)g / sum;
    out[2] = (float)b / sum;
}

float chromaDistance(const float a[3], const float b[3])
{
    return std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2]);
}

} // namespace

// The figures in their kits: every figure on screen shows, inside the box
// its feet and head project to, pixels of its own shirt's colour, nearer to
// it than to the other side's (the kit choice keeps the two apart).
TEST(MatchShot, FiguresWearTheirKits)
{
    TempDir dir;
    ToolRun r = runTool("matchshot", "--driver soft --view 0 --ticks 300 --raw --records -HOME_TEAM=17 -AWAY_TEAM=2 "
                                     "--out " + dir.path);
    ASSERT_EQ(r.status, 0) << r.out;
    Frame f;
    f.rgb = readAll(dir.path + "/tick-00300.rgb");
    std::vector<uint8_t> rec = readAll(dir.path + "/tick-00300.rec");
    ASSERT_EQ(f.rgb.size(), 640u * 480u * 3u);
    ASSERT_EQ(rec.size(), sizeof(MatchSceneRecord));
    BER_readSceneRecord(rec.data(), &f.rec);
    const MatchSceneRecord &s = f.rec;
    float shirts[BER_KITS][3];
    for (int k = 0; k < BER_KITS; k++) {
        const uint32_t c = BER_getKitColour(s.kits[k].colourIndex);
        chroma(c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF, shirts[k]);
    }
    ASSERT_GT(chromaDistance(shirts[BER_KIT_HOME], shirts[BER_KIT_AWAY]), 0.2f);
    int checked = 0;
    for (int i = 0; i < 22; i++) {
        const SceneObject &o = s.objects[i];
        if (!o.present || !o.word292 || o.keeper)
            continue;
        const float feet[3] = {o.x, o.y, o.z}, head[3] = {o.x, o.y + 90, o.z};
        float a[3], b[3];
        project(s, feet, a);
        project(s, head, b);
        const int height = (int)std::lround(a[1] - b[1]);
        const int x0 = (int)std::lround(a[0]) - height / 3, x1 = (int)std::lround(a[0]) + height / 3;
        const int y0 = (int)std::lround(b[1]), y1 = (int)std::lround(a[1]);
        if (height < 12 || x0 < 0 || x1 >= 640 || y0 < 0 || y1 >= 480)
            continue;
        const float *own = shirts[o.kind], *other = shirts[o.kind < 2 ? BER_KIT_AWAY : BER_KIT_HOME];
        int match = 0;
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++) {
                const uint8_t *p = pixel(f, x, y);
                float c[3];
                chroma(p[0], p[1], p[2], c);
                if (p[0] + p[1] + p[2] > 60 && chromaDistance(c, own) < 0.08f &&
                    chromaDistance(c, own) < chromaDistance(c, other))
                    match++;
            }
        EXPECT_GE(match, 3) << "figure " << i << " at " << a[0] << ", " << a[1] << " (" << height << " pixels)";
        checked++;
    }
    EXPECT_GE(checked, 6);
    RLIB_purge();
}

// The score caption (popup 18) is filled as the director fills it: the score
// of --score shows in its box, so the box differs from a 0-0 one there and
// nowhere above it; in the rain the box looks as by clear weather.
TEST(MatchShot, ScoreCaptionShowsTheScoreGivenInAnyWeather)
{
    TempDir dir;
    std::vector<uint8_t> shot[2];
    const char *scores[2] = {"0-0", "3-1"};
    for (int i = 0; i < 2; i++) {
        const std::string out = dir.path + "/" + std::to_string(i);
        ToolRun r = runTool("matchshot", std::string("--driver soft --view 0 --ticks 100 --raw --popup 18 --score ") +
                                             scores[i] + " --out " + out);
        ASSERT_EQ(r.status, 0) << r.out;
        shot[i] = readAll(out + "/tick-00100.rgb");
        ASSERT_EQ(shot[i].size(), 640u * 480u * 3u);
    }
    // The box sits in the lowest fifth of the frame.
    auto differing = [&](int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = 0; x < 640; x++)
                for (int c = 0; c < 3; c++)
                    if (std::abs(shot[0][(y * 640 + x) * 3 + c] - shot[1][(y * 640 + x) * 3 + c]) > 24) {
                        n++;
                        break;
                    }
        return n;
    };
    EXPECT_GT(differing(384, 480), 20);
    EXPECT_EQ(differing(0, 384), 0);

    // In the rain the panel keeps its colours: the fog the scenes are drawn
    // with does not reach it (its top bar, rows 404-419, as by clear weather).
    const std::string out = dir.path + "/rain";
    ToolRun r = runTool("matchshot", "--driver soft --view 0 --ticks 100 --raw --popup 18 --score 0-0 --rain --out " + out);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<uint8_t> rain = readAll(out + "/tick-00100.rgb");
    ASSERT_EQ(rain.size(), shot[0].size());
    long sum = 0, n = 0;
    for (int y = 404; y < 420; y++)
        for (int x = 140; x < 500; x++)
            for (int c = 0; c < 3; c++, n++)
                sum += std::abs(rain[(y * 640 + x) * 3 + c] - shot[0][(y * 640 + x) * 3 + c]);
    EXPECT_LT((double)sum / n, 8.0);
}
