// Texture pages and slots on the null driver: the .tpl reader, the quotas,
// slot lookups, placing images and drawing them into the page copies.
#include "cmn/texpage.h"

#include "../nulldriver.h"
#include "cmn/depthconv.h"
#include "cmn/dtex.h"
#include "shapefixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace shapefix;

namespace {

// Runs the page and slot code on the null driver, with four page records per test. A list text is
// parsed into linked pages and slots, shapes are matched to the slots by name, and between
// TEXPAGE_beginUpdate and TEXPAGE_endUpdate the textures are created before the pages are drawn
// into them; tests then read the texels back through DTEX_getbuffer. The lists are shared state,
// so they are set up afresh before each test and purged after it, while the driver is still set.
class TexPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(KARVEN_setdriver(("!" + nullDriverPath()).c_str()), 1);
        DTEX_reset();
        TEXPAGE_init(4, 8);
    }
    void TearDown() override
    {
        TEXPAGE_purge();
        KARVEN_setdriver(nullptr);
    }
    static int parse(const std::string &text, int half = 0)
    {
        return TEXPAGE_parsePages(text.data(), (int)text.size(), half);
    }
    // Walks the list from its head; an n past the last page gives null, which the tests use to
    // show that no further page exists.
    static TexPage *page(int n)
    {
        TexPage *p = TEXPAGE_pages();
        while (p && n--)
            p = p->next;
        return p;
    }
};

// NAME takes its value up to the first blank, so the LAYOUT on that line is not read. The extra
// closing brace after page three ends the list, and the page behind it is not created.
const char *kList = "TPAGE one\n"
                    "  NAME=first LAYOUT=ignored-after-the-first-word\n"
                    "  TYPE=RGB_565\n"
                    "  WIDTH=128\n"
                    "  TSLOT\n"
                    "    NAME=arro\n"
                    "    WIDTH=64\n"
                    "    HEIGHT=32\n"
                    "    UOFFSET=64\n"
                    "    VOFFSET=16\n"
                    "  }\n"
                    "  TSLOT\n"
                    "    FILE=menu\n"
                    "    NAME=ball\n"
                    "  }\n"
                    "}\n"
                    "TPAGE two\n"
                    "  TYPE=DXT1\n"
                    "  MIPMAPS=2\n"
                    "}\n"
                    "TPAGE three\n"
                    "  TYPE=ARGB_8888\n"
                    "}\n"
                    "}\n"
                    "TPAGE never-read\n";

TEST_F(TexPages, ReadsPageLists)
{
    EXPECT_EQ(parse(kList), 3);
    TexPage *a = page(0), *b = page(1), *c = page(2);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(page(3), nullptr);
    EXPECT_STREQ(a->name, "first");
    EXPECT_STREQ(a->layout, "DEFAULT");
    EXPECT_EQ(a->type, TEXTURE_RGB_565);
    EXPECT_EQ(a->width, 128);
    EXPECT_EQ(a->height, 256);
    EXPECT_EQ(b->type, TEXTURE_ARGB_4444); // DXT1 keeps the default
    EXPECT_EQ(b->mips, 2);
    EXPECT_EQ(c->type, TEXTURE_ARGB_8888);
    TexSlot *s = TEXPAGE_slots();
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->name, "arro");
    // A slot without a FILE line belongs to the set DEFAULT; with one, the file's name is the set.
    EXPECT_STREQ(s->set, "DEFAULT");
    EXPECT_EQ(s->page, a);
    EXPECT_EQ(s->u, 64);
    EXPECT_STREQ(s->next->set, "menu");
}

TEST_F(TexPages, HalfSizeAndDamagedLists)
{
    // The last argument asks for half size: page width, slot offset and slot width are each
    // halved, 256 to 128 and 64 to 32.
    EXPECT_EQ(parse("TPAGE\nWIDTH=256\nTSLOT\nUOFFSET=64\nWIDTH=64\n}\n}\n}\n", 1), 1);
    EXPECT_TRUE(page(0)->flags & TEXPAGE_HALFSIZE);
    EXPECT_EQ(page(0)->width, 128);
    EXPECT_EQ(TEXPAGE_slots()->u, 32);
    EXPECT_EQ(TEXPAGE_slots()->width, 32);
    // Long names are cut; a text without a final line feed ends at its end.
    EXPECT_EQ(parse("TPAGE\nNAME=a-page-name-much-too-long\nTSLOT\nNAME=abcdefghijklmnopq"), 1);
    // Fifteen characters are kept. The page is the second in the list because a further parse
    // appends to the pages already there.
    EXPECT_STREQ(page(1)->name, "a-page-name-muc");
    // Three more pages do not fit the four records: the list stops.
    EXPECT_EQ(parse("TPAGE\n}\nTPAGE\n}\nTPAGE\n}\n"), 2);
    EXPECT_EQ(page(4), nullptr);
}

TEST_F(TexPages, QuotasOfTheBuiltInTable)
{
    // Class 0 (no hardware record): 565 256 x 256 counts 12, 15, 18.
    const TextureType *found = nullptr;
    for (int i = 0; i < DTEX_typecount(); i++) {
        const TextureType *t = DTEX_type(i);
        if (t->width == 256 && t->format == TEXTURE_RGB_565)
            found = t;
    }
    ASSERT_NE(found, nullptr);
    // The entries are increments of the cumulative counts: 15 - 12 and 18 - 15 give 3 each, and
    // the first is 12 less one.
    EXPECT_EQ(found->quota[0], 11);
    EXPECT_EQ(found->quota[1], 3);
    EXPECT_EQ(found->quota[2], 3);
}

TEST_F(TexPages, FindIgnoresCaseReserveDoesNot)
{
    parse(kList);
    TexSlot *arro = TEXPAGE_slots();
    EXPECT_EQ(TEXPAGE_findSlot("default", "ARRO"), arro);
    EXPECT_EQ(TEXPAGE_reserveSlot("default", "ARRO"), nullptr);
    EXPECT_EQ(TEXPAGE_reserveSlot("DEFAULT", "arro"), arro);
    EXPECT_TRUE(arro->flags & TEXSLOT_INUSE);
    EXPECT_EQ(TEXPAGE_reserveSlot("DEFAULT", "arro"), nullptr); // taken
    // Finding still returns a slot that is in use, while reserving it again does not.
    EXPECT_EQ(TEXPAGE_findSlot("DEFAULT", "arro"), arro);
}

TEST_F(TexPages, UploadedSlotsSitAtTheirOffsets)
{
    // The slot covers x 8 to 11 and y 4 to 7 of the page; the texels checked below lie on two of
    // its corners and just outside it.
    parse("TPAGE\nNAME=pg\nWIDTH=16\nHEIGHT=16\nTSLOT\nNAME=red\nWIDTH=4\nHEIGHT=4\nUOFFSET=8\nVOFFSET=4\n}\n}\n}\n");
    std::vector<uint32_t> red(16, 0xFFFF0000u);
    std::vector<uint8_t> file = shapefix::file({Shape{"red ", 0x7D, 4, 4, 0, 0, 0, le32s(red), {}}});
    Block image(file);
    EXPECT_EQ(TEXPAGE_assignShapes(image.p), 1);
    TEXPAGE_beginUpdate();
    TEXPAGE_createTextures();
    TEXPAGE_uploadPages();
    EXPECT_GE(TEXPAGE_endUpdate(), 0);
    DTEX_buffer b;
    ASSERT_EQ(DTEX_getbuffer(page(0)->texture, &b), 1);
    EXPECT_EQ(b.format, TEXTURE_ARGB_4444);
    // Texels are two bytes, low byte first, 16 to a row: (8, 4) is at byte 144. Opaque red
    // 0xFFFF0000 becomes 0xFF00 with four bits per channel.
    auto texel = [&](int x, int y) { return b.texels[2 * (y * 16 + x)] | b.texels[2 * (y * 16 + x) + 1] << 8; };
    EXPECT_EQ(texel(8, 4), 0xFF00);
    EXPECT_EQ(texel(11, 7), 0xFF00);
    EXPECT_EQ(texel(7, 4), 0);
    EXPECT_EQ(texel(12, 4), 0);
    EXPECT_EQ(texel(8, 8), 0);
    EXPECT_FALSE(TEXPAGE_slots()->flags & TEXSLOT_DIRTY);
    nullRecord();
    TEXPAGE_selectSlot(TEXPAGE_slots());
    EXPECT_TRUE(contains(nullRecord(), "settexture("));
    // A shape without size is refused.
    Block flat(Shape{"flat", 0x7D, 0, 4, 0, 0, 0, {}, {}}.bytes());
    TexSlot *slot = TEXPAGE_slots();
    // Emptied first, so that a null afterwards shows that the call stored nothing.
    slot->image[0].shape = nullptr;
    TEXPAGE_setSlotImage(slot, 0, flat.shape(), nullptr, 0, 0, 0, 0);
    EXPECT_EQ(slot->image[0].shape, nullptr);
    // Releasing the set gives pages, slots and the texture back.
    TEXPAGE_releaseSet("default");
    // The set was named in lower case, yet the contents of DEFAULT are gone: releasing ignores
    // case as finding does.
    EXPECT_EQ(TEXPAGE_pages(), nullptr);
    EXPECT_EQ(TEXPAGE_slots(), nullptr);
}

// A page read at half size (as with texture memory under 4 MB): the image
// fills its halved slot as it fills the full one, at half the resolution.
TEST_F(TexPages, HalfSizePageImageFillsItsSlot)
{
    parse("TPAGE\nNAME=pg\nWIDTH=16\nHEIGHT=16\nTSLOT\nNAME=red\nWIDTH=8\nHEIGHT=8\nUOFFSET=8\nVOFFSET=8\n}\n}\n}\n",
          1);
    // The shape keeps its full 8 x 8 size; the slot was halved to 4 x 4 at (4, 4), so the image
    // has to shrink to fit.
    std::vector<uint32_t> red(64, 0xFFFF0000u);
    std::vector<uint8_t> file = shapefix::file({Shape{"red ", 0x7D, 8, 8, 0, 0, 0, le32s(red), {}}});
    Block image(file);
    EXPECT_EQ(TEXPAGE_assignShapes(image.p), 1);
    const TexImage &im = TEXPAGE_slots()->image[0];
    EXPECT_EQ(im.width, 4);
    EXPECT_EQ(im.height, 4);
    TEXPAGE_beginUpdate();
    TEXPAGE_createTextures();
    TEXPAGE_uploadPages();
    EXPECT_GE(TEXPAGE_endUpdate(), 0);
    DTEX_buffer b;
    ASSERT_EQ(DTEX_getbuffer(page(0)->texture, &b), 1);
    ASSERT_EQ(b.shape->width, 8);
    auto texel = [&](int x, int y) { return b.texels[2 * (y * 8 + x)] | b.texels[2 * (y * 8 + x) + 1] << 8; };
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            EXPECT_EQ(texel(x, y), x >= 4 && y >= 4 ? 0xFF00 : 0) << x << "," << y;
    TEXPAGE_releaseSet("default");
}

} // namespace

#include "tools/common/toolfile.h"

namespace {

TEST_F(TexPages, TheTestListFillsEveryPage)
{
    std::vector<uint8_t> list, shapes;
    ASSERT_TRUE(TOOL_readFile(std::string(KAVO_BUILD_DIR) + "/data/textures/test.tpl", list));
    ASSERT_TRUE(TOOL_readFile(std::string(KAVO_BUILD_DIR) + "/data/textures/test.fsh", shapes));
    // Six pages do not fit the four records from SetUp, so the tables are set up again with more
    // room.
    TEXPAGE_purge();
    TEXPAGE_init(8, 16);
    EXPECT_EQ(TEXPAGE_parsePages(reinterpret_cast<const char *>(list.data()), (int)list.size(), 0), 6);
    Block file(shapes);
    EXPECT_EQ(TEXPAGE_assignShapes(file.p), 1);
    TEXPAGE_beginUpdate();
    TEXPAGE_createTextures();
    TEXPAGE_uploadPages();
    EXPECT_GE(TEXPAGE_endUpdate(), 0);
    for (TexPage *p = TEXPAGE_pages(); p; p = p->next) {
        ASSERT_NE(p->texture, nullptr) << p->name;
        EXPECT_FALSE(p->flags & TEXPAGE_CHANGED) << p->name;
        DTEX_buffer b;
        ASSERT_EQ(DTEX_getbuffer(p->texture, &b), 1);
        int bytes = DTEX_type(p->texture->type)->bytes, nonzero = 0;
        for (int i = 0; i < bytes; i++)
            nonzero += b.texels[i] != 0;
        // More than a quarter of the bytes must be set, so a page left blank or nearly so fails.
        EXPECT_GT(nonzero, bytes / 4) << p->name;
    }
    for (TexSlot *s = TEXPAGE_slots(); s; s = s->next) {
        // The test reserved no slot itself: assigning the shapes marks them in use.
        EXPECT_TRUE(s->flags & TEXSLOT_INUSE) << s->name;
        EXPECT_FALSE(s->flags & TEXSLOT_DIRTY) << s->name;
    }
}

} // namespace
