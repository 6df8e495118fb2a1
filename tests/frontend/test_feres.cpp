// Front-end resources on the fixture art and pause archive: pools, the art
// archive by language, art shared between screens, member lookups, the
// screen stack's hooks and the pause pages.
#include "resources.h"

#include "cmn/big.h"
#include "cmn/unpack.h"
#include "frontend/framework/fe.h"
#include "shell/options.h"

using res::Fixture;

namespace {

using Feres = Fixture;

// The directory number given to enter(); the art directory then reads "options".
constexpr int DIR_OPTIONS = 25;

TEST_F(Feres, LanguageSuffixWithTheAbgFallback)
{
    GameOptions *options = OPTIONS_getCurrent();
    // The options outlive this test, so the language is put back before the first assertion that
    // could end it early.
    const int before = OPTIONS_getLanguage(options);
    OPTIONS_setLanguage(options, 2);
    FERES_loadDirectory("global");
    OPTIONS_setLanguage(options, before);
    ASSERT_FALSE(res::existsAsked.empty());
    // The file of the chosen language is asked for first. It is absent here, so it is never loaded
    // and the .abg file is loaded in its place.
    EXPECT_EQ(res::existsAsked[0], res::artBase + "global\\global.fra");
    EXPECT_EQ(res::countLoads("global\\global.fra"), 0);
    EXPECT_EQ(res::countLoads("global\\global.abg"), 1);
    // The fixture's global art entered its shape as permanent.
    FEShapeEntry *row = TEXMGR_find("cursor.fsh", FEUTIL_strToId("CRSR"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->kind, TEXMGR_KIND_PERMANENT);
    EXPECT_TRUE(row->flags & TEXMGR_UNCOUNTED);
    // 13 still has a suffix of its own, while 14 gets the fallback.
    EXPECT_EQ(FERES_languageSuffix(13), std::string(".uka"));
    EXPECT_EQ(FERES_languageSuffix(14), std::string(".abg"));
}

TEST_F(Feres, ScreensSharingArtLoadItOnce)
{
    enter("opt1", DIR_OPTIONS);
    EXPECT_EQ(res::countLoads("options\\opt1.bly"), 1);
    EXPECT_EQ(res::countLoads("options\\options.abg"), 1);
    EXPECT_STREQ(FERES_getArtDirectory(), "options");
    FEShapeEntry *menu = TEXMGR_find("menu.fsh", FEUTIL_strToId("MENU"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->kind, TEXMGR_KIND_SCREEN);

    // Popping the screen must not drop its art: the archive's load count stays at 1 when opt2
    // comes in, and the table row is still the same one.
    FERES_popScreen();
    enter("opt2", DIR_OPTIONS);
    EXPECT_EQ(res::countLoads("options.abg"), 1);
    EXPECT_EQ(TEXMGR_find("menu.fsh", FEUTIL_strToId("MENU")), menu);

    // The shape file and its shapes are found whatever the case.
    FERESFILE *file = FERES_findShapeFile("data\\feart\\MENU.FSH");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(FERES_shapeCount(file), 2);
    EXPECT_EQ(FERES_shapeIndex(file, FEUTIL_strToId("ICON")), 1);
    // Four characters of the id and the closing zero.
    char name[5];
    FERES_shapeName(file, 0, name);
    EXPECT_STREQ(name, "MENU");
}

TEST_F(Feres, ScreenFileByTheTopRecordsName)
{
    enter("opt1", DIR_OPTIONS);
    int size = 0;
    // Found without regard to case, and only for the screen now on top: OPT2.BLY below gives null.
    const void *image = FERES_findScreenFile("OPT1.BLY", &size);
    ASSERT_NE(image, nullptr);
    EXPECT_GT(size, 32);
    // Eight bytes, so the zero after "options" is compared too.
    EXPECT_EQ(std::memcmp(static_cast<const char *>(image) + 16, "options", 8), 0);
    // Members of the loaded art, by the file part of the name.
    EXPECT_NE(FERES_findScreenFile("..\\x\\Menu.fsh", &size), nullptr);
    EXPECT_EQ(FERES_findScreenFile("OPT2.BLY", &size), nullptr);
}

// The hook is a plain function and can't carry state, so it records here. The test clears the list
// before installing it.
std::vector<int> events;
void eventHook(int n) { events.push_back(n); }

TEST_F(Feres, StackHooksAndPools)
{
    events.clear();
    FERES_setEventHook(4, eventHook);
    FERES_setEventHook(5, eventHook);
    FERES_pushScreen("nothing");
    // A failed load leaves the record on the stack, so the pop below is still needed to bring the
    // depth back to 0.
    EXPECT_EQ(FERES_loadScreen(), 0); // no such layout
    EXPECT_EQ(FERES_findScreenFile("nothing.bly"), nullptr);
    FERES_popScreen(); // only the record goes
    EXPECT_EQ(events, (std::vector<int>{4, 5}));
    EXPECT_EQ(FERES_getScreenDepth(), 0);
    FERES_callHook(3); // none installed
    // With no close hook installed the answer is -1.
    EXPECT_EQ(FERES_callCloseHook(1), -1);

    // Without a temporary pool blocks come from the permanent one.
    TEXMGR_purge();
    // The fixture's pools have to go first, so that FERES_init starts with a permanent pool alone.
    FERES_purge();
    FERES_init(16384, "a\\", "b\\", "c\\");
    // The paths are not numbered in argument order: 0 is the second path given and 1 is the first.
    EXPECT_STREQ(FERES_getPath(0), "b\\");
    EXPECT_STREQ(FERES_getPath(1), "a\\");
    const int perm = FERES_permFlags();
    ASSERT_GT(perm, 1);
    const int free0 = MEM_totalfree(perm);
    void *a = FERES_alloc(1000, "test");
    EXPECT_LT(MEM_totalfree(perm), free0);
    FERES_initTemp(65536);
    // Measured again, since block a has already taken space from the permanent pool.
    const int free1 = MEM_totalfree(perm);
    void *b = FERES_alloc(1000, "test");
    // No change in the permanent pool means that b came from the temporary one.
    EXPECT_EQ(MEM_totalfree(perm), free1);
    // Naming the permanent pool overrides the temporary one. 0x300 sets bits 8 and 9, which must
    // not spoil the choice of pool.
    void *c = FERES_alloc(1000, "test", perm | 0x300); // bits 8-11 dropped
    EXPECT_LT(MEM_totalfree(perm), free1);
    // Free returns null, so a caller can release a block and clear its pointer in one statement.
    EXPECT_EQ(FERES_free(a), nullptr);
    FERES_free(b);
    FERES_free(c);
    EXPECT_EQ(FERES_free(nullptr), nullptr);
}

TEST_F(Feres, PausePagesFromThePauseArchive)
{
    FE_initCore(1);
    ASSERT_TRUE(FE_isPauseMode());
    FERES_openPauseArchive();
    void *archive = FERES_getPauseArchive();
    ASSERT_NE(archive, nullptr);
    void *packed = BIG_entrybyname(archive, "packed.lbp");
    ASSERT_NE(packed, nullptr);
    // BIG_lastsize is a global left by the entry lookup, so it has to be used before a different
    // entry is looked up.
    ASSERT_GT(UNPACK_size(packed, (size_t)BIG_lastsize), 0u);
    // For a packed entry this is the unpacked size, the room its contents need. An absent entry
    // gives 0.
    const int packedSize = FERES_pauseEntrySize("packed.lbp", archive);
    EXPECT_EQ((size_t)packedSize, UNPACK_size(packed, (size_t)BIG_lastsize));
    EXPECT_GT(FERES_pauseEntrySize("plain.lbp", archive), 32);
    EXPECT_EQ(FERES_pauseEntrySize("absent.lbp", archive), 0);

    // Both kinds of page take the same path: count the records, allocate for them, load, then free
    // them before the screen is popped.
    for (const char *page : {"packed", "plain"}) {
        FERES_pushScreen(page);
        EXPECT_EQ(FERES_loadScreen(), 0); // pause pages never change the art
        const int n = LAYMAN_count(page);
        EXPECT_EQ(n, 1) << page;
        LAYMAN_alloc(n, 1);
        LayoutObject *r = LAYMAN_load(page, nullptr);
        ASSERT_NE(r, nullptr) << page;
        if (!std::strcmp(page, "packed")) {
            EXPECT_EQ(r->id, FEUTIL_strToId("PAK1"));
            EXPECT_STREQ(r->rowText[0], "packed page");
        } else {
            EXPECT_EQ(r->id, FEUTIL_strToId("PLN1"));
        }
        LAYMAN_free();
        FERES_popScreen();
    }
    FERES_closePauseArchive();
    FE_purgeCore();
    // Pause mode outlasts FE_purgeCore, so the core is started once more without it and purged
    // again.
    FE_initCore(0); // out of pause mode for the tests that follow
    FE_purgeCore();
}

} // namespace
