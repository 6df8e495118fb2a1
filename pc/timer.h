// The program's sense of time: the tick timer, tick callbacks and polled
// services. (The secondary timer is pc/lowtimer.h.)
//
// TIMER_init starts a tick thread that counts ticks at a fixed rate (100 a
// second in this program) and calls up to 8 tick callbacks on every tick.
// The ticks are paced by a schedule of due times in milliseconds with a
// 16-bit fraction carried from tick to tick, so that the average rate is
// exact however the single sleeps fall; a pacing thread sleeps to each due
// time on the monotonic clock and wakes the tick thread. A tick thread that
// is late loses ticks rather than running twice; a schedule more than a
// second behind starts again from now instead of firing a burst.
//
// Polled services are up to 16 functions with a period in ticks that run on
// whichever thread calls POLL_run: the game thread does in every loop and
// every wait. Each service runs at most once per tick.
//
// Test mode (TIMER_testMode): no threads at all. The timer "runs" at its
// frequency (100 unless TIMER_init names another), and ticks advance only
// through TIMER_testAdvance, which does on the calling thread what the tick
// thread does on a tick: both counters go up, the tick callbacks run, the
// secondary timer's functions run. Waits (TIMER_wait, POLL_runticks) then
// advance the ticks themselves, so code that waits runs to its end at once
// in simulated time. Nothing in test mode reads the clock.
#pragma once

#include <cstdint>

enum {
    TIMER_CALLBACKS = 8,
    POLL_SERVICES = 16,
    TIMER_DEFAULTRATE = 100, // ticks per second when TIMER_init is given 0
};

typedef void (*TIMER_callback)();
// A polled service: (argument of POLL_run, lateness in ticks) → a value that
// POLL_run ors into its result.
typedef int (*POLL_function)(int argument, int lateness);

// Starts the timer at frequency ticks per second (0: 100) and returns the
// frequency in use, or 0 on failure. Failures are reported through the abort
// callback with the texts "TIMER_init - ..."; frequencies above 1000 are
// refused ("TIMER_init - MULTIMEDIA TIMER CANNOT SUPPORT THIS FREQUENCY.\n"),
// frequencies outside 1..10000 are reported and replaced by 100. Registers
// TIMER_shutdown as an exit handler. The user counter starts again at 0.
int TIMER_init(int frequency);
// Stops the tick thread. Safe to call when no timer runs.
void TIMER_shutdown();

// The user counter: ticks since TIMER_init.
unsigned TIMER_ticks();
// The service counter: ticks since the program started, never reset.
unsigned TIMER_servicecount();
// Ticks per second while the timer runs, 0 when none runs.
int TIMER_frequency();
// The ticks per second to count with: the frequency, or 100 when no timer
// runs.
int TIMER_rate();
// How often the schedule fell more than a second behind and started again.
int TIMER_resyncs();

// Waits until the user counter has advanced by at least ticks, running the
// polled services meanwhile; returns how many ticks the wait ended late.
// With no timer running it sleeps ticks hundredths of a second and returns 0.
int TIMER_wait(int ticks);

// Tick callbacks: 8 slots, called in slot order on every tick on the tick
// thread (or by TIMER_testAdvance). They must be short and touch only data
// they share safely with other threads. Adding a function that is present,
// or adding to a full table, does nothing. When TIMER_removecallback
// returns, the function is not running and will not run again; so it must
// not be called while holding a lock that a tick callback takes.
void TIMER_addcallback(TIMER_callback function);
void TIMER_removecallback(TIMER_callback function);

// Polled services. POLL_add: a function that has a slot keeps it and gets
// the new interval and due time, otherwise the first free slot of 16 is
// taken (none free: nothing happens). It is due firstdelay ticks from now,
// then every interval ticks after the end of its last run.
void POLL_add(POLL_function function, int interval, int firstdelay);
void POLL_remove(POLL_function function);
// Runs the due services in slot order, at most once per tick however often
// it is called; a service never runs inside itself. Returns their results
// or-ed together (0 when nothing ran).
int POLL_run(int argument);
// Calls POLL_run(0) for ticks ticks of the user counter or until a call
// returns non-zero; returns that value or 0.
int POLL_runticks(int ticks);

// The pacing schedule: milliseconds per tick in 16.16 (65,536,000 divided by
// the frequency), the next due time in milliseconds of the monotonic clock
// and the 16-bit fraction carried from tick to tick.
struct TIMER_schedule {
    uint32_t period;
    uint32_t fraction;
    int64_t due;
    int resyncs;
};
// Advances the schedule by one period and returns the delay from nowMs to
// the new due time, at least 1. A schedule more than a second behind starts
// again at nowMs + 1 (resyncs + 1); less behind, the ticks come a
// millisecond apart until it has caught up.
int64_t TIMER_step(TIMER_schedule *schedule, int64_t nowMs);

// ---- test mode ----

// 1: stops the timer's threads and enters test mode (frequency 100, user
// counter 0). 0: leaves it (no timer runs afterwards).
void TIMER_testMode(int on);
// 1 while in test mode.
int TIMER_testing();
// In test mode: ticks ticks pass, each as the tick thread would run it.
// Does nothing outside test mode.
void TIMER_testAdvance(int ticks);

// A hold on a running timer's ticks, for tests whose code waits on a peer
// that runs on threads of its own (a scripted device behind a
// pseudo-terminal): while held() returns non-zero the tick thread lets its
// ticks go by uncounted, so that a wait the code gives up on is never the
// peer's own delay on a loaded machine. It is asked on the tick thread at
// every tick and must be short; nullptr ends the hold, and once
// TIMER_testHold returns the function it replaced is not running.
typedef int (*TIMER_holdfunction)();
void TIMER_testHold(TIMER_holdfunction held);
