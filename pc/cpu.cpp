// Processor identification and clock measurement.
#include "pc/cpu.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "pc/timer.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define CPU_X86 1
#else
#define CPU_X86 0
#endif

CPU_featurerecord CPU_features;

namespace {

bool clockKnown = false;

// The monotonic clock stands where a performance counter would: a count in
// nanoseconds, 10^9 to the second.
const int64_t COUNTER_FREQUENCY = 1000000000;

int64_t counterNow()
{
    timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0)
        return 0;
    return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

int64_t counterFrequency()
{
    timespec res;
    return clock_getres(CLOCK_MONOTONIC, &res) == 0 ? COUNTER_FREQUENCY : 0;
}

uint64_t readTsc()
{
#if CPU_X86
    return __rdtsc();
#else
    return 0;
#endif
}

// Spins until the counter differs from `from` by at least `step`; gives up
// after a million reads that show no change at all. Returns the last reading.
int64_t waitCounter(int64_t from, int64_t step)
{
    int64_t last = counterNow();
    int unchanged = 0;
    for (;;) {
        int64_t now = counterNow();
        if (now - from >= step)
            return now;
        if (now == last) {
            if (++unchanged >= 1000000)
                return now;
        } else {
            unchanged = 0;
            last = now;
        }
    }
}

// Of the passes after the first: the second smallest non-zero count, the
// smallest when only one is non-zero, 0 when none is.
int64_t pickCount(const int64_t *counts, int n)
{
    int64_t smallest = 0, second = 0;
    for (int i = 1; i < n; i++) {
        int64_t c = counts[i];
        if (c <= 0)
            continue;
        if (smallest == 0 || c < smallest) {
            second = smallest;
            smallest = c;
        } else if (second == 0 || c < second) {
            second = c;
        }
    }
    return second ? second : smallest;
}

long roundNearest(double x) { return std::lrint(x); }

} // namespace

int CPU_hascpuid()
{
#if defined(__x86_64__)
    // Toggle the ID bit (21) of the flags register and see whether it sticks.
    // The stack pointer first steps over the red zone the compiler may use.
    uint64_t before, after;
    __asm__ volatile("sub $128, %%rsp\n\t"
                     "pushfq\n\t"
                     "pop %0\n\t"
                     "mov %0, %1\n\t"
                     "xor $0x200000, %0\n\t"
                     "push %0\n\t"
                     "popfq\n\t"
                     "pushfq\n\t"
                     "pop %0\n\t"
                     "push %1\n\t"
                     "popfq\n\t"
                     "add $128, %%rsp"
                     : "=&r"(after), "=&r"(before)
                     :
                     : "cc", "memory");
    return ((after ^ before) & 0x200000) != 0;
#elif defined(__i386__)
    return __get_cpuid_max(0, nullptr) != 0;
#else
    return 0;
#endif
}

void CPU_cpuid(uint32_t leaf, uint32_t out[4])
{
#if CPU_X86
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid(leaf, a, b, c, d);
    out[0] = a;
    out[1] = b;
    out[2] = d;
    out[3] = c;
#else
    (void)leaf;
    out[0] = out[1] = out[2] = out[3] = 0;
#endif
}

int CPU_iscyrix()
{
#if defined(__x86_64__)
    // Clear the low flag byte, divide 5 by 2, read the low flag byte back:
    // only the always-set bit left means the division touched no flags.
    uint64_t flags;
    __asm__ volatile("sub $128, %%rsp\n\t"
                     "pushfq\n\t"
                     "pop %0\n\t"
                     "and $-256, %0\n\t"
                     "push %0\n\t"
                     "popfq\n\t"
                     "mov $5, %%eax\n\t"
                     "xor %%edx, %%edx\n\t"
                     "mov $2, %%ecx\n\t"
                     "div %%ecx\n\t"
                     "pushfq\n\t"
                     "pop %0\n\t"
                     "add $128, %%rsp"
                     : "=&r"(flags)
                     :
                     : "rax", "rcx", "rdx", "cc", "memory");
    return (flags & 0xFF) == 0x02;
#else
    return 0;
#endif
}

int64_t CPU_measuretsc()
{
    int64_t frequency = counterFrequency();
    if (frequency == 0)
        return 0;
    int64_t counts[5];
    for (int pass = 0; pass < 5; pass++) {
        int64_t start = waitCounter(counterNow(), 1);
        uint64_t t0 = readTsc();
        waitCounter(start, frequency / 5);
        uint64_t t1 = readTsc();
        counts[pass] = (int64_t)(t1 - t0);
    }
    // Counted in 64 bits: a fifth of a second of a 4 GHz processor does not
    // fit 32.
    return pickCount(counts, 5) * 5;
}

int64_t CPU_measureloop()
{
    int rate = TIMER_frequency();
    if (rate <= 0 || TIMER_testing())
        return 0; // no timer running: nothing to measure against
    unsigned quarter = (unsigned)std::max(1, rate / 4);
    int64_t counts[5];
    for (int pass = 0; pass < 5; pass++) {
        TIMER_wait(1);
        unsigned start = TIMER_ticks();
        int64_t n = 0;
        while (TIMER_ticks() - start < quarter)
            n++;
        counts[pass] = n;
    }
    // Cycles per iteration of the loop above, in millions, measured against
    // the time-stamp counter on a current x86-64 processor (about 1.1 cycles
    // in an optimised build). The factor belongs to this loop; a different
    // loop needs its own. Only processors without a time-stamp counter come
    // here, so a rough figure does.
    const double cyclesPerIteration = 0.0000011;
    double perSecond = (double)pickCount(counts, 5) * 4 * rate / (quarter * 4);
    return (int64_t)roundNearest(perSecond * cyclesPerIteration * 1000000.0);
}

int64_t CPU_roundmhz(int64_t hz)
{
    if (hz < 0)
        hz = 0;
    long m = (long)((hz + 500000) / 1000000);
    double md = (double)m;

    long a = roundNearest(md * 0.033333335 + 0.25) * 30;
    long b = roundNearest((double)roundNearest(md * 0.030000001 + 0.25) * 33.333332);
    double s = m > 292 ? 50.0 : 75.0;
    long c = roundNearest((double)roundNearest(md / s + 0.25) * s);

    double da = (double)(a - m) * 1.1;
    double db = (double)(b - m) * (m > 392 ? 1.1 : 1.0);
    double dc = (double)(c - m) * (m > 392 ? 1.0 : 1.1);
    // A candidate below the measured clock counts double.
    if (da < 0)
        da *= -2;
    if (db < 0)
        db *= -2;
    if (dc < 0)
        dc *= -2;

    long chosen = b;
    double d = db;
    if (da < db && m > 52 && m < 188) {
        chosen = a;
        d = da;
    }
    if (dc < d)
        chosen = c;
    return (int64_t)chosen * 1000000;
}

namespace {

// The measurement CPU_detectinbackground started, if any: its raw rate is
// read once the thread has ended. Held by pointer: a program that ends
// before anyone asked for the clock leaves it running, as any thread.
std::thread *measurer = nullptr;

void joinMeasurer()
{
    if (!measurer)
        return;
    measurer->join();
    delete measurer;
    measurer = nullptr;
}
int64_t measuredRaw = 0;

int64_t measureRaw()
{
    if (counterFrequency() == 0)
        return 0;
    return CPU_features.tsc ? CPU_measuretsc() : CPU_measureloop();
}

// The maker, generation and extensions into CPU_features (the clock fields
// left at 0).
void identify()
{
    std::memset(&CPU_features, 0, sizeof CPU_features);

    if (CPU_hascpuid()) {
        uint32_t r[4];
        CPU_cpuid(0, r);
        uint32_t highest = r[0];
        char vendor[13];
        std::memcpy(vendor, &r[1], 4);     // ebx
        std::memcpy(vendor + 4, &r[2], 4); // edx
        std::memcpy(vendor + 8, &r[3], 4); // ecx
        vendor[12] = 0;
        CPU_features.intel = std::strcmp(vendor, "GenuineIntel") == 0;
        CPU_features.amd = std::strcmp(vendor, "AuthenticAMD") == 0;
        CPU_features.cyrix = std::strcmp(vendor, "CyrixInstead") == 0;

        if (highest >= 1) {
            CPU_cpuid(1, r);
            uint32_t family = (r[0] >> 8) & 15;
            CPU_features.pentium = family >= 5;
            CPU_features.p6 = family >= 6;
            // MMX, SSE and the time-stamp counter come from the standard
            // feature word on every maker's processors.
            uint32_t features = r[2];
            CPU_features.mmx = (features >> 23) & 1;
            CPU_features.sse = (features >> 25) & 1;
            CPU_features.tsc = (features >> 4) & 1;
            // The non-temporal 8-byte store came with SSE; AMD processors
            // before SSE had it in their MMX extensions, a flag only the
            // extended feature word holds.
            CPU_features.movnt = CPU_features.sse;
            if (CPU_features.amd) {
                CPU_cpuid(0x80000000u, r);
                if (r[0] > 0x80000000u) {
                    CPU_cpuid(0x80000001u, r);
                    CPU_features.movnt |= (r[2] >> 22) & 1;
                }
            }
            if (const char *v = std::getenv("ISMMX"))
                CPU_features.mmx = std::atoi(v);
            if (const char *v = std::getenv("ISSSE"))
                CPU_features.sse = std::atoi(v);
            if (const char *v = std::getenv("ISMOVNT"))
                CPU_features.movnt = std::atoi(v);
        }
    } else {
        CPU_features.cyrix = CPU_iscyrix();
    }
}

} // namespace

void CPU_detectinbackground()
{
    if (CPU_features.detected || measurer)
        return;
    const int64_t clock = CPU_features.clock;
    identify();
    CPU_features.clock = clock;
    if (clockKnown)
        return;
    // The loop measurement counts timer ticks against a busy loop: it is
    // only right on a processor of its own, so it stays where it was asked.
    if (!CPU_features.tsc)
        return;
    measurer = new std::thread([] { measuredRaw = measureRaw(); });
}

int64_t CPU_detect()
{
    if (CPU_features.detected)
        return CPU_features.clock;

    int64_t clock = CPU_features.clock;
    if (measurer) {
        // Identified already; the clock from the measurement under way
        // (unless it was made known meanwhile).
        joinMeasurer();
        if (!clockKnown) {
            clock = CPU_roundmhz(measuredRaw);
            clockKnown = true;
        }
    } else {
        identify();
    }
    if (!clockKnown) {
        clock = CPU_roundmhz(measureRaw());
        clockKnown = true;
    }
    CPU_features.clock = clock;
    CPU_features.mhz = (int)(clock / 1000000);
    CPU_features.detected = 1;
    return clock;
}

void CPU_setclock(int64_t hz)
{
    CPU_features.clock = hz;
    CPU_features.mhz = (int)(hz / 1000000);
    clockKnown = true;
}

void CPU_reset()
{
    joinMeasurer();
    std::memset(&CPU_features, 0, sizeof CPU_features);
    clockKnown = false;
}
