// The step clock: counts the simulation steps that fall due in real time and
// paces the sending of this machine's controller record.
//
// A tick callback on the timer thread adds the step rate and the input rate
// to two phase accumulators at every timer tick; each time an accumulator
// reaches the timer's rate T (ticks per second) one step falls due or one
// controller record is sent. At most one of each falls due per timer tick,
// so with T = 100 and 60 steps a second the steps fall due on 60 of every 100
// ticks. No step falls due while the window is inactive or while the network
// session holds the clock.
//
// The game thread samples the step count and uses only differences of it.
// The counters are 32-bit words written by the timer thread; the game thread
// writes them only in STEPCLOCK_reset.
//
// Once per drawn frame STEPCLOCK_tick measures the frame's duration in
// sixtieths of a second for the renderer's animations (scenery, crowd, HUD),
// not for the simulation. Real time is read from the tick timer's counter.
#pragma once

#include <cstdint>

// Clears the counters and the frame time (the three rates are kept), resets,
// takes the current real time and adds the tick callback.
void STEPCLOCK_start();
// Removes the tick callback.
void STEPCLOCK_stop();
// Step count 1 (so that the first sample after a reset yields one step at
// once), step phase 0, input count 0, samples 0, input phase T (so that the
// first timer tick sends a controller record at once).
void STEPCLOCK_reset();
// Sampled steps = steps fallen due since the last sample.
void STEPCLOCK_sample();

uint32_t STEPCLOCK_getStepCount();
uint32_t STEPCLOCK_getSampledSteps();
uint32_t STEPCLOCK_getInputCount();
// Whole sixtieths of a second since the start.
uint32_t STEPCLOCK_getTotalTicks();
// Whole sixtieths added by the last frame.
int STEPCLOCK_getFrameTicks();
// 16.16 sixtieths of a second of the last frame.
int32_t STEPCLOCK_getFrameTime();

// Simulation steps due per second (front end 30; match: game-speed rate /
// ticks per step).
void STEPCLOCK_setStepRate(int stepsPerSecond);
int STEPCLOCK_getStepRate();
// Simulation ticks advanced by one step (1, or 2 in network play and on slow
// machines); values below 1 count as 1.
void STEPCLOCK_setTicksPerStep(int ticks);
int STEPCLOCK_getTicksPerStep();
// Controller records sent per second.
void STEPCLOCK_setInputRate(int inputsPerSecond);
int STEPCLOCK_getInputRate();

// The tick callback (timer thread).
void STEPCLOCK_timerCallback();
// Once per drawn frame: the frame time.
void STEPCLOCK_tick();
