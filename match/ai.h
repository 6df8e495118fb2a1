// The simulation step: AI_tick advances the match by the step length the
// frame loop hands it, through a small scheduler that can cut the step at
// instants player actions asked for; each piece runs AI_frame, which runs
// every module of the match in a fixed order.
#pragma once

#include <cstdint>

// Most entries the scheduler holds.
constexpr int AI_SCHEDULER_ENTRIES = 20;
// Longest step simulated in one call, in 16.16 ticks; the excess is dropped.
constexpr int32_t AI_STEP_CAP = 6 << 16;

// One simulation step: length and full length in 16.16 ticks.
void AI_tick(int32_t length, int32_t fullLength);
void AI_runScheduler(int32_t length, int32_t fullLength, int32_t cap);
// Asks for a frame boundary n whole ticks ahead; 1 when accepted or already
// present, 0 when the table is full or n < 1.
int AI_scheduleTick(int n);
void AI_initScheduler();
// Active scheduler entries; the pending instants (16.16 ticks from now, in
// order) go to out, at most max of them. For tests and tools.
int AI_schedulerEntries(int32_t *out, int max);
// The carry: 16.16 ticks cut off the previous step.
int32_t AI_getCarry();
void AI_frame(int32_t length, int32_t fullLength);
int32_t AI_getTickFraction();
int32_t AI_getTicksThisFrame();
uint32_t AI_getFrameCount();
// Reads "GAME_SPEED", the base of the tick rate (AI start-up).
void AI_initTickRate();
// The base rate adjusted by the game-speed option: -5, 0, +5, +10.
int AI_getTickRate();
// Replaces either of the two optional simulation hooks when not null.
void AI_setDefaultCallbacks(int (*hookA)(), int (*hookB)());
// The space-control rotation counter and the full-rebuild flag.
int AI_getSpaceRotation();
void AI_resetSpaceRotation();
