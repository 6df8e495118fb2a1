// The device output: write passes on the clocked device (the test moves the
// play cursor), the write-ahead and its adaptation, restores, the fallback
// from per-channel output, a machine without sound, the mixer thread on
// SDL's dummy driver, and the reverb settings map.
#include "sndtest.h"

#include "pc/sounddev.h"
#include "pc/thread.h"
#include "sound/library/sndeax.h"

#include <cmath>

namespace {

class SndOutput : public SndTest {
protected:
    void SetUp() override { SND_setoutput(SND_OUTPUT_CLOCKED); }
    void startClocked(SndDeviceCaps caps = {128, 0, 0, 0})
    {
        SND_setoutput(SND_OUTPUT_CLOCKED);
        startWith([](SndOptions &) {}, caps);
    }
    // One pass after the device played frames.
    int pass(int frames, int16_t *out = nullptr)
    {
        SOUNDDEV_playframes(frames, out);
        return SND_writeoutput();
    }
    void TearDown() override
    {
        SndTest::TearDown();
        SOUNDDEV_setabsent(0);
    }
};

TEST_F(SndOutput, RingWriteAheadAndCeilingAt22050)
{
    startClocked();
    EXPECT_EQ(SND_outstate.ring, 8816);
    EXPECT_EQ(SND_outstate.writeAhead, 432);
    EXPECT_EQ(SND_outstate.ceiling, 7040);
    EXPECT_EQ(SND_outstate.channels, 2);
    // The first pass fills the write-ahead; a pass without cursor movement
    // writes nothing.
    EXPECT_EQ(pass(0), 432);
    EXPECT_EQ(pass(0), 0);
    // The cursor moves 200 frames: counted down to 16 (192).
    EXPECT_EQ(pass(200), 192);
    EXPECT_EQ(SND_outstate.cursorTotal, 192u);
    EXPECT_EQ(SND_outstate.written, 624u);
    EXPECT_EQ(SND_outstate.writePos, 624);
}

TEST_F(SndOutput, ADeviceThatNeverMovesIsRestoredAfter101Passes)
{
    startClocked();
    for (int i = 0; i < 101; i++)
        pass(0);
    EXPECT_EQ(SOUNDDEV_restores(), 0);
    EXPECT_EQ(SND_outstate.stalls, 101);
    pass(0);
    EXPECT_EQ(SOUNDDEV_restores(), 1);
    EXPECT_EQ(SND_outstate.stalls, 1);
    // A moving cursor counts no stall.
    pass(64);
    EXPECT_EQ(SND_outstate.stalls, 1);
}

TEST_F(SndOutput, AnOvertakenWriterRaisesTheWriteAheadByTheDeficit)
{
    struct Case {
        int played, raised;
    } cases[] = {
        {500, 432 + 64},   // the cursor counts in 16s: 496, 64 frames behind
        {448, 432 + 16},   // 16 behind
        {7600, 7040},      // at most the ceiling
    };
    for (const Case &c : cases) {
        startClocked();
        pass(0);
        pass(c.played);
        EXPECT_EQ(SND_outstate.writeAhead, c.raised) << c.played;
        EXPECT_EQ(SND_outstate.passes, 0);
        SND_shutdown();
    }
}

TEST_F(SndOutput, TheWriteAheadShrinksFromThe3000thPassWhileTheDeviceKeepsUp)
{
    startClocked();
    // The first pass sees a lead of 0, which keeps the first check from
    // lowering; the next ten leads are all well above 16.
    for (int i = 0; i < 3009; i++)
        pass(16);
    EXPECT_EQ(SND_outstate.writeAhead, 432);
    pass(16);
    EXPECT_EQ(SND_outstate.writeAhead, 416);
    for (int i = 0; i < 10; i++)
        pass(16);
    EXPECT_EQ(SND_outstate.writeAhead, 400);
}

TEST_F(SndOutput, AnEmulatedDriverKeepsItsWriteAhead)
{
    startClocked({128, 0, 0, 1});
    pass(0);
    pass(1000);
    EXPECT_EQ(SND_outstate.writeAhead, 432);
}

TEST_F(SndOutput, TotalsAreReducedTogether)
{
    startClocked();
    pass(0);
    SND_setoutputtotals(0x11000000u - 100, 0x11000000u - 532);
    pass(160);
    EXPECT_EQ(SND_outstate.written, 0x11000000u - 100 + 160 - 0x10000000u);
    EXPECT_EQ(SND_outstate.cursorTotal, 0x11000000u - 532 + 160 - 0x10000000u);
}

TEST_F(SndOutput, ThePlayedOutputIsTheMixAcrossManyLapsOfTheRing)
{
    std::vector<int16_t> tone(30000);
    for (size_t i = 0; i < tone.size(); i++)
        tone[i] = (int16_t)((int)(i * 37 % 2001) - 1000);
    TestRegion r;
    r.tags = {{160, 0}, {133, (int64_t)tone.size()}};
    r.data.push_back(pcm16(tone));

    const int frames = 3 * 8816 + 500;
    // The manual output's mix.
    SND_setoutput(SND_OUTPUT_MANUAL);
    startWith([](SndOptions &) {});
    load({{r}});
    ASSERT_GE(play(0), 0);
    std::vector<int16_t> expected = render(frames);
    SND_shutdown();

    // The same through the clocked device, played in uneven pieces.
    startClocked();
    load({{r}});
    ASSERT_GE(play(0), 0);
    std::vector<int16_t> got(2 * (size_t)frames + 2 * 400);
    int done = 0;
    pass(0);
    for (int k = 0; done < frames; k++) {
        int n = 150 + (k * 53) % 250;
        pass(n, got.data() + 2 * done);
        done += n;
    }
    got.resize(expected.size());
    EXPECT_EQ(got, expected);
}

TEST_F(SndOutput, PerChannelOutputFallsBackToInterleavedStereo)
{
    SND_setoutput(SND_OUTPUT_CLOCKED);
    startWith(
        [](SndOptions &o) {
            o.perChannel3d = 1;
            o.channels = 4;
        },
        {128, 8, 0, 0});
    EXPECT_EQ(SND_options.perChannel3d, 0);
    EXPECT_EQ(SND_options.channels, 2);
    EXPECT_EQ(SND_outstate.channels, 2);
    EXPECT_EQ(SND_mixer.interleaved, 1);
    EXPECT_EQ(pass(0), 432);
}

TEST_F(SndOutput, NoSoundDeviceMeansNoStart)
{
    SOUNDDEV_setabsent(1);
    SND_setoutput(SND_OUTPUT_CLOCKED);
    SND_resetoptions();
    SndOptions o;
    EXPECT_EQ(SND_getoptions(&o), SND_ERR_NOTSTARTED);
    EXPECT_EQ(SND_init(heap.data(), (int)heap.size(), 0), SND_ERR_NOTSTARTED);
    EXPECT_FALSE(SND_isstarted());
}

TEST_F(SndOutput, TheMixerThreadPlaysOnTheSystemDeviceAndStopsCleanly)
{
    // SDL's dummy driver (set for every test) stands in for a sound card.
    SND_setoutput(SND_OUTPUT_DEVICE);
    SND_resetoptions();
    SndOptions o;
    if (SND_getoptions(&o) < 0)
        GTEST_SKIP() << "no audio driver";
    ASSERT_EQ(SND_init(heap.data(), (int)heap.size(), 0), 0);
    load({{dcRegion(20000, 3000)}});
    ASSERT_GE(play(0), 0);
    for (int i = 0; i < 4000 && SND_renderedframes() < 4410; i++)
        THREAD_sleep(1);
    EXPECT_GE(SND_renderedframes(), 4410u);
    SND_lock();
    EXPECT_GT(SND_outstate.outputPasses, 0u);
    EXPECT_GE(SND_outstate.writeAhead, 432);
    EXPECT_LE(SND_outstate.writeAhead, 7040);
    SND_unlock();
    EXPECT_GE(SND_shutdown(), 0);
    EXPECT_FALSE(SOUNDDEV_isopen());
}

TEST(SndEax, EnvironmentsMapToPresets)
{
    struct Case {
        int environment, preset;
        float volume;
    } cases[] = {{50, 9, 1}, {105, 10, 1}, {55, 10, 1}, {120, 10, 1}, {121, 9, 1}, {2, 1, 1},
                 {30, 0, 1}, {76, 25, 1},  {0, 1, 0},   {1, 1, 0},     {999, 9, 1}};
    for (const Case &c : cases) {
        SndEaxSettings s;
        SND_eaxmap(c.environment, -1, -1, &s);
        EXPECT_EQ(s.preset, c.preset) << c.environment;
        EXPECT_EQ(s.volume, c.volume) << c.environment;
        EXPECT_FALSE(s.hasDecay);
    }
    SndEaxSettings s;
    SND_eaxmap(50, 4194304 / 25 * 2, 8388608, &s);
    EXPECT_NEAR(s.decay, 2.0f, 1e-4);
    EXPECT_FLOAT_EQ(s.damping, 0.5f);
    // No device here has the hardware reverb; the values are kept.
    EXPECT_EQ(SND_seteax(50, 7, 8), SND_ERR_FAIL);
    int e, p1, p2;
    SND_lasteax(&e, &p1, &p2);
    EXPECT_EQ(e, 50);
    EXPECT_EQ(p2, 8);
}

TEST(SndEax, AttenuationTable)
{
    const int points[][2] = {{0, -10000}, {1, -4200}, {2, -3700}, {4, -3000}, {8, -2353},
                             {16, -1790}, {32, -1202}, {64, -601}, {96, -246}, {127, 0}};
    for (auto &p : points)
        EXPECT_EQ(SND_attenuation[p[0]], p[1]) << p[0];
    for (int v = 1; v < 128; v++) {
        EXPECT_GE(SND_attenuation[v], SND_attenuation[v - 1]);
        EXPECT_NEAR(SND_attenuation[v], 2000 * std::log10(v / 127.0), 101) << v;
    }
}

} // namespace
