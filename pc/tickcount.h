// The millisecond clock: the monotonic clock in milliseconds, 64-bit (it
// does not wrap as a 32-bit tick count would after 49 days). Kept by the
// timer module: in the timer's test mode it moves only with
// TIMER_testAdvance, by 1000 / frequency milliseconds a tick (10 at the test
// rate), and never reads the clock.
#pragma once

#include <cstdint>

int64_t GetTickCount();
