// The tournament manager's generator: five chained 16-bit sums and a
// counter word, and the fixture date key.
#include "tournament/tmrandom.h"

#include "tournament/tm.h"

namespace {

// Each draw ripples a carry through the words kept in the cup, returns the top word and then steps
// all six as one long counter. The state lives in the cup, so equal seeds and an equal number of
// draws give equal values. Seeding comes before the first draw. The trace hook is shared by every
// cup and is called after the words have moved.
TMRandomTraceFn g_trace = nullptr;

} // namespace

void TM_seedRandom(ZDTM_CUP *cup, const uint32_t seeds[6])
{
    for (int i = 0; i < 6; i++) {
        cup->seeds[i] = seeds[i];
        cup->rng[i] = seeds[i];
    }
    cup->seedCopy = seeds[0];
    cup->randomDraws = 0;
}

uint16_t TM_random(ZDTM_CUP *cup, const char *tag)
{
    uint32_t *w = cup->rng;
    // Seeds are full 32-bit values, so the carry of the first draw can exceed 1; from then on each
    // word stays within 16 bits.
    uint32_t s = w[4] + w[5];
    w[4] = s & 0xFFFF;
    s = w[4] + w[3] + (s >> 16);
    w[3] = s & 0xFFFF;
    s = w[3] + w[2] + (s >> 16);
    w[2] = s & 0xFFFF;
    s = w[2] + w[1] + (s >> 16);
    w[1] = s & 0xFFFF;
    s = w[1] + (s >> 16) + w[0];
    w[0] = s & 0xFFFF;
    // The counter: each word goes up only when the one below it wrapped.
    for (int i = 5; i >= 0; i--) {
        w[i] = (w[i] + 1) & 0xFFFF;
        if (w[i] != 0)
            break;
    }
    cup->randomDraws++;
    const uint16_t value = (uint16_t)w[0];
    if (g_trace)
        g_trace(cup->randomDraws, value, tag ? tag : "");
    return value;
}

void TM_setRandomTrace(TMRandomTraceFn trace) { g_trace = trace; }

uint32_t TM_fixtureDateKey(const ZDTM_SCHEDULE *f)
{
    const uint32_t y = (uint32_t)TM_fixtureYear(f);
    const uint32_t m = (uint32_t)TM_fixtureMonth(f);
    const uint32_t d = (uint32_t)TM_fixtureDay(f);
    const uint32_t h = (uint32_t)TM_fixtureHour(f);
    const uint32_t t = (uint32_t)TM_fixtureMinute(f);
    const uint32_t o = (uint32_t)TM_fixtureGroup(f);
    // A minute is worth 2048 and a group takes 64 off: group 0 adds 3008 and group 10 adds 2368,
    // so the higher group has the smaller key.
    return ((((y * 16 + m) * 32 + d) * 32 + h) * 32 + t) * 2048 + 3008 - 64 * o;
}

int TM_fixtureSequence(const ZDTM_SCHEDULE *f) { return f->dateWord & 0xFFF; }
