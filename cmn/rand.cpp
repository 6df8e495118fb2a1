// The library random generator.
#include "cmn/rand.h"

namespace {

const uint32_t seedoffset[6] = {0xF22D0E56u, 0x883126E9u, 0xC624DD2Fu, 0x0702C49Cu, 0x9E353F7Du, 0x6FDF3B64u};

} // namespace

RandState RAND_state = {{0xF22D0E56u, 0x883126E9u, 0xC624DD2Fu, 0x0702C49Cu, 0x9E353F7Du, 0x6FDF3B64u}};

void RAND_seed(uint32_t x)
{
    for (int i = 0; i < 6; i++)
        RAND_state.s[i] = x + seedoffset[i];
}

uint32_t RAND_get()
{
    return RAND_next(&RAND_state);
}

uint32_t RAND_next(RandState *state)
{
    uint32_t *s = state->s;
    // s4 += s5, then the running sum with its carry ripples into s3, s2, s1
    // and finally s0, where the carry is dropped.
    uint32_t t = s[4] + s[5];
    uint32_t c = t < s[4] ? 1u : 0u;
    s[4] = t;
    for (int i = 3; i >= 1; i--) {
        uint32_t old = s[i];
        uint32_t nw = old + (t + c);
        c = nw < old ? 1u : 0u;
        s[i] = nw;
        t = nw;
    }
    s[0] = s[0] + (t + c);
    // A 192-bit counter: s5 counts, a wrap carries into s4 and on down to s0.
    for (int i = 5; i >= 0; i--) {
        if (++s[i] != 0)
            break;
    }
    return s[0];
}
