// The software 3D driver: every driver scene at its probe points, the
// driver states it takes and refuses, textures against the budget, the
// depth window and the flip.
#include "cmn/clip.h"
#include "pc/graph.h"
#include "pc/karven.h"
#include "render/drvscene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Loads the software driver through the KARVEN calls and judges it by what can be read back:
// pixels, states, handles and return values. The fixture puts the environment in place first,
// open() selects the driver and a mode, and TearDown shuts down in turn the library, the window
// and the graphics layer. Settings passed through the environment, such as the texture budget,
// have to be set before open(). Scene tests read whole pictures through DRVSCENE_read, while the
// depth and flip tests choose a window and lock or read it directly.
std::string softPath() { return std::string(KAVO_BUILD_DIR) + "/karven/soft.so"; }

class SoftTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("KARVEN_DRIVERNAME");
        setenv("KARVEN_SOFT_MODES", "64x48x16,64x64x32,320x240x16,320x240x32", 1);
    }
    void TearDown() override
    {
        KARVEN_shutdown();
        KARVEN_closewindow(1);
        KARVEN_setdriver(nullptr);
        if (GRAPH_gethwnd())
            GRAPH_close();
        unsetenv(KARVEN_TEXTURE_KB_VARIABLE);
        unsetenv("KARVEN_SOFT_MODES");
    }
    // Returns void because the ASSERT macros need it. A failed ASSERT leaves this helper only, so
    // the calling test still runs on.
    static void open(int w, int h, int bits)
    {
        ASSERT_EQ(KARVEN_setdriver(("!" + softPath()).c_str()), 1);
        ASSERT_EQ(KARVEN_openmode(w, h, bits, 2, 1), 1);
        ASSERT_EQ(KARVEN_screenwidth(), w);
        ASSERT_EQ(KARVEN_screenbits(), bits);
    }
    // Reads the whole picture on each call and picks one pixel row by row: (150, 130) at width 320
    // is entry 130 * 320 + 150 = 41750. An empty read yields 0 on top of the failed EXPECT.
    static uint32_t pixel(int x, int y)
    {
        std::vector<uint32_t> p;
        int w = 0, h = 0;
        EXPECT_TRUE(DRVSCENE_read(false, p, w, h));
        return p.empty() ? 0 : p[static_cast<std::size_t>(y) * w + x];
    }
};

TEST_F(SoftTest, EveryDriverSceneMeetsItsProbes)
{
    // Modes stay open from scene to scene while they agree.
    int openBits = 0;
    for (int i = 0; i < DRVSCENE_count(); i++) {
        const DrvScene *s = DRVSCENE_get(i);
        SCOPED_TRACE(s->name);
        // The colour depth alone decides whether a mode is reopened, so neighbouring scenes of
        // equal depth must share a size.
        if (s->bits != openBits) {
            // Still 0 on the first pass, when there is no mode to close.
            if (openBits)
                TearDown();
            open(s->width, s->height, s->bits);
            openBits = s->bits;
        }
        DRVSCENE_draw(s);
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        ASSERT_TRUE(DRVSCENE_read(false, pixels, w, h));
        // The check answers with text, empty on success, so comparing it with "" prints the reason
        // in the failure message.
        EXPECT_EQ(DRVSCENE_check(s, pixels, w, 2), "");
    }
}

TEST_F(SoftTest, StatesTakenStoredAndRefused)
{
    open(320, 240, 32);
    // Pairs of rows mark where a range ends: depth compare takes 7 and refuses 8, cull takes 3 and
    // refuses 4, blend takes 2 and refuses 3.
    struct Case {
        int state;
        std::intptr_t value;
        int taken;
    } cases[] = {
        {KARVEN_STATE_DEPTHMODE, 1, 1},  {KARVEN_STATE_DEPTHMODE, 2, 0},    {KARVEN_STATE_COLOUROP, 0, 1},
        {KARVEN_STATE_COLOUROP, 1, 0},   {KARVEN_STATE_ALPHAOP, 3, 0},      {KARVEN_STATE_BLEND, 2, 1},
        {KARVEN_STATE_BLEND, 3, 0},      {KARVEN_STATE_INDEXWIDTH, 2, 1},   {KARVEN_STATE_INDEXWIDTH, 3, 0},
        {KARVEN_STATE_PALETTED, 1, 0},   {KARVEN_STATE_DEPTHCOMPARE, 7, 1}, {KARVEN_STATE_DEPTHCOMPARE, 8, 0},
        {KARVEN_STATE_CULL, 3, 1},       {KARVEN_STATE_CULL, 4, 0},         {KARVEN_STATE_FILTER, 2, 0},
        {5, 1, 0},                       {303, 7, 1},                       {KARVEN_STATE_DITHER, 1, 1},
        {KARVEN_STATE_DEPTHBIAS, 1, 1},  {KARVEN_STATE_COUNT, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " value " << c.value);
        // Both sides are reduced to true or false, so any nonzero answer counts as taken.
        EXPECT_EQ(KARVEN_setstate(c.state, c.value) != 0, c.taken != 0);
        if (c.taken) {
            EXPECT_EQ(KARVEN_getstate(c.state), c.value);
        }
    }
}

TEST_F(SoftTest, TexturesHaveEvenHandlesAndABudget)
{
    // 64 KB is 65536 bytes, small enough for a fourth texture of 20480 bytes to fail.
    setenv(KARVEN_TEXTURE_KB_VARIABLE, "64", 1);
    open(320, 240, 32);
    EXPECT_EQ(KARVEN_about()->textureMemory, 64u * 1024u);
    EXPECT_EQ(KARVEN_getstate(KARVEN_STATE_TEXTUREFREE), 64 * 1024);
    // 64 x 64 x 4 bytes with one mip level: 16384 + 4096.
    std::intptr_t a = KARVEN_talloc(64, 64, KARVEN_FORMAT_8888, 0, 1);
    std::intptr_t b = KARVEN_talloc(64, 64, KARVEN_FORMAT_8888, 0, 1);
    std::intptr_t c = KARVEN_talloc(64, 64, KARVEN_FORMAT_8888, 0, 1);
    for (std::intptr_t h : {a, b, c}) {
        EXPECT_GT(h, 16);
        EXPECT_EQ(h % 2, 0);
    }
    EXPECT_EQ(KARVEN_getstate(KARVEN_STATE_TEXTUREFREE), 64 * 1024 - 3 * 20480);
    // Three textures use 61440 of the 65536 bytes; the 4096 left cannot hold another 20480.
    EXPECT_EQ(KARVEN_talloc(64, 64, KARVEN_FORMAT_8888, 0, 1), 0); // past the budget
    // Freeing one raises the free space to 24576 bytes, which is enough for d.
    EXPECT_EQ(KARVEN_tfree(b), 1);
    std::intptr_t d = KARVEN_talloc(64, 64, KARVEN_FORMAT_8888, 0, 1);
    EXPECT_NE(d, 0);
    // Formats not offered, paletted ones without CLUT type 4, no texels.
    EXPECT_EQ(KARVEN_talloc(8, 8, KARVEN_FORMAT_888, 0, 0), 0);
    // Even at four bytes a texel an 8 x 8 texture needs 256 bytes and 4096 are free, so these
    // refusals come from the format and not from the budget.
    EXPECT_EQ(KARVEN_talloc(8, 8, KARVEN_FORMAT_DXT1, 0, 0), 0);
    EXPECT_EQ(KARVEN_talloc(8, 8, KARVEN_FORMAT_PAL8, 1, 0), 0);
    EXPECT_NE(KARVEN_talloc(8, 8, KARVEN_FORMAT_PAL8, 4, 0), 0);
    EXPECT_EQ(KARVEN_tupdate(0, "x", nullptr), 0);
    EXPECT_EQ(KARVEN_tupdate(a, nullptr, nullptr), 0);
    // Gives back every texture at once, including those never freed singly, so the full budget
    // must be free again.
    KARVEN_treset();
    EXPECT_EQ(KARVEN_getstate(KARVEN_STATE_TEXTUREFREE), 64 * 1024);
}

TEST_F(SoftTest, DepthWindowHoldsTwentyFourBitValues)
{
    open(320, 240, 32);
    const DrvScene *flat = DRVSCENE_find("flat");
    DRVSCENE_draw(flat);
    KARVEN_setstate(KARVEN_STATE_DEPTHMODE, 1);
    // All three corners have depth 0.5. The triangle covers (150, 130) and (120, 110) but not (10,
    // 10), which are the points read below.
    ClipVertex a{100, 100, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0}, b{200, 100, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0},
        c{150, 200, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0};
    KARVEN_drawtri(&a, &b, &c);
    KARVEN_window(KARVEN_WINDOW_EXTRA);
    KarvenLock *lock = KARVEN_lockwindow();
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->format, KARVEN_FORMAT_8888);
    // Captures lock by reference, so after the second KARVEN_lockwindow it reads through the new
    // lock. It may only be called while the window is locked.
    auto depthAt = [&](int x, int y) {
        uint32_t d;
        // Rows are pitch bytes apart, which need not equal 4 * width.
        std::memcpy(&d, static_cast<char *>(lock->pixels) + y * lock->pitch + 4 * x, 4);
        return d;
    };
    // Half of the 24-bit range: 0.5 * 16777216 = 8388608. The tolerance of 1 also admits a scale
    // of 16777215.
    EXPECT_NEAR(static_cast<double>(depthAt(150, 130)), 8388608.0, 1.0);
    EXPECT_EQ(depthAt(10, 10), 0xFFFFFFu); // cleared to the far end
    KARVEN_unlockwindow(lock);
    // Clearing window 3 within the clip rectangle touches only the depth.
    KARVEN_clip(140, 120, 160, 140);
    KARVEN_clearwindow();
    KARVEN_clip(0, 0, 320, 240);
    lock = KARVEN_lockwindow();
    ASSERT_NE(lock, nullptr);
    // This point lies inside the cleared rectangle; (120, 110) lies outside it and keeps the
    // triangle's depth.
    EXPECT_EQ(depthAt(150, 130), 0xFFFFFFu);
    EXPECT_NEAR(static_cast<double>(depthAt(120, 110)), 8388608.0, 1.0);
    KARVEN_unlockwindow(lock);
    KARVEN_window(KARVEN_WINDOW_HIDDEN);
    // The triangle's white is still there, so the depth clear left the colour alone.
    EXPECT_EQ(pixel(150, 130), 0xFFFFFFu);
}

TEST_F(SoftTest, TheFlipSwapsDisplayAndHidden)
{
    open(64, 48, 16);
    KARVEN_window(KARVEN_WINDOW_HIDDEN);
    KARVEN_setstate(KARVEN_STATE_CLEARCOLOUR, static_cast<std::intptr_t>(0xFFFF0000u));
    KARVEN_clearwindow();
    EXPECT_EQ(KARVEN_pageflip(), 1);
    KARVEN_window(KARVEN_WINDOW_DISPLAY);
    uint16_t p = 0;
    ASSERT_EQ(KARVEN_readrect(10, 10, 1, 1, &p, 0), 1);
    // Full red in 5-6-5 is 31 << 11 = 0xF800.
    EXPECT_EQ(p, 0xF800);
    KARVEN_window(KARVEN_WINDOW_HIDDEN);
    ASSERT_EQ(KARVEN_readrect(10, 10, 1, 1, &p, 0), 1);
    // The hidden window now holds the former, black display; a flip that merely copied would leave
    // red in both.
    EXPECT_EQ(p, 0x0000);
    // Rectangles outside the window are refused.
    EXPECT_EQ(KARVEN_readrect(60, 40, 8, 8, &p, 0), 0);
}

TEST_F(SoftTest, ASharedEdgeIsDrawnOnceAndTheTieRuleHoldsForEveryDiagonal)
{
    // Half-transparent white over black as fans around a centre through
    // pixel centres: any pixel drawn twice would come out brighter.
    open(64, 64, 32);
    DRVSCENE_draw(DRVSCENE_find("flat"));
    KARVEN_setstate(KARVEN_STATE_CLEARCOLOUR, static_cast<std::intptr_t>(0xFF000000u));
    KARVEN_clearwindow();
    KARVEN_setstate(KARVEN_STATE_BLEND, 2);
    const int n = 12;
    std::vector<ClipVertex> v;
    v.push_back(ClipVertex{32.5f, 32.5f, 0.5f, 1, 0x80FFFFFFu, 0, 0, 0});
    // Runs to n inclusive to repeat the first rim point and close the circle: 1 centre + 13 rim
    // points = 14 vertices for 12 triangles.
    for (int i = 0; i <= n; i++) {
        float a = 6.2831853f * static_cast<float>(i) / n;
        v.push_back(ClipVertex{32.5f + 28.0f * std::cos(a), 32.5f + 28.0f * std::sin(a), 0.5f, 1, 0x80FFFFFFu, 0, 0, 0});
    }
    std::vector<uint32_t> fan;
    for (int i = 0; i < n + 2; i++)
        fan.push_back(static_cast<uint32_t>(i));
    KARVEN_drawtrifan(n, v.data(), fan.data());
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(DRVSCENE_read(false, pixels, w, h));
    // One layer gives 255 * 128 / 255 = 128 = 0x80 a channel; a second would raise it to about
    // 192.
    for (uint32_t p : pixels)
        EXPECT_TRUE(p == 0 || p == 0x808080u) << std::hex << p;
    // The centre must be covered, otherwise an empty picture would pass the loop above.
    EXPECT_EQ(pixels[32 * 64 + 32], 0x808080u);
}

} // namespace
