// Processor identification and the rounding of measured clocks. The clock
// itself is never measured here (that takes a second of wall time): the
// tests make it known first.
#include "pc/cpu.h"
#include "pc/timer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

TEST(Cpu, RoundsMeasuredClocksToMarketedOnes)
{
    struct Case {
        int64_t measuredMHz, roundedMHz;
    } cases[] = {
        {499, 500}, {451, 450}, {866, 867}, {166, 167}, // the usual examples
        {0, 0},     {133, 133}, {90, 90},   {233, 233}, {1400, 1400}, {1733, 1733},
        // Above 2147 MHz the clock no longer fits 32-bit hertz.
        {2600, 2600}, {3000, 3000}, {3333, 3333}, {4700, 4700},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CPU_roundmhz(c.measuredMHz * 1000000), c.roundedMHz * 1000000) << c.measuredMHz;
    // The rounding starts from the nearest MHz.
    EXPECT_EQ(CPU_roundmhz(865500000), 867000000);
    EXPECT_EQ(CPU_roundmhz(-1), 0);
}

class CpuDetect : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *v : {"ISMMX", "ISSSE", "ISMOVNT"})
            unsetenv(v);
        CPU_reset();
    }
    void TearDown() override
    {
        for (const char *v : {"ISMMX", "ISSSE", "ISMOVNT"})
            unsetenv(v);
        CPU_reset();
    }
};

TEST_F(CpuDetect, FlagsReadZeroUntilDetectedThenOnce)
{
    EXPECT_EQ(CPU_features.detected, 0);
    EXPECT_EQ(CPU_features.sse, 0);

    // A clock above 2147 MHz is kept whole.
    CPU_setclock(3400000000LL);
    EXPECT_EQ(CPU_detect(), 3400000000LL);
    EXPECT_EQ(CPU_features.detected, 1);
    EXPECT_EQ(CPU_features.clock, 3400000000LL);
    EXPECT_EQ(CPU_features.mhz, 3400);

#if defined(__x86_64__)
    // Every 64-bit x86 processor has CPUID, MMX, SSE and the time-stamp
    // counter, and is of the P6 class or later.
    EXPECT_NE(CPU_hascpuid(), 0);
    EXPECT_EQ(CPU_features.mmx, 1);
    EXPECT_EQ(CPU_features.sse, 1);
    EXPECT_EQ(CPU_features.tsc, 1);
    EXPECT_EQ(CPU_features.pentium, 1);
    EXPECT_EQ(CPU_features.p6, 1);
    EXPECT_LE(CPU_features.intel + CPU_features.amd + CPU_features.cyrix, 1);
    uint32_t r[4];
    CPU_cpuid(0, r);
    char vendor[13];
    std::memcpy(vendor, &r[1], 4);
    std::memcpy(vendor + 4, &r[2], 4);
    std::memcpy(vendor + 8, &r[3], 4);
    vendor[12] = 0;
    EXPECT_EQ(CPU_features.intel, std::strcmp(vendor, "GenuineIntel") == 0 ? 1 : 0);
    EXPECT_EQ(CPU_features.amd, std::strcmp(vendor, "AuthenticAMD") == 0 ? 1 : 0);
    // Whatever the maker, the flags are the standard feature word's bits,
    // and the streaming store comes with SSE.
    CPU_cpuid(1, r);
    EXPECT_EQ(CPU_features.mmx, (int)((r[2] >> 23) & 1));
    EXPECT_EQ(CPU_features.sse, (int)((r[2] >> 25) & 1));
    EXPECT_EQ(CPU_features.tsc, (int)((r[2] >> 4) & 1));
    EXPECT_EQ(CPU_features.movnt, 1);
#endif

    // Later calls change nothing.
    setenv("ISSSE", "0", 1);
    EXPECT_EQ(CPU_detect(), 3400000000LL);
    EXPECT_EQ(CPU_features.sse, 1);
}

TEST_F(CpuDetect, EnvironmentOverridesTheDetectedFeatures)
{
    struct Case {
        const char *mmx, *sse, *movnt;
        int wantMmx, wantSse, wantMovnt;
    } cases[] = {
        {"0", "0", "0", 0, 0, 0},
        {"1", "0", "1", 1, 0, 1},
        {"0", "1", "0", 0, 1, 0},
    };
    for (const Case &c : cases) {
        CPU_reset();
        CPU_setclock(1000000000);
        setenv("ISMMX", c.mmx, 1);
        setenv("ISSSE", c.sse, 1);
        setenv("ISMOVNT", c.movnt, 1);
        CPU_detect();
        if (!CPU_hascpuid())
            GTEST_SKIP() << "no CPUID";
        EXPECT_EQ(CPU_features.mmx, c.wantMmx) << c.mmx;
        EXPECT_EQ(CPU_features.sse, c.wantSse) << c.sse;
        EXPECT_EQ(CPU_features.movnt, c.wantMovnt) << c.movnt;
    }
}

TEST(Cpu, LoopMeasurementNeedsARunningTimer)
{
    // Without a timer, and with hand-driven ticks, there is nothing to count
    // against: the result is 0 at once instead of a wait that never ends.
    TIMER_testMode(0);
    EXPECT_EQ(CPU_measureloop(), 0);
    TIMER_testMode(1);
    EXPECT_EQ(CPU_measureloop(), 0);
    TIMER_testMode(0);
}

} // namespace

// Measured on a thread: the flags are there at once, the clock only once
// CPU_detect takes it, and it is the measurement's own (a marketed clock,
// as the measurement in the caller's thread gives).
TEST_F(CpuDetect, TheClockMeasuredInTheBackgroundIsTakenByTheNextDetect)
{
    CPU_detectinbackground();
    EXPECT_EQ(CPU_features.detected, 0);
    EXPECT_EQ(CPU_features.clock, 0);
#if defined(__x86_64__)
    EXPECT_EQ(CPU_features.tsc, 1);
    EXPECT_EQ(CPU_features.sse, 1);
#endif
    const int64_t clock = CPU_detect();
    EXPECT_EQ(CPU_features.detected, 1);
    EXPECT_EQ(CPU_features.clock, clock);
    EXPECT_EQ(clock, CPU_roundmhz(clock));
#if defined(__x86_64__)
    EXPECT_GT(clock, 0);
#endif
    // Known already: nothing more is measured.
    CPU_detectinbackground();
    EXPECT_EQ(CPU_detect(), clock);

    // A clock made known first is kept: no thread, no measurement.
    CPU_reset();
    CPU_setclock(1000000000LL);
    CPU_detectinbackground();
    EXPECT_EQ(CPU_features.clock, 1000000000LL);
    EXPECT_EQ(CPU_detect(), 1000000000LL);
}
