// Processor identification and clock measurement.
//
// CPU_detect runs once per process: it reads the maker, the generation and
// the instruction-set extensions that the memory, graphics and sound code
// choose their fast paths by, and measures the processor clock against the
// monotonic clock (or, without a time-stamp counter, against the timer
// ticks), rounded to the nearest usual marketed clock. Until then every
// flag reads 0, so callers use their plain variants.
//
// The environment variables "ISMMX", "ISSSE" and "ISMOVNT", when set,
// replace the detected MMX, SSE and streaming-store flags with their
// integer values.
//
// The clock is kept in 64 bits: clocks above 2147 MHz do not fit a signed
// 32-bit count of hertz.
//
// Measuring takes about a second. Tests and tools that need no real clock
// call CPU_setclock first, which makes CPU_detect skip the measurement.
#pragma once

#include <cstdint>

struct CPU_featurerecord {
    int intel;    // "GenuineIntel"
    int amd;      // "AuthenticAMD"
    int cyrix;    // "CyrixInstead", or a Cyrix processor without CPUID
    int pentium;  // family 5 or later
    int p6;       // family 6 or later
    int mmx;
    int sse;
    int movnt;    // the non-temporal 8-byte store
    int tsc;      // time-stamp counter
    int64_t clock; // processor clock in Hz, measured once and rounded
    int mhz;       // the same in MHz
    int detected;  // set after the first CPU_detect
};

// The process-wide record.
extern CPU_featurerecord CPU_features;

// The clock in Hz. The first call fills CPU_features; later calls return the
// stored clock at once.
int64_t CPU_detect();

// Identifies the processor at once (every flag of CPU_features but the
// clock) and, when the clock is not known and the time-stamp counter
// exists, starts measuring it on a thread of its own: the caller goes on
// with its work, and the next CPU_detect takes the result, waiting for
// whatever is left of the measurement.
void CPU_detectinbackground();

// Non-zero when the CPUID instruction exists.
int CPU_hascpuid();
// Runs CPUID for a leaf and stores eax, ebx, edx, ecx in that order.
void CPU_cpuid(uint32_t leaf, uint32_t out[4]);
// 1 when an unsigned division leaves the low status flags alone (a Cyrix
// processor without CPUID).
int CPU_iscyrix();

// Cycles per second from the time-stamp counter over five passes of 0.2 s
// against the monotonic clock; 0 when no pass could be measured.
int64_t CPU_measuretsc();
// An estimate from a loop that reads the timer's tick counter for a quarter
// second, five times. Needs the timer running.
int64_t CPU_measureloop();
// Rounds a measured clock in Hz to the nearest usual marketed clock, in Hz:
// 499 MHz gives 500 MHz, 451 MHz 450, 866 MHz 867, 166 MHz 167.
int64_t CPU_roundmhz(int64_t hz);

// Makes the clock known (in Hz) so that CPU_detect does not measure it.
void CPU_setclock(int64_t hz);
// Forgets the detection and the clock, so that the next CPU_detect starts
// again (tests of the environment overrides).
void CPU_reset();
