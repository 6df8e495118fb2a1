// The LZ packer against the unpacker.
#include "cmn/pack.h"
#include "cmn/unpack.h"

#include "codec_helpers.h"

#include <gtest/gtest.h>

using namespace codec_test;

namespace {

// The buffer starts at PACK_bound, the worst case for this input, and is then cut to the count
// PACK_compress returns. A return of 0 means failure; it is recorded and an empty vector goes back
// to the caller.
Bytes pack(const Bytes &in)
{
    Bytes out(PACK_bound(in.size()));
    size_t n = PACK_compress(in.data(), in.size(), out.data(), out.size());
    EXPECT_GT(n, 0u);
    out.resize(n);
    return out;
}

// A failed ASSERT leaves only this helper, so the calling loop goes on to its next input.
void expectRoundTrip(const Bytes &in)
{
    Bytes p = pack(in);
    ASSERT_LE(p.size(), PACK_bound(in.size()));
    ASSERT_EQ(UNPACK_size(p.data(), p.size()), in.size());
    Bytes out(in.size());
    ASSERT_EQ(UNPACK_data(p.data(), p.size(), out.data(), out.size()), in.size());
    ASSERT_EQ(out, in);
}

} // namespace

TEST(Pack, RoundTripOverManySizes)
{
    std::vector<size_t> sizes = {1, 2, 3, 4, 5, 7, 8, 111, 112, 113, 115, 116, 1023, 1024, 1025, 1028, 1029,
                                 16383, 16384, 16385, 70000};
    // Adds 6, 43, 80 and so on up to 598.
    for (size_t n = 6; n < 600; n += 37)
        sizes.push_back(n);
    uint32_t seed = 1;
    for (size_t n : sizes) {
        SCOPED_TRACE(n);
        expectRoundTrip(sample(n, seed++));
        // Pure noise: nothing to match, all literal runs.
        Bytes noise(n);
        // Unsigned arithmetic wraps, so each size gets the same noise on every run.
        uint32_t x = seed * 2654435761u;
        for (uint8_t &b : noise) {
            x = x * 1664525u + 1013904223u;
            b = (uint8_t)(x >> 24);
        }
        expectRoundTrip(noise);
        // One byte repeated: the longest matches.
        expectRoundTrip(Bytes(n, 0x33));
    }
}

TEST(Pack, FindsMatches)
{
    // A 3000-byte pattern repeated 30 times packs to little more than the pattern.
    Bytes pattern = sample(3000, 99);
    Bytes in;
    for (int i = 0; i < 30; i++)
        in.insert(in.end(), pattern.begin(), pattern.end());
    Bytes p = pack(in);
    // The limit is 3000 + 90000 / 50 = 4800 bytes.
    EXPECT_LT(p.size(), pattern.size() + in.size() / 50);
    Bytes zeros(100000, 0);
    EXPECT_LT(pack(zeros).size(), 400u);
}

TEST(Pack, HeaderForms)
{
    Bytes small = pack(Bytes(10, 1));
    EXPECT_EQ(small[0], 0x10);
    EXPECT_EQ(small[1], 0xFB);
    // The size field is three bytes, highest first, so 10 sits in the last one.
    EXPECT_EQ(small[4], 10);

    // From 16 MB on: type 0x90 with a 4-byte size.
    Bytes big = sample(16 * 1024 * 1024 + 5, 5);
    Bytes p = pack(big);
    EXPECT_EQ(p[0], 0x90);
    EXPECT_EQ(p[1], 0xFB);
    // 16 MB + 5 is 0x01000005, which no longer fits three bytes.
    EXPECT_EQ((Bytes(p.begin() + 2, p.begin() + 6)), (Bytes{0x01, 0x00, 0x00, 0x05}));
    Bytes out(big.size());
    ASSERT_EQ(UNPACK_data(p.data(), p.size(), out.data(), out.size()), big.size());
    EXPECT_TRUE(out == big);
}

TEST(Pack, RefusesAnOutputTooSmall)
{
    Bytes in = sample(5000, 4);
    Bytes p = pack(in);
    // One byte short must give 0; the exact packed size must succeed.
    Bytes out(p.size() - 1);
    EXPECT_EQ(PACK_compress(in.data(), in.size(), out.data(), out.size()), 0u);
    out.resize(p.size());
    EXPECT_EQ(PACK_compress(in.data(), in.size(), out.data(), out.size()), p.size());
}

TEST(Pack, EmptyInputReadsAsNotPacked)
{
    Bytes p = pack({});
    // Even empty input yields six bytes, with a zero size field.
    EXPECT_EQ(p, (Bytes{0x10, 0xFB, 0, 0, 0, 0xFC}));
    EXPECT_EQ(UNPACK_size(p.data(), p.size()), 0u);
}
