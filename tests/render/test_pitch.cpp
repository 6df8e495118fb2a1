// The pitch and the sky: file names by weather and time, the sky colours
// and mode, and the grass cells' mip level.
#include "cmn/clip.h"
#include "cmn/dtex.h"
#include "cmn/mem.h"
#include "cmn/texpage.h"
#include "pc/graph.h"
#include "pc/karven.h"
#include "render/ber.h"
#include "scene3d/rlib.h"
#include "shell/befile.h"
#include "shell/display.h"
#include "tools/common/envsrc.h"

#include "../nulldriver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads from whichever table is set at the time, so a table must be in place before the call. The
// std::string result makes the comparisons below compare text, not pointers.
std::string rowName(int row)
{
    return BEFILE_getEntry(row)->name;
}

TEST(BerPitch, FileNamesByWeatherAndTime)
{
    // The first argument matters for weather 3: 0 gives 'w', the letter in the pitch names below,
    // and 1 gives 's', the letter in the sky names.
    EXPECT_EQ(BER_weatherLetter(0, 3), 'w');
    EXPECT_EQ(BER_weatherLetter(1, 3), 's');
    EXPECT_EQ(BER_weatherLetter(0, 2), 'r');
    EXPECT_EQ(BER_weatherLetter(1, 0), 'c');
    EXPECT_EQ(BER_timeLetter(1), 'n');
    // The naming calls below are checked through the rows of this table, so it has to be set
    // before the loop.
    BEFILE_useDefaultTable();
    const struct {
        int weather, time;
        const char *pitch, *shapes, *stripes, *sky;
    } cases[] = {
        {0, 0, "pit04cd.rav", "pit04cd.fsh", "pits04cd.rav", "sky04cd.rav"},
        {2, 1, "pit04rn.rav", "pit04rn.fsh", "", "sky04rn.rav"},
        {2, 0, "pit04rd.rav", "pit04rd.fsh", "", "sky04rd.rav"},
        {0, 1, "pit04cn.rav", "pit04cn.fsh", "", "sky04cn.rav"},
        {3, 0, "pit04wd.rav", "pit04wd.fsh", "", "sky04sd.rav"},
    };
    std::memset(&BER_scene, 0, sizeof BER_scene);
    BER_scene.stadiumModel = 4;
    for (const auto &c : cases) {
        BER_scene.weather = c.weather;
        BER_scene.timeOfDay = c.time;
        BER_namePitchFiles();
        BER_nameSkyFile();
        EXPECT_EQ(rowName(43), c.pitch);
        EXPECT_EQ(rowName(44), c.shapes);
        // The first case puts a stripes name in row 50 and the next expects it empty, so naming
        // must also clear a name left from an earlier scene.
        EXPECT_EQ(rowName(50), c.stripes) << c.pitch;
        EXPECT_EQ(rowName(58), c.sky);
    }
    BEFILE_setTable(nullptr);
}

TEST(BerPitch, SkyColoursAndMode)
{
    // The start values are none of the expected colours, so an entry the call failed to write
    // would show.
    uint32_t c[3] = {1, 2, 3};
    BER_getSkyColours(1, 2, c);
    for (uint32_t v : c)
        EXPECT_EQ(v, 0xFF323250u);
    BER_getSkyColours(0, 0, c);
    EXPECT_EQ(c[0], 0xFF5A94C5u);
    EXPECT_EQ(c[2], 0xFFCDE6FFu);
    // The middle colour was not checked after the call before, so the next line covers both its
    // value for (0, 0) and that this call left it alone.
    BER_getSkyColours(0, 3, c); // no colours of its own: unchanged
    EXPECT_EQ(c[1], 0xFF78A5DCu);
    BER_initLightTable();
    BER_setDetailLevel(100);
    // The sky modes below are expected at this detail, so the test stops here if level 100 does
    // not give it.
    ASSERT_EQ(BER_getDetail(47), 2);
    std::memset(&BER_scene, 0, sizeof BER_scene);
    EXPECT_EQ(BER_skyMode(), 2);
    BER_scene.timeOfDay = 1;
    BER_scene.weather = 2;
    EXPECT_EQ(BER_skyMode(), 0);
}

// A negative rhw puts the vertex behind the viewer; the fields not set here are zero.
ClipVertex at(float x, float y, float rhw)
{
    ClipVertex v{};
    v.x = x;
    v.y = y;
    v.rhw = rhw;
    return v;
}

// A 10 x 10 screen square has the area sum 200: F / 200 divided by 4 until
// it is 1 or less gives the levels above the bias and the offset 0.5.
TEST(BerPitch, GrassCellLevels)
{
    ClipVertex a = at(0, 0, 1), b = at(10, 0, 1), c = at(10, 10, 1), d = at(0, 10, 1);
    const ClipVertex *q[4] = {&a, &b, &c, &d};
    // 3200 / 200 = 16, then 4, then 1: two divisions, so two levels are added. In the next case
    // the ratio is 1 from the start and none is added.
    EXPECT_FLOAT_EQ(BER_grassCellLevel(q, 3200.0f, -2.2f), -2.2f + 0.5f + 2);
    EXPECT_FLOAT_EQ(BER_grassCellLevel(q, 200.0f, 0.0f), 0.5f);
    EXPECT_FLOAT_EQ(BER_grassCellLevel(q, 200.0f * 65.0f, 1.0f), 1.5f + 4); // 65 -> 16.25 -> 4.06 -> 1.02 -> 0.25
    // The third corner lies on the second, so the square collapses to a line with no area to
    // divide by; the fixed level 8 is expected.
    ClipVertex flat = at(10, 0, 1);
    const ClipVertex *line[4] = {&a, &b, &flat, &b};
    EXPECT_FLOAT_EQ(BER_grassCellLevel(line, 100.0f, 0.0f), 8.0f);
    ClipVertex behind[4] = {at(0, 0, -1), at(1, 0, -1), at(1, 1, -1), at(0, 1, -1)};
    const ClipVertex *back[4] = {&behind[0], &behind[1], &behind[2], &behind[3]};
    EXPECT_FLOAT_EQ(BER_grassCellLevel(back, 100.0f, 0.0f), 8.0f);
    // With one corner behind the viewer and three in front, the projected area means nothing;
    // level 0 is expected here, not the 8 of a square wholly behind.
    ClipVertex across = at(10, 10, -1);
    const ClipVertex *split[4] = {&a, &b, &across, &d};
    EXPECT_FLOAT_EQ(BER_grassCellLevel(split, 100.0f, 0.0f), 0.0f);
}

} // namespace

namespace {

// The shadow square keeps its 16 x 16 size and moves away from the light
// by the ball's height times the shear.
TEST(BerBall, ShadowSquareShearedByHeight)
{
    const float ball[3] = {100, 48, -30}, shear[2] = {0.5f, 0};
    float sq[4][3];
    BER_ballShadowSquare(ball, shear, sq);
    float cx = 0, cz = 0;
    for (auto &c : sq) {
        EXPECT_EQ(c[1], 0.0f);
        cx += c[0] / 4;
        cz += c[2] / 4;
    }
    // Height 48 times shear 0.5 moves the centre 24 along x, from 100 to 124. The z shear is 0, so
    // z stays at -30.
    EXPECT_FLOAT_EQ(cx, 124.0f);
    EXPECT_FLOAT_EQ(cz, -30.0f);
    // Corner 0 to 1 runs along +x and 1 to 2 along +z, so the signs check the corner order as well
    // as the size.
    EXPECT_FLOAT_EQ(sq[1][0] - sq[0][0], 16.0f);
    EXPECT_FLOAT_EQ(sq[2][2] - sq[1][2], 16.0f);
}

} // namespace

namespace {

TEST(BerBoards, NamesByModelWeatherAndTime)
{
    MatchSceneRecord s;
    std::memset(&s, 0, sizeof s);
    s.adboardModel = 4;
    s.adboardTextures = 17;
    s.weather = 2;
    s.timeOfDay = 1;
    char model[32], shapes[32];
    BER_boardFileNames(s, model, shapes);
    EXPECT_STREQ(model, "adbd04rn.rav");
    EXPECT_STREQ(shapes, "adbord17.fsh");
    s.weather = 3;
    s.timeOfDay = 0;
    // The number fills two digits of the name; 250 does not fit and falls back to 00.
    s.adboardTextures = 250; // a bad setting
    BER_boardFileNames(s, model, shapes);
    EXPECT_STREQ(model, "adbd04sd.rav");
    EXPECT_STREQ(shapes, "adbord00.fsh");
}

} // namespace

namespace {

// A posed copy: each point turned by the matrix and moved by its place.
TEST(BerFlags, PoseMeshTurnsAndMoves)
{
    // Points are row vectors: the first nine numbers are the rows of the turn, the last three the
    // place. (0, 2, 3) turns to (3, 2, 0) and lands at (22.5, -8, 9).
    Matrix34 m = {{0, 0, -1, 0, 1, 0, 1, 0, 0, 19.5f, -10.0f, 9.0f}}; // a quarter turn about y
    float pts[6] = {1, 0, 0, 0, 2, 3};
    BER_poseMesh(pts, 2, &m);
    const float want[6] = {19.5f, -10.0f, 8.0f, 22.5f, -8.0f, 9.0f};
    for (int i = 0; i < 6; i++)
        EXPECT_FLOAT_EQ(pts[i], want[i]) << i;
}

} // namespace

namespace {

// Grass detail needs a grass level and a driver that takes the combining
// states 11 = 3 and 56 = 3; either way both states are 0 afterwards. The
// null driver takes every value, the software driver refuses these.
TEST(BerPitch, GrassDetailOnlyWhenTheDriverTakesItsStates)
{
    std::vector<envsrc::Texture> detail;
    for (int k = 0; k < 2; k++) {
        detail.push_back(envsrc::texture("grdt", 16, 16, [](int x, int y) { return 0xFF808080u + (uint32_t)(x ^ y); }));
        detail.back().mips = 2;
    }
    std::vector<uint8_t> shapes;
    std::string error;
    ASSERT_TRUE(envsrc::shapeFile(detail, shapes, error)) << error;
    const std::string pages = envsrc::pageList("detail", detail);
    HardwareInfo *hw = GAME_getHardwareInfo();
    // The hardware record is shared by the whole program, so it is copied here and put back at the
    // end.
    const HardwareInfo saved = *hw;
    hw->driverWordB |= 0x400;
    hw->driverDevice = 0;
    BER_initLightTable();
    BER_setDetailLevel(100);
    ASSERT_EQ(BER_getDetail(18), 1);
    std::memset(&BER_scene, 0, sizeof BER_scene);
    BER_scene.weather = 2; // no stripes
    BER_scene.landmarks[BER_LM_WIDTH] = 3570;
    BER_scene.landmarks[BER_LM_LENGTH] = 5512;
    unsetenv("KARVEN_DRIVERNAME");
    setenv("KARVEN_SOFT_MODES", "640x480x32", 1);
    setenv("KARVEN_NULL_MODES", "640x480x32", 1);
    MEM_init(32 << 20);
    for (const char *driver : {"null", "soft"}) {
        // The entries live only for one pass of the loop, which is why the table is unset at the
        // end of each pass.
        BEFILE_entry entries[BEFILE_ENTRIES] = {};
        BEFILE_table table{BEFILE_ENTRIES, entries, 0, {}};
        BEFILE_setTable(&table);
        entries[46].fileData = shapes.data();
        entries[46].image = shapes.data();
        entries[46].imageSize = (int32_t)shapes.size();
        entries[47].image = reinterpret_cast<const uint8_t *>(pages.data());
        entries[47].imageSize = (int32_t)pages.size();
        TEXPAGE_init(16, 32);
        ASSERT_EQ(KARVEN_setdriver(("!" + std::string(KAVO_BUILD_DIR) + "/karven/" + driver + ".so").c_str()), 1);
        ASSERT_EQ(KARVEN_openmode(640, 480, 32, 2, 1), 1);
        RLIB_setoption(4, 14);
        RLIB_setup();
        BER_buildPitch();
        EXPECT_EQ(BER_hasGrassDetail(), std::string(driver) == "null" ? 1 : 0) << driver;
        EXPECT_EQ(KARVEN_getstate(11), 0) << driver;
        EXPECT_EQ(KARVEN_getstate(56), 0) << driver;
        // Taken down in the reverse order of the setup: the library first, then the driver, then
        // the table.
        RLIB_purge();
        closeTestDriver();
        BEFILE_setTable(nullptr);
    }
    unsetenv("KARVEN_SOFT_MODES");
    unsetenv("KARVEN_NULL_MODES");
    *hw = saved;
}

} // namespace
