// The match renderer's records and tables: the scene record's bytes and its
// checks, kit repair and the referee's kit, body scales, render parameters
// and the grade, detail levels, pitch-line colours and cuts, snapshot tiles.
#include "cmn/bytes.h"
#include "cmn/config.h"
#include "cmn/dtex.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "cmn/texpage.h"
#include "cmn/window.h"
#include "pc/graph.h"
#include "pc/karven.h"
#include "render/ber.h"
#include "scene3d/rlib.h"
#include "shell/display.h"
#include "shell/event.h"

#include "../nulldriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each field gets its own marker value, and the written bytes are read back at absolute offsets.
// The five kits start at byte 76 and take 80 bytes each, so the objects start at 76 + 5 * 80 =
// 476. Twenty-five objects of 296 bytes then end at 7876, where the ball begins.
TEST(BerRecord, FieldsLandAtTheirOffsetsLittleEndian)
{
    MatchSceneRecord r;
    // The test ends by comparing the whole struct with memcmp, so every byte has to be known here,
    // including the fields that get no marker.
    std::memset(&r, 0, sizeof r);
    r.kits[0].kitId = 0x01020304;
    r.kits[4].awayStrip = 0xBEEF;
    r.objects[0].x = 1.5f;
    r.objects[24].word292 = 77;
    r.objects[3].name[0] = 0x0141;
    r.ball[0] = -2.0f;
    r.clockPanelSwitch = 5;
    r.radarSwitch = 6;
    r.renderMode = 2;
    r.team[1].score = 9;
    // Nine bytes are copied so that the terminating zero goes along with the eight characters.
    std::memcpy(r.trophyShape, "euro.fsh", 9);
    r.homeTeamId = 0x1234;
    r.awayTeamId = 0x5678;
    std::vector<uint8_t> bytes(BER_getSceneRecordSize());
    ASSERT_EQ(bytes.size(), 8372u);
    BER_writeSceneRecord(&r, bytes.data());
    const uint8_t *b = bytes.data();
    EXPECT_EQ(bytes::getLE32(b + 76), 0x01020304u);
    // 76 + 4 * 80 + 78 is 474, the last two bytes of the fifth kit, directly before the first
    // object. A wrong kit size would show here.
    EXPECT_EQ(bytes::getLE16(b + 76 + 4 * 80 + 78), 0xBEEF);
    EXPECT_EQ(bytes::getLE32(b + 476), 0x3FC00000u); // 1.5f
    // Likewise the last word of the last object: 476 + 24 * 296 + 292 = 7872, which ends where the
    // ball starts.
    EXPECT_EQ(bytes::getLE32(b + 476 + 24 * 296 + 292), 77u);
    EXPECT_EQ(bytes::getLE16(b + 476 + 3 * 296 + 32), 0x0141);
    EXPECT_EQ(bytes::getLE32(b + 7876), 0xC0000000u);
    EXPECT_EQ(bytes::getLE32(b + 7968), 5u);
    EXPECT_EQ(bytes::getLE32(b + 8048), 6u);
    EXPECT_EQ(bytes::getLE32(b + 8096), 2u);
    EXPECT_EQ(bytes::getLE32(b + 8024 + 8 + 4), 9u);
    EXPECT_EQ(std::memcmp(b + 8292, "euro.fsh", 9), 0);
    EXPECT_EQ(bytes::getLE16(b + 8368), 0x1234);
    EXPECT_EQ(bytes::getLE16(b + 8370), 0x5678);
    MatchSceneRecord back;
    // The target is not cleared first, so the comparison depends on the read filling the struct
    // completely.
    BER_readSceneRecord(b, &back);
    EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
}

// A record from outside with every index in range, then each field broken
// in turn: the load answers 0 and leaves a safe value.
TEST(BerRecord, LoadRefusesOutOfRangeIndicesAndUnterminatedTexts)
{
    MatchSceneRecord good;
    std::memset(&good, 0, sizeof good);
    good.objectCount = BER_OBJECTS;
    good.kitCount = BER_KITS;
    // Zero would not do as a kit id: BerKits below expects 0 to be reported and replaced for the
    // away kit.
    for (auto &k : good.kits)
        k.kitId = 1;
    // Objects 0 to 10 form group 0, 11 to 21 group 1 and 22 to 24 group 2, with the index starting
    // again in each group. Object 13 gets group 1, index 2, kind 2; object 23 gets group 2, index
    // 1, kind 4.
    for (int i = 0; i < BER_OBJECTS; i++) {
        good.objects[i].group = i < 11 ? 0 : i < 22 ? 1 : 2;
        good.objects[i].index = i < 22 ? i % 11 : i - 22;
        good.objects[i].kind = i < 22 ? 2 * good.objects[i].group : 4;
    }
    good.team[1].name = 1;
    good.team[2].name = 2;
    good.trophyHolder = -1;
    good.crowdReaction = -1;
    std::memcpy(good.trophyShape, "utwo.fsh", 9);
    // The lambdas capture nothing, so they convert to plain function pointers. The first damages a
    // copy of the good record, the second looks at what the load left behind.
    struct Case {
        const char *what;
        void (*breakIt)(MatchSceneRecord &);
        bool (*safe)(const MatchSceneRecord &);
    };
    // The replacement depends on the field: a colour or weather out of range becomes 0, a kit id
    // becomes 1, trophy 4 becomes 3, and the two counts return to 25 and 5. An object slot falls
    // back to its own position, so object 5 gets index 5 again. Texts lose their last element to a
    // terminator.
    const Case cases[] = {
        {"kit id", [](MatchSceneRecord &r) { r.kits[0].kitId = 54; },
         [](const MatchSceneRecord &r) { return r.kits[0].kitId == 1; }},
        {"keeper kit", [](MatchSceneRecord &r) { r.kits[3].kitId = 11; },
         [](const MatchSceneRecord &r) { return r.kits[3].kitId == 1; }},
        {"colour index", [](MatchSceneRecord &r) { r.kits[2].colourIndex = 23; },
         [](const MatchSceneRecord &r) { return r.kits[2].colourIndex == 0; }},
        {"colour word", [](MatchSceneRecord &r) { r.kits[1].colours[6] = -1; },
         [](const MatchSceneRecord &r) { return r.kits[1].colours[6] == 0; }},
        {"trophy", [](MatchSceneRecord &r) { r.trophy = 4; }, [](const MatchSceneRecord &r) { return r.trophy == 3; }},
        {"object count", [](MatchSceneRecord &r) { r.objectCount = 26; },
         [](const MatchSceneRecord &r) { return r.objectCount == 25; }},
        {"kit count", [](MatchSceneRecord &r) { r.kitCount = 4; },
         [](const MatchSceneRecord &r) { return r.kitCount == 5; }},
        {"weather", [](MatchSceneRecord &r) { r.weather = 7; }, [](const MatchSceneRecord &r) { return r.weather == 0; }},
        {"time", [](MatchSceneRecord &r) { r.timeOfDay = 2; },
         [](const MatchSceneRecord &r) { return r.timeOfDay == 0; }},
        {"object slot", [](MatchSceneRecord &r) { r.objects[5].index = 40; },
         [](const MatchSceneRecord &r) { return r.objects[5].index == 5; }},
        {"name", [](MatchSceneRecord &r) { std::fill(std::begin(r.objects[2].name), std::end(r.objects[2].name), 'A'); },
         [](const MatchSceneRecord &r) { return r.objects[2].name[39] == 0; }},
        {"trophy shape", [](MatchSceneRecord &r) { std::memset(r.trophyShape, 'x', 9); },
         [](const MatchSceneRecord &r) { return r.trophyShape[8] == 0; }},
    };
    std::vector<uint8_t> bytes(8372);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case keeps the damage to one field at a time.
        MatchSceneRecord r = good;
        c.breakIt(r);
        BER_writeSceneRecord(&r, bytes.data());
        // The answer 0 only says that something was refused. The check after it ties the refusal
        // to the field that this case broke.
        EXPECT_EQ(BER_loadSceneRecord(bytes.data()), 0);
        EXPECT_TRUE(c.safe(BER_scene));
    }
}

TEST(BerKits, RepairsAndTheRefereeKit)
{
    // The checks below search stderr for the alert texts, so printing is set up before the capture
    // starts.
    PRINT_setchannel(PRINT_ALERT, 1);
    PRINT_setdevice(1, 1);
    KitRecord kits[BER_KITS];
    std::memset(kits, 0, sizeof kits);
    kits[BER_KIT_HOME].kitId = 54;
    kits[BER_KIT_AWAY].kitId = 0;
    kits[BER_KIT_HOME_KEEPER].kitId = 11;
    kits[BER_KIT_AWAY_KEEPER].kitId = -3;
    kits[BER_KIT_REFEREE].kitId = 2;
    testing::internal::CaptureStderr();
    BER_checkKits(kits);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("ERROR: invalid home kit ID 54"), std::string::npos);
    EXPECT_NE(out.find("ERROR: invalid away kit ID 0"), std::string::npos);
    EXPECT_NE(out.find("ERROR: invalid home goalie kit ID 11"), std::string::npos);
    // Referee kit 2 is in range, so it must cause no message. The search is for any "ref", so a
    // new message text containing those letters would fail here too.
    EXPECT_EQ(out.find("ref"), std::string::npos);
    // The expected ids fit a remainder plus one: 54 modulo 53 is 1 and gives 2, 0 gives 1, and
    // keeper 11 modulo 10 is 1 and gives 2. For -3 the remainder must be taken as 7, giving 8; the
    // C++ operator alone yields -3.
    EXPECT_EQ(kits[BER_KIT_HOME].kitId, 2);
    EXPECT_EQ(kits[BER_KIT_AWAY].kitId, 1);
    EXPECT_EQ(kits[BER_KIT_HOME_KEEPER].kitId, 2);
    EXPECT_EQ(kits[BER_KIT_AWAY_KEEPER].kitId, 8); // -3 modulo 10, never negative
    // The second argument matters on its own: with 0 as the first, 5 leads to kit 1 but 3 leads to
    // kit 3.
    EXPECT_EQ(BER_chooseRefereeKit(3, 1), 2);
    EXPECT_EQ(BER_chooseRefereeKit(0, 5), 1);
    EXPECT_EQ(BER_chooseRefereeKit(5, 11), 1);
    EXPECT_EQ(BER_chooseRefereeKit(0, 3), 3);
}

TEST(BerFigures, BodyScalesFromHeightAndWeight)
{
    struct Case {
        int height, weight;
        float v, h, limb;
    };
    // The 190 cm row fits 0.0064 for each centimetre above 178: 12 * 0.0064 = 0.0768. At that
    // slope 150 cm would give 0.8208, so the expected 0.95 is a lower limit, and its limb value
    // 0.9025 is 0.95 squared.
    const Case cases[] = {
        {190, 80, 1.0768f, 1.0808f, 1.0768f},
        {150, 60, 0.95f, 0.95f + 0.06f * 0, 0.9025f},
        {178, 72, 1.0f, 1.0f, 1.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.height);
        SceneObject o;
        std::memset(&o, 0, sizeof o);
        o.height = c.height;
        o.weight = c.weight;
        BER_computeBodyScale(&o);
        EXPECT_NEAR(o.vScale, c.v, 1e-5);
        EXPECT_NEAR(o.limbScale, c.limb, 1e-5);
        if (c.height != 150) {
            EXPECT_NEAR(o.hScale, c.h, 1e-5);
        }
    }
    // 178 cm and 72 kg leave the bones as built.
    SceneObject o;
    std::memset(&o, 0, sizeof o);
    o.height = 178;
    o.weight = 72;
    BER_computeBodyScale(&o);
    // Room for 26 matrices of 16 floats. The values run from 0.5 to 6.5 and are never zero, so a
    // factor other than one would change them. Exact comparison works because scaling by exactly 1
    // does not round.
    std::vector<float> bones(26 * 16), before;
    for (size_t i = 0; i < bones.size(); i++)
        bones[i] = (float)(i % 7) + 0.5f;
    before = bones;
    BER_scaleBones(&o, bones.data());
    EXPECT_EQ(bones, before);
    // Bone 4 divides its columns and keeps element (3, 3).
    float m[16];
    for (float &x : m)
        x = 1.0f;
    // Four different primes on a matrix of ones make each element show which factors reached it:
    // 10 can only be 2 * 5 and 21 only 3 * 7.
    BER_scaleMatrix(2, 3, 5, 7, m);
    EXPECT_FLOAT_EQ(m[0], 10.0f);  // row 0, column 0: a c
    EXPECT_FLOAT_EQ(m[5], 21.0f);  // row 1, column 1: b d
    EXPECT_FLOAT_EQ(m[12], 10.0f); // row 3, column 0: a c
    EXPECT_FLOAT_EQ(m[15], 1.0f);
}

TEST(BerParams, EntriesByNameWithoutCaseAndHexValues)
{
    // The blocks outlive a single test, so they are emptied first; the loop below relies on
    // untouched entries being zero.
    BER_clearRenderParams();
    // Each line tries one rule: capitals in a name, a tab with a 0x prefix and a CRLF ending, a
    // number that stops at the first non-hex character (12zz gives 0x12), nine digits that
    // overflow and saturate to FFFFFFFF, unknown names, and a last entry without a value, which
    // must leave 0.
    const std::string text = "RAIN night pitch nlinesargb ffffffff\n"
                             "clear\tday sky argbmiddle 0x11223344\r\n"
                             "clear day sky argbbottom 12zz\n"
                             "clear day ball fog:argb 123456789\n"
                             "snow day nobody nothing 5\n"
                             "clear dusk player ambskin";
    BER_parseRenderParams(text.data(), text.size());
    EXPECT_EQ(BER_getRenderParamBlock(2, 2)[29], 0xFFFFFFFFu);
    EXPECT_EQ(BER_getRenderParamBlock(0, 0)[62], 0x11223344u);
    EXPECT_EQ(BER_getRenderParamBlock(0, 0)[60], 0x12u);
    EXPECT_EQ(BER_getRenderParamBlock(0, 0)[17], 0xFFFFFFFFu);
    EXPECT_EQ(BER_getRenderParamBlock(0, 1)[1], 0u);
    // Outside clear weather only the rain-at-night entry 29 was written. The day and night blocks
    // are joined with OR, so a stray bit in either one shows.
    for (int w = 0; w < 4; w++)
        for (int i = 0; i < 64; i++)
            if (w != 0 && !(w == 2 && i == 29)) {
                EXPECT_EQ(BER_getRenderParamBlock(w, 0)[i] | BER_getRenderParamBlock(w, 2)[i], 0u);
            }
    BER_selectRenderParams(2, 2);
    EXPECT_EQ(BER_getRenderParams()[29], 0xFFFFFFFFu);
}

TEST(BerParams, GradeInHsv)
{
    // Grading keeps the alpha byte, and blue with zero alpha comes back unchanged under grades 1
    // and 2. Grade 0 changes nothing.
    BER_setGradeValue(1);
    EXPECT_EQ(BER_gradeColour(0xFFFF0000u), 0xFFF5B167u);
    EXPECT_EQ(BER_gradeColour(0x000000FFu), 0x000000FFu);
    BER_setGradeValue(2);
    EXPECT_EQ(BER_gradeColour(0x000000FFu), 0x000000FFu);
    EXPECT_EQ(BER_gradeColour(0x80808080u), 0x807B7B7Bu); // grey: value - 5
    BER_setGradeValue(0);
    EXPECT_EQ(BER_gradeColour(0xFFFF0000u), 0xFFFF0000u);
    int h, s, v, r, g, b;
    // Hue runs over a byte instead of 360 degrees, so blue at 240 degrees becomes 170.
    BER_rgbToHsv(0, 0, 255, &h, &s, &v);
    EXPECT_EQ(h, 170);
    BER_rgbToHsv(255, 0, 10, &h, &s, &v); // -1 (truncated) wraps
    EXPECT_EQ(h, 255);
    // With saturation 0 the hue has no effect and all three channels equal the value: 3 * 99 =
    // 297.
    BER_hsvToRgb(0, 0, 99, &r, &g, &b);
    EXPECT_EQ(r + g + b, 297);
}

TEST(BerLights, DetailLevelsWithTheMachine)
{
    // The hardware record is shared by the whole program, so it is saved here and put back at the
    // end. Only EXPECT checks stand in between; a failing ASSERT would return early and leave the
    // altered record to later tests.
    HardwareInfo *hw = GAME_getHardwareInfo();
    const HardwareInfo saved = *hw;
    hw->textureKB = 16384;
    hw->driverKind = 1;
    hw->driverWordB = 0x400;
    struct Case {
        int mhz, quality, ticks;
    };
    // Quality is not a plain scale from slow to fast: at 450 MHz both 0 and 100 give one tick per
    // step, while 20 gives two. With quality 0 the processor speed decides, somewhere between 350
    // and 450 MHz.
    const Case cases[] = {{350, 0, 2}, {450, 0, 1}, {250, 100, 2}, {450, 100, 1}, {450, 20, 2}};
    for (const Case &c : cases) {
        hw->cpuMHz = c.mhz;
        BER_setDetailLevel(c.quality);
        EXPECT_EQ(BER_getTicksPerStep(), c.ticks) << c.mhz << " MHz, quality " << c.quality;
    }
    hw->cpuMHz = 450;
    BER_setDetailLevel(100);
    EXPECT_EQ(BER_getDetail(18), 1);
    EXPECT_EQ(BER_getDetail(35), 100);
    EXPECT_EQ(BER_getDetail(10), 0);
    // Quality stays at 100 and only the hardware differs, yet entry 18 drops from 1 to -1 and
    // entry 10 rises from 0 to 1.
    hw->driverDevice = 13;
    hw->textureKB = 2048;
    hw->driverKind = 2;
    BER_setDetailLevel(100);
    EXPECT_EQ(BER_getDetail(18), -1);
    EXPECT_EQ(BER_getDetail(10), 1);
    EXPECT_EQ(BER_getDetail(15), 0);
    *hw = saved;
}

// The first digit of a key is the light, the second the time, and the letter the situation. The
// variant is time * 2, plus 1 for S: 11G is light 1, variant 2; 01S is light 0, variant 3; 10S is
// light 1, variant 1.
TEST(BerLights, KeysInLightTimeSituationOrder)
{
    static char block[64 * 1024];
    ASSERT_EQ(CONFIG_init(200, block, sizeof block), 1);
    CONFIG_settext("LIGHT11G_RED", "0.25");
    CONFIG_setint("LIGHT01S_AMBIENT_BLUE", 77);
    CONFIG_settext("LIGHT10S_COV_GREEN", "0.5");
    // The table takes its values from the configuration at this call, so the keys must be set
    // before it.
    BER_initLightTable();
    EXPECT_FLOAT_EQ(BER_getLightVariant(1, 2)->colour[0], 0.25f);
    EXPECT_EQ(BER_getLightVariant(0, 3)->ambient[2], 77);
    EXPECT_FLOAT_EQ(BER_getLightVariant(1, 1)->coveredColour[1], 0.5f);
    EXPECT_EQ(BER_getPlayerShadowColour(2), 0x34002832u);
    EXPECT_EQ(BER_getBallShadowColour(0), 0x90FFFFFFu);
    CONFIG_shutdown();
}

TEST(BerLines, ColourFadesToTheFarColourAndFarSegmentsCutAtDepthOne)
{
    BER_clearRenderParams();
    const std::string text = "clear day pitch nlinesargb FFFFFFFF clear day pitch flinesargb FF102030";
    BER_parseRenderParams(text.data(), text.size());
    BER_selectRenderParams(0, 0);
    BER_setGradeValue(0);
    // The line colours are taken from the selected block, so parsing, selecting and setting the
    // grade come first.
    BER_takeLineColours();
    EXPECT_EQ(BER_lineColourAt(0.0f), 0xFFFFFFFFu);
    EXPECT_EQ(BER_lineColourAt(8000.0f), 0xFF102030u);
    EXPECT_EQ(BER_lineColourAt(7000.0f), 0xFF102030u);
    const uint32_t almost = BER_lineColourAt(6999.0f);
    EXPECT_NEAR((int)((almost >> 16) & 255), 0x10, 1);
    // Half of the 7000 fade distance gives the mean of both colours, rounded up at one half: (255
    // + 16) / 2 = 135.5 becomes 0x88, 143.5 becomes 0x90 and 151.5 becomes 0x98.
    EXPECT_EQ(BER_lineColourAt(3500.0f), 0xFF889098u);

    // Depth 1 lies halfway between -1 and 3, so the near end moves to x = 5 and its value to 2,
    // while the far end stays. The second segment lies wholly nearer than 1 and is dropped.
    float a[3] = {0, 0, -1}, b[3] = {10, 0, 3}, va = 0, vb = 4;
    ASSERT_EQ(BER_cutLineSegment(a, b, &va, &vb), 1);
    EXPECT_FLOAT_EQ(a[2], 1.0f);
    EXPECT_FLOAT_EQ(a[0], 5.0f);
    EXPECT_FLOAT_EQ(va, 2.0f);
    EXPECT_FLOAT_EQ(b[2], 3.0f);
    float c[3] = {0, 0, 0.5f}, d[3] = {1, 0, -2}, vc = 0, vd = 1;
    EXPECT_EQ(BER_cutLineSegment(c, d, &vc, &vd), 0);
}

TEST(BerLines, PolylinesFromThePitchMeasures)
{
    std::memset(&BER_scene, 0, sizeof BER_scene);
    float *lm = BER_scene.landmarks;
    // The checks below use half measures: 3570 / 2 = 1785 across and 5512 / 2 = 2756 along.
    lm[BER_LM_WIDTH] = 3570, lm[BER_LM_LENGTH] = 5512, lm[BER_LM_BOX_WIDTH] = 2112, lm[BER_LM_BOX_DEPTH] = 864;
    lm[BER_LM_SPOT_DISTANCE] = 576, lm[BER_LM_GOALAREA_WIDTH] = 960, lm[BER_LM_GOALAREA_DEPTH] = 288;
    lm[BER_LM_CIRCLE_RADIUS] = 480, lm[BER_LM_CORNER_RADIUS] = 48;
    BER_buildPitchLines();
    // The centre circle closes on itself; the penalty arcs meet the area's
    // front line; each corner arc runs into the pitch.
    EXPECT_NEAR(BER_getLinePoint(0, 0)[2], 480.0f, 1e-3);
    EXPECT_NEAR(BER_getLinePoint(0, 64)[2], 480.0f, 1e-2);
    EXPECT_NEAR(BER_getLinePoint(0, 64)[0], BER_getLinePoint(0, 0)[0], 1e-2);
    // The first argument picks the centre line (0) or an edge (1 inner, 2 outer), each 4.5 away.
    // Point 16 is a quarter of the 64 steps round the circle, and its inner radius is 480 - 4.5 =
    // 475.5.
    EXPECT_NEAR(BER_getLinePoint(1, 16)[0] * BER_getLinePoint(1, 16)[0] +
                    BER_getLinePoint(1, 16)[2] * BER_getLinePoint(1, 16)[2],
                475.5f * 475.5f, 1.0f);
    EXPECT_NEAR(BER_getLinePoint(0, 65)[2], 2756.0f - 864.0f, 2.0f);
    // The four corner arcs have seven points each, 107 to 134, just before the boundary at 135. An
    // arc of radius 48 bent the wrong way would reach beyond the half measures.
    for (int c = 0; c < 4; c++)
        for (int k = 0; k < 7; k++) {
            const float *p = BER_getLinePoint(0, 107 + 7 * c + k);
            EXPECT_LE(std::fabs(p[0]), 1785.0f + 1e-2f);
            EXPECT_LE(std::fabs(p[2]), 2756.0f + 1e-2f);
        }
    // The boundary starts at (hw, hl) with its outer edge outside.
    EXPECT_FLOAT_EQ(BER_getLinePoint(0, 135)[0], 1785.0f);
    EXPECT_FLOAT_EQ(BER_getLinePoint(2, 135)[0], 1789.5f);
    EXPECT_FLOAT_EQ(BER_getLinePoint(1, 135)[2], 2751.5f);
    // The halfway line's edges lie across z.
    EXPECT_FLOAT_EQ(BER_getLinePoint(2, 159)[2], -4.5f);
    EXPECT_FLOAT_EQ(BER_getLinePoint(1, 159)[2], 4.5f);
}

TEST(BerEvents, RenderEffectCarriesTargetAndValue)
{
    std::memset(&BER_scene, 0, sizeof BER_scene);
    BER_subscribeEvents();
    RenderEffectPayload p;
    std::memset(&p, 0, sizeof p);
    std::memcpy(p.name, "depthoffield", 13);
    p.target = 7;
    // Values are 16.16 fixed point: 3 << 15 is 98304, and divided by 65536 that is 1.5.
    p.value = 3 << 15;
    EVENT_post(EVENT_RENDER_EFFECT, p);
    EXPECT_FLOAT_EQ(BER_scene.objects[7].focus, 1.5f);
    // A negative target addresses the background instead of an object.
    p.target = -3;
    p.value = 1 << 16;
    EVENT_post(EVENT_RENDER_EFFECT, p);
    EXPECT_FLOAT_EQ(BER_scene.backgroundFocus, 1.0f);
    // Objects end at index 24, so 25 is the first target past them.
    p.target = 25;
    p.value = 5 << 16;
    EVENT_post(EVENT_RENDER_EFFECT, p);
    // The payload still carries 5.0, so if the misspelt name were accepted, object 0 would show
    // it.
    std::memcpy(p.name, "depthoffielx", 13);
    p.target = 0;
    EVENT_post(EVENT_RENDER_EFFECT, p);
    EXPECT_FLOAT_EQ(BER_scene.objects[0].focus, 0.0f);
    const int32_t level = 9;
    // A level above the range is limited: 9 is stored as 3.
    EVENT_post(EVENT_CROWD_REACTION, level);
    EXPECT_EQ(BER_scene.crowdReaction, 3);
}

TEST(BerTiles, NamesStayFourCharactersAndUnique)
{
    std::vector<std::string> names;
    // The first 200 names are checked one by one, later ones in steps of 37. Position and tile
    // number therefore agree up to 199, which the lookups below need.
    for (int i = 0; i < 12960; i += (i < 200 ? 1 : 37)) {
        char n[8];
        BER_tileName(i, n);
        EXPECT_EQ(std::strlen(n), 4u) << i;
        names.push_back(n);
    }
    EXPECT_EQ(names[0], "BACK");
    EXPECT_EQ(names[5], "BA05");
    EXPECT_EQ(names[99], "BA99");
    // Sorting puts equal names side by side, so one pass finds duplicates. It must follow the
    // lookups by position.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

// A 640 x 480 frame in the software driver cut into six tiles, column by
// column; the tiles put back together give the frame.
TEST(BerTiles, CaptureCutsTheFrameColumnByColumn)
{
    unsetenv("KARVEN_DRIVERNAME");
    // The mode list has to be in the environment before the driver is loaded.
    setenv("KARVEN_SOFT_MODES", "640x480x32", 1);
    MEM_init(32 << 20);
    TEXPAGE_init(16, 32);
    ASSERT_EQ(KARVEN_setdriver(("!" + std::string(KAVO_BUILD_DIR) + "/karven/soft.so").c_str()), 1);
    ASSERT_EQ(KARVEN_openmode(640, 480, 32, 2, 1), 1);
    std::vector<uint32_t> frame(640 * 480);
    // Each pixel holds its own position, x from bit 12 up and y below, so no two are alike and a
    // misplaced tile cannot pass. Pixel (256, 256) is 0xFF100100.
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            frame[(size_t)y * 640 + x] = 0xFF000000u | (uint32_t)x << 12 | (uint32_t)y;
    KARVEN_window(2);
    ASSERT_EQ(KARVEN_writerect(0, 0, 640, 480, frame.data(), 640 * 4), 1);
    BER_allocSnapshotTiles();
    // Tiles are 256 pixels square, so 640 needs three columns and 480 two rows.
    ASSERT_EQ(BER_getSnapshotTileCount(), 6);
    const struct {
        const char *name;
        int x, y;
    } want[6] = {{"BACK", 0, 0}, {"BA01", 0, 256}, {"BA02", 256, 0}, {"BA03", 256, 256}, {"BA04", 512, 0},
                 {"BA05", 512, 256}};
    for (int i = 0; i < 6; i++) {
        EXPECT_STREQ(BER_getSnapshotTile(i)->name, want[i].name);
        EXPECT_EQ(BER_getSnapshotTile(i)->x, want[i].x);
        EXPECT_EQ(BER_getSnapshotTile(i)->y, want[i].y);
        EXPECT_NE(BER_getSnapshotTile(i)->slot, nullptr);
    }
    BER_captureSnapshot(0);
    std::vector<uint32_t> stitched(640 * 480, 0);
    for (int i = 0; i < 6; i++) {
        const SnapshotTile *t = BER_getSnapshotTile(i);
        ASSERT_NE(t->window, nullptr);
        ASSERT_EQ(t->window->bits, 32);
        const auto *px = static_cast<const uint8_t *>(t->window->pixels);
        for (int y = 0; y < 256 && t->y + y < 480; y++)
            for (int x = 0; x < 256 && t->x + x < 640; x++)
                std::memcpy(&stitched[(size_t)(t->y + y) * 640 + t->x + x], px + (size_t)y * t->window->pitch + 4 * x,
                            4);
    }
    EXPECT_TRUE(stitched == frame);
    // The last column is 128 wide and the last row 224 high: nothing beyond
    // them was read.
    const SnapshotTile *last = BER_getSnapshotTile(5);
    const auto *px = static_cast<const uint32_t *>(last->window->pixels);
    // The last tile starts at (512, 256), so its pixel (127, 223) is the frame's last one, (639,
    // 479).
    EXPECT_EQ(px[(size_t)223 * 256 + 127], frame[(size_t)479 * 640 + 639]);
    EXPECT_EQ(px[(size_t)224 * 256 + 0] & 0x00FFFFFFu, 0u);
    EXPECT_EQ(px[(size_t)0 * 256 + 128] & 0x00FFFFFFu, 0u);
    // The tiles are released while the driver that they were made with is still open.
    BER_freeScene();
    EXPECT_EQ(BER_getSnapshotTileCount(), 0);
    closeTestDriver();
    unsetenv("KARVEN_SOFT_MODES");
}

} // namespace
