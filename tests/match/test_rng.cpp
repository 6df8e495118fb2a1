// The simulation's random generator: exact sequences after seeding.
#include <gtest/gtest.h>

#include "match/rng.h"

#include <set>

static void expectWords(const uint32_t (&expected)[6])
{
    RNG_state s = RNG_getState();
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(s.w[i], expected[i]) << "word " << i;
}

TEST(Rng, SeedZeroSetsLettersAndFirstDrawCarries)
{
    RNG_seed(0);
    expectWords({0x41, 0x72, 0x43, 0x61, 0x44, 0x65});
    EXPECT_EQ(RNG_next(), 0x200u);
    expectWords({0x200, 0x1BF, 0x14D, 0x10A, 0xA9, 0x66});
}

TEST(Rng, SeedOneFirstFiveDraws)
{
    RNG_seed(1);
    const uint32_t expected[5] = {0xC00, 0x2325, 0x4F3F, 0x99BB, 0xE4D};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(RNG_next(), expected[i]) << "draw " << i;
}

TEST(Rng, SameSeedSameSequenceAndDrawsStayIn16Bits)
{
    RNG_seed(0x12345678);
    uint32_t first[200];
    for (uint32_t &v : first) {
        v = RNG_next();
        EXPECT_LE(v, 0xFFFFu);
    }
    RNG_seed(0x12345678);
    for (uint32_t v : first)
        EXPECT_EQ(RNG_next(), v);
}

TEST(Rng, CounterCascade)
{
    // The add chain turns {0,0,0,0,0,FFFF} into all FFFF; the count then
    // wraps every word to 0.
    RNG_setState({{0, 0, 0, 0, 0, 0xFFFF}});
    EXPECT_EQ(RNG_next(), 0u);
    expectWords({0, 0, 0, 0, 0, 0});

    // The add chain gives w4 = FFFF, w3 = 4 (carry into w2); the count wraps
    // w5 and w4 and stops at w3.
    RNG_setState({{0, 0, 0, 5, 0, 0xFFFF}});
    EXPECT_EQ(RNG_next(), 5u);
    expectWords({5, 5, 5, 5, 0, 0});
}

TEST(Rng, RangeBounds)
{
    RNG_seed(7);
    for (int i = 0; i < 100; i++)
        EXPECT_EQ(RNG_range(5, 5), 5);
    bool seen[10] = {};
    for (int i = 0; i < 2000; i++) {
        int32_t v = RNG_range(0, 9);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 9);
        seen[v] = true;
    }
    for (bool b : seen)
        EXPECT_TRUE(b);
    for (int i = 0; i < 100; i++) {
        int32_t v = RNG_range(-3, 2);
        EXPECT_GE(v, -3);
        EXPECT_LE(v, 2);
    }
}

TEST(Rng, EveryBitOfTheSeedCountsAndEachMatchSeedStartsItsOwnSequence)
{
    // Seeds that differ only above the seventh bit draw other numbers.
    auto firstDraws = [](uint32_t seed) {
        RNG_seed(seed);
        uint64_t d = 0;
        for (int i = 0; i < 4; i++)
            d = d << 16 | RNG_next();
        return d;
    };
    EXPECT_NE(firstDraws(1), firstDraws(1 + 128));
    EXPECT_NE(firstDraws(0x80), firstDraws(0x100));
    EXPECT_NE(firstDraws(0x12345678), firstDraws(0x92345678));

    // A run of matches: seed s, a match seed drawn from it, the generator
    // seeded with that: every match starts differently.
    std::set<uint64_t> starts;
    for (uint32_t s = 0; s < 1000; s++)
    {
        RNG_seed(s);
        starts.insert(firstDraws(RNG_drawSeed()));
    }
    EXPECT_EQ(starts.size(), 1000u);
}
