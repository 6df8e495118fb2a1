// Shape files: created shapes, lookups, the checker, the loader and the
// expansion of packed and block-compressed shapes.
#include "cmn/shape.h"

#include "../tempdir.h"
#include "cmn/bytes.h"
#include "cmn/filesys.h"
#include "cmn/mem.h"
#include "cmn/pack.h"
#include "shapefixture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace shapefix;

namespace {

TEST(Shape, CreatedShapesCarryPaletteAndInfoRecord)
{
    ShapeHeader *s8 = SHAPE_create(320, 200, 8, 0);
    ASSERT_NE(s8, nullptr);
    EXPECT_EQ(s8->type, 0x7B);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(SHAPE_pixels(s8)) % 16, 0u);
    // 320 x 200 pixels of one byte make 64000, plus the 16-byte header gives 64016, where the
    // palette record starts.
    ASSERT_EQ(SHAPE_nextoffset(s8), 64016);
    ShapePalette *pal = SHAPE_clut(s8);
    ASSERT_EQ(reinterpret_cast<uint8_t *>(pal) - reinterpret_cast<uint8_t *>(s8), 64016);
    EXPECT_EQ(pal->type, 0x2A);
    EXPECT_EQ(pal->count, 256);
    EXPECT_EQ(pal->one, 1);
    const uint8_t *e = reinterpret_cast<uint8_t *>(pal) + 16;
    // Entries are four bytes each, so entry 7 is at byte 28. The created palette is a grey ramp
    // with 0xFF in the top byte.
    EXPECT_EQ(bytes::getLE32(e + 4 * 7), 0xFF070707u);
    // The palette record takes 16 bytes of header and 256 x 4 bytes of entries, 1040 in all, and
    // the info record follows it.
    EXPECT_EQ(SHAPE_nextoffset(pal), 1040);
    const uint8_t *info = reinterpret_cast<uint8_t *>(pal) + 1040;
    EXPECT_EQ(info[0], SHAPE_ATTACH_INFO);
    EXPECT_EQ(bytes::getLE16(info + 8), 16);
    // A next offset of 0 ends the attachment chain.
    EXPECT_EQ(SHAPE_nextoffset(info), 0);
    EXPECT_EQ(MEM_size(s8), SHAPE_size(320, 200, 8));
    MEM_free(s8);

    ShapeHeader *s16 = SHAPE_create(320, 200, 16, 0);
    ASSERT_NE(s16, nullptr);
    EXPECT_EQ(s16->type, 0x78);
    // 320 x 200 x 2 + 16 = 128016. A 16-bit shape has no palette, so the info record comes
    // straight behind the pixels.
    EXPECT_EQ(SHAPE_nextoffset(s16), 128016);
    EXPECT_EQ(reinterpret_cast<uint8_t *>(s16)[128016], SHAPE_ATTACH_INFO);
    EXPECT_EQ(SHAPE_clut(s16), nullptr);
    MEM_free(s16);

    // A width of 16385, a depth of 12 bits and a width of 0 are each refused with null, so there
    // is nothing to free.
    EXPECT_EQ(SHAPE_create(16385, 10, 16, 0), nullptr);
    EXPECT_EQ(SHAPE_create(10, 10, 12, 0), nullptr);
    EXPECT_EQ(SHAPE_create(0, 10, 16, 0), nullptr);
}

TEST(Shape, PitchBitsAndTypes)
{
    // Five pixels of 4 bits are 20 bits, which round up to 3 bytes. The other rows are whole
    // bytes: 5 x 2, 5 x 1 and 5 x 3.
    EXPECT_EQ(SHAPE_rowbytes(0x7A, 5), 3);
    EXPECT_EQ(SHAPE_rowbytes(0x7E, 5), 10);
    EXPECT_EQ(SHAPE_rowbytes(0x7B, 5), 5);
    EXPECT_EQ(SHAPE_rowbytes(0x7F, 5), 15);
    EXPECT_EQ(SHAPE_typebits(0x23), 0);
    EXPECT_EQ(SHAPE_typebits(0xF8), 16); // bit 7 ignored
    // Pairs of a requested depth and the type byte it selects. A plain 16 means 565 and a plain 15
    // means 1555, while an unsupported depth such as 12 gives 0.
    const int forms[][2] = {{4, 0x7A}, {8, 0x7B}, {15, 0x7E}, {555, 0x7E}, {1555, 0x7E}, {16, 0x78}, {565, 0x78},
                            {24, 0x7F}, {888, 0x7F}, {32, 0x7D}, {8888, 0x7D}, {4444, 0x6D}, {12, 0}};
    for (const auto &f : forms)
        EXPECT_EQ(SHAPE_typeforbits(f[0]), f[1]) << f[0];
    ShapeHeader h{};
    // The word packs x in bits 0 to 11, y in bits 16 to 27 and the mip count in the top four. Both
    // positions are signed 12-bit values: 0x801 is 2049 - 4096 = -2047, and 0xFFF is -1.
    h.position = 0xA0000000u | (0xFFFu << 16) | 0x801u; // y -1, x -2047, 10 mips
    EXPECT_EQ(SHAPE_posx(&h), -2047);
    EXPECT_EQ(SHAPE_posy(&h), -1);
    EXPECT_EQ(SHAPE_mipcount(&h), 10);
}

// Three 16-bit shapes for the lookup and loader tests: the name BALL appears twice, and the shape
// in between has a long name attached.
std::vector<uint8_t> lookupFile()
{
    Shape ball{"BALL", 0x78, 2, 2, 0, 0, 0, std::vector<uint8_t>(8, 1), {}};
    Shape named{"nm01", 0x78, 1, 1, 0, 0, 0, std::vector<uint8_t>(2, 2), {longName("Goal net")}};
    Shape two{"BALL", 0x78, 1, 1, 0, 0, 0, std::vector<uint8_t>(2, 3), {}};
    return file({ball, named, two});
}

TEST(Shape, FindIsExactAndUsesLongNames)
{
    std::vector<uint8_t> f = lookupFile();
    ASSERT_EQ(SHAPE_check(f.data(), f.size()), 1);
    EXPECT_EQ(SHAPE_count(f.data()), 3);
    // Names are compared with their case, so "Ball" does not match "BALL".
    EXPECT_EQ(SHAPE_find(f.data(), "Ball"), nullptr);
    EXPECT_EQ(SHAPE_find(f.data(), "BALL"), SHAPE_get(f.data(), 0)); // the first of two
    // A shape with a long name is found by that name only; its four-letter directory name no
    // longer matches.
    EXPECT_EQ(SHAPE_find(f.data(), "nm01"), nullptr);
    EXPECT_EQ(SHAPE_findptr(f.data(), "Goal net"), SHAPE_get(f.data(), 1));
    EXPECT_STREQ(SHAPE_longname(SHAPE_get(f.data(), 1)), "Goal net");
    EXPECT_EQ(SHAPE_get(f.data(), 3), nullptr);
    // The starting 7 shows that an index out of range really writes 0 and does not leave the
    // caller's word alone.
    uint32_t word = 7;
    SHAPE_getname(f.data(), 1, &word);
    EXPECT_EQ(std::memcmp(&word, "nm01", 4), 0);
    SHAPE_getname(f.data(), 3, &word);
    EXPECT_EQ(word, 0u);
}

TEST(Shape, CheckRefusesDamagedFiles)
{
    Shape pal{"pal", 0x7B, 4, 2, 0, 0, 0, std::vector<uint8_t>(8, 0), {palette(0x24, std::vector<uint8_t>(12, 9), 4)}};
    Shape data{"dat", 0x78, 2, 1, 0, 0, 0, std::vector<uint8_t>(4, 0), {}};
    // The layout of a data attachment: a type byte, a 24-bit offset to the next record, a 32-bit
    // length (3 here) and then the bytes themselves.
    std::vector<uint8_t> block = {SHAPE_ATTACH_DATA, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c'};
    data.attachments.push_back(block);
    data.attachments.push_back(longName("data"));
    std::vector<uint8_t> good = file({pal, data});
    // The undamaged file has to pass first; otherwise the refusals below would prove nothing.
    ASSERT_EQ(SHAPE_check(good.data(), good.size()), 1);
    ShapeHeader *d = SHAPE_get(good.data(), 1);
    ASSERT_NE(SHAPE_data(d), nullptr);
    EXPECT_EQ(std::memcmp(SHAPE_data(d), "abc", 3), 0);

    // The file header takes 16 bytes and each directory entry 8, a name and then an offset. The
    // second shape's offset is therefore at 16 + 8 + 4 = 28.
    size_t shape1 = bytes::getLE32(&good[16 + 8 + 4]);
    // The palette lies behind the first shape's 16-byte header and its 4 x 2 = 8 bytes of pixels.
    size_t palAt = bytes::getLE32(&good[16 + 4]) + 16 + 8;
    // One way to spoil the good file. The function gets a copy of it, the offset of the second
    // shape and the offset of the first shape's palette record.
    struct Damage {
        const char *what;
        void (*apply)(std::vector<uint8_t> &, size_t, size_t);
    };
    const Damage damages[] = {
        {"count past the directory", [](std::vector<uint8_t> &f, size_t, size_t) { bytes::putLE32(&f[8], 1000); }},
        {"negative count", [](std::vector<uint8_t> &f, size_t, size_t) { bytes::putLE32(&f[8], 0xFFFFFFFFu); }},
        {"offset outside", [](std::vector<uint8_t> &f, size_t, size_t) { bytes::putLE32(&f[20], (uint32_t)f.size()); }},
        {"pixels past the end", [](std::vector<uint8_t> &f, size_t s1, size_t) { bytes::putLE16(&f[s1 + 6], 900); }},
        {"negative width", [](std::vector<uint8_t> &f, size_t s1, size_t) { bytes::putLE16(&f[s1 + 4], 0xFFFF); }},
        {"type without pixels", [](std::vector<uint8_t> &f, size_t s1, size_t) { f[s1] = 0x23; }},
        {"palette past the end", [](std::vector<uint8_t> &f, size_t, size_t p) { bytes::putLE16(&f[p + 4], 4000); }},
        {"data block past the end",
         [](std::vector<uint8_t> &f, size_t s1, size_t) { bytes::putLE32(&f[s1 + 16 + 4 + 4], 1u << 20); }},
        {"chain out of the file", [](std::vector<uint8_t> &f, size_t s1, size_t) { bytes::putLE24(&f[s1 + 1], 0x7FFFF0); }},
        {"chain going round",
         [](std::vector<uint8_t> &f, size_t s1, size_t) {
             // Offsets in the chain are relative to the record that holds them. With the record 20
             // bytes behind the header, the link back is -20, stored in 24 bits as 0xFFFFEC, and a
             // checker that followed it without a limit would never end.
             size_t at = s1 + SHAPE_nextoffset(&f[s1]);
             bytes::putLE24(&f[at + 1], (uint32_t)(s1 - at) & 0xFFFFFF); // back to the header
         }},
        {"unterminated long name",
         [](std::vector<uint8_t> &f, size_t, size_t) {
             // Drops bytes from the end until the last letter of "data" is the final byte, so the
             // string's zero is gone and the file ends inside the name.
             while (f.back() != 'a')
                 f.pop_back(); // "data" without its zero
         }},
        {"truncated header", [](std::vector<uint8_t> &f, size_t s1, size_t) { f.resize(s1 + 10); }},
    };
    for (const Damage &dmg : damages) {
        // Each damage starts from a fresh copy, so a refusal comes from that one change alone.
        std::vector<uint8_t> f = good;
        dmg.apply(f, shape1, palAt);
        EXPECT_EQ(SHAPE_check(f.data(), f.size()), 0) << dmg.what;
    }
    // 15 bytes is one short of the file header, and a null pointer is refused whatever size is
    // given.
    EXPECT_EQ(SHAPE_check(good.data(), 15), 0);
    EXPECT_EQ(SHAPE_check(nullptr, 100), 0);
}

TEST(Shape, CheckFollowsPackedStreams)
{
    // The pixels of an 8 x 8 shape at two bytes each, 128 bytes, which is the size the packed
    // stream has to announce.
    std::vector<uint8_t> plain(64 * 2);
    for (size_t i = 0; i < plain.size(); i++)
        plain[i] = (uint8_t)(i * 7);
    // The buffer is made large enough for the worst case and then cut to the length that
    // PACK_compress returns.
    std::vector<uint8_t> packed(PACK_bound(plain.size()));
    packed.resize(PACK_compress(plain.data(), plain.size(), packed.data(), packed.size()));
    // 0xF8 is type 0x78 with bit 7 set, which marks the pixels as a packed stream.
    Shape s{"lz", 0xF8, 8, 8, 0, 0, 0, packed, {}};
    std::vector<uint8_t> f = file({s});
    ASSERT_EQ(SHAPE_check(f.data(), f.size()), 1);
    std::vector<uint8_t> cut(f.begin(), f.end() - 3);
    EXPECT_EQ(SHAPE_check(cut.data(), cut.size()), 0);
    // A stream announcing another size than the shape's pixels.
    Shape wrong = s;
    // Nine columns need 9 x 8 x 2 = 144 bytes, but the stream still announces 128.
    wrong.width = 9;
    std::vector<uint8_t> w = file({wrong});
    EXPECT_EQ(SHAPE_check(w.data(), w.size()), 0);
    // A codec this program lacks passes: it is never read, and expands to null.
    Shape lacking{"mp", 0xF8, 8, 8, 0, 0, 0x10000000u, {0x28, 0xFB, 0, 0, 0x20, 0, 0, 4}, {}};
    std::vector<uint8_t> l = file({lacking});
    ASSERT_EQ(SHAPE_check(l.data(), l.size()), 1);
    EXPECT_EQ(SHAPE_unpack(SHAPE_get(l.data(), 0)), nullptr);

    Block b(f);
    // The one shape starts at byte 32: 16 bytes of file header, 8 of directory and 8 more up to a
    // 16-byte boundary.
    ShapeHeader *copy = SHAPE_unpack(reinterpret_cast<ShapeHeader *>(b.p + 16 + 8 + 8));
    ASSERT_NE(copy, nullptr);
    // The expanded copy has lost bit 7. It is a separate memory block, which the caller has to
    // free.
    EXPECT_EQ(copy->type, 0x78);
    EXPECT_EQ(std::memcmp(SHAPE_pixels(copy), plain.data(), plain.size()), 0);
    MEM_free(copy);
}

TEST(Shape, BlockShapesExpandTo565)
{
    // DXT1 64 x 64: one block repeated, c0 0x0000, c1 0xFFFF (c1 not below
    // c0): index 0 gives 1, 1 gives 0xFFFF, 2 the mean 0x7BEF, 3 transparent.
    std::vector<uint8_t> blocks;
    // 64 x 64 pixels are 16 x 16 blocks of 4 x 4, at 8 bytes a block.
    for (int i = 0; i < 16 * 16; i++) {
        // 0xE4 is 11 10 01 00 in binary. The two-bit indices are read from the low end, so every
        // row of the block runs 0, 1, 2, 3.
        const uint8_t b[8] = {0x00, 0x00, 0xFF, 0xFF, 0xE4, 0xE4, 0xE4, 0xE4}; // row: 0 1 2 3
        blocks.insert(blocks.end(), b, b + 8);
    }
    Shape dxt{"dxt1", 0x60, 64, 64, 0, 0, 0, blocks, {longName("blocks")}};
    std::vector<uint8_t> f = file({dxt});
    ASSERT_EQ(SHAPE_check(f.data(), f.size()), 1);
    Block b(f);
    ShapeHeader *s = SHAPE_get(b.p, 0);
    ShapeHeader *copy = SHAPE_unpack(s);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->type, 0x78);
    // The copy holds 64 x 64 x 2 = 8192 bytes of pixels behind its header and no attachments of
    // its own.
    EXPECT_EQ(MEM_size(copy) - 16, 8192 * 1);
    const uint8_t *p = SHAPE_pixels(copy);
    // Opaque black comes out as 1, which keeps it apart from the 0 that stands for a transparent
    // pixel.
    EXPECT_EQ(bytes::getLE16(p), 1);
    EXPECT_EQ(bytes::getLE16(p + 2), 0xFFFF);
    EXPECT_EQ(bytes::getLE16(p + 4), 0x7BEF);
    EXPECT_EQ(bytes::getLE16(p + 6), 0);
    // The long name is still read from the file block, so that block has to stay in memory for as
    // long as the copy's attachments are used.
    EXPECT_STREQ(SHAPE_longname(copy), "blocks"); // the chain re-aimed at the original
    MEM_free(copy);
    // A plain shape comes back as itself.
    Shape plain{"pl", 0x78, 1, 1, 0, 0, 0, {1, 2}, {}};
    std::vector<uint8_t> pf = file({plain});
    // No memory is allocated in this case. A caller has to compare the pointers before freeing, or
    // it would free a piece of the file.
    EXPECT_EQ(SHAPE_unpack(SHAPE_get(pf.data(), 0)), SHAPE_get(pf.data(), 0));
}

// The block codec's stream of a w x h picture of one colour a level.
std::vector<uint8_t> blockStream(int kind, int w, int h, int mips, const uint16_t *colours)
{
    // The stream header is 8 bytes: the kind, 0xFB, the size of level 0 in 24 bits and the width
    // in 16, both big-endian. The smaller levels are not counted in the size.
    std::vector<uint8_t> s(8, 0);
    s[0] = (uint8_t)kind;
    s[1] = 0xFB;
    bytes::putBE24(&s[2], (uint32_t)(w * h * 2));
    bytes::putBE16(&s[6], (uint16_t)w);
    for (int n = 0; n <= mips; n++) {
        // Whole 4 x 4 blocks in level n. For 16 x 16 that is 16, then 4, then 1.
        int count = (w >> n) / 4 * ((h >> n) / 4);
        for (int i = 0; i < count; i++) {
            uint8_t b[8] = {0, 0, 0, 0, 0, 0, 0, 0};
            // Both end colours are equal and all the indices are 0, so the whole block has one
            // colour.
            bytes::putLE16(b, colours[n]);
            bytes::putLE16(b + 2, colours[n]);
            s.insert(s.end(), b, b + 8);
        }
    }
    return s;
}

TEST(Shape, BlockCodecFormsAndMips)
{
    const uint16_t colours[3] = {0x1234, 0x4321, 0x0F0F};
    Shape mips{"mip", 0xF8, 16, 8, 0, 0, 0x20000000u, blockStream(0x18, 16, 8, 2, colours), {}};
    // At a height of 8, level 2 would be 4 x 2, less than a block. 16 x 16 ends in a full 4 x 4
    // level, so height and stream are both replaced.
    mips.height = 16;
    mips.pixels = blockStream(0x18, 16, 16, 2, colours);
    Shape kind100{"k100", 0xFB, 8, 8, 0, 0, 0, blockStream(0x1A, 8, 8, 0, colours), {}};
    std::vector<uint8_t> f = file({mips, kind100});
    ASSERT_EQ(SHAPE_check(f.data(), f.size()), 1);
    Block b(f);
    // A snapshot of the file, compared after the expansion to show that SHAPE_unpack only reads
    // its source.
    std::vector<uint8_t> before(b.p, b.p + f.size());
    ShapeHeader *copy = SHAPE_unpack(SHAPE_get(b.p, 0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->type, 0x78);
    EXPECT_EQ(SHAPE_mipcount(copy), 2);
    const uint8_t *p = SHAPE_pixels(copy);
    EXPECT_EQ(bytes::getLE16(p), 0x1234);
    EXPECT_EQ(bytes::getLE16(p + 16 * 16 * 2 - 2), 0x1234);
    // The levels lie one behind the other: level 1 starts at byte 512 and level 2 at 512 + 128 =
    // 640.
    EXPECT_EQ(bytes::getLE16(p + 16 * 16 * 2), 0x4321);                  // level 1, 8 x 8
    EXPECT_EQ(bytes::getLE16(p + 16 * 16 * 2 + 8 * 8 * 2), 0x0F0F);      // level 2, 4 x 4
    EXPECT_EQ(std::memcmp(before.data(), b.p, f.size()), 0); // the file is unchanged
    MEM_free(copy);
    ShapeHeader *k = SHAPE_unpack(SHAPE_get(b.p, 1));
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->type, 0x78); // 565 whatever the type byte said
    EXPECT_EQ(bytes::getLE16(SHAPE_pixels(k)), 0x1234);
    MEM_free(k);
    // Mip levels that are not whole blocks are refused.
    Shape bad = mips;
    // A count of 3 in the top bits asks for a level of 2 x 2 pixels, which no whole block can
    // hold.
    bad.position = 0x30000000u;
    std::vector<uint8_t> bf = file({bad});
    EXPECT_EQ(SHAPE_check(bf.data(), bf.size()), 0);
}

class ShapeFiles : public ::testing::Test {
protected:
    TempDir dir;
    // The loader reads through FILESYS, so it has to be running before a test loads anything, and
    // it is shut down after each test.
    void SetUp() override { ASSERT_EQ(FILESYS_init(0, 0, 0), 1); }
    void TearDown() override { FILESYS_shutdown(); }
    void write(const std::string &name, const std::vector<uint8_t> &bytes)
    {
        dir.write(name, std::string(bytes.begin(), bytes.end()));
    }
};

TEST_F(ShapeFiles, LoadAddsTheExtensionAndChecksTheMagic)
{
    std::vector<uint8_t> f = lookupFile();
    write("a.dir/ball.fsh", f);
    // The dot in the directory name must not be taken for an extension. The last part, "ball", has
    // none, so ".fsh" is added.
    void *loaded = SHAPE_loadfile((dir / "a.dir/ball").c_str(), 0, 0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(SHAPE_count(loaded), 3);
    MEM_free(loaded);
    write("b.shp", f);
    loaded = SHAPE_loadfileopt((dir / "b.shp").c_str(), 0); // its own extension
    ASSERT_NE(loaded, nullptr);
    MEM_free(loaded);

    // While the catcher exists, aborts are recorded in aborts() and control returns, so the calls
    // below can be checked in this process.
    AbortCatcher catcher;
    // A file with no shapes and another magic word. It can be read, but it is refused.
    std::vector<uint8_t> shpp = file({}, "SHPP");
    write("p.fsh", shpp);
    EXPECT_EQ(SHAPE_loadfilemust((dir / "p").c_str(), 0), nullptr);
    std::vector<uint8_t> damaged = f;
    bytes::putLE32(&damaged[8], 99);
    write("d.fsh", damaged);
    EXPECT_EQ(SHAPE_loadfilemust((dir / "d").c_str(), 0), nullptr);
    // Bad contents give null without an abort, even from the "must" loader. Only the missing file
    // below aborts.
    EXPECT_TRUE(aborts().empty());
    EXPECT_EQ(SHAPE_loadfilemust((dir / "missing").c_str(), 0), nullptr);
    ASSERT_EQ(aborts().size(), 1u);
    // The message shows the name that was really tried, with the extension added.
    EXPECT_EQ(aborts()[0], "SHAPE_loadfile - UNABLE TO LOAD FILE " + (dir / "missing") + ".fsh\n");
}

} // namespace
