// The stadium: its files by stadium, weather and time, the box that
// decides when the view shows only pitch, and the cover shadow's flag.
#include "render/ber.h"
#include "render/berstadium.h"
#include "render/bersteps.h"
#include "scene3d/rlib.h"
#include "shell/befile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(BerStadium, FileNamesByStadiumWeatherAndTime)
{
    MatchSceneRecord s;
    std::memset(&s, 0, sizeof s);
    s.stadiumModel = 4;
    s.adboardVariant = 2;
    const struct {
        int weather, time;
        const char *archive, *crowd, *model, *cover, *layout;
    } cases[] = {
        {0, 0, "04cd_s.big", "crwd04cd.rav", "stad04cd.rav", "cov04cd.fsh", "slp04cd.slk"},
        {2, 1, "04rn_s.big", "crwd04rn.rav", "stad04rn.rav", "", "slp04rn.slk"},
        {0, 1, "04cn_s.big", "crwd04cn.rav", "stad04cn.rav", "", "slp04cn.slk"},
        // Weather 3: the layout takes the pitch's letter, the rest the stadium's.
        {3, 0, "04sd_s.big", "crwd04sd.rav", "stad04sd.rav", "", "slp04wd.slk"},
    };
    for (const auto &c : cases) {
        s.weather = c.weather;
        s.timeOfDay = c.time;
        StadiumFileNames n;
        BER_stadiumFileNames(s, &n);
        EXPECT_STREQ(n.archive, c.archive);
        EXPECT_STREQ(n.crowd, c.crowd);
        EXPECT_STREQ(n.model, c.model);
        EXPECT_STREQ(n.cover, c.cover) << c.model;
        EXPECT_STREQ(n.layout, c.layout);
    }
    StadiumFileNames n;
    s.weather = 0;
    s.stadiumModel = 5;
    BER_stadiumFileNames(s, &n);
    EXPECT_STREQ(n.archive2, "05cd_p.big");
    EXPECT_STREQ(n.shapes, "stad05cd.fsh");
    EXPECT_STREQ(n.pages, "stad05cd.tpl");
    s.adboardVariant = 0; // no crowd without a board variant
    BER_stadiumFileNames(s, &n);
    EXPECT_STREQ(n.crowd, "");
}

TEST(BerStadium, CoverShadowFlagByDayInClearWeatherOnly)
{
    BEFILE_useDefaultTable();
    std::memset(&BER_scene, 0, sizeof BER_scene);
    BER_scene.stadiumModel = 4;
    const struct {
        int weather, time, flag;
    } cases[] = {{0, 0, 1}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0}};
    for (const auto &c : cases) {
        BER_scene.weather = c.weather;
        BER_scene.timeOfDay = c.time;
        BER_nameStadiumFiles();
        EXPECT_EQ(BER_getCoverShadow(), c.flag) << c.weather << c.time;
        EXPECT_EQ(std::string(BEFILE_getEntry(62)->name), c.flag ? "cov04cd.fsh" : "");
    }
    BEFILE_setTable(nullptr);
}

void setCorners(float hw, float hl)
{
    const float corners[12] = {hw, 0, hl, -hw, 0, hl, -hw, 0, -hl, hw, 0, -hl};
    std::memcpy(BER_scene.pitchCorners, corners, sizeof corners);
}

// The box is the corners' box times 1.2 for stadium 5 and 1.5 for the
// others; a view of nothing but ground inside it leaves the stadium out.
TEST(BerStadium, BoxScaleAndTheViewInsideIt)
{
    EXPECT_FLOAT_EQ(BER_stadiumBoxScale(5), 1.2f);
    EXPECT_FLOAT_EQ(BER_stadiumBoxScale(4), 1.5f);
    EXPECT_FLOAT_EQ(BER_stadiumBoxScale(14), 1.5f);
    std::memset(&BER_scene, 0, sizeof BER_scene);
    setCorners(1785, 2756);
    float box[4];
    for (int stadium : {4, 5}) {
        BER_scene.stadiumModel = stadium;
        BER_buildStadium();
        BER_getStadiumBox(box);
        const float k = stadium == 5 ? 1.2f : 1.5f;
        EXPECT_FLOAT_EQ(box[0], -1785 * k);
        EXPECT_FLOAT_EQ(box[1], -2756 * k);
        EXPECT_FLOAT_EQ(box[2], 1785 * k);
        EXPECT_FLOAT_EQ(box[3], 2756 * k);
    }
    RLIB_setoption(5, 1);
    RLIB_setup();
    RLIB_setview(0, 0, 640, 480, 0.5f, 4.0f / 3.0f);
    // Straight down from 1500 over the centre spot: every corner is pitch.
    RLIB_setcamera(0, RLIB_makeviewmatrix(1.5707963f, 0, 0, 0, 1500, 0));
    EXPECT_EQ(BER_groundInsideStadiumBox(), 1);
    // The same from 30000 up sees beyond the box.
    RLIB_setcamera(0, RLIB_makeviewmatrix(1.5707963f, 0, 0, 0, 30000, 0));
    EXPECT_EQ(BER_groundInsideStadiumBox(), 0);
    // Looking along the ground: the top corners see the sky.
    RLIB_setcamera(0, RLIB_makeviewmatrix(0, 0, 0, 0, 200, 0));
    EXPECT_EQ(BER_groundInsideStadiumBox(), 0);
    BER_freeStadium();
    RLIB_purge();
}

} // namespace
