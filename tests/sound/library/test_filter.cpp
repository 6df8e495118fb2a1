// Filter nodes, caller-defined effects and the reverb.
#include "sndtest.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// node has to stay the first member: the pull function gets a SndNode pointer and casts it back to
// the whole struct. With sign 1 and dc 0 the source gives +1000, -1000, +1000 and so on, a tone at
// half the sample rate; with sign 0 it gives a constant dc.
struct Alternating {
    SndNode node;
    float sign;
    float dc;
};

int alternate(SndNode *n, int count, float *, float *dst, int)
{
    Alternating *a = reinterpret_cast<Alternating *>(n);
    for (int i = 0; i < count; i++) {
        dst[i] = a->dc + a->sign * 1000.0f;
        // The sign lives in the struct, not in the call, so a second pull carries on the
        // alternation where the first stopped.
        a->sign = -a->sign;
    }
    return count;
}

int doubler(SndNode *n, int count, float *work, float *dst, int)
{
    int got = SND_pull(n->next, count, work, dst);
    // Scales just what the next node delivered. A negative count from the pull skips the loop and
    // is passed on unchanged.
    for (int i = 0; i < got; i++)
        dst[i] *= 2.0f;
    return got;
}

int released = 0;
void countRelease(SndNode *) { released++; }

} // namespace

TEST_F(SndTest, LowPassAndHighPassNodesComeAndGoWithTheirSettings)
{
    start();
    load({{dcRegion(100000, 1000)}});
    int s = play(0) & 255;
    // A setting barely under 1.0 already needs a node; exactly 1.0 is the neutral value that takes
    // it out again.
    SND_mixsetlowpass(s, 0.999f);
    EXPECT_NE(SND_mixlowpass(s), nullptr);
    SND_mixsetlowpass(s, 0.5f);
    EXPECT_NE(SND_mixlowpass(s), nullptr);
    SND_mixsetlowpass(s, 1.0f);
    EXPECT_EQ(SND_mixlowpass(s), nullptr);
    SND_mixsethighpass(s, 200);
    EXPECT_NE(SND_mixhighpass(s), nullptr);
    SND_mixsethighpass(s, 0);
    EXPECT_EQ(SND_mixhighpass(s), nullptr);
    // The chain stays in ascending order: low-pass, high-pass, resampler, source.
    SND_mixsetlowpass(s, 0.3f);
    SND_mixsethighpass(s, 300);
    int orders[8], n = 0;
    // The bound of 8 keeps a chain that is longer than expected from writing past orders; the
    // count is then asserted before the entries are read.
    for (SndNode *node = SND_mixchannels[s].chain; node && n < 8; node = node->next)
        orders[n++] = node->order;
    ASSERT_EQ(n, 4);
    EXPECT_EQ(orders[0], 40);
    EXPECT_EQ(orders[1], 80);
    EXPECT_EQ(orders[2], 160);
    EXPECT_EQ(orders[3], 240);
    // A low-passed DC level settles at the level.
    SND_mixsethighpass(s, 0);
    for (int i = 0; i < 20; i++)
        mix(256);
    std::vector<int16_t> out(2 * 16);
    int16_t *ptr[4] = {out.data(), nullptr, nullptr, nullptr};
    SND_mix(ptr, 16);
    // The level works out as (32512 * 24510) >> 15 = 24318, and the gain for it scales the
    // region's 1000.
    EXPECT_NEAR(out[0], 1000 * SND_levelgain((int)(((int64_t)(127 << 8) * (95 * 258)) >> 15)), 30);
}

TEST_F(SndTest, TheHighPassHasUnitGainAtNyquistAndStopsDc)
{
    start();
    for (int cutoff : {100, 1000, 4000}) {
        double t[5];
        SND_firdesign(t, cutoff, 22050);
        // Nine symmetric taps with t[4] in the centre. At half the sample rate neighbouring
        // samples have opposite signs, so taps an odd distance from the centre (t[3], t[1])
        // subtract and those at an even distance (t[2], t[0]) add, each counted twice for its
        // mirror.
        double nyquist = t[4] + 2 * (t[0] - t[1] + t[2] - t[3]);
        EXPECT_NEAR(std::fabs(nyquist), 1.0, 1e-12) << cutoff;
        SndNode *hp = SND_makehighpass(cutoff, 22050);
        Alternating src = {{nullptr, alternate, nullptr, 240, 0}, 1.0f, 0.0f};
        hp->next = &src.node;
        std::vector<float> work(300), out(256);
        SND_pull(hp, 256, work.data(), out.data());
        SND_pull(hp, 100, work.data(), out.data()); // not a multiple of nine
        // The second pull overwrote the first 100 values, so out[50] belongs to it. The absolute
        // value is taken because the sign depends on which half of the alternation lands there.
        EXPECT_NEAR(std::fabs(out[50]), 1000.0, 0.01) << cutoff;
        // DC alone: the sum of the taps, below the gain at Nyquist.
        Alternating dc = {{nullptr, alternate, nullptr, 240, 0}, 0.0f, 1000.0f};
        SndNode *hp2 = SND_makehighpass(cutoff, 22050);
        hp2->next = &dc.node;
        SND_pull(hp2, 256, work.data(), out.data());
        // For a constant input the taps simply add up, the outer four twice. Index 200 is far past
        // the nine samples the filter needs to fill.
        double sum = t[4] + 2 * (t[0] + t[1] + t[2] + t[3]);
        EXPECT_NEAR(out[200], 1000 * sum, 0.01) << cutoff;
        EXPECT_LT(std::fabs(sum), 1.0) << cutoff;
    }
    // 2 pi + 1 and 20 lie beyond one full turn, so they also check that the argument is wrapped.
    for (double x : {0.0, 0.5, 1.5, 3.0, 2 * 3.14159265358979 + 1.0, 20.0}) {
        EXPECT_NEAR(SND_sine(x), std::sin(x), 2e-3) << x;
        EXPECT_NEAR(SND_cosine(x), std::cos(x), 2e-3) << x;
    }
}

TEST_F(SndTest, EffectNodesGoIntoTheChainByOrder)
{
    start();
    load({{dcRegion(100000, 1000)}});
    int s = play(0) & 255;
    mix(64);
    std::vector<int16_t> before = mix(8);
    // The size is that of a bare SndNode because doubler keeps no state of its own. Order 100 is
    // below the resampler's 160, which puts the effect at the head of this chain.
    SndEffect e = {(int)sizeof(SndNode), nullptr, nullptr, 100, doubler, countRelease};
    EXPECT_EQ(SND_addeffect(s, 0, &e), 0);
    EXPECT_EQ(SND_mixchannels[s].chain->order, 100);
    std::vector<int16_t> after = mix(8);
    // One unit of slack for conversion to integers: a true 74.6 may be cut to 74 before and 149
    // after, while 2 * 74 is 148.
    EXPECT_NEAR(after[6], 2 * before[6], 1);
    // The counter is shared by the whole file, so it is cleared just before the removal that
    // should raise it by one.
    released = 0;
    EXPECT_EQ(SND_removeeffect(s, 100), 0);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(SND_removeeffect(s, 100), SND_ERR_BAD);
    EXPECT_EQ(SND_removeeffect(s, 160), SND_ERR_BAD); // the resampler is not an effect
    // The one voice played here is not in slot 200, so there is no chain to add to.
    EXPECT_EQ(SND_addeffect(200, 0, &e), SND_ERR_BAD);
}

TEST_F(SndTest, ReverbLinesAndIdling)
{
    start();
    EXPECT_EQ(SND_reverbactive(), 0);
    SND_setroute(0, 60, 50, -1, -1);
    ASSERT_EQ(SND_reverbactive(), 1);
    // The four lengths are different primes, so repeats from two lines coincide only after the
    // product of their lengths.
    EXPECT_EQ(SND_reverbline(0), 2207);
    EXPECT_EQ(SND_reverbline(1), 1543);
    EXPECT_EQ(SND_reverbline(2), 1087);
    EXPECT_EQ(SND_reverbline(3), 751);
    EXPECT_EQ(SND_reverbidle(), 2000);
    // A voice with a send wakes it; its echo follows the voice's end.
    TestRegion r = dcRegion(2000, 8000);
    r.tags.push_back({19, 127});
    load({{r}});
    play(0);
    mix(256);
    EXPECT_EQ(SND_reverbidle(), 1);
    for (int i = 0; i < 20; i++)
        mix(256);
    std::vector<int16_t> tail = mix(256);
    int loud = 0;
    for (int16_t v : tail)
        loud = std::max(loud, std::abs((int)v));
    EXPECT_GT(loud, 10);
    for (int i = 0; i < 2000; i++)
        mix(256);
    // The count ends at exactly the value it had before the first voice, although more than 2000
    // passes have run by now.
    EXPECT_EQ(SND_reverbidle(), 2000);
    EXPECT_EQ(mix(256)[10], 0);
    // Environment 0 removes it.
    SND_setroute(0x10, 60, 0, -1, -1);
    EXPECT_EQ(SND_reverbactive(), 0);
}
