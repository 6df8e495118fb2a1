// mkfsh and shapeview: every kind the source of data/test/kinds.fsh names
// loads, checks and expands to the pixels the source asks for; the lister
// names every kind and the viewer writes its sheet.
#include "../../tempdir.h"
#include "cmn/filesys.h"
#include "cmn/mem.h"
#include "cmn/shape.h"
#include "tools/common/shapesrc.h"
#include "tools/common/toolfile.h"
#include "../toolrun.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks shape files in two ways. Some tests load a file in this process and compare its pixels
// with values worked out from the source text or by hand; the others run mkfsh, shapeview and
// rendershot and look at status, printed text and the PNG written. Loading in process needs
// FILESYS_init first, and the loaded file goes back through MEM_free before FILESYS_shutdown. The
// source and the built file named here must match, shape for shape and in the same order.
const std::string kSource = std::string(KAVO_SOURCE_DIR) + "/datasrc/shapes/kinds.txt";
const std::string kBuilt = std::string(KAVO_BUILD_DIR) + "/data/test/kinds.fsh";

TEST(ShapeTools, EveryKindRoundTrips)
{
    std::vector<uint8_t> text;
    ASSERT_TRUE(TOOL_readFile(kSource, text));
    ShapeSourceFile src;
    std::string err;
    ASSERT_TRUE(SHAPESRC_parse(std::string(text.begin(), text.end()), src, err)) << err;
    ASSERT_EQ(FILESYS_init(0, 0, 0), 1);
    void *file = SHAPE_loadfileopt(kBuilt.c_str(), 0);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(SHAPE_count(file), (int)src.shapes.size());
    // The source's own directory, without a trailing slash, goes to levelPixels along with each
    // shape.
    std::string dir = kSource.substr(0, kSource.rfind('/'));
    for (size_t i = 0; i < src.shapes.size(); i++) {
        const ShapeSource &s = src.shapes[i];
        // A shape with a long name is looked up by it, and the next line demands the very pointer
        // its index gives, so name lookup and file order are checked together.
        ShapeHeader *shape = s.longName.empty() ? SHAPE_get(file, (int)i) : SHAPE_find(file, s.longName.c_str());
        ASSERT_EQ(shape, SHAPE_get(file, (int)i)) << s.name;
        EXPECT_EQ(shape->width, s.width) << s.name;
        EXPECT_EQ(shape->centreX, s.centreX) << s.name;
        EXPECT_EQ(SHAPE_posy(shape), s.posY) << s.name;
        // The result may be the shape itself or a new block; the end of the loop frees it only
        // when the pointers differ.
        ShapeHeader *plain = SHAPE_unpack(shape);
        ASSERT_NE(plain, nullptr) << s.name;
        EXPECT_FALSE(plain->type & SHAPE_PACKED);
        // Every stored level (a packed LZ stream holds level 0 only).
        const uint8_t *at = SHAPE_pixels(plain);
        // The bound is inclusive: mips 3 means four levels, 0 to 3. They lie one after another
        // without gaps, so the size of each expected level leads to the next.
        for (int level = 0; level <= s.mips; level++) {
            std::vector<uint8_t> want = shapesrc::levelPixels(s, dir, level, err);
            ASSERT_FALSE(want.empty()) << err;
            EXPECT_EQ(std::memcmp(at, want.data(), want.size()), 0) << s.name << " level " << level;
            at += want.size();
        }
        if (s.hasData) {
            ASSERT_NE(SHAPE_data(plain), nullptr);
            EXPECT_EQ(std::memcmp(SHAPE_data(plain), s.data.data(), s.data.size()), 0);
        }
        if (plain != shape)
            MEM_free(plain);
    }
    MEM_free(file);
    FILESYS_shutdown();
}

TEST(ShapeTools, ListAndSheet)
{
    ToolRun list = runTool("shapeview", "--list " + kBuilt);
    ASSERT_EQ(list.status, 0) << list.out;
    for (const char *kind : {"4-bit indexed", "8-bit indexed", "1555", "565", "888", "8888", "4444", "555 swapped",
                             "DXT1 blocks", "DXT3 blocks", "(LZ)", "(blocks)", "(blocks with mips)", "(blocks, 565)",
                             "palette 0x22", "palette 0x23", "palette 0x24", "palette 0x29", "palette 0x2A",
                             "palette 0x2C", "palette 0x2D", "palette 0x2E", "name \"LZ-packed 565\"", "data 45 bytes",
                             "mips 3", "pos 12,-7"})
        EXPECT_NE(list.out.find(kind), std::string::npos) << kind;
    TempDir dir;
    ToolRun sheet = runTool("shapeview", kBuilt + " " + (dir / "sheet.png"));
    ASSERT_EQ(sheet.status, 0) << sheet.out;
    std::vector<uint8_t> png;
    ASSERT_TRUE(TOOL_readFile(dir / "sheet.png", png));
    // This keeps the four-byte compare below inside the buffer; a PNG signature alone takes eight
    // bytes.
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(std::memcmp(png.data(), "\x89PNG", 4), 0);
}

TEST(ShapeTools, ErrorsAndHelp)
{
    EXPECT_EQ(runTool("mkfsh", "--help").status, 0);
    EXPECT_EQ(runTool("shapeview", "--help").status, 0);
    TempDir dir;
    // The first shape is there to be accepted, so the message has to point at the second line.
    dir.write("bad.txt", "shape ok type=565 size=4x4\nshape two type=565 size=4x4 pack=block mips=2\n");
    ToolRun r = runTool("mkfsh", (dir / "bad.txt") + " " + (dir / "out.fsh"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("line 2"), std::string::npos) << r.out;
    dir.write("junk.fsh", "SHPI\x10\0\0\0\x05\0\0\0");
    EXPECT_EQ(runTool("shapeview", "--list " + (dir / "junk.fsh")).status, 1);
}

} // namespace

namespace {

TEST(ShapeTools, RendershotDrawsTheTestPageList)
{
    TempDir dir;
    std::string data = std::string(KAVO_BUILD_DIR) + "/data/textures/";
    ToolRun r = runTool("rendershot", "--driver soft --tpl " + data + "test.tpl --shapes " + data + "test.fsh " +
                                          (dir / "pages.png"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("6 pages, every shape in a slot"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Dynamic Texture manager current info"), std::string::npos);
    EXPECT_NE(r.out.find("Format TEXTURE_INDEX_8 ClutType 4"), std::string::npos);
    std::vector<uint8_t> png;
    ASSERT_TRUE(TOOL_readFile(dir / "pages.png", png));
    EXPECT_GT(png.size(), 100u);
}

} // namespace

namespace {

// Drawn pixels: flat shapes smoothed at their edges, cuts, pictures drawn
// inside others moved and scaled, glyphs of the font; and the faults of a
// drawing told by file and line.
TEST(ShapeTools, DrawsPictures)
{
    TempDir dir;
    // Commands paint in order, later ones over earlier ones. A rect is X Y width height, so 4 4 8
    // 8 covers pixels 4 to 11 both ways: (11, 11) is red and (12, 12) still the black fill. The
    // rect at 0.5 is one pixel wide and covers half of column 0 and half of column 1.
    dir.write("art.draw", "# a test picture\n"
                          "picture dot\n"
                          "rect 0 0 4 4 FF0000FF\n"
                          "end\n"
                          "picture main\n"
                          "fill FF000000\n"
                          "rect 4 4 8 8 FFFF0000\n"
                          "rect 6 6 2 2 00000000\n"
                          "rect 0.5 14 1 1 FFFFFFFF\n"
                          "draw dot 12 0 0.5\n"
                          "text 8 31 12 c FFFFFFFF \"Ab\"\n"
                          "end\n");
    dir.write("ok.txt", "shape DRAW type=8888 size=16x32 pixels=draw:art.draw:main\n");
    // The font is read from the host system by absolute path, not from the build tree.
    const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    ToolRun r = runTool("mkfsh", "--font " + font + " " + (dir / "ok.txt") + " " + (dir / "ok.fsh"));
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_EQ(FILESYS_init(0, 0, 0), 1);
    void *file = SHAPE_loadfileopt((dir / "ok.fsh").c_str(), 0);
    ASSERT_NE(file, nullptr);
    ShapeHeader *shape = SHAPE_get(file, 0);
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(shape->width, 16);
    const uint8_t *px = SHAPE_pixels(shape);
    // Rows are stepped by SHAPE_rowbytes and pixels by four bytes. Read as little-endian, a pixel
    // has the same digits as the colour in the drawing: the red FFFF0000 comes back as 0xFFFF0000.
    auto at = [&](int x, int y) { return bytes::getLE32(px + (size_t)SHAPE_rowbytes(0x7D, 16) * y + 4 * x); };
    EXPECT_EQ(at(0, 0), 0xFF000000u);
    EXPECT_EQ(at(5, 5), 0xFFFF0000u);
    // The clear colour replaces instead of blending, so the alpha goes to zero as well.
    EXPECT_EQ(at(6, 6), 0u) << "the cut clears what is under it";
    EXPECT_EQ(at(11, 11), 0xFFFF0000u);
    EXPECT_EQ(at(12, 12), 0xFF000000u);
    // Half a pixel covered: half white over the black.
    EXPECT_EQ(at(0, 14), 0xFF808080u);
    EXPECT_EQ(at(1, 14), 0xFF808080u);
    EXPECT_EQ(at(2, 14), 0xFF000000u);
    // The dot, drawn at half its size from (12, 0).
    EXPECT_EQ(at(12, 0), 0xFF0000FFu);
    EXPECT_EQ(at(13, 1), 0xFF0000FFu);
    EXPECT_EQ(at(14, 2), 0xFF000000u);
    // The glyphs light some pixels of the rows above the base line.
    int lit = 0;
    // Rows 20 to 30 hold nothing but the text. White on black raises the low byte with coverage,
    // and a half-covered pixel gives 0x80, which does not count as lit.
    for (int y = 20; y < 31; y++)
        for (int x = 0; x < 16; x++)
            lit += (at(x, y) & 0xFF) > 0x80;
    EXPECT_GT(lit, 10);
    MEM_free(file);
    FILESYS_shutdown();

    // Faults: in the drawing (by line), in the shape, and a text without a font.
    const struct {
        const char *drawing, *shape, *message;
    } faults[] = {
        {"picture p\nrect 1 2 3 FF000000\n", "draw:art.draw:p", "art.draw: line 2: rect takes 4 numbers"},
        {"picture p\nfill red\n", "draw:art.draw:p", "line 2: \"red\" is no colour"},
        {"disc 1 1 1 FF000000\n", "draw:art.draw:p", "line 1: \"disc\" outside a picture"},
        {"picture p\nblob 1\n", "draw:art.draw:p", "line 2: unknown command \"blob\""},
        {"picture p\nend\npicture p\n", "draw:art.draw:p", "line 3: picture p is drawn twice"},
        {"picture p\ntext 1 1 8 c FF000000 Ab\n", "draw:art.draw:p", "line 2: text X Y SIZE"},
        {"picture p\nend\n", "draw:art.draw:q", "no picture \"q\""},
        {"picture p\ndraw p\n", "draw:art.draw:p", "line 2: picture \"p\" draws itself"},
        {"picture p\nend\n", "draw:gone.draw:p", "cannot read gone.draw"},
        {"picture p\nend\n", "draw:art.draw", "pixels=draw:FILE:PICTURE"},
        {"picture p\ntext 1 9 8 l FF000000 \"A\"\n", "draw:art.draw:p", "text needs a font"},
    };
    // Both files are written again in each round, so no fault carries over to the next case.
    for (const auto &f : faults) {
        dir.write("art.draw", f.drawing);
        dir.write("bad.txt", std::string("shape BAD type=8888 size=8x8 pixels=") + f.shape + "\n");
        // No --font is passed here; the last case depends on that.
        ToolRun bad = runTool("mkfsh", (dir / "bad.txt") + " " + (dir / "bad.fsh"));
        EXPECT_EQ(bad.status, 1) << f.message;
        EXPECT_NE(bad.out.find(f.message), std::string::npos) << f.message << "\n" << bad.out;
    }
}

} // namespace
