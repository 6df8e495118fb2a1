// Layout packs on the null driver: shapes placed by their stored position
// on pages of their cell, members of a BIG archive as sets, the limits on
// pages and slots, and sources that are not shape files.
#include "cmn/vlay.h"

#include "../nulldriver.h"
#include "cmn/bytes.h"
#include "cmn/dtex.h"
#include "cmn/print.h"
#include "shapefixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace shapefix;

namespace {

// x takes the low 12 bits and y the 12 bits from bit 16: (300, 40) gives 0x0028012C. The masks
// keep a negative or oversized x out of y's bits.
uint32_t position(int x, int y) { return static_cast<uint32_t>(x & 0xFFF) | static_cast<uint32_t>(y & 0xFFF) << 16; }

// The pixel data holds two bytes per pixel to match type 0x78, so the default 8×4 shape has 64
// bytes. Tests vary the name and position, which decide the slot and its page.
Shape shape(const char *name, int x, int y, int w = 8, int h = 4)
{
    Shape s;
    s.name = name;
    s.type = 0x78;
    s.width = w;
    s.height = h;
    s.position = position(x, y);
    s.pixels.assign(static_cast<size_t>(w) * h * 2, 0x5A);
    return s;
}

// A "BIGF" archive of the members, in order.
std::vector<uint8_t> bigf(const std::vector<std::pair<std::string, std::vector<uint8_t>>> &members)
{
    // The directory size is needed before the first member can be placed: 16 fixed bytes, then for
    // each member 8 bytes plus its name and terminator. "one.fsh" takes 8 + 7 + 1 = 16.
    size_t header = 16;
    for (const auto &m : members)
        header += 8 + m.first.size() + 1;
    std::vector<uint8_t> out(header, 0);
    std::memcpy(out.data(), "BIGF", 4);
    bytes::putBE32(&out[8], static_cast<uint32_t>(members.size()));
    bytes::putBE32(&out[12], static_cast<uint32_t>(header));
    size_t entry = 16;
    for (const auto &m : members) {
        // Members start on multiples of 16. The padding goes in before the offset is recorded, so
        // the directory entry points at the data and not at the padding.
        while (out.size() % 16)
            out.push_back(0);
        bytes::putBE32(&out[entry], static_cast<uint32_t>(out.size()));
        bytes::putBE32(&out[entry + 4], static_cast<uint32_t>(m.second.size()));
        std::memcpy(&out[entry + 8], m.first.c_str(), m.first.size() + 1);
        // entry is an offset rather than a pointer, because growing the vector may move its
        // storage.
        entry += 8 + m.first.size() + 1;
        out.insert(out.end(), m.second.begin(), m.second.end());
    }
    // The total size is known once the last member has been appended, so it is filled in at the
    // end.
    bytes::putBE32(&out[4], static_cast<uint32_t>(out.size()));
    return out;
}

// Sets the null driver before the texture state is initialized, and purges the pages before the
// driver is unset, so each test starts without pages from the one before.
class Packs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(KARVEN_setdriver(("!" + nullDriverPath()).c_str()), 1);
        DTEX_reset();
        TEXPAGE_init(200, 3000);
    }
    void TearDown() override
    {
        TEXPAGE_purge();
        KARVEN_setdriver(nullptr);
    }
    // Walks the linked page list, so an empty list counts as 0.
    static int pages()
    {
        int n = 0;
        for (TexPage *p = TEXPAGE_pages(); p; p = p->next)
            n++;
        return n;
    }
};

TEST_F(Packs, ShapesLandOnThePageOfTheirCell)
{
    // Cells are 256×256: x = 300 and x = 260 both divide to column 1 and x = 10 to column 0, so
    // three shapes need two pages.
    std::vector<uint8_t> file = shapefix::file({shape("flag", 300, 40), shape("ball", 10, 20), shape("post", 260, 5)});
    ASSERT_EQ(TEXPAGE_loadPack("stadium", file.data(), file.size(), 7, 256, 256, 0), 3);
    EXPECT_EQ(pages(), 2);
    TexSlot *flag = TEXPAGE_findSlot("stadium", "flag");
    ASSERT_NE(flag, nullptr);
    // (300, 40) is in cell (1, 0): U 44, V 40, on the page shared with "post".
    EXPECT_EQ(flag->u, 44);
    EXPECT_EQ(flag->v, 40);
    EXPECT_EQ(flag->width, 8);
    EXPECT_EQ(flag->page, TEXPAGE_findSlot("stadium", "post")->page);
    EXPECT_NE(flag->page, TEXPAGE_findSlot("stadium", "ball")->page);
    EXPECT_STREQ(flag->page->layout, "stadium");
    EXPECT_EQ(flag->page->type, 7);
    EXPECT_EQ(flag->page->width, 256);
    EXPECT_TRUE(flag->flags & TEXSLOT_INUSE);
    EXPECT_EQ(flag->image[0].width, 8);
    // The pages go away with their layout.
    TEXPAGE_releaseSet("stadium");
    EXPECT_EQ(pages(), 0);
}

TEST_F(Packs, ArchiveMembersAreSets)
{
    std::vector<uint8_t> a = shapefix::file({shape("aaa", 0, 0)});
    std::vector<uint8_t> b = shapefix::file({shape("bbb", 0, 0), shape("ccc", 600, 0)}, "SHPS");
    // The text member is skipped without failing the load, so the count is 1 + 2 = 3. Its 5 bytes
    // also force padding before the next member.
    std::vector<uint8_t> archive = bigf({{"one.fsh", a}, {"notes.txt", {'h', 'i', '!', '!', 0}}, {"two.fsh", b}});
    ASSERT_EQ(TEXPAGE_loadPack("menu", archive.data(), archive.size(), 4, 512, 256, 0), 3);
    EXPECT_NE(TEXPAGE_findSlot("one.fsh", "aaa"), nullptr);
    EXPECT_NE(TEXPAGE_findSlot("two.fsh", "ccc"), nullptr);
    // The cell is 512 wide, so x = 600 lies in column 1 at 600 − 512 = 88.
    EXPECT_EQ(TEXPAGE_findSlot("two.fsh", "ccc")->u, 88);
    // aaa and bbb both lie in cell (0, 0) and ccc in cell (1, 0); members of one archive share
    // pages even though their sets differ.
    EXPECT_EQ(pages(), 2);
    // Per member: every set is the given name.
    TEXPAGE_releaseSet("menu");
    // With a last argument of 1 the sets take the given name, so bbb is found under "menu" and not
    // under "two.fsh".
    ASSERT_EQ(TEXPAGE_loadPack("menu", archive.data(), archive.size(), 4, 512, 256, 1), 3);
    EXPECT_NE(TEXPAGE_findSlot("menu", "bbb"), nullptr);
}

TEST_F(Packs, MoreThan128CellsStopAtTheLimit)
{
    std::vector<Shape> shapes;
    // Sixteen shapes to a row, 64 apart: shape 129 sits at (64, 512), well inside the 12-bit
    // position fields.
    for (int i = 0; i < 130; i++) {
        char name[5];
        std::snprintf(name, sizeof name, "s%03d", i);
        shapes.push_back(shape(name, (i % 16) * 64, (i / 16) * 64, 4, 4));
    }
    std::vector<uint8_t> file = shapefix::file(shapes);
    PRINT_setchannel(PRINT_GRAPHICS, 0);
    // 64 x 64 pages: every shape its own cell; the last two are left out.
    EXPECT_EQ(TEXPAGE_loadPack("many", file.data(), file.size(), 4, 64, 64, 0), 128);
    EXPECT_EQ(pages(), 128);
    EXPECT_EQ(TEXPAGE_findSlot("many", "s129"), nullptr);
}

TEST_F(Packs, OtherSourcesGiveNothing)
{
    std::vector<uint8_t> file = shapefix::file({shape("ball", 0, 0)});
    std::vector<uint8_t> wrong = file;
    std::memcpy(wrong.data(), "XXXX", 4);
    EXPECT_EQ(TEXPAGE_loadPack("x", wrong.data(), wrong.size(), 4, 256, 256, 0), 0);
    // The header is intact but the last 10 bytes are gone, so the load has to check the size it is
    // given.
    std::vector<uint8_t> cut(file.begin(), file.end() - 10);
    EXPECT_EQ(TEXPAGE_loadPack("x", cut.data(), cut.size(), 4, 256, 256, 0), 0);
    std::vector<uint8_t> badArchive = bigf({{"one.fsh", file}});
    bytes::putBE32(&badArchive[8], 40); // more entries than the directory holds
    EXPECT_EQ(TEXPAGE_loadPack("x", badArchive.data(), badArchive.size(), 4, 256, 256, 0), 0);
    // None of the refused sources may leave a page behind.
    EXPECT_EQ(pages(), 0);
    // One work block at a time.
    VlayBlock *b = VLAY_open(256, 256);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(VLAY_open(256, 256), nullptr);
    // The file is the good one, so the 0 comes from the work block being held. The load gives up
    // instead of waiting.
    EXPECT_EQ(TEXPAGE_loadPack("x", file.data(), file.size(), 4, 256, 256, 0), 0);
    // A block left open would make the loads of later tests in the same process fail.
    VLAY_free(b);
}

} // namespace
