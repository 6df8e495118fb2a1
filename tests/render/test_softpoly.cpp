// Software polygons: flat fills by mode and depth, rejection and clipping,
// the edge chains, textured polygons in each span group, the row tables and
// windows larger than the reciprocal table once was.
#include "render/softpoly.h"

#include "../cmn/shapefixture.h"
#include "cmn/depthconv.h"
#include "cmn/flatpoly.h"
#include "cmn/mem.h"
#include "cmn/shape.h"
#include "cmn/window.h"
#include "render/span.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using shapefix::Target;

// Owns the shape: the constructor creates it and the destructor frees it, so the tests pass only
// the bare pointer s to the drawing calls.
struct Texture {
    ShapeHeader *s;
    Texture(int width, int height, int bits) : s(SHAPE_create(width, height, bits, 0)) {}
    ~Texture() { MEM_free(s); }
    // Copies the low bytes of v by texel size: one for 8 bits, two for 15 or 16, four for 32.
    void set(int x, int y, uint32_t v) { std::memcpy(SHAPE_pixeladdr(s, x, y), &v, (SHAPE_bits(s) + 7) / 8 > 2 ? 4 : (SHAPE_bits(s) + 7) / 8); }
};

} // namespace

TEST(SoftPoly, SolidSquareCoversHalfOpenRows)
{
    Target t(10, 10, 8);
    // Corners 2 and 6 on half-open spans cover columns and rows 2 to 5, which makes 4 x 4 = 16
    // pixels; column 6 and row 6 stay empty.
    const int32_t square[] = {2, 2, 6, 2, 6, 6, 2, 6};
    for (int winding : {0, 1, -1}) {
        t.fill(0);
        EXPECT_EQ(flatpoly(7, 4, square, winding, FLATPOLY_SOLID), 1);
        EXPECT_EQ(t.count(7), 16) << winding;
        EXPECT_EQ(t.get(2, 2), 7u);
        EXPECT_EQ(t.get(5, 5), 7u);
        EXPECT_EQ(t.get(6, 5), 0u);
        EXPECT_EQ(t.get(5, 6), 0u);
    }
    // Reversed order: the same pixels.
    const int32_t reversed[] = {2, 6, 6, 6, 6, 2, 2, 2};
    t.fill(0);
    EXPECT_EQ(flatpoly(7, 4, reversed, 0, FLATPOLY_SOLID), 1);
    EXPECT_EQ(t.count(7), 16);
}

TEST(SoftPoly, RejectionAndLeftClip)
{
    Target t(20, 10, 16);
    WINDOW_setclip(5, 0, 20, 10);
    // The rightmost point is at x 4, left of the clip edge at 5, so the whole triangle is rejected
    // and the result is 0.
    const int32_t left[] = {-10, 0, 4, 0, 4, 9};
    EXPECT_EQ(flatpoly(0x1234, 3, left, 0, FLATPOLY_SOLID), 0);
    EXPECT_EQ(t.count(0x1234), 0);
    // Row 0 runs from -10 to 10 and is cut to 5 to 9: the left end moves to the clip edge, and the
    // right end stays exclusive.
    const int32_t across[] = {-10, 0, 10, 0, 10, 8};
    EXPECT_EQ(flatpoly(0x1234, 3, across, 0, FLATPOLY_SOLID), 1);
    EXPECT_EQ(t.get(4, 0), 0u);
    EXPECT_EQ(t.get(5, 0), 0x1234u);
    EXPECT_EQ(t.get(9, 0), 0x1234u);
    EXPECT_EQ(t.get(10, 0), 0u);
    // Far-away points that wrap the crossing arithmetic stay in the window.
    const int32_t huge[] = {-2000000000, -2000000000, 2000000000, 5, -2000000000, 2000000000};
    // The result is left unchecked, as only staying inside the clip matters: column 0 lies left of
    // the edge at 5 and must never take the colour.
    flatpoly(0x4321, 3, huge, 0, FLATPOLY_SOLID);
    for (int y = 0; y < 10; y++)
        EXPECT_NE(t.get(0, y), 0x4321u);
    // More points than the clip stages can take.
    std::vector<int32_t> many;
    // All 61 points lie inside the clip, x 10 to 13 and y 0 to 7, so the 0 comes from their number
    // and not from their position.
    for (int i = 0; i < 61; i++) {
        many.push_back(10 + (i < 30 ? i / 10 : 3 - (i - 30) / 10));
        many.push_back(i / 8);
    }
    EXPECT_EQ(flatpoly(1, 61, many.data(), 0, FLATPOLY_SOLID), 0);
}

TEST(SoftPoly, FillModesByDepth)
{
    // Shading halves each channel separately: 0xFFFF in 565 is 31, 63, 31 and becomes 15, 31, 15,
    // which is 0x7BEF. On 8 bits both shade and blend look the old pixel up in the window's remap
    // table, here 255 - i, so 200 gives 55 and 3 gives 252.
    struct Case {
        int bits, mode;
        uint32_t colour, before, after;
    } cases[] = {
        {16, FLATPOLY_SHADE, 0, 0xFFFF, 0x7BEF},
        {15, FLATPOLY_SHADE, 0, 0xFFFF, 0x3DEF},
        {32, FLATPOLY_SHADE, 0, 0xFFFFFFFF, 0x7F7F7F7F},
        {32, FLATPOLY_BLEND, 0, 0x80402010, 0x40201008},
        {16, FLATPOLY_BLEND, 0xFFFFFFFF, 0x0000, 0xFFFF},
        {16, FLATPOLY_BLEND, 0x08FFFFFF, 0x1234, 0x1234}, // alpha below 16 leaves it
        {15, FLATPOLY_BLEND, 0xFF000000, 0x7FFF, 0x8000},
        {32, FLATPOLY_SOLID, 0xFF112233, 0, 0xFF112233},
        {24, FLATPOLY_SOLID, 0x112233, 0x445566, 0x445566}, // nothing on 24 bits
        {8, FLATPOLY_SHADE, 0, 200, 55},
        {8, FLATPOLY_BLEND, 0, 3, 252},
    };
    uint8_t remap[256], saved[256];
    // The remap table outlives each Target, so the old one is kept and put back at the end for the
    // tests that follow.
    WINDOW_getremap(saved);
    for (int i = 0; i < 256; i++)
        remap[i] = static_cast<uint8_t>(255 - i);
    WINDOW_setremap(remap);
    const int32_t tri[] = {0, 0, 4, 0, 0, 4};
    for (const Case &c : cases) {
        Target t(4, 4, c.bits);
        t.fill(c.before);
        int drawn = flatpoly(c.colour, 3, tri, 0, c.mode);
        EXPECT_EQ(t.get(0, 0), c.after) << c.bits << " mode " << c.mode;
        EXPECT_EQ(t.get(3, 3), c.before);
        // The return value tells whether the mode ran, not whether a pixel changed: the blend with
        // alpha 8 leaves its pixel alone and still returns 1.
        EXPECT_EQ(drawn, c.bits == 24 ? 0 : 1);
    }
    Target t(4, 4, 16);
    EXPECT_EQ(flatpoly(1, 3, tri, 0, 3), 0); // no such mode
    WINDOW_setremap(saved);
}

TEST(SoftPoly, OneRowAndBrokenChains)
{
    Target t(30, 30, 8);
    // All three points share y 5, so the polygon has no height. flatpoly accepts it and draws
    // nothing, while mappoly below fills the single row from x 3 to 8.
    const int32_t row[] = {3, 5, 9, 5, 6, 5};
    EXPECT_EQ(flatpoly(9, 3, row, 0, FLATPOLY_SOLID), 1);
    EXPECT_EQ(t.count(9), 0);

    Texture tex(16, 1, 8);
    for (int x = 0; x < 16; x++)
        tex.set(x, 0, 100 + x);
    // Texture coordinates are 16.16 fixed point. Each u equals its point's x minus 3, so pixel x
    // shows texel x - 3 even though the points are not in order along the row.
    const int32_t uv[] = {0, 0, 6 << 16, 0, 3 << 16, 0};
    EXPECT_EQ(mappoly(tex.s, 3, uv, row, 0, 0), 1);
    EXPECT_EQ(t.get(2, 5), 0u);
    for (int x = 3; x < 9; x++)
        EXPECT_EQ(t.get(x, 5), 100u + (x - 3)) << x;
    EXPECT_EQ(t.get(9, 5), 0u);

    // A chain that climbs again: not convex.
    const int32_t notch[] = {0, 0, 10, 10, 20, 0, 20, 20, 0, 20};
    // The upper side drops to y 10 at the middle point and rises to y 0 again. The result is -1,
    // distinct from the 0 of a rejected polygon.
    EXPECT_EQ(flatpoly(9, 5, notch, 0, FLATPOLY_SOLID), -1);
}

TEST(SoftPoly, MappedSquareCopiesTexels)
{
    Target t(8, 8, 8);
    Texture tex(4, 4, 8);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            tex.set(x, y, 10 * y + x + 1);
    const int32_t square[] = {1, 1, 5, 1, 5, 5, 1, 5};
    // Four texels over four pixels step exactly one texel per pixel, so the pixel at (x, y) shows
    // texel (x - 1, y - 1).
    const int32_t uv[] = {0, 0, 4 << 16, 0, 4 << 16, 4 << 16, 0, 4 << 16};
    EXPECT_EQ(mappoly(tex.s, 4, uv, square, 0, 0), 1);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            bool in = x >= 1 && x < 5 && y >= 1 && y < 5;
            EXPECT_EQ(t.get(x, y), in ? 10u * (y - 1) + (x - 1) + 1 : 0u) << x << "," << y;
        }
    // Coordinates beyond the texture are held on it.
    const int32_t wild[] = {-50 << 16, -3 << 16, 90 << 16, 0, 90 << 16, 90 << 16, 0, 90 << 16};
    t.fill(0);
    EXPECT_EQ(mappoly(tex.s, 4, wild, square, 0, 0), 1);
    // The corners hold the first and last texels: (0, 0) is 1, and (3, 3) is 10 * 3 + 3 + 1 = 34.
    EXPECT_EQ(t.get(1, 1), 1u);
    EXPECT_EQ(t.get(4, 4), 34u);
    // Through pointers.
    const int32_t *list[4] = {square, square + 2, square + 4, square + 6};
    t.fill(0);
    EXPECT_EQ(mappolylist(tex.s, 4, list, uv, 0, 0), 1);
    EXPECT_EQ(t.get(2, 3), 22u);
}

TEST(SoftPoly, MappedSpanGroupsOnSixteenBits)
{
    Target t(8, 8, 16);
    const int32_t square[] = {0, 0, 4, 0, 4, 4, 0, 4};
    const int32_t uv[] = {0, 0, 4 << 16, 0, 4 << 16, 4 << 16, 0, 4 << 16};
    // 565 texels: copied; texel 0 skipped in mode 1.
    Texture t565(4, 4, 16);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            t565.set(x, y, (x + y) % 3 ? 0xF800 + x : 0);
    t.fill(0x1111);
    EXPECT_EQ(mappoly(t565.s, 4, uv, square, 0, 0), 1);
    EXPECT_EQ(t.get(0, 0), 0u);
    EXPECT_EQ(t.get(1, 0), 0xF801u);
    t.fill(0x1111);
    EXPECT_EQ(mappoly(t565.s, 4, uv, square, 0, 1), 1);
    EXPECT_EQ(t.get(0, 0), 0x1111u);
    EXPECT_EQ(t.get(2, 0), 0xF802u);

    // 8-bit texels through the palette.
    Texture t8(4, 4, 8);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            t8.set(x, y, 4 * y + x);
    ShapePalette *clut = SHAPE_clut(t8.s);
    ASSERT_NE(clut, nullptr);
    for (int i = 0; i < 16; i++) {
        // The largest multiple is 15, and 15 * 0x0F is 225, so no channel carries into the next.
        uint32_t argb = 0xFF000000u | static_cast<uint32_t>(i) * 0x0F0D0B;
        std::memcpy(reinterpret_cast<uint8_t *>(clut) + sizeof(ShapePalette) + 4 * i, &argb, 4);
    }
    uint32_t palette[256];
    getclut16aptr(t8.s, palette);
    // The window is cleared to 0, so a zero entry would match even if nothing were drawn. Entry 11
    // is the one tested because texel (3, 2) holds 4 * 2 + 3.
    ASSERT_NE(palette[11] & 0xFFFF, 0u);
    t.fill(0);
    EXPECT_EQ(mappoly(t8.s, 4, uv, square, 0, 0), 1);
    EXPECT_EQ(t.get(3, 2), palette[11] & 0xFFFF);

    // 32-bit texels: drawn from a converted copy.
    Texture t32(4, 4, 32);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            t32.set(x, y, 0xFF000000u | (x * 60) << 16 | (y * 60));
    // The expected pixel is read from a conversion made here, so the test does not depend on how
    // channels are rounded. The copy belongs to the test and is freed below.
    ShapeHeader *conv = SHAPE_convert(t32.s, 0x78);
    ASSERT_NE(conv, nullptr);
    t.fill(0);
    EXPECT_EQ(mappoly(t32.s, 4, uv, square, 0, 0), 1);
    uint16_t expect;
    std::memcpy(&expect, SHAPE_pixeladdr(conv, 3, 1), 2);
    EXPECT_EQ(t.get(3, 1), expect);
    MEM_free(conv);

    // 8-bit windows take only 8-bit texels.
    Target t8w(8, 8, 8);
    EXPECT_EQ(mappoly(t565.s, 4, uv, square, 0, 0), 0);
}

TEST(SoftPoly, RowTablesAndLargeWindows)
{
    // The arguments are the pitch and the number of rows. The returned pointer has a zero word in
    // front of row 0, so index -1 is valid. At pitch 64 row 257 can be read although only 100 were
    // asked for.
    const int32_t *rows = SOFTPOLY_rowtable(64, 100);
    EXPECT_EQ(rows[-1], 0);
    EXPECT_EQ(rows[0], 0);
    EXPECT_EQ(rows[257], 257 * 64);
    const int32_t *odd = SOFTPOLY_rowtable(48, 10);
    EXPECT_EQ(odd[-1], 0);
    // One row past the ten requested is filled in too. The pointer is taken afresh from each call,
    // and nothing here relies on an earlier one after the table has been extended.
    EXPECT_EQ(odd[11], 11 * 48);
    odd = SOFTPOLY_rowtable(48, 300); // extended for a taller texture
    EXPECT_EQ(odd[300], 300 * 48);
    odd = SOFTPOLY_rowtable(100, 2000); // a pitch that is not a power of two
    EXPECT_EQ(odd[2000], 200000);
    // Zero gives 1 instead of a division by zero.
    EXPECT_FLOAT_EQ(SOFTPOLY_reciprocal(0), 1.0f);
    EXPECT_FLOAT_EQ(SOFTPOLY_reciprocal(3000), 1.0f / 3000);

    // An edge of 3000 rows and a span of 2000 pixels.
    Target t(2000, 3000, 8);
    // The slanted edge runs from (0, 0) to (2000, 3000), so row 0 is 2000 pixels wide and row 2999
    // starts at floor(5998 / 3) = 1999, leaving a single pixel.
    const int32_t tri[] = {0, 0, 2000, 0, 2000, 3000};
    EXPECT_EQ(flatpoly(5, 3, tri, 0, FLATPOLY_SOLID), 1);
    EXPECT_EQ(t.get(0, 0), 5u);
    EXPECT_EQ(t.get(1999, 0), 5u);
    EXPECT_EQ(t.get(1999, 2999), 5u);
    EXPECT_EQ(t.get(0, 2999), 0u);
    // Each three rows from y = 3k lose 2k, 2k and 2k + 1 pixels; over k 0 to 999 that is 2998000
    // out of 6000000.
    EXPECT_EQ(t.count(5), 3002000); // row y from x = floor(2y / 3): the sum of 2000 - floor(2y / 3)
}
