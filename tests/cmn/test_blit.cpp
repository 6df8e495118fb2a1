// Drawing shapes into windows: the blit engine's styles and clipping, scaled
// and mirrored blits, fills, single pixels, plots and blends, and the road
// through the 3D driver for driver windows without pixels.
#include "cmn/blit.h"

#include "../nulldriver.h"
#include "cmn/flatpoly.h"
#include "cmn/palette.h"
#include "cmn/window.h"
#include "shapefixture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace shapefix;

namespace {


TEST(Blit, TransparentIndexAndSystemPaletteEntryRestored)
{
    // The palette is shared program state, so its 256 entries are copied out first and put back on
    // the last line. Without that, later tests would draw with red at 7 and the marker at 255.
    uint32_t saved[256];
    PALETTE_get(0, 256, saved);
    const uint32_t red = 0xFFFF0000u, marker = 0xFF123456u;
    PALETTE_set(7, 1, &red);
    PALETTE_set(255, 1, &marker);
    Target t(4, 1, 16);
    WINDOW_fillrect(0, 0, 4, 1, 0x1111);
    Block s(Shape{"t", 0x7B, 3, 1, 0, 0, 0, {7, 255, 7}, {}}.bytes());
    SHAPE_blittrans(s.shape(), 0, 0);
    // Red keeps its top five bits in 565: 0xFF >> 3 = 31, and 31 << 11 = 0xF800. Column 3 lies
    // past the three-pixel shape and keeps the fill.
    EXPECT_EQ(t.p16(0, 0), 0xF800);
    EXPECT_EQ(t.p16(1, 0), 0x1111); // index 255 unpainted
    EXPECT_EQ(t.p16(2, 0), 0xF800);
    EXPECT_EQ(t.p16(3, 0), 0x1111);
    // The draw must leave entry 255 as it found it and the style's target back at 0, since both
    // outlive the call and would affect the next blit.
    EXPECT_EQ(PALETTE_system()[255], marker);
    EXPECT_EQ(BLIT_transparent.target, 0);
    PALETTE_set(0, 256, saved);
}

TEST(Blit, TransparentStyleByAlphaOn32Bits)
{
    Target t(2, 1, 32);
    WINDOW_fillrect(0, 0, 2, 1, 0xFF445566u);
    Block s(Shape{"a", 0x7D, 2, 1, 0, 0, 0, le32s({0x00FFFFFFu, 0x01000000u}), {}}.bytes());
    // Alpha alone decides here. White with alpha 0 is skipped although its colour bits are set,
    // and black with alpha 1 is stored unchanged, not mixed with the window.
    SHAPE_blittrans(s.shape(), 0, 0);
    EXPECT_EQ(t.p32(0, 0), 0xFF445566u);
    EXPECT_EQ(t.p32(1, 0), 0x01000000u);
}

TEST(Blit, ClippingMovesTheSourceStart)
{
    Target t(640, 10, 8);
    std::vector<uint8_t> px(100 * 10);
    // Every source pixel holds its own column number, so a value read from the window tells which
    // source column landed there.
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 100; x++)
            px[(size_t)y * 100 + x] = (uint8_t)x;
    Block s(Shape{"c", 0x7B, 100, 10, 0, 0, 0, px, {}}.bytes());
    // Twenty columns fall off the left edge, so window column 0 shows source column 20. The
    // remaining 100 - 20 = 80 columns end at column 79 with value 99, and column 80 stays 0.
    movdfl(s.shape(), -20, 0, &BLIT_opaque);
    EXPECT_EQ(*t.at(0, 0), 20);
    EXPECT_EQ(*t.at(79, 9), 99);
    EXPECT_EQ(*t.at(80, 9), 0);
    // One contiguous run: a shape exactly as wide as the window.
    Block full(Shape{"f", 0x7B, 640, 2, 0, 0, 0, std::vector<uint8_t>(1280, 9), {}}.bytes());
    // The shape covers rows 8 and 9. The last pixel of row 9 proves that the run reached its end,
    // and row 7 still holding 20 from the first shape proves that it did not start early.
    movdfl(full.shape(), 0, 8, &BLIT_opaque);
    EXPECT_EQ(*t.at(639, 9), 9);
    EXPECT_EQ(*t.at(0, 7), 20);
}

TEST(Blit, FourBitWindowDrawsNothingAndBadTypesAbort)
{
    Target t(8, 1, 4);
    // Eight pixels of 4 bits take four bytes. The pattern 0x55 differs from the shape's 0x11, so a
    // write to the first byte would show.
    std::memset(t.w->pixels, 0x55, 4);
    Block s(Shape{"n", 0x7A, 8, 1, 0, 0, 0, std::vector<uint8_t>(4, 0x11), {}}.bytes());
    movdfl(s.shape(), 0, 0, &BLIT_opaque);
    EXPECT_EQ(*t.at(0, 0), 0x55);
    AbortCatcher catcher;
    // The bad type is tried on a 16-bit window, because a 4-bit window draws nothing even for a
    // valid shape. The type byte comes back in hexadecimal in the abort text.
    Target t16(4, 1, 16);
    Block bad(Shape{"x", 0x23, 1, 1, 0, 0, 0, {0, 0}, {}}.bytes());
    movdfl(bad.shape(), 0, 0, &BLIT_opaque);
    ASSERT_EQ(aborts().size(), 1u);
    EXPECT_EQ(aborts()[0], "movdfl - INVALID SHAPE TYPE ($23)\n");
}

TEST(Blit, ScaledMirroredAndWide)
{
    Target t(2100, 2, 16);
    Block s(Shape{"s", 0x78, 4, 1, 0, 0, 0, le16s({1, 2, 3, 4}), {}}.bytes());
    // A negative width mirrors the shape but keeps x as the left edge: columns 0 to 3 show 4, 3,
    // 2, 1, not columns -4 to -1.
    SHAPE_scaleopaque(s.shape(), 0, 0, -4, 1);
    EXPECT_EQ(t.p16(0, 0), 4);
    EXPECT_EQ(t.p16(3, 0), 1);
    SHAPE_scaleopaque(s.shape(), 0, 0, 8, 1);
    const uint16_t doubled[8] = {1, 1, 2, 2, 3, 3, 4, 4};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(t.p16(i, 0), doubled[i]) << i;
    // Wider than the old column table: every column drawn.
    SHAPE_scaleopaque(s.shape(), 0, 1, 2000, 1);
    // Four source pixels over 2000 columns give 500 columns apiece. Column 1999 maps to 1999 x 4 /
    // 2000 = 3.998, which is source pixel 3 with value 4, and column 2000 is outside the draw.
    EXPECT_EQ(t.p16(0, 1), 1);
    EXPECT_EQ(t.p16(1999, 1), 4);
    EXPECT_EQ(t.p16(2000, 1), 0);
    // Transparent: zero pixels are skipped.
    Block z(Shape{"z", 0x78, 2, 1, 0, 0, 0, le16s({0, 9}), {}}.bytes());
    // Two pixels become four columns: columns 0 and 1 take the zero pixel and are skipped, columns
    // 2 and 3 take 9.
    SHAPE_scaletrans(z.shape(), 0, 0, 4, 1);
    EXPECT_EQ(t.p16(0, 0), 1); // left from the doubled draw
    EXPECT_EQ(t.p16(2, 0), 9);
}

TEST(Blit, ScaledCentreFormRoundsHalfUp)
{
    Target t(64, 64, 16);
    Block s(Shape{"m", 0x78, 4, 4, 1, 1, 0, le16s(std::vector<uint16_t>(16, 7)), {}}.bytes());
    // sx = 3 x 65536 / 4; x moves by (sx x 1) / 65536 = 0.75, rounded to 1.
    SHAPE_scaleopaquecentre(s.shape(), 10, 10, 3, 3);
    // With the offset rounded to 1 the 3 x 3 result starts at 10 - 1 = 9 and covers 9 to 11. Had
    // 0.75 been cut to 0, it would cover 10 to 12, and the checks at 9 and 12 would fail.
    EXPECT_EQ(t.p16(9, 9), 7);
    EXPECT_EQ(t.p16(8, 9), 0);
    EXPECT_EQ(t.p16(11, 11), 7);
    EXPECT_EQ(t.p16(12, 12), 0);
}

TEST(Blit, WideRowsConvertInPieces)
{
    const int width = 9000;
    Target t(width, 1, 16);
    std::vector<uint32_t> row(width, 0xFFFFFFFFu);
    Block s(Shape{"w", 0x7D, width, 1, 0, 0, 0, le32s(row), {}}.bytes());
    SHAPE_blittrans(s.shape(), 0, 0); // 8888 to 565 through the scratch row
    EXPECT_EQ(t.p16(0, 0), 0xFFFF);
    // The checks sit on both sides of column 8192, with 9000 - 8192 = 808 columns from there on. A
    // conversion that stopped at that point would leave zeros there.
    EXPECT_EQ(t.p16(8191, 0), 0xFFFF);
    EXPECT_EQ(t.p16(8192, 0), 0xFFFF);
    EXPECT_EQ(t.p16(width - 1, 0), 0xFFFF);
}

TEST(Blit, FillsAndSinglePixels)
{
    {
        Target t(5, 3, 16);
        WINDOW_fillrect(0, 0, 5, 3, 0x1234);
        for (int y = 0; y < 3; y++)
            for (int x = 0; x < 5; x++)
                ASSERT_EQ(t.p16(x, y), 0x1234);
        // The clip is left, top, right, bottom with the last two exclusive, so only (1, 1) and (2,
        // 1) can change. The clear that follows is held to it as well.
        WINDOW_setclip(1, 1, 3, 2);
        WINDOW_clear(0x0F0F);
        EXPECT_EQ(t.p16(1, 1), 0x0F0F);
        EXPECT_EQ(t.p16(3, 1), 0x1234);
        WINDOW_putpixel(3, 1, 0xAAAA); // the exclusive right edge
        EXPECT_EQ(t.p16(3, 1), 0x1234);
        // Reading outside the clip gives 0 even though the pixel in memory holds 0x1234.
        EXPECT_EQ(WINDOW_getpixel(3, 1), 0u);
        EXPECT_EQ(WINDOW_getpixel(2, 1), 0x0F0Fu);
    }
    {
        Target t(3, 1, 24);
        WINDOW_fillrect(0, 0, 3, 1, 0xABCDEF);
        // A 24-bit pixel is stored low byte first, so 0xABCDEF lies in memory as EF, CD, AB. The
        // bytes are compared directly and getpixel then has to put them together again.
        const uint8_t want[3] = {0xEF, 0xCD, 0xAB};
        for (int x = 0; x < 3; x++)
            EXPECT_EQ(std::memcmp(t.at(x, 0), want, 3), 0) << x;
        EXPECT_EQ(WINDOW_getpixel(2, 0), 0xABCDEFu);
    }
    {
        Target t(3, 1, 4);
        WINDOW_putpixel(1, 0, 0xA);
        WINDOW_putpixel(2, 0, 0x5);
        // Odd columns use the high half of a byte: column 1 gives 0xA0 in byte 0. Column 2 is the
        // low half of byte 1 and must leave byte 0 alone.
        EXPECT_EQ(*t.at(0, 0), 0xA0);
        EXPECT_EQ(WINDOW_getpixel(1, 0), 0xAu);
        EXPECT_EQ(WINDOW_getpixel(2, 0), 0x5u);
    }
}

TEST(Blit, PlotsAndBlends)
{
    {
        Target t(2, 1, 32);
        WINDOW_fillrect(0, 0, 1, 1, 0xFFC8C8C8u);
        // The plotted colour is added whole and only the window's part is scaled: alpha 0x80 keeps
        // 128 of 256, so a channel becomes 100 + 100 = 200, which is 0xC8.
        WINDOW_plot(0, 0, 0x80646464u); // 100 + 200 x 128 / 256
        EXPECT_EQ(t.p32(0, 0), 0xFFC8C8C8u);
        WINDOW_plot(1, 0, 0x80646464u); // over alpha 0: unchanged
        EXPECT_EQ(t.p32(1, 0), 0x80646464u);
    }
    {
        Target t(3, 1, 16);
        WINDOW_fillrect(0, 0, 3, 1, 0xFFFF);
        WINDOW_plot(0, 0, 0x0F000000u); // alpha below 16: left
        EXPECT_EQ(t.p16(0, 0), 0xFFFF);
        WINDOW_plot(1, 0, 0xFD000000u); // above 0xFC: written
        EXPECT_EQ(t.p16(1, 0), 0);
        WINDOW_plot(2, 0, 0x80000000u); // half of white kept
        // White's 255 is halved to 127 before it is cut to 565: 127 >> 3 = 15 for red and blue,
        // 127 >> 2 = 31 for green, together 0x7BEF.
        EXPECT_EQ(t.p16(2, 0), (0x7F >> 3) << 11 | (0x7F >> 2) << 5 | 0x7F >> 3);
        // The blended style: ARGB shapes by alpha over the window.
        Block s(Shape{"b", 0x7D, 2, 1, 0, 0, 0, le32s({0x00000000u, 0xFFFF0000u}), {}}.bytes());
        WINDOW_drawshapeat(s.shape(), 1, 0);
        // The pixel with alpha 0 leaves the black written by the second plot, and the opaque red
        // replaces the grey next to it.
        EXPECT_EQ(t.p16(1, 0), 0);
        EXPECT_EQ(t.p16(2, 0), 0xF800);
    }
}

// The current window as a driver window without pixels (a 565 display).
class DriverRoad : public ::testing::Test {
protected:
    // The driver is set first, then the current window's record is overwritten in place with a
    // copy of the hidden one and given a 565 format. The clip is set after the new size. Fetching
    // the record last empties it, so a test sees only its own driver calls.
    void SetUp() override
    {
        ASSERT_EQ(KARVEN_setdriver(("!" + nullDriverPath()).c_str()), 1);
        WindowRec *w = WINDOW_current();
        *w = *WINDOW_gethidden();
        w->pixelType = 0x78;
        w->bits = 16;
        w->storageBits = 16;
        w->width = 640;
        w->height = 480;
        WINDOW_setclip(0, 0, 640, 480);
        FLATPOLY_setdepth(0, 1.0f);
        nullRecord();
    }
    void TearDown() override
    {
        WINDOW_release();
        KARVEN_setdriver(nullptr);
    }
};

TEST_F(DriverRoad, RectangleClippedWithItsTextureCoordinates)
{
    // The rectangle spans -10 to 10, and clipping at 0 removes its left half. The texture
    // coordinate must move with the edge, so u starts at 10 / 20 = 0.5 and still ends at 1.
    FLATPOLY_rect(-10, 0, 20, 5, 0xFF00FF00u);
    std::vector<NullDraw> d = nullDraws(nullRecord());
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].name, "drawquad");
    ASSERT_EQ(d[0].vertices.size(), 4u);
    EXPECT_FLOAT_EQ(d[0].vertices[0].x, 0);
    EXPECT_FLOAT_EQ(d[0].vertices[1].x, 10);
    EXPECT_FLOAT_EQ(d[0].vertices[0].u, 0.5f);
    EXPECT_FLOAT_EQ(d[0].vertices[1].u, 1.0f);
    EXPECT_FLOAT_EQ(d[0].vertices[2].y, 5);
    EXPECT_FLOAT_EQ(d[0].vertices[0].rhw, 1.0f);
    EXPECT_EQ(d[0].vertices[0].colour, 0xFF00FF00u);
    FLATPOLY_rect(5, 5, 0, 4, 0xFFFFFFFFu);
    EXPECT_TRUE(nullDraws(nullRecord()).empty());
    // The frame's corners are inclusive, so the far side ends at 9 + 1 = 10. The fourth strip
    // stops at y 9, where the bottom strip begins, so pixel (9, 9) is drawn once; drawn twice, a
    // translucent frame would be darker there.
    FLATPOLY_frame(0, 0, 9, 9, 0xFFFFFFFFu);
    d = nullDraws(nullRecord());
    ASSERT_EQ(d.size(), 4u);
    EXPECT_FLOAT_EQ(d[1].vertices[0].y, 9);
    EXPECT_FLOAT_EQ(d[1].vertices[1].x, 10);
    EXPECT_FLOAT_EQ(d[3].vertices[0].x, 9);
    EXPECT_FLOAT_EQ(d[3].vertices[2].y, 9);
    FLATPOLY_line(-10, 10, 10, 10, 0xFFFFFFFFu);
    d = nullDraws(nullRecord());
    ASSERT_EQ(d.size(), 1u);
    EXPECT_FLOAT_EQ(d[0].vertices[0].x, 0);
}

TEST_F(DriverRoad, PolygonsAsTriangleFans)
{
    // The states get values other than those the polygon sets, so putting them back is visible.
    // The record is then emptied, or these two calls would satisfy the checks for restored states.
    KARVEN_setstate(KARVEN_STATE_BLEND, 2);
    KARVEN_setstate(KARVEN_STATE_CULL, 3);
    nullRecord();
    const int32_t pts[8] = {0, 0, 10, 0, 10, 10, 0, 10};
    EXPECT_EQ(flatpoly(0x80FF0000u, 4, pts, 0, FLATPOLY_SHADE), 1);
    std::string rec = nullRecord();
    std::vector<NullDraw> d = nullDraws(rec);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].name, "drawtrifan");
    // A fan over n corners has n - 2 triangles: 4 - 2 = 2. Two points make no triangle, hence the
    // return of 0 further down.
    EXPECT_EQ(d[0].count, 2);
    EXPECT_EQ(d[0].vertices[0].colour, 0x40FF0000u); // alpha halved
    EXPECT_TRUE(contains(rec, "setstate(2,0)"));
    EXPECT_TRUE(contains(rec, "setstate(2,3)"));  // put back
    EXPECT_TRUE(contains(rec, "setstate(10,2)")); // put back
    EXPECT_EQ(KARVEN_getstate(KARVEN_STATE_BLEND), 2);
    EXPECT_EQ(flatpoly(0xFFFFFFFFu, 2, pts, 0, FLATPOLY_SOLID), 0);
    EXPECT_TRUE(nullDraws(nullRecord()).empty());
}

TEST_F(DriverRoad, FillsAndPixelsSetAndRestoreStates)
{
    KARVEN_setstate(KARVEN_STATE_DEPTHCOMPARE, 3);
    KARVEN_setstate(KARVEN_STATE_TEXTURE, 20);
    nullRecord();
    WINDOW_fillrect(2, 3, 4, 5, 0xF800);
    std::string rec = nullRecord();
    EXPECT_TRUE(contains(rec, "setstate(40,7)"));
    EXPECT_TRUE(contains(rec, "setstate(10,1)"));
    std::vector<NullDraw> d = nullDraws(rec);
    ASSERT_EQ(d.size(), 1u);
    // The 565 red of 31 widens by a shift, 31 << 3 = 0xF8, without filling the low bits to 0xFF.
    // Alpha is set to opaque.
    EXPECT_EQ(d[0].vertices[0].colour, 0xFFF80000u);
    EXPECT_EQ(KARVEN_getstate(KARVEN_STATE_DEPTHCOMPARE), 3);
    EXPECT_EQ(KARVEN_getstate(KARVEN_STATE_TEXTURE), 20);
    nullRecord();
    WINDOW_putpixel(7, 8, 0x001F);
    rec = nullRecord();
    EXPECT_TRUE(contains(rec, "settexture(0)"));
    EXPECT_TRUE(contains(rec, "settexture(20)"));
    d = nullDraws(rec);
    ASSERT_EQ(d.size(), 1u);
    // A pixel is drawn as a quad one unit wide, from x 7 to x 8.
    EXPECT_FLOAT_EQ(d[0].vertices[2].x, 8);
}

TEST_F(DriverRoad, OpaqueBlitWritesTheVisibleRectangle)
{
    Block s(Shape{"o", 0x78, 4, 2, 0, 0, 0, le16s({1, 2, 3, 4, 5, 6, 7, 8}), {}}.bytes());
    // One column is cut on the left and one row at the bottom, since 479 is the last of 480 rows.
    // That leaves 3 x 1 pixels at (0, 479), while the final 8 matches a full source row of 4 x 2
    // bytes.
    SHAPE_blitopaque(s.shape(), -1, 479);
    EXPECT_TRUE(contains(nullRecord(), "writerect(0,479,3,1,8)"));
}

} // namespace

namespace {

TEST(Rasteriser, FixedPixelsAndRounding)
{
    // The fractions are dropped before subtracting: 0x30000 is 3 and 0x1FFFF is 1, which gives 2.
    // Subtracting first would leave 0x10001, a distance of only 1.
    EXPECT_EQ(FIXED_pixelsfrom(0x30000, 0x1FFFF), 2);
    EXPECT_EQ(FIXED_pixelsfrom(0x10000, 0x3FFFF), -2);
    EXPECT_EQ(FIXED_pixelsfrom(0x18000, 0x10000), 0);
    FPU_savecw();
    // The rounding mode is processor state that FPU_round follows, so 2.7 gives 2 while truncation
    // is on. The saved mode has to be restored, or later arithmetic would go on truncating.
    FPU_truncate();
    EXPECT_EQ(FPU_round(2.7), 2.0);
    EXPECT_EQ(FPU_round(-2.7), -2.0);
    FPU_restorecw();
    EXPECT_EQ(FPU_round(2.7), 3.0);
}

} // namespace
