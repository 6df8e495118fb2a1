// The simulation's random generator: a six-word add-with-carry chain with a
// counter cascade, kept to 16 bits a word.
#include "match/rng.h"

namespace {

// The state before any seeding.
RNG_state g_rng = {{0xAFE5, 0xF527, 0xD2F5, 0x56B7, 0x0ACD, 0x1638}};

// Only the first six letters are used, as signed bytes.
const char g_seedLetters[] = "ArCaDe-CoInOp";

// A 16-bit value spread from the seed's upper bits, a different one for each
// word; 0 for every word when those bits are all 0.
uint32_t upperBits(uint32_t upper, int word)
{
    if (upper == 0)
        return 0;
    uint32_t x = upper + (uint32_t)word * 0x9E3779B9u;
    x ^= x >> 16;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    x *= 0xC2B2AE35u;
    x ^= x >> 16;
    return x & 0xFFFF;
}

} // namespace

void RNG_seed(uint32_t seed)
{
    // The shift keeps only the seed's lowest seven bits; the upper ones are
    // spread into the words' lower halves, so that every bit of the seed
    // counts (a seed below 128 sets the words from the shift and the letters
    // alone).
    for (int i = 0; i < 6; i++) {
        int32_t letter = (int8_t)g_seedLetters[i];
        g_rng.w[i] = (seed << 25) + (uint32_t)letter + upperBits(seed >> 7, i);
    }
}

uint32_t RNG_drawSeed()
{
    const uint32_t high = RNG_next();
    return high << 16 | RNG_next();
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
