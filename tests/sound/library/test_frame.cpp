// The library frame: options validation, start-up and shutdown, hooks and
// the private heap.
#include "sndtest.h"

#include "sound/library/sndheap.h"

#include <cstring>

// In the first case 300 software voices are cut to the device's 128 and all 50 hardware voices
// fit. In the second 250 + 10 would pass 256 slots, so hardware gives way and keeps 6. In the
// third 50 hardware voices are cut to the device's 8.
TEST_F(SndTest, VoiceCountsAreCutToTheDeviceAndTo256Slots)
{
    struct Case {
        SndDeviceCaps caps;
        int software, hardware;
        int wantSoftware, wantHardware;
    } cases[] = {
        {{128, 64, 0, 0}, 300, 50, 128, 50},
        {{255, 64, 0, 0}, 250, 10, 250, 6},
        {{128, 8, 0, 0}, 24, 50, 24, 8},
    };
    for (const Case &c : cases) {
        startWith(
            [&](SndOptions &o) {
                o.softwareVoices = (uint16_t)c.software;
                o.hardwareVoices = (uint16_t)c.hardware;
                o.routeCount = 2;
                o.routes[0] = 0x24;
                o.routes[1] = 0x92;
            },
            c.caps);
        EXPECT_EQ(SND_options.softwareVoices, c.wantSoftware);
        EXPECT_EQ(SND_options.hardwareVoices, c.wantHardware);
        EXPECT_EQ(SND_lib.voiceSlots, c.wantSoftware + c.wantHardware);
        // Voice counts cannot change while the library is started, so each case needs its own
        // start and shutdown.
        SND_shutdown();
    }
}

TEST_F(SndTest, RouteListEndsAtAZeroWordAndHardwareNeedsHardwareVoices)
{
    startWith([](SndOptions &o) {
        o.routeCount = 3;
        o.routes[0] = 0x24;
        o.routes[1] = 0;
        o.routes[2] = 0x92;
        o.sleepMs = 0;
        o.channels = 4;
        o.rate = 8000;
        o.streamSlots = 40;
    });
    // Three routes are announced, but the zero at index 1 ends the list, so 0x92 behind it is not
    // reached.
    EXPECT_EQ(SND_options.routeCount, 1);
    EXPECT_EQ(SND_options.routes[0], 0x24);
    EXPECT_EQ(SND_options.sleepMs, 1);
    EXPECT_EQ(SND_options.channels, 2); // two unless one 3D buffer per channel
    EXPECT_EQ(SND_options.rate, 11025);
    EXPECT_EQ(SND_options.streamSlots, 32);
    SND_shutdown();
    // A hardware route without hardware voices becomes the end of the list.
    startWith([](SndOptions &o) {
        // The hardware route comes first, so turning it into the end of the list also drops the
        // software route after it and leaves a count of 0.
        o.routeCount = 2;
        o.routes[0] = 0x92;
        o.routes[1] = 0x24;
        o.hardwareVoices = 0;
    }, {128, 16, 0, 0});
    EXPECT_EQ(SND_options.routeCount, 0);
}

TEST_F(SndTest, OptionsAreProbedOnceAndOnlyTheQualityChangesWhileStarted)
{
    start(24, 25);
    SndDeviceCaps other = {16, 32, 1, 0};
    // These capabilities allow 16 voices, fewer than the 24 already running; a fresh probe would
    // show up in maxVoices below.
    SND_setmanualcaps(&other);
    SndOptions o;
    ASSERT_EQ(SND_getoptions(&o), 0);
    EXPECT_EQ(o.maxVoices, 128); // the first probe's capabilities stay
    // Both fields are changed in one call that succeeds, yet only quality is taken: the voice
    // count is dropped without an error.
    o.softwareVoices = 8;
    o.quality = 60;
    ASSERT_EQ(SND_setoptions(&o), 0);
    EXPECT_EQ(SND_options.softwareVoices, 24);
    EXPECT_EQ(SND_options.quality, 60);
    EXPECT_EQ(SND_mixquality(), 60);
    // A second start changes nothing.
    EXPECT_EQ(SND_init(heap.data(), (int)heap.size(), 0), 0);
    EXPECT_EQ(SND_lib.voiceSlots, 24);
}

TEST_F(SndTest, StartAndShutdown)
{
    EXPECT_EQ(SND_shutdown(), SND_ERR_NOTSTARTED);
    EXPECT_EQ(play(0), SND_ERR_NOTSTARTED);
    EXPECT_EQ(SND_unloadbank(-1), SND_ERR_NOTSTARTED);
    // A block too small for the tables: no start, nothing left behind.
    std::vector<uint8_t> small(2048);
    SND_resetoptions();
    EXPECT_EQ(SND_init(small.data(), (int)small.size(), 0), SND_ERR_NOSLOT);
    EXPECT_FALSE(SND_isstarted());
    // A failed start has to take the heap down as well; the normal start that follows then begins
    // from a clean state.
    EXPECT_EQ(SNDHEAP_header(), nullptr);
    start();
    EXPECT_TRUE(SND_isstarted());
    EXPECT_EQ(SND_lib.master, 127);
    EXPECT_EQ(SND_unloadbank(-1), 0);
    // Success is a positive percentage here, not 0 as with most of the other calls.
    int percent = SND_shutdown();
    EXPECT_GT(percent, 0);
    EXPECT_LT(percent, 100);
    EXPECT_FALSE(SND_isstarted());
}

namespace {
int ran[8];
void hook0() { ran[0]++; }
void hook1() { ran[1]++; }
} // namespace

TEST_F(SndTest, AtMostSixHooksOfEachKind)
{
    start();
    std::memset(ran, 0, sizeof ran);
    // One function may be registered several times, and each entry runs: hook0 holds entries 0, 2
    // and 4, hook1 holds 1, 3 and 5.
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(SND_addtick(i % 2 ? hook1 : hook0), 0);
    EXPECT_EQ(SND_addtick(hook0), SND_ERR_NOSLOT);
    // Services have a table of their own, so six more fit although the tick table is full.
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(SND_addservice(hook1), 0);
    EXPECT_EQ(SND_addservice(hook1), SND_ERR_NOSLOT);
    SND_tick();
    EXPECT_EQ(ran[0], 3);
    EXPECT_EQ(ran[1], 3);
    // Removal takes out a single entry, not every entry of that function: the next tick adds 2 to
    // hook1's 3, giving 5.
    EXPECT_EQ(SND_removetick(hook1), 0);
    SND_tick();
    EXPECT_EQ(ran[1], 5);
    SND_runservices(0);
    // Six service entries on top of 5 make 11.
    EXPECT_EQ(ran[1], 11);
    EXPECT_EQ(SND_removeservice(hook0), SND_ERR_BAD);
}

TEST(SndHeap, FirstFitInAddressOrder)
{
    alignas(8) static uint8_t block[4096];
    SNDHEAP_init(block, sizeof block);
    const SndHeapHeader *h = SNDHEAP_header();
    EXPECT_EQ(h->usable, 4096 - 35);
    EXPECT_EQ(h->lowest, 4096 - 3);
    uint8_t *a = static_cast<uint8_t *>(SNDHEAP_alloc(100));
    uint8_t *b = static_cast<uint8_t *>(SNDHEAP_alloc(50));
    uint8_t *c = static_cast<uint8_t *>(SNDHEAP_alloc(200));
    ASSERT_TRUE(a && b && c);
    // Sizes are rounded up to a multiple of 8: 100 takes 104 bytes and 50 takes 56.
    EXPECT_EQ(b, a + 104);
    EXPECT_EQ(c, b + 56);
    // Usable drops by 8 bytes of table entry for each of the three allocations; the data sizes are
    // not taken off.
    EXPECT_EQ(h->usable, 4096 - 35 - 24);
    // Freeing an unknown pointer changes nothing.
    SNDHEAP_free(a + 8);
    EXPECT_EQ(SNDHEAP_count(), 3);
    SNDHEAP_free(a);
    SNDHEAP_free(c);
    // The lowest gap that fits: the hole where a was, not the space after b.
    EXPECT_EQ(SNDHEAP_alloc(96), a);
    // Only 8 bytes of the first hole are left after the 96, too few for 16, so the next gap is the
    // one after b, where c was.
    EXPECT_EQ(SNDHEAP_alloc(16), c);
    // Too large for any gap: null, and the table is unchanged.
    EXPECT_EQ(SNDHEAP_alloc(8000), nullptr);
    EXPECT_EQ(SNDHEAP_count(), 3);
    // Data never reaches the table growing down from the end.
    int n = 0;
    uint8_t *last = nullptr;
    while (uint8_t *p = static_cast<uint8_t *>(SNDHEAP_alloc(64))) {
        last = p;
        n++;
    }
    ASSERT_NE(last, nullptr);
    // The entry at top is the highest and each further one lies 8 bytes lower, so the last of
    // count entries is at top - 8 * (count - 1).
    const uint8_t *lowestEntry = block + h->top - 8 * (SNDHEAP_count() - 1);
    EXPECT_LE(last + 64, lowestEntry);
    EXPECT_GT(n, 10);
    EXPECT_GE(SNDHEAP_peakpercent(), 90);
    SNDHEAP_purge();
}

TEST(SndFrame, Helpers)
{
    EXPECT_EQ(SND_mul64(0xFFFFFFFFu, 0xFFFFFFFFu), 0xFFFFFFFE00000001ull);
    // The arguments are low word, high word and divisor, which makes this the product above
    // divided by one of its factors. The quotient fits 32 bits because the high word is smaller
    // than the divisor.
    EXPECT_EQ(SND_div64(0x00000001u, 0xFFFFFFFEu, 0xFFFFFFFFu), 0xFFFFFFFFu);
    EXPECT_EQ(SND_div64(1000, 0, 7), 142u);
    // Division by zero gives 0 instead of trapping.
    EXPECT_EQ(SND_div64(5, 0, 0), 0u);
    SndParams p;
    SND_initparams(&p);
    EXPECT_EQ(p.volume, 127);
    EXPECT_EQ(p.bend, 64);
    EXPECT_EQ(p.key, 60);
    EXPECT_EQ(p.pitchMul, 4096);
    EXPECT_EQ(p.backend[1], -1);
    // The spread draw stays within [-spread, spread).
    SND_randomseed(3);
    for (int i = 0; i < 1000; i++) {
        int r = SND_randomspread(100);
        EXPECT_GE(r, -100);
        EXPECT_LT(r, 100);
    }
    // With a spread of 0 the half-open range would be empty; the result is defined as 0.
    EXPECT_EQ(SND_randomspread(0), 0);
}
