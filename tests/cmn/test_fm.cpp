// The font manager on the null driver: cache keys by target, colours and
// alpha, positions, depth, the offsets (configured, known by driver id),
// reuse of the least recently used entry and flushing.
#include "cmn/fm.h"

#include "../nulldriver.h"
#include "cmn/blit.h"
#include "cmn/config.h"
#include "cmn/dtex.h"
#include "cmn/font.h"
#include "cmn/texpage.h"
#include "cmn/window.h"
#include "tools/common/fontsrc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

alignas(8) unsigned char configBlock[0x4000];

std::vector<uint8_t> fontData(int codes)
{
    FontSource s;
    s.codes = codes;
    s.ascent = 10;
    FontSourceGlyph g;
    g.code = 'A';
    g.width = 6;
    g.height = 8;
    g.advance = 7;
    g.xoffset = 1;
    g.texels.assign(48, 15);
    s.glyphs.push_back(g);
    std::string error;
    FONTSRC_place(s, error);
    return FONTSRC_write(s);
}

class Fm : public ::testing::Test {
protected:
    void SetUp() override
    {
        CONFIG_shutdown();
        ASSERT_EQ(CONFIG_init(64, configBlock, sizeof configBlock), 1);
        ASSERT_EQ(KARVEN_setdriver(("!" + nullDriverPath()).c_str()), 1);
        nullConfigure(nullptr, 1, 0, device);
        DTEX_reset();
        FM_forgetOffsets();
        data8 = fontData(8);
        data16 = fontData(16);
    }
    void TearDown() override
    {
        FM_purge();
        DTEX_reset();
        FONT_setdriver(nullptr);
        KARVEN_setdriver(nullptr);
        FM_forgetOffsets();
        CONFIG_shutdown();
    }
    // The first vertex of the draws recorded since the last look.
    ClipVertex firstVertex()
    {
        std::vector<NullDraw> d = nullDraws(nullRecord());
        return d.empty() || d.back().vertices.empty() ? ClipVertex{} : d.back().vertices[0];
    }
    int device = KARVEN_DEVICE_NULL;
    std::vector<uint8_t> data8, data16;
};

TEST_F(Fm, ColoursShareAnEntryOnlyOnTheDriverTarget)
{
    FM_init(5, 25, FM_TARGET_DRIVER);
    ASSERT_EQ(FM_addFont(data8.data(), data8.size()), 0);
    for (uint32_t c : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}) {
        FM_setColour(c);
        EXPECT_GT(FM_drawText(10, 10, "A"), 0);
    }
    EXPECT_EQ(FM_cacheUsed(), 1);
    // The colour goes through the corners: the last draw is blue.
    EXPECT_EQ(FM_currentFont()->corners[2], 0xFF0000FFu);

    WindowRec *w = WINDOW_create(64, 32, 32, 0);
    WINDOW_set(w);
    FM_setTarget(FM_TARGET_SOFTWARE);
    for (uint32_t c : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}) {
        FM_setColour(c);
        EXPECT_EQ(FM_drawText(10, 10, "A"), 1);
    }
    EXPECT_EQ(FM_cacheUsed(), 1 + 3);
    EXPECT_EQ(WINDOW_pixeltoargb(WINDOW_getpixel(12, 12)) & 0xFFFFFF, 0x0000FFu);
    WINDOW_set(nullptr);
    WINDOW_kill(w);
}

TEST_F(Fm, AlphaKeptOnlyOnTheDriverTarget)
{
    FM_init(5, 25, FM_TARGET_DRIVER);
    FM_setColour(0x80FF0000u);
    EXPECT_EQ(FM_colour(), 0x80FF0000u);
    FM_setTarget(FM_TARGET_SOFTWARE);
    FM_setColour(0x80FF0000u);
    EXPECT_EQ(FM_colour(), 0xFFFF0000u);
}

TEST_F(Fm, PositionsDepthAndCodeKinds)
{
    FM_init(5, 25, FM_TARGET_DRIVER);
    ASSERT_EQ(FM_addFont(data8.data(), data8.size()), 0);
    ASSERT_EQ(FM_addFont(data16.data(), data16.size()), 1);
    FM_setFont(0);
    nullRecord();
    FM_drawText(10.6f, 20.2f, "A");
    ClipVertex v = firstVertex();
    EXPECT_FLOAT_EQ(v.x, 11 + 1); // x + 0.5 truncated, then the glyph's x offset
    EXPECT_FLOAT_EQ(v.y, 20);
    uint32_t z, w;
    std::memcpy(&z, &v.z, 4);
    std::memcpy(&w, &v.rhw, 4);
    EXPECT_EQ(z, 0x3F7FFF00u);
    EXPECT_EQ(w, 0x37800080u);
    FM_drawText(-0.7f, 0, "A");
    EXPECT_FLOAT_EQ(firstVertex().x, 0 + 1);
    // 16-bit texts for a font of 16-bit codes; an unknown index is ignored.
    FM_setFont(1);
    FM_setFont(7);
    EXPECT_GT(FM_drawText(0, 0, u"A"), 0);
    EXPECT_EQ(nullDraws(nullRecord()).size(), 1u);
    float width = 0;
    FM_measureText(u"AA", nullptr, nullptr, &width, nullptr);
    EXPECT_FLOAT_EQ(width, 14);
    // Clipped away.
    FM_setClip(100, 100, 10, 10);
    FM_drawText(0, 0, u"A");
    EXPECT_TRUE(nullDraws(nullRecord()).empty() || nullDraws(nullRecord()).back().count == 0);
}

TEST_F(Fm, ConfiguredOffsetsSkipTheMeasurement)
{
    device = KARVEN_DEVICE_SOFTWARE; // would be measured
    SetUp();
    ASSERT_EQ(CONFIG_settext("UVOFFSET", "0.25"), 1);
    nullRecord();
    FM_init(5, 25, FM_TARGET_DRIVER);
    EXPECT_EQ(nullRecord().find("drawpoint"), std::string::npos);
    float u, v, x, y;
    FM_getOffsets(&u, &v, &x, &y);
    EXPECT_FLOAT_EQ(u, 0.25f);
    EXPECT_FLOAT_EQ(v, 0.25f);
    EXPECT_FLOAT_EQ(x, 0.0f);
    EXPECT_FLOAT_EQ(y, 0.0f);
    // Measured once a run: a later start keeps them.
    CONFIG_settext("UVOFFSET", "0.5");
    FM_init(5, 25, FM_TARGET_DRIVER);
    FM_getOffsets(&u, nullptr, nullptr, nullptr);
    EXPECT_FLOAT_EQ(u, 0.25f);
}

TEST_F(Fm, KnownDriverIdAndTheSelfTest)
{
    device = 17;
    SetUp();
    float uv = 9, xy = 9;
    EXPECT_EQ(TEXPAGE_getTexelOffsets(&uv, &xy), 1);
    EXPECT_FLOAT_EQ(uv, -1.0f / 3.0f);
    EXPECT_FLOAT_EQ(xy, -1.0f / 3.0f);
    // Another id runs the self-test, which reads the hidden window back: with
    // no mode open there is nothing to read, and the offsets stay 0.
    nullConfigure(nullptr, 1, 0, KARVEN_DEVICE_SOFTWARE);
    nullRecord();
    EXPECT_EQ(TEXPAGE_getTexelOffsets(&uv, &xy), 0);
    EXPECT_FLOAT_EQ(uv, 0.0f);
    EXPECT_FLOAT_EQ(xy, 0.0f);
    EXPECT_NE(nullRecord().find("drawpoint"), std::string::npos);
}

TEST_F(Fm, FullCacheReusesTheLeastRecentlyUsedEntry)
{
    WindowRec *w = WINDOW_create(32, 32, 32, 0);
    WINDOW_set(w);
    FM_init(2, 2, FM_TARGET_SOFTWARE);
    ASSERT_EQ(FM_addFont(data8.data(), data8.size()), 0);
    const uint32_t colours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFF0000u};
    for (uint32_t c : colours) {
        FM_setColour(c);
        EXPECT_EQ(FM_drawText(0, 0, "A"), 1);
    }
    EXPECT_EQ(FM_cacheUsed(), 2);
    // The table is full: a third font is refused.
    EXPECT_EQ(FM_addFont(data8.data(), data8.size()), 1);
    EXPECT_EQ(FM_addFont(data8.data(), data8.size()), -1);
    FM_flushCache();
    EXPECT_EQ(FM_cacheUsed(), 0);
    EXPECT_EQ(FM_addFont(data8.data(), data8.size()), 0);
    WINDOW_set(nullptr);
    WINDOW_kill(w);
}

} // namespace
