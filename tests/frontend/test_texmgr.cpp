// The FE shape table: lookups, counts and owners, binding in one pass.
#include "resources.h"

#include "cmn/shape.h"

using res::Fixture;

namespace {

using Texmgr = Fixture;

// The tests drive the shape table by adding, finding, releasing and binding rows, then read the
// returned row's fields directly. A row is keyed by file name and shape id together. Binding comes
// in two forms: TEXMGR_bindFile makes rows from a file already in memory, while TEXMGR_loadAll
// fills in rows that were added earlier. Row pointers are kept across calls, so the order of steps
// within a test matters.
uint32_t id(const char *text) { return FEUTIL_strToId(text); }

TEST_F(Texmgr, FindIgnoresCaseAndPath)
{
    FEShapeEntry *row = TEXMGR_add("menu.fsh", id("MENU"), TEXMGR_KIND_SCREEN);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(TEXMGR_find("data\\feart\\Menu.FSH", id("MENU")), row);
    EXPECT_EQ(TEXMGR_find("menu.fsh", id("ICON")), nullptr);
    EXPECT_EQ(TEXMGR_find("", id("MENU")), nullptr);
    EXPECT_STREQ(row->name, "menu.fsh");
    // Names are cut to 15 characters.
    FEShapeEntry *longer = TEXMGR_add("dir\\averyverylongname.fsh", id("A"), TEXMGR_KIND_SCREEN);
    ASSERT_NE(longer, nullptr);
    // The path goes before the cut; cutting first would give "dir\averyverylo". The extension is
    // lost here.
    EXPECT_STREQ(longer->name, "averyverylongna");
}

TEST_F(Texmgr, CountsOwnersAndReleases)
{
    FEShapeEntry *counted = TEXMGR_add("menu.fsh", id("MENU"), TEXMGR_KIND_SCREEN);
    // The same key in another case returns the existing row and raises its count from 1 to 2.
    EXPECT_EQ(TEXMGR_add("MENU.FSH", id("MENU"), TEXMGR_KIND_SCREEN), counted);
    EXPECT_EQ(counted->refs, 2);
    TEXMGR_release(counted);
    TEXMGR_release(counted);
    EXPECT_EQ(counted->refs, 0);
    EXPECT_TRUE(counted->flags & TEXMGR_INUSE); // stays at count 0

    FEShapeEntry *permanent = TEXMGR_add("cursor.fsh", id("CRSR"), TEXMGR_KIND_PERMANENT);
    TEXMGR_release(permanent);
    EXPECT_EQ(permanent->refs, 1);

    // Rows bound to a file the caller loaded are owned: a release frees them.
    enter("opt1", 25);
    FERESFILE *file = FERES_findShapeFile("menu.fsh");
    ASSERT_NE(file, nullptr);
    FEShapeEntry *rows[4] = {};
    // Two of the four slots are filled, one for each shape in the file.
    ASSERT_EQ(TEXMGR_bindFile("flags\\own.fsh", const_cast<void *>(file->file), rows, 4), 2);
    ASSERT_TRUE(rows[0] && rows[1]);
    EXPECT_EQ(rows[0]->kind, TEXMGR_KIND_BOUND);
    EXPECT_TRUE(rows[0]->flags & TEXMGR_BOUND);
    EXPECT_EQ(rows[0]->width, 64);
    EXPECT_EQ(rows[1]->height, 16);
    // Kept apart because the later bind overwrites rows[1].
    FEShapeEntry *freed = rows[1];
    TEXMGR_release(freed);
    EXPECT_EQ(freed->flags, 0u);
    EXPECT_EQ(TEXMGR_add("other.fsh", id("X"), TEXMGR_KIND_SCREEN), freed); // reused
    // The result is still 2 although an empty name gives no row, so callers must check each
    // pointer and not just the count.
    EXPECT_EQ(TEXMGR_bindFile("", const_cast<void *>(file->file), rows, 4), 2);
    EXPECT_EQ(rows[0], nullptr);

    // Releasing a kind clears its rows.
    TEXMGR_releaseKind(TEXMGR_KIND_SCREEN);
    EXPECT_EQ(TEXMGR_find("menu.fsh", id("MENU")), nullptr);
    EXPECT_NE(TEXMGR_find("cursor.fsh", id("CRSR")), nullptr);
}

TEST_F(Texmgr, LoadAllBindsOnceFromTheScreensArt)
{
    enter("opt1", 25); // enters MENU and ICON of menu.fsh
    FEShapeEntry *menu = TEXMGR_find("menu.fsh", id("MENU"));
    FEShapeEntry *missing = TEXMGR_add("absent.fsh", id("NONE"), TEXMGR_KIND_SCREEN);
    FEShapeEntry *noShape = TEXMGR_add("menu.fsh", id("NOPE"), TEXMGR_KIND_SCREEN);
    ASSERT_TRUE(menu && missing && noShape);
    TEXMGR_loadAll();
    EXPECT_TRUE(menu->flags & TEXMGR_BOUND);
    ASSERT_NE(menu->shape, nullptr);
    EXPECT_EQ(menu->width, 64);
    EXPECT_EQ(menu->height, 32);
    const int centreX = menu->shape->centreX, centreY = menu->shape->centreY;
    EXPECT_EQ(centreX, 0); // the hot spot (3, 4) is cleared
    EXPECT_EQ(centreY, 0);
    // Bound means the lookup is done, not that a shape was found: the file is set, the shape stays
    // null.
    EXPECT_TRUE(noShape->flags & TEXMGR_BOUND);
    EXPECT_EQ(noShape->shape, nullptr);
    EXPECT_NE(noShape->file, nullptr);
    // A missing file is looked for once, and never again.
    EXPECT_TRUE(missing->flags & TEXMGR_BOUND);
    EXPECT_EQ(missing->shape, nullptr);
    EXPECT_EQ(res::countLoads("absent.fsh"), 1);
    TEXMGR_resetCache();
    TEXMGR_loadAll();
    EXPECT_EQ(res::countLoads("absent.fsh"), 1);
}

TEST_F(Texmgr, FullTableAddsNothing)
{
    TEXMGR_init(2);
    EXPECT_NE(TEXMGR_add("a.fsh", id("A"), 1), nullptr);
    EXPECT_NE(TEXMGR_add("b.fsh", id("B"), 1), nullptr);
    // The keys differ on purpose, since a repeated one would return its existing row even in a
    // full table.
    EXPECT_EQ(TEXMGR_add("c.fsh", id("C"), 1), nullptr);
    int count = 0;
    ASSERT_NE(TEXMGR_rows(&count), nullptr);
    EXPECT_EQ(count, 2);
}

} // namespace
