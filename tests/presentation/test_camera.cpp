// The match cameras: angles, the definition file, grid samples, controllers
// and their slots, smoothing, view changes and replay mode, the kick-off
// flight, the cut-scene channel and the camera hotkeys.
#include "presentation/camera.h"

#include "cmn/bytes.h"
#include "cmn/config.h"
#include "cmn/mem.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/records.h"
#include "presentation/pmenu.h"
#include "shell/event.h"
#include "shell/options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds camera definition files and flight sets in memory, hands them to the camera code and
// checks the eye, view and events that come out. The Camera fixture resets the config, the event
// subscriptions and the match globals that the cameras read. Tests fill in config keys first,
// because the cameras are started from them, then place the ball, step AI_clock or the channel
// clock by hand and call CAMERA_update. Positions are 16.16 fixed point, so the tests shift whole
// units left by 16.
struct TestCell {
    int ox, oy, oz, heading, pitch, fov, lag;
};

// Rows lie along x and columns along z. The cells must number rows times columns, with z changing
// fastest: in a 2 x 2 grid cell 1 is the first x with the second z. camFile does not check this.
struct TestDef {
    std::string name;
    std::vector<int> rows, columns;
    std::vector<TestCell> cells; // row by row
};

void put32(std::vector<uint8_t> &out, int32_t v)
{
    uint8_t b[4];
    bytes::putLE32(b, (uint32_t)v);
    out.insert(out.end(), b, b + 4);
}

// Writes the version and the definition count, then for a definition a 64-byte name, a zero word,
// the counted rows, the counted columns and ten words a cell. The first definition thus has its
// name at byte 8, the zero word at 72 and its row count at 76; the table of damaged files below
// relies on these offsets. A name may have at most 63 characters, so that a zero byte still ends
// it.
std::vector<uint8_t> camFile(const std::vector<TestDef> &defs, int version = 105)
{
    std::vector<uint8_t> out;
    put32(out, version);
    put32(out, (int32_t)defs.size());
    for (const TestDef &d : defs) {
        uint8_t name[64] = {};
        std::memcpy(name, d.name.data(), d.name.size());
        out.insert(out.end(), name, name + 64);
        put32(out, 0);
        put32(out, (int32_t)d.rows.size());
        for (int v : d.rows)
            put32(out, v);
        put32(out, (int32_t)d.columns.size());
        for (int v : d.columns)
            put32(out, v);
        for (const TestCell &c : d.cells)
            for (int v : {0, 0, 0, c.ox, c.oy, c.oz, c.heading, c.pitch, c.fov, c.lag})
                put32(out, v);
    }
    return out;
}

// One row and one column make a grid that gives the same pose wherever the ball is, so a test can
// work out the eye as ball plus offset.
TestDef single(const std::string &name, TestCell c)
{
    return {name, {0}, {0}, {c}};
}

// Counters for the two events SetUp subscribes to. Tests set them to 0 just before the step whose
// events they count.
int g_changed = 0, g_flights = 0;
void onChanged(int, const void *) { g_changed++; }
void onFlight(int, const void *) { g_flights++; }

// Three flight moves: move m starts its eye at x = 100 (m + 1).
std::vector<uint8_t> flightFile(int moves = 3, int count = -1)
{
    std::vector<uint8_t> out;
    put32(out, count < 0 ? moves : count);
    put32(out, 0);
    for (int m = 0; m < moves; m++) {
        // A move is 25 words after the 8-byte header, so word w of the first move is at byte 8 +
        // 4w. Words 0 to 2 are where the eye starts and 3 to 5 where it ends, word 6 is the
        // duration, and word 23 is what CAMERA_getFlightLength reports. The start x and the length
        // differ by move, which lets a test tell which move was taken.
        int32_t w[25] = {};
        w[0] = 100 * (m + 1);
        w[1] = 500;
        w[2] = -2000;
        w[3] = 0;
        w[4] = 300;
        w[5] = -1000;
        w[6] = 100 << 16;
        w[8] = 2;
        w[11] = -100;
        w[14] = -100;
        w[18] = 4000;
        w[19] = 4000;
        w[23] = 240 + m;
        for (int32_t v : w)
            put32(out, v);
    }
    return out;
}

class Camera : public ::testing::Test {
protected:
    // The config block and the file bytes are members because their addresses are handed out; they
    // have to stay in place until TearDown has purged the cameras and shut the config down.
    alignas(8) uint8_t block[32768];
    std::vector<uint8_t> cam, flights;

    void SetUp() override
    {
        MEM_init(8 << 20);
        ASSERT_EQ(CONFIG_init(512, block, sizeof block), 1);
        // Subscriptions of an earlier test are dropped first; otherwise one event could be counted
        // twice.
        EVENT_reset();
        EVENT_subscribe(EVENT_CAMERA_CHANGED, 0, onChanged);
        EVENT_subscribe(EVENT_CAMERA_FLIGHT, 0, onFlight);
        g_changed = g_flights = 0;
        // Half of 3570 is 1785, the x of the touchline that the hold test and the built-in camera
        // test use.
        PITCH_init(3570, 5512);
        std::memset(&AI_state, 0, sizeof AI_state);
        std::memset(AI_teams, 0, sizeof AI_teams);
        // Team 0 keeps side 0 from the memset, so the two teams start on opposite sides.
        AI_teams[1].side = 1;
        AI_state.playState = PLAYSTATE_IN_PLAY;
        // The memset's 0 would name a real team or player here, so "none" has to be written as -1,
        // for the ball's holder below too.
        AI_state.pendingRestart = -1;
        AI_state.restartTeam = -1;
        AI_clock.frameCount = 100;
        AI_clock.ticksThisFrame = 1;
        std::memset(&BALL_state, 0, sizeof BALL_state);
        BALL_state.holder = -1;
        OPTIONS_setCamera(OPTIONS_getCurrent(), 0);
        flights = flightFile();
    }
    void TearDown() override
    {
        // The cameras go first, while the config is still up, and the source pointer is cleared
        // before the vector behind it is destroyed.
        CAMERA_purge();
        CAMERA_setDefinitionSource(nullptr, 0);
        EVENT_reset();
        CONFIG_shutdown();
    }
    // Starts the cameras with these definitions and one controller.
    void start(const std::vector<TestDef> &defs, const char *defaultDef, int version = 105)
    {
        // The bytes are kept in the member and not in a local, since the source is given as a bare
        // pointer. A second start() in one test needs CAMERA_purge before it, as the callers do.
        cam = camFile(defs, version);
        CAMERA_setDefinitionSource(cam.data(), (int)cam.size());
        // Set again on each start, because a refused definition file turns this key to 0.
        CONFIG_setint("CAMERAS/ACTIVATECAMERAS", 1);
        CONFIG_settext("CAMERAS/STARTCONTROLLER", "ONE");
        CONFIG_setint("CAMERAS/NUMCONTROLLERS", 1);
        CONFIG_settext("CAMERAS/CONTROLLER1/NAME", "ONE");
        CONFIG_settext("CAMERAS/CONTROLLER1/DEFAULT", defaultDef);
        // Init returns 1 even when the cameras end up inactive, so a test that cares asks
        // CAMERA_isActive. A failed ASSERT here leaves start() but not the test that called it.
        ASSERT_EQ(CAMERA_initSized(flights.data(), (int)flights.size()), 1);
    }
    static Fixed eye(int i) { return CAMERA_position(CAMERA_getState())[i]; }
    // The height comes last and defaults to the ground, unlike the x, y, z order of FixVec3.
    static void ballAt(int x, int z, int y = 0)
    {
        BALL_state.fixPos = FixVec3{x << 16, y << 16, z << 16};
    }
};

TEST(CameraAngles, DeltaTakesTheShortWay)
{
    // The delta is a minus b, with a full turn of 0x10000 added or taken off when it wraps: 0xF000
    // - 0x1000 is 0xE000, less 0x10000 gives -0x2000. The fourth row expects the plain difference
    // 0xB000, so a caller cannot count on a result within half a turn.
    struct Case {
        int a, b, delta;
    } cases[] = {{0xF000, 0x1000, -0x2000}, {0x1000, 0xF000, 0x2000}, {0x8000, 0x7000, 0x1000},
                 {0xC000, 0x1000, 0xB000},  {0x3FFF, 0xC001, 0x7FFE}, {0, 0, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(CAMERA_angleDelta(c.a, c.b), c.delta) << std::hex << c.a << " " << c.b;
}

TEST_F(Camera, DefinitionFilesAreCheckedAndOldVersionsTurnTheCamerasOff)
{
    const TestDef one = single("A", {0, 500, -800, 0, 0, 3000, 4});
    start({one}, "A", 104);
    EXPECT_EQ(CAMERA_isActive(), 0);
    EXPECT_EQ(CONFIG_getint("CAMERAS/ACTIVATECAMERAS"), 0);
    CAMERA_purge();
    start({one}, "A", 105);
    EXPECT_EQ(CAMERA_isActive(), 1);
    EXPECT_EQ(CAMERA_getDefinitionCount(), 1);
    CAMERA_purge();
    // A name for STARTCONTROLLER that no controller has: inactive too.
    cam = camFile({one});
    // start() would write the matching name back, so the steps of a start are done by hand here.
    CONFIG_settext("CAMERAS/CONTROLLER1/NAME", "OTHER");
    CAMERA_setDefinitionSource(cam.data(), (int)cam.size());
    CONFIG_setint("CAMERAS/ACTIVATECAMERAS", 1);
    ASSERT_EQ(CAMERA_initSized(flights.data(), (int)flights.size()), 1);
    EXPECT_EQ(CAMERA_isActive(), 0);

    // Counts past the bytes, empty grids, names without their end.
    const std::vector<uint8_t> good = camFile({{"G", {0, 10}, {0}, {{0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5, 6}}}});
    // With no output array the parser just checks the bytes and returns the number of definitions,
    // or -1.
    ASSERT_EQ(CAMERA_parseDefinitions(good.data(), (int)good.size(), nullptr, 0), 1);
    struct Bad {
        const char *what;
        size_t offset;
        // Three rows instead of two show how one count shifts the rest: the column count at 88 is
        // taken as the third row, and the column position 0 at 92 is then read as the column
        // count, which makes an empty grid.
        int32_t value;
    } bad[] = {{"definition count", 4, 2},     {"viewpoint count", 72, 1000}, {"row count", 76, 3},
               {"no rows", 76, 0},             {"column count", 88, 5},       {"no columns", 88, 0},
               {"negative count", 4, -1}};
    for (const Bad &b : bad) {
        std::vector<uint8_t> f = good;
        bytes::putLE32(f.data() + b.offset, (uint32_t)b.value);
        EXPECT_EQ(CAMERA_parseDefinitions(f.data(), (int)f.size(), nullptr, 0), -1) << b.what;
    }
    std::vector<uint8_t> unnamed = good;
    std::memset(unnamed.data() + 8, 'N', 64);
    EXPECT_EQ(CAMERA_parseDefinitions(unnamed.data(), (int)unnamed.size(), nullptr, 0), -1);
    // One byte short, so the last cell is incomplete.
    std::vector<uint8_t> cut(good.begin(), good.end() - 1);
    EXPECT_EQ(CAMERA_parseDefinitions(cut.data(), (int)cut.size(), nullptr, 0), -1);
}

TEST_F(Camera, GridSamples)
{
    // 1 x 1: the same pose everywhere.
    // 2 x 2 over x -1000..1000 and z -2000..2000: offsets 100, 200, 300, 400.
    start({single("ONE", {10, 600, -700, 0x4000, 0xC000, 3200, 5}),
           {"FOUR", {-1000, 1000}, {-2000, 2000},
            {{100, 100, 100, 0, 0, 3200, 2}, {200, 200, 200, 0, 0, 3200, 4},
             {300, 300, 300, 0, 0, 3200, 6}, {400, 400, 400, 0, 0, 3200, 8}}}},
          "ONE");
    CameraPose p;
    for (int x : {-5000, 0, 1234})
        for (int z : {-9000, 0, 777}) {
            CAMERA_sampleGrid(0, x << 16, z << 16, &p);
            EXPECT_EQ(p.offset[0], 10 << 16);
            EXPECT_EQ(p.offset[1], 600 << 16);
            EXPECT_EQ(p.heading, 0x4000);
            EXPECT_EQ(p.pitch, 0xC000);
            EXPECT_EQ(p.lag, 5);
            EXPECT_EQ(p.focus[0], x << 16);
        }
    struct Case {
        int x, z;
        int offset, lag;
    } cases[] = {{-1000, -2000, 100, 2}, {-1000, 2000, 200, 4}, {1000, -2000, 300, 6}, {1000, 2000, 400, 8},
                 {0, 0, 250, 5},         {-3000, -9000, 100, 2}, {5000, 0, 350, 7},    {0, -2000, 200, 4}};
    for (const Case &c : cases) {
        CAMERA_sampleGrid(1, c.x << 16, c.z << 16, &p);
        EXPECT_EQ(p.offset[0], c.offset << 16) << c.x << "," << c.z;
        EXPECT_EQ(p.lag, c.lag) << c.x << "," << c.z;
    }
}

TEST_F(Camera, ControllerSlotsTakeTheLastOfANameAndFallbacksTheFirst)
{
    // The first key belongs to the controller and fills its slot; the second has no controller in
    // its path and is the fallback. Both name DUP, which is definitions 1 and 2, so the index
    // shows which lookup was used. They are set before start(), which reads them.
    CONFIG_settext("CAMERAS/CONTROLLER1/CORNERNEAR", "DUP");
    CONFIG_settext("CAMERAS/CORNERFAR", "DUP");
    start({single("BASE", {0, 500, -800, 0, 0, 3000, 0}), single("DUP", {0, 100, -100, 0, 0, 3000, 0}),
           single("DUP", {0, 200, -200, 0, 0, 3000, 0})},
          "BASE");
    const CameraController *c = CAMERA_getController(0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->slots[CAMSLOT_DEFAULT], 0);
    EXPECT_EQ(c->slots[CAMSLOT_CORNERNEAR], 2);
    EXPECT_EQ(c->slots[CAMSLOT_NEGTEAM], -1);
    CAMERA_selectView(CAMVIEW_CORNER_NEAR, 1);
    EXPECT_EQ(CAMERA_getCurrentDefinition(), 2);
    CAMERA_selectView(CAMVIEW_CORNER_FAR, 1);
    EXPECT_EQ(CAMERA_getCurrentDefinition(), 1) << "the fallback key takes the first";
    // No NEGTEAM slot: side 0 in possession uses DEFAULT.
    BALL_state.holder = 3;
    AI_players[3].team = 0;
    CAMERA_selectView(0, 1);
    EXPECT_EQ(CAMERA_getCurrentDefinition(), 0);
}

TEST_F(Camera, ZoomAndHeightAdjustments)
{
    start({single("A", {0, 500, -800, 0, 0, 3000, 4})}, "A");
    CAMERA_selectView(0, 1);
    ASSERT_EQ(CAMERA_isCutPending(), 0);
    // The setter returns the value it kept, here 150 limited to 100. Height and zoom both start at
    // 50, and a changed value requests a cut that the next CAMERA_update uses up.
    EXPECT_EQ(CAMERA_setControllerZoom(150), 100);
    int h = 0, z = 0;
    CAMERA_getControllerAdjust(&h, &z);
    EXPECT_EQ(z, 100);
    EXPECT_EQ(h, 50);
    EXPECT_EQ(CAMERA_isCutPending(), 1);
    CAMERA_update(0);
    ASSERT_EQ(CAMERA_isCutPending(), 0);
    CAMERA_setControllerZoom(100);
    EXPECT_EQ(CAMERA_isCutPending(), 0) << "the same value again requests no cut";
    CAMERA_setControllerHeight(70);
    EXPECT_EQ(CAMERA_isCutPending(), 1);
    CAMERA_resetControllerAdjust();
    CAMERA_getControllerAdjust(&h, &z);
    EXPECT_EQ(h, 50);
    EXPECT_EQ(z, 50);
    // The camera page applies a changed pair with a controller update whatever
    // view runs; during a special view (a flight, a cut scene) that update
    // leaves the camera to the view.
    for (int view : {(int)CAMVIEW_CUTSCENE, (int)CAMVIEW_FLIGHT, (int)CAMVIEW_EXTERNAL}) {
        CAMERA_selectView(view, 1);
        // Taken after the view change, so that a move made by selecting the view is not mistaken
        // for one made by the controller update.
        const Fixed before[3] = {eye(0), eye(1), eye(2)};
        CAMERA_setControllerHeight(80);
        CAMERA_updateController();
        EXPECT_EQ(eye(0), before[0]) << "view " << view;
        EXPECT_EQ(eye(1), before[1]) << "view " << view;
        EXPECT_EQ(eye(2), before[2]) << "view " << view;
        CAMERA_resetControllerAdjust();
    }
}

TEST_F(Camera, SmoothingByLag)
{
    struct Case {
        int lag;
        int frames;
        int expectZ; // eye z after the ball moved from z 0 to z 1000
    } cases[] = {{1, 1, 1000 - 800}, {0, 0, 1000 - 800}, {4, 0, -800}, {4, 1, -800 + 250}, {4, 2, -800 + 250 + 187}};
    for (const Case &c : cases) {
        start({single("A", {0, 500, -800, 0, 0, 3000, c.lag})}, "A");
        ballAt(0, 0);
        CAMERA_selectView(0, 1); // a cut: the camera snaps
        EXPECT_EQ(eye(2), -800 << 16);
        ballAt(0, 1000);
        // Smoothing counts the frames passed on this clock; the argument of CAMERA_update stays 0
        // here.
        AI_clock.frameCount += (uint32_t)c.frames;
        CAMERA_update(0);
        EXPECT_EQ(eye(2) >> 16, c.expectZ) << "lag " << c.lag << ", frames " << c.frames;
        EXPECT_EQ(eye(1), 500 << 16);
        CAMERA_purge();
    }
}

// Play off the pitch holds the camera at the line; play back on it (with no
// cut in between) is followed again at once.
TEST_F(Camera, HoldAtTheLineEndsWhenPlayIsBackOnThePitch)
{
    start({single("A", {0, 500, -800, 0, 0, 3000, 0})}, "A");
    ballAt(0, 0);
    CAMERA_selectView(0, 1);
    struct Step {
        int x, z, eyeX, eyeZ; // the ball, then the eye it gives
    } steps[] = {{-1900, 1000, -1785, 200},  // over the touchline: held at the edge
                 {-2300, 2000, -1785, 200},  // further out: still held there
                 {-1810, 1500, -1810, 700},  // back within the line's margin: followed
                 {-1000, -500, -1000, -1300}};
    for (const Step &s : steps) {
        ballAt(s.x, s.z);
        AI_clock.frameCount += 1;
        CAMERA_update(0);
        EXPECT_EQ(eye(0) >> 16, s.eyeX) << "ball " << s.x << ", " << s.z;
        EXPECT_EQ(eye(2) >> 16, s.eyeZ) << "ball " << s.x << ", " << s.z;
    }
}

TEST_F(Camera, UserViewChosenDuringARestartWaits)
{
    start({single("A", {0, 500, -800, 0, 0, 3000, 0})}, "A");
    AI_state.playState = PLAYSTATE_CORNER_KICK;
    // The second argument 1 forces the view. With 0 it is the user's choice, which during a
    // restart is just remembered: the call returns 0, the mode stays and no event is posted.
    EXPECT_EQ(CAMERA_selectView(CAMVIEW_CORNER_NEAR, 1), 1);
    g_changed = 0;
    EXPECT_EQ(CAMERA_selectView(3, 0), 0);
    EXPECT_EQ(CAMERA_getMode(), CAMVIEW_CORNER_NEAR);
    EXPECT_EQ(CAMERA_getUserView(), 3);
    EXPECT_EQ(g_changed, 0);
    EXPECT_EQ(CAMERA_selectView(25, 1), 0) << "no view past 24";
    // The director restores the user view.
    EXPECT_EQ(CAMERA_selectView(CAMERA_getUserView(), 1), 1);
    EXPECT_EQ(CAMERA_getMode(), 3);
    EXPECT_EQ(g_changed, 1);
    // In live play a user view takes effect at once.
    AI_state.playState = PLAYSTATE_IN_PLAY;
    CAMERA_selectView(CAMVIEW_THROWIN_FAR, 1);
    EXPECT_EQ(CAMERA_selectView(5, 0), 1);
    EXPECT_EQ(CAMERA_getMode(), 5);
}

TEST_F(Camera, LeavingReplayModeWithAFreeKickPending)
{
    start({single("A", {0, 500, -800, 0, 0, 3000, 0})}, "A");
    struct Case {
        int side, view;
    } cases[] = {{1, CAMVIEW_FREEKICK_POS}, {0, CAMVIEW_FREEKICK_NEG}};
    for (const Case &c : cases) {
        CAMERA_selectView(2, 1);
        // Entering replay mode saves the view; leaving it normally restores that view. A pending
        // free kick takes precedence, and the side of the team taking it picks between the two
        // free-kick views, while the user view stays 2.
        CAMERA_setReplayMode(1, 0);
        EXPECT_EQ(CAMERA_getMode(), 2);
        AI_state.pendingRestart = PLAYSTATE_FREE_KICK;
        AI_state.restartTeam = 0;
        AI_teams[0].side = c.side;
        CAMERA_setReplayMode(0, 0);
        EXPECT_EQ(CAMERA_getMode(), c.view) << "side " << c.side;
        EXPECT_EQ(CAMERA_getUserView(), 2);
        // Cleared so that the saved-view case after the loop is not caught by the free kick.
        AI_state.pendingRestart = -1;
    }
    // Otherwise the saved view comes back.
    CAMERA_selectView(4, 1);
    CAMERA_setReplayMode(1, 1);
    CAMERA_selectView(CAMVIEW_FREE, 1);
    CAMERA_setReplayMode(0, 0);
    EXPECT_EQ(CAMERA_getMode(), 4);
}

TEST_F(Camera, BuiltInCamerasWithoutDefinitions)
{
    CONFIG_setint("CAMERAS/ACTIVATECAMERAS", 0);
    ASSERT_EQ(CAMERA_initSized(flights.data(), (int)flights.size()), 1);
    ASSERT_EQ(CAMERA_isActive(), 0);
    ballAt(-1785, 0);
    CAMERA_selectView(1, 1);
    EXPECT_EQ(eye(0), 1023 << 16);
    ballAt(1785, 0);
    CAMERA_update(0);
    EXPECT_EQ(eye(0), 4248 << 16);
    EXPECT_EQ(CAMERA_getHeading(), 0x4000);
    // The z follows by 3/16 a step, at most 160 a step.
    ballAt(0, 640);
    CAMERA_update(0);
    // 3/16 of 640 is 120. For the ball at 2700 the gap is 2580, of which 3/16 would be 483, so the
    // limit of 160 applies and the eye goes from 120 to 280.
    EXPECT_EQ(eye(2), 120 << 16);
    ballAt(0, 2700);
    CAMERA_update(0);
    EXPECT_EQ(eye(2), 280 << 16);
    // Other controller views freeze the camera.
    CAMERA_selectView(2, 1);
    const Fixed before = eye(0);
    ballAt(-1000, -1000);
    CAMERA_update(0);
    EXPECT_EQ(eye(0), before);
    // The free view's adjustments act only in the free view.
    CAMERA_adjustFreeView(100, 1000, 0, 0);
    EXPECT_EQ(CAMERA_getHeading(), 0x4000);
}

TEST_F(Camera, KickOffFlightMirrorsForTheOtherEnd)
{
    CONFIG_setint("CAMERAS/ACTIVATECAMERAS", 0);
    ASSERT_EQ(CAMERA_initSized(flights.data(), (int)flights.size()), 1);
    AI_state.restartTeam = 0;
    for (int side : {0, 1}) {
        // Team 0 takes the kick-off, so its side decides the end. The mirror changes the sign of z
        // and leaves x and y as they are in the file.
        AI_teams[0].side = side;
        g_flights = 0;
        CAMERA_selectView(CAMVIEW_FLIGHT, 1);
        EXPECT_EQ(g_flights, 1);
        EXPECT_EQ(eye(2), (side ? 2000 : -2000) << 16);
        // The chosen move is read back and not assumed; the start x and the length must then both
        // belong to that same move.
        const int move = CAMERA_getState()->flightMove;
        EXPECT_EQ(eye(0), (100 * (move + 1)) << 16);
        EXPECT_EQ(CAMERA_getFlightLength(), 240 + move);
        // Half-way through the eye has travelled half its way.
        CAMERA_update(0x10000 / 60);
        for (int i = 0; i < 49; i++)
            CAMERA_update(0x10000 / 60);
        EXPECT_EQ(eye(2), (side ? 1500 : -1500) << 16);
        EXPECT_EQ(eye(1), 400 << 16);
    }
    CAMERA_purge();
    // A set whose moves pass its end, or whose move flies off the ground
    // or off the clock, is refused: the flight keeps still.
    struct Bad {
        const char *what;
        int word; // -1: the count
        int32_t value;
    } bads[] = {{"moves past the end", -1, 5},
                {"a spot far off the ground", 3, 0x7FFFFFFF},
                {"a negative duration", 6, -1},
                {"a delay past the clock", 16, 0x7FFFFFFF}};
    for (const Bad &b : bads) {
        SCOPED_TRACE(b.what);
        std::vector<uint8_t> bad = flightFile(1);
        bytes::putLE32(b.word < 0 ? bad.data() : bad.data() + 8 + 4 * b.word, (uint32_t)b.value);
        EXPECT_EQ(CAMERA_checkFlights(bad.data(), (int)bad.size()), 0);
        // Init still succeeds with a refused set. The refusal shows later: selecting the flight
        // view posts no flight event and the eye stays at 0. The purge at the end of the loop
        // comes before the local bytes go away.
        ASSERT_EQ(CAMERA_initSized(bad.data(), (int)bad.size()), 1);
        g_flights = 0;
        CAMERA_selectView(CAMVIEW_FLIGHT, 1);
        EXPECT_EQ(g_flights, 0);
        EXPECT_EQ(eye(2), 0);
        CAMERA_purge();
    }
}

TEST_F(Camera, CutSceneChannelLatchesInOrder)
{
    CONFIG_setint("CAMERAS/ACTIVATECAMERAS", 0);
    ASSERT_EQ(CAMERA_initSized(flights.data(), (int)flights.size()), 1);
    // The channel is shared memory: the test writes requests and the clock into it, and
    // CAMERA_update acts on them and clears the request bits it has used. ACTIVE is not one of
    // those and stays set.
    CutCameraChannel *ch = CAMERA_getCutChannel();
    std::memset(ch, 0, sizeof *ch);
    ch->request = CUTREQ_ACTIVE;
    CAMERA_selectView(CAMVIEW_CUTSCENE, 1);
    g_changed = 0;
    // A new command alone posts the change once and clears itself.
    ch->request |= CUTREQ_NEW;
    CAMERA_update(0x10000);
    EXPECT_EQ(g_changed, 1);
    EXPECT_EQ(ch->request, CUTREQ_ACTIVE);
    CAMERA_update(0x10000);
    EXPECT_EQ(g_changed, 1);

    // A dolly still applies on the update that reaches its duration.
    ch->position[0] = 100 << 16;
    ch->position[2] = 0;
    ch->speed = 2 << 16;
    ch->duration = 10 << 16;
    ch->clock = 0;
    ch->request |= CUTREQ_NEW | CUTREQ_SET_POSITION | CUTREQ_SET_ANGLES | CUTREQ_DOLLY;
    ch->heading = 0; // along +z
    ch->mode = CUTMODE_DOLLY | CUTMODE_FIXED_ANGLES;
    CAMERA_update(0x10000);
    EXPECT_EQ(ch->request & CUTREQ_SNAPS, 0u) << "the dolly's snaps last its first update";
    // The test moves the clock itself. At clock 10 the dolly has gone 2 x 10 = 20 along +z and its
    // mode bit is dropped, so clock 20 leaves the eye at 20 and not at 40.
    ch->clock = 10 << 16;
    CAMERA_update(0x10000);
    EXPECT_EQ(eye(2), 20 << 16);
    EXPECT_EQ(ch->mode & CUTMODE_DOLLY, 0u);
    ch->clock = 20 << 16;
    CAMERA_update(0x10000);
    EXPECT_EQ(eye(2), 20 << 16) << "the dolly ended";
    // Snap requests last one update.
    ch->request |= CUTREQ_SNAP2;
    CAMERA_update(0x10000);
    EXPECT_EQ(ch->request & CUTREQ_SNAPS, 0u);
}

TEST_F(Camera, HotkeysSelectViewsAndToggleTheClock)
{
    start({single("A", {0, 500, -800, 0, 0, 3000, 0})}, "A");
    GameOptions *o = OPTIONS_getCurrent();
    // Key 16 selects view 2 and also stores it in the options, which SetUp put at 0. Key 22 flips
    // the fixed clock, so the second press also restores the shared option. Key 13 leaves the view
    // alone.
    PMENU_cameraHotkey(16);
    EXPECT_EQ(CAMERA_getMode(), 2);
    EXPECT_EQ(OPTIONS_getCamera(o), 2);
    const int clock = OPTIONS_getFixedClock(o);
    PMENU_cameraHotkey(22);
    EXPECT_EQ(OPTIONS_getFixedClock(o), !clock);
    PMENU_cameraHotkey(22);
    EXPECT_EQ(OPTIONS_getFixedClock(o), clock);
    PMENU_cameraHotkey(13);
    EXPECT_EQ(CAMERA_getMode(), 2);
}

} // namespace
