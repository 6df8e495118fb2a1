// The pitch landmarks, the point tests, and the pitch and curve keys the
// game ships.
#include <gtest/gtest.h>

#include <cmath>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cmn/config.h"
#include "cmn/print.h"
#include "match/curve.h"
#include "match/pitch.h"

namespace {

// Checks the pitch geometry that PITCH_init works out from a width and a length, the point tests
// that read it, and the config keys it can be loaded from. The results live in the global
// PITCH_geometry, so both fixtures clear it before each test. Pitch then sets the standard size,
// while PitchConfig starts the config store in this block and leaves the pitch to the test. Side 0
// is the end at negative z and side 1 the end at positive z.
alignas(8) unsigned char g_block[0x12000];

// Starts each test from the standard size, since the tests of other sizes leave theirs behind in
// the global geometry.
class Pitch : public ::testing::Test {
protected:
    void SetUp() override
    {
        PITCH_clear();
        ASSERT_EQ(PITCH_init(PITCH_STANDARD_WIDTH, PITCH_STANDARD_LENGTH), 1);
    }
};

// Does not set up the pitch, so the sizes a test sees come from its own PITCH_initFromConfig call.
class PitchConfig : public ::testing::Test {
protected:
    void SetUp() override
    {
        PITCH_clear();
        ASSERT_EQ(CONFIG_init(400, g_block, sizeof g_block), 1);
    }
    // Ends the store's use of g_block before the next test hands the same block over again.
    void TearDown() override { CONFIG_shutdown(); }
};

// Height comes last here although WorldPos holds it in the middle: P(201, 2756, 134) is 134 above
// the ground. Most tests leave it at 0.
WorldPos P(int32_t x, int32_t z, int32_t y = 0) { return {x, y, z}; }

} // namespace

TEST_F(Pitch, LandmarksOfTheStandardPitch)
{
    const PitchGeometry &g = PITCH_geometry;
    EXPECT_EQ(g.width, 3570);
    EXPECT_EQ(g.length, 5512);
    EXPECT_EQ(g.halfWidth, 1785);
    EXPECT_EQ(g.halfLength, 2756);
    // Lines are measured back from the goal line: the box line at 2756 - 864 = 1892, the goal area
    // line at 2756 - 288 = 2468.
    EXPECT_EQ(g.boxLineZ, 2756 - 864);
    EXPECT_EQ(g.goalAreaLineZ, 2756 - 288);
    // Index 0 is the negative end and index 1 the positive one, so the spots lie at -2180 and
    // 2180.
    EXPECT_EQ(g.penaltySpot[0].z, 576 - 2756);
    EXPECT_EQ(g.penaltySpot[1].z, 2756 - 576);
    EXPECT_EQ(g.tunnelPoint[0].x, 1785 + 720);
    EXPECT_EQ(g.tunnelPoint[0].z, -80);
    EXPECT_EQ(g.tunnelPoint[1].z, 80);
    EXPECT_EQ(g.goalLineZ[0], -2756);
    EXPECT_EQ(g.goalLineZ[1], 2756);
    EXPECT_EQ(g.thirdLineZ[0], -918); // 5512 / 6 = 918.67, truncated
    EXPECT_EQ(g.thirdLineZ[1], 918);
    EXPECT_EQ(g.lengthFifth, 1102);
    // 3570 / 4 is 892.5, truncated like the other divisions; 5512 / 5 = 1102.4 likewise gives
    // 1102.
    EXPECT_EQ(g.widthQuarter, 892);
    EXPECT_EQ(g.lengthQuarter, 1378);
    EXPECT_EQ(g.lengthThird, 1837);
    EXPECT_EQ(g.goalCentre[0].z, -2756);
    EXPECT_EQ(g.goalCentre[1].z, 2756);
    EXPECT_EQ(g.goalWidth, 403);
    EXPECT_EQ(g.goalHalfWidth, 201);
    EXPECT_EQ(g.circleRadius, 480);
    EXPECT_EQ(g.boxHalfDepth, 432);
}

TEST_F(Pitch, OddSizesRoundTowardZero)
{
    // Odd sizes leave remainders: 5519 / 6 is 919.83. The negative line must be -919 and not -920,
    // so that the two ends stay mirror images.
    ASSERT_EQ(PITCH_init(3571, 5519), 1);
    EXPECT_EQ(PITCH_geometry.halfWidth, 1785);
    EXPECT_EQ(PITCH_geometry.halfLength, 2759);
    EXPECT_EQ(PITCH_geometry.thirdLineZ[1], 919);
    EXPECT_EQ(PITCH_geometry.thirdLineZ[0], -919);
    EXPECT_EQ(PITCH_geometry.widthQuarter, 892);
}

TEST_F(Pitch, UnusableSizesFallBackToTheStandardPitch)
{
    // Each side is judged by itself and replaced by its standard value if unusable; ok is 0 as
    // soon as one was replaced. The geometry is filled in either way.
    struct {
        int32_t w, l;
        int ok;
        int32_t expectW, expectL;
    } cases[] = {
        {0, 0, 0, 3570, 5512},       // keys absent
        {-100, 5000, 0, 3570, 5000}, // only the bad side falls back
        {3000, 6554, 0, 3000, 5512}, // too long for the space-control arithmetic
        {6553, 6553, 1, 6553, 6553}, // largest usable
        {1, 1, 1, 1, 1},
        {INT32_MIN, INT32_MAX, 0, 3570, 5512},
    };
    for (auto &c : cases) {
        // Cleared first, so that no value from the previous case can satisfy the checks.
        PITCH_clear();
        EXPECT_EQ(PITCH_init(c.w, c.l), c.ok) << c.w << " x " << c.l;
        EXPECT_EQ(PITCH_geometry.width, c.expectW);
        EXPECT_EQ(PITCH_geometry.length, c.expectL);
        // The landmarks must follow the size actually used, not the one asked for. On the 1 x 1
        // pitch both of these are 0.
        EXPECT_EQ(PITCH_geometry.halfLength, c.expectL / 2);
        EXPECT_EQ(PITCH_geometry.thirdLineZ[1], c.expectL / 6);
    }
}

TEST_F(Pitch, PenaltyAreaLinesInclusiveForATeamExclusiveOtherwise)
{
    const PitchGeometry &g = PITCH_geometry;
    // anyEnd is the expected answer without a side, team the one for the given side. They differ
    // on the lines, which belong to the area for the team test only, and behind the goal line,
    // where the test without a side still says yes.
    struct {
        WorldPos p;
        int side;
        int anyEnd, team;
    } cases[] = {
        {P(0, g.boxLineZ), 1, 0, 1},                   // on the front line
        {P(0, g.boxLineZ + 1), 1, 1, 1},
        {P(g.boxHalfWidth, 2000), 1, 0, 1},            // on the side line
        {P(-g.boxHalfWidth, 2000), 1, 0, 1},
        {P(g.boxHalfWidth + 1, 2000), 1, 0, 0},
        {P(0, -g.boxLineZ), 0, 0, 1},                  // the other end
        {P(-1055, -2000), 0, 1, 1},
        {P(0, -2000), 1, 1, 0},                        // wrong side's area
        {P(0, g.halfLength), 1, 1, 1},                 // on the goal line
        {P(0, g.halfLength + 10), 1, 1, 0},            // behind it
        {P(0, -g.halfLength - 10), 0, 1, 0},
        {P(0, -2000), 7, 1, 1},                        // any side but 1 is side 0
        {P(0, 0), 1, 0, 0},
    };
    for (auto &c : cases) {
        EXPECT_EQ(PITCH_inPenaltyArea(&c.p), c.anyEnd) << c.p.x << "," << c.p.z;
        EXPECT_EQ(PITCH_inTeamPenaltyArea(c.side, &c.p), c.team) << c.p.x << "," << c.p.z;
    }
}

TEST_F(Pitch, GoalAreaAndGoal)
{
    const PitchGeometry &g = PITCH_geometry;
    // Exactly on both limits, 480 to the side and 288 from the goal line, which count as inside.
    // The next two points are one unit beyond each.
    WorldPos onLine = P(480, g.halfLength - 288);
    EXPECT_EQ(PITCH_inGoalArea(1, &onLine), 1);
    WorldPos wide = P(481, g.halfLength - 10);
    EXPECT_EQ(PITCH_inGoalArea(1, &wide), 0);
    WorldPos out = P(0, g.halfLength - 289);
    EXPECT_EQ(PITCH_inGoalArea(1, &out), 0);
    WorldPos near0 = P(-100, -g.halfLength + 5);
    EXPECT_EQ(PITCH_inGoalArea(0, &near0), 1);
    EXPECT_EQ(PITCH_inGoalArea(1, &near0), 0);

    // The goal reaches 201 to each side, 134 up and 134 back from the goal line, limits included.
    struct {
        WorldPos p;
        int in;
    } goal[] = {
        {P(0, g.halfLength + 1, 50), 1}, // just behind the far goal line: any goal counts
        {P(201, g.halfLength, 134), 1},  // post face, bar underside, goal line
        {P(-201, -g.halfLength - 134, 0), 1},
        {P(202, g.halfLength + 5, 0), 0},
        {P(0, g.halfLength + 5, 135), 0},
        {P(0, g.halfLength - 1, 0), 0},  // still in front of the line
        {P(0, g.halfLength + 135, 0), 0}, // behind the net
    };
    for (auto &c : goal) {
        EXPECT_EQ(PITCH_inGoal(0, &c.p), c.in) << c.p.x << "," << c.p.y << "," << c.p.z;
        // The side makes no difference here: the same point gets the same answer for both.
        EXPECT_EQ(PITCH_inGoal(1, &c.p), c.in);
    }
}

TEST_F(Pitch, SpotsTakeTheQuadrantOfTheReference)
{
    const PitchGeometry &g = PITCH_geometry;
    // Filled with 9 so that the check for y = 0 proves the height is written.
    WorldPos out = {9, 9, 9};
    WorldPos origin = P(0, 0);
    // A reference of 0 counts as positive, so the centre spot picks the corner at positive x and
    // z.
    PITCH_getCornerSpot(&origin, &out);
    EXPECT_EQ(out.x, g.halfWidth - 16);
    EXPECT_EQ(out.y, 0);
    EXPECT_EQ(out.z, g.halfLength - 28);
    PITCH_getGoalKickSpot(&origin, &out);
    EXPECT_EQ(out.x, 464);
    EXPECT_EQ(out.z, g.halfLength - 256);

    // Only the signs matter: -1 is enough to choose the negative side, and -5000, far off the
    // pitch, does not move the spot. The height 77 is not passed on.
    WorldPos ref = P(-1, -5000, 77);
    PITCH_getCornerSpot(&ref, &out);
    EXPECT_EQ(out.x, -(g.halfWidth - 16));
    EXPECT_EQ(out.z, -(g.halfLength - 28));
    PITCH_getGoalKickSpot(&ref, &out);
    EXPECT_EQ(out.x, -464);
    EXPECT_EQ(out.y, 0);
    EXPECT_EQ(out.z, -(g.halfLength - 256));
    // The two signs are taken separately: positive x with negative z gives 464 and the negative
    // end.
    ref = P(300, -1);
    PITCH_getGoalKickSpot(&ref, &out);
    EXPECT_EQ(out.x, 464);
    EXPECT_EQ(out.z, -(g.halfLength - 256));
}

TEST_F(Pitch, ClampAndOnField)
{
    const PitchGeometry &g = PITCH_geometry;
    WorldPos far = P(100000, -100000, 55);
    // Clamping stops 16 inside the lines, at x 1769 and z -2740 here, and keeps the height.
    PITCH_clampToField(&far);
    EXPECT_EQ(far.x, g.halfWidth - 16);
    EXPECT_EQ(far.z, 16 - g.halfLength);
    EXPECT_EQ(far.y, 55);
    WorldPos inside = P(10, -20);
    PITCH_clampToField(&inside);
    EXPECT_EQ(inside.x, 10);
    EXPECT_EQ(inside.z, -20);

    // A point on the lines is still on the field, so the exact corner counts and one unit further
    // does not.
    WorldPos corner = P(-g.halfWidth, g.halfLength);
    EXPECT_EQ(PITCH_onField(&corner), 1);
    WorldPos over = P(g.halfWidth + 1, 0);
    EXPECT_EQ(PITCH_onField(&over), 0);
    WorldPos past = P(0, -g.halfLength - 1);
    EXPECT_EQ(PITCH_onField(&past), 0);
    // INT32_MIN has no positive counterpart, so a comparison that first took the absolute value
    // would go wrong here.
    WorldPos extreme = P(INT32_MIN, INT32_MIN);
    EXPECT_EQ(PITCH_onField(&extreme), 0);
}

TEST_F(Pitch, PlayersKeptOutOfTheBoxAtTheBallsEnd)
{
    const PitchGeometry &g = PITCH_geometry;
    int32_t line = g.boxLineZ;

    // Well clear of the box: nothing changes.
    WorldPos pos = P(0, 0), target = P(0, g.halfLength);
    PITCH_avoidPenaltyArea(1, &pos, &target);
    EXPECT_EQ(target.z, g.halfLength);

    // About to step in from the front: stopped 32 in front of the line.
    pos = P(0, line - 50);
    target = P(0, g.halfLength);
    // The player is 50 in front of the line and heads for the goal line. The target is pulled back
    // to 1892 - 32 = 1860, with x unchanged.
    PITCH_avoidPenaltyArea(1, &pos, &target);
    EXPECT_EQ(target.x, 0);
    EXPECT_EQ(target.z, line - 32);

    // The same at the other end.
    pos = P(200, -line + 50);
    target = P(200, -g.halfLength);
    PITCH_avoidPenaltyArea(0, &pos, &target);
    EXPECT_EQ(target.z, 32 - line);

    // The ball at the other end: nothing changes.
    pos = P(0, line - 50);
    target = P(0, g.halfLength);
    PITCH_avoidPenaltyArea(0, &pos, &target);
    EXPECT_EQ(target.z, g.halfLength);

    // Beside the box, walking in: sent along the side line instead.
    pos = P(1100, line + 100);
    target = P(0, line + 100);
    // Coming from the side, x is held 32 outside the box and z is kept, so the player can still
    // move along it.
    PITCH_avoidPenaltyArea(1, &pos, &target);
    EXPECT_EQ(target.x, g.boxHalfWidth + 32);
    EXPECT_EQ(target.z, line + 100);
    pos = P(-1100, -line - 100);
    target = P(0, -line - 100);
    PITCH_avoidPenaltyArea(0, &pos, &target);
    EXPECT_EQ(target.x, -(g.boxHalfWidth + 32));

    // Near the box but walking away from it: nothing changes.
    pos = P(0, line - 50);
    target = P(0, 0);
    PITCH_avoidPenaltyArea(1, &pos, &target);
    EXPECT_EQ(target.z, 0);
}

TEST_F(PitchConfig, StartUpCheckReportsUnusableKeys)
{
    // The report is expected on stderr, so the channel is switched on before the capture starts.
    // PRINT_reset undoes this for later tests.
    PRINT_setchannel(PRINT_GENERAL, 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(PITCH_checkConfig(), 0); // absent
    std::string report = testing::internal::GetCapturedStderr();
    PRINT_reset();
    EXPECT_NE(report.find("FIELD_WIDTH"), std::string::npos) << report;
    EXPECT_NE(report.find("FIELD_LENGTH"), std::string::npos) << report;
    // The result 0 only says that the keys were not usable; the standard pitch is set up all the
    // same.
    EXPECT_EQ(PITCH_initFromConfig(), 0);
    EXPECT_EQ(PITCH_geometry.width, PITCH_STANDARD_WIDTH);
    EXPECT_EQ(PITCH_geometry.length, PITCH_STANDARD_LENGTH);

    const char good[] = "FIELD_WIDTH = 3400\nFIELD_LENGTH = 5300\n";
    // The length leaves out the terminator, and the result is the number of keys read.
    ASSERT_EQ(CONFIG_parsebuffer(good, (int)sizeof good - 1, nullptr), 2);
    EXPECT_EQ(PITCH_checkConfig(), 1);
    EXPECT_EQ(PITCH_initFromConfig(), 1);
    EXPECT_EQ(PITCH_geometry.halfWidth, 1700);
    EXPECT_EQ(PITCH_geometry.halfLength, 2650);

    const char *bad[][2] = {{"FIELD_WIDTH", "0"}, {"FIELD_WIDTH", "7000"}, {"FIELD_LENGTH", "-5"},
                            {"FIELD_LENGTH", "5512.5"}, {"FIELD_WIDTH", "wide"}};
    for (auto &b : bad) {
        // Both keys are made good again first, so each round has exactly one bad key.
        ASSERT_EQ(CONFIG_settext("FIELD_WIDTH", "3400"), 1);
        ASSERT_EQ(CONFIG_settext("FIELD_LENGTH", "5300"), 1);
        ASSERT_EQ(CONFIG_settext(b[0], b[1]), 1);
        EXPECT_EQ(PITCH_checkConfig(), 0) << b[0] << " = " << b[1];
        EXPECT_EQ(PITCH_initFromConfig(), 0) << b[0] << " = " << b[1];
        // If the length was the bad key, the width stays 3400; if the width was, it falls back to
        // the standard.
        EXPECT_TRUE(PITCH_geometry.width == 3400 || PITCH_geometry.width == PITCH_STANDARD_WIDTH);
        EXPECT_GT(PITCH_geometry.halfLength, 0);
    }
}

// Every ini source the game packs, read the way start-up reads it: the pitch
// keys pass the start-up check and every curve the match evaluates parses.
TEST_F(PitchConfig, ShippedIniFilesDefineThePitchAndTheCurves)
{
    std::string dir = std::string(KAVO_SOURCE_DIR) + "/datasrc/ini";
    DIR *d = opendir(dir.c_str());
    ASSERT_NE(d, nullptr);
    std::vector<std::string> files;
    while (dirent *e = readdir(d)) {
        std::string name = e->d_name;
        // The length test keeps substr within the name and leaves out a file called just ".ini".
        if (name.size() > 4 && name.substr(name.size() - 4) == ".ini")
            files.push_back(dir + "/" + name);
    }
    closedir(d);
    ASSERT_FALSE(files.empty());
    for (const std::string &f : files) {
        std::ifstream in(f, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string text = ss.str();
        // The files go into one store, so the checks below see their keys together.
        CONFIG_parsebuffer(text.data(), (int)text.size(), nullptr);
    }

    EXPECT_EQ(PITCH_checkConfig(), 1);
    EXPECT_EQ(PITCH_initFromConfig(), 1);
    EXPECT_EQ(PITCH_geometry.width, 3570);
    EXPECT_EQ(PITCH_geometry.length, 5512);

    // Each name must be stored as a blob, the form the curve code evaluates, and give a finite
    // value of at least 0 at both ends and the middle of 0 to 1.
    const char *curves[] = {"PASS_POWER",      "SHOT_POWER",         "SHOT_ATTRIB_POWER",
                            "LOB_POWER",       "LOB_ELEVATION",      "LOB_POW_ELEV_INTERACT",
                            "CHIP_SHOT_POWER", "CHIP_SHOT_ELEVATION", "FATIGUE_CURVE",
                            "FATIGUE_ATTRIBUTE_EFFECT", "STAMINA_RECHARGE"};
    for (const char *name : curves) {
        EXPECT_EQ(CONFIG_gettype(name), CONFIG_TYPE_BLOB) << name;
        for (float x : {0.0f, 0.5f, 1.0f}) {
            // Starts as NaN, so a call that reported success without writing a value would fail
            // the finite check.
            float y = NAN;
            EXPECT_EQ(CURVE_evaluate(name, x, &y), 1) << name;
            EXPECT_TRUE(std::isfinite(y)) << name << " at " << x;
            EXPECT_GE(y, 0.0f) << name << " at " << x;
        }
    }
}
