// The speech codec: a synthetic vowel through the encoder and the memory
// source keeps every frame's energy; the streamed source gives the same
// samples from blocks; a codec-4 stream item plays; corrupt bit streams
// stay bounded.
#include "sndtest.h"

#include "sound/library/sndheap.h"
#include "sound/library/sndlpc.h"
#include "sound/library/sndsrc.h"
#include "sound/library/sndstream.h"
#include "tools/common/sndstrfile.h"

#include <cmath>

namespace {

// A vowel: a 120 Hz glottal pulse train through three formant resonators,
// with a slow rise and fall of level.
std::vector<int16_t> vowel(int n)
{
    const double rate = 22050, pi = 3.14159265358979;
    // Each pair is a centre frequency and a bandwidth in Hz.
    const double formants[3][2] = {{700, 80}, {1220, 90}, {2600, 120}};
    double y1[3] = {}, y2[3] = {};
    std::vector<int16_t> out((size_t)n);
    for (int i = 0; i < n; i++) {
        // One pitch period is 22050 / 120 = 183.75 samples. The first tenth of it, about 18
        // samples, carries a half-sine pulse and the rest is silent.
        double phase = std::fmod(i * 120.0 / rate, 1.0);
        double x = phase < 0.1 ? std::sin(pi * phase / 0.1) : 0.0;
        for (int f = 0; f < 3; f++) {
            // The pole radius follows from the bandwidth: 80 Hz gives exp(-pi * 80 / 22050), about
            // 0.989. It stays below 1, so each resonator decays instead of growing.
            double r = std::exp(-pi * formants[f][1] / rate), w = 2 * pi * formants[f][0] / rate;
            double y = x + 2 * r * std::cos(w) * y1[f] - r * r * y2[f];
            y2[f] = y1[f];
            y1[f] = y;
            // The resonators are in series: the output of one is the input of the next.
            x = y;
        }
        double env = std::sin(pi * (i + 0.5) / n);
        // Clamped before the cast, since a value outside 16 bits would not survive the conversion.
        out[(size_t)i] = (int16_t)std::lround(std::max(-32000.0, std::min(32000.0, x * 40.0 * env)));
    }
    return out;
}

double energyDb(const float *x, int n)
{
    double e = 0;
    for (int i = 0; i < n; i++)
        e += (double)x[i] * x[i];
    // The small constant keeps the logarithm finite: a silent frame gives -90 dB, not minus
    // infinity. n must not be 0.
    return 10 * std::log10(e / n + 1e-9);
}

// These tests pull sources directly without starting the library, so the fixture itself sets up
// the heap, the sources and the mix routines.
class SndLpc : public ::testing::Test {
protected:
    std::vector<uint8_t> heap = std::vector<uint8_t>(1 << 20);
    void SetUp() override
    {
        SNDHEAP_init(heap.data(), (uint32_t)heap.size());
        SND_sourceinit();
        SND_selectmixroutines(1);
    }
    // Every sample of a source until its end (or max samples).
    std::vector<float> drain(SndNode *src, int max)
    {
        std::vector<float> out;
        float work[256], buf[256];
        // The limit is tested between requests of 200, so the result can run past max by up to 199
        // samples.
        while ((int)out.size() < max) {
            int r = SND_pull(src, 200, work, buf);
            if (r < 0)
                break;
            out.insert(out.end(), buf, buf + r);
        }
        return out;
    }
    SndNode *memorySource(const std::vector<uint8_t> &bits, int count)
    {
        SndSourceSetup s;
        std::memset(&s, 0, sizeof s);
        // The setup points into the caller's vector and copies nothing here, so the vector should
        // outlive the source.
        s.data = bits.data();
        s.dataEnd = bits.data() + bits.size();
        s.channels = 1;
        s.sampleCount = count;
        s.loopStart = s.loopEnd = -1;
        s.codec = 4;
        int (*pos)(SndNode *) = nullptr;
        return SND_makesource(&s, &pos);
    }
};

TEST_F(SndLpc, AVowelKeepsEachFramesEnergyWithin3Db)
{
    std::vector<int16_t> v = vowel(22050);
    std::vector<uint8_t> bits = SND_lpcencode(v);
    // About the codec's data rate: 51/256 of a byte a sample.
    EXPECT_LT(bits.size(), v.size() * 51 / 256 * 2);
    // The size bound above comes to 22050 * 51 / 256 = 4392, doubled to 8784 bytes.
    SndNode *src = memorySource(bits, (int)v.size());
    ASSERT_NE(src, nullptr);
    std::vector<float> out = drain(src, 100000);
    // 22050 leaves 50 over after whole requests of 200, so the total is 22050 + 200 - 50 = 22200.
    ASSERT_EQ(out.size(), 22050u + 200 - 22050 % 200); // the last request is padded with zeros
    int frames = 0;
    // Leaves out the first frame, the last whole one and any partial tail. Input and output are
    // compared at the same offset, so a decoder delay would show up as an energy error.
    for (size_t f = 1; f + 1 < v.size() / SND_LPC_FRAME; f++) {
        std::vector<float> in(SND_LPC_FRAME);
        for (int i = 0; i < SND_LPC_FRAME; i++)
            in[(size_t)i] = v[f * SND_LPC_FRAME + (size_t)i];
        double a = energyDb(in.data(), SND_LPC_FRAME), b = energyDb(out.data() + f * SND_LPC_FRAME, SND_LPC_FRAME);
        EXPECT_NEAR(b, a, 3.0) << "frame " << f;
        frames++;
    }
    // Guards against a loop that compared few or no frames and so passed without testing anything.
    EXPECT_GT(frames, 40);
    src->release(src);
}

namespace {

struct Blocks {
    std::vector<std::vector<uint8_t>> data;
    std::vector<int> counts;
    size_t next = 0;
    int done = 0;
};

// Hands out one block per call and returns 0 once they are used up. Only block 0 is marked as
// first; the others continue its bit stream. The pointers lead into Blocks, which must stay in
// place while the source runs.
int nextOf(void *user, int, SndBlock *b)
{
    Blocks &k = *static_cast<Blocks *>(user);
    if (k.next >= k.data.size())
        return 0;
    b->data = k.data[k.next].data();
    b->bytes = (int)k.data[k.next].size();
    b->count = k.counts[k.next];
    b->first = k.next == 0;
    k.next++;
    return 1;
}

void doneOf(void *user, int, int samples) { static_cast<Blocks *>(user)->done += samples; }

} // namespace

TEST_F(SndLpc, TheStreamedSourceGivesTheMemorySourcesSamples)
{
    std::vector<int16_t> v = vowel(5000);
    Blocks k;
    // One encode yields both the whole stream and its split into blocks of three frames, so the
    // two sources decode the same bits.
    std::vector<uint8_t> bits = SND_lpcencode(v, 3, &k.data);
    ASSERT_EQ(k.data.size(), 4u); // 12 frames, three a block
    for (size_t b = 0; b < k.data.size(); b++) {
        // The first three blocks hold three full frames each; the fourth gets what is left of the
        // 5000 samples after nine frames.
        k.counts.push_back(b + 1 < k.data.size() ? 3 * SND_LPC_FRAME : (int)v.size() - 9 * SND_LPC_FRAME);
        EXPECT_EQ(k.data[b][0] == 0, b > 0) << b; // the later blocks continue the bit stream
    }
    SndNode *mem = memorySource(bits, (int)v.size());
    // 5000 is exactly 25 requests of 200, so no padding is added to this side of the comparison.
    std::vector<float> a = drain(mem, (int)v.size());
    SndSourceSetup s;
    std::memset(&s, 0, sizeof s);
    s.codec = 4;
    s.channels = 1;
    SndBlockFeed feed = {nextOf, doneOf, nullptr, &k};
    s.feed = &feed;
    int (*pos)(SndNode *) = nullptr;
    SndNode *st = SND_makesource(&s, &pos);
    std::vector<float> b;
    float work[256], buf[256];
    // The cap turns a source that never ends into a failed size check instead of a hang.
    for (int guard = 0; guard < 1000; guard++) {
        // 173 differs from the 200 used for the memory source, so the samples must not depend on
        // how requests are cut. The last request comes back short: 5000 = 28 * 173 + 156.
        int r = SND_pull(st, 173, work, buf);
        if (r <= 0)
            break;
        b.insert(b.end(), buf, buf + r);
    }
    ASSERT_EQ(b.size(), v.size());
    for (size_t i = 0; i < v.size(); i++)
        ASSERT_EQ(a[i], b[i]) << i;
    mem->release(mem);
    st->release(st);
}

TEST_F(SndLpc, CorruptBitStreamsStayBounded)
{
    std::vector<uint8_t> junk(3000);
    uint32_t x = 12345;
    for (uint8_t &b : junk) {
        x = x * 1103515245u + 12345u;
        // Takes the top byte because the low bits of such a generator repeat after short periods.
        // The fixed seed gives the same junk on every run.
        b = (uint8_t)(x >> 24);
    }
    // A first byte of 0 is what continuing blocks carry, so the junk is made to start with a
    // nonzero byte.
    junk[0] |= 1;
    std::vector<uint8_t> ones(3000, 0xFF);
    for (const std::vector<uint8_t> *d : {&junk, &ones}) {
        // At 51/256 of a byte a sample, 3000 bytes would last about 15000 samples; asking for
        // 20000 also covers running out of data.
        SndNode *src = memorySource(*d, 20000);
        std::vector<float> out = drain(src, 30000);
        EXPECT_GE(out.size(), 20000u);
        for (float f : out)
            ASSERT_TRUE(std::isfinite(f) && std::fabs(f) <= 1.0e6f);
        src->release(src);
    }
}

TEST_F(SndTest, ASpeechStreamItemPlays)
{
    start();
    std::vector<int16_t> v = vowel(8000);
    std::vector<uint8_t> item = SNDSTR_encode(v, 1, 22050, 4, 1296);
    SndParams p;
    SND_initparams(&p);
    std::vector<uint8_t> block((size_t)SND_streamsizeown(4, 16) + 65536, 0);
    int stream = SND_openstream(&p, 4, 16, block.data(), (int)block.size());
    ASSERT_GE(stream, 0);
    int it = SND_queuememory(stream, 0, item.data(), 0);
    ASSERT_GE(it, 0);
    double in = 0, out = 0;
    for (int16_t s : v)
        in += (double)s * s;
    // 100 passes of 128 frames are 12800 frames, which leaves room after the 8000-sample item for
    // it to be finished and reported gone.
    for (int k = 0; k < 100; k++) {
        SND_servicestreams();
        std::vector<int16_t> o = render(128);
        for (size_t f = 0; f < o.size(); f += 2)
            out += (double)o[f] * o[f] + (double)o[f + 1] * o[f + 1];
    }
    int32_t st[4];
    SND_getitemstatus(it, st);
    EXPECT_EQ(st[0], SND_ITEM_GONE);
    // A centred mono voice puts about half its power on each side.
    EXPECT_NEAR(10 * std::log10(out / in), 0.0, 3.0);
    // The stream was opened on block, a local vector, so it is closed before that memory goes
    // away.
    SND_closestream(stream);
}

} // namespace
