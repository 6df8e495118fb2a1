// fescript: the real front end run from a script, headless: the background
// screen and the gallery as pictures, the pointer moved by a mouse event,
// the German texts, the same pictures on every run and from both drivers,
// the button page walked by keys and mouse, and an unmet expectation
// failing the run.
#include "../toolrun.h"
#include "../../tempdir.h"

#include "tools/common/pngfile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

const std::string script = std::string(KAVO_SOURCE_DIR) + "/tests/fixtures/frontend/gallery.fes";

std::vector<uint8_t> readAll(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    bool read(const std::string &path) { return TOOL_readPng(path.c_str(), width, height, rgb); }
    uint32_t at(int x, int y) const
    {
        const uint8_t *p = &rgb[((size_t)y * width + x) * 3];
        return (uint32_t)p[0] << 16 | p[1] << 8 | p[2];
    }
};

// The gallery's pictures into dir. The game's lock file and user folder
// are the test's own, so that runs beside other tests do not meet.
ToolRun gallery(const TempDir &dir, const std::string &more = "")
{
    static TempDir home;
    setenv("XDG_RUNTIME_DIR", home.path.c_str(), 1);
    setenv("XDG_DATA_HOME", home.path.c_str(), 1);
    // The background alone first: the game itself opens with the logo.
    return runTool("fescript", script + " --shots " + dir.path + " FE_SCREEN=backgnd " + more);
}

TEST(FeScript, AnswersHelpAndRefusesBadOptions)
{
    ToolRun help = runTool("fescript", "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: fescript"), std::string::npos);
    for (const char *bad : {"", "x.fes --driver vga", "--frobnicate x.fes"})
        EXPECT_EQ(runTool("fescript", bad).status, 2) << bad;
}

TEST(FeScript, BackgroundAndGalleryPictures)
{
    TempDir dir;
    ToolRun r = gallery(dir);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("screen backgnd"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("screen gallery"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("cursor at 200,150"), std::string::npos) << "the pointer's top left follows the mouse\n"
                                                                   << r.out;
    Picture back, shown;
    ASSERT_TRUE(back.read(dir / "backgnd.png"));
    ASSERT_TRUE(shown.read(dir / "gallery.png"));
    EXPECT_EQ(back.width, 640);
    EXPECT_EQ(back.height, 480);
    // The backdrop's gradient: its top colour at the top, its bottom colour
    // at the foot (in the front end's 16-bit mode, dithered).
    auto near = [](uint32_t a, uint32_t b) {
        for (int shift : {0, 8, 16})
            if (std::abs((int)(a >> shift & 0xFF) - (int)(b >> shift & 0xFF)) > 12)
                return false;
        return true;
    };
    EXPECT_PRED2(near, back.at(4, 2), 0x182A46u);
    EXPECT_PRED2(near, back.at(4, 477), 0x00497Cu);
    EXPECT_NE(back.rgb, shown.rgb);

    // The same script gives the same pictures.
    TempDir again;
    ASSERT_EQ(gallery(again).status, 0);
    for (const char *name : {"backgnd.png", "gallery.png", "gallery-pointer.png"})
        EXPECT_EQ(readAll(dir / name), readAll(again / name)) << name;

    // In German the texts change.
    TempDir german;
    ASSERT_EQ(gallery(german, "LANGUAGE_ID=3").status, 0);
    EXPECT_EQ(readAll(dir / "backgnd.png"), readAll(german / "backgnd.png"));
    EXPECT_NE(readAll(dir / "gallery.png"), readAll(german / "gallery.png"));
}

TEST(FeScript, AnUnmetExpectationFailsTheRun)
{
    TempDir dir;
    // A shot is a file in the shots folder: never above it or in another.
    const std::string escape = "escape-" + std::to_string(getpid());
    dir.write("bad.fes", "frames 2\nexpect screen nowhere\nexpect focus ABCD\nwobble\nshot ../" + escape +
                             "\nshot /tmp/" + escape + "\n");
    setenv("XDG_RUNTIME_DIR", dir.path.c_str(), 1);
    setenv("XDG_DATA_HOME", dir.path.c_str(), 1);
    ToolRun r = runTool("fescript", dir / "bad.fes" + " --driver null --shots " + dir.path + "/shots FE_SCREEN=backgnd");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("line 2: expected screen nowhere, the screen is backgnd"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("line 3: expected the focus on ABCD"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("line 4: unknown command"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("line 5: a shot's name is a file name, without a folder"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("line 6: a shot's name is a file name, without a folder"), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/" + escape + ".png"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/" + escape + ".png"));
}

// The trace lines "[frame N] WHAT ..." of a run, as (N, the rest).
std::vector<std::pair<int, std::string>> traced(const std::string &out)
{
    std::vector<std::pair<int, std::string>> lines;
    size_t at = 0;
    while ((at = out.find("  [frame ", at)) != std::string::npos) {
        const size_t close = out.find("] ", at);
        const size_t end = out.find('\n', at);
        if (close == std::string::npos || end == std::string::npos)
            break;
        lines.emplace_back(std::atoi(out.c_str() + at + 9), out.substr(close + 2, end - close - 2));
        at = end;
    }
    return lines;
}

// The button page walked by the keys, the mouse and the pad to the same
// button, each step of the focus with the move sound; the select sound once
// for each release; the navbar's forward button turning the page a tick
// after its sound, by Return, a click and the pad; the pressed button drawn
// pressed.
TEST(FeScript, TheButtonPageWalk)
{
    TempDir dir;
    static TempDir home;
    setenv("XDG_RUNTIME_DIR", home.path.c_str(), 1);
    setenv("XDG_DATA_HOME", home.path.c_str(), 1);
    const std::string walk = std::string(KAVO_SOURCE_DIR) + "/tests/fixtures/frontend/buttons.fes";
    ToolRun r = runTool("fescript", walk + " --trace --shots " + dir.path);
    ASSERT_EQ(r.status, 0) << r.out;
    const auto lines = traced(r.out);
    std::vector<std::string> focus;
    int moves = 0, selects = 0, forwards = 0;
    for (size_t i = 0; i < lines.size(); i++) {
        const auto &[frame, what] = lines[i];
        if (what.rfind("focus ", 0) == 0 && what != "focus 0")
            focus.push_back(what.substr(6));
        moves += what == "sound 4";
        selects += what == "sound 1";
        if (what == "sound 3") {
            forwards++;
            ASSERT_LT(i + 1, lines.size());
            EXPECT_EQ(lines[i + 1].first, frame + 1) << "the page turns on the next tick";
            EXPECT_EQ(lines[i + 1].second.rfind("screen ", 0), 0u) << lines[i + 1].second;
        }
    }
    // Keys, mouse, Return forward, click forward (the first page's FRWD is
    // under the pointer, as is the buttons' page's after the pad's forward),
    // then the pad (Up from FRWD first looks up its own column, the
    // right one).
    const std::vector<std::string> want = {"BTC1", "BTC2", "BTC3", "BTR1", "BTC1", "BTC2", "BTC3",
                                           "BTR1", "FRWD", "LESS", "FRWD", "BTR2", "BTC2", "BTC1",
                                           "BTC2", "BTC3", "BTR1"};
    EXPECT_EQ(focus, want) << r.out;
    EXPECT_EQ(moves, 15) << "every move but the pages' first focus sounds\n" << r.out;
    EXPECT_EQ(selects, 3) << "Return's release, the click and the pad's A\n" << r.out;
    EXPECT_EQ(forwards, 3) << r.out;

    Picture focused, pressed;
    ASSERT_TRUE(focused.read(dir / "buttons-focused.png"));
    ASSERT_TRUE(pressed.read(dir / "buttons-pressed.png"));
    int changed = 0;
    for (int y = 188; y < 220; y++)
        for (int x = 240; x < 400; x++)
            changed += focused.at(x, y) != pressed.at(x, y);
    EXPECT_GT(changed, 1000) << "Kick-off drawn pressed";
    for (int y = 100; y < 132; y++)
        for (int x = 40; x < 200; x++)
            ASSERT_EQ(focused.at(x, y), pressed.at(x, y)) << "Play is as it was at " << x << "," << y;
}

// The OpenGL driver (Mesa through SDL's offscreen video driver) draws the
// gallery as the software driver does, by rendershot's measure: at most
// 0.5% of the pixels differ by more than 8 in a channel.
TEST(FeScript, TheGlDriverDrawsTheGalleryAsTheSoftwareDriver)
{
    TempDir soft, gl;
    ASSERT_EQ(gallery(soft).status, 0);
    ToolRun r = gallery(gl, "--driver gl");
    if (r.status != 0 && !std::getenv("CI")) {
        // The reason is the run's last words.
        const size_t end = r.out.find_last_not_of('\n');
        const size_t from = end == std::string::npos ? 0 : r.out.rfind('\n', end);
        GTEST_SKIP() << "no OpenGL context here (SDL's offscreen video on EGL): "
                     << r.out.substr(from == std::string::npos ? 0 : from + 1);
    }
    ASSERT_EQ(r.status, 0) << r.out;
    for (const char *name : {"backgnd.png", "gallery.png", "gallery-pointer.png"}) {
        Picture a, b;
        ASSERT_TRUE(a.read(soft / name));
        ASSERT_TRUE(b.read(gl / name));
        ASSERT_EQ(a.rgb.size(), b.rgb.size());
        size_t differ = 0;
        for (size_t i = 0; i < a.rgb.size(); i += 3) {
            bool off = false;
            for (int c = 0; c < 3; c++)
                off = off || std::abs((int)a.rgb[i + c] - (int)b.rgb[i + c]) > 8;
            differ += off;
        }
        EXPECT_LE(differ * 200, a.rgb.size() / 3) << name << ": " << differ << " pixels differ";
    }
}

// The player preview's page: the footballer of team 11 in his home kit
// (its shirt colour, kit colour 10) inside the player host, on the
// preview's first frame and its 120th; the OpenGL driver draws him as the
// software driver does.
TEST(FeScript, ThePlayerPreviewPage)
{
    static TempDir home;
    setenv("XDG_RUNTIME_DIR", home.path.c_str(), 1);
    setenv("XDG_DATA_HOME", home.path.c_str(), 1);
    const std::string page = std::string(KAVO_SOURCE_DIR) + "/tests/fixtures/frontend/kit.fes";
    TempDir soft, gl;
    ToolRun r = runTool("fescript", page + " --shots " + soft.path + " FE_SCREEN=galkit");
    ASSERT_EQ(r.status, 0) << r.out;
    const uint32_t shirt = 0x349A27;
    auto nearShirt = [&](uint32_t c) {
        int d = 0;
        for (int shift : {16, 8, 0})
            d += std::abs((int)(c >> shift & 255) - (int)(shirt >> shift & 255));
        return d < 80;
    };
    // PLY1: x 124..365, y 44..419; nothing of the figure outside it.
    for (const char *name : {"kit-001.png", "kit-120.png"}) {
        Picture p;
        ASSERT_TRUE(p.read(soft / name));
        int inside = 0, outside = 0;
        for (int y = 0; y < p.height; y++)
            for (int x = 0; x < p.width; x++) {
                const bool in = x >= 124 && x < 366 && y >= 44 && y < 420;
                (in ? inside : outside) += nearShirt(p.at(x, y));
            }
        EXPECT_GT(inside, 800) << name;
        EXPECT_EQ(outside, 0) << name;
    }
    r = runTool("fescript", page + " --driver gl --shots " + gl.path + " FE_SCREEN=galkit");
    if (r.status != 0 && !std::getenv("CI"))
        GTEST_SKIP() << "no OpenGL context here (SDL's offscreen video on EGL)";
    ASSERT_EQ(r.status, 0) << r.out;
    for (const char *name : {"kit-001.png", "kit-120.png"}) {
        Picture a, b;
        ASSERT_TRUE(a.read(soft / name));
        ASSERT_TRUE(b.read(gl / name));
        ASSERT_EQ(a.rgb.size(), b.rgb.size());
        size_t differ = 0;
        for (size_t i = 0; i < a.rgb.size(); i += 3) {
            bool off = false;
            for (int c = 0; c < 3; c++)
                off = off || std::abs((int)a.rgb[i + c] - (int)b.rgb[i + c]) > 8;
            differ += off;
        }
        EXPECT_LE(differ * 100, a.rgb.size() / 3) << name << ": " << differ << " pixels differ";
    }
}

} // namespace

// The football data page: Down in the league list refills the team list
// and changes the badge; Down in the team list changes the flag and the
// formation; Right on the tree eases it one column over: part way after 6
// frames, there after 16, still after 26.
TEST(FeScript, TheFootballDataPage)
{
    static TempDir home;
    setenv("XDG_RUNTIME_DIR", home.path.c_str(), 1);
    setenv("XDG_DATA_HOME", home.path.c_str(), 1);
    TempDir dir;
    const std::string page = std::string(KAVO_SOURCE_DIR) + "/tests/fixtures/frontend/teams.fes";
    ToolRun r = runTool("fescript", page + " --trace --shots " + dir.path + " FE_SCREEN=galteams");
    ASSERT_EQ(r.status, 0) << r.out;
    // The selections as traced: the first league's first team, the second
    // league's first team, then its second team; markers on the pitch.
    std::vector<std::string> shown;
    size_t at = 0;
    while ((at = r.out.find("  league ", at)) != std::string::npos) {
        const size_t end = r.out.find(',', at);
        const std::string line = r.out.substr(at + 2, end - at - 2);
        if (shown.empty() || shown.back() != line)
            shown.push_back(line);
        EXPECT_EQ(r.out.compare(end, 23, ", formation 12 items\n  "), 0) << r.out.substr(at, 60);
        at = end;
    }
    ASSERT_EQ(shown.size(), 3u) << r.out;
    EXPECT_EQ(shown[0].substr(0, 10), "league 13 ");
    EXPECT_EQ(shown[1].substr(0, 10), "league 19 ");
    EXPECT_EQ(shown[2].substr(0, 10), "league 19 ");
    EXPECT_NE(shown[1], shown[2]);

    std::map<std::string, Picture> p;
    for (const char *name : {"teams-start", "teams-league2", "teams-team2", "teams-tree-half", "teams-tree-done",
                             "teams-tree-still"})
        ASSERT_TRUE(p[name].read(dir / (std::string(name) + ".png"))) << name;
    auto differ = [&](const char *a, const char *b, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                n += p[a].at(x, y) != p[b].at(x, y);
        return n;
    };
    // Badge (24, 204), team list (256, 64), flag (256, 208), field (460, 64),
    // tree (24, 280).
    EXPECT_GT(differ("teams-start", "teams-league2", 24, 204, 56, 236), 50) << "the badge follows the league";
    EXPECT_GT(differ("teams-start", "teams-league2", 256, 64, 426, 192), 500) << "the team list is refilled";
    EXPECT_EQ(differ("teams-league2", "teams-team2", 24, 204, 56, 236), 0);
    EXPECT_GT(differ("teams-league2", "teams-team2", 256, 208, 288, 232), 50) << "the flag follows the team";
    // The formation follows the team through the trace above: two generated
    // sides may well play the same formation, so the field's pixels need not
    // change between them.
    // The pitch is green under the markers.
    int green = 0;
    for (int y = 64; y < 264; y++)
        for (int x = 460; x < 610; x++) {
            const uint32_t c = p["teams-team2"].at(x, y);
            green += (c >> 8 & 255) > (c >> 16 & 255) + 40 && (c >> 8 & 255) > (c & 255) + 40;
        }
    EXPECT_GT(green, 150 * 200 / 2);
    EXPECT_GT(differ("teams-team2", "teams-tree-half", 24, 280, 264, 460), 500) << "the tree moves";
    EXPECT_GT(differ("teams-tree-half", "teams-tree-done", 24, 280, 264, 460), 500) << "part way at 6 frames";
    EXPECT_EQ(differ("teams-tree-done", "teams-tree-still", 0, 0, 640, 480), 0) << "there at 16 frames";
}

// The screen helpers' page: the slider dragged past its end shows the
// list's last rows with one bump, the wheel steps it back three rows, the
// panel's arrow steps to its next button, and the ticker 50 ticks later
// stands 100 units further left.
TEST(FeScript, TheHelpersPage)
{
    TempDir dir;
    static TempDir home;
    setenv("XDG_RUNTIME_DIR", home.path.c_str(), 1);
    setenv("XDG_DATA_HOME", home.path.c_str(), 1);
    const std::string page = std::string(KAVO_SOURCE_DIR) + "/tests/fixtures/frontend/helpers.fes";
    ToolRun r = runTool("fescript", page + " --trace --shots " + dir.path + " FE_SCREEN=galhelp");
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<std::string> values;
    int bumps = 0;
    for (const auto &[frame, what] : traced(r.out))
        bumps += what == "sound 6";
    size_t at = 0;
    while ((at = r.out.find("slider ", at)) != std::string::npos) {
        const size_t end = r.out.find('\n', at);
        values.push_back(r.out.substr(at, end - at));
        at = end;
    }
    EXPECT_EQ(values, (std::vector<std::string>{"slider SBR1 value 15", "slider SBR1 value 30", "slider SBR1 value 30",
                                                "slider SBR1 value 27", "slider SBR2 value 24"}))
        << r.out;
    EXPECT_EQ(bumps, 1) << "past the end the bump plays once\n" << r.out;

    Picture first, dragged, before, after;
    ASSERT_TRUE(first.read(dir / "galhelp.png"));
    ASSERT_TRUE(dragged.read(dir / "galhelp-dragged.png"));
    ASSERT_TRUE(before.read(dir / "galhelp-panel.png"));
    ASSERT_TRUE(after.read(dir / "galhelp-ticker.png"));
    int changed = 0;
    for (int y = 80; y < 240; y++)
        for (int x = 40; x < 220; x++)
            changed += first.at(x, y) != dragged.at(x, y);
    EXPECT_GT(changed, 200) << "the list shows other rows";
    // The ticker's letters are pale on the dark backdrop.
    auto pale = [](uint32_t c) { return (c >> 16 & 255) + (c >> 8 & 255) + (c & 255) > 450; };
    int ink = 0, moved = 0;
    for (int y = 440; y < 456; y++)
        for (int x = 0; x < 440; x++) {
            ink += pale(before.at(x + 100, y));
            moved += pale(after.at(x, y)) != pale(before.at(x + 100, y));
        }
    EXPECT_GT(ink, 100) << "the ticker's text is there";
    EXPECT_EQ(moved, 0) << "50 ticks later the text stands 100 units to the left";
}
