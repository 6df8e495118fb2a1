// The 2D primitives and the front-end renderer on the null driver: sector
// shapes and fans, quads (textured, flipped, outlined), fonts by slot and
// language, colours, origin, clip, the draw mode's depth and the frame.
#include "frontend/fer.h"
#include "frontend/prim.h"

#include "../nulldriver.h"
#include "../tempdir.h"
#include "cmn/asyncfile.h"
#include "cmn/blit.h"
#include "cmn/config.h"
#include "cmn/filesys.h"
#include "cmn/fm.h"
#include "cmn/font.h"
#include "cmn/texpage.h"
#include "cmn/window.h"
#include "pc/file.h"
#include "shell/datapath.h"
#include "tools/common/fontsrc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Draws through PRIM and FER on the null driver and checks the recorded calls: how many there are,
// their vertex indices, and the positions, colours and depths of their vertices. The Prim fixture
// brings up configuration, driver, viewport and primitives; Fer adds the file system, small
// generated fonts and the renderer. draws() empties the record as it reads it, so each check sees
// the calls made since the previous one. Origin, draw mode, colours and font names outlive a test
// and are put back by hand.
float bitsFloat(uint32_t b)
{
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}

class Prim : public ::testing::Test {
protected:
    // Working memory handed to CONFIG_init. As a member it outlives the CONFIG_shutdown in
    // TearDown.
    std::vector<uint8_t> configBlock = std::vector<uint8_t>(1 << 16);
    void SetUp() override
    {
        // Drops a configuration that may still be up before this fixture supplies its own block.
        CONFIG_shutdown();
        ASSERT_EQ(CONFIG_init(200, configBlock.data(), (int)configBlock.size()), 1);
        ASSERT_EQ(KARVEN_setdriver(("!" + nullDriverPath()).c_str()), 1);
        KARVEN_setscreensize(640, 480, 32);
        CLIP_setviewport(0, 0, 640, 480, 1.0f, 1.0f / 65535);
        PRIM_init();
        // Throws away the calls made during setup, so that a test counts just its own.
        nullRecord();
    }
    void TearDown() override
    {
        KARVEN_setdriver(nullptr);
        CONFIG_shutdown();
    }
    // Reading consumes the record: a second call with no drawing between gives an empty vector.
    std::vector<NullDraw> draws() { return nullDraws(nullRecord()); }
};

TEST_F(Prim, SectorsByMask)
{
    PrimPoint p[40];
    // Mask bits name quadrants: 1 upper right, 2 upper left, 4 lower left, 8 lower right. So 3 is
    // the upper half and 9 the right half. The point array needs room for two full fans, 34
    // points.
    int starts[2], counts[2];
    // The upper half of a 9 x 5 box: one dome of 17 points about (x + 5, y + 5).
    ASSERT_EQ(PRIM_roundBoxFans(3, 100, 50, 9, 5, p, starts, counts), 1);
    // The hub and two quadrants of 8 arc points each: 1 + 8 + 8.
    EXPECT_EQ(counts[0], 17);
    EXPECT_EQ(p[0].x, 105);
    EXPECT_EQ(p[0].y, 55);
    // From the right end (radius 5) over the top to the left end: offsets
    // round by adding 0.5 and truncating, so negative ones come out a pixel
    // short.
    EXPECT_EQ(p[1].x, 110);
    EXPECT_EQ(p[1].y, 55);
    // The top of the dome: the offset -5 plus 0.5 truncates to -4, so y is 55 - 4 = 51. At the
    // right end, +5 plus 0.5 truncates to 5, and x is the full 110.
    EXPECT_EQ(p[8].x, 105);
    EXPECT_EQ(p[8].y, 51);
    EXPECT_EQ(p[16].x, 101);
    EXPECT_EQ(p[16].y, 55);
    for (int i = 1; i < 17; i++)
        EXPECT_LE(p[i].y, 55) << i;

    EXPECT_EQ(PRIM_roundBoxFans(0, 100, 50, 9, 5, p, starts, counts), 0);
    // The right half: the lower-right arc runs into the upper-right one, one fan.
    ASSERT_EQ(PRIM_roundBoxFans(9, 0, 0, 10, 10, p, starts, counts), 1);
    // The hub is at y 5 with radius 5. The arc starts at the bottom, 5 + 5 = 10, and ends at the
    // top, where the offset -5 comes out as -4 and gives 1.
    EXPECT_EQ(p[1].x, 0);
    EXPECT_EQ(p[1].y, 10);
    EXPECT_EQ(p[16].x, 0);
    EXPECT_EQ(p[16].y, 1);
    // Three or four quadrants: two fans, each within the fan's 17 points.
    ASSERT_EQ(PRIM_roundBoxFans(15, 0, 0, 20, 20, p, starts, counts), 2);
    EXPECT_EQ(counts[0], 17);
    EXPECT_EQ(counts[1], 17);
    ASSERT_EQ(PRIM_roundBoxFans(7, 0, 0, 20, 20, p, starts, counts), 2);
    // Mask 7 leaves out the lower right: one half of 17 points and one quadrant of 1 + 8. The sum
    // is compared, so either fan may come first.
    EXPECT_EQ(counts[0] + counts[1], 17 + 9);
    // Two quadrants that do not touch: each its own fan, nothing between.
    ASSERT_EQ(PRIM_roundBoxFans(5, 0, 0, 20, 20, p, starts, counts), 2);
    // Mask 5 is upper right and lower left. Joined in one fan, the triangles would also cover the
    // space between them.
    EXPECT_EQ(counts[0], 9);
    EXPECT_EQ(counts[1], 9);

    // All 8 points are still written for an unknown quadrant, so the caller's array holds no stale
    // values.
    PRIM_cornerPoints(p, 6, 7, 8, 10, 10);
    for (int i = 0; i < 8; i++)
        EXPECT_TRUE(p[i].x == 7 && p[i].y == 8) << "not a quadrant: the centre";
}

TEST_F(Prim, FansDrawTrianglesFromTheHub)
{
    PRIM_fillRoundBox(3, 100, 50, 9, 5, 0x80FF0000u);
    std::vector<NullDraw> d = draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].name, "drawtrimesh");
    // A fan of 17 points makes 17 - 2 = 15 triangles, each from the hub to two neighbouring arc
    // points: 0 1 2, then 0 2 3.
    EXPECT_EQ(d[0].count, 15);
    ASSERT_GE(d[0].numbers.size(), 6u);
    EXPECT_EQ(d[0].numbers[0], 0u);
    EXPECT_EQ(d[0].numbers[1], 1u);
    EXPECT_EQ(d[0].numbers[2], 2u);
    EXPECT_EQ(d[0].numbers[5], 3u);
    EXPECT_EQ(d[0].vertices[0].colour, 0x80FF0000u);
    EXPECT_EQ(d[0].vertices[0].z, 0.0f);
    EXPECT_EQ(d[0].vertices[0].rhw, 1.0f);

    // An empty mask has no fans, and two points make no triangle, so neither call reaches the
    // driver.
    PRIM_fillRoundBox(0, 100, 50, 9, 5, 0xFFFFFFFFu);
    PrimPoint two[2] = {{0, 0}, {5, 5}};
    PRIM_drawFan(2, two, 0xFFFFFFFFu);
    EXPECT_TRUE(draws().empty());
    PRIM_fillRoundBox(15, 10, 10, 40, 40, 0xFFFFFFFFu);
    EXPECT_EQ(draws().size(), 2u);
}

TEST_F(Prim, QuadsTexturedFlippedAndOutlined)
{
    // Both records are zeroed and get just the sizes and the place in the page that the texture
    // coordinates are computed from.
    TexPage page{};
    page.width = 256;
    page.height = 128;
    TexSlot slot{};
    slot.page = &page;
    slot.u = 16;
    slot.v = 8;
    slot.width = 32;
    slot.height = 16;
    const uint32_t clear[4] = {0x00FFFFFFu, 0x00FFFFFFu, 0x00FFFFFFu, 0x00FFFFFFu};
    PRIM_drawQuad(&slot, 10, 10, 32, 16, clear, 1, 0);
    EXPECT_TRUE(draws().empty()) << "four zero alphas draw nothing, even textured";

    // Coordinates lie half a texel inside the slot, so that filtering does not pick up its
    // neighbours. Across, 16 + 0.5 = 16.5 to 16 + 32 - 0.5 = 47.5 out of 256; down, 8.5 to 23.5
    // out of 128.
    const float u0 = 16.5f / 256, u1 = 47.5f / 256, v0 = 8.5f / 128, v1 = 23.5f / 128;
    PRIM_drawQuad(&slot, 10, 20, 32, 16, nullptr, 1, 0);
    std::vector<NullDraw> d = draws();
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].vertices.size(), 4u);
    const ClipVertex *v = d[0].vertices.data();
    EXPECT_FLOAT_EQ(v[0].x, 10);
    EXPECT_FLOAT_EQ(v[0].y, 20);
    EXPECT_FLOAT_EQ(v[2].x, 42);
    EXPECT_FLOAT_EQ(v[2].y, 36);
    EXPECT_FLOAT_EQ(v[0].u, u0);
    EXPECT_FLOAT_EQ(v[0].v, v0);
    EXPECT_FLOAT_EQ(v[2].u, u1);
    EXPECT_FLOAT_EQ(v[2].v, v1);
    // Null colours mean opaque white at all four corners.
    EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(v[0].z, bitsFloat(0x3F7FFF00u));

    // Flags 3: the picture turned half a turn.
    PRIM_drawQuad(&slot, 10, 20, 32, 16, nullptr, 1, 3);
    d = draws();
    ASSERT_EQ(d.size(), 1u);
    // Taken again because assigning d replaced the vector the old pointer led into.
    v = d[0].vertices.data();
    // The positions stay and the coordinates of opposite corners change places: vertex 0 now has
    // the bottom right of the picture.
    EXPECT_FLOAT_EQ(v[0].u, u1);
    EXPECT_FLOAT_EQ(v[0].v, v1);
    EXPECT_FLOAT_EQ(v[2].u, u0);
    EXPECT_FLOAT_EQ(v[2].v, v0);

    // Mode 0: the outline, four segments back to the first corner.
    const uint32_t c[4] = {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u};
    PRIM_drawQuad(nullptr, 5, 6, 7, 8, c, 0, 0);
    d = draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].name, "drawlinestrip");
    // The count is in segments, one less than the five indices; the repeated 0 closes the outline.
    EXPECT_EQ(d[0].count, 4);
    EXPECT_EQ(d[0].numbers, (std::vector<unsigned>{0, 1, 2, 3, 0}));
    EXPECT_EQ(d[0].vertices[3].colour, 0xFF000004u);
    // The corners run clockwise from the top left: vertex 1 is on the right at 5 + 7 = 12, vertex
    // 3 at the bottom at 6 + 8 = 14.
    EXPECT_FLOAT_EQ(d[0].vertices[1].x, 12);
    EXPECT_FLOAT_EQ(d[0].vertices[3].y, 14);
}

TEST_F(Prim, GradientRectPlotsBetweenTheCorners)
{
    WindowRec *w = WINDOW_create(64, 32, 32, 0);
    ASSERT_NE(w, nullptr);
    WINDOW_set(w);
    WINDOW_clear(0);
    // Narrower than the window, so that a pixel past the clip can still be read back.
    PRIM_setClip(0, 0, 40, 32);
    // Black on the left, white on the right: the pixel at column i of 32 is
    // i / 32 of the way.
    PRIM_gradientRect(0, 0, 32, 4, 0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF000000u);
    EXPECT_EQ(WINDOW_pixeltoargb(WINDOW_getpixel(0, 0)) & 0xFFFFFF, 0u);
    // Halfway across: 255 * 16 / 32 = 127.5, cut to 127. The mask keeps one channel, as black to
    // white changes all three alike.
    EXPECT_EQ(WINDOW_pixeltoargb(WINDOW_getpixel(16, 2)) & 0xFF, 127u);
    // Spans columns 30 to 49 and is cut at 40, so column 39 is the last one drawn.
    PRIM_gradientRect(30, 10, 20, 2, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
    EXPECT_EQ(WINDOW_pixeltoargb(WINDOW_getpixel(39, 10)) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(WINDOW_pixeltoargb(WINDOW_getpixel(40, 10)) & 0xFFFFFF, 0u) << "outside the clip";
    // The window is deselected before it is destroyed, so nothing is left drawing into freed
    // memory.
    WINDOW_set(nullptr);
    WINDOW_kill(w);
}

// ---------------------------------------------------------------- renderer

std::string fontFile(int advance)
{
    FontSource s;
    s.codes = 16;
    s.ascent = 10;
    FontSourceGlyph g;
    g.code = 'A';
    g.width = 6;
    g.height = 8;
    g.advance = advance;
    // One value for each of the 6 x 8 = 48 texels. The fonts differ in advance alone, so a
    // measured width tells which one is in use.
    g.texels.assign(48, 15);
    s.glyphs.push_back(g);
    std::string error;
    // The glyphs are placed before the source is turned into bytes.
    FONTSRC_place(s, error);
    std::vector<uint8_t> bytes = FONTSRC_write(s);
    // Built from iterators, so zero bytes inside the font file do not end the string.
    return std::string(bytes.begin(), bytes.end());
}

class Fer : public Prim {
protected:
    TempDir install;
    char cwd[FILE_DIRECTORYSIZE];
    void SetUp() override
    {
        Prim::SetUp();
        // Remembers the working directory; TearDown returns to it so that later tests and the
        // removal of the temporary folder are not affected.
        FILESYS_getdirectory(cwd);
        ASSERT_EQ(FILESYS_init(0, 0, 0), 1);
        ASYNCFILE_init(8, 0);
        // English fonts exist for slots 0 and 2 alone. Slot 1 has no name, and big.ffn is used
        // when a test assigns it.
        install.write("data/feart/engfont0.ffn", fontFile(7));
        install.write("data/feart/engfont2.ffn", fontFile(9));
        install.write("data/feart/big.ffn", fontFile(12));
        CONFIG_settext("LANGUAGE", "English");
        CONFIG_settext("CD DRIVE", (install.path + "/").c_str());
        CONFIG_settext("INSTALL DIR", install.path.c_str());
        // Reads the paths from the configuration, so it comes after the three settings above.
        DATAPATH_init();
        FM_forgetOffsets();
        FM_init(5, 25, FM_TARGET_DRIVER);
        FER_setBEMode(0);
        FER_init();
        // The base fixture emptied the record too, but the font and renderer setup since then may
        // have added calls.
        nullRecord();
    }
    void TearDown() override
    {
        FER_purge();
        // Origin and draw mode are global to the renderer and would shift the next test's drawing.
        FER_setOrigin(0, 0);
        FER_setDrawMode(0);
        FONT_setdriver(nullptr);
        FM_forgetOffsets();
        // Undoes FER_setFontName, whose change would otherwise reach the following tests.
        FER_defaultFontTable();
        ASYNCFILE_shutdown();
        FILESYS_shutdown();
        FILESYS_setdirectory(cwd);
        Prim::TearDown();
    }
};

TEST_F(Fer, FontSlotsByLanguageAndEnd)
{
    EXPECT_STREQ(FER_getFontName(0, 0, 0), "engfont0.ffn");
    EXPECT_STREQ(FER_getFontName(1, 9, 2), "grkfont2.ffn");
    EXPECT_EQ(FER_getFontName(0, 0, 1), nullptr);
    // A negative language leaves the four own-script languages alone, and
    // only the current half changes.
    FER_setFontName(-1, 3, "big.ffn");
    // Languages 0 to 8 and 13 take the new name; 9 to 12 keep their own empty slot.
    for (int l = 0; l < FER_LANGUAGES; l++)
        EXPECT_EQ(FER_getFontName(0, l, 3) != nullptr, l < 9 || l == 13) << l;
    EXPECT_EQ(FER_getFontName(1, 0, 3), nullptr);

    FER_loadFonts(0);
    EXPECT_GE(FER_getFontId(0), 0);
    // A slot without a file name gets no font and reports -1, while slot 3 now loads big.ffn.
    EXPECT_EQ(FER_getFontId(1), -1);
    EXPECT_GE(FER_getFontId(3), 0);
    FER_setFont(7);
    EXPECT_EQ(FER_getFont(), 3);
    FER_setFont(1);
    EXPECT_EQ(FER_getFont(), 0) << "an empty slot selects slot 0";
    FER_setFont(2);
    float w0 = 0, w2 = 0;
    FER_measureText(u"AA", nullptr, nullptr, &w2, nullptr);
    FER_setFont(0);
    FER_measureText(u"AA", nullptr, nullptr, &w0, nullptr);
    // The advances are 9 in slot 2 and 7 in slot 0, and the text is the same.
    EXPECT_GT(w2, w0) << "slot 2's font is the wider";
    EXPECT_EQ(FER_measureText(u"AA"), (int)w0);
    float l = 1, t = 1, w = 1, h = 1;
    // Starts from 1 so that the zeros below show all four values were written for empty text.
    FER_measureText(u"", &l, &t, &w, &h);
    EXPECT_EQ(l + t + w + h, 0.0f);

    FER_unloadFonts();
    FER_setFont(2);
    EXPECT_EQ(FER_getFont(), 0) << "unloaded fonts leave slot 0";
}

TEST_F(Fer, ColoursOriginAndOffsets)
{
    // Kept so that the entry can be put back below; the colour table is shared and TearDown does
    // not reset it.
    const uint32_t before = *FER_getColourEntry(12);
    // The table holds entries 0 to 15. An index past it is still returned, but nothing is stored
    // and the getter gives null.
    EXPECT_EQ(FER_setColourEntry(16, 1, 2, 3, 4), 16);
    EXPECT_EQ(FER_getColourEntry(16), nullptr);
    EXPECT_EQ(FER_setColourEntry(12, 0x80, 0x10, 0x20, 0x30), 12);
    EXPECT_EQ(*FER_getColourEntry(12), 0x80102030u);
    EXPECT_EQ(*FER_getColourEntry(8), 0xFFFAB700u);
    FER_setColourEntry(12, before >> 24, (before >> 16) & 0xFF, (before >> 8) & 0xFF, before & 0xFF);
    EXPECT_EQ(FER_getState()->colour, 0xFFFF);

    FER_setOrigin(10.7f, -3.2f);
    float x, y;
    FER_getOrigin(&x, &y);
    EXPECT_EQ(x, 10.0f);
    // The origin is cut towards zero: -3.2 becomes -3, where rounding down would give -4.
    EXPECT_EQ(y, -3.0f);

    const struct {
        int height, offset;
    } offsets[] = {{600, 120}, {400, -32}, {480, 0}, {768, 288}, {240, 0}};
    // From 480 up the offset is the height above 480: 600 gives 120, 768 gives 288. Smaller
    // screens do not follow that: 400 gives -32 and 240 gives 0.
    for (const auto &o : offsets) {
        KARVEN_setscreensize(640, o.height, 32);
        EXPECT_EQ(FER_getYOffset(), o.offset) << o.height;
    }
}

TEST_F(Fer, TextAtTheRoundedOrigin)
{
    FER_loadFonts(0);
    FER_setFont(0);
    EXPECT_EQ(FER_drawText(u"", 5, 5), 0);
    EXPECT_EQ(FER_drawText(nullptr, 5, 5), 0);
    EXPECT_TRUE(draws().empty());
    FER_setColour(8);
    FER_setColour(16); // indices from data past the table keep the colour
    // Cut to 16 bits this would be 1, a valid entry. The colour stays 8, so the full value is what
    // gets tested.
    FER_setColour(0x10001);
    EXPECT_EQ(FER_getState()->colour, 8);
    FER_setOrigin(100, 50);
    EXPECT_GT(FER_drawText(u"A", 10.4f, 20.6f), 0);
    std::vector<NullDraw> d = draws();
    ASSERT_FALSE(d.empty());
    EXPECT_FLOAT_EQ(d[0].vertices[0].x, 110);
    // The sum is rounded to the nearest pixel: 50 + 20.6 = 70.6 gives 71, and 100 + 10.4 gives
    // 110. The origin itself, by contrast, is truncated when set.
    EXPECT_FLOAT_EQ(d[0].vertices[0].y, 71);
    EXPECT_EQ(d[0].vertices[0].colour, 0xFFFAB700u);
}

TEST_F(Fer, QuadsAtTheDrawModesDepth)
{
    FER_setOrigin(20, 10);
    const struct {
        int mode;
        float z, rhw;
    } modes[] = {{0, bitsFloat(0x3F7FFF00u), bitsFloat(0x37800080u)},
                 {1, bitsFloat(0x3EFFFF00u), bitsFloat(0x37000080u)},
                 {2, 0.0f, 1.0f}};
    // Mode 1 has half the depth and half the rhw of mode 0. Mode 2 uses the plain 0 and 1 that
    // PRIM's fans also use. The bit patterns are compared exactly, without a tolerance.
    for (const auto &m : modes) {
        FER_setDrawMode(m.mode);
        FER_fillRect(1, 2, 30, 40, 0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u);
        std::vector<NullDraw> d = draws();
        ASSERT_EQ(d.size(), 1u) << m.mode;
        const ClipVertex *v = d[0].vertices.data();
        EXPECT_EQ(v[0].z, m.z);
        EXPECT_EQ(v[0].rhw, m.rhw);
        // (x, y), (x, y + h), (x + w, y + h), (x + w, y) with their corners' colours.
        EXPECT_FLOAT_EQ(v[0].x, 21);
        EXPECT_FLOAT_EQ(v[0].y, 12);
        EXPECT_EQ(v[0].colour, 0xFF000001u);
        EXPECT_FLOAT_EQ(v[1].y, 52);
        // Colours are passed clockwise from the top left, but the vertices go down the left side
        // first, so vertex 1 carries the fourth colour and vertex 3 the second.
        EXPECT_EQ(v[1].colour, 0xFF000004u);
        EXPECT_FLOAT_EQ(v[2].x, 51);
        EXPECT_EQ(v[2].colour, 0xFF000003u);
        EXPECT_EQ(v[3].colour, 0xFF000002u);
    }
    EXPECT_EQ(KARVEN_getstate(KARVEN_STATE_BLEND), 2);

    FER_setDrawMode(0);
    FER_drawFrame(0, 0, 9, 4, 0xFFFFFFFFu);
    std::vector<NullDraw> d = draws();
    // One filled strip for each side of the frame.
    ASSERT_EQ(d.size(), 4u);
    // The top row covers x 20..30 (both ends inclusive), the right column y 10..15.
    EXPECT_FLOAT_EQ(d[0].vertices[0].x, 20);
    EXPECT_FLOAT_EQ(d[0].vertices[2].x, 30);
    // Each strip is one pixel thick: the top one ends at y 10 + 1, and the right one starts at x
    // 20 + 9 = 29.
    EXPECT_FLOAT_EQ(d[0].vertices[2].y, 11);
    EXPECT_FLOAT_EQ(d[1].vertices[0].x, 29);
    EXPECT_FLOAT_EQ(d[1].vertices[2].y, 15);

    // Sectors fade with the render state.
    FER_setFade(0.5f);
    const uint32_t c[2] = {0xC8112233u, 0};
    FER_fillRoundBox(15, 0, 0, 20, 20, c);
    d = draws();
    ASSERT_EQ(d.size(), 2u);
    // Alpha 0xC8 is 200, and half of it is 100, or 0x64; red, green and blue are left alone.
    EXPECT_EQ(d[0].vertices[0].colour, 0x64112233u);
    EXPECT_FLOAT_EQ(d[0].vertices[0].x, 30) << "the origin is added";
}

TEST_F(Fer, ClipRectAndFrameBrackets)
{
    // The clip is given in the page's own places: it moves with the origin, as everything drawn does.
    FER_setOrigin(8, 4);
    FER_setClipRect(10, 20, 110, 70);
    const ClipBounds *b = CLIP_bounds();
    EXPECT_EQ(b->left, 18);
    EXPECT_EQ(b->top, 24);
    // The right and bottom bounds are inclusive: 110 + 8 - 1 = 117 and 70 + 4 - 1 = 73.
    EXPECT_EQ(b->right, 117);
    EXPECT_EQ(b->bottom, 73);
    float x1, y1, x2, y2;
    FER_getClipRect(&x1, &y1, &x2, &y2);
    // The rectangle comes back as it was given, without the origin or the inclusive edge.
    EXPECT_EQ(x2, 110);
    FER_resetClipRect();
    EXPECT_EQ(CLIP_bounds()->right, 640);

    FER_beginFrame();
    FER_endFrame();
    // Read once and kept, since reading empties the record and three calls are looked for in it.
    const std::string r = nullRecord();
    EXPECT_TRUE(contains(r, "window(2)")) << r;
    EXPECT_TRUE(contains(r, "clearwindow")) << r;
    EXPECT_TRUE(contains(r, "pageflip")) << r;
}

} // namespace
