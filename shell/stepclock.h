// The step clock: counts due simulation steps and input ticks on the timer thread.
#pragma once

void STEPCLOCK_start();
void STEPCLOCK_stop();
void STEPCLOCK_sample();
void STEPCLOCK_setTicksPerStep(int ticks);
void STEPCLOCK_setStepRate(int stepsPerSecond);
void STEPCLOCK_setInputRate(int inputsPerSecond);
