// Hardware voices on the clocked device's emulated hardware buffers:
// uploaded samples and their duplicates, streaming buffers refilled from
// their chains, the hooks (frequency, volume, position, filters), the end
// of a streaming voice, failures that send a voice to the software route;
// and the quarter-table sine and direction vector of their positions.
#include "sndtest.h"

#include "pc/sounddev.h"
#include "sound/library/sndeax.h"
#include "sound/library/sndhw.h"
#include "sound/library/sndstream.h"
#include "sound/library/sndstretch.h"
#include "tools/common/sndstrfile.h"

#include <cmath>

namespace {

TEST(SndHwPosition, SineOfTenBitAngles)
{
    const int cases[][2] = {{0, 0},      {128, 46340}, {256, 65535},  {384, 46340}, {512, 0},
                            {640, -46340}, {768, -65535}, {1024, 0}, {-256, -65535}, {1, 402}};
    for (auto &c : cases)
        EXPECT_EQ(SND_sine10(c[0]), c[1]) << c[0];
    for (int a = 0; a < 1024; a++)
        EXPECT_NEAR(SND_sine10(a), 65536 * std::sin(3.14159265358979 * a / 512), 2.0) << a;
}

TEST(SndHwPosition, DirectionOfAzimuthAndElevation)
{
    struct Case {
        int azimuth, elevation;
        float x, y, z;
    } cases[] = {
        {0, 0, 0, 0, 65534},          // ahead
        {16384, 0, 65534, 0, 0},      // right
        {-16384, 0, -65534, 0, 0},    // left
        {-32768, 0, 0, 0, -65534},    // behind
        {0, 16384, 0, 65535, 0},      // above
    };
    for (const Case &c : cases) {
        float v[3];
        SND_anglevector(c.azimuth, c.elevation, v);
        EXPECT_NEAR(v[0], c.x, 1.0f) << c.azimuth << " " << c.elevation;
        EXPECT_NEAR(v[1], c.y, 1.0f) << c.azimuth << " " << c.elevation;
        EXPECT_NEAR(v[2], c.z, 1.0f) << c.azimuth << " " << c.elevation;
    }
}

// A one-channel 16-bit region at a rate, with more tags.
TestRegion pcmRegion(const std::vector<int16_t> &samples, int rate, std::vector<std::pair<int, int64_t>> more = {})
{
    TestRegion r;
    r.tags = {{160, 0}, {133, (int64_t)samples.size()}, {132, rate}, {6, 50}};
    r.tags.insert(r.tags.end(), more.begin(), more.end());
    r.data.push_back(pcm16(samples));
    return r;
}

std::vector<int16_t> ramp(int n)
{
    std::vector<int16_t> s((size_t)n);
    for (int i = 0; i < n; i++)
        s[(size_t)i] = (int16_t)(1000 + i);
    return s;
}

class SndHwVoices : public SndTest {
protected:
    int software = 8;
    void SetUp() override { SND_setoutput(SND_OUTPUT_CLOCKED); }
    // Starts on the clocked device with hardware voices and routes.
    void startHw(std::vector<uint16_t> routes, int deviceVoices = 8, int hwVoices = 4)
    {
        SOUNDDEV_sethw(deviceVoices);
        SND_setoutput(SND_OUTPUT_CLOCKED);
        startWith([&](SndOptions &o) {
            o.softwareVoices = (uint16_t)software;
            o.hardwareVoices = (uint16_t)hwVoices;
            o.routeCount = (uint8_t)routes.size();
            for (size_t i = 0; i < routes.size(); i++)
                o.routes[i] = routes[i];
        });
    }
    int playParams(int sound, SndParams p) { return SND_playsound(bank, sound, &p); }
    SndOutChannel &out(int handle) { return SND_lib.outputs[handle & 255]; }
    SOUNDDEV_hwinfo info(int handle)
    {
        SOUNDDEV_hwinfo i;
        std::memset(&i, 0, sizeof i);
        EXPECT_EQ(SOUNDDEV_hwquery(out(handle).hw.buffer, &i), 0);
        return i;
    }
    // Passes with the device playing frames between them; the frames played.
    std::vector<int16_t> run(int passes, int frames = 256)
    {
        std::vector<int16_t> all;
        for (int k = 0; k < passes; k++) {
            std::vector<int16_t> o(2 * (size_t)frames);
            SOUNDDEV_playframes(frames, o.data());
            SND_writeoutput();
            all.insert(all.end(), o.begin(), o.end());
        }
        return all;
    }
    void TearDown() override
    {
        SndTest::TearDown();
        SOUNDDEV_sethw(0);
        SOUNDDEV_hwfail(0);
    }
};

TEST_F(SndHwVoices, AStaticRoutePlaysADuplicateOfTheUploadedSample)
{
    startHw({0x91, 0x24});
    EXPECT_EQ(SND_options.hardwareVoices, 4);
    load({{pcmRegion(std::vector<int16_t>(1000, 8000), 11025)},
          {pcmRegion(ramp(1000), 22050, {{134, 100}, {135, 299}})}});
    // Both one-channel regions are uploaded at load, the looping one with
    // only its loop; uploads take no hardware voice.
    EXPECT_EQ(SND_hwsamples(), 2);
    EXPECT_EQ(SOUNDDEV_hwcount(), 2);

    SndParams p;
    SND_initparams(&p);
    p.azimuth = 16384;
    p.volume = 64;
    int h = playParams(0, p);
    ASSERT_GE(h, 0);
    EXPECT_GE(h & 255, software); // a hardware slot
    SOUNDDEV_hwinfo i = info(h);
    EXPECT_EQ(i.samples, 1000);
    EXPECT_EQ(i.frequency, 11025);       // ratio 4096 x 11025 / 4096
    EXPECT_EQ(i.volume, SND_attenuation[64]);
    EXPECT_NEAR(i.position[0], 1.0f, 1e-3f); // to the right
    EXPECT_NEAR(i.position[2], 0.0f, 1e-3f);
    EXPECT_TRUE(i.has3d);
    EXPECT_EQ(i.flags, SOUNDDEV_HW_LOCATE);
    // The device plays it on the right: 1000 samples at half the output rate.
    std::vector<int16_t> o = run(8);
    int right = 0;
    double leftLevel = 0, rightLevel = 0;
    for (size_t f = 0; f < o.size(); f += 2) {
        leftLevel += std::abs(o[f]);
        rightLevel += std::abs(o[f + 1]);
        right += o[f + 1] != 0;
    }
    EXPECT_NEAR(right, 2000, 4);
    EXPECT_LT(leftLevel, rightLevel / 100);
    // Finished: a poll (every fourth pass) stops the voice and frees its slot.
    run(4);
    EXPECT_EQ(SND_voicegone(h), 1);
    EXPECT_EQ(SOUNDDEV_hwcount(), 2);

    // The looping region: its loop only, playing on and on.
    int l = play(1);
    ASSERT_GE(l, 0);
    i = info(l);
    EXPECT_EQ(i.samples, 200);
    EXPECT_EQ(i.flags, SOUNDDEV_HW_LOCATE | SOUNDDEV_HW_LOOP);
    int lb = out(l).hw.buffer, samples = 0;
    int16_t *d = SOUNDDEV_hwlock(lb, &samples);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d[0], 1100);
    EXPECT_EQ(d[199], 1299);
    SOUNDDEV_hwunlock();
    run(40);
    EXPECT_EQ(SND_voicegone(l), 0);
    EXPECT_EQ(SND_stopvoice(l), l & 255);
    EXPECT_EQ(SOUNDDEV_hwquery(lb, &i), -1); // released

    ASSERT_EQ(SND_unloadbank(bank), 0);
    EXPECT_EQ(SND_hwsamples(), 0);
    EXPECT_EQ(SOUNDDEV_hwcount(), 0);
}

TEST_F(SndHwVoices, WhatTheHardwareCannotTakePlaysInSoftware)
{
    startHw({0x91, 0x24});
    TestRegion stereo = pcmRegion(std::vector<int16_t>(500, 100), 22050, {{130, 2}});
    stereo.data.push_back(pcm16(std::vector<int16_t>(500, 200)));
    load({{pcmRegion(std::vector<int16_t>(500, 100), 22050)},
          {pcmRegion(std::vector<int16_t>(500, 100), 22050, {{160, 14}})}, // no decoder: never uploaded
          {stereo}});
    EXPECT_EQ(SND_hwsamples(), 1);
    int h = play(1);
    ASSERT_GE(h, 0);
    EXPECT_LT(h & 255, software);
    h = play(2);
    ASSERT_GE(h, 0);
    EXPECT_LT(h & 255, software);

    // A device call that fails while the buffer is had releases what was
    // obtained; the voice goes to the next route.
    for (int what : {SOUNDDEV_HWFAIL_DUPLICATE, SOUNDDEV_HWFAIL_3D, SOUNDDEV_HWFAIL_PLAY}) {
        SOUNDDEV_hwfail(what);
        h = play(0);
        ASSERT_GE(h, 0) << what;
        EXPECT_LT(h & 255, software) << what;
        EXPECT_EQ(SOUNDDEV_hwcount(), 1) << what; // the upload only
        SND_stopvoice(h);
    }
    // With every hardware slot in use, a fifth sound steals the oldest: its
    // buffer goes back to the device before the new one is had.
    int hw[4];
    for (int &v : hw) {
        v = play(0);
        EXPECT_GE(v & 255, software);
    }
    EXPECT_EQ(SOUNDDEV_hwcount(), 5);
    h = play(0);
    EXPECT_GE(h & 255, software);
    EXPECT_EQ(SND_voicegone(hw[0]), 1);
    EXPECT_EQ(SOUNDDEV_hwcount(), 5);
}

TEST_F(SndHwVoices, AStreamingVoiceKeepsItsRingATenthOfASecondAhead)
{
    startHw({0x92, 0x24});
    std::vector<int16_t> samples(6000);
    for (size_t k = 0; k < samples.size(); k++)
        samples[k] = (int16_t)(8000 * std::sin(0.05 * (double)k));
    load({{pcmRegion(samples, 11025)}});
    EXPECT_EQ(SND_hwsamples(), 0); // streaming routes upload nothing
    int h = play(0);
    ASSERT_GE(h, 0);
    EXPECT_GE(h & 255, software);
    SndHwVoice &hw = out(h).hw;
    SOUNDDEV_hwinfo i = info(h);
    // A 22050 Hz ring of 16384 samples whatever the data's rate; the rate
    // hook sets its frequency.
    EXPECT_EQ(i.samples, SND_HW_RING);
    EXPECT_EQ(i.rate, 22050);
    EXPECT_EQ(i.frequency, 11025);
    EXPECT_EQ(i.flags, SOUNDDEV_HW_LOOP);
    // The first fill: a tenth of a second of the sound.
    EXPECT_EQ(hw.written, SND_HW_LATENCY);
    int samplesIn = 0;
    int16_t *ring = SOUNDDEV_hwlock(hw.buffer, &samplesIn);
    ASSERT_NE(ring, nullptr);
    for (int k = 0; k < 100; k++)
        EXPECT_NEAR(ring[k], samples[(size_t)k], 1) << k;
    SOUNDDEV_hwunlock();
    // The chain: head, converter, source.
    std::vector<int> orders;
    for (SndNode *n = hw.chain; n; n = n->next)
        orders.push_back(n->order);
    EXPECT_EQ(orders, (std::vector<int>{0, 1, 5}));
    // Each pass refills up to the lead again.
    for (int k = 0; k < 20; k++) {
        run(1, 240);
        EXPECT_EQ(hw.written - hw.played, SND_HW_LATENCY) << k;
    }
    // 6000 samples at half rate: 12000 frames, then a tenth of a second of
    // played-out silence before the voice ends.
    std::vector<int16_t> o = run(60, 240);
    EXPECT_EQ(SND_voicegone(h), 1);
    EXPECT_EQ(SOUNDDEV_hwcount(), 0);
}

TEST_F(SndHwVoices, StreamingFiltersAndStretchTakeTheirPlacesInTheChain)
{
    startHw({0x92, 0x24});
    std::vector<uint8_t> t(6 + 100, 10);
    t[1] = 64;
    bytes::putLE32(t.data() + 2, 6000);
    TestRegion r = pcmRegion(std::vector<int16_t>(6000, 3000), 22050);
    r.payloads.push_back({152, t});
    load({{r}});
    SndParams p;
    SND_initparams(&p);
    p.backend[0] = 500;  // high-pass cutoff
    p.backend[1] = 4000; // low-pass cutoff
    p.filterMul = 8192;  // stretch ratio 2.0
    int h = playParams(0, p);
    ASSERT_GE(h, 0);
    SndHwVoice &hw = out(h).hw;
    std::vector<int> orders;
    for (SndNode *n = hw.chain; n; n = n->next)
        orders.push_back(n->order);
    EXPECT_EQ(orders, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_FLOAT_EQ(SND_stretchget(hw.stretch), 2.0f);
    // Neutral values remove the filters again.
    SND_lock();
    out(h).hooks->backend1(&out(h), 0);
    out(h).hooks->backend2(&out(h), 0);
    SND_unlock();
    orders.clear();
    for (SndNode *n = hw.chain; n; n = n->next)
        orders.push_back(n->order);
    EXPECT_EQ(orders, (std::vector<int>{0, 1, 4, 5}));
}

TEST_F(SndHwVoices, AStreamPlaysOnAStreamingHardwareVoice)
{
    startHw({0x92, 0x24});
    SndParams p;
    SND_initparams(&p);
    std::vector<uint8_t> block((size_t)SND_streamsizeown(4, 16) + 65536, 0);
    int stream = SND_openstream(&p, 4, 16, block.data(), (int)block.size());
    ASSERT_GE(stream, 0);
    std::vector<uint8_t> item = SNDSTR_encode(std::vector<int16_t>(4000, 5000), 1, 22050, 0, 256);
    int it = SND_queuememory(stream, 0, item.data(), 0);
    ASSERT_GE(it, 0);
    std::vector<int16_t> o;
    for (int k = 0; k < 40; k++) {
        SND_servicestreams();
        std::vector<int16_t> b = run(1, 256);
        o.insert(o.end(), b.begin(), b.end());
    }
    SndStream *rec = SND_streamrecord(stream);
    ASSERT_NE(rec, nullptr);
    int nonzero = 0;
    for (int16_t v : o)
        nonzero += v != 0;
    EXPECT_GT(nonzero, 2 * 3900);
    int32_t st[4];
    SND_getitemstatus(it, st);
    EXPECT_EQ(st[0], SND_ITEM_GONE);
    SND_closestream(stream);
}

} // namespace
