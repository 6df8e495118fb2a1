// Name pools: the offset index and string data under add, delete, replace
// and reserve, and the check of pool images.
#include "dbfixture.h"

#include <cstring>

namespace {

// Wraps a raw pool block so that tests can read its header fields and offsets. Copies duplicate
// the whole block, which lets a test compare a pool with its earlier bytes.
struct Pool {
    std::vector<uint8_t> block;
    // The block starts zeroed and is then set up for its size. The usable limit is one less than
    // that: 512 bytes give 511.
    explicit Pool(int bytes, int unit = 8) : block((size_t)bytes, 0) { DB_poolInit(block.data(), unit, bytes); }
    uint8_t *p() { return block.data(); }
    uint32_t f(int field) { return DB_poolField(p(), field); }
    // Offsets count from the start of the pool, not from the start of the string data.
    uint32_t off(int i) { return bytes::getLE32(p() + DBPOOL_HEADER_SIZE + 4 * i); }
    // Sizes are in bytes and include the terminator, so "ab" is 2 × 3 = 6.
    int add(const std::u16string &s) { return DB_poolAdd(p(), s.c_str(), (int)(2 * (s.size() + 1))); }
    // Turns a null result into visible text, so a bad index fails a comparison instead of crashing
    // the test.
    std::u16string get(int i)
    {
        const char16_t *s = DB_poolGet(p(), i);
        return s ? std::u16string(s) : u"<null>";
    }
};

// A pool holding "ab", "cde", "f" with room reserved for them.
Pool threeStrings()
{
    Pool pool(256);
    EXPECT_EQ(DB_poolReserve(pool.p(), 3), 1);
    EXPECT_EQ(pool.add(u"ab"), 1);
    EXPECT_EQ(pool.add(u"cde"), 1);
    EXPECT_EQ(pool.add(u"f"), 1);
    return pool;
}

} // namespace

TEST(DbPool, AddNeedsAReservedSlot)
{
    Pool pool(256);
    EXPECT_EQ(pool.add(u"x"), 0) << "no index slot before a reservation";
    Pool three = threeStrings();
    EXPECT_EQ(three.f(DBPOOL_COUNT), 3u);
    // The header takes 28 bytes and three index slots 12, so the data starts at 40. The strings
    // take 6, 8 and 4 bytes, which gives offsets 40, 46 and 54 and an end of 58.
    EXPECT_EQ(three.f(DBPOOL_INDEX_END), 28u + 12);
    EXPECT_EQ(three.f(DBPOOL_DATA_START), 40u);
    EXPECT_EQ(three.off(0), 40u);
    EXPECT_EQ(three.off(1), 46u);
    EXPECT_EQ(three.off(2), 54u);
    EXPECT_EQ(three.f(DBPOOL_DATA_END), 58u);
    EXPECT_EQ(three.get(1), u"cde");
    EXPECT_EQ(three.get(3), u"<null>") << "index equal to the count";
    EXPECT_EQ(three.get(-1), u"<null>");
    EXPECT_EQ(three.add(u"g"), 0) << "the reservation is used up";
    EXPECT_EQ(DB_poolFind(three.p(), u"f"), 2);
    // "c" begins "cde" but isn't found: the search compares whole strings.
    EXPECT_EQ(DB_poolFind(three.p(), u"c"), -1);
}

TEST(DbPool, DeleteLastAndMiddle)
{
    Pool pool = threeStrings();
    ASSERT_EQ(DB_poolDelete(pool.p(), 2), 1);
    EXPECT_EQ(pool.f(DBPOOL_COUNT), 2u);
    EXPECT_EQ(pool.f(DBPOOL_INDEX_END), 36u);
    EXPECT_EQ(pool.f(DBPOOL_DATA_END), 54u) << "the last string only shortens the data";
    EXPECT_EQ(pool.off(0), 40u);

    pool = threeStrings();
    // Removing the 6 bytes of "ab" moves the rest down: "f" goes from 54 to 48 and the end from 58
    // to 52. The data still starts at 40, although the index now ends at 36.
    ASSERT_EQ(DB_poolDelete(pool.p(), 0), 1);
    EXPECT_EQ(pool.f(DBPOOL_COUNT), 2u);
    EXPECT_EQ(pool.get(0), u"cde");
    EXPECT_EQ(pool.get(1), u"f");
    EXPECT_EQ(pool.off(0), 40u);
    EXPECT_EQ(pool.off(1), 48u);
    EXPECT_EQ(pool.f(DBPOOL_DATA_END), 52u);
    EXPECT_EQ(DB_poolDelete(pool.p(), 2), 0);
}

TEST(DbPool, ReplaceShiftsLaterOffsetsByTheGrowth)
{
    Pool pool = threeStrings();
    // The new string needs 14 bytes in place of 6, so everything behind it moves up by 8.
    ASSERT_EQ(DB_poolReplace(pool.p(), 0, u"abcdef", 14), 1);
    EXPECT_EQ(pool.get(0), u"abcdef");
    EXPECT_EQ(pool.off(1), 46u + 8);
    EXPECT_EQ(pool.off(2), 54u + 8);
    EXPECT_EQ(pool.get(1), u"cde");
    EXPECT_EQ(pool.get(2), u"f");
    EXPECT_EQ(pool.f(DBPOOL_DATA_END), 58u + 8);
    // An empty string still takes 2 bytes for its terminator. The later string now has to move
    // down, not up.
    ASSERT_EQ(DB_poolReplace(pool.p(), 1, u"", 2), 1);
    EXPECT_EQ(pool.get(1), u"");
    EXPECT_EQ(pool.get(2), u"f");
    EXPECT_EQ(DB_poolReplace(pool.p(), 3, u"x", 4), 0);

    // Growth past the limit is refused and changes nothing.
    Pool tight(64);
    DB_poolReserve(tight.p(), 1);
    tight.add(u"ab");
    std::vector<uint8_t> before = tight.block;
    std::u16string longer(20, u'x');
    EXPECT_EQ(DB_poolReplace(tight.p(), 0, longer.c_str(), 42), 0);
    EXPECT_EQ(tight.block, before);
}

TEST(DbPool, ReserveMovesTheStringData)
{
    Pool pool = threeStrings();
    // The index end meets the data start: reserving 2 moves everything up 8 bytes.
    ASSERT_EQ(pool.f(DBPOOL_INDEX_END), pool.f(DBPOOL_DATA_START));
    // Two slots of 4 bytes push the data start from 40 to 48, and each stored offset has to grow
    // by the same 8.
    ASSERT_EQ(DB_poolReserve(pool.p(), 2), 1);
    EXPECT_EQ(pool.f(DBPOOL_DATA_START), 48u);
    EXPECT_EQ(pool.off(0), 48u);
    EXPECT_EQ(pool.off(2), 62u);
    EXPECT_EQ(pool.f(DBPOOL_DATA_END), 66u);
    EXPECT_EQ(pool.get(1), u"cde");
    EXPECT_EQ(pool.add(u"gh"), 1);
    EXPECT_EQ(pool.get(3), u"gh");

    // Not enough room for n × (unit + 4) bytes.
    Pool small(64, 30);
    EXPECT_EQ(DB_poolReserve(small.p(), 1), 1);
    EXPECT_EQ(DB_poolReserve(small.p(), 2), 0);
}

TEST(DbPool, ImagesAreCheckedBeforeUse)
{
    std::vector<uint8_t> img = dbtest::poolImage({u"one", u"two"});
    ASSERT_EQ(DB_poolValidate(img.data(), img.size()), img.size());
    EXPECT_EQ(DB_poolValidate(img.data(), img.size() - 1), 0u) << "truncated";
    // Changes one 32-bit field in a fresh copy and returns the verdict, which is the image size
    // when valid and 0 when refused.
    auto damaged = [&](int at, uint32_t value) {
        std::vector<uint8_t> d = img;
        bytes::putLE32(d.data() + at, value);
        return DB_poolValidate(d.data(), d.size());
    };
    // Four bytes for each of this many slots make 2^32, which would wrap to 0 in 32-bit arithmetic
    // and look harmless.
    EXPECT_EQ(damaged(DBPOOL_COUNT, 0x40000000), 0u);
    EXPECT_EQ(damaged(DBPOOL_INDEX_START, 32), 0u);
    EXPECT_EQ(damaged(DBPOOL_DATA_END, 0xFFFFFFF0), 0u);
    EXPECT_EQ(damaged(DBPOOL_HEADER_SIZE + 4, 0x7FFFFFF0), 0u) << "a string offset outside the image";
    // One byte further stays inside the image but splits the two-byte characters.
    EXPECT_EQ(damaged(DBPOOL_HEADER_SIZE + 4, bytes::getLE32(img.data() + DBPOOL_HEADER_SIZE + 4) + 1), 0u);
    std::vector<uint8_t> unterminated = img;
    // Overwrites the terminator of the last string, which would otherwise be read past the end of
    // the image.
    bytes::putLE16(unterminated.data() + unterminated.size() - 2, u'x');
    EXPECT_EQ(DB_poolValidate(unterminated.data(), unterminated.size()), 0u);

    // Loading refuses an image above the pool's limit.
    Pool small(32);
    EXPECT_EQ(DB_poolLoad(small.p(), img.data()), 0);
    EXPECT_EQ(small.f(DBPOOL_COUNT), 0u);
    Pool big(512, 12);
    ASSERT_EQ(DB_poolLoad(big.p(), img.data()), 1);
    EXPECT_EQ(big.get(1), u"two");
    EXPECT_EQ(big.f(DBPOOL_UNIT), 12u) << "the pool keeps its own unit";
    EXPECT_EQ(big.f(DBPOOL_LIMIT), 511u);
}
