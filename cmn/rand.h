// The library random generator: six 32-bit words added into each other with
// carries. It serves the renderer, sound, commentary and the front end; the
// match simulation draws from its own generator.
#pragma once

#include <cstdint>

struct RandState {
    uint32_t s[6];
};

// The one generator state. Before any seeding it holds what RAND_seed(0) sets.
extern RandState RAND_state;

// Sets every word to x plus its own constant (modulo 2^32).
void RAND_seed(uint32_t x);
// The next 32-bit number.
uint32_t RAND_get();
// The same generator on a state of the caller's (the sound library keeps
// its own, so that its draws leave the shared sequence alone).
uint32_t RAND_next(RandState *state);
