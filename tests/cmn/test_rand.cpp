// The library random generator.
#include <gtest/gtest.h>

#include <cstdint>

#include "cmn/rand.h"

namespace {

TEST(Rand, StartsAsSeedZeroAndRepeats)
{
    // Every other test in this program leaves the generator alone, so this
    // sees the state the program starts with.
    RandState initial = RAND_state;
    const uint32_t want[6] = {0xF22D0E56u, 0x883126E9u, 0xC624DD2Fu, 0x0702C49Cu, 0x9E353F7Du, 0x6FDF3B64u};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(initial.s[i], want[i]) << i;

    uint32_t first[64];
    for (auto &v : first)
        v = RAND_get();
    RAND_seed(0);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(RAND_state.s[i], want[i]) << i;
    for (auto v : first)
        EXPECT_EQ(RAND_get(), v);

    RAND_seed(0x12345678u);
    EXPECT_EQ(RAND_state.s[0], 0x12345678u + 0xF22D0E56u);
    EXPECT_EQ(RAND_state.s[5], 0x12345678u + 0x6FDF3B64u);
    uint32_t a = RAND_get();
    RAND_seed(0x12345678u);
    EXPECT_EQ(RAND_get(), a);
}

TEST(Rand, StepFollowsTheCarryChain)
{
    // One step worked by hand: s4 + s5 carries, the sum ripples upwards.
    RAND_state = RandState{{1, 2, 3, 0xFFFFFFFFu, 0xFFFFFFFFu, 2}};
    uint32_t r = RAND_get();
    // t = 0xFFFFFFFF + 2 = 1, carry 1 → s4 = 1
    // s3 = 0xFFFFFFFF + (1 + 1) = 1, carry 1
    // s2 = 3 + (1 + 1) = 5, no carry
    // s1 = 2 + 5 = 7; s0 = 1 + 7 = 8; then s5 counts up to 3.
    EXPECT_EQ(r, 8u);
    const uint32_t want[6] = {8, 7, 5, 1, 1, 3};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(RAND_state.s[i], want[i]) << i;

    // The counter carries through every word that wraps.
    RAND_state = RandState{{0, 0, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu}};
    RAND_get();
    // t = 0xFFFFFFFE carry 1, s4 = 0xFFFFFFFE; s3 = 0xFFFFFFFF; s2, s1 the same,
    // s0 = 0xFFFFFFFF; then s5 wraps to 0 and s4 becomes 0xFFFFFFFF.
    const uint32_t want2[6] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(RAND_state.s[i], want2[i]) << i;
    RAND_seed(0);
}

} // namespace
