// The simulation's random generator. Every machine of a network match draws
// the same sequence: the generator is re-seeded at every match start with a
// value carried by the command stream.
#pragma once

#include <cstdint>

// Six words; between draws each holds a 16-bit value, right after seeding
// they hold full 32-bit values.
struct RNG_state {
    uint32_t w[6];
};

// Sets every word from the seed and the seed letters; every bit of the seed
// counts.
void RNG_seed(uint32_t seed);
// A seed for a new match: two draws, 32 bits. (One draw right after seeding
// varies only in its upper bits.)
uint32_t RNG_drawSeed();
// The next draw, 0..65535.
uint32_t RNG_next();
// low + (next draw mod (high - low + 1)), the modulo taken unsigned; high >= low.
int32_t RNG_range(int32_t low, int32_t high);

// Snapshot and restore of the state (match-state hashing, replays, tests).
RNG_state RNG_getState();
void RNG_setState(const RNG_state &state);
