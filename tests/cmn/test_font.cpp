// Bitmap fonts: the checks of font data, layout (line feeds, scale, slant,
// kerning, spaces, tabs, the other case), clipping, palettes, states, the
// DTEX driver's bands on the null driver and the software driver into
// memory windows.
#include "cmn/font.h"

#include "../nulldriver.h"
#include "cmn/abort.h"
#include "cmn/blit.h"
#include "cmn/bytes.h"
#include "cmn/clip.h"
#include "cmn/dtex.h"
#include "cmn/shape.h"
#include "cmn/window.h"
#include "shapefixture.h"
#include "tools/common/fontsrc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Everything the abort path was given since the test began, joined.
std::string aborted()
{
    std::string all;
    for (const std::string &a : shapefix::aborts())
        all += a;
    return all;
}

FontSourceGlyph glyph(int code, int w, int h, int advance, int xoffset = 0, int yoffset = 0, int level = 15)
{
    FontSourceGlyph g;
    g.code = code;
    g.width = w;
    g.height = h;
    g.advance = advance;
    g.xoffset = xoffset;
    g.yoffset = yoffset;
    g.texels.assign(static_cast<size_t>(w) * h, static_cast<uint8_t>(level));
    return g;
}

// A, B, C, E, space and 'x'; A to C are 7, 5 and 6 wide; "AB" kerns by -2.
FontSource source()
{
    FontSource s;
    s.ascent = 12;
    s.descent = 3;
    s.glyphs = {glyph(32, 0, 0, 4), glyph(65, 7, 9, 8, 0, 2), glyph(66, 5, 9, 6, 1, 2), glyph(67, 6, 9, 7, 0, 2),
                glyph(69, 6, 9, 7, 0, 2), glyph(120, 5, 6, 6, 0, 5)};
    s.kerning = {{65, 66, -2}};
    return s;
}

std::vector<uint8_t> build(FontSource s)
{
    std::string error;
    EXPECT_TRUE(FONTSRC_place(s, error)) << error;
    return FONTSRC_write(s);
}

class Font : public ::testing::Test {
protected:
    void SetUp() override
    {
        FONT_setdriver(&FONT_swdriver);
        shapefix::aborts().clear();
        ABORT_callback = shapefix::recordAbort;
    }
    void TearDown() override
    {
        for (FontRec *f : made)
            FONT_free(f);
        FONT_setdriver(nullptr);
        FONT_freebuffer();
        ABORT_install();
    }
    FontRec *make(const std::vector<uint8_t> &data)
    {
        keep.push_back(data);
        FontRec *f = FONT_create(keep.back().data(), keep.back().size());
        if (f)
            made.push_back(f);
        return f;
    }
    std::vector<ClipVertex> lay(FontRec *f, const char *text, float x = 100, float y = 50)
    {
        std::vector<ClipVertex> v(4 * std::strlen(text) + 4);
        v.resize(static_cast<size_t>(FONT_layout(f, v.data(), x, y, text, 0)));
        return v;
    }
    std::vector<std::vector<uint8_t>> keep{};
    std::vector<FontRec *> made;
};

TEST_F(Font, LineFeedScaleAndKerning)
{
    FontRec *f = make(build(source()));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ascent, 11); // from A: height 9 + y offset 2
    EXPECT_EQ(f->descent, 1);
    EXPECT_EQ(f->lineHeight, 15);
    // A, B (kerned by -2 after A, x offset 1), line feed, C at x0 one line lower.
    std::vector<ClipVertex> v = lay(f, "AB\nC");
    ASSERT_EQ(v.size(), 12u);
    EXPECT_FLOAT_EQ(v[0].x, 100);
    EXPECT_FLOAT_EQ(v[0].y, 52);
    EXPECT_FLOAT_EQ(v[4].x, 100 + 8 - 2 + 1);
    EXPECT_FLOAT_EQ(v[8].x, 100);
    EXPECT_FLOAT_EQ(v[8].y, 50 + 15 + 2);
    FONT_setstate(f, FONT_STATE_KERN, 0);
    EXPECT_FLOAT_EQ(lay(f, "AB")[4].x, 100 + 8 + 1);
    // x scale 2: the 7-wide A is 14 wide, the pen moves twice its advance.
    FONT_setstate(f, FONT_STATE_KERN, 1);
    FONT_setstatef(f, FONT_STATE_XSCALE, 2.0f);
    v = lay(f, "AC");
    EXPECT_FLOAT_EQ(v[1].x - v[0].x, 14);
    EXPECT_FLOAT_EQ(v[4].x, 100 + 16);
    // Kerning follows the text's previous character whatever it was.
    FONT_setstate(f, FONT_STATE_RESET, 0);
    EXPECT_FLOAT_EQ(lay(f, "AzB")[4].x, 100 + 8 + 1); // z has no glyph: no pair A-B
}

TEST_F(Font, SlantTexelsAndCorners)
{
    FontRec *f = make(build(source()));
    FONT_setstatef(f, FONT_STATE_SLANT, 0.5f);
    FONT_setstatef(f, FONT_STATE_UOFFSET, 0.25f);
    FONT_setstate(f, FONT_STATE_TOPRIGHT, 0xFF00FF00u);
    FONT_setstatef(f, FONT_STATE_Z, 0.5f);
    std::vector<ClipVertex> v = lay(f, "A", 0, 0);
    const FontGlyph *a = FONT_findglyph(f, 'A');
    // lean = (ascent - y offset) x slant = 4.5; bottom corners move back by s x h.
    EXPECT_FLOAT_EQ(v[0].x, 4.5f);
    EXPECT_FLOAT_EQ(v[1].x, 11.5f);
    EXPECT_FLOAT_EQ(v[2].x, 11.5f - 4.5f);
    EXPECT_FLOAT_EQ(v[3].x, 0.0f);
    EXPECT_FLOAT_EQ(v[0].u, a->x + 0.25f);
    EXPECT_FLOAT_EQ(v[2].u, a->x + 7.25f);
    EXPECT_FLOAT_EQ(v[2].v, a->y + 9.0f);
    EXPECT_EQ(v[1].colour, 0xFF00FF00u);
    EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(v[3].z, 0.5f);
    EXPECT_FLOAT_EQ(v[3].rhw, 1.0f);
}

TEST_F(Font, SpacesControlsTabsAndOtherCase)
{
    FontRec *f = make(build(source()));
    // A space without background alpha and a code below 32 advance by the space.
    std::vector<ClipVertex> v = lay(f, "A A\x01" "A");
    ASSERT_EQ(v.size(), 12u);
    EXPECT_FLOAT_EQ(v[4].x, 100 + 8 + 4);
    EXPECT_FLOAT_EQ(v[8].x, 100 + 8 + 4 + 8 + 4);
    FONT_setstate(f, FONT_STATE_BACKCOLOUR, 0x80000000u);
    EXPECT_EQ(lay(f, "A A").size(), 12u); // the space is a (0-wide) glyph now
    // Tabs: to the first stop right of the pen; none: no move.
    float stops[2] = {10, 30};
    FONT_settabs(f, 2, stops);
    v = lay(f, "A\tA\tA\tA");
    EXPECT_FLOAT_EQ(v[4].x, 110);
    EXPECT_FLOAT_EQ(v[8].x, 130);
    EXPECT_FLOAT_EQ(v[12].x, 138);
    // A missing lower-case letter draws its upper case; 'x' has its own.
    const FontGlyph *a = FONT_findglyph(f, 'a');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->code, 'A');
    EXPECT_EQ(FONT_findglyph(f, 'x')->code, 'x');
    EXPECT_EQ(FONT_findglyph(f, 'X')->code, 'x');
    EXPECT_EQ(FONT_findglyph(f, 'D'), nullptr);
    EXPECT_EQ(FONT_othercase(0xE9), 0xC9);
    EXPECT_EQ(FONT_othercase(0xF7), 0);
    // An empty text draws nothing and returns 0.
    EXPECT_EQ(FONT_drawtext8(f, 0, 0, ""), 0);
    EXPECT_EQ(FONT_drawtext16(f, 0, 0, u""), 0);
}

TEST_F(Font, DataIsChecked)
{
    std::vector<uint8_t> good = build(source());
    ASSERT_NE(make(good), nullptr);
    struct Case {
        const char *what;
        std::function<void(std::vector<uint8_t> &)> spoil;
    } cases[] = {
        {"header cut", [](std::vector<uint8_t> &d) { d.resize(20); }},
        {"glyph table past the end", [](std::vector<uint8_t> &d) { bytes::putLE32(&d[20], static_cast<uint32_t>(d.size() - 8)); }},
        {"glyph count too large", [](std::vector<uint8_t> &d) { bytes::putLE16(&d[10], 5000); }},
        {"kerning count too large", [](std::vector<uint8_t> &d) { bytes::putLE32(&d[bytes::getLE32(&d[24])], 1u << 30); }},
        {"image offset outside", [](std::vector<uint8_t> &d) { bytes::putLE32(&d[28], static_cast<uint32_t>(d.size())); }},
        {"image rows cut", [](std::vector<uint8_t> &d) { d.resize(d.size() - 40); }},
        {"image type unknown", [](std::vector<uint8_t> &d) { d[bytes::getLE32(&d[28])] = 0x78; }},
        {"glyph outside the image", [](std::vector<uint8_t> &d) { bytes::putLE16(&d[32 + 12 + 4], 250); }},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> bad = good;
        c.spoil(bad);
        EXPECT_EQ(FONT_create(bad.data(), bad.size()), nullptr) << c.what;
    }
    EXPECT_EQ(FONT_create(nullptr, 100), nullptr);
    // Shift-JIS goes to the abort path.
    std::vector<uint8_t> jis = good;
    jis[14] = 2;
    EXPECT_EQ(FONT_create(jis.data(), jis.size()), nullptr);
    EXPECT_EQ(aborted(), "FONT_create - Shiftjis fonts no longer supported, use Unicode\n");
}

TEST_F(Font, OldRecordsAndUnsortedKerning)
{
    FontSource s = source();
    s.version = 150;
    FontRec *old = make(build(s));
    ASSERT_NE(old, nullptr);
    EXPECT_TRUE(old->flags & FONT_FLAG_OWNGLYPHS);
    EXPECT_FALSE(old->flags & FONT_FLAG_KERN); // no kerning below version 200
    EXPECT_EQ(FONT_findglyph(old, 'B')->width, 5);
    EXPECT_EQ(FONT_findglyph(old, 'x')->yoffset, 5);
    // Pairs out of order are sorted (into a copy: the data stays as it was).
    s = source();
    s.kerning = {{67, 65, 3}, {65, 66, -2}, {65, 67, 1}};
    std::vector<uint8_t> data = build(s);
    uint32_t at = bytes::getLE32(&data[24]);
    bytes::putLE16(&data[at + 4], 67); // first pair swapped back out of order
    bytes::putLE16(&data[at + 6], 65);
    bytes::putLE32(&data[at + 8], 3);
    bytes::putLE16(&data[at + 20], 65);
    bytes::putLE16(&data[at + 22], 66);
    bytes::putLE32(&data[at + 24], static_cast<uint32_t>(-2));
    FontRec *f = make(data);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(FONT_kern(f, 65, 66), -2);
    EXPECT_EQ(FONT_kern(f, 67, 65), 3);
    EXPECT_EQ(FONT_kern(f, 65, 67), 1);
    EXPECT_EQ(FONT_kern(f, 66, 65), 0);
}

TEST_F(Font, StatesAndPalettes)
{
    FontRec *f = make(build(source()));
    f->flags &= ~FONT_FLAG_CHANGED;
    FONT_setstate(f, FONT_STATE_TEXTCOLOUR, 0xFFFFFFFFu); // the same: unchanged
    EXPECT_FALSE(f->flags & FONT_FLAG_CHANGED);
    FONT_setstate(f, FONT_STATE_OUTLINE2, 0xFF123456u);
    EXPECT_TRUE(f->flags & FONT_FLAG_CHANGED);
    FONT_setstate(f, FONT_STATE_XSCALE, 2);
    EXPECT_EQ(aborted(), "FONT_setstate - use FONT_setstatef for this state (2)\n");
    shapefix::aborts().clear();
    FONT_getstate(f, FONT_STATE_LINESPACING);
    EXPECT_EQ(aborted(), "FONT_getstate 0 use FONT_getstatef for this state (4)\n");
    FONT_setstatef(f, FONT_STATE_YSCALE, 2.0f);
    FONT_setstatef(f, FONT_STATE_LINESPACING, 41.0f); // 20.5 rounded
    EXPECT_EQ(f->lineHeight, 21);
    EXPECT_FLOAT_EQ(FONT_getstatef(f, FONT_STATE_LINESPACING), 42.0f);
    EXPECT_EQ(FONT_getstate(f, FONT_STATE_PALETTEKIND), 2u);
    EXPECT_EQ(FONT_getstate(f, FONT_STATE_CODEKIND), 0u);

    uint32_t p[16];
    FONT_setstate(f, FONT_STATE_TEXTCOLOUR, 0xFFFF0000u);
    FONT_makepalette(f, p); // kind 2 over no background: text RGB, alpha by level
    EXPECT_EQ(p[0], 0x00FF0000u);
    EXPECT_EQ(p[15], 0xFFFF0000u);
    EXPECT_EQ(p[5], 0x55FF0000u);
    FONT_setstate(f, FONT_STATE_BACKCOLOUR, 0xFF0000FFu);
    FONT_makepalette(f, p);
    EXPECT_EQ(p[0], 0xFF0000FFu);
    EXPECT_EQ(p[15], 0xFFFF0000u);
    EXPECT_EQ(FONT_mix(0xFF000000u, 1, 0x00FFFFFFu, 3), 0x3FBFBFBFu);

    FontSource s = source();
    s.palette = 3;
    FontRec *o = make(build(s));
    FONT_setstate(o, FONT_STATE_OUTLINE, 0xFF000000u);
    FONT_setstate(o, FONT_STATE_TEXTCOLOUR, 0xFFFFFFFFu);
    FONT_makepalette(o, p);
    EXPECT_EQ(p[0], 0u); // no background alpha
    EXPECT_EQ(p[1], 0xFF000000u);
    EXPECT_EQ(p[9], 0xFFFFFFFFu);
    EXPECT_EQ(p[10], FONT_mix(0xFFFFFFFFu, 4, 0xFF000000u, 1));
    EXPECT_EQ(p[14] | p[15], 0u);
    s.palette = 4;
    FontRec *t = make(build(s));
    FONT_setstate(t, FONT_STATE_OUTLINE2, 0xFF00FF00u);
    FONT_makepalette(t, p);
    EXPECT_EQ(p[0], 0x0000FF00u); // base: the second outline's RGB
    EXPECT_EQ(p[8], 0xFF00FF00u);
    EXPECT_EQ(p[15], FONT_mix(0xFF00FF00u, 0, 0xFFFFFFFFu, 7));
}

TEST_F(Font, ClippingCutsTexelsInProportion)
{
    FontRec *f = make(build(source()));
    FONT_setstatef(f, FONT_STATE_XSCALE, 2.0f);
    FONT_setclip(f, 0, 0, 108, 100);
    std::vector<ClipVertex> v = lay(f, "AAA", 100, 10);
    int quads = FONT_clipquads(f, v.data(), static_cast<int>(v.size()));
    // The first A (100..114) is cut at 108: 8 of 14 pixels, 4 of 7 texels;
    // the others lie wholly outside.
    ASSERT_EQ(quads, 1);
    EXPECT_EQ(FONT_indices()[0], 0u);
    EXPECT_FLOAT_EQ(v[1].x, 108);
    EXPECT_FLOAT_EQ(v[1].u - v[0].u, 4);
    EXPECT_FLOAT_EQ(v[2].u - v[3].u, 4);
    FONT_setstate(f, FONT_STATE_CLIP, 0);
    v = lay(f, "AAA", 100, 10);
    EXPECT_EQ(FONT_clipquads(f, v.data(), static_cast<int>(v.size())), 3);
    // The shared buffer grows to four entries a character.
    std::string longText(300, 'A');
    FONT_drawtext8(f, 0, 0, longText.c_str());
    EXPECT_GE(FONT_buffersize(), 1200);
}

TEST_F(Font, MeshesAndMeasuring)
{
    FontRec *f = make(build(source()));
    FontMesh *m = FONT_makemesh(f, 10, 20, "AB");
    ASSERT_NE(m, nullptr);
    float left, top, width, height;
    FONT_meshextent(m, &left, &top, &width, &height);
    EXPECT_FLOAT_EQ(left, 0);
    EXPECT_FLOAT_EQ(top, 0);
    EXPECT_FLOAT_EQ(width, 8 - 2 + 6);  // the final pen lies right of B's quad
    EXPECT_FLOAT_EQ(height, 11);        // B's bottom at y offset 2 + 9
    FONT_meshmove(m, 15, 20);
    FONT_meshcolour(m, FONT_STATE_CORNERS, 0xFF00FF00u);
    FONT_meshdepth(m, FONT_STATE_Z, 0.25f);
    WindowRec *w = WINDOW_create(64, 32, 32, 0);
    WINDOW_set(w);
    EXPECT_EQ(FONT_drawmesh(m), 1);
    EXPECT_FLOAT_EQ(m->vertices[0].x, 15);
    EXPECT_EQ(m->vertices[6].colour, 0xFF00FF00u);
    EXPECT_FLOAT_EQ(m->vertices[7].z, 0.25f);
    FONT_freemesh(m);
    FONT_measuretext16(f, u"AB", &left, &top, &width, &height);
    EXPECT_FLOAT_EQ(width, 12);
    FONT_measuretext16(f, u"", &left, &top, &width, &height);
    EXPECT_FLOAT_EQ(width, 0);
    EXPECT_EQ(FONT_drawmesh(nullptr), 0);
    EXPECT_EQ(aborted(), "FONT_drawmesh - NULL mesh\n");
    WINDOW_set(nullptr);
    WINDOW_kill(w);
}

// The software driver into memory windows of every depth: texel 0 stays
// transparent, and the fast path draws what the plotted path draws.
TEST_F(Font, SoftwareDriverDraws)
{
    FontSource s = source();
    s.glyphs[1].texels[0] = 0; // A's top-left texel transparent
    FontRec *f = make(build(s));
    FONT_setstate(f, FONT_STATE_TEXTCOLOUR, 0xFFFF0000u);
    for (int bits : {32, 16, 15}) {
        WindowRec *w = WINDOW_create(40, 20, bits, 0);
        ASSERT_NE(w, nullptr);
        WINDOW_set(w);
        WINDOW_clear(0);
        const uint32_t red = WINDOW_pixeltoargb(WINDOW_matchcolour(0xFFFF0000u)) & 0xFFFFFF;
        EXPECT_EQ(FONT_drawtext8(f, 2, 0, "A"), 1);
        EXPECT_EQ(WINDOW_pixeltoargb(WINDOW_getpixel(2, 2)) & 0xFFFFFF, 0u) << bits; // texel 0
        EXPECT_EQ(WINDOW_pixeltoargb(WINDOW_getpixel(3, 2)) & 0xFFFFFF, red) << bits;
        // Partly outside the window: drawn texel by texel, the same pixels.
        EXPECT_EQ(FONT_drawtext8(f, 36, 0, "A"), 1);
        EXPECT_EQ(WINDOW_pixeltoargb(WINDOW_getpixel(37, 2)) & 0xFFFFFF, red) << bits;
        EXPECT_EQ(WINDOW_pixeltoargb(WINDOW_getpixel(36, 2)) & 0xFFFFFF, 0u) << bits;
        WINDOW_set(nullptr);
        WINDOW_kill(w);
    }
    // No window with pixels: the abort path.
    WINDOW_set(nullptr);
    FONT_drawtext8(f, 0, 0, "A");
    EXPECT_NE(aborted().find("FONT_drawtext - Using software font driver"), std::string::npos);
}

class FontDtex : public Font {
protected:
    void SetUp() override
    {
        Font::SetUp();
        ASSERT_EQ(KARVEN_setdriver(("!" + nullDriverPath()).c_str()), 1);
        nullConfigure(nullptr);
        DTEX_reset();
        FONT_setdriver(&FONT_dtexdriver);
    }
    void TearDown() override
    {
        Font::TearDown();
        DTEX_reset();
        KARVEN_setdriver(nullptr);
    }
};

// A 128 x 300 glyph image: page width 128, bands of 128, 128 and 44 rows;
// quads go to the band of their first vertex, v relative to it.
TEST_F(FontDtex, BandsOfTallImages)
{
    EXPECT_EQ(FONT_dtexpagewidth(128), 128);
    EXPECT_EQ(FONT_dtexpagewidth(20), 32);
    EXPECT_EQ(FONT_dtexpagewidth(129), 256);
    EXPECT_EQ(FONT_dtexbands(128, 300), 3);
    FontSource s = source();
    s.imageWidth = 128;
    s.imageHeight = 300;
    s.glyphs[1].x = 0, s.glyphs[1].y = 0;    // A in band 0
    s.glyphs[2].x = 0, s.glyphs[2].y = 260;  // B in band 2 (44 rows from 256)
    FontRec *f = make(build(s));
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(FONT_tupdate(f), 1);
    int fonts = 0;
    DTEX_foreach([](const DTEX_info_rec *r, void *n) { *static_cast<int *>(n) += std::string(r->name) == "FONT" &&
                                                                           r->width == 128 && r->height == 128; },
                 &fonts);
    EXPECT_EQ(fonts, 3);
    DTEX_loadvram();
    nullRecord();
    EXPECT_EQ(FONT_drawtext8(f, 0, 0, "BA"), 1);
    std::vector<NullDraw> draws = nullDraws(nullRecord());
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].count, 1); // A from band 0
    EXPECT_FLOAT_EQ(draws[0].vertices[0].v, 0.0f);
    EXPECT_EQ(draws[1].count, 1); // B from band 2
    EXPECT_FLOAT_EQ(draws[1].vertices[0].v, 4.0f / 128.0f);
    EXPECT_FLOAT_EQ(draws[1].vertices[2].v, 13.0f / 128.0f);
    EXPECT_FLOAT_EQ(draws[1].vertices[1].u, 5.0f / 128.0f);
    // More than ten bands is refused.
    s.imageHeight = 1300;
    EXPECT_EQ(make(build(s)), nullptr);
    // A shape type the driver does not know aborts.
    EXPECT_EQ(FONT_dtexdriver.create(32, 32, 0x78), nullptr);
    EXPECT_EQ(aborted(), "FONT - Invalid shape type, font data not supported by DTEX font driver\n");
}

} // namespace
