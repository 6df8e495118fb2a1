// Shape-table pictures through the front-end renderer: the quad of a row on
// the null driver (depth by draw mode, the cursor on top, texel offsets,
// mirroring, fade, the slot looked up until it appears, the frozen match
// picture by tiles), the texture upload after binding, a real picture in
// the software driver, and the shape attachments.
#include "frontend/fer.h"

#include "../nulldriver.h"
#include "cmn/config.h"
#include "cmn/fm.h"
#include "cmn/mem.h"
#include "cmn/shape.h"
#include "cmn/window.h"
#include "render/ber.h"
#include "resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

float bitsFloat(uint32_t b)
{
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}

FEShapeEntry row(const char *file, const char *id)
{
    FEShapeEntry r{};
    std::snprintf(r.name, sizeof r.name, "%s", file);
    r.id = id ? FEUTIL_strToId(id) : 0;
    r.flags = TEXMGR_INUSE;
    return r;
}

class FerShape : public ::testing::Test {
protected:
    std::vector<uint8_t> configBlock = std::vector<uint8_t>(1 << 16);
    void SetUp() override
    {
        CONFIG_shutdown();
        ASSERT_EQ(CONFIG_init(200, configBlock.data(), (int)configBlock.size()), 1);
        // Texels sampled half a texel in, pixels half a pixel up and left.
        CONFIG_settext("UVOFFSET", "0.5");
        CONFIG_settext("XYOFFSET", "-0.5");
        ASSERT_EQ(KARVEN_setdriver(("!" + nullDriverPath()).c_str()), 1);
        KARVEN_setscreensize(640, 480, 32);
        TEXPAGE_init(16, 64);
        FM_forgetOffsets();
        FM_init(5, 25, FM_TARGET_DRIVER);
        FER_init();
        nullRecord();
    }
    void TearDown() override
    {
        FER_purge();
        FER_setOrigin(0, 0);
        FER_setDrawMode(0);
        FM_forgetOffsets();
        closeTestDriver();
        CONFIG_shutdown();
    }
    std::vector<NullDraw> draws() { return nullDraws(nullRecord()); }
};

TEST_F(FerShape, QuadOfARow)
{
    // A 64 x 32 slot at (64, 32) of a 256 x 128 page.
    TexSlot *slot = TEXPAGE_addPageSlot("menu.fsh", "MENU", 256, 128);
    ASSERT_NE(slot, nullptr);
    slot->u = 64;
    slot->v = 32;
    slot->width = 64;
    slot->height = 32;
    float U, V, X, Y;
    FM_getOffsets(&U, &V, &X, &Y);
    ASSERT_EQ(U, 0.5f);
    ASSERT_EQ(X, -0.5f);

    FEShapeEntry menu = row("menu.fsh", "MENU");
    FEShapeEntry cursor = row("FECURSOR.FSH", "MENU");
    ASSERT_NE(TEXPAGE_addPageSlot("fecursor.fsh", "MENU", 32, 32), nullptr);
    const struct {
        FEShapeEntry *row;
        int mode;
        uint32_t modeWord;
        float fade;
        float z, rhw;
        bool mirrorU, mirrorV;
        uint32_t alpha;
    } cases[] = {
        {&menu, 0, 0, 1.0f, bitsFloat(0x3F7FFF00u), bitsFloat(0x37800080u), false, false, 0xFF},
        {&menu, 1, 0, 1.0f, bitsFloat(0x3EFFFF00u), bitsFloat(0x37000080u), false, false, 0xFF},
        {&menu, 2, FER_MIRROR_U, 0.5f, 0.0f, 1.0f, true, false, 128},
        {&menu, 0, FER_MIRROR_V, 0.25f, bitsFloat(0x3F7FFF00u), bitsFloat(0x37800080u), false, true, 64},
        {&cursor, 0, 0, 1.0f, 0.0f, 1.0f, false, false, 0xFF}, // always on top
    };
    FER_setOrigin(10, 20);
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.row->name << " mode " << c.mode << " word " << c.modeWord);
        FER_setDrawMode(c.mode);
        FER_setDepthMode(c.modeWord);
        FER_setFade(c.fade);
        FER_drawShape(c.row, 5.7f, 6.2f, 64.9f, 32.0f);
        std::vector<NullDraw> d = draws();
        ASSERT_EQ(d.size(), 1u);
        ASSERT_EQ(d[0].vertices.size(), 4u);
        const ClipVertex *v = d[0].vertices.data();
        EXPECT_EQ(v[0].z, c.z);
        EXPECT_EQ(v[0].rhw, c.rhw);
        EXPECT_EQ(v[0].colour, c.alpha << 24 | 0xFFFFFFu);
        if (c.row != &menu)
            continue;
        // (15, 26) truncated, shifted by the pixel offset; 64 x 32 wide.
        EXPECT_FLOAT_EQ(v[0].x, 14.5f);
        EXPECT_FLOAT_EQ(v[0].y, 25.5f);
        EXPECT_FLOAT_EQ(v[2].x, 78.5f);
        EXPECT_FLOAT_EQ(v[2].y, 57.5f);
        const float u0 = 64.5f / 256, u1 = 128.5f / 256, v0 = 32.5f / 128, v1 = 64.5f / 128;
        EXPECT_FLOAT_EQ(v[0].u, c.mirrorU ? u1 : u0);
        EXPECT_FLOAT_EQ(v[2].u, c.mirrorU ? u0 : u1);
        EXPECT_FLOAT_EQ(v[0].v, c.mirrorV ? v1 : v0);
        EXPECT_FLOAT_EQ(v[2].v, c.mirrorV ? v0 : v1);
        EXPECT_FLOAT_EQ(v[1].u, v[0].u);
        EXPECT_FLOAT_EQ(v[3].v, v[0].v);
    }
    EXPECT_EQ(menu.slot, slot) << "the slot is kept in the row";
}

TEST_F(FerShape, SlotLookedUpUntilItAppears)
{
    FEShapeEntry late = row("menu.fsh", "LATE");
    FER_drawShape(&late, 10, 10, 16, 16);
    EXPECT_TRUE(draws().empty());
    EXPECT_EQ(late.slot, nullptr);
    TexSlot *slot = TEXPAGE_addPageSlot("MENU.FSH", "late", 16, 16);
    ASSERT_NE(slot, nullptr);
    FER_drawShape(&late, 10, 10, 16, 16);
    EXPECT_EQ(draws().size(), 1u);
    EXPECT_EQ(late.slot, slot);
}

TEST_F(FerShape, FrozenPictureTileByTile)
{
    BER_allocSnapshotTiles();
    ASSERT_EQ(BER_getSnapshotTileCount(), 6);
    BER_getSnapshotTile(3)->slot = nullptr; // a tile without its texture is left out
    FEShapeEntry picture = row("pause.fsh", nullptr);
    picture.width = 256;
    picture.height = 256;
    FER_setOrigin(80, 16);
    CLIP_setviewport(-16, -16, 1024, 1024, 1.0f, 1.0f / 65535); // nothing cut by the screen's edges
    FER_drawShape(&picture, 5, 5, 640, 480);
    std::vector<NullDraw> d = draws();
    ASSERT_EQ(d.size(), 5u);
    const float at[5][2] = {{0, 0}, {0, 256}, {256, 0}, {512, 0}, {512, 256}};
    for (int i = 0; i < 5; i++) {
        EXPECT_FLOAT_EQ(d[i].vertices[0].x, at[i][0] - 0.5f) << i;
        EXPECT_FLOAT_EQ(d[i].vertices[0].y, at[i][1] - 0.5f) << i;
        EXPECT_FLOAT_EQ(d[i].vertices[2].x - d[i].vertices[0].x, 256) << i;
    }
    EXPECT_EQ(picture.slot, nullptr) << "the row itself keeps no tile";
    BER_freeScene();
}

TEST_F(FerShape, OffScreenSurface)
{
    FER_initDRAMWindow();
    WindowRec *w = FER_getDRAMWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->width, 640);
    EXPECT_EQ(w->height, 480);
    EXPECT_EQ(w->bits, 32);
    const auto *p = static_cast<const uint8_t *>(w->pixels);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0] | p[w->pitch * 479 + 639 * 4], 0) << "cleared";
    FER_initDRAMWindow(); // a second start replaces the first
    FER_purgeDRAMWindow();
    EXPECT_EQ(FER_getDRAMWindow(), nullptr);
    FER_purgeDRAMWindow();
}

TEST(FerShapeSupport, Attachments)
{
    // A header, then a 3-entry 32-bit palette 32 bytes on, then a name.
    std::vector<uint8_t> block(128, 0xEE);
    block[0] = 0x7B;
    block[1] = 32, block[2] = 0, block[3] = 0;
    uint8_t *palette = block.data() + 32;
    palette[0] = '*';
    palette[1] = 40, palette[2] = 0, palette[3] = 0;
    palette[4] = 3, palette[5] = 0xF0; // the count's upper bits are not part of it
    uint8_t *name = block.data() + 72;
    name[0] = 'p';
    name[1] = name[2] = name[3] = 0;

    EXPECT_EQ(FER_nextShapeAttachment(block.data()), palette);
    EXPECT_EQ(FER_nextShapeAttachment(palette), name);
    EXPECT_EQ(FER_nextShapeAttachment(name), nullptr) << "the end of the chain";
    EXPECT_EQ(FER_nextShapeAttachment(nullptr), nullptr);

    std::vector<uint8_t> out(64, 0);
    EXPECT_EQ(FER_copyPaletteAttachment(palette, out.data(), 64), 16 + 3 * 4);
    EXPECT_EQ(std::memcmp(out.data(), palette, 28), 0);
    EXPECT_EQ(out[28], 0) << "nothing beyond the entries";
    EXPECT_EQ(FER_copyPaletteAttachment(palette, out.data(), 27), 0) << "too small a destination";
    EXPECT_EQ(FER_copyPaletteAttachment(name, out.data(), 64), 0) << "not a palette";
    EXPECT_EQ(FER_copyPaletteAttachment(palette, nullptr, 64), 0);
    const struct {
        uint8_t type;
        int bytes;
    } sizes[] = {{'"', 25}, {'$', 25}, {')', 22}, {'-', 22}, {',', 28}, {'.', 28}, {'+', 0}};
    for (const auto &s : sizes) {
        palette[0] = s.type;
        EXPECT_EQ(FER_copyPaletteAttachment(palette, out.data(), 64), s.bytes) << s.type;
    }
}

// The shape table's pass: rows bound to the screen's art find their slots
// and the pages are made, so that they draw at once.
class FerShapeTable : public res::Fixture {
protected:
    void SetUp() override
    {
        res::Fixture::SetUp();
        ASSERT_EQ(KARVEN_setdriver(("!" + nullDriverPath()).c_str()), 1);
        KARVEN_setscreensize(640, 480, 32);
        TEXPAGE_init(16, 64);
        FER_init();
    }
    void TearDown() override
    {
        FER_purge();
        res::Fixture::TearDown();
        closeTestDriver();
    }
};

TEST_F(FerShapeTable, LoadAllUploadsTheBoundRows)
{
    enter("opt1", 25); // the options art: MENU and ICON of menu.fsh
    FEShapeEntry *icon = TEXMGR_find("menu.fsh", FEUTIL_strToId("ICON"));
    FEShapeEntry *missing = TEXMGR_add("absent.fsh", FEUTIL_strToId("NONE"), TEXMGR_KIND_SCREEN);
    ASSERT_TRUE(icon && missing);
    EXPECT_EQ(icon->slot, nullptr);
    nullRecord();
    TEXMGR_loadAll();
    ASSERT_NE(icon->slot, nullptr);
    EXPECT_EQ(missing->slot, nullptr);
    ASSERT_NE(icon->slot->page, nullptr);
    EXPECT_NE(icon->slot->page->texture, nullptr) << "the page was made";
    EXPECT_EQ(icon->slot->width, 16);
    FER_drawShape(icon, 100, 50, (float)icon->width, (float)icon->height);
    std::vector<NullDraw> d = nullDraws(nullRecord());
    ASSERT_EQ(d.size(), 1u);
    EXPECT_FLOAT_EQ(d[0].vertices[2].x - d[0].vertices[0].x, 16);
}

// The same art in the software driver: the picture lands where it is
// drawn, in its own colour.
class FerShapeSoft : public res::Fixture {
protected:
    std::vector<uint8_t> configBlock = std::vector<uint8_t>(1 << 16);
    void SetUp() override
    {
        // Pixels and texels sampled at their corners.
        CONFIG_shutdown();
        ASSERT_EQ(CONFIG_init(200, configBlock.data(), (int)configBlock.size()), 1);
        CONFIG_settext("UVOFFSET", "0.0");
        CONFIG_settext("XYOFFSET", "0.0");
        FM_forgetOffsets();
        unsetenv("KARVEN_DRIVERNAME");
        setenv("KARVEN_SOFT_MODES", "320x240x32", 1);
        res::Fixture::SetUp();
        ASSERT_EQ(KARVEN_setdriver(("!" + std::string(KAVO_BUILD_DIR) + "/karven/soft.so").c_str()), 1);
        ASSERT_EQ(KARVEN_openmode(320, 240, 32, 2, 1), 1);
        TEXPAGE_init(16, 64);
        FM_init(5, 25, FM_TARGET_DRIVER);
        FER_init();
    }
    void TearDown() override
    {
        FER_setOrigin(0, 0);
        FER_purge();
        res::Fixture::TearDown();
        closeTestDriver();
        unsetenv("KARVEN_SOFT_MODES");
        FM_forgetOffsets();
        CONFIG_shutdown();
    }
};

TEST_F(FerShapeSoft, PictureDrawnFromItsPage)
{
    enter("opt1", 25);
    TEXMGR_loadAll();
    FEShapeEntry *icon = TEXMGR_find("menu.fsh", FEUTIL_strToId("ICON"));
    ASSERT_NE(icon, nullptr);
    FER_beginFrame();
    FER_setOrigin(100, 50);
    FER_drawShape(icon, 20, 10, 16, 16);
    KARVEN_flushwindow();
    std::vector<uint32_t> pixels(320 * 240);
    ASSERT_EQ(KARVEN_readrect(0, 0, 320, 240, pixels.data(), 320 * 4), 1);
    auto rgb = [&](int x, int y) { return pixels[(size_t)y * 320 + x] & 0xFFFFFFu; };
    EXPECT_EQ(rgb(120, 60), 0x00FF00u);
    EXPECT_EQ(rgb(135, 75), 0x00FF00u);
    EXPECT_NE(rgb(119, 60), 0x00FF00u);
    EXPECT_NE(rgb(136, 76), 0x00FF00u);
}

TEST_F(FerShapeSoft, PagesDrawnAfterARainMatchKeepTheirColours)
{
    // A rain match leaves the driver's fog on (its day colour and density): a
    // page's quad, at the back of the depth range, is the fog's grey; a draw
    // of the screens starts without it.
    enter("opt1", 25);
    TEXMGR_loadAll();
    FEShapeEntry *icon = TEXMGR_find("menu.fsh", FEUTIL_strToId("ICON"));
    ASSERT_NE(icon, nullptr);
    std::vector<uint32_t> pixels(320 * 240);
    auto drawn = [&]() {
        FER_drawShape(icon, 120, 60, 16, 16);
        KARVEN_flushwindow();
        EXPECT_EQ(KARVEN_readrect(0, 0, 320, 240, pixels.data(), 320 * 4), 1);
        return pixels[(size_t)65 * 320 + 125] & 0xFFFFFFu;
    };
    FER_beginFrame();
    KARVEN_setstatef(KARVEN_STATE_FOGDENSITY, 0.000145f);
    KARVEN_setstate(KARVEN_STATE_FOGCOLOUR, (std::intptr_t)0xFFA0A0B0u);
    ASSERT_EQ(KARVEN_setstate(KARVEN_STATE_FOG, 1), 1);
    EXPECT_EQ(drawn(), 0xA0A0B0u) << "the fixture shows the fogged page";
    FER_beginDraw();
    EXPECT_EQ(KARVEN_getstate(KARVEN_STATE_FOG), 0);
    EXPECT_EQ(drawn(), 0x00FF00u);
}

} // namespace
