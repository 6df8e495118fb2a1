// Voices: allocation and stealing, groups, fades, envelopes, pitch and volume.
#include "sndtest.h"

namespace {

const SndVoice &voiceOf(int handle) { return SND_lib.voices[handle & 255]; }

int activeVoices()
{
    int n = 0;
    for (int s = 0; s < SND_lib.voiceSlots; s++)
        n += SND_lib.voices[s].state != 0;
    return n;
}

// Renders until n more ticks have run (ticks fall on multiples of 16 frames).
void ticks(int n)
{
    int16_t out[32];
    uint32_t target = SND_lib.ticks + (uint32_t)n;
    while (SND_lib.ticks < target)
        SND_render(out, 16);
}

} // namespace

TEST_F(SndTest, StealingTakesTheOldestOfTheLowestPriorityNeverAbove100)
{
    start(2);
    load({{dcRegion(100000, 100, 50)}, {dcRegion(100000, 100, 101)}, {dcRegion(100000, 100, 10)}});
    int a = play(0);
    ticks(3);
    int b = play(0);
    ticks(3);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    int c = play(0);
    ASSERT_GE(c, 0);
    EXPECT_EQ(SND_voicegone(a), 1); // the older one went
    EXPECT_EQ(SND_voicegone(b), 0);
    EXPECT_EQ(c & 255, a & 255);
    // A lower priority goes first, whatever its age.
    SND_stopallvoices();
    int low = play(2);
    ticks(2);
    int mid = play(0);
    int next = play(0);
    EXPECT_EQ(SND_voicegone(low), 1);
    EXPECT_EQ(SND_voicegone(mid), 0);
    EXPECT_GE(next, 0);
    // Voices of priority 101 are never stolen: -9 and nothing stops.
    SND_stopallvoices();
    int k1 = play(1), k2 = play(1);
    ASSERT_GE(k1, 0);
    ASSERT_GE(k2, 0);
    EXPECT_EQ(play(0), SND_ERR_NOSLOT);
    EXPECT_EQ(SND_voicegone(k1), 0);
    EXPECT_EQ(SND_voicegone(k2), 0);
}

TEST_F(SndTest, AGroupIsStoppedThroughItsLeaderAfterTheLeaderEnded)
{
    start();
    load({{dcRegion(50000, 100), dcRegion(50000, 200), dcRegion(300, 300)}});
    int h = play(0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(activeVoices(), 3);
    EXPECT_EQ(voiceOf(h).leader, 1);
    int group = voiceOf(h).group;
    EXPECT_GT(group, 0);
    for (int s = 0; s < 3; s++)
        EXPECT_EQ(SND_lib.voices[s].group, group);
    ticks(10); // the leader's 300 samples are over
    EXPECT_EQ(voiceOf(h).state, 2);
    EXPECT_EQ(SND_voicegone(h), 0);
    EXPECT_EQ(activeVoices(), 3);
    EXPECT_EQ(SND_stopvoice(h), h & 255);
    EXPECT_EQ(activeVoices(), 0);
    EXPECT_EQ(SND_voicegone(h), 1);
    EXPECT_EQ(SND_stopvoice(h), SND_ERR_BAD);
    EXPECT_EQ(SND_setvoicevolume(h, 10), SND_ERR_BAD);
    // A sound that starts one voice has no group.
    ASSERT_EQ(SND_unloadbank(bank), 0);
    load({{dcRegion(50000, 100)}});
    int one = play(0);
    EXPECT_EQ(voiceOf(one).group, 0);
    EXPECT_EQ(voiceOf(one).leader, 0);
}

TEST_F(SndTest, AKeptLeaderIsFreedWithTheLastOtherVoice)
{
    start();
    load({{dcRegion(3000, 100), dcRegion(300, 200)}});
    int h = play(0);
    ticks(5);
    EXPECT_EQ(voiceOf(h).state, 2);
    ticks(20); // the other voice ends: both go
    EXPECT_EQ(activeVoices(), 0);
    EXPECT_EQ(SND_voicegone(h), 1);
}

TEST_F(SndTest, FinalVolumeAndFades)
{
    start();
    load({{dcRegion(400000, 100)}});
    int h = play(0, 60, 127);
    EXPECT_EQ(voiceOf(h).finalVolume, 127);
    SND_stopvoice(h);
    h = play(0, 60, 64);
    EXPECT_EQ(voiceOf(h).finalVolume, 64);
    // Fade over 0 ticks: the target at the next tick.
    EXPECT_EQ(SND_fadevoice(h, 0, 100), h & 255);
    ticks(1);
    EXPECT_EQ(voiceOf(h).volume, 100 << 16);
    EXPECT_EQ(voiceOf(h).finalVolume, 100);
    EXPECT_EQ(voiceOf(h).fading, 0);
    // Fade to -1 over 100 ticks: still there halfway, gone after a second.
    SND_fadevoice(h, 100, -1);
    ticks(50);
    EXPECT_EQ(SND_voicegone(h), 0);
    EXPECT_LT(voiceOf(h).finalVolume, 60);
    ticks(52);
    EXPECT_EQ(SND_voicegone(h), 1);
    // Setting the volume a voice already has ends the call with 0.
    h = play(0, 60, 90);
    EXPECT_EQ(SND_setvoicevolume(h, 90), 0);
    EXPECT_EQ(SND_setvoicevolume(h, 30), h & 255);
    EXPECT_EQ(voiceOf(h).finalVolume, 30);
}

TEST_F(SndTest, PitchRatios)
{
    start();
    EXPECT_EQ(SND_pitchtable[0], 0);
    EXPECT_EQ(SND_pitchtable[255], 255);
    EXPECT_EQ(SND_pitchtable[127], 106); // floor(256 x 2^(128/256)) - 256
    EXPECT_EQ(SND_ratio(0), 4096);
    EXPECT_EQ(SND_ratio(1200), 8192);
    EXPECT_EQ(SND_ratio(-1200), 2048);
    EXPECT_EQ(SND_ratio(-2400), 1024);
    EXPECT_EQ(SND_ratio(700), 4096 * (256 + SND_pitchtable[149]) / 256);
    EXPECT_EQ(SND_ratio(-1), 4096 * 511 / 512);
    load({{dcRegion(100000, 100)}});
    int h = play(0, 72);
    EXPECT_EQ(voiceOf(h).outputRatio, 8192);
    h = play(0, 48);
    EXPECT_EQ(voiceOf(h).outputRatio, 2048);
    uint32_t step = 0;
    EXPECT_EQ(SND_mixresampler(h & 255, &step), 0);
    EXPECT_EQ(step, 32768u);
}

TEST_F(SndTest, EnvelopeReleaseAndHold)
{
    start();
    TestRegion r = dcRegion(400000, 100);
    r.tags.push_back({9, 3});
    r.tags.push_back({8, 2});
    r.tags.push_back({28, 0});
    r.tables.push_back({25, envelope({{10, 127}, {-1, 100}, {20, 0}})});
    TestRegion noRelease = dcRegion(400000, 100);
    TestRegion zeroTicks = dcRegion(400000, 100);
    zeroTicks.tags.push_back({9, 2});
    zeroTicks.tables.push_back({25, envelope({{0, 50}, {-1, 50}})});
    load({{r}, {noRelease}, {zeroTicks}});
    int h = play(0);
    EXPECT_EQ(voiceOf(h).finalVolume, 0);
    ticks(5);
    EXPECT_EQ(SND_lib.ticks, 5u);
    EXPECT_NEAR(voiceOf(h).finalVolume, 63, 1);
    ticks(100); // holds at point 1, at the level reached
    EXPECT_EQ(voiceOf(h).currentPoint, 1);
    EXPECT_EQ(voiceOf(h).finalVolume, 126); // 10 steps of 127/10, truncated
    EXPECT_EQ(SND_voicegone(h), 0);
    EXPECT_EQ(SND_releasevoice(h), h & 255);
    ticks(10);
    EXPECT_EQ(voiceOf(h).currentPoint, 2);
    EXPECT_NEAR(voiceOf(h).finalVolume, 63, 1);
    ticks(11);
    EXPECT_EQ(SND_voicegone(h), 1);
    // Without a release point, a release stops the voice.
    int n = play(1);
    SND_releasevoice(n);
    EXPECT_EQ(SND_voicegone(n), 1);
    // A point of 0 ticks is reached at the next tick.
    int z = play(2);
    ticks(1);
    EXPECT_EQ(voiceOf(z).finalVolume, 50);
}

TEST_F(SndTest, PanSendsAndRoutes)
{
    start();
    TestRegion r = dcRegion(100000, 100);
    r.tags.push_back({12, 127});
    r.tags.push_back({19, 127});
    load({{r}});
    int h = play(0);
    EXPECT_EQ(SND_pantable[0], -16384);
    EXPECT_EQ(SND_pantable[64], 0);
    EXPECT_EQ(SND_pantable[127], 16383);
    EXPECT_EQ(voiceOf(h).azimuthOffset, 16383);
    EXPECT_EQ(voiceOf(h).azimuth, 16383);
    SND_setvoicepan(h, 1000, 99999);
    EXPECT_EQ(voiceOf(h).azimuth, (int16_t)(1000 + 16383));
    EXPECT_EQ(voiceOf(h).spread, 16383);
    // Sends: per-route send x region send x route level >> 14.
    EXPECT_EQ(voiceOf(h).sendA, 0);
    SND_setroute(0, 60, 50, -1, -1);
    EXPECT_EQ(voiceOf(h).sendA, (127 * 127 * 60) >> 14);
    EXPECT_EQ(voiceOf(h).sendB, (127 * 127 * 60) >> 14);
    SND_setvoicesend(h, 0, 64);
    EXPECT_EQ(voiceOf(h).sendA, (64 * 127 * 60) >> 14);
    SND_setroute(0x10, 60, 0, -1, -1); // environment 0: level 0
    EXPECT_EQ(voiceOf(h).sendA, 0);
    EXPECT_EQ(SND_lib.routes[0].levelB, 60);
}
