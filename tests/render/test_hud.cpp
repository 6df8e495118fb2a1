// The match HUD on the null driver: the clock panel's texts, fade and place,
// popup layouts (shoot-out markers, rectangles' shared alpha), the radar and
// the caption's blink.
#include "render/berhud.h"

#include "../nulldriver.h"
#include "cmn/config.h"
#include "cmn/fm.h"
#include "cmn/font.h"
#include "data/matchsetup.h"
#include "frontend/fer.h"
#include "frontend/prim.h"
#include "match/aimatch.h"
#include "match/records.h"
#include "match/rules/shootout.h"
#include "presentation/chore.h"
#include "presentation/popup.h"
#include "render/ber.h"
#include "render/bersteps.h"
#include "shell/event.h"
#include "shell/options.h"
#include "shell/stepclock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Building a std::u16string from a null pointer is undefined, so a null becomes a marker text. A
// comparison then fails with a readable value, and a null result stays distinct from an empty one,
// which tag 19 relies on.
std::u16string str(const char16_t *s) { return s ? std::u16string(s) : u"<null>"; }

// A popup for the current-popup tests, and the shoot-out layout's markers.
const char *const kCaption = "numobjects=1\n[object 0]\nobjecttype=13\nobjectname=BOX1\nxposition=100\n"
                             "yposition=100\nwidth=50\nheight=20\ncolour=0x40102030\ncolour2=0x80102030\n"
                             "colour3=0xC0102030\ncolour4=0x10102030\nzposition=0\n";
// The x positions 10, 40 and 70 differ so that a drawn quad can be traced back to its object by x
// alone. The objects share one y and size, so changing an x here means changing the expected lists
// in the marker test.
const char *const kShootout = "numobjects=3\n"
                              "[object 0]\nobjecttype=0\nobjectname=HO01\nxposition=10\nyposition=10\nwidth=16\n"
                              "height=16\nsname=PNLE\nzposition=0\n"
                              "[object 1]\nobjecttype=0\nobjectname=EX01\nxposition=40\nyposition=10\nwidth=16\n"
                              "height=16\nsname=PNLX\nzposition=1\n"
                              "[object 2]\nobjecttype=0\nobjectname=BA01\nxposition=70\nyposition=10\nwidth=16\n"
                              "height=16\nsname=PNLB\nzposition=2\n";

// Puts the HUD's global state into a known condition for each test: the first half, no popup, the
// clock switch on and the radar switch off. Tests add their own scene values, call a BER_draw
// function and read back what the null driver recorded.
class Hud : public ::testing::Test {
protected:
    // CONFIG_init works on this block through a raw pointer, so it is a member: it outlives the
    // test body and is still there when TearDown calls CONFIG_shutdown.
    std::vector<uint8_t> configBlock = std::vector<uint8_t>(1 << 16);
    void SetUp() override
    {
        // The configuration is global to the process, so one left by an earlier test is closed
        // before this fixture's block goes in.
        CONFIG_shutdown();
        ASSERT_EQ(CONFIG_init(200, configBlock.data(), (int)configBlock.size()), 1);
        ASSERT_EQ(KARVEN_setdriver(("!" + nullDriverPath()).c_str()), 1);
        KARVEN_setscreensize(640, 480, 32);
        CLIP_setviewport(0, 0, 640, 480, 1.0f, 1.0f / 65535);
        PRIM_init();
        TEXPAGE_init(16, 64);
        // The expected geometry is built from these sizes. The clock's 208 x 43 gives a panel of
        // 208 + 43 = 251 by 43 + 5 = 48, and the radar's 124 x 80 gives a left edge at 320 - 62
        // and a top at 480 - 80 - 8.
        ASSERT_NE(TEXPAGE_addPageSlot("DEFAULT", "clck", 208, 43), nullptr);
        ASSERT_NE(TEXPAGE_addPageSlot("DEFAULT", "rpit", 124, 80), nullptr);
        ASSERT_NE(TEXPAGE_addPageSlot("DEFAULT", "pldt", 8, 8), nullptr);
        FM_forgetOffsets();
        FM_init(5, 25, FM_TARGET_DRIVER);
        FER_init();
        OPTIONS_setDefaults(OPTIONS_getCurrent(), 0);
        OPTIONS_setFixedClock(OPTIONS_getCurrent(), 0);
        // Zeroing the whole scene leaves its switches off and its 'present' flags clear. The clock
        // switch is then set by hand, because with it at 0 the panel draws nothing.
        std::memset(&BER_scene, 0, sizeof BER_scene);
        BER_scene.clockPanelSwitch = 1;
        std::memset(&SHOOTOUT_state, 0, sizeof SHOOTOUT_state);
        AI_clock.periodKind = PERIOD_FIRST_HALF;
        POPUP_purge();
        std::memset(CHORE_getPopupRequest(), 0, sizeof(PopupRequest));
        BER_initClockPanel();
        BER_initRadar();
        BER_resetHud();
        // Reading the record also empties it, so this call throws away whatever the set-up drew
        // and the first draws() of a test sees only that test's output.
        nullRecord();
    }
    void TearDown() override
    {
        POPUP_purge();
        FER_purge();
        FONT_setdriver(nullptr);
        FM_forgetOffsets();
        TEXPAGE_purge();
        KARVEN_setdriver(nullptr);
        CONFIG_shutdown();
    }
    // ASSERT_EQ returns from this helper only, not from the calling test. Callers that depend on
    // the layout therefore check again, through POPUP_getCurrent or POPUP_getLayout.
    void parse(int slot, const char *lay)
    {
        ASSERT_EQ(POPUP_parseLayoutText(slot, lay, (int)std::strlen(lay), nullptr, 0), 1);
    }
    // The event carries just a frame count, so the slot has to be in the request before
    // POPUP_onEvent runs. With a count of 0 the popup does not end at once: the fade test still
    // sees it as current and draws seven frames under it.
    void show(int slot)
    {
        static_cast<PopupRequest *>(CHORE_getPopupRequest())->slot = slot;
        const int32_t frames = 0;
        POPUP_onEvent(EVENT_POPUP_SHOW, &frames);
    }
    // Each call consumes the record, so it returns the draws made since the previous read and two
    // calls in a row do not give the same list.
    std::vector<NullDraw> draws() { return nullDraws(nullRecord()); }
    // The panel's picture among the draws: the quad at the panel's corner.
    const NullDraw *panelQuad(const std::vector<NullDraw> &d)
    {
        int x, y;
        BER_getClockPanel(&x, &y, nullptr, nullptr);
        // The result points into the caller's vector and dies with it. That is why callers write
        // panelQuad(d = draws()): the named vector keeps the quad alive, where a bare draws()
        // would be gone at the end of the statement. The exact float comparison holds because the
        // corner lies on whole pixels.
        for (const NullDraw &q : d)
            if (q.vertices.size() == 4 && q.vertices[0].x == (float)x && q.vertices[0].y == (float)y)
                return &q;
        return nullptr;
    }
};

TEST_F(Hud, ClockTexts)
{
    // 2700 seconds are 45 x 60 + 0, hence "45:00", and 65 are 1 x 60 + 5, hence "01:05". The
    // scores and goals go past 99 on purpose: 104 is shown as "4" and 212 as "12", the remainder
    // after dividing by 100.
    BER_scene.clockSeconds = 2700;
    BER_scene.addedSeconds = 65;
    BER_scene.team[0].score = 104;
    BER_scene.team[1].score = 7;
    SHOOTOUT_state.goals[0] = 3;
    SHOOTOUT_state.goals[1] = 212;
    std::memset(MATCHSETUP_sides, 0, sizeof MATCHSETUP_sides);
    // Eight bytes are the four letters at two bytes each, without a terminator. Whatever space the
    // field has after them is still zero from the memset above.
    std::memcpy(MATCHSETUP_sides[0].team.abbreviation, u"HOME", 8);
    // A name that fills its field has no terminator of its own.
    for (int i = 0; i < 15; i++)
        MATCHSETUP_sides[1].team.shortName[i] = (char16_t)('a' + i);
    // Tags 44 and 46 both give the home score, 45 and 47 the away score. Tag 18 must stop after
    // the field's 15 letters although no terminator follows them, and an unknown tag returns a
    // visible text, not null.
    const struct {
        int tag;
        std::u16string text;
    } cases[] = {{32, u"45:00"}, {33, u"01:05"},          {44, u"4"},  {46, u"4"},   {45, u"7"},
                 {47, u"7"},     {72, u"3"},             {73, u"12"}, {23, u"HOME"}, {18, u"abcdefghijklmno"},
                 {19, u""},      {99, u"unhandled in rmclock_callback"}};
    for (const auto &c : cases)
        EXPECT_EQ(str(rmclock_callback(nullptr, c.tag)), c.text) << c.tag;
    // One shared buffer.
    const char16_t *a = rmclock_callback(nullptr, 44);
    // A caller has to use or copy a text before asking for the next one: after this call 'a' also
    // reads "7". The loop above can compare freely because str() copies.
    EXPECT_EQ(a, rmclock_callback(nullptr, 45));
    std::memset(MATCHSETUP_sides, 0, sizeof MATCHSETUP_sides);
}

TEST_F(Hud, ClockPanelFadesWhileAPopupShowsAndSitsAtTheBottom)
{
    BER_drawClockPanel();
    std::vector<NullDraw> d = draws();
    int x, y, w, h;
    BER_getClockPanel(&x, &y, &w, &h);
    EXPECT_EQ(w, 208 + 43);
    EXPECT_EQ(h, 43 + 5);
    // The division is on integers: 251 / 2 is 125, so x is 320 - 125 - 15 = 180. The panel's
    // bottom edge meets the screen's, since 432 + 48 = 480.
    EXPECT_EQ(x, 320 - w / 2 - 15);
    EXPECT_EQ(y, 432);
    const NullDraw *q = panelQuad(d);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->vertices[0].colour, 0xFFFFFFFFu);

    parse(18, kCaption);
    show(18);
    ASSERT_NE(POPUP_getCurrent(), nullptr);
    // The fade moves by 40 for each draw call, not by elapsed time: 255 - 40 = 215, down to 15 on
    // the sixth. The seventh would reach -25, so the opacity stops at 0 and nothing is recorded.
    for (int alpha : {215, 175, 135, 95, 55, 15}) {
        BER_drawClockPanel();
        q = panelQuad(d = draws());
        ASSERT_NE(q, nullptr) << alpha;
        EXPECT_EQ(q->vertices[0].colour >> 24, (uint32_t)alpha);
    }
    BER_drawClockPanel();
    EXPECT_TRUE(draws().empty()) << "gone on the seventh frame";
    EXPECT_EQ(BER_getClockOpacity(), 0);

    POPUP_purge();
    // Fading in is slower, 10 a draw from 0. Draw 25 reaches 250, and draw 26 would make 260 and
    // is held at 255.
    for (int frame = 1; frame <= 26; frame++) {
        BER_drawClockPanel();
        q = panelQuad(d = draws());
        ASSERT_NE(q, nullptr) << frame;
        EXPECT_EQ(q->vertices[0].colour >> 24, frame < 26 ? (uint32_t)(10 * frame) : 255u) << frame;
    }

    // With the clock-placement option: top left, never fading.
    OPTIONS_setFixedClock(OPTIONS_getCurrent(), 1);
    parse(18, kCaption);
    show(18);
    // Three frames are enough to tell the placements apart: a fading panel would already be at
    // 215, 175 and 135 here.
    for (int frame = 0; frame < 3; frame++) {
        BER_drawClockPanel();
        q = panelQuad(d = draws());
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->vertices[0].x, 10.0f);
        EXPECT_EQ(q->vertices[0].y, 10.0f);
        EXPECT_EQ(q->vertices[0].colour >> 24, 255u);
    }
    // The switch outranks the placement option, so even the panel that does not fade disappears
    // with it.
    BER_scene.clockPanelSwitch = 0;
    BER_drawClockPanel();
    EXPECT_TRUE(draws().empty());
}

TEST_F(Hud, RectanglesShareTheLargerAlphaOfTwoCorners)
{
    // The four colours of this layout differ only in alpha: 0x40, 0x80, 0xC0 and 0x10. A result of
    // 0xC0 at each vertex shows that one alpha was picked for the whole shape instead of being
    // blended from corner to corner.
    parse(18, kCaption);
    show(18);
    BER_drawPopupLayer();
    std::vector<NullDraw> d = draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].name, "drawlinestrip") << "type 13 is the outline";
    for (const ClipVertex &v : d[0].vertices)
        EXPECT_EQ(v.colour, 0xC0102030u);
}

TEST_F(Hud, ShootoutMarkersByKickState)
{
    parse(34, kShootout);
    const PopupLayout *l = POPUP_getLayout(34);
    ASSERT_NE(l, nullptr);
    // Which of the three pictures (by x) each state of home kick 1 shows.
    const struct {
        int state;
        std::vector<float> shown;
    } cases[] = {{SHOT_NONE, {10}}, {SHOT_MISSED, {10, 40}}, {SHOT_SCORED, {70}}, {SHOT_PENDING, {10}}};
    for (const auto &c : cases) {
        SHOOTOUT_state.grid[0][0] = c.state;
        BER_drawLayout(l, rmclock_callback);
        std::vector<float> xs;
        // Parsing may move a layout as a whole, so the shift of the first object, written at x =
        // 10, is taken off again. If it had landed at 30, a quad at 60 would be 60 - 20 = 40, the
        // second picture.
        for (const NullDraw &q : draws())
            xs.push_back(q.vertices[0].x - (float)(l->objects[0]->x - 10));
        // The vectors are compared in order, so the missed kick also requires the picture at 10 to
        // be drawn before the one at 40.
        EXPECT_EQ(xs, c.shown) << c.state;
    }
    // The shoot-out's clock is that layout.
    AI_clock.periodKind = PERIOD_SHOOTOUT;
    // A scored kick shows a single picture, so exactly one draw proves that BER_drawClockPanel
    // used layout 34 and left out its usual panel.
    SHOOTOUT_state.grid[0][0] = SHOT_SCORED;
    BER_drawClockPanel();
    EXPECT_EQ(draws().size(), 1u);
    AI_clock.periodKind = PERIOD_FIRST_HALF;
}

TEST_F(Hud, RadarDotsByTeamOnThePitchAlongItsWidth)
{
    const struct {
        // In these cases red, green and blue are raised by one common amount, and the alpha comes
        // out as 0xFF even from 0x00. Grey 0x80 gains 0x6F and becomes 0xEF; blue 0xF0 gains only
        // 0x0F, giving 0x0F0FFF; pure red already has a full channel and stays as it is.
        uint32_t in, out;
    } colours[] = {{0xFF808080u, 0xFFEFEFEFu}, {0x00808080u, 0xFFEFEFEFu}, {0xFFC8C8C8u, 0xFFFEFEFEu},
                   {0xFFFF0000u, 0xFFFF0000u}, {0xFF000000u, 0xFF6F6F6Fu}, {0xFF0000F0u, 0xFF0F0FFFu}};
    for (const auto &c : colours)
        EXPECT_EQ(BER_radarDotColour(c.in), c.out) << std::hex << c.in;

    // The pitch's length runs across the radar. With a length of 5600, z = 2800 is the goal line
    // and lands on the radar's left edge, while z = 0 lands 62 pixels in, at the middle of its
    // 124.
    BER_scene.landmarks[BER_LM_WIDTH] = 3600;
    BER_scene.landmarks[BER_LM_LENGTH] = 5600;
    BER_scene.homeColour = 0xFF0000AAu;
    BER_scene.awayColour = 0xFFAA0000u;
    BER_scene.ballColour = 0xFFFFFFFFu;
    BER_scene.objects[0].present = 1; // home, on the +z goal line
    BER_scene.objects[0].z = 2800;
    BER_scene.objects[11].present = 1; // away, at the centre spot
    BER_scene.objects[11].group = 1;
    BER_scene.objects[22].present = 1; // the referee: no dot
    BER_scene.objects[22].group = 2;
    BER_drawRadar();
    EXPECT_TRUE(draws().empty()) << "the radar's switch is off";
    BER_scene.radarSwitch = 1;
    BER_drawRadar();
    std::vector<NullDraw> d = draws();
    // The indices used below depend on the draw order: the pitch first, then the players by object
    // index, then the ball.
    ASSERT_EQ(d.size(), 4u) << "the pitch, two players and the ball";
    float rx, ry, rw, rh;
    BER_getRadarRect(&rx, &ry, &rw, &rh);
    EXPECT_EQ(rx, 320 - 62);
    EXPECT_EQ(ry, 480 - 80 - 8);
    EXPECT_EQ(BER_getRadarTop(), 480 - 88);
    EXPECT_EQ(d[1].vertices[0].x, rx);
    EXPECT_EQ(d[1].vertices[0].y, ry + 40);
    // Vertices 0 and 2 are opposite corners, so their difference is the dot's size. A player's dot
    // is 5 wide, the ball's 4.
    EXPECT_EQ(d[1].vertices[2].x - d[1].vertices[0].x, 5.0f);
    EXPECT_EQ(d[1].vertices[0].colour, BER_radarDotColour(0xFF0000AAu));
    EXPECT_EQ(d[2].vertices[0].x, rx + 62);
    EXPECT_EQ(d[2].vertices[0].colour, BER_radarDotColour(0xFFAA0000u));
    EXPECT_EQ(d[3].vertices[2].x - d[3].vertices[0].x, 4.0f) << "the ball's dot";
}

TEST_F(Hud, CaptionBlinksOnThe21stStep)
{
    STEPCLOCK_setStepRate(60);
    STEPCLOCK_reset();
    const uint32_t start = STEPCLOCK_getStepCount();
    // The target is counted from 'start', and callers pass 20 - start to reach an absolute count
    // of 20. The guard ends the loop if the callback stops raising the count, and the assertion
    // then reports the shortfall.
    auto advanceTo = [&](uint32_t steps) {
        for (int guard = 0; STEPCLOCK_getStepCount() - start < steps && guard < 100000; guard++)
            STEPCLOCK_timerCallback();
        ASSERT_EQ(STEPCLOCK_getStepCount() - start, steps);
    };
    BER_drawAttractCaption();
    EXPECT_FALSE(BER_isAttractCaptionVisible());
    // Count 0 remembered: the first toggle comes when the count passes 20.
    advanceTo(20 - start);
    BER_drawAttractCaption();
    EXPECT_FALSE(BER_isAttractCaptionVisible());
    // The caption toggles when more than 20 steps have passed since the count it remembers. From 0
    // that is 21; it then remembers 21, so 41 is still too early (41 - 21 = 20) and 42 switches it
    // off.
    advanceTo(21 - start);
    BER_drawAttractCaption();
    EXPECT_TRUE(BER_isAttractCaptionVisible());
    std::vector<NullDraw> d = draws();
    ASSERT_FALSE(d.empty());
    EXPECT_EQ(d[0].vertices[0].colour, 0xA6052048u);
    EXPECT_EQ(d[0].vertices[0].y, 480 - 100);
    advanceTo(41 - start);
    BER_drawAttractCaption();
    EXPECT_TRUE(BER_isAttractCaptionVisible()) << "20 steps on: not yet";
    advanceTo(42 - start);
    // The visible caption drawn at step 41 is still in the record. It is dropped here so that the
    // empty check covers the hidden call alone.
    nullRecord();
    BER_drawAttractCaption();
    EXPECT_FALSE(BER_isAttractCaptionVisible());
    EXPECT_TRUE(draws().empty());
}

} // namespace
