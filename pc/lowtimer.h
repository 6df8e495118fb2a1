// The secondary timer: a thread woken on every tick of the timer
// (pc/timer.h) that runs up to 8 functions in order under a lock of its own
// (the network session pump and the comm library's timers).
//
// The thread exists while at least one function is registered: the first
// LOWTIMER_add starts it (wininittimer), the LOWTIMER_remove of the last
// function stops it. Wake-ups that come while the functions run merge into
// one.
//
// In the timer's test mode no thread is started: every tick of
// TIMER_testAdvance runs the functions on the calling thread.
#pragma once

enum { LOWTIMER_FUNCTIONS = 8 };

typedef void (*LOWTIMER_function)();

// Adds a function after the others (starting the secondary timer on first
// use); a function already present, or a full table, changes nothing.
void LOWTIMER_add(LOWTIMER_function function);
// Removes a function; the later ones move down and keep their order. With
// none left the secondary timer is shut down.
void LOWTIMER_remove(LOWTIMER_function function);
// Functions registered now.
int LOWTIMER_count();

// Starts the secondary timer: registers LOWTIMER_shutdown as an exit
// handler, creates the lock and starts the thread (above normal priority).
// A thread that cannot be started is reported through the abort callback.
// Returns 1 on success, 0 on failure.
int wininittimer();
// Stops the thread and waits for it to end (unless called from it).
void LOWTIMER_shutdown();
// Wakes the secondary timer; the timer calls it on every tick.
void LOWTIMER_signal();
