// The packed-data header forms and the four decoders, on hand-built data,
// and their refusal of damaged data.
#include "cmn/pack.h"
#include "cmn/unpack.h"

#include "codec_helpers.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <thread>

using namespace codec_test;

namespace {

// Unpacks into a buffer of exactly the capacity, so that the sanitizers
// see any write past it; bytes beyond the result are dropped.
Bytes unpack(const Bytes &packed, size_t capacity, size_t *result = nullptr)
{
    // The source sits in a block of its exact size too.
    std::unique_ptr<uint8_t[]> src(new uint8_t[packed.size() ? packed.size() : 1]);
    if (!packed.empty())
        std::memcpy(src.get(), packed.data(), packed.size());
    std::unique_ptr<uint8_t[]> out(new uint8_t[capacity ? capacity : 1]);
    std::memset(out.get(), 0xEE, capacity ? capacity : 1);
    size_t n = UNPACK_data(src.get(), packed.size(), out.get(), capacity);
    if (result)
        *result = n;
    return Bytes(out.get(), out.get() + (n ? n : 0));
}

Bytes unpackAll(const Bytes &packed) { return unpack(packed, UNPACK_size(packed.data(), packed.size())); }

} // namespace

TEST(UnpackLz, LiteralRunThenEnd)
{
    Bytes p = {0x10, 0xFB, 0x00, 0x00, 0x04, 0xE0, 'a', 'b', 'c', 'd', 0xFC};
    EXPECT_EQ(UNPACK_size(p.data(), p.size()), 4u);
    size_t n = 0;
    EXPECT_EQ(unpack(p, 4, &n), (Bytes{'a', 'b', 'c', 'd'}));
    EXPECT_EQ(n, 4u);
}

TEST(UnpackLz, OverlappingMatchRepeatsTheLastByte)
{
    // One literal, then distance 1 and length 10: eleven x.
    Bytes p = {0x10, 0xFB, 0x00, 0x00, 11, ((10 - 3) << 2) | 1, 0x00, 'x', 0xFC};
    EXPECT_EQ(unpackAll(p), Bytes(11, 'x'));
}

TEST(UnpackLz, EveryCommandForm)
{
    // "abcd" as a literal run; a 3-byte command copying 8 bytes from 4 back
    // after 2 literals; a 4-byte command copying 300 bytes from 1 back; an
    // end with 3 literals.
    Bytes stream = {0xE0, 'a', 'b', 'c', 'd'};
    stream = cat(stream, {0x80 | (8 - 4), (2 << 6) | 0, 4 - 1, 'e', 'f'});
    unsigned len = 300 - 5;
    stream = cat(stream, {(uint8_t)(0xC0 | ((len >> 6) & 0x0C)), 0, 0, (uint8_t)(len & 0xFF)});
    stream = cat(stream, {0xFF, 'x', 'y', 'z'});
    std::string want = "abcdef" + std::string("cdefcdef") + std::string(300, 'f') + "xyz";
    Bytes p = cat(header(0x10, (uint32_t)want.size()), stream);
    EXPECT_EQ(unpackAll(p), Bytes(want.begin(), want.end()));
}

TEST(UnpackHeader, SizeForms)
{
    Bytes stream = {0xE0, 1, 2, 3, 4, 0xFC};
    struct Case {
        int type;
        uint32_t headerSize;
    } cases[] = {{0x10, 5}, {0x11, 8}, {0x90, 6}, {0x91, 10}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        Bytes p = cat(header(c.type, 4, 0x123456), stream);
        PACK_header h{};
        ASSERT_EQ(UNPACK_header(p.data(), p.size(), &h), 1);
        EXPECT_EQ(h.codec, PACK_CODEC_LZ);
        EXPECT_EQ(h.headerSize, c.headerSize);
        EXPECT_EQ(h.packedSize, (c.type & 1) ? 0x123456u : 0u);
        EXPECT_EQ(UNPACK_size(p.data(), p.size()), 4u);
        size_t n = 0;
        EXPECT_EQ(unpack(p, 4, &n), (Bytes{1, 2, 3, 4}));
        EXPECT_EQ(n, 4u);
    }
    // The 3-byte size at byte 2, whatever the type.
    Bytes p = cat(header(0x11, 4, 0x123456), stream);
    EXPECT_EQ(UNPACK_size24(p.data(), p.size()), 0x123456u);
}

TEST(UnpackHeader, DataThatIsNotPackedIsLeftAlone)
{
    Bytes stream = {0xE0, 1, 2, 3, 4, 0xFC};
    Bytes cases[] = {
        cat({0x20, 0xFB, 0, 0, 4}, stream), cat({0xFA, 0xFB, 0, 0, 4}, stream), cat({0x10, 0xFA, 0, 0, 4}, stream),
        cat({0x1E, 0xFB, 0, 0, 4}, stream), cat({0x9E, 0xFB, 0, 0, 0, 4}, stream), {0x10}, {},
        {0x10, 0xFB, 0, 0}, // header cut short
    };
    for (const Bytes &p : cases) {
        EXPECT_EQ(UNPACK_size(p.data(), p.size()), 0u);
        uint8_t out[8];
        std::memset(out, 0xEE, sizeof out);
        EXPECT_EQ(UNPACK_data(p.data(), p.size(), out, sizeof out), 0u);
        EXPECT_EQ(out[0], 0xEE);
    }
}

TEST(UnpackLz, DamagedStreamsFail)
{
    Bytes cases[] = {
        cat(header(0x10, 4), {0xE0, 1, 2, 3}),                 // literals past the end
        cat(header(0x10, 4), {0xE0, 1, 2, 3, 4}),              // no end command
        cat(header(0x10, 3), {0xE0, 1, 2, 3, 4, 0xFC}),        // more than announced
        cat(header(0x10, 8), {0xE0, 1, 2, 3, 4, 0xFC}),        // fewer than announced
        cat(header(0x10, 8), {0x01, 0x09, 'a', 0xFC}),         // match from before the start
        cat(header(0x10, 8), {0xE0, 1, 2, 3, 4, 0x1C, 0x00}),  // match past the announced size
        cat(header(0x10, 8), {0xE0, 1, 2, 3, 4, 0x80}),        // command cut short
    };
    for (const Bytes &p : cases) {
        size_t n = 1;
        unpack(p, UNPACK_size(p.data(), p.size()), &n);
        EXPECT_EQ(n, 0u);
    }
    // An output smaller than announced is refused before anything is written.
    Bytes p = cat(header(0x10, 4), {0xE0, 1, 2, 3, 4, 0xFC});
    size_t n = 1;
    unpack(p, 3, &n);
    EXPECT_EQ(n, 0u);
}

TEST(UnpackBits, RunningSumOfAHandBuiltStream)
{
    // Escape 0; two codes of length 1 (symbols 0 and 1, each the first value
    // counted on); the bytes 1, 1, 1; then escape, number 0, bit 1: the end.
    BitOut b;
    b.text("00000000");          // escape symbol 0
    b.text("1 10");              // two codes of length 1: complete
    b.text("1 00  1 00");        // symbols 0 and 1
    b.text("1 1 1");             // 1, 1, 1
    b.text("0 1 00 1");          // escape, number 0, end
    Bytes p = cat(header(0x32, 3), b.bytes);
    EXPECT_EQ(unpackAll(p), (Bytes{1, 2, 3}));
    p[0] = 0x30; // no filter
    EXPECT_EQ(unpackAll(p), (Bytes{1, 1, 1}));
    p[0] = 0x34; // the running sum of the running sums
    EXPECT_EQ(unpackAll(p), (Bytes{1, 3, 6}));
}

TEST(UnpackBits, RunsLiteralsAndLongCodes)
{
    // A skewed input gives codes of many lengths (past the 8-bit table),
    // repeats, and the escape value itself as a literal.
    Bytes in;
    for (int i = 0; i < 40; i++)
        for (int v = 0; v < 30; v++)
            for (int k = 0; k < (v < 12 ? 1 << (12 - v) : 1) && in.size() < 60000; k++)
                in.push_back((uint8_t)(v * 7 + (k % 3 == 0 ? 0 : 1)));
    for (int i = 0; i < 256; i++)
        in.push_back((uint8_t)i);
    in.insert(in.end(), 500, 42);
    for (int type : {0x30, 0x32, 0x34, 0x31, 0xB0, 0xB2, 0xB4}) {
        SCOPED_TRACE(type);
        Bytes p = packBits(in, type);
        EXPECT_EQ(unpackAll(p), in);
    }
}

TEST(UnpackBits, DamagedStreamsFail)
{
    Bytes in = sample(3000, 7);
    Bytes good = packBits(in, 0x32);
    ASSERT_EQ(unpackAll(good), in);

    BitOut over; // three codes of length 1: more than a complete code
    over.text("00000000 1 11");
    BitOut never; // one code of each length up to 16 never completes
    never.text("00000000");
    for (int i = 0; i < 17; i++)
        never.text("1 01");
    Bytes wrongSize = good;
    wrongSize[4] ^= 1;
    for (const Bytes &p : {cat(header(0x30, 4), over.bytes), cat(header(0x30, 4), never.bytes), wrongSize}) {
        size_t n = 1;
        unpack(p, UNPACK_size(p.data(), p.size()), &n);
        EXPECT_EQ(n, 0u);
    }
}

TEST(UnpackPairs, NestedCodesAndEscapes)
{
    // Escape 0xFF; 0x80 = "ab", 0x81 = 0x80 "c"; then 0x81, 'x', an escaped
    // 0x80 (the literal value of a code), 0x80, and 0xFF 0x00: the end.
    Bytes body = {0xFF, 2, 0x80, 'a', 'b', 0x81, 0x80, 'c', 0x81, 'x', 0xFF, 0x80, 0x80, 0xFF, 0x00};
    Bytes want = {'a', 'b', 'c', 'x', 0x80, 'a', 'b'};
    Bytes p = cat(header(0x46, (uint32_t)want.size()), body);
    EXPECT_EQ(unpackAll(p), want);
    // The same with a packed size (0x47) and with 4-byte sizes (0xC6).
    EXPECT_EQ(unpackAll(cat(header(0x47, (uint32_t)want.size(), 99), body)), want);
    EXPECT_EQ(unpackAll(cat(header(0xC6, (uint32_t)want.size()), body)), want);
}

TEST(UnpackPairs, DamagedTablesFail)
{
    Bytes cases[] = {
        cat(header(0x46, 4), {0xFF, 1, 0x80, 0x80, 'a', 0x80, 0xFF, 0x00}), // a code that contains itself
        cat(header(0x46, 4), {0xFF, 3, 0x80, 'a'}),                         // definitions cut short
        cat(header(0x46, 4), {0xFF, 0, 'a', 'b', 'c', 'd'}),                // no end
        cat(header(0x46, 2), {0xFF, 0, 'a', 'b', 'c', 'd', 0xFF, 0}),       // longer than announced
        cat(header(0x46, 4), {0xFF, 0, 'a', 'b', 'c', 'd', 0xFF}),          // escape at the end
    };
    for (const Bytes &p : cases) {
        size_t n = 1;
        unpack(p, UNPACK_size(p.data(), p.size()), &n);
        EXPECT_EQ(n, 0u);
    }
    // Doubling codes: 0x80 = "aa", 0x81 = 0x80 0x80, ... reach far more than
    // announced and stop at the output's end.
    Bytes doubling = {0xFF, 20};
    doubling.insert(doubling.end(), {0x80, 'a', 'a'});
    for (int i = 1; i < 20; i++)
        doubling.insert(doubling.end(), {(uint8_t)(0x80 + i), (uint8_t)(0x80 + i - 1), (uint8_t)(0x80 + i - 1)});
    doubling.insert(doubling.end(), {0x93, 0xFF, 0});
    size_t n = 1;
    unpack(cat(header(0x46, 1000), doubling), 1000, &n);
    EXPECT_EQ(n, 0u);
}

TEST(UnpackPairs, CallsOnSeveralThreadsKeepTheirOwnTables)
{
    auto packed = [](uint8_t letter) {
        Bytes body = {0xFF, 2, 0x80, letter, letter, 0x81, 0x80, 0x80};
        for (int i = 0; i < 500; i++)
            body.push_back(0x81);
        body.insert(body.end(), {0xFF, 0});
        return cat(header(0x46, 2000), body);
    };
    std::vector<std::thread> threads;
    std::vector<int> bad(4, 0);
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([&, t]() {
            uint8_t letter = (uint8_t)('a' + t);
            Bytes p = packed(letter);
            Bytes out(2000);
            for (int i = 0; i < 300; i++) {
                if (UNPACK_data(p.data(), p.size(), out.data(), out.size()) != 2000 ||
                    out != Bytes(2000, letter))
                    bad[t]++;
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(bad, std::vector<int>(4, 0));
}

namespace {

// A colour block: c0, c1 (low byte first), then four rows of 2-bit indices.
Bytes block(uint16_t c0, uint16_t c1, std::array<uint8_t, 4> rows)
{
    return {(uint8_t)c0, (uint8_t)(c0 >> 8), (uint8_t)c1, (uint8_t)(c1 >> 8), rows[0], rows[1], rows[2], rows[3]};
}

std::vector<uint16_t> pixels(const Bytes &b)
{
    std::vector<uint16_t> px(b.size() / 2);
    std::memcpy(px.data(), b.data(), px.size() * 2);
    return px;
}

Bytes blockHeader(int type, uint32_t size, uint16_t width)
{
    Bytes h = {(uint8_t)type, 0xFB, (uint8_t)(size >> 16), (uint8_t)(size >> 8), (uint8_t)size, 0,
               (uint8_t)(width >> 8), (uint8_t)width};
    if (type & 0x80) // 4-byte size at bytes 2-5
        h = {(uint8_t)type, 0xFB, (uint8_t)(size >> 24), (uint8_t)(size >> 16), (uint8_t)(size >> 8), (uint8_t)size,
             (uint8_t)(width >> 8), (uint8_t)width};
    return h;
}

} // namespace

TEST(UnpackBlock, EqualEndColoursGiveTheMeanAndZero)
{
    // Row indices 0xE4: pixel x takes colour x.
    Bytes p = cat(blockHeader(0x18, 32, 4), block(0x1234, 0x1234, {0xE4, 0xE4, 0xE4, 0xE4}));
    std::vector<uint16_t> px = pixels(unpackAll(p));
    ASSERT_EQ(px.size(), 16u);
    EXPECT_EQ(px[0], 0x1234);
    EXPECT_EQ(px[1], 0x1234);
    EXPECT_EQ(px[2], 0x1234); // (c0 + c1) / 2 per field
    EXPECT_EQ(px[3], 0);      // colour 3 is 0 in this branch
}

TEST(UnpackBlock, OrderedEndColoursMixInEighths)
{
    // White and black: 5/8 and 3/8 of each field, rounded down; the black
    // end colour becomes the pixel value 1.
    uint16_t c2 = (uint16_t)((155 / 8) << 11 | (315 / 8) << 5 | (155 / 8));
    uint16_t c3 = (uint16_t)((93 / 8) << 11 | (189 / 8) << 5 | (93 / 8));
    Bytes p = cat(blockHeader(0x1A, 32, 4), block(0xFFFF, 0x0000, {0xE4, 0x1B, 0x00, 0xFF}));
    std::vector<uint16_t> px = pixels(unpackAll(p));
    ASSERT_EQ(px.size(), 16u);
    EXPECT_EQ((std::vector<uint16_t>(px.begin(), px.begin() + 8)),
              (std::vector<uint16_t>{0xFFFF, 1, c2, c3, c3, c2, 1, 0xFFFF}));
    EXPECT_EQ(px[8], 0xFFFF);
    EXPECT_EQ(px[15], c3);
}

TEST(UnpackBlock, BandsRowsAndKinds)
{
    // Width 8: two blocks per band; two bands. Block k is flat colour k + 1.
    Bytes blocks, wide;
    for (int k = 0; k < 4; k++) {
        Bytes b = block((uint16_t)(k + 1), (uint16_t)(k + 1), {0, 0, 0, 0});
        blocks = cat(blocks, b);
        wide = cat(cat(wide, Bytes(8, 0xAA)), b); // transparency in front
    }
    std::vector<uint16_t> want(8 * 8);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            want[y * 8 + x] = (uint16_t)((y / 4) * 2 + x / 4 + 1);

    for (int type : {0x18, 0x19, 0x1C, 0x98, 0x9A}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(pixels(unpackAll(cat(blockHeader(type, 128, 8), blocks))), want);
    }
    for (int kind : {0, 1, 3, 5, 100}) {
        SCOPED_TRACE(kind);
        const Bytes &src = (kind == 3 || kind == 5) ? wide : blocks;
        Bytes out(128);
        EXPECT_EQ(UNPACK_blockrows(src.data(), src.size(), out.data(), 8, out.size(), kind), 128u);
        EXPECT_EQ(pixels(out), want);
    }
    // Six rows: the second band is cut after its first two rows.
    std::unique_ptr<uint8_t[]> six(new uint8_t[96]);
    EXPECT_EQ(UNPACK_blockrows(blocks.data(), blocks.size(), six.get(), 8, 96, 0), 96u);
    EXPECT_EQ(pixels(Bytes(six.get(), six.get() + 96)), std::vector<uint16_t>(want.begin(), want.begin() + 48));

    Bytes out(128);
    EXPECT_EQ(UNPACK_blockrows(blocks.data(), blocks.size(), out.data(), 6, 128, 0), 0u);  // width not a multiple of 4
    EXPECT_EQ(UNPACK_blockrows(blocks.data(), blocks.size(), out.data(), 8, 128, 2), 0u);  // unknown kind
    EXPECT_EQ(UNPACK_blockrows(blocks.data(), blocks.size(), out.data(), 8, 160, 0), 0u);  // three bands, two given
    EXPECT_EQ(UNPACK_blockrows(blocks.data(), blocks.size(), out.data(), 0, 128, 0), 0u);
    size_t n = 1;
    unpack(cat(blockHeader(0x18, 128, 8), Bytes(blocks.begin(), blocks.end() - 1)), 128, &n);
    EXPECT_EQ(n, 0u);
}

// Every decoder given every prefix of a sound stream fails cleanly (and,
// in the sanitizer build, without reading past the prefix).
TEST(Unpack, TruncatedStreamsFail)
{
    Bytes in = sample(2000, 3);
    Bytes lz(PACK_bound(in.size()));
    lz.resize(PACK_compress(in.data(), in.size(), lz.data(), lz.size()));
    Bytes pairs = cat(header(0x46, 7), {0xFF, 2, 0x80, 'a', 'b', 0x81, 0x80, 'c', 0x81, 'x', 0xFF, 0x80, 0x80, 0xFF,
                                        0x00});
    Bytes blocks = cat(blockHeader(0x18, 64, 8), Bytes(16, 0x5A));
    for (const Bytes &whole : {lz, packBits(in, 0x34), pairs, blocks}) {
        size_t size = UNPACK_size(whole.data(), whole.size());
        ASSERT_EQ(unpack(whole, size).size(), size);
        for (size_t cut = 0; cut < whole.size(); cut++) {
            size_t n = 1;
            unpack(Bytes(whole.begin(), whole.begin() + cut), size, &n);
            ASSERT_EQ(n, 0u) << "cut at " << cut << " of " << whole.size();
        }
    }
}
