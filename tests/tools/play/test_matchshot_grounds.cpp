// matchshot at every ground: the five grounds of the options screen by day
// and at night, measured in fixed parts of the picture (grass on the
// pitch, the end stand behind the goal, the crossbar), each ground unlike
// the others, the OpenGL driver against the software one; a ground whose
// files are missing; the stadium at a goal (the benches move, the flags
// wave in the home side's colours).
#include "../toolrun.h"
#include "../../tempdir.h"
#include "shotframe.h"

#include "render/ber.h"
#include "scene3d/rlib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

struct Shot {
    std::vector<uint8_t> rgb;
    MatchSceneRecord rec;
    std::string out;
    const uint8_t *at(int x, int y) const { return &rgb[3 * ((size_t)y * 640 + (size_t)x)]; }
};

// Frames of one matchshot run (the ticks asked for) with their scene
// records; false when the run failed.
bool shootTicks(const std::string &args, const std::vector<int> &ticks, std::vector<Shot> &shots)
{
    TempDir dir;
    std::string list;
    for (int t : ticks)
        list += (list.empty() ? "" : ",") + std::to_string(t);
    ToolRun r = runTool("matchshot", args + " --ticks " + list + " --raw --records --out " + dir.path);
    shots.assign(ticks.size(), Shot{});
    for (Shot &s : shots)
        s.out = r.out;
    if (r.status != 0)
        return false;
    for (size_t i = 0; i < ticks.size(); i++) {
        char name[32];
        std::snprintf(name, sizeof name, "/tick-%05d", ticks[i]);
        shots[i].rgb = readAll(dir.path + name + ".rgb");
        std::vector<uint8_t> rec = readAll(dir.path + name + ".rec");
        if (shots[i].rgb.size() != 640 * 480 * 3 || rec.size() != sizeof(MatchSceneRecord))
            return false;
        BER_readSceneRecord(rec.data(), &shots[i].rec);
    }
    return true;
}

bool shoot(const std::string &args, Shot &s, int tick = 60)
{
    std::vector<Shot> shots;
    const bool ok = shootTicks(args, {tick}, shots);
    s = shots[0];
    return ok;
}


// The screen box of world points (clipped to the picture).
struct Box {
    int x0 = 640, y0 = 480, x1 = -1, y1 = -1;
    int area() const { return x1 < x0 || y1 < y0 ? 0 : (x1 - x0 + 1) * (y1 - y0 + 1); }
};
Box boxOf(const MatchSceneRecord &s, const std::vector<std::array<float, 3>> &points)
{
    Box b;
    for (const auto &p : points) {
        float sp[3];
        project(s, p.data(), sp);
        b.x0 = std::min(b.x0, (int)sp[0]);
        b.y0 = std::min(b.y0, (int)sp[1]);
        b.x1 = std::max(b.x1, (int)sp[0]);
        b.y1 = std::max(b.y1, (int)sp[1]);
    }
    b.x0 = std::max(b.x0, 0), b.y0 = std::max(b.y0, 0);
    b.x1 = std::min(b.x1, 639), b.y1 = std::min(b.y1, 479);
    return b;
}

bool grassy(const uint8_t *p)
{
    return p[1] > p[0] + 15 && p[1] > p[2] + 10;
}

bool skyLike(const uint8_t *p, int night)
{
    uint32_t sky[3] = {};
    BER_getSkyColours(night, 0, sky);
    for (uint32_t c : sky) {
        int d = 0;
        for (int k = 0; k < 3; k++)
            d = std::max(d, std::abs((int)p[k] - (int)((c >> (16 - 8 * k)) & 0xFF)));
        if (d < (night ? 10 : 30))
            return true;
    }
    return false;
}

template <class F> float share(const Shot &s, const Box &b, F test)
{
    int hit = 0;
    for (int y = b.y0; y <= b.y1; y++)
        for (int x = b.x0; x <= b.x1; x++)
            hit += test(s.at(x, y)) ? 1 : 0;
    return b.area() ? (float)hit / (float)b.area() : 0.0f;
}

// The view from the halfway line toward the far goal, over it the end
// stand.
const char *const END_VIEW = "--eye 0,420,0 --at 0,200,2756";

struct Measure {
    float grass, stand, standGrass;
    bool crossbar;
};

Measure measure(const Shot &s, int night)
{
    Measure m{};
    const float *lm = s.rec.landmarks;
    const float hw = lm[BER_LM_WIDTH] / 2, hl = lm[BER_LM_LENGTH] / 2, bar = lm[BER_LM_GOAL_HEIGHT] + 5;
    const Box pitch = boxOf(s.rec, {{-hw * 0.4f, 0, hl * 0.35f}, {hw * 0.4f, 0, hl * 0.55f}});
    m.grass = share(s, pitch, grassy);
    // Every ground's end stand has tiers 1200 beyond the goal line from
    // just above the front wall to well up the rows.
    const Box stand = boxOf(s.rec, {{-hw * 0.6f, 150, hl + 1200}, {hw * 0.6f, 600, hl + 1200}});
    m.stand = share(s, stand, [&](const uint8_t *p) { return !skyLike(p, night) && !grassy(p); });
    m.standGrass = share(s, stand, grassy);
    float sp[3];
    const float middle[3] = {0, bar, hl};
    project(s.rec, middle, sp);
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++) {
            const uint8_t *p = s.at((int)sp[0] + dx, (int)sp[1] + dy);
            m.crossbar |= p[0] > 150 && p[1] > 150 && p[2] > 150;
        }
    return m;
}

// The options screen's grounds 0..4 and their stadium models.
const int GROUNDS[5][2] = {{0, 4}, {1, 8}, {2, 5}, {3, 6}, {4, 7}};

TEST(MatchShotGrounds, EveryGroundHasGrassStandsAndGoalsAndLooksItsOwn)
{
    std::map<int, Shot> day;
    for (int night = 0; night < 2; night++)
        for (const auto &g : GROUNDS) {
            Shot s;
            const std::string args = std::string("--driver soft ") + END_VIEW + (night ? " --night" : "") +
                                     " -OPTIONS/STADIUM=" + std::to_string(g[0]);
            ASSERT_TRUE(shoot(args, s)) << s.out;
            EXPECT_EQ(s.rec.stadiumModel, g[1]);
            EXPECT_EQ(s.out.find("cannot be drawn"), std::string::npos) << s.out;
            const Measure m = measure(s, night);
            const std::string what = "ground " + std::to_string(g[1]) + (night ? " at night" : " by day");
            EXPECT_GT(m.grass, 0.85f) << what;
            EXPECT_GT(m.stand, 0.8f) << what;
            EXPECT_LT(m.standGrass, 0.15f) << what;
            EXPECT_TRUE(m.crossbar) << what;
            if (!night)
                day[g[1]] = s;
        }
    // Grounds of their own shapes: every two differ in much of the picture
    // above the pitch (the stands, their roofs and lamps).
    for (auto a = day.begin(); a != day.end(); ++a)
        for (auto b = std::next(a); b != day.end(); ++b) {
            int differ = 0;
            for (int y = 0; y < 240; y++)
                for (int x = 0; x < 640; x++) {
                    int d = 0;
                    for (int k = 0; k < 3; k++)
                        d = std::max(d, std::abs((int)a->second.at(x, y)[k] - (int)b->second.at(x, y)[k]));
                    differ += d > 40;
                }
            EXPECT_GT(differ, 640 * 240 / 10) << "grounds " << a->first << " and " << b->first;
        }
    RLIB_purge();
}

TEST(MatchShotGrounds, GlDriverDrawsEveryGroundAsTheSoftOne)
{
    for (int night = 0; night < 2; night++)
        for (const auto &g : GROUNDS) {
            const std::string args = std::string(END_VIEW) + (night ? " --night" : "") +
                                     " -OPTIONS/STADIUM=" + std::to_string(g[0]);
            Shot soft, gl;
            ASSERT_TRUE(shoot("--driver soft " + args, soft)) << soft.out;
            if (!shoot("--driver gl " + args, gl)) {
                if (std::getenv("CI"))
                    FAIL() << gl.out;
                GTEST_SKIP() << "no OpenGL context: " << gl.out;
            }
            int differ = 0;
            for (size_t i = 0; i < soft.rgb.size(); i += 3) {
                int d = 0;
                for (int c = 0; c < 3; c++)
                    d = std::max(d, std::abs((int)soft.rgb[i + c] - (int)gl.rgb[i + c]));
                differ += d > 8;
            }
            EXPECT_LT(differ, 640 * 480 / 200) << "ground " << g[1] << (night ? " at night: " : " by day: ") << differ
                                               << " pixels differ";
        }
}

// A ground with no files: the first ground is drawn, and the missing
// archive is named on the alert channel once.
TEST(MatchShotGrounds, MissingGroundFallsBackAndSaysWhichFile)
{
    Shot s;
    ASSERT_TRUE(shoot(std::string("--driver soft ") + END_VIEW + " -STADIUM_MODEL=13", s)) << s.out;
    EXPECT_EQ(s.rec.stadiumModel, 4);
    const std::string line = "Stadium 13 cannot be drawn: data\\enviro\\13cd_s.big is missing or damaged; "
                             "stadium 4 is drawn instead";
    const size_t at = s.out.find(line);
    EXPECT_NE(at, std::string::npos) << s.out;
    EXPECT_EQ(s.out.find(line, at + 1), std::string::npos) << "named more than once";
    const Measure m = measure(s, 0);
    EXPECT_GT(m.grass, 0.85f);
    EXPECT_GT(m.stand, 0.8f);
    RLIB_purge();
}

// A colour's share of red, green and blue.
void chroma(int r, int g, int b, float out[3])
{
    const float sum = (float)(r + g + b) + 1.0f;
    out[0] = (float)r / sum, out[1] = (float)g / sum, out[2] = (float)b / sum;
}

// A goal of the home side: the benches react (two frames a few steps apart
// differ where they sit) and the flags behind the home goal wave in the
// home side's colours.
TEST(MatchShotGrounds, GoalMovesTheStadiumAndFlagsShowTheHomeColours)
{
    // The home bench on the -x touchline, seen from the pitch.
    const std::string bench = "--eye -600,200,-700 --at -2200,60,-700";
    auto changed = [](const Shot &a, const Shot &b) {
        int n = 0;
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++) {
                int d = 0;
                for (int c = 0; c < 3; c++)
                    d = std::max(d, std::abs((int)a.at(x, y)[c] - (int)b.at(x, y)[c]));
                n += d > 40;
            }
        return n;
    };
    std::vector<Shot> goal, quiet;
    ASSERT_TRUE(shootTicks("--driver soft --goal " + bench, {60, 66}, goal)) << goal[0].out;
    ASSERT_TRUE(shootTicks("--driver soft " + bench, {60, 66}, quiet)) << quiet[0].out;
    // The benches jump and wave where, without a goal, only their idle
    // runs (and the crowd's slow animation) move.
    const int moved = changed(goal[0], goal[1]), idle = changed(quiet[0], quiet[1]);
    EXPECT_GT(moved, 300) << "the stadium did not move";
    EXPECT_GT(moved, idle + 200) << moved << " against " << idle;
    // Frames of the goal run differ from the quiet run's at the benches.
    EXPECT_GT(changed(goal[1], quiet[1]), 100);

    // The flags behind the home goal (-z), close up: each flag holder's
    // flag shows the home shirt's colour, not grey.
    Shot f;
    ASSERT_TRUE(shoot("--driver soft --goal --eye 0,400,-2300 --at 0,330,-3700 -HOME_TEAM=17 -AWAY_TEAM=2", f))
        << f.out;
    const uint32_t home = BER_getKitColour(f.rec.kits[BER_KIT_HOME].colourIndex);
    float want[3];
    chroma(home >> 16 & 0xFF, home >> 8 & 0xFF, home & 0xFF, want);
    const float *lm = f.rec.landmarks;
    const float hl = lm[BER_LM_LENGTH] / 2;
    int flagsSeen = 0, flagsInColour = 0;
    for (int k = -3; k <= 3; k++) {
        // Where the layout puts the holders: the second tier of the end stand
        // (every ground's tiers are at least 200 deep and 110 high).
        float sp[3];
        float top[3] = {(float)k * 330, 0, 0};
        // The holder stands 1.4 tiers deep behind the stand's front; search
        // a window round the flag's height over a range of depths.
        int best = 0;
        for (float depth : {900.0f, 960.0f, 1020.0f, 1080.0f, 1140.0f}) {
            top[1] = 330, top[2] = -(hl + depth);
            project(f.rec, top, sp);
            int hits = 0;
            for (int dy = -8; dy <= 8; dy++)
                for (int dx = -14; dx <= 14; dx++) {
                    const int x = (int)sp[0] + dx, y = (int)sp[1] + dy;
                    if (x < 0 || y < 0 || x >= 640 || y >= 480)
                        continue;
                    const uint8_t *p = f.at(x, y);
                    float c[3];
                    chroma(p[0], p[1], p[2], c);
                    const float dist = std::fabs(c[0] - want[0]) + std::fabs(c[1] - want[1]) + std::fabs(c[2] - want[2]);
                    const int spread = std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
                    hits += dist < 0.1f && spread > 50;
                }
            best = std::max(best, hits);
        }
        if (sp[0] >= 0 && sp[0] < 640)
            flagsSeen++;
        flagsInColour += best >= 4;
    }
    EXPECT_GE(flagsSeen, 5);
    EXPECT_GE(flagsInColour, flagsSeen - 1) << "flags in the home colours";
    RLIB_purge();
}

} // namespace
