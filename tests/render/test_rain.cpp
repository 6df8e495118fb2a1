// Rain: streaks drawn into a cleared frame, all of them sent back after a
// camera cut, the second pass on a wide display, and fog refused.
#include "render/berrain.h"

#include "../nulldriver.h"
#include "cmn/clip.h"
#include "cmn/mem.h"
#include "presentation/camera.h"
#include "render/ber.h"
#include "render/bersteps.h"
#include "scene3d/rlib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A rain match seen from the touchline, 300 up, looking along the ground.
void rainScene(int width, int height)
{
    // Both drivers' tests start from this state. The scene record is cleared before the weather is
    // set, since 2 is the value that brings rain here and 0 gives none. BER_initRain comes last,
    // after the weather, view and camera are in place, and the camera angles start at zero so that
    // later heading changes are measured from there.
    BER_initLightTable();
    BER_setDetailLevel(100);
    std::memset(&BER_scene, 0, sizeof BER_scene);
    BER_scene.weather = 2;
    RLIB_setoption(5, 1);
    RLIB_setup();
    RLIB_setview(0, 0, (unsigned)width, (unsigned)height, 0.6f, 1.3333f);
    RLIB_setdepthrange(10, 16010);
    RLIB_setcamera(0, RLIB_makeviewmatrix(0.15f, 0, 0, 0, 300, -3000));
    // The clip viewport repeats the size given to RLIB_setview; a test that changes one must
    // change the other as well.
    CLIP_setviewport(0, 0, (float)width, (float)height, 1.0f, 1.0f / 20000);
    CAMERA_setAngles(CAMERA_getState(), 0, 0);
    BER_resetFlareScreen();
    BER_initRain();
}

TEST(BerRain, StreaksAreShortNearVerticalRunsInAClearedFrame)
{
    MEM_init(16 << 20);
    unsetenv("KARVEN_DRIVERNAME");
    setenv("KARVEN_SOFT_MODES", "640x480x32", 1);
    ASSERT_EQ(KARVEN_setdriver(("!" + std::string(KAVO_BUILD_DIR) + "/karven/soft.so").c_str()), 1);
    ASSERT_EQ(KARVEN_openmode(640, 480, 32, 2, 1), 1);
    rainScene(640, 480);
    // Opaque black, so a pixel that rain left alone has zero in its low 24 bits; the scan below
    // masks off the alpha byte for this reason.
    KARVEN_setstate(KARVEN_STATE_CLEARCOLOUR, (std::intptr_t)0xFF000000u);
    KARVEN_window(2);
    KARVEN_clearwindow();
    BER_drawRain();
    // The respawn count runs on from frame to frame. After the first frame it equals the number of
    // streaks, each having been placed once.
    EXPECT_EQ(BER_getRainRespawns(), BER_RAIN_STREAKS);
    const int drawn = BER_getRainDrawn();
    EXPECT_GT(drawn, 5);
    std::vector<uint32_t> px(640 * 480);
    ASSERT_EQ(KARVEN_readrect(0, 0, 640, 480, px.data(), 640 * 4), 1);
    // Group the lit pixels into runs joined up and down (one column either
    // way): each is a streak, taller than it is wide.
    std::vector<int> seen(px.size(), 0);
    int runs = 0, wide = 0;
    // Rows are scanned from the top, so the first pixel met of a run lies on its highest row. That
    // is why y serves as the top edge and only y1 has to be tracked.
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            if (seen[y * 640 + x] || (px[y * 640 + x] & 0xFFFFFF) == 0)
                continue;
            runs++;
            int x0 = x, x1 = x, y1 = y;
            std::vector<std::pair<int, int>> stack = {{x, y}};
            // Pixels are marked when pushed, not when popped, so none enters the stack twice.
            seen[y * 640 + x] = 1;
            while (!stack.empty()) {
                auto [cx, cy] = stack.back();
                stack.pop_back();
                x0 = std::min(x0, cx), x1 = std::max(x1, cx), y1 = std::max(y1, cy);
                for (int dy = -1; dy <= 1; dy++)
                    for (int dx = -1; dx <= 1; dx++) {
                        const int nx = cx + dx, ny = cy + dy;
                        // The bounds are tested first, because the lookups in seen and px after
                        // them would otherwise index outside the frame.
                        if (nx < 0 || ny < 0 || nx >= 640 || ny >= 480 || seen[ny * 640 + nx] ||
                            (px[ny * 640 + nx] & 0xFFFFFF) == 0)
                            continue;
                        seen[ny * 640 + nx] = 1;
                        stack.push_back({nx, ny});
                    }
            }
            // A run as wide as it is tall does not count, so a single lit pixel passes.
            wide += (x1 - x0 + 1) > (y1 - y + 1);
            EXPECT_LT(y1 - y, 200) << "a streak is short";
        }
    EXPECT_GT(runs, 0);
    EXPECT_LE(runs, BER_RAIN_STREAKS);
    // Streaks that touch merge into one run, so there may be fewer runs than streaks drawn.
    EXPECT_LE(runs, drawn);
    EXPECT_EQ(wide, 0);
    // The second frame sends back only what left the view.
    const int before = BER_getRainRespawns();
    BER_drawRain();
    EXPECT_LT(BER_getRainRespawns() - before, BER_RAIN_STREAKS / 2);
    EXPECT_NE(BER_isRainFogOn(), 0);
    BER_freeRain();
    RLIB_purge();
    closeTestDriver();
    unsetenv("KARVEN_SOFT_MODES");
}

TEST(BerRain, HeadingCutRespawnsEveryStreakAtTheNextFrame)
{
    MEM_init(16 << 20);
    ASSERT_EQ(KARVEN_setdriver(("!" + nullDriverPath()).c_str()), 1);
    KARVEN_setscreensize(640, 480, 32);
    rainScene(640, 480);
    BER_drawRain();
    BER_drawRain();
    int before = BER_getRainRespawns();
    // 20 degrees: no cut.
    CAMERA_setAngles(CAMERA_getState(), 3641, 0);
    BER_drawRain();
    BER_drawRain();
    EXPECT_LT(BER_getRainRespawns() - before, BER_RAIN_STREAKS);
    // 25 degrees more: the frame notices, the next respawns all 65.
    CAMERA_setAngles(CAMERA_getState(), 3641 + 4551, 0);
    BER_drawRain();
    // Taken after the frame that notices the turn, so the difference covers the next frame alone.
    before = BER_getRainRespawns();
    BER_drawRain();
    EXPECT_GE(BER_getRainRespawns() - before, BER_RAIN_STREAKS);
    // A clear match has no rain at all.
    BER_scene.weather = 0;
    BER_initRain();
    // Empties the record of the earlier frames; without this call the comparison below would see
    // their draws.
    nullRecord();
    BER_drawRain();
    EXPECT_EQ(nullRecord(), "");
    RLIB_purge();
    closeTestDriver();
}

TEST(BerRain, WideDisplayDrawsEveryStreakTwiceOnePixelApart)
{
    MEM_init(16 << 20);
    ASSERT_EQ(KARVEN_setdriver(("!" + nullDriverPath()).c_str()), 1);
    KARVEN_setscreensize(640, 480, 32);
    rainScene(640, 480);
    // The display changes to 1280 wide after the set-up.
    KARVEN_setscreensize(1280, 960, 32);
    // BER_initRain is not called again, so the extra pass cannot depend on the 640 width it was
    // set up with.
    RLIB_setview(0, 0, 1280, 960, 0.6f, 1.3333f);
    CLIP_setviewport(0, 0, 1280, 960, 1.0f, 1.0f / 20000);
    nullRecord();
    BER_drawRain();
    EXPECT_EQ(BER_getRainExtraPasses(), 1);
    std::vector<NullDraw> lines;
    for (const NullDraw &d : nullDraws(nullRecord()))
        if (d.name == "drawlinemesh")
            lines.push_back(d);
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(lines[0].count, BER_getRainDrawn());
    // With no streaks the vertex loop would have nothing to compare and the test would pass
    // without proving anything.
    ASSERT_GT(lines[0].count, 0);
    ASSERT_EQ(lines[0].vertices.size(), lines[1].vertices.size());
    for (size_t i = 0; i < lines[0].vertices.size(); i++) {
        EXPECT_FLOAT_EQ(lines[1].vertices[i].x, lines[0].vertices[i].x + 1);
        EXPECT_FLOAT_EQ(lines[1].vertices[i].y, lines[0].vertices[i].y);
    }
    RLIB_purge();
    closeTestDriver();
}

} // namespace
