// Indicators and trails on the null driver: pass-line dots, the ball trail's
// restart, the power bar's segments and line, over-head sprites at the
// screen's border and edge pointers.
#include "render/berindic.h"

#include "../nulldriver.h"
#include "cmn/clip.h"
#include "cmn/config.h"
#include "cmn/fm.h"
#include "cmn/font.h"
#include "cmn/mem.h"
#include "frontend/fer.h"
#include "match/aiattrib.h"
#include "match/aimatch.h"
#include "match/player/control.h"
#include "match/player/setpiece.h"
#include "match/records.h"
#include "shell/options.h"
#include "render/ber.h"
#include "render/bersteps.h"
#include "scene3d/rlib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Gives the indicator tests a real camera and projection over a null driver, with an empty
// indicator table and a zeroed scene. A test posts entries or sets scene fields, draws, and then
// counts or measures the recorded quads.
class Indicators : public ::testing::Test {
protected:
    std::vector<uint8_t> configBlock = std::vector<uint8_t>(1 << 16);
    void SetUp() override
    {
        MEM_init(8 << 20);
        CONFIG_shutdown();
        ASSERT_EQ(CONFIG_init(200, configBlock.data(), (int)configBlock.size()), 1);
        ASSERT_EQ(KARVEN_setdriver(("!" + nullDriverPath()).c_str()), 1);
        KARVEN_setscreensize(640, 480, 32);
        // Option 0 becomes 1, option 1 becomes 2 and the rest 0, before options 4 and 5 are raised
        // to 2. RLIB_setup comes after them, and TearDown follows the same order when it puts
        // option 4 back.
        for (int i = 0; i < RLIB_OPTIONS; i++)
            RLIB_setoption(i, i == 0 ? 1 : i == 1 ? 2 : 0);
        RLIB_setoption(4, 2);
        RLIB_setoption(5, 2);
        RLIB_setup();
        // 0.7854 is a quarter of pi, a view angle of 45 degrees, and 1.3333 is 640 / 480. The far
        // limit of 20000 on the next line matches the 1 / 20000 given to the clipper.
        RLIB_setview(0, 0, 640, 480, 0.7854f, 1.3333f);
        RLIB_setdepthrange(1, 20000);
        // High over the -z half, looking down the pitch.
        Matrix34 view = *RLIB_makeviewmatrix(0.6f, 0.0f, 0.0f, 0.0f, 2500.0f, -3500.0f);
        RLIB_setcamera(0, &view);
        CLIP_setviewport(0, 0, 640, 480, 1.0f, 1.0f / 20000);
        FM_forgetOffsets();
        FM_init(5, 25, FM_TARGET_DRIVER);
        FER_init();
        std::memset(&BER_scene, 0, sizeof BER_scene);
        // With this switch at 0 BER_drawGroundIndicators draws nothing at all, the pass lines
        // included, so it is on for the whole fixture.
        BER_scene.ballTrailSwitch = 1;
        // The indicator table is global. Clearing it means that the first post() of a test lands
        // in entry 0, which the trail test then edits directly.
        AI_clearIndicators();
        AI_clock.periodKind = PERIOD_FIRST_HALF;
        BER_initIndicators();
        BER_resetPowerBar();
        nullRecord();
    }
    void TearDown() override
    {
        BER_freeIndicators();
        AI_clearIndicators();
        FER_purge();
        FONT_setdriver(nullptr);
        FM_forgetOffsets();
        RLIB_purge();
        RLIB_setoption(4, 0);
        RLIB_setup();
        KARVEN_setdriver(nullptr);
        CONFIG_shutdown();
    }
    std::vector<NullDraw> draws() { return nullDraws(nullRecord()); }
    // An entry with 0 frames counts as free, and the first free one is taken. Posting 0 frames
    // therefore leaves the entry free for the next post, and with a full table the call does
    // nothing.
    void post(int slot, int kind, int frames, int32_t p1 = 0, int32_t p2 = 0, int32_t p3 = 0, int32_t p4 = 0)
    {
        for (PitchIndicator &e : AI_indicators)
            if (e.frames == 0) {
                e = PitchIndicator{(int8_t)slot, 0, (int16_t)frames, kind, {p1, p2, p3, p4}};
                return;
            }
    }
    // Converts to 16.16 fixed point, the form of the indicator's parameters: -100 becomes
    // -6553600. The value must stay below 32768 in size to fit 32 bits.
    static int32_t fixed(float v) { return (int32_t)std::lround(v * 65536.0f); }
};

TEST_F(Indicators, PassLineDotsEvery150Units)
{
    // The counts below are of recorded quads, so a camera that missed the pitch would make them
    // fail for the wrong reason. Projecting the centre spot first rules that out.
    float centre[3];
    const float origin[3] = {0, 0, 0};
    RLIB_projectworld(0, 1, origin, centre);
    ASSERT_GT(centre[0], 0);
    ASSERT_LT(centre[0], 640);
    ASSERT_GT(centre[1], 0);
    ASSERT_LT(centre[1], 480) << "the camera sees the centre spot";
    BER_scene.passIndicatorA = 1;
    // The count is the length divided by 150, rounded down: 149 gives 0, 150 gives 1 and 451 gives
    // 3. The pair 149 and 150 pins the exact step.
    const struct {
        float length;
        size_t dots;
    } lines[] = {{300, 2}, {149, 0}, {150, 1}, {451, 3}};
    for (const auto &l : lines) {
        // The previous line would otherwise still be in the table and its dots would be added to
        // this count.
        AI_clearIndicators();
        // The offsets 0.6 and 0.8 of the length form a 3-4-5 triangle, so the line is exactly as
        // long as asked: 300 gives 180 and 240, whose squares add up to 300 squared.
        post(3, 4, 10, fixed(-100), fixed(0), fixed(-100 + l.length * 0.6f), fixed(l.length * 0.8f));
        BER_drawGroundIndicators(8);
        EXPECT_EQ(draws().size(), l.dots) << l.length;
    }
    // The 451-unit line is still posted, so the silence comes from the switch and not from an
    // empty table. The same holds for the check after it, where this switch is set again and the
    // general one cleared.
    BER_scene.passIndicatorA = 0;
    BER_drawGroundIndicators(8);
    EXPECT_TRUE(draws().empty());
    BER_scene.passIndicatorA = 1;
    BER_scene.ballTrailSwitch = 0;
    BER_drawGroundIndicators(8);
    EXPECT_TRUE(draws().empty()) << "every hook is silent while the switch is clear";
}

TEST_F(Indicators, BallTrailRestartsWhenFramesLeftGrow)
{
    // The pointer is kept for the whole test, so later checks read the state that each draw call
    // leaves in the trail.
    IndicatorTrail *t = BER_getTrail(0);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->count, 10);
    auto ballAt = [](float x, float z) {
        BER_scene.ball[0] = x;
        BER_scene.ball[1] = 10;
        BER_scene.ball[2] = z;
    };
    ballAt(0, 0);
    post(-1, 12, 50);
    BER_drawGroundIndicators(8);
    // The ball moves 20 units a step while the frames left fall from 49 to 45, as in one
    // continuous kick. It ends at x = 100, which is why any point with another x shows that the
    // trail stretches behind it.
    for (int step = 1; step <= 5; step++) {
        ballAt(20.0f * (float)step, 0);
        AI_indicators[0].frames = (int16_t)(50 - step);
        BER_drawGroundIndicators(8);
    }
    EXPECT_EQ(t->last, 45);
    // 45 / 60 x 255 is 191.25, cut to 191: the trail fades with the frames left against a
    // reference of 60.
    EXPECT_EQ(t->alpha, (int)(45.0f / 60.0f * 255.0f));
    bool moved = false;
    for (int i = 0; i < t->count; i++)
        moved |= t->points[3 * i] != 100.0f;
    EXPECT_TRUE(moved) << "the trail follows the ball";
    // A new kick: more frames left than the last seen.
    ballAt(-500, 700);
    // 60 is more than the remembered 45, which marks a new kick. The ten points must then all jump
    // to the ball; kept points would draw a streak from x = 100 across to -500.
    AI_indicators[0].frames = 60;
    BER_drawGroundIndicators(8);
    for (int i = 0; i < t->count; i++) {
        EXPECT_EQ(t->points[3 * i], -500.0f) << i;
        EXPECT_EQ(t->points[3 * i + 2], 700.0f) << i;
    }
    EXPECT_EQ(t->alpha, 255) << "60 frames of a reference of 60";
    EXPECT_EQ(KARVEN_getstate(KARVEN_STATE_DEPTHMODE), 0) << "driver state 4 restored";
}

TEST_F(Indicators, PowerBarSegmentsAndTheOverPowerLine)
{
    // The bar has 15 segments, j from 0 to 14, and each one's scale depends on the power and on
    // its own index.
    for (int j = 0; j < 15; j++)
        EXPECT_EQ(BER_powerSegmentScale(1.0f, j), 0.0f) << "full power: the empty row " << j;
    // Low power: the first segment small, the second growing, the last at
    // half scale.
    EXPECT_FLOAT_EQ(BER_powerSegmentScale(0.025f, 0), 0.2f);
    EXPECT_FLOAT_EQ(BER_powerSegmentScale(0.025f, 1), 0.1f);
    EXPECT_FLOAT_EQ(BER_powerSegmentScale(0.025f, 2), 0.0f);
    EXPECT_FLOAT_EQ(BER_powerSegmentScale(0.025f, 14), 0.5f);
    // Near full power the segments shrink towards nothing.
    EXPECT_GT(BER_powerSegmentScale(0.95f, 3), BER_powerSegmentScale(0.99f, 3));

    // A meter of this size draws the segments, opaque throughout. The 70000 further down replaces
    // them with a single quad, which is why that part expects exactly one draw.
    BER_scene.powerMeter = 32500;
    BER_drawPowerBar();
    std::vector<NullDraw> d = draws();
    ASSERT_FALSE(d.empty());
    for (const NullDraw &q : d)
        EXPECT_EQ(q.vertices[0].colour >> 24, 255u);

    BER_scene.powerMeter = 70000;
    BER_drawPowerBar();
    d = draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].vertices[1].x - d[0].vertices[0].x, 256.0f);
    EXPECT_EQ(d[0].vertices[2].y - d[0].vertices[0].y, 4.0f);
    // (640 - 256) / 2 is 192, so the 256-wide line is centred between 192 and 448.
    EXPECT_EQ(d[0].vertices[0].x, (640 - 256) / 2);
    EXPECT_EQ(d[0].vertices[0].colour, 0xFFFF4040u);
}

// The scene update takes the power bar and the aim arrow from the match: the
// meter on show (the home side's, else the away side's; none at a throw-in)
// and a human taker's restart aim.
TEST_F(Indicators, PowerMeterAndAimArrowFromTheMatch)
{
    // These are full copies of match globals that the test overwrites. They are written back at
    // the end, as the fixture does not reset them.
    const MatchState state = AI_state;
    const AIPlayer taker = AI_players[8];
    const RestartAim aim = SETPIECE_restartAim;
    OPTIONS_setDefaults(OPTIONS_getCurrent(), 0);
    CONTROL_init();
    // The arrow needs these fields to agree: player 8 is the kicker, has a controller, is the one
    // aiming, and his own side is powering. The cases further down break one condition at a time
    // to show the marker going away.
    AI_state.playState = PLAYSTATE_CORNER_KICK;
    AI_state.restartTakerMode = 1;
    AI_state.setPieceKicker = 8;
    AI_players[8].team = 0;
    AI_players[8].controller = 0;
    SETPIECE_restartAim.taker = 8;
    SETPIECE_restartAim.aimHeading = 100;
    SETPIECE_restartAim.curl = 171;
    SETPIECE_restartAim.elevation = 28;
    BER_scene.ball[0] = 1779, BER_scene.ball[1] = 10, BER_scene.ball[2] = 2750;
    // Match angles count 1024 to a full turn. The marker's elevation and bend are in radians,
    // while its heading stays in 1024ths.
    const float unit = 2.0f * 3.14159265f / 1024.0f;

    CONTROL_setPowerValue(0, 32768);
    BER_updateSwitches();
    EXPECT_EQ(BER_scene.powerMeter, 32768);
    ASSERT_EQ(BER_scene.markerSwitch, 1);
    EXPECT_EQ(BER_scene.marker[0], 1779.0f);
    EXPECT_EQ(BER_scene.marker[2], 2750.0f);
    // Leaving along the aim less half the curl, bending by the curl.
    EXPECT_EQ(BER_scene.marker[BER_MARKER_HEADING], 15.0f);
    // The heading above is 100 - 171 / 2 in integers, 100 - 85 = 15. The elevation of 28 is about
    // 0.172 radians. The curl of 171, about 1.05 radians, is stored as a fifth, since the arrow
    // bends in five equal parts.
    EXPECT_NEAR(BER_scene.marker[BER_MARKER_ELEVATION], 28 * unit, 1e-5);
    EXPECT_NEAR(BER_scene.marker[BER_MARKER_BENDS] * 5, 171 * unit, 1e-5);
    // Read by the HUD, the value goes with the press.
    CONTROL_clearPowering();
    BER_updateSwitches();
    EXPECT_EQ(BER_scene.powerMeter, 0);
    EXPECT_EQ(BER_scene.markerSwitch, 0);

    // The away side's meter when the home side shows none.
    CONTROL_setPowerValue(1, 20000);
    BER_updateSwitches();
    EXPECT_EQ(BER_scene.powerMeter, 20000);
    EXPECT_EQ(BER_scene.markerSwitch, 0) << "the taker's own side is not powering";

    struct Case {
        const char *what;
        int playState, takerMode, controller, aimTaker;
        int meter, marker;
    } cases[] = {
        {"a human's corner", PLAYSTATE_CORNER_KICK, 1, 0, 8, 1, 1},
        {"a throw-in, aimed with the cursor", PLAYSTATE_THROW_IN, 2, 0, 8, 0, 0},
        {"a computer taker has no arrow", PLAYSTATE_CORNER_KICK, 1, -1, 8, 1, 0},
        {"nor a taker not yet aiming", PLAYSTATE_CORNER_KICK, 1, 0, -1, 1, 0},
    };
    for (const Case &c : cases) {
        // Drops the value of the case before, so that a 0 on the meter is this case's own result.
        CONTROL_clearPowering();
        AI_state.playState = c.playState;
        AI_state.restartTakerMode = c.takerMode;
        AI_players[8].controller = c.controller;
        SETPIECE_restartAim.taker = c.aimTaker;
        // A power of 1 is the smallest that shows, and it lets the expected meter be written as 1
        // or 0 in the table.
        CONTROL_setPowerValue(0, 1);
        BER_updateSwitches();
        EXPECT_EQ(BER_scene.powerMeter, c.meter) << c.what;
        EXPECT_EQ(BER_scene.markerSwitch, c.marker) << c.what;
    }

    CONTROL_init();
    AI_state = state;
    AI_players[8] = taker;
    SETPIECE_restartAim = aim;
}

TEST_F(Indicators, ScreenMarkersStayInsideAndPointersSkipVisibleFigures)
{
    SceneObject &o = BER_scene.objects[0];
    o.present = 1;
    // Right in front of the camera: its over-head sprite fits.
    o.z = 0;
    BER_drawOverheadSprite(&o, 6, 0, 0xFFFFFFFFu);
    EXPECT_EQ(draws().size(), 1u);
    // Far to the side: touching the border, not drawn at all.
    float p[3];
    // Searches outward in steps of 5 for a place whose projection touches the right border. Both
    // signs of x are tried, so the test does not assume which side of the pitch appears on the
    // right. The break leaves only the inner loop; the outer one stops because o.x is no longer 0.
    for (float x = 0; x < 8000 && o.x == 0; x += 5)
        for (float side : {-1.0f, 1.0f}) {
            const float w[3] = {side * x, 120, 0};
            RLIB_projectworld(0, 1, w, p);
            if (p[0] - 5 >= 636 && p[0] - 5 < 640) {
                o.x = side * x;
                break;
            }
        }
    ASSERT_NE(o.x, 0) << "a place where the sprite touches the right border";
    BER_drawOverheadSprite(&o, 6, 0, 0xFFFFFFFFu);
    EXPECT_TRUE(draws().empty());

    // An edge pointer for a player off the screen, clipped inside it.
    o.x = -6000;
    o.z = 2000;
    o.word292 = 0;
    BER_drawEdgePointer(&o, 2, 2, 0xFFFFFFFFu);
    std::vector<NullDraw> d = draws();
    ASSERT_EQ(d.size(), 1u);
    // The pointer may lie on the edge itself, so one pixel of slack is allowed on either side of 0
    // to 640.
    for (const ClipVertex &v : d[0].vertices) {
        EXPECT_GE(v.x, -1.0f);
        EXPECT_LE(v.x, 641.0f);
    }
    o.word292 = 1;
    BER_drawEdgePointer(&o, 2, 2, 0xFFFFFFFFu);
    EXPECT_TRUE(draws().empty()) << "the figure is drawn";
    // Cleared again so that the shoot-out is the only reason left for the pointer to be missing.
    o.word292 = 0;
    AI_clock.periodKind = PERIOD_SHOOTOUT;
    BER_drawEdgePointer(&o, 2, 2, 0xFFFFFFFFu);
    EXPECT_TRUE(draws().empty()) << "never in the shoot-out";
    AI_clock.periodKind = PERIOD_FIRST_HALF;
}

TEST_F(Indicators, HalfPlaneClipMovesTheOuterEnd)
{
    float c[2] = {320, 240}, p[2] = {-100, 240};
    // The line passes through (20, 0) and its normal points to the side that is kept. The first
    // end is at -100 - 20 = -120, outside, and slides along the segment to x = 20; the centre, at
    // +300, must not move.
    const float line[2] = {20, 0}, normal[2] = {1, 0};
    BER_clipToHalfPlane(c, p, line, normal);
    EXPECT_FLOAT_EQ(p[0], 20);
    EXPECT_FLOAT_EQ(p[1], 240);
    EXPECT_FLOAT_EQ(c[0], 320);
    float c2[2] = {320, 240}, p2[2] = {400, 240};
    BER_clipToHalfPlane(c2, p2, line, normal);
    EXPECT_FLOAT_EQ(p2[0], 400) << "both inside: unchanged";
    // A heading of 0 gives -pi plus a quarter turn. At -256, a quarter of 1024, -pi - pi / 2 is
    // first wrapped to pi / 2, and the quarter turn is added after that, so the result is pi and
    // not -pi.
    EXPECT_NEAR(BER_kickArrowYaw(0.0f), -3.14159265f + 1.5707963f, 1e-5);
    EXPECT_NEAR(BER_kickArrowYaw(-256.0f), 0.5f * 3.14159265f + 1.5707963f, 1e-5);
    EXPECT_EQ(BER_hudColour(7), 0xFFFF7732u);
    EXPECT_EQ(BER_hudColour(11), 0xFF000000u);
    EXPECT_EQ(BER_padColour(0), 6);
    EXPECT_EQ(BER_padColour(9), 1);
}

} // namespace
