// The simulation's random generator: a six-word add-with-carry chain with a
// counter cascade, kept to 16 bits a word.
#include "match/rng.h"

namespace {

// The state before any seeding.
RNG_state g_rng = {{0xAFE5, 0xF527, 0xD2F5, 0x56B7, 0x0ACD, 0x1638}};

// Only the first six letters are used, as signed bytes.
const char g_seedLetters[] = "ArCaDe-CoInOp";

} // namespace

void RNG_seed(uint32_t seed)
{
    for (int i = 0; i < 6; i++) {
        int32_t letter = (int8_t)g_seedLetters[i];
        g_rng.w[i] = (seed << 25) + (uint32_t)letter;
    }
}

uint32_t RNG_next()
{
    uint32_t *w = g_rng.w;

    // Add each word into the one before it, carrying upward. Right after
    // seeding the words are full 32-bit values, so the first carries can be
    // large; they are still taken as t >> 16.
    uint32_t t = w[5] + w[4];
    w[4] = t & 0xFFFF;
    uint32_t carry = t >> 16;
    for (int k = 3; k >= 0; k--) {
        t = w[k + 1] + w[k] + carry;
        w[k] = t & 0xFFFF;
        carry = t >> 16;
    }

    // Count: the lowest word steps by one and each wrap steps the next.
    for (int k = 5; k >= 0; k--) {
        w[k] = (w[k] + 1) & 0xFFFF;
        if (w[k] != 0)
            break;
    }
    return w[0];
}

int32_t RNG_range(int32_t low, int32_t high)
{
    uint32_t span = (uint32_t)high - (uint32_t)low + 1u;
    uint32_t draw = RNG_next();
    // A span of the whole 32-bit range wraps to 0: every draw fits in it.
    uint32_t offset = span ? draw % span : draw;
    return (int32_t)((uint32_t)low + offset);
}

RNG_state RNG_getState()
{
    return g_rng;
}

void RNG_setState(const RNG_state &state)
{
    g_rng = state;
}
