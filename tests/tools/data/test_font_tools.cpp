// mkfont: the fonts it writes are accepted with their glyphs and kerning as
// the source gives them; the front end's fonts list; the built-in font's
// C++ source is what the tool makes of its text; bad sources are refused.
#include "../../tempdir.h"
#include "cmn/font.h"
#include "cmn/shape.h"
#include "tools/common/fontsrc.h"
#include "tools/common/toolfile.h"
#include "../toolrun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs mkfont by its command line and checks the result by loading it with the FONT_ functions. In
// the first test kSource goes two ways: mkfont turns it into a .ffn file, FONTSRC_parse turns the
// same text into a FontSource, and the two are compared glyph by glyph and texel by texel. The
// other tests take fonts from the build tree, the built-in font from memory, and short faulty
// sources. The driver given to FONT_setdriver is state shared between the tests, and it is set
// before fonts are created.
const char *kSource = "# a small font\n"
                      "version 200\ncodes 16\npalette 3\nascent 7\ndescent 2\norigin 1 -1\n"
                      "kern 66 65 -1\nkern 65 86 -2\n"
                      "glyph 32 advance 3\nend\n"
                      "glyph 65 advance 5 yoffset 1\n.##.\n#..#\n####\n#..#\nend\n"
                      "glyph 86 advance 5 xoffset -1\n#..#\n#..#\n1ff1\n.##.\nend\n"
                      "glyph 233 advance 4\n.#.\n#f#\n.#.\nend\n";

// The source holds some odd cases: glyph 32 has no rows, so the texel loops do not run for it;
// code 66 has kerning but no glyph; offsets go below zero.
TEST(FontTools, WrittenFontsRoundTrip)
{
    TempDir dir;
    dir.write("small.txt", kSource);
    ToolRun r = runTool("mkfont", dir / "small.txt" + " " + dir / "small.ffn");
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<uint8_t> data;
    ASSERT_TRUE(TOOL_readFile(dir / "small.ffn", data));
    FontSource src;
    std::string error;
    ASSERT_TRUE(FONTSRC_parse(kSource, src, error)) << error;
    FONT_setdriver(&FONT_swdriver);
    FontRec *f = FONT_create(data.data(), data.size());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(FONT_getstate(f, FONT_STATE_CODEKIND), 1u);
    EXPECT_EQ(FONT_getstate(f, FONT_STATE_PALETTEKIND), 3u);
    // With equal counts, finding each source code below also shows that the file has no glyph
    // beyond the four of the source.
    ASSERT_EQ(f->glyphCount, static_cast<int>(src.glyphs.size()));
    const uint8_t *pixels = reinterpret_cast<const uint8_t *>(f->image) + 16;
    // Two texels share a byte and an odd width rounds up: 5 texels take 3 bytes a row.
    int pitch = (f->image->width + 1) / 2;
    for (const FontSourceGlyph &s : src.glyphs) {
        const FontGlyph *g = FONT_findglyph(f, s.code);
        ASSERT_NE(g, nullptr) << s.code;
        EXPECT_EQ(g->width, s.width) << s.code;
        EXPECT_EQ(g->height, s.height) << s.code;
        EXPECT_EQ(g->advance, s.advance) << s.code;
        EXPECT_EQ(g->xoffset, s.xoffset) << s.code;
        EXPECT_EQ(g->yoffset, s.yoffset) << s.code;
        for (int y = 0; y < g->height; y++) {
            for (int x = 0; x < g->width; x++) {
                int px = g->x + x;
                uint8_t b = pixels[(g->y + y) * pitch + px / 2];
                // The even texel of a pair is the high half of its byte: px 4 is byte 2 >> 4, px 5
                // is byte 2 & 15. The parsed source keeps one texel an element, row after row.
                EXPECT_EQ(px & 1 ? b & 15 : b >> 4, s.texels[static_cast<size_t>(y) * s.width + x]) << s.code;
            }
        }
    }
    EXPECT_EQ(FONT_kern(f, 66, 65), -1);
    EXPECT_EQ(FONT_kern(f, 65, 86), -2);
    EXPECT_EQ(f->ascent, 5); // from A: height 4 + y offset 1
    FONT_free(f);

    r = runTool("mkfont", "--list " + dir / "small.ffn");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("version 200, 4 glyphs, 16-bit codes, palette kind 3"), std::string::npos) << r.out;
    // The pairs are listed in code order, though the source names 66 65 first.
    EXPECT_NE(r.out.find("2 kerning pairs\n  65 86 -2\n  66 65 -1\n"), std::string::npos) << r.out;
}

TEST(FontTools, TheFrontEndFontsAndTheBuiltInFont)
{
    for (const char *name : {"engfont0.ffn", "engfont2.ffn", "engfont3.ffn"}) {
        std::string path = std::string(KAVO_BUILD_DIR) + "/data/feart/" + name;
        ToolRun r = runTool("mkfont", "--list " + path);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("191 glyphs, 16-bit codes"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("   233 "), std::string::npos); // an accented letter
        // The leading space lets a count such as 120 pass, which also ends in 0.
        EXPECT_EQ(r.out.find(" 0 kerning pairs"), std::string::npos);
        // The drivers take the image in square bands as wide as it is: no
        // glyph may cross from one into the next (the large font's last
        // letters, u with its marks among them, once did).
        std::vector<uint8_t> data;
        ASSERT_TRUE(TOOL_readFile(path, data));
        FONT_setdriver(&FONT_swdriver);
        FontRec *f = FONT_create(data.data(), data.size());
        ASSERT_NE(f, nullptr);
        const int band = f->image->width;
        for (int i = 0; i < f->glyphCount; i++) {
            const FontGlyph &g = f->glyphs[i];
            // An empty glyph has no last row: with y 128, height 0 and a band of 128, the check
            // below would compare 1 with 0.
            if (g.height > 0) {
                // In a band of 128, y 120 with height 8 ends on row 127, still band 0; height 9
                // would reach row 128, band 1.
                EXPECT_EQ(g.y / band, (g.y + g.height - 1) / band) << name << " glyph " << i;
            }
        }
        FONT_free(f);
    }
    // The committed C++ source is the tool's output for the built-in text.
    TempDir dir;
    ToolRun r = runTool("mkfont", "--cpp FONT_builtindata " + std::string(KAVO_SOURCE_DIR) +
                                      "/datasrc/fonts/builtin.txt " + dir / "fontdata.cpp");
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<uint8_t> made, committed;
    ASSERT_TRUE(TOOL_readFile(dir / "fontdata.cpp", made));
    ASSERT_TRUE(TOOL_readFile(std::string(KAVO_SOURCE_DIR) + "/cmn/fontdata.cpp", committed));
    // The match is byte for byte, so an edit of builtin.txt or a change in how --cpp prints needs
    // the committed file made again.
    EXPECT_TRUE(made == committed) << "run mkfont --cpp again for cmn/fontdata.cpp";
    FontRec *f = FONT_create(FONT_builtindata, FONT_builtinsize);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->glyphCount, 111);
    EXPECT_EQ(f->image->width, 128);
    EXPECT_EQ(f->image->height, 91);
    EXPECT_EQ(FONT_findglyph(f, 142)->advance, 8);
    FONT_free(f);
}

TEST(FontTools, BadSourcesAreRefused)
{
    TempDir dir;
    const struct {
        const char *text, *message;
    } cases[] = {
        {"glyph 65\n##\n#\nend\n", "line 3: a glyph row of another width"},
        {"glyph 65\n#x\nend\n", "line 2: unknown texel 'x'"},
        {"glyph 65\n##\n", "a glyph without \"end\""},
        {"codes 12\n", "line 1: codes are 8 or 16"},
        {"image 8 8\nglyph 65 at 7 0\n##\nend\n", "glyph 65 lies outside the image"},
    };
    for (const auto &c : cases) {
        dir.write("bad.txt", c.text);
        ToolRun r = runTool("mkfont", dir / "bad.txt" + " " + dir / "bad.ffn");
        EXPECT_EQ(r.status, 1) << c.text;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    }
    EXPECT_EQ(runTool("mkfont", "--ttf /nonexistent.ttf --size 12 " + dir / "x.ffn").status, 1);
    EXPECT_EQ(runTool("mkfont", "--help").status, 0);
}

} // namespace
