// Placeholder: the step clock: counts due simulation steps and input ticks on the timer thread. Not built yet; does nothing.
#include "shell/stepclock.h"

void STEPCLOCK_start() {}
void STEPCLOCK_stop() {}
void STEPCLOCK_sample() {}
void STEPCLOCK_setTicksPerStep(int) {}
void STEPCLOCK_setStepRate(int) {}
void STEPCLOCK_setInputRate(int) {}
