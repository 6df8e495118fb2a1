// Transitions on the null driver: fades in and out, which events start or
// stop what, the open switch, and the shatter's tiles coming loose from the
// centre on drawn frames.
#include "render/bertrans.h"

#include "../nulldriver.h"
#include "cmn/clip.h"
#include "cmn/config.h"
#include "cmn/mem.h"
#include "render/ber.h"
#include "render/bersteps.h"
#include "shell/event.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Drives screen transitions through posted events or direct calls, then checks the reported state,
// the fade's alpha and the draws that the null driver recorded. Each test gets a fresh set-up of
// memory, config, driver, viewport and events, with the transition code initialised last. A test
// starts something, then calls BER_stepTransition once per simulated frame. The argument is
// elapsed ticks, which matter to fades, while the slide and the shatter advance by calls.
class Transitions : public ::testing::Test {
protected:
    // Handed to CONFIG_init by pointer, so it is a member: it lives until CONFIG_shutdown has run
    // in TearDown.
    std::vector<uint8_t> configBlock = std::vector<uint8_t>(1 << 16);
    void SetUp() override
    {
        MEM_init(16 << 20);
        CONFIG_shutdown();
        ASSERT_EQ(CONFIG_init(200, configBlock.data(), (int)configBlock.size()), 1);
        ASSERT_EQ(KARVEN_setdriver(("!" + nullDriverPath()).c_str()), 1);
        KARVEN_setscreensize(640, 480, 32);
        CLIP_setviewport(0, 0, 640, 480, 1.0f, 1.0f / 20000);
        TEXPAGE_init(8, 16);
        EVENT_reset();
        BER_initTransitions();
    }
    void TearDown() override
    {
        EVENT_reset();
        closeTestDriver();
        CONFIG_shutdown();
    }
    // The tests read the state straight after a post, so they rely on the event being handled
    // before EVENT_post returns. For a fade the first word is the length in ticks; for a
    // transition the first is the kind and the second the length.
    static void event(int id, int32_t a = 0, int32_t b = 0)
    {
        const int32_t words[2] = {a, b};
        EVENT_post(id, words, (int)sizeof words);
    }
};

TEST_F(Transitions, FadeFromBlackClearsAndStopsDrawing)
{
    event(EVENT_FADE_IN, 30);
    ASSERT_EQ(BER_getTransitionState(), BER_TRANS_FADE);
    // Alpha is taken before the step's ticks count: 255 x (30 - elapsed) / 30 with 0, 10 and 20
    // elapsed gives 255, 170 and 85.
    const int alphas[] = {255, 170, 85};
    for (int a : alphas) {
        BER_stepTransition(10);
        EXPECT_EQ(BER_getFadeAlpha(), a);
        EXPECT_EQ(BER_getTransitionQuads(), 1);
    }
    BER_stepTransition(10); // 30 ticks in: transparent, and over
    EXPECT_EQ(BER_getFadeAlpha(), 0);
    EXPECT_EQ(BER_getTransitionQuads(), 0);
    EXPECT_EQ(BER_getTransitionState(), BER_TRANS_IDLE);
    // Drops the draws of the fade itself, so that the count below covers the idle step alone.
    nullRecord();
    BER_stepTransition(10);
    EXPECT_EQ(nullDraws(nullRecord()).size(), 0u);
}

TEST_F(Transitions, FadeToBlackOfNoLengthIsBlackAtOnceAndStays)
{
    event(EVENT_FADE_OUT, 0);
    for (int frame = 0; frame < 5; frame++) {
        nullRecord();
        BER_stepTransition(2);
        EXPECT_EQ(BER_getFadeAlpha(), 255);
        EXPECT_EQ(BER_getTransitionState(), BER_TRANS_FADE);
        const std::vector<NullDraw> draws = nullDraws(nullRecord());
        ASSERT_FALSE(draws.empty());
        EXPECT_EQ(draws[0].vertices[0].colour, 0xFF000000u);
    }
    // A snapshot request ends it; a stop event would too.
    BER_endFade();
    EXPECT_EQ(BER_getTransitionState(), BER_TRANS_IDLE);
}

TEST_F(Transitions, OpenSwitchPlaysTheSlide)
{
    event(EVENT_TRANSITION, 1, 30);
    EXPECT_EQ(BER_getTransitionState(), BER_TRANS_OPEN);
    event(EVENT_TRANSITION_END);
    EXPECT_EQ(BER_getTransitionState(), BER_TRANS_IDLE);
    // The switch is read when a transition starts, so changing it between two events is enough:
    // kind 1 now gives the slide.
    CONFIG_setint("TRANSITION_USE_OPEN", 1);
    event(EVENT_TRANSITION, 1, 30);
    EXPECT_EQ(BER_getTransitionState(), BER_TRANS_SLIDE);
    // The slide counts drawn frames: two halves of 15, whatever their ticks.
    for (int frame = 0; frame < 30; frame++) {
        BER_stepTransition(100);
        ASSERT_EQ(BER_getTransitionState(), BER_TRANS_SLIDE) << frame;
    }
    BER_stepTransition(1);
    EXPECT_EQ(BER_getTransitionState(), BER_TRANS_IDLE);
}

TEST_F(Transitions, StartEventsDuringATransitionDoNothing)
{
    event(EVENT_TRANSITION, 4, 30);
    ASSERT_EQ(BER_getTransitionState(), BER_TRANS_SHATTER);
    event(EVENT_TRANSITION, 2, 30);
    EXPECT_EQ(BER_getTransitionState(), BER_TRANS_SHATTER);
    event(EVENT_FADE_OUT, 10); // nor a fade over a transition
    EXPECT_EQ(BER_getTransitionState(), BER_TRANS_SHATTER);
    event(EVENT_TRANSITION_END);
    event(EVENT_FADE_OUT, 10);
    EXPECT_EQ(BER_getTransitionState(), BER_TRANS_FADE);
    event(EVENT_TRANSITION, 3, 30); // a fade holds off transitions too
    EXPECT_EQ(BER_getTransitionState(), BER_TRANS_FADE);
    event(EVENT_FADE_IN, 10); // but one fade replaces another
    EXPECT_EQ(BER_getTransitionState(), BER_TRANS_FADE);
    // Both fades report the same state, so only the alpha tells which is running: a fade in begins
    // at 255.
    BER_stepTransition(1);
    EXPECT_EQ(BER_getFadeAlpha(), 255);
}

TEST_F(Transitions, ShatterTilesComeLooseFromTheCentreOutwards)
{
    BER_startTransition(4, 30);
    ASSERT_EQ(BER_getTransitionState(), BER_TRANS_SHATTER);
    int last = 0;
    // A length of 30 takes twice that in frames here: 59 steps in the loop, and the 60th, after
    // it, ends the shatter.
    for (int frame = 1; frame < 60; frame++) {
        BER_stepTransition(0); // frames, not ticks
        const int loose = BER_countLooseTiles();
        EXPECT_GE(loose, last);
        last = loose;
        if (frame == 10) {
            EXPECT_GT(loose, 0);
            EXPECT_LT(loose, 64); // the middle first
        }
    }
    EXPECT_EQ(last, 256);
    BER_stepTransition(0);
    EXPECT_EQ(BER_getTransitionState(), BER_TRANS_IDLE);
}

} // namespace
