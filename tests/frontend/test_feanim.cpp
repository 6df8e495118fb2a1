// Frame sequences (stepping, holds, delay lists, looping, layout blocks)
// and the movie sprites that the animated pictures draw through.
#include "frontend/feres.h"
#include "frontend/framework/layman.h"
#include "frontend/render/femovie.h"
#include "frontend/widgets/feanim.h"

#include "../cmn/shapefixture.h"
#include "../nulldriver.h"
#include "cmn/window.h"
#include "frontend/prim.h"
#include "widgetfixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A sequence from a layout block: first, count (or -n and the frames),
// delay (or -m and the delays after the frames), loop.
FEAnim fromBlock(std::vector<int32_t> words)
{
    LayoutAnim block{};
    for (size_t i = 0; i < words.size() && i < LAYMAN_ANIM_WORDS; i++)
        block.words[i] = words[i];
    FEAnim a{};
    FEOBJ_loadAnim(&a, &block);
    FEANIM_start(&a);
    return a;
}

// The frame after each single-tick advance, -1 once done.
std::vector<int> run(FEAnim &a, int ticks)
{
    std::vector<int> out;
    for (int i = 0; i < ticks; i++) {
        FEANIM_advance(&a, 1);
        out.push_back(a.done ? -1 : FEANIM_getFrame(&a));
    }
    return out;
}

TEST(FrameAnimator, StepsFromTheFirstFrameToTheCountThenEnds)
{
    FEAnim a = fromBlock({2, 5, 3, 0});
    EXPECT_EQ(FEANIM_getFrame(&a), 2);
    EXPECT_EQ(FEANIM_changed(&a), 1);
    // The countdown starts at 0: the first advance steps at once; a step
    // then comes each time the 3-tick countdown has run below 0.
    EXPECT_EQ(run(a, 13), (std::vector<int>{3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, -1}));
    // Done stays done and reports no change.
    FEANIM_advance(&a, 100);
    EXPECT_EQ(a.done, 1);
    EXPECT_EQ(FEANIM_getFrame(&a), 5);
}

TEST(FrameAnimator, AnAdvanceShortOfTheCountdownReportsNoChange)
{
    FEAnim a = fromBlock({0, 3, 10, 0});
    FEANIM_advance(&a, 1);
    ASSERT_EQ(FEANIM_changed(&a), 1);
    FEANIM_advance(&a, 4);
    EXPECT_EQ(FEANIM_changed(&a), 0);
    EXPECT_EQ(FEANIM_getFrame(&a), 1);
    FEANIM_advance(&a, 7); // 10 - 4 - 7 < 0
    EXPECT_EQ(FEANIM_changed(&a), 1);
    EXPECT_EQ(FEANIM_getFrame(&a), 2);
}

TEST(FrameAnimator, HoldsInTheFrameList)
{
    // The first frame word shows at start even with a list; the list takes
    // over at the first advance; the hold keeps 4 for 10 ticks, then 7.
    FEAnim a = fromBlock({9, -4, 0, 0, 1, -10, 4, 7});
    EXPECT_EQ(FEANIM_getFrame(&a), 9);
    std::vector<int> frames = run(a, 14);
    EXPECT_EQ(frames, (std::vector<int>{1, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 7, -1}));
    FEANIM_free(&a);
    EXPECT_EQ(a.frames, nullptr);
}

TEST(FrameAnimator, AHoldAsTheLastEntryEndsTheList)
{
    FEAnim a = fromBlock({0, -2, 0, 0, 3, -5});
    EXPECT_EQ(run(a, 3), (std::vector<int>{3, -1, -1}));
    FEANIM_free(&a);
}

TEST(FrameAnimator, LoopingReturnsToTheFirstEntryWithPositionOne)
{
    FEAnim plain = fromBlock({4, 6, 0, 1});
    EXPECT_EQ(run(plain, 4), (std::vector<int>{5, 6, 4, 5}));
    FEANIM_advance(&plain, 1);
    FEANIM_advance(&plain, 1);
    EXPECT_EQ(FEANIM_getFrame(&plain), 4);
    EXPECT_EQ(FEANIM_changed(&plain), 1);
    EXPECT_EQ(plain.done, 0);

    FEAnim listed = fromBlock({0, -3, 0, 1, 7, 8, 9});
    EXPECT_EQ(run(listed, 5), (std::vector<int>{7, 8, 9, 7, 8}));
    EXPECT_EQ(listed.listPos, 2);
    FEANIM_free(&listed);
}

TEST(FrameAnimator, DelayListIsReadOnlyBelowItsCount)
{
    // Delays 2 and 0 for the first two steps; past them the sequence
    // steps on the single delay, which a delay list leaves at 0.
    FEAnim a = fromBlock({0, -4, -2, 0, 10, 11, 12, 13, 2, 0});
    ASSERT_EQ(a.delayCount, 2);
    EXPECT_EQ(run(a, 7), (std::vector<int>{10, 10, 10, 11, 12, 13, -1}));
    FEANIM_free(&a);
    EXPECT_EQ(a.delays, nullptr);
}

TEST(FrameAnimator, ListsLongerThanTheBlockAreCut)
{
    FEAnim a = fromBlock({0, -200, -200, 0});
    EXPECT_EQ(a.frameCount, LAYMAN_ANIM_WORDS - 4);
    EXPECT_EQ(a.delayCount, 0);
    FEANIM_free(&a);
}

// ---------------------------------------------------------------- movie sprites

class MovieSprites : public ::testing::Test {
protected:
    void SetUp() override { FEMOVIE_init(); }
    void TearDown() override
    {
        for (int i = 0; i < FEMOVIE_SLOTS; i++)
            FEMOVIE_remove(i);
        FEMOVIE_purge();
    }
    static void *film(int frames)
    {
        std::vector<widgetfix::Shape> shapes;
        for (int i = 0; i < frames; i++)
            shapes.push_back({"F00" + std::to_string(i), 4, 3, 0xFF000000u | (uint32_t)(0x10 * (i + 1)) << 16, 2, 1});
        return widgetfix::poolCopy(widgetfix::shapeFile(shapes));
    }
};

TEST_F(MovieSprites, EightSlotsThenNone)
{
    for (int i = 0; i < FEMOVIE_SLOTS; i++)
        EXPECT_EQ(FEMOVIE_add(film(1), 1), i);
    void *ninth = film(1);
    EXPECT_EQ(FEMOVIE_add(ninth, 1), -1);
    FERES_free(ninth);
    EXPECT_EQ(FEMOVIE_add(nullptr, 1), -1);
    FEMOVIE_remove(3);
    EXPECT_EQ(FEMOVIE_add(film(1), 1), 3);
}

TEST_F(MovieSprites, DrawsTheFrameWithItsCornerOnThePoint)
{
    shapefix::Target target(32, 24, 32);
    target.fill(0);
    const int slot = FEMOVIE_add(film(3), 3);
    FEMOVIE_setFrame(slot, 2);
    FEMOVIE_draw(slot, 10.4f, 5.6f);
    // The hot spot (2, 1) is cleared first: the frame's corner is at the
    // rounded point.
    EXPECT_EQ(target.get(10, 6) & 0xFFFFFF, 0x300000u);
    EXPECT_EQ(target.get(13, 8) & 0xFFFFFF, 0x300000u);
    EXPECT_EQ(target.get(9, 6), 0u);
    EXPECT_EQ(target.get(14, 6), 0u);
    EXPECT_EQ(target.count(0), 32 * 24 - 12);
}

TEST_F(MovieSprites, FramesAndSlotsOutOfRangeDrawAndChangeNothing)
{
    shapefix::Target target(32, 24, 32);
    target.fill(0);
    const int slot = FEMOVIE_add(film(3), 3);
    for (int frame : {3, -1, 0x10000 + 3}) {
        FEMOVIE_setFrame(slot, frame);
        FEMOVIE_draw(slot, 4, 4);
    }
    EXPECT_EQ(target.count(0), 32 * 24);
    // Slots are 16-bit: 0x10000 is slot 0; 8 and -1 are no slots.
    FEMOVIE_setFrame(0x10000 + slot, 1);
    EXPECT_EQ(FEMOVIE_getFrame(slot), 1);
    FEMOVIE_setFrame(8, 2);
    FEMOVIE_setFrame(-1, 2);
    FEMOVIE_draw(8, 4, 4);
    FEMOVIE_remove(-1);
    EXPECT_EQ(FEMOVIE_getFrame(slot), 1);
    EXPECT_EQ(target.count(0), 32 * 24);
    // A frame count beyond the file's shapes draws nothing past them.
    const int wide = FEMOVIE_add(film(1), 5);
    FEMOVIE_setFrame(wide, 3);
    FEMOVIE_draw(wide, 4, 4);
    EXPECT_EQ(target.count(0), 32 * 24);
}

// On the 3D front end the current window is the driver's target: the
// frame goes into it in its turn among the quads, inside the window's clip,
// and the target is left as it was for the drawing that follows.
TEST_F(MovieSprites, DrawIntoTheDriversTargetInTurn)
{
    setenv("KARVEN_SOFT_MODES", "320x240x32", 1);
    ASSERT_EQ(KARVEN_setdriver(("!" + std::string(KAVO_BUILD_DIR) + "/karven/soft.so").c_str()), 1);
    ASSERT_EQ(KARVEN_openmode(320, 240, 32, 2, 1), 1);
    CLIP_setviewport(0, 0, 320, 240, 1.0f, 1.0f / 65535);
    PRIM_init();
    KARVEN_window(2);
    ASSERT_EQ(WINDOW_current()->driverWindow, 2);
    const uint32_t grey[4] = {0xFF404040u, 0xFF404040u, 0xFF404040u, 0xFF404040u};
    const uint32_t blue[4] = {0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu};
    PRIM_drawQuad(nullptr, 0, 0, 320, 240, grey, 1, 0);
    const int slot = FEMOVIE_add(film(1), 1); // 4 x 3 of 0x100000
    WINDOW_setclip(0, 0, 13, 240);
    FEMOVIE_draw(slot, 10, 6);
    EXPECT_EQ(WINDOW_current()->driverWindow, 2);
    EXPECT_EQ(WINDOW_current()->pixels, nullptr) << "not left locked";
    EXPECT_EQ(WINDOW_current()->x1, 13) << "the clip is kept";
    PRIM_drawQuad(nullptr, 0, 8, 320, 4, blue, 1, 0);
    KARVEN_flushwindow();
    std::vector<uint32_t> pixels(320 * 240);
    ASSERT_EQ(KARVEN_readrect(0, 0, 320, 240, pixels.data(), 320 * 4), 1);
    auto rgb = [&](int x, int y) { return pixels[(size_t)y * 320 + x] & 0xFFFFFFu; };
    EXPECT_EQ(rgb(10, 6), 0x100000u);
    EXPECT_EQ(rgb(12, 7), 0x100000u);
    EXPECT_EQ(rgb(13, 6), 0x404040u) << "outside the clip";
    EXPECT_EQ(rgb(9, 6), 0x404040u);
    EXPECT_EQ(rgb(10, 8), 0x0000FFu) << "a later quad lies over the frame";
    FEMOVIE_remove(slot);
    closeTestDriver();
    unsetenv("KARVEN_SOFT_MODES");
}

} // namespace
