// The dynamic texture manager on the null driver with a small texture
// budget: format choice, type sizes, video memory by tiers, selection that
// takes over the least recently used texture, the report, and freeing.
#include "cmn/dtex.h"

#include "../nulldriver.h"
#include "../tempdir.h"
#include "cmn/depthconv.h"
#include "cmn/print.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

class Dtex : public ::testing::Test {
protected:
    // Budget in KB; 64 x 64 565 textures take 8 KB each.
    void bind(int kb)
    {
        setenv(KARVEN_TEXTURE_KB_VARIABLE, std::to_string(kb).c_str(), 1);
        ASSERT_EQ(KARVEN_setdriver(("!" + nullDriverPath()).c_str()), 1);
        nullConfigure(nullptr);
        DTEX_reset();
        nullRecord();
    }
    void TearDown() override
    {
        DTEX_reset();
        KARVEN_setdriver(nullptr);
        unsetenv(KARVEN_TEXTURE_KB_VARIABLE);
    }
    static TextureRec *make(const char *name, int size = 64, int format = TEXTURE_RGB_565)
    {
        return DTEX_create(size, size, format, 0, 0, name);
    }
};

TEST_F(Dtex, FormatCostsAndChoice)
{
    bind(1024);
    // 4444 asked: 8888 is second in its list, 565 fourth and without alpha.
    EXPECT_EQ(DTEX_formatcost(TEXTURE_ARGB_4444, 0, TEXTURE_ARGB_8888, 0), 1);
    EXPECT_EQ(DTEX_formatcost(TEXTURE_ARGB_4444, 0, TEXTURE_RGB_565, 0), 23);
    EXPECT_EQ(DTEX_formatcost(int{TEXTURE_ARGB_4444} | DTEX_FORMAT_NOALPHA, 0, TEXTURE_RGB_565, 0), 3);
    EXPECT_EQ(DTEX_formatcost(TEXTURE_RGB_565, 0, TEXTURE_INDEX_8, 4), 10000);
    EXPECT_EQ(DTEX_formatcost(TEXTURE_INDEX_8, 0, TEXTURE_INDEX_8, 4), 10000);
    int f = TEXTURE_RGB_888, c = 0;
    DTEX_chooseformat(&f, &c); // the drivers lack 888: 565 comes next
    EXPECT_EQ(f, TEXTURE_RGB_565);
    f = TEXTURE_INDEX_8, c = 4;
    DTEX_chooseformat(&f, &c);
    EXPECT_EQ(f, TEXTURE_INDEX_8);
    EXPECT_EQ(c, 4);
    f = TEXTURE_DXT1, c = 0;
    DTEX_chooseformat(&f, &c); // its 1-bit alpha kept: 1555 before 565
    EXPECT_EQ(f, TEXTURE_ARGB_1555);
}

TEST_F(Dtex, TypesAndTheirBytes)
{
    bind(1024);
    TextureRec *t = DTEX_create(256, 256, TEXTURE_RGB_565, 0, 2, "mips");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(DTEX_type(t->type)->bytes, 131072 + 32768 + 8192);
    TextureRec *u = DTEX_create(256, 256, TEXTURE_RGB_565, 0, 2, "a-long-name");
    EXPECT_EQ(u->type, t->type);
    EXPECT_EQ(u->serial, 1);
    EXPECT_STREQ(u->name, "a-long-");
    EXPECT_EQ(DTEX_type(t->type)->all, u); // newest first
    TextureRec *p = DTEX_create(16, 16, TEXTURE_INDEX_8, 4, 0, "pal");
    ASSERT_NE(p->palette, nullptr);
    DTEX_buffer b;
    ASSERT_EQ(DTEX_getbuffer(p, &b), 1);
    EXPECT_EQ(b.shape->type, 0x7B);
    TextureRec *n = DTEX_create(16, 16, int{TEXTURE_RGB_565} | DTEX_FORMAT_NOCOPY, 0, 0, "nocopy");
    EXPECT_EQ(n->format, TEXTURE_RGB_565);
    EXPECT_TRUE(n->flags & DTEX_NOCOPY);
    EXPECT_EQ(DTEX_getbuffer(n, &b), 0);
}

TEST_F(Dtex, TheSixtyFifthTypeEndsTheProgram)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    bind(1024);
    for (int i = 0; i < DTEX_MAXTYPES; i++)
        ASSERT_NE(DTEX_create(8 + i, 8, TEXTURE_RGB_565, 0, 0, "t"), nullptr);
    EXPECT_EXIT(
        {
            PRINT_setchannel(PRINT_GRAPHICS, 1);
            DTEX_create(200, 8, TEXTURE_RGB_565, 0, 0, "t");
        },
        ::testing::ExitedWithCode(1), "too many different texture types used");
}

TEST_F(Dtex, SelectionTakesTheLeastRecentlyUsed)
{
    bind(16); // two 64 x 64 565 textures
    TextureRec *a = make("a"), *b = make("b"), *c = make("c");
    EXPECT_EQ(DTEX_loadvram(), 4); // tier -1 and 3 gave one each, 4 found the list done
    EXPECT_TRUE(DTEX_resident());
    // Newest first: c and b got memory, a did not.
    EXPECT_NE(c->handle, 0);
    EXPECT_NE(b->handle, 0);
    EXPECT_EQ(a->handle, 0);
    std::intptr_t cHandle = c->handle;
    nullRecord();
    DTEX_settexture(a); // takes c's (the old end)
    EXPECT_EQ(a->handle, cHandle);
    EXPECT_EQ(c->handle, 0);
    EXPECT_EQ(DTEX_current(), a);
    std::string rec = nullRecord();
    EXPECT_TRUE(contains(rec, "tupdate(" + std::to_string(cHandle)));
    // b (now the old end) keeps its memory: it has no system copy to reload.
    DTEX_setkeep(b, 1);
    DTEX_settexture(c);
    EXPECT_EQ(c->handle, cHandle);
    EXPECT_EQ(a->handle, 0);
    EXPECT_NE(b->handle, 0);
    // All flagged: the last one stepped to is taken.
    DTEX_setkeep(c, 1);
    std::intptr_t bHandle = b->handle;
    DTEX_settexture(a);
    EXPECT_EQ(a->handle, cHandle);
    EXPECT_EQ(b->handle, bHandle);
    // A repeat of the loaded current texture does nothing.
    nullRecord();
    DTEX_settexture(a);
    EXPECT_EQ(nullRecord(), "");
}

TEST_F(Dtex, TypesWithoutMemoryDrawUntextured)
{
    bind(4); // not even one 64 x 64 565 texture
    TextureRec *a = make("a");
    EXPECT_EQ(DTEX_loadvram(), -1);
    nullRecord();
    DTEX_settexture(a);
    EXPECT_TRUE(contains(nullRecord(), "settexture(0)"));
    EXPECT_EQ(a->handle, 0);
    EXPECT_FALSE(a->flags & DTEX_LOADED);
    EXPECT_EQ(DTEX_current(), nullptr);
}

TEST_F(Dtex, FreeingAResidentTextureGivesItsMemoryBack)
{
    bind(16);
    TextureRec *a = make("a"), *b = make("b"), *c = make("c");
    DTEX_loadvram();
    DTEX_settexture(b);
    nullRecord();
    std::intptr_t handle = b->handle;
    DTEX_free(b);
    EXPECT_TRUE(contains(nullRecord(), "tfree(" + std::to_string(handle) + ")"));
    EXPECT_EQ(DTEX_current(), nullptr);
    DTEX_settexture(a);
    DTEX_settexture(c);
    DTEX_settexture(a);
    EXPECT_NE(a->handle, 0);
    DTEX_free(a);
    DTEX_free(c);
    EXPECT_EQ(DTEX_type(0)->count, 0);
}

TEST_F(Dtex, UpdatesConvertIntoTheCopy)
{
    bind(1024);
    TextureRec *t = DTEX_create(2, 1, TEXTURE_ALPHAINTENSITY_44, 0, 0, "ai");
    // No driver format holds 44: 4444 is chosen and each byte b widens to
    // b x 256 + (b mod 16) x 17.
    EXPECT_EQ(DTEX_type(t->type)->format, TEXTURE_ARGB_4444);
    const uint8_t texels[2] = {0x12, 0xF0};
    DTEX_update(t, texels, nullptr);
    DTEX_buffer b;
    ASSERT_EQ(DTEX_getbuffer(t, &b), 1);
    EXPECT_EQ(b.texels[0] | b.texels[1] << 8, 0x12 * 256 + 2 * 17);
    EXPECT_EQ(b.texels[2] | b.texels[3] << 8, 0xF000);
    EXPECT_TRUE(t->flags & DTEX_CHANGED);
}

TEST_F(Dtex, InfoReport)
{
    bind(16);
    make("a");
    make("b");
    make("c");
    DTEX_loadvram();
    TempDir dir;
    PRINT_reset();
    ASSERT_EQ(PRINTFILE_open((dir / "log.txt").c_str()), 1);
    PRINT_setchannel(PRINT_GRAPHICS, 1);
    DTEX_info(PRINT_GRAPHICS);
    PRINTFILE_close();
    PRINT_reset();
    std::ifstream in(dir / "log.txt");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "Dynamic Texture manager current info\n"
                          "------------------------------------\n\n"
                          "Texture Slot Type 0 Info \n"
                          "Number textures in this list 3 \n"
                          "Width 64 Height 64 Format TEXTURE_RGB_565 ClutType 0 Bytes 8192 Mips 0 Stage 0\n"
                          "-------------------------------------------------------\n"
                          "Texture number    2 name c currently In VRAM\n"
                          "Texture number    1 name b currently In VRAM\n"
                          "Texture number    0 name a currently Not In VRAM\n"
                          "Total VRAM Slots of this type 2\n"
                          "Total RAM for this type 24576 currently loaded in video mem 16384\n"
                          "-------------------------------------------------------\n\n"
                          "Total RAM overall 24576 currently loaded in video mem 16384\n");
}

} // namespace

namespace {

TEST_F(Dtex, HandingOutNothingOrOneTierSucceeds)
{
    bind(1024);
    EXPECT_EQ(DTEX_loadvram(), 0); // no textures at all
    DTEX_unloadvram();
    DTEX_reset();
    make("a");
    EXPECT_GE(DTEX_loadvram(), 0);
    EXPECT_TRUE(DTEX_resident());
}

} // namespace
