// The OpenGL 3D driver on Mesa's software GL (SDL's offscreen video driver,
// no X server): every driver scene against the software driver, locks and
// rectangles in 16 and 32 bits, the depth window, the texture budget.
// Without a GL context the tests skip, unless CI is set in the environment.
#include "cmn/clip.h"
#include "cmn/dtex.h"
#include "cmn/uvtest.h"
#include "pc/graph.h"
#include "pc/karven.h"
#include "render/drvscene.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Mesa keeps allocations for the life of its libraries (its shader compiler,
// the driver it loads), which the driver keeps loaded: not ours to free.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libLLVM\nleak:swrast_dri.so\nleak:libgallium\nleak:libEGL_mesa\nleak:libGLX_mesa\nleak:libglapi\n"
           "leak:libEGL.so\nleak:libGLX.so\nleak:libGL.so\nleak:libGLdispatch\nleak:_dri.so\n";
}

namespace {

std::string driverPath(const char *name) { return std::string(KAVO_BUILD_DIR) + "/karven/" + name + ".so"; }

void closeAll()
{
    KARVEN_shutdown();
    KARVEN_closewindow(1);
    KARVEN_setdriver(nullptr);
    if (GRAPH_gethwnd())
        GRAPH_close();
}

// Binds the driver and opens the mode: false when it cannot.
bool openWith(const char *name, int w, int h, int bits)
{
    if (!KARVEN_binding.module && KARVEN_setdriver(("!" + driverPath(name)).c_str()) != 1)
        return false;
    KARVEN_shutdown();
    KARVEN_closewindow(1);
    return KARVEN_openmode(w, h, bits, 2, 1) == 1 && KARVEN_screenwidth() == w && KARVEN_screenbits() == bits;
}

class GlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("KARVEN_DRIVERNAME");
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
    void TearDown() override
    {
        closeAll();
        unsetenv(KARVEN_TEXTURE_KB_VARIABLE);
    }
    // Opens the GL driver's mode, or skips (fails under CI) without GL.
    bool openGl(int w, int h, int bits)
    {
        if (openWith("gl", w, h, bits))
            return true;
        closeAll();
        if (std::getenv("CI"))
            ADD_FAILURE() << "no OpenGL context on this machine";
        return false;
    }
};

#define OPEN_GL(w, h, bits)                                                                                          \
    if (!openGl(w, h, bits))                                                                                         \
        GTEST_SKIP() << "no OpenGL context (SDL offscreen video on Mesa)";

// Every scene through one driver.
std::vector<std::vector<uint32_t>> drawAll(const char *driver)
{
    std::vector<std::vector<uint32_t>> pictures(DRVSCENE_count());
    int openBits = 0;
    for (int i = 0; i < DRVSCENE_count(); i++) {
        const DrvScene *s = DRVSCENE_get(i);
        if (s->bits != openBits) {
            if (!openWith(driver, s->width, s->height, s->bits))
                break;
            openBits = s->bits;
        }
        DRVSCENE_draw(s);
        int w = 0, h = 0;
        DRVSCENE_read(false, pictures[i], w, h);
    }
    closeAll();
    return pictures;
}

TEST_F(GlTest, EverySceneMatchesTheSoftwareDriver)
{
    OPEN_GL(320, 240, 32);
    closeAll();
    std::vector<std::vector<uint32_t>> soft = drawAll("soft"), gl = drawAll("gl");
    for (int i = 0; i < DRVSCENE_count(); i++) {
        const DrvScene *s = DRVSCENE_get(i);
        SCOPED_TRACE(s->name);
        ASSERT_FALSE(gl[i].empty());
        ASSERT_EQ(gl[i].size(), soft[i].size());
        int differ = 0;
        for (std::size_t k = 0; k < gl[i].size(); k++)
            differ += DRVSCENE_difference(gl[i][k], soft[i][k]) > 8;
        EXPECT_LE(differ * 200, static_cast<int>(gl[i].size())); // at most 0.5 %
        EXPECT_EQ(DRVSCENE_check(s, gl[i], s->width, 2), "");
    }
}

TEST_F(GlTest, RectanglesReadBackUnchangedInBothDepthsAndBothWindows)
{
    for (int bits : {16, 32}) {
        SCOPED_TRACE(bits);
        OPEN_GL(320, 240, bits);
        int bpp = bits / 8;
        const int w = 7, h = 5, pitch = 9 * bpp;
        std::vector<unsigned char> in(static_cast<std::size_t>(pitch) * h), out(in.size(), 0);
        for (std::size_t i = 0; i < in.size(); i++)
            in[i] = static_cast<unsigned char>(i * 37 + 11);
        if (bits == 32) // alpha is kept: make it opaque to compare whole words
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++)
                    in[static_cast<std::size_t>(y) * pitch + 4 * x + 3] = 0xFF;
        for (int window : {KARVEN_WINDOW_DISPLAY, KARVEN_WINDOW_HIDDEN}) {
            KARVEN_window(window);
            ASSERT_EQ(KARVEN_writerect(13, 17, w, h, in.data(), pitch), 1);
            ASSERT_EQ(KARVEN_readrect(13, 17, w, h, out.data(), pitch), 1);
            for (int y = 0; y < h; y++)
                EXPECT_EQ(std::memcmp(&in[static_cast<std::size_t>(y) * pitch], &out[static_cast<std::size_t>(y) * pitch],
                                      static_cast<std::size_t>(w) * bpp),
                          0)
                    << "row " << y << " of window " << window;
            // A lock sees the same rows in screen order.
            KarvenLock *lock = KARVEN_lockwindow();
            ASSERT_NE(lock, nullptr);
            EXPECT_EQ(lock->format, bits == 16 ? KARVEN_FORMAT_565 : KARVEN_FORMAT_8888);
            EXPECT_EQ(std::memcmp(static_cast<unsigned char *>(lock->pixels) + 17 * lock->pitch + 13 * bpp, in.data(),
                                  static_cast<std::size_t>(w) * bpp),
                      0);
            KARVEN_unlockwindow(lock);
        }
        closeAll();
    }
}

TEST_F(GlTest, DepthWindowAndTextureBudget)
{
    setenv(KARVEN_TEXTURE_KB_VARIABLE, "16", 1);
    OPEN_GL(320, 240, 32);
    DRVSCENE_draw(DRVSCENE_find("flat"));
    KARVEN_setstate(KARVEN_STATE_DEPTHMODE, 1);
    ClipVertex a{100, 100, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0}, b{200, 100, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0},
        c{150, 200, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0};
    KARVEN_drawtri(&a, &b, &c);
    KARVEN_window(KARVEN_WINDOW_EXTRA);
    KarvenLock *lock = KARVEN_lockwindow();
    ASSERT_NE(lock, nullptr);
    uint32_t d;
    std::memcpy(&d, static_cast<char *>(lock->pixels) + 130 * lock->pitch + 4 * 150, 4);
    EXPECT_NEAR(static_cast<double>(d), 8388608.0, 2.0);
    KARVEN_unlockwindow(lock);
    KARVEN_window(KARVEN_WINDOW_HIDDEN);

    EXPECT_EQ(KARVEN_about()->device, KARVEN_DEVICE_OPENGL);
    std::intptr_t t = KARVEN_talloc(64, 32, KARVEN_FORMAT_8888, 0, 0); // 8 KB of 16
    EXPECT_GT(t, 16);
    EXPECT_NE(KARVEN_talloc(64, 32, KARVEN_FORMAT_8888, 0, 0), 0);
    EXPECT_EQ(KARVEN_talloc(64, 32, KARVEN_FORMAT_8888, 0, 0), 0); // past the budget
    EXPECT_EQ(KARVEN_tfree(t), 1);
    EXPECT_NE(KARVEN_talloc(64, 32, KARVEN_FORMAT_8888, 0, 0), 0);
    EXPECT_EQ(KARVEN_setstate(KARVEN_STATE_DEPTHMODE, 2), 0); // refused as by the software driver
}

} // namespace

namespace {

// The texel self-test finds the same offsets on both drivers: they sample
// alike.
TEST_F(GlTest, TheTexelSelfTestMeasuresAlikeOnBothDrivers)
{
    OPEN_GL(320, 240, 32);
    DTEX_reset();
    float glUv = 9, glXy = 9, softUv = 7, softXy = 7;
    ASSERT_EQ(UVTEST_run(&glUv, &glXy), 1);
    DTEX_reset();
    closeAll();
    ASSERT_TRUE(openWith("soft", 320, 240, 32));
    DTEX_reset();
    ASSERT_EQ(UVTEST_run(&softUv, &softXy), 1);
    DTEX_reset();
    EXPECT_FLOAT_EQ(glUv, softUv);
    EXPECT_FLOAT_EQ(glXy, softXy);
    std::printf("offsets: UV %g XY %g\n", softUv, softXy);
}

} // namespace
