// The mixer, the sources, the resampler, the tick schedule and the
// processor routines.
#include "sndtest.h"

#include "sound/library/sndfilter.h"
#include "sound/library/sndsrc.h"
#include "tools/common/sndencode.h"

#include <cmath>
#include <cstring>
#include <random>

namespace {

// Gain and conversion come from the library itself, so the tests can compare mixed samples for
// equality, with the same rounding and clipping as the mixer. The level is a final channel level,
// such as centreLevel answers, not a volume.
int16_t expected(float value, int level)
{
    int16_t s;
    float x = 0.0f;
    x += SND_levelgain(level) * value;
    SND_tosample16(&s, &x, 1);
    return s;
}

// The level of a centred voice at a final volume.
int centreLevel(int volume) { return (int)(((int64_t)(volume << 8) * (95 * 258)) >> 15); }

} // namespace

// mix answers interleaved stereo, so frame f is at 2 * f on the left and 2 * f + 1 on the right.
// The constant input makes each output sample a direct reading of the level in force at that
// frame.
TEST_F(SndTest, LevelsRampOver32SamplesOrTheWholeShorterBlock)
{
    start();
    load({{dcRegion(100000, 10000)}});
    int h = play(0);
    // No ramp at the start.
    std::vector<int16_t> a = mix(40);
    // For volume 127 the level is 32512 * 24510 >> 15 = 24318; for volume 64, used below, it is
    // 16384 * 24510 >> 15 = 12255. The ramps here run between these two.
    int16_t full = expected(10000, centreLevel(127));
    EXPECT_EQ(a[0], 0); // two samples of the resampler's history first
    EXPECT_EQ(a[4], full);
    EXPECT_EQ(a[5], full);
    EXPECT_EQ(a[79], full);
    // A 20-sample block ramps over its 20 samples.
    SND_setvoicevolume(h, 64);
    int16_t half = expected(10000, centreLevel(64));
    std::vector<int16_t> b = mix(20);
    EXPECT_LT(b[0], full);
    EXPECT_GT(b[0], half);
    for (int i = 1; i < 20; i++)
        EXPECT_LE(b[2 * i], b[2 * i - 2]);
    // The level is only near its target at the end of the ramp, because the step is a whole
    // number. The next block starts exactly on the target, so the rounding error is not carried
    // along.
    EXPECT_NEAR(b[38], half, 12);
    EXPECT_EQ(mix(4)[0], half);
    // A longer block ramps over 32 samples and then holds the new level.
    SND_setvoicevolume(h, 127);
    std::vector<int16_t> c = mix(64);
    EXPECT_LT(c[2 * 30], full);
    // The rise is 24318 - 12255 = 12063 levels. Over 32 samples that is a step of 376, which
    // covers 12032 and leaves 31, the worst case for 32 samples. The exact level follows at frame
    // 32.
    EXPECT_NEAR(c[2 * 31], full, 12); // the integer step falls short by up to 31 levels
    EXPECT_EQ(c[2 * 32], full);
    EXPECT_EQ(c[2 * 63], full);
    // A stop leaves a 32-sample fade in the next block, then silence.
    SND_stopvoice(h);
    std::vector<int16_t> d = mix(64);
    EXPECT_LT(d[0], full);
    EXPECT_GT(d[0], 0);
    EXPECT_LT(d[2 * 31], d[0]);
    EXPECT_EQ(d[2 * 32], 0);
    EXPECT_EQ(d[2 * 63], 0);
    EXPECT_EQ(SND_voicegone(h), 1);
}

// The fade after a stop is 32 samples long whatever the block size. Here 16 of them fall in the
// first block and 16 in the second, so frame 16 of b is the first silent one. A fade cut at the
// block's end would fail on b[0].
TEST_F(SndTest, AStopFadeReachesIntoTheNextBlock)
{
    start();
    load({{dcRegion(100000, 10000)}});
    int h = play(0);
    mix(16);
    SND_stopvoice(h);
    std::vector<int16_t> a = mix(16), b = mix(32);
    EXPECT_GT(a[30], 0);
    EXPECT_GT(b[0], 0);
    EXPECT_LT(b[0], a[30]);
    EXPECT_EQ(b[2 * 16], 0);
}

TEST_F(SndTest, InterleavedFramesHoldTheLeftChannelFirst)
{
    start();
    load({{dcRegion(100000, 10000)}});
    SndParams p;
    SND_initparams(&p);
    p.azimuth = 16384; // right: output channel 0
    ASSERT_GE(SND_playsound(bank, 0, &p), 0);
    std::vector<int16_t> out = mix(8);
    // The side level is 32512 * 32766 >> 15 = 32510. Channel 0 of the mixer is the right speaker,
    // yet it lands on the odd indices: the interleaving swaps the pair so that left comes first.
    // Frames 2 and 7 are checked, both past the resampler's delay.
    int right = (int)(((int64_t)(127 << 8) * (127 * 258)) >> 15);
    EXPECT_EQ(out[4], 0);
    EXPECT_EQ(out[5], expected(10000, right));
    EXPECT_EQ(out[14], 0);
    EXPECT_EQ(out[15], expected(10000, right));
}

TEST_F(SndTest, AStereoVoiceSitsAtTheDefaultAzimuthsAndLoudSumsClip)
{
    start();
    TestRegion stereo;
    stereo.tags = {{160, 0}, {133, 1000}, {130, 2}};
    stereo.data.push_back(pcm16(std::vector<int16_t>(1000, 1000)));
    stereo.data.push_back(pcm16(std::vector<int16_t>(1000, 3000)));
    load({{stereo}, {dcRegion(1000, 32000)}, {dcRegion(1000, -32000)}});
    SndParams p;
    SND_initparams(&p);
    // The azimuth given here must have no effect on a two-channel voice: each channel goes fully
    // to its own side. The exact values 1000 and 3000 below also show that nothing of one channel
    // leaks into the other.
    p.azimuth = 5000;
    int h = SND_playsound(bank, 0, &p);
    ASSERT_GE(h, 0);
    EXPECT_EQ(SND_lib.voices[h & 255].channels, 2);
    std::vector<int16_t> out = mix(4);
    int side = (int)(((int64_t)(127 << 8) * (127 * 258)) >> 15);
    EXPECT_EQ(out[6], expected(1000, side)); // channel 0 on the left
    EXPECT_EQ(out[7], expected(3000, side));
    SND_stopallvoices();
    // This block lets the 32-sample stop fade run out. Without it the old voice would still be
    // added to the sums checked next.
    mix(64);
    play(1);
    play(1);
    out = mix(4);
    // Two voices of the same loud region are added before the conversion to 16 bits, so the sum
    // must be held at the limit and not wrap to the other sign. The negative limit, checked last,
    // is one further from zero.
    EXPECT_EQ(out[6], 32767);
    EXPECT_EQ(out[7], 32767);
    SND_stopallvoices();
    mix(64);
    play(2);
    play(2);
    EXPECT_EQ(mix(4)[6], -32768);
}

TEST_F(SndTest, ASourceEndingMidBlockLeavesSilenceAndFreesItsVoice)
{
    start();
    load({{dcRegion(100, 10000)}});
    int h = play(0);
    std::vector<int16_t> out = mix(256);
    // The resampler delays by two samples of history.
    EXPECT_EQ(out[2 * 1], 0);
    EXPECT_NE(out[2 * 2], 0);
    EXPECT_NE(out[2 * 101], 0);
    // 100 samples delayed by two frames fill frames 2 to 101, so 102 is the first frame of silence
    // after the sound.
    EXPECT_EQ(out[2 * 102], 0);
    EXPECT_EQ(out[2 * 255], 0);
    // A source fills up its last pull with zeros and answers -1 only on the following one, as
    // PcmSources shows. The voice is therefore looked at after one more block.
    mix(16);
    EXPECT_EQ(SND_voicegone(h), 1);
}

TEST_F(SndTest, PcmSources)
{
    start();
    SND_sourceinit();
    // The table is indexed by the raw byte but reads it as signed and scales it by 256: 0x80 is
    // -128 and gives -32768, 0x7F is 127 and gives 32512, 0xFF is -1 and gives -256.
    EXPECT_EQ(SND_8bittable[0x80], -32768.0f);
    EXPECT_EQ(SND_8bittable[0x7F], 32512.0f);
    EXPECT_EQ(SND_8bittable[0xFF], -256.0f);
    std::vector<uint8_t> data = pcm16(std::vector<int16_t>(100, 1234));
    SndSourceSetup s = {};
    s.data = data.data();
    s.sampleCount = 100;
    s.loopStart = -1;
    s.loopEnd = -1;
    s.codec = 0;
    int (*pos)(SndNode *) = nullptr;
    SndNode *n = SND_makesource(&s, &pos);
    ASSERT_NE(n, nullptr);
    // The buffer starts at 9 so that the zeros after sample 99 can only come from the source
    // writing them.
    std::vector<float> out(256, 9.0f);
    EXPECT_EQ(SND_pull(n, 256, nullptr, out.data()), 256);
    EXPECT_EQ(out[99], 1234.0f);
    for (int i = 100; i < 256; i++)
        ASSERT_EQ(out[i], 0.0f);
    // The position counts real samples; the 156 zeros of padding do not move it.
    EXPECT_EQ(pos(n), 100);
    EXPECT_EQ(SND_pull(n, 256, nullptr, out.data()), -1);
    // Looping: back to the loop start after the loop end.
    std::vector<int16_t> ramp(50);
    for (int i = 0; i < 50; i++)
        ramp[i] = (int16_t)i;
    data = pcm16(ramp);
    // The assignment above replaced the vector's buffer, so the old pointer must not be used any
    // more.
    s.data = data.data();
    s.sampleCount = 50;
    s.loopStart = 10;
    s.loopEnd = 19;
    n = SND_makesource(&s, &pos);
    // The loop end is the last sample played, not one past it. The 40 samples are 0 to 19 followed
    // by two laps of 10 to 19, so index 20 holds 10 and index 39 holds 19 again.
    EXPECT_EQ(SND_pull(n, 40, nullptr, out.data()), 40);
    EXPECT_EQ(out[19], 19.0f);
    EXPECT_EQ(out[20], 10.0f);
    EXPECT_EQ(out[39], 19.0f);
    // A loop end past the data stays within it.
    s.loopEnd = 5000;
    n = SND_makesource(&s, &pos);
    SND_pull(n, 60, nullptr, out.data());
    EXPECT_EQ(out[49], 49.0f);
    EXPECT_EQ(out[50], 10.0f);
}

// Each decoded ADPCM sample builds on the two before it. Going back to sample 100 with the history
// left by sample 250 would give other values, so the source has to bring back the history that
// belongs to the loop start. Comparing the second pass with the first for equality shows that it
// does.
TEST_F(SndTest, AdpcmLoopResumesWithTheHistoryOfTheFirstPass)
{
    start();
    std::vector<int16_t> sig(280);
    for (size_t i = 0; i < sig.size(); i++)
        sig[i] = (int16_t)(12000 * std::sin(0.07 * (double)i) + 3000 * std::sin(0.31 * (double)i));
    std::vector<uint8_t> data;
    SNDENC_adpcm(sig, data);
    // 280 samples make 10 blocks of 28, each 15 bytes long.
    ASSERT_EQ(data.size(), 150u);
    SndSourceSetup s = {};
    s.data = data.data();
    s.sampleCount = 280;
    s.loopStart = 100; // inside block 3 (samples 84..111)
    s.loopEnd = 250;
    s.codec = 10;
    int (*pos)(SndNode *) = nullptr;
    SndNode *n = SND_makesource(&s, &pos);
    std::vector<float> first(251), again(151);
    ASSERT_EQ(SND_pull(n, 13, nullptr, first.data()), 13); // odd pieces cross block ends
    // 13 + 238 = 251 samples end exactly on the loop end, so the next pull starts with sample 100,
    // which is 16 samples into its block.
    ASSERT_EQ(SND_pull(n, 238, nullptr, first.data() + 13), 238);
    ASSERT_EQ(SND_pull(n, 151, nullptr, again.data()), 151);
    for (int i = 0; i < 151; i++)
        ASSERT_EQ(again[i], first[100 + i]) << i;
    // The encoder picked filters that follow the signal closely.
    for (int i = 0; i < 251; i++)
        ASSERT_NEAR(first[i], sig[i], 600) << i;
    // One-shot: the same samples, then zeros, then the end.
    s.loopEnd = -1;
    // A loop end of -1 is enough for a one-shot, although loopStart still holds 100. The count of
    // 270 ends 18 samples into the last block, so the block's other 10 samples must come out as
    // zeros.
    s.sampleCount = 270;
    n = SND_makesource(&s, &pos);
    std::vector<float> once(300);
    EXPECT_EQ(SND_pull(n, 300, nullptr, once.data()), 300);
    EXPECT_EQ(once[200], first[200]);
    EXPECT_EQ(once[269], once[269]);
    EXPECT_EQ(once[270], 0.0f);
    EXPECT_EQ(SND_pull(n, 10, nullptr, once.data()), -1);
}

TEST(SndSource, AFilterNibbleAbove3DecodesAsFilter0)
{
    SND_sourceinit();
    uint8_t block[15], plain[15];
    for (int i = 1; i < 15; i++)
        block[i] = plain[i] = (uint8_t)(i * 37);
    // The high nibble chooses the filter and the low nibble, 4 in both headers, the row of the
    // nibble table. The data bytes are the same, so only the filter could make the outputs differ.
    block[0] = 0x74;
    plain[0] = 0x04;
    for (int set = 0; set < 3; set++) {
        // The history is not zero, so a filter that used it would change the result. With filter 0
        // the first sample is just the table entry for the high nibble of byte 37, which is 2.
        float a[28], b[28], x1 = 500, x2 = -300, y1 = 500, y2 = -300;
        SND_routinesets[set].adpcm(a, block, &x1, &x2);
        SND_routinesets[set].adpcm(b, plain, &y1, &y2);
        EXPECT_EQ(0, std::memcmp(a, b, sizeof a));
        EXPECT_EQ(a[0], SND_nibbletable[4][(37 >> 4) & 15]);
    }
    EXPECT_EQ(SND_codecgroup(0), 0);
    EXPECT_EQ(SND_codecgroup(9), 0);
    EXPECT_EQ(SND_codecgroup(8), 3);
    EXPECT_EQ(SND_codecgroup(10), 6);
    EXPECT_EQ(SND_codecgroup(64), 21);
    EXPECT_EQ(SND_codecgroup(200), 0);
}

namespace {

// The node has to stay the first member, because countUp casts the node pointer it gets back to a
// Counter.
struct Counter {
    SndNode node;
    float next;
};

int countUp(SndNode *n, int count, float *, float *dst, int)
{
    Counter *c = reinterpret_cast<Counter *>(n);
    for (int i = 0; i < count; i++)
        dst[i] = c->next++;
    return count;
}

} // namespace

TEST_F(SndTest, TheResamplerDelaysByHistoryLessLeadAndCapsItsStep)
{
    start();
    for (int cubic = 0; cubic < 2; cubic++) {
        // Counting from 1 keeps the first real sample apart from the zeros of the empty history. A
        // straight line passes through both interpolators unchanged, so one set of expected values
        // serves for linear and cubic.
        Counter counter = {{nullptr, countUp, nullptr, 240, 0}, 1.0f};
        SndNode *r = SND_makeresampler(cubic);
        r->next = &counter.node;
        std::vector<float> work(2093), out(16);
        ASSERT_EQ(SND_pull(r, 16, work.data(), out.data()), 16);
        int delay = cubic ? 3 : 2;
        for (int k = 0; k < 16; k++)
            EXPECT_EQ(out[k], k < delay ? 0.0f : (float)(k - delay + 1)) << cubic << " " << k;
        // Steps are 16.16 fixed point, so this asks for 5.0 input samples per output sample. The
        // input rises by 1 per sample, so a difference of 4 between outputs is the cap itself.
        SND_resamplerstep(r, 5 << 16);
        ASSERT_EQ(SND_pull(r, 16, work.data(), out.data()), 16);
        for (int k = 1; k < 16; k++)
            EXPECT_EQ(out[k] - out[k - 1], 4.0f);
        // Half speed: linear steps of a half.
        SND_resamplerstep(r, 1 << 15);
        SND_pull(r, 8, work.data(), out.data());
        SND_pull(r, 8, work.data(), out.data());
        EXPECT_EQ(out[1] - out[0], 0.5f);
    }
    // Through a voice: the step of a 5.0 ratio is held at 4.0.
    load({{dcRegion(100000, 100)}});
    int h = play(0);
    SND_mixsetrate(h & 255, 5 << 16);
    uint32_t step;
    SND_mixresampler(h & 255, &step);
    EXPECT_EQ(step, 4u << 16);
}

TEST_F(SndTest, QualityChoosesTheCubicResampler)
{
    start(24, 50);
    load({{dcRegion(100000, 100)}});
    int h = play(0);
    EXPECT_EQ(SND_mixresampler(h & 255, nullptr), 1);
}

namespace {
// A tick callback takes no argument, so the frames are collected in a global, which a test must
// clear before it adds the callback.
std::vector<uint64_t> tickFrames;
void recordTick() { tickFrames.push_back(SND_renderedframes()); }
} // namespace

TEST_F(SndTest, TicksFallOnTheScheduleInMultiplesOf16)
{
    start();
    tickFrames.clear();
    SND_addtick(recordTick);
    std::vector<int16_t> out(2 * 1000);
    int sizes[] = {7, 333, 16, 1000, 45, 500};
    // The 40 calls render 12762 frames, about 58 ticks of 220.5 frames. Most of the sizes are no
    // multiple of 16, so the tick positions must not depend on how the caller cuts up the output.
    for (int i = 0; i < 40; i++)
        SND_render(out.data(), sizes[i % 6]);
    ASSERT_GT(tickFrames.size(), 50u);
    for (size_t k = 0; k < tickFrames.size(); k++) {
        EXPECT_EQ(tickFrames[k] % 16, 0u);
        EXPECT_NEAR((double)tickFrames[k], (double)k * 220.5, 16.0) << k;
        if (k) {
            // 220.5 frames lie between 13 and 14 units of 16, so each gap is one or the other, and
            // the two mix so that the error does not grow.
            uint64_t gap = tickFrames[k] - tickFrames[k - 1];
            EXPECT_TRUE(gap == 208 || gap == 224) << k;
        }
    }
    // After 30000 ticks the schedule starts again.
    SND_removetick(recordTick);
    std::vector<int16_t> big(2 * 220500);
    uint32_t tick;
    int next;
    while (true) {
        SND_schedule(&tick, &next);
        // Each call renders 220500 frames, exactly 1000 ticks, so the restart shows up as a small
        // schedule tick while the library's own count goes on past 30000. The assertion below ends
        // the loop if no restart comes.
        if (tick < 1000 && SND_lib.ticks > 30000)
            break;
        ASSERT_LT(SND_lib.ticks, 31000u);
        SND_render(big.data(), 220500);
    }
    EXPECT_LE(next, 224);
}

TEST(SndRoutines, PlainAndSseGiveTheSameBits)
{
    SND_sourceinit();
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> val(-40000.0f, 40000.0f);
    alignas(64) float src[300], a[300], b[300];
    for (int round = 0; round < 50; round++) {
        for (int i = 0; i < 300; i++)
            src[i] = val(rng);
        // The offsets put the destination on an aligned address, one float off it, and 16 bytes
        // on. Comparing all 300 floats, not just n, also catches writes outside the range.
        for (int offset : {0, 1, 4}) {
            for (int i = 0; i < 300; i++)
                a[i] = b[i] = val(rng);
            int n = 1 + (int)(rng() % 290);
            float gain = val(rng) / 40000.0f;
            SND_routinesets[0].add(a + offset, src, n, gain);
            SND_routinesets[1].add(b + offset, src, n, gain);
            ASSERT_EQ(0, std::memcmp(a, b, sizeof a)) << round << " " << offset;
        }
        uint8_t block[15];
        for (uint8_t &x : block)
            x = (uint8_t)rng();
        float x1 = val(rng), x2 = val(rng), y1 = x1, y2 = x2;
        SND_routinesets[0].adpcm(a, block, &x1, &x2);
        SND_routinesets[1].adpcm(b, block, &y1, &y2);
        ASSERT_EQ(0, std::memcmp(a, b, 28 * sizeof(float)));
        ASSERT_EQ(x1, y1);
        ASSERT_EQ(x2, y2);
        uint32_t step = 1 + rng() % (4 << 16);
        uint32_t pos = rng() & 0xFFFF;
        // At most 60 outputs at a step of up to 4.0 stay inside the 300 source samples. Passing
        // src + 1 leaves one sample readable before the start.
        int n = 1 + (int)(rng() % 60);
        uint32_t endA = SND_routinesets[0].linear(a, src + 1, n, pos, step);
        uint32_t endB = SND_routinesets[1].linear(b, src + 1, n, pos, step);
        ASSERT_EQ(endA, endB);
        ASSERT_EQ(0, std::memcmp(a, b, (size_t)n * sizeof(float)));
        SND_routinesets[0].cubic(a, src + 1, n, pos, step);
        SND_routinesets[1].cubic(b, src + 1, n, pos, step);
        ASSERT_EQ(0, std::memcmp(a, b, (size_t)n * sizeof(float)));
    }
    // The choice by processor class: the third kind wins the scaled add,
    // the conversion and the decoder; SSE wins the interpolation.
    int choice[4];
    SND_selectmixroutines(1 | 2 | 4);
    SND_routinechoice(choice);
    EXPECT_EQ(choice[0], 2);
    EXPECT_EQ(choice[1], 2);
    EXPECT_EQ(choice[2], 2);
    EXPECT_EQ(choice[3], 1);
    SND_selectmixroutines(1 | 2);
    SND_routinechoice(choice);
    EXPECT_EQ(choice[0], 1);
    // Without the third kind the conversion falls back to the plain routine, while the scaled add
    // and the interpolation use SSE.
    EXPECT_EQ(choice[1], 0);
    EXPECT_EQ(choice[3], 1);
    SND_selectmixroutines(1);
    SND_routinechoice(choice);
    EXPECT_EQ(choice[0] + choice[1] + choice[2] + choice[3], 0);
}

TEST_F(SndTest, SpeakerGains)
{
    start();
    int16_t g[4];
    SND_panlevels(0, g);
    EXPECT_EQ(g[0], 95 * 258);
    EXPECT_EQ(g[1], 95 * 258);
    SND_panlevels(16384, g);
    EXPECT_EQ(g[0], 127 * 258);
    EXPECT_EQ(g[1], 0);
    SND_panlevels(-16384, g);
    EXPECT_EQ(g[0], 0);
    EXPECT_EQ(g[1], 127 * 258);
    SND_panlevels(32768, g); // behind: between the two again
    EXPECT_EQ(g[0], 95 * 258);
}
