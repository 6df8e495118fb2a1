// Pixel formats: row converters, the step table, palettes, shape and texel
// conversion, the system palette and colour matching.
#include "cmn/depthconv.h"

#include "cmn/mem.h"
#include "cmn/palette.h"
#include "cmn/window.h"
#include "shapefixture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace shapefix;

namespace {

// Counts pixels from the start of the data, two bytes each, low byte first, whatever the machine's
// byte order.
uint16_t px16(const ShapeHeader *s, int i) { return bytes::getLE16(SHAPE_pixels(s) + 2 * i); }

TEST(DepthConv, RowConvertersByTheTable)
{
    struct Case {
        // Format codes of the step table. The rows below show 5 as 32-bit ARGB, 4 as 888, 3 as
        // 565, 2 as 1555 and 6 as 4444. A keyed conversion treats 0 as transparent.
        int s, t, keyed;
        uint32_t in, out;
        // How many low bytes of in and out make up one pixel; the copies below rely on a
        // little-endian machine.
        int inBytes, outBytes;
    };
    // For 2 to 3, 0x0200 holds green 16 of 31. Repeating its top bit gives (16 << 1) | (16 >> 4) =
    // 33, and 33 << 5 is 0x0420.
    const Case cases[] = {
        {5, 3, 1, 0xFF000000u, 1, 4, 2},      // keyed 565: black becomes 1
        {5, 3, 1, 0x3FFFFFFFu, 0, 4, 2},      // alpha below 0x40: transparent
        {5, 3, 0, 0xFF000000u, 0, 4, 2},      // plain keeps 0
        {5, 3, 1, 0xFFFF0000u, 0xF800, 4, 2},
        {5, 2, 1, 0xFF00FF00u, 0x83E0, 4, 2}, // 1555 with the opaque bit
        {5, 6, 1, 0x80FF8010u, 0x8F81, 4, 2},
        {6, 5, 1, 0x8F81, 0x88FF8811u, 2, 4}, // nibbles widened
        {2, 3, 1, 0x83E0, 0x07E0, 2, 2},      // green's top bit repeated
        {2, 3, 1, 0x0200, 0x0420, 2, 2},
        {3, 2, 1, 0xFFFF, 0xFFFF, 2, 2},
        {3, 2, 0, 0xFFFF, 0x7FFF, 2, 2},
        {3, 2, 1, 0, 0, 2, 2},
        {3, 5, 1, 0xF800, 0xFFFF0000u, 2, 4},
        {3, 5, 1, 0, 0, 2, 4},                // the colour key
        {2, 5, 1, 0x7C00, 0x00FF0000u, 2, 4}, // no opaque bit: alpha 0
        {3, 6, 1, 0xFFFF, 0xFFFF, 2, 4 - 2},
        {2, 6, 1, 0x8000 | 31 << 10, 0xFF00, 2, 2},
        {7, 2, 1, 0x801F, 0x7C00, 2, 2},      // swap15 clears bit 15
        {4, 5, 1, 0x112233, 0xFF112233u, 3, 4},
        {5, 4, 1, 0x80112233u, 0x112233, 4, 3},
        {3, 4, 1, 0x001F, 0x0000FF, 2, 3},
    };
    for (const Case &c : cases) {
        int next = 0;
        SHAPE_rowconverter conv = SHAPE_conversionstep(c.s, c.t, c.keyed, &next);
        ASSERT_NE(conv, nullptr);
        uint8_t in[4] = {}, out[4] = {};
        std::memcpy(in, &c.in, (size_t)c.inBytes);
        conv(out, in, 1);
        // Zeroed first, because outputs of 2 or 3 bytes leave the upper part of the word
        // unwritten.
        uint32_t got = 0;
        std::memcpy(&got, out, (size_t)c.outBytes);
        EXPECT_EQ(got, c.out) << c.s << "->" << c.t << " of " << std::hex << c.in;
    }
    // Three 4-bit pixels in two bytes: 0xA0 holds 0 for x = 0 and 0xA for x = 1, and the low
    // nibble of 0x0B is x = 2.
    uint8_t packed[2] = {0xA0, 0x0B}, wide[4] = {};
    SHAPE_conversionstep(0, 1, 1, nullptr)(wide, packed, 3); // even x low nibble
    EXPECT_EQ(wide[0], 0x0);
    EXPECT_EQ(wide[1], 0xA);
    EXPECT_EQ(wide[2], 0xB);
}

TEST(DepthConv, PaletteShapeToKeyed565)
{
    // 0x22 palette: entry 0 black (packs to 0 → 1), entry 1 6-bit white,
    // entry 255 cleared whatever it holds.
    std::vector<uint8_t> entries(256 * 3, 0);
    entries[3] = entries[4] = entries[5] = 63;
    // Gives entry 255 a red value, so a cleared result can't come from the entry simply being
    // black.
    entries[255 * 3] = 63;
    Shape s{"p", 0x7B, 3, 1, 0, 0, 0, {0, 1, 255}, {palette(0x22, entries, 256)}};
    Block b(s.bytes());
    ShapeHeader *r = SHAPE_converttype(b.shape(), 0x78, 0, 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->type, 0x78);
    EXPECT_EQ(px16(r, 0), 1);
    EXPECT_EQ(px16(r, 1), 0xFFFF);
    EXPECT_EQ(px16(r, 2), 0);
    // Three 16-bit pixels take 6 bytes, and this tag must follow them directly, with no padding
    // between.
    EXPECT_EQ(std::memcmp(SHAPE_pixels(r) + 6, "CSHP", 4), 0);
    MEM_free(r);

    // 6-bit channels of the palette widen as (v x 255 + 32) / 63, those of
    // the system palette as (v << 2) | (v >> 4).
    uint32_t argb[256];
    entries[3] = 33;
    Block b2(Shape{"q", 0x7B, 1, 1, 0, 0, 0, {1}, {palette(0x22, entries, 256)}}.bytes());
    // (33 x 255 + 32) / 63 is 134 after rounding down. The system palette's rule also gives 134
    // for this value: 132 | 2, the 0x86 expected below.
    EXPECT_EQ(getclutptr(b2.shape(), argb)[1] >> 16 & 0xFF, (33u * 255 + 32) / 63);
    EXPECT_EQ(getclutptr(b2.shape(), argb)[255] >> 24, 0u);
    uint32_t saved[256];
    // The system palette is global, so it is saved and put back to keep other tests independent of
    // this one.
    PALETTE_get(0, 256, saved);
    const uint8_t rgb[3] = {33, 0, 63};
    PALETTE_setrgb18(5, 1, rgb);
    EXPECT_EQ(PALETTE_system()[5], 0xFF8600FFu);
    PALETTE_set(0, 256, saved);
}

TEST(DepthConv, ChainsOfStepsFreeTheirIntermediates)
{
    std::vector<uint32_t> colours = {0xFFFF0000u, 0xFF00FF00u, 0x00000000u, 0xFF0000FFu};
    Block b(Shape{"c", 0x7D, 4, 1, 0, 0, 0, le32s(colours), {}}.bytes());
    uint32_t saved[256];
    PALETTE_get(0, 256, saved);
    // Red, green and blue sit at 1, 2 and 3, and the transparent pixel has to come out as 0.
    const uint32_t pal[4] = {0xFF000000u, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    PALETTE_set(0, 4, pal);
    // Measured once the source exists. If the 565 shape made halfway were not freed, the heap
    // would be smaller after the result is released.
    int freeBefore = MEM_totalfree(0);
    ShapeHeader *r = SHAPE_converttype(b.shape(), 0x7B, 0, 1); // 8888to565 keyed, then 565to8
    ASSERT_NE(r, nullptr);
    const uint8_t *p = SHAPE_pixels(r);
    EXPECT_EQ(p[0], 1);
    EXPECT_EQ(p[1], 2);
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(p[3], 3);
    MEM_free(r);
    EXPECT_EQ(MEM_totalfree(0), freeBefore);
    PALETTE_set(0, 256, saved);

    // 888 to 4444 through 8888; the older code 0x05 converts like 0x7F.
    for (int type : {0x7F, 0x05}) {
        // The bytes are blue, green, red. Their top nibbles are 1, 8 and F, and an opaque alpha F
        // goes in front: 0xFF81.
        Block c(Shape{"d", type, 1, 1, 0, 0, 0, {0x10, 0x80, 0xF0}, {}}.bytes());
        ShapeHeader *q = SHAPE_converttype(c.shape(), 0x6D, 0, 1);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->type, 0x6D);
        EXPECT_EQ(px16(q, 0), 0xFF81);
        MEM_free(q);
    }

    // Collects abort messages for the checks below, so that the refused conversion comes back as
    // null with exactly one message.
    AbortCatcher catcher;
    Block bad(Shape{"e", 0x06, 1, 1, 0, 0, 0, {0, 0}, {}}.bytes());
    EXPECT_EQ(SHAPE_converttype(bad.shape(), 0x78, 0, 1), nullptr);
    ASSERT_EQ(aborts().size(), 1u);
    EXPECT_EQ(aborts()[0], "SHAPE_converttype - UNABLE TO CONVERT TO TARGET SHAPE TYPE.\nInitial shape type ($06). "
                           "Target shape type ($78)\n");
}

TEST(DepthConv, OneStepConverterOnlyForSingleSteps)
{
    Block b(Shape{"f", 0x78, 1, 1, 0, 0, 0, {0, 0}, {}}.bytes());
    EXPECT_NE(SHAPE_onestepconverter(b.shape(), 0x7D, 1), nullptr);
    EXPECT_NE(SHAPE_onestepconverter(b.shape(), 0x7E, 1), nullptr);
    // Null here means only that one step is not enough; it does not mean the formats can't be
    // converted.
    EXPECT_EQ(SHAPE_onestepconverter(b.shape(), 0x42, 1), nullptr); // via 0x7E
}

TEST(DepthConv, FailedAllocationGivesNull)
{
    // 4096 x 4096 x 8 to 32 bits wants 64 MB: more than the heap holds.
    ShapeHeader *big = SHAPE_create(4096, 4096, 8, 0);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(SHAPE_nextoffset(big), 0); // 16 MB of pixels: too far for the 24-bit chain
    // Taken after the big shape was made, so an equal figure later proves that the failed
    // conversion kept no memory.
    int freeBefore = MEM_totalfree(0);
    EXPECT_EQ(SHAPE_converttype(big, 0x7D, 0, 1), nullptr);
    EXPECT_EQ(MEM_totalfree(0), freeBefore);
    MEM_free(big);
}

TEST(DepthConv, PaletteGetters)
{
    // 0x2C palette: 565 plus alpha; its 16-bit forms.
    std::vector<uint32_t> e = {0x8000F800u, 0xFF00001Fu};
    Block b(Shape{"g", 0x7B, 1, 1, 0, 0, 0, {0}, {palette(0x2C, le32s(e), 2)}}.bytes());
    uint32_t argb[256], wide[256];
    uint16_t narrow[256];
    // The low half is 565 and the top byte is alpha: 0xF800 widens to full red and 0x80 moves in
    // front of it.
    EXPECT_EQ(getclutptr(b.shape(), argb)[0], 0x80FF0000u);
    // This form drops the alpha and keeps the low 16 bits, while the wide form below keeps the
    // entry as it is.
    EXPECT_EQ(getclut16ptr(b.shape(), narrow)[1], 0x001F);
    EXPECT_EQ(getclut16aptr(b.shape(), wide)[0], 0x8000F800u);
    // 0x23: 15-bit with red low; the 16-bit getters read it as 1555.
    Block c(Shape{"h", 0x7B, 1, 1, 0, 0, 0, {0}, {palette(0x23, le16s({0x001F}), 1)}}.bytes());
    // The low five bits, all set, come out as red in both forms: 0xF800 in 16 bits and 0xFFFF0000
    // in 32.
    EXPECT_EQ(getclut16ptr(c.shape(), narrow)[0], 0xF800);
    EXPECT_EQ(getclutptr(c.shape(), argb)[0], 0xFFFF0000u);
    // No palette: the system palette.
    Block d(Shape{"i", 0x7B, 1, 1, 0, 0, 0, {0}, {}}.bytes());
    // Compares addresses: without a palette the buffer passed in is not the answer, so callers
    // must use the returned pointer.
    EXPECT_EQ(getclutptr(d.shape(), argb), PALETTE_system());
}

TEST(DepthConv, TexelConversion)
{
    const uint8_t texels[4] = {0, 1, 2, 1};
    uint32_t pal[256] = {0xFF000000u, 0xFFFF0000u, 0xFF0000FFu}; // a whole palette
    uint16_t out[4];
    ASSERT_EQ(TEXTURE_converttype(TEXTURE_INDEX_8, 4, TEXTURE_RGB_565, 0, texels, out, pal, nullptr, 4), 1);
    // Opaque black becomes 1, because 0 would mean transparent.
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 0xF800);
    EXPECT_EQ(out[2], 0x001F);
    uint16_t argb4[4];
    // Takes the 565 texels just made as its source, so full red 0xF800 gains an opaque alpha and
    // becomes 0xFF00.
    ASSERT_EQ(TEXTURE_converttype(TEXTURE_RGB_565, 0, TEXTURE_ARGB_4444, 0, out, argb4, nullptr, nullptr, 4), 1);
    EXPECT_EQ(argb4[1], 0xFF00);
    AbortCatcher catcher;
    // An unsupported type must answer 0 and report one abort message.
    EXPECT_EQ(TEXTURE_converttype(15, 0, 4, 0, texels, out, nullptr, nullptr, 4), 0);
    ASSERT_EQ(aborts().size(), 1u);
    EXPECT_EQ(aborts()[0], "TEXTURE_converttype - Texture type 15 is not supported\n");
}

TEST(DepthConv, NearestAndTheInverseTable)
{
    uint32_t saved[256];
    PALETTE_get(0, 256, saved);
    uint32_t pal[256];
    uint32_t seed = 1234;
    for (uint32_t &c : pal) {
        // A fixed seed gives the same palette on every run. The unsigned product wraps by
        // definition, and the shift leaves 24 bits for the colour.
        seed = seed * 214013u + 2531011u;
        c = 0xFF000000u | (seed >> 8);
    }
    pal[254] = 0xFF102030u; // exact matches that must never be answered
    pal[255] = 0xFFFFFFFFu;
    uint8_t *inverse = PALETTE_makeinverse(pal);
    ASSERT_NE(inverse, nullptr);
    for (int cell = 0; cell < PALETTE_INVERSESIZE; cell++) {
        // A cell number holds five bits each of red, green and blue, and 8 x value + 4 is the
        // middle of its range. Cell 0x7C00 stands for 252, 4, 4.
        int r = (cell >> 10) * 8 + 4, g = (cell >> 5 & 31) * 8 + 4, b = (cell & 31) * 8 + 4;
        int best = 1 << 30, index = 0;
        // Stops before 254, since the last two entries may not be chosen. The strict comparison
        // gives a tie to the lowest index, and the table must do the same.
        for (int i = 0; i < 254; i++) {
            int dr = (int)(pal[i] >> 16 & 0xFF) - r, dg = (int)(pal[i] >> 8 & 0xFF) - g, db = (int)(pal[i] & 0xFF) - b;
            int d = dr * dr + dg * dg + db * db;
            if (d < best)
                best = d, index = i;
        }
        ASSERT_EQ(inverse[cell], index) << cell;
    }
    MEM_free(inverse);
    EXPECT_LT(PALETTE_nearest(pal, 0xFF102030u), 254);
    EXPECT_LT(PALETTE_nearest(pal, 0xFFFFFFFFu), 254);
    // PALETTE_buildinverse takes no palette, so the test colours are installed as the system
    // palette first.
    PALETTE_set(0, 256, pal);
    EXPECT_EQ(PALETTE_buildinverse(), 1);
    ASSERT_NE(PALETTE_inverse(), nullptr);
    PALETTE_freeinverse();
    PALETTE_set(0, 256, saved);
}

TEST(DepthConv, WindowColours)
{
    WindowRec *w = WINDOW_create(4, 4, 16, 0);
    ASSERT_NE(w, nullptr);
    // The colour functions below take no window, so the one to be tested has to be made current
    // first.
    WINDOW_set(w);
    // A colour with alpha 0 matches to pixel 0, even though its red is full.
    EXPECT_EQ(WINDOW_matchcolour(0x00FF0000u), 0u);
    EXPECT_EQ(WINDOW_matchcolour(0xFFFF0000u), 0xF800u);
    // Red 31 is only shifted up, giving 0xF8; the row converters widen the same pixel to 0xFF.
    EXPECT_EQ(WINDOW_pixeltoargb(0xF800), 0xFFF80000u);
    EXPECT_EQ(WINDOW_pixeltoargb(0), 0u);
    WINDOW_release();
    WINDOW_kill(w);
    w = WINDOW_create(4, 4, 15, 0);
    WINDOW_set(w);
    // Full green 0x03E0 with the opaque bit 0x8000. The pixel below lacks that bit, so its alpha
    // comes back as 0 while its red is kept.
    EXPECT_EQ(WINDOW_matchcolour(0xFF00FF00u), 0x83E0u);
    EXPECT_EQ(WINDOW_pixeltoargb(0x7C00), 0x00F80000u);
    WINDOW_release();
    WINDOW_kill(w);
}

} // namespace
