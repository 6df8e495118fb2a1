// The tick timer, tick callbacks, polled services and the secondary timer.
#pragma once

int TIMER_init(int frequency);
void TIMER_shutdown();
unsigned TIMER_ticks();
int TIMER_rate();
void TIMER_wait(int ticks);
int POLL_run(int argument);
