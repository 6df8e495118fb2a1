// The stadium objects' layout and reactions, and the lamps' lens flares:
// flare texts, random flares, the cover read from the depth buffer and
// what a covered or cornered lamp draws.
#include "render/berflare.h"
#include "render/berstadium.h"

#include "../nulldriver.h"
#include "cmn/clip.h"
#include "cmn/mem.h"
#include "cmn/texpage.h"
#include "render/ber.h"
#include "render/bersteps.h"
#include "scene3d/rlib.h"
#include "shell/event.h"
#include "tools/common/stadsrc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

int32_t typeAt(const std::vector<uint8_t> &image, int record)
{
    int32_t v;
    std::memcpy(&v, image.data() + 16 + 36 * record + 24, 4);
    return v;
}

TEST(BerObjects, LayoutTypesFlagFacingAndLimits)
{
    BER_initFlares(3, 50);
    const std::vector<stadsrc::Placed> placed = {
        {100, 0, 200, 0, 0.5f, 0, 4, 0},  {110, 0, 210, 0, 0, 0, 9, 0},  {120, 0, 220, 0, 0, 0, 10, 0},
        {300, 0, -2000, 0, 0.7f, 0, 16, 0}, {-800, 60, 3000, 0, 0, 0, 17, 2}, {0, 2900, 4000, 0, 0, 0, 19, 0},
        {5, 0, 5, 0, 0, 0, 0, -3},
    };
    std::vector<uint8_t> image = stadsrc::layoutFile(placed);
    ASSERT_EQ(BER_loadStadiumObjects(image.data(), image.size()), 7);
    const int want[] = {3, 7, 8, 16, 17, 19, 0};
    for (int i = 0; i < 7; i++) {
        EXPECT_EQ(BER_getStadiumObject(i)->type, want[i]) << i;
        EXPECT_EQ(typeAt(image, i), want[i]) << "written back, record " << i; // 12 + 4 x 1 reserved word
    }
    EXPECT_FLOAT_EQ(BER_getStadiumObject(0)->angles[1], 0.5f); // other types keep their angles
    // Flag holders face the centre spot.
    EXPECT_NEAR(BER_getStadiumObject(3)->angles[1], std::atan2(300.0, -2000.0) + M_PI, 1e-4);
    EXPECT_NEAR(BER_getStadiumObject(4)->angles[1], std::atan2(-800.0, 3000.0) + M_PI, 1e-4);
    EXPECT_EQ(BER_getStadiumObject(4)->group, 2);
    EXPECT_EQ(BER_getStadiumObject(6)->group, -3);
    // The lamp got a light of the kind's flare (a random one: no text).
    const StadiumObject *lamp = BER_getStadiumObject(5);
    ASSERT_GE(lamp->flareLight, 0);
    const FlareLight *light = BER_getFlareLight(lamp->flareLight);
    EXPECT_EQ(light->def, 0);
    EXPECT_EQ(light->width, 16);
    EXPECT_FLOAT_EQ(light->position[1], 2900);

    // At most 340 objects, and no more than the file holds.
    std::vector<stadsrc::Placed> many(400, stadsrc::Placed{0, 0, 0, 0, 0, 0, 11, 0});
    image = stadsrc::layoutFile(many);
    EXPECT_EQ(BER_loadStadiumObjects(image.data(), image.size()), BER_STADIUM_OBJECTS);
    image = stadsrc::layoutFile(std::vector<stadsrc::Placed>(3, many[0]));
    image[4] = 50; // claims 50 records
    EXPECT_EQ(BER_loadStadiumObjects(image.data(), image.size()), 3);
    image.resize(16 + 36 * 2 + 20); // the third record cut short
    EXPECT_EQ(BER_loadStadiumObjects(image.data(), image.size()), 2);
    image[8] = 0xFF; // a word offset past the end
    EXPECT_EQ(BER_loadStadiumObjects(image.data(), image.size()), 0);
    EXPECT_EQ(BER_loadStadiumObjects(image.data(), 11), 0);
    BER_freeStadiumObjects();
}

TEST(BerObjects, ReactionTableByScoringOrBookedSide)
{
    EXPECT_EQ(BER_reactionTable(EVENT_GOAL_CELEBRATION, 0), 1);
    EXPECT_EQ(BER_reactionTable(EVENT_GOAL_CELEBRATION, 1), 2);
    EXPECT_EQ(BER_reactionTable(EVENT_BOOKING, 0), 4);
    EXPECT_EQ(BER_reactionTable(EVENT_BOOKING, 1), 3);
    EXPECT_EQ(BER_reactionTable(EVENT_BOOKING, -1), 0);
    EXPECT_EQ(BER_reactionTable(EVENT_GOAL_CELEBRATION, 2), 0);
}

class Flares : public ::testing::Test {
protected:
    void SetUp() override
    {
        MEM_init(16 << 20);
        TEXPAGE_init(8, 16);
        for (const char *name : {"flr0", "flr1"}) {
            TEXPAGE_addPageSlot("DEFAULT", name, 32, 32);
            TEXPAGE_reserveSlot("DEFAULT", name);
        }
        BER_initFlares(20, 4);
    }
    void TearDown() override
    {
        BER_freeFlares();
        TEXPAGE_purge();
    }
    int parse(const std::string &text) { return BER_parseFlare(text.data(), text.size()); }
};

TEST_F(Flares, ParsedTextAndRefusedTexts)
{
    const int d = parse("2\n0.3 0.4 720\nflr0 0.0 0.5 ( 200 255 128 64 )\nflr1 1.0 0.25 ( 10 20 30 40 )\n");
    ASSERT_EQ(d, 0);
    const FlareDef *f = BER_getFlareDef(d);
    EXPECT_EQ(f->count, 2);
    EXPECT_FLOAT_EQ(f->s0, 0.3f);
    EXPECT_FLOAT_EQ(f->s1, 0.4f);
    EXPECT_EQ(f->rotation, 720);
    EXPECT_EQ(f->elements[0].colour, 0xC8FF8040u); // the first number in the top byte
    EXPECT_EQ(f->elements[1].slot, TEXPAGE_findSlot("DEFAULT", "flr1"));
    EXPECT_FLOAT_EQ(f->elements[1].position, 1.0f);
    EXPECT_FLOAT_EQ(f->elements[1].size, 0.25f);
    for (const char *bad : {"16\n0.3 0.4 720\n", "-1\n0.3 0.4 720\n", "1\n0.3 0.4 720\nnope 0 1 ( 1 2 3 4 )\n",
                            "1\n0.3 0.4 720\nflr0 0 1 ( 1 2 3 )\n", "1\n0.3 x 720\n",
                            "1\n0.3 0.4 720\nflr0abcdefghijklmnop 0 1 ( 1 2 3 4 )\n", "2\n0.3 0.4 720\nflr0 0 1 ( 1 2 3 4 )\n"})
        EXPECT_EQ(parse(bad), -1) << bad;
    EXPECT_EQ(BER_getFlareDefCount(), 1);
}

TEST_F(Flares, RandomFlareOfEightToFifteenElements)
{
    int seen[16] = {};
    for (int k = 0; k < 20; k++) {
        const int d = BER_parseFlare(nullptr, 0);
        ASSERT_EQ(d, k);
        const FlareDef *f = BER_getFlareDef(d);
        ASSERT_GE(f->count, 8);
        ASSERT_LE(f->count, 15);
        seen[f->count]++;
        EXPECT_FLOAT_EQ(f->s0, 0.3f);
        EXPECT_EQ(f->rotation, 720);
        for (int i = 0; i < f->count; i++) {
            EXPECT_GE(f->elements[i].position, (float)i / (float)(f->count - 1));
            EXPECT_LT(f->elements[i].position, (float)(i + 1) / (float)(f->count - 1));
            EXPECT_GE(f->elements[i].colour >> 24, 0x64u);
        }
    }
    EXPECT_EQ(BER_parseFlare(nullptr, 0), -1); // all 20 definitions used
    EXPECT_GT(std::count_if(seen, seen + 16, [](int n) { return n > 0; }), 2);
}

TEST_F(Flares, LightTableKeepsFailedKindsDark)
{
    EXPECT_EQ(BER_addFlareLight(-1, 0, 0, 0, 16, 16), 0);
    EXPECT_EQ(BER_addFlareLight(parse("1\n0.3 0.3 0\nflr0 0 1 ( 255 255 255 255 )\n"), 1, 2, 3, 16, 16), 1);
    EXPECT_EQ(BER_getFlareLight(0)->def, -1);
    EXPECT_EQ(BER_getFlareLight(1)->def, 0);
    EXPECT_EQ(BER_addFlareLight(0, 0, 0, 0, 16, 16), 2);
    EXPECT_EQ(BER_addFlareLight(0, 0, 0, 0, 16, 16), 3);
    EXPECT_EQ(BER_addFlareLight(0, 0, 0, 0, 16, 16), -1); // the table is full
}

// The share of a lamp's window in front of it, from the soft driver's
// depth buffer (24 bits in 32, the vertex depth).
TEST(FlareCover, FromTheDepthBufferCutToItsEdges)
{
    MEM_init(16 << 20);
    unsetenv("KARVEN_DRIVERNAME");
    setenv("KARVEN_SOFT_MODES", "640x480x32", 1);
    ASSERT_EQ(KARVEN_setdriver(("!" + std::string(KAVO_BUILD_DIR) + "/karven/soft.so").c_str()), 1);
    ASSERT_EQ(KARVEN_openmode(640, 480, 32, 2, 1), 1);
    KARVEN_setstate(KARVEN_STATE_DEPTHMODE, 1);
    KARVEN_window(3);
    KARVEN_clearwindow();
    KarvenLock *lock = KARVEN_lockwindow();
    ASSERT_NE(lock, nullptr);
    auto cell = [&](int x, int y) -> uint32_t & {
        return *reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(lock->pixels) + y * lock->pitch + 4 * x);
    };
    const uint32_t nearer = 0x400000; // a quarter of the way back
    for (int y = 100; y < 116; y++)
        for (int x = 100; x < 116; x++)
            cell(x, y) = nearer; // all of the first lamp's window
    for (int y = 200; y < 216; y++)
        for (int x = 300; x < 308; x++)
            cell(x, y) = nearer; // the left half of the second's
    for (int y = 10; y < 26; y++)
        for (int x = 632; x < 640; x++)
            cell(x, y) = nearer; // all of a window that runs off the right edge
    KARVEN_unlockwindow(lock);
    KARVEN_window(2);
    EXPECT_FLOAT_EQ(BER_flareCover(100.5f, 100.5f, 0.5f, 16, 16), 1.0f);
    EXPECT_FLOAT_EQ(BER_flareCover(300, 200, 0.5f, 16, 16), 0.5f);
    EXPECT_FLOAT_EQ(BER_flareCover(300, 200, 0.2f, 16, 16), 0.0f); // the lamp in front of it all
    EXPECT_FLOAT_EQ(BER_flareCover(632, 10, 0.5f, 16, 16), 1.0f);  // over the cells on the surface
    EXPECT_FLOAT_EQ(BER_flareCover(639, 479, 0.5f, 16, 16), 0.0f);
    EXPECT_FLOAT_EQ(BER_flareCover(50, 50, 0.5f, 16, 16), 0.0f); // the cleared buffer lies behind
    KARVEN_setstate(KARVEN_STATE_DEPTHMODE, 0);
    EXPECT_FLOAT_EQ(BER_flareCover(100, 100, 0.5f, 16, 16), 0.0f); // no depth test: drawn uncovered
    closeTestDriver();
    unsetenv("KARVEN_SOFT_MODES");
}

// The quads a flare draws on the null driver, and their widths.
std::vector<float> flareWidths(int def, int x, int y, float cover)
{
    nullRecord();
    BER_drawFlare(def, x, y, 320, 240, cover);
    std::vector<float> widths;
    for (const NullDraw &d : nullDraws(nullRecord())) {
        float lo = 1e9f, hi = -1e9f;
        for (const ClipVertex &v : d.vertices) {
            lo = std::min(lo, v.x);
            hi = std::max(hi, v.x);
        }
        if (!d.vertices.empty())
            widths.push_back(hi - lo);
    }
    return widths;
}

TEST(FlareDraw, CoverShrinksTheFlareAndACornerLampDrawsNothing)
{
    MEM_init(16 << 20);
    ASSERT_EQ(KARVEN_setdriver(("!" + nullDriverPath()).c_str()), 1);
    KARVEN_setscreensize(640, 480, 32);
    CLIP_setviewport(0, 0, 640, 480, 1.0f, 1.0f / 20000);
    BER_initLightTable();
    TEXPAGE_init(8, 16);
    BER_initFlares(2, 4);
    const std::string text = "1\n0.5 1.0 0\nflr0 0.0 1.0 ( 255 255 255 255 )\n";
    TEXPAGE_addPageSlot("DEFAULT", "flr0", 32, 32);
    TEXPAGE_reserveSlot("DEFAULT", "flr0");
    const int d = BER_parseFlare(text.data(), text.size());
    ASSERT_EQ(d, 0);
    const std::vector<float> open = flareWidths(d, 300, 220, 0.0f);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_GT(open[0], 50.0f);
    const std::vector<float> half = flareWidths(d, 300, 220, 0.5f);
    ASSERT_EQ(half.size(), 1u);
    EXPECT_NEAR(half[0], open[0] / 2, 1.0f);
    EXPECT_TRUE(flareWidths(d, 300, 220, 1.0f).empty());
    EXPECT_TRUE(flareWidths(d, 0, 0, 0.0f).empty());     // g is 0 at a corner
    EXPECT_TRUE(flareWidths(d, 640, 480, 0.0f).empty()); // and at the other
    EXPECT_TRUE(flareWidths(-1, 300, 220, 0.0f).empty());
    // A light of a failed kind draws nothing and never locks the buffer.
    BER_addFlareLight(-1, 0, 0, 1000, 16, 16);
    RLIB_setoption(5, 1);
    RLIB_setup();
    RLIB_setview(0, 0, 640, 480, 0.7854f, 1.3333f);
    RLIB_setcamera(0, RLIB_makeviewmatrix(0, 0, 0, 0, 0, 0));
    nullRecord();
    BER_drawFlares();
    EXPECT_EQ(nullRecord(), "");
    BER_freeFlares();
    RLIB_purge();
    closeTestDriver();
}

} // namespace
