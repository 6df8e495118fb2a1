// The time-stretch node: ratios from values, the splice decision, and the
// node over a ramp at ratio 1.0 (no splice, every sample through), 0.5 and
// 2.0 (about twice and half the length, each splice a smooth join); and a
// region whose channel carries a table gets the node.
#include "sndtest.h"

#include "sound/library/sndheap.h"
#include "sound/library/sndstretch.h"
#include "sound/library/sndsrc.h"
#include "sound/library/sndstream.h"
#include "tools/common/sndstrfile.h"

#include <cmath>

namespace {

// A source of n ramp samples, then the end.
struct Ramp {
    SndNode node;
    int next, count;
};

int rampProcess(SndNode *node, int count, float *, float *dst, int)
{
    Ramp *r = reinterpret_cast<Ramp *>(node);
    if (r->next >= r->count)
        return -1;
    int k = 0;
    for (; k < count && r->next < r->count; k++)
        dst[k] = (float)(r->next++);
    for (int i = k; i < count; i++)
        dst[i] = 0;
    return k;
}

std::vector<uint8_t> table(int half, int samples, int frames, int offset)
{
    std::vector<uint8_t> t(6 + (size_t)frames, (uint8_t)offset);
    t[0] = 0;
    t[1] = (uint8_t)half;
    bytes::putLE32(t.data() + 2, (uint32_t)samples);
    return t;
}

// Runs the node over n ramp samples; the output until the end.
std::vector<float> stretchRamp(float ratio, int n, const std::vector<uint8_t> &t, int *splices)
{
    static std::vector<uint8_t> heap(1 << 20);
    SNDHEAP_init(heap.data(), (uint32_t)heap.size());
    Ramp ramp = {{nullptr, rampProcess, nullptr, 240, 0}, 0, n};
    SndNode *s = SND_makestretch(t.data(), (int)t.size());
    EXPECT_NE(s, nullptr);
    s->next = &ramp.node;
    SND_stretchset(s, ratio);
    std::vector<float> out;
    float work[256], buf[100];
    for (int guard = 0; guard < 10000; guard++) {
        int r = SND_pull(s, 100, work, buf);
        if (r < 0)
            break;
        out.insert(out.end(), buf, buf + r);
    }
    *splices = SND_stretchsplices(s);
    SNDHEAP_purge();
    return out;
}

} // namespace

TEST(SndStretch, RatiosFromValues)
{
    const std::pair<int, float> cases[] = {{1000, 0.5f}, {2048, 0.5f}, {4096, 1.0f}, {6144, 1.5f}, {10000, 2.0f}};
    for (auto [value, ratio] : cases)
        EXPECT_FLOAT_EQ(SND_stretchratio(value), ratio) << value;
}

TEST(SndStretch, RatioOneNeverSplices)
{
    for (int offset = 0; offset < 256; offset += 5)
        for (float drift : {0.0f, 30.0f}) {
            SndStretchStep st = SND_stretchdecide(1.0f, drift, 64, offset);
            EXPECT_EQ(st.kind, SND_STRETCH_COPY) << offset << " " << drift;
            EXPECT_EQ(st.input, 64);
        }
    int splices = -1;
    std::vector<float> out = stretchRamp(1.0f, 5000, table(32, 4000, 80, 10), &splices);
    EXPECT_EQ(splices, 0);
    ASSERT_EQ(out.size(), 5000u);
    for (int i = 0; i < 5000; i++)
        ASSERT_EQ(out[i], (float)i);
}

TEST(SndStretch, SlowerAndFasterKeepTheirRateAndJoinSmoothly)
{
    struct Case {
        float ratio;
        double length; // output / input over the table
    } cases[] = {{0.5f, 2.0}, {0.75f, 1.333}, {1.5f, 0.667}, {2.0f, 0.5}};
    for (const Case &c : cases) {
        int splices = 0;
        // Beyond the table the ramp passes straight through.
        std::vector<float> out = stretchRamp(c.ratio, 6000, table(32, 6000, 200, 32), &splices); // splices of a whole frame
        EXPECT_GT(splices, 10) << c.ratio;
        EXPECT_NEAR((double)out.size() / 6000, c.length, 0.05) << c.ratio;
        // A ramp spliced with a cross-fade never jumps by more than the
        // splice distance per sample.
        for (size_t i = 1; i < out.size(); i++)
            ASSERT_LE(std::fabs(out[i] - out[i - 1]), 2.01f) << c.ratio << " at " << i;
    }
}

TEST_F(SndTest, ARegionWithAStretchTableGetsTheNode)
{
    start();
    std::vector<uint8_t> t = table(32, 3000, 50, 4);
    TestRegion r = dcRegion(4000, 1000);
    r.payloads.push_back({152, t});
    TestRegion plain = dcRegion(4000, 1000);
    load({{r}, {plain}});
    int h = play(0);
    ASSERT_GE(h, 0);
    int slot = h & 255;
    SndNode *s = SND_mixchannels[slot].stretch;
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(SND_stretchget(s), 1.0f);
    SND_mixsetstretch(slot, 1000);
    EXPECT_FLOAT_EQ(SND_stretchget(s), 0.5f);
    render(3000);
    int h2 = play(1);
    EXPECT_EQ(SND_mixchannels[h2 & 255].stretch, nullptr);
}

namespace {

int feedAvailable = 0;
int availableOf(void *, int) { return feedAvailable; }

} // namespace

TEST(SndStretchStream, StreamedInputIsWaitedForUntilTheWholeRequestIsThere)
{
    static std::vector<uint8_t> heap(1 << 20);
    SNDHEAP_init(heap.data(), (uint32_t)heap.size());
    std::vector<uint8_t> t = table(32, 6000, 100, 4);
    Ramp ramp = {{nullptr, rampProcess, nullptr, 240, 0}, 0, 6000};
    SndNode *s = SND_makestretch(t.data(), (int)t.size());
    ASSERT_NE(s, nullptr);
    s->next = &ramp.node;
    SndBlockFeed feed = {nullptr, nullptr, availableOf, nullptr};
    SND_stretchstream(s, &feed, 0, nullptr);
    SND_stretchset(s, 0.5f);
    float work[256], buf[256];
    // 256 outputs at ratio 0.5 need about 128 inputs (whole frames of 64,
    // a repeat reading up to two frames ahead).
    feedAvailable = 100;
    EXPECT_EQ(SND_pull(s, 256, work, buf), 0);
    EXPECT_EQ(ramp.next, 0); // nothing taken from the stream
    feedAvailable = 256;
    EXPECT_EQ(SND_pull(s, 256, work, buf), 256);
    EXPECT_GT(ramp.next, 0);
    EXPECT_LE(ramp.next, 256);
    // The output is the ramp, stretched: it starts at 0 and rises slowly.
    EXPECT_EQ(buf[0], 0.0f);
    EXPECT_LT(buf[255], 200.0f);
}

TEST_F(SndTest, AStreamWithAStretchTablePlaysAtTheStretchedLength)
{
    start();
    std::vector<uint8_t> t = table(32, 4000, 130, 32); // splices of a whole frame
    // The item: its header carries the table of channel 0.
    std::vector<uint8_t> item = SNDSTR_encode(std::vector<int16_t>(4000, 2000), 1, 22050, 0, 256);
    std::vector<uint8_t> header = SNDSTR_header(22050, 1, 0, 4000);
    header.pop_back(); // the end mark
    header.push_back(152);
    header.push_back((uint8_t)t.size());
    header.insert(header.end(), t.begin(), t.end());
    header.push_back(255);
    std::vector<uint8_t> chunk;
    SNDSTR_chunk(chunk, SND_CHUNK_HEADER, header);
    uint32_t oldSize = bytes::getLE32(item.data() + 4);
    item.erase(item.begin(), item.begin() + oldSize);
    item.insert(item.begin(), chunk.begin(), chunk.end());

    SndParams p;
    SND_initparams(&p);
    p.filterMul = 2048; // ratio 0.5: twice as long
    std::vector<uint8_t> block((size_t)SND_streamsizeown(4, 16) + 65536, 0);
    int stream = SND_openstream(&p, 4, 16, block.data(), (int)block.size());
    ASSERT_GE(stream, 0);
    ASSERT_GE(SND_queuememory(stream, 0, item.data(), 0), 0);
    int sounding = 0;
    bool stretched = false;
    for (int k = 0; k < 200; k++) {
        SND_servicestreams();
        std::vector<int16_t> o = render(128);
        SndStream *rec = SND_streamrecord(stream);
        if (rec->voice >= 0 && SND_mixchannels[rec->voice & 255].stretch)
            stretched = true;
        for (size_t f = 0; f < o.size(); f += 2)
            sounding += o[f] != 0;
    }
    EXPECT_TRUE(stretched);
    EXPECT_NEAR(sounding, 8000, 400);
    SND_closestream(stream);
}
