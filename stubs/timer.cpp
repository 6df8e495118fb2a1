// Placeholder: the tick timer, tick callbacks, polled services and the secondary timer. Not built yet; does nothing.
#include "pc/timer.h"

int TIMER_init(int) { return 100; }
void TIMER_shutdown() {}
unsigned TIMER_ticks() { return 0; }
int TIMER_rate() { return 100; }
void TIMER_wait(int) {}
int POLL_run(int) { return 0; }
