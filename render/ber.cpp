// The match frame: the scene's build, free and per-frame orders as step
// tables, the scene library's defaults, the view, the frame with its 2D
// pass, and the snapshot tiles that hold a frozen copy of one frame.
#include "render/ber.h"
#include "cmn/clip.h"
#include "cmn/config.h"
#include "cmn/flatpoly.h"
#include "cmn/fm.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "cmn/texpage.h"
#include "cmn/window.h"
#include "frontend/framework/fe.h"
#include "frontend/fer.h"
#include "match/records.h"
#include "match/rules/cutscene.h"
#include "pc/karven.h"
#include "render/bersteps.h"
#include "render/berstadium.h"
#include "scene3d/rlib.h"
#include "shell/befile.h"
#include "shell/display.h"
#include "shell/stepclock.h"

#include <cstdio>
#include <cstring>

namespace {

// The renderer frame state, cleared together when the scene is built.
struct FrameState {
    // Stays 0 whenever tiles is null, so loops over the tiles and BER_getSnapshotWindow need no
    // separate null test.
    int tileCount;
    SnapshotTile *tiles;
    // Turns the next BER_renderFrame into a capture, which clears it again; BER_allocSnapshotTiles
    // also drops a waiting request.
    int snapshotRequest;
    // 1 from the scene's build until a pause page or a full frame has been drawn. Captures and
    // frames skipped for a pending screen change leave it as it is.
    int firstFrame;
    float nearValue, farValue, farScene0, fogScene11;
};
FrameState fs;
// Kept outside FrameState, like stepHook, so building a scene does not switch tracing off.
int trace;

struct Step {
    const char *name;
    void (*run)();
};

BerStepHook stepHook;

// Runs before the work it names, so after a hang or crash the last name reported is the step that
// was under way.
void traceStep(const char *name)
{
    if (stepHook)
        stepHook(name);
    if (trace)
        PRINT_print(PRINT_ALERT, "ber: %s\n", name);
}

// Runs the table strictly from top to bottom. Steps return nothing, so a failing step cannot stop
// the ones after it.
void runSteps(const Step *steps, int count)
{
    for (int i = 0; i < count; i++) {
        traceStep(steps[i].name);
        steps[i].run();
    }
}

// Overwrites the tile pointer without freeing it, so BER_freeScene has to run before another scene
// is built.
void clearFrameState()
{
    std::memset(&fs, 0, sizeof fs);
    fs.firstFrame = 1;
}

// Step::run takes no arguments, so calls that need one, or that belong together, get a small
// wrapper.
void allocAnimSlots() { BER_allocAnimSlots(100); }
void gradeAndLights()
{
    BER_setGrade();
    BER_clearLights();
}
void shareBuffers() { RLIB_sharebuffers(); }

// The frame state is cleared first because BER_setRenderDefaults later writes its distances into
// it. The snapshot tiles are not made here but in BER_initRenderState, which needs the cleared
// state too.
const Step buildSteps[] = {
    {"clear frame state", clearFrameState},
    {"BER_allocAnimSlots", allocAnimSlots},
    {"BER_setGrade, BER_clearLights", gradeAndLights},
    {"BER_setRenderDefaults", BER_setRenderDefaults},
    {"BER_loadRenderParams", BER_loadRenderParams},
    {"BER_loadPopupTextures", BER_loadPopupTextures},
    {"BER_loadMiscShapes", BER_loadMiscShapes},
    {"BER_initBall", BER_initBall},
    {"BER_initNets", BER_initNets},
    {"BER_buildPitch", BER_buildPitch},
    {"BER_initPitchLines", BER_initPitchLines},
    {"BER_buildPlayers", BER_buildPlayers},
    {"BER_initIndicators", BER_initIndicators},
    {"BER_initCornerFlags", BER_initCornerFlags},
    {"BER_initReplayMark", BER_initReplayMark},
    {"BER_buildStadium", BER_buildStadium},
    {"BER_initBoards", BER_initBoards},
    {"BER_initTransitions", BER_initTransitions},
    {"BER_buildSky", BER_buildSky},
    {"BER_initKickArrow", BER_initKickArrow},
    {"BER_buildTrophy", BER_buildTrophy},
    {"BER_initLinesmanFlags", BER_initLinesmanFlags},
    {"BER_buildStadiumObjects", BER_buildStadiumObjects},
    {"BER_initClockPanel", BER_initClockPanel},
    {"BER_initRadar", BER_initRadar},
    {"RLIB_sharebuffers", shareBuffers},
    {"BER_initRain", BER_initRain},
};

// A tile whose window could not be created has a null window and is skipped. Resetting the pointer
// and the count leaves later tile loops nothing to visit.
void freeTiles()
{
    for (int i = 0; i < fs.tileCount; i++)
        if (fs.tiles[i].window)
            WINDOW_kill(fs.tiles[i].window);
    MEM_free(fs.tiles);
    fs.tiles = nullptr;
    fs.tileCount = 0;
}

// The last step releases what BER_initRenderState allocated, so this table undoes more than the
// build table made.
const Step freeSteps[] = {
    {"BER_freePopupTextures", BER_freePopupTextures},
    {"BER_freeNets", BER_freeNets},
    {"BER_freePlayers", BER_freePlayers},
    {"BER_freeRain", BER_freeRain},
    {"BER_freeIndicators", BER_freeIndicators},
    {"BER_freeStadiumObjects", BER_freeStadiumObjects},
    {"BER_freeLinesmanFlags", BER_freeLinesmanFlags},
    {"BER_freeCornerFlags", BER_freeCornerFlags},
    {"RLIB_purge", RLIB_purge},
    {"BER_freeAnimSlots", BER_freeAnimSlots},
    {"free snapshot tiles", freeTiles},
};

// Converts 60 Hz ticks to seconds: 90 ticks give 1.5. The rate must agree with
// BER_getAnimTicksPerSecond.
void setTime() { RLIB_settime((float)STEPCLOCK_getTotalTicks() * (1.0f / 60.0f)); }
void drawFrame() { RLIB_drawframe(); }

// The frame is drawn into the hidden window, cleared with its depth first
// (nothing else covers the whole picture yet).
void clearFrame()
{
    // Window 2 is selected last on purpose: it stays current, and the steps that follow draw into
    // it.
    KARVEN_window(3);
    KARVEN_clearwindow();
    KARVEN_window(2);
    KARVEN_clearwindow();
}
void cullOff() { KARVEN_setstate(KARVEN_STATE_CULL, 0); }

// The 3D part of a frame.
const Step frameSteps[] = {
    {"clear the hidden window", clearFrame},
    {"BER_setupView", BER_setupView},
    {"BER_updateAnimSlots", BER_updateAnimSlots},
    {"BER_updateStadium", BER_updateStadium},
    {"BER_updateBoards", BER_updateBoards},
    {"BER_drawPlayers", BER_drawPlayers},
    {"BER_showTrophy", BER_showTrophy},
    {"BER_updateBall", BER_updateBall},
    {"BER_updateKickArrow", BER_updateKickArrow},
    {"BER_animateCornerFlags", BER_animateCornerFlags},
    {"BER_updateStadiumObjects", BER_updateStadiumObjects},
    {"RLIB_settime", setTime},
    {"RLIB_drawframe", drawFrame},
    {"driver state 2 := 0", cullOff},
};

// Takes the length from the array's type at compile time, so a table can grow without a second
// number to update. A plain pointer does not compile here.
template <class T, int N> constexpr int count(const T (&)[N]) { return N; }

const HardwareInfo &hardware()
{
    return *GAME_getHardwareInfo();
}

AttribSet *sceneAttribs(int i)
{
    return RLIB_sceneattribs(RLIB_getscene(i));
}

void floatAttrib(AttribSet *s, int id, float v)
{
    RLIB_attribf(s, id, v);
}

// With withDriver set, both the driver's clip and the clip module cover the full size, 800 x 600
// for example. Without it the driver's clip is untouched and the clip module gets 799 x 599, which
// BER_renderFrame uses for flares and rain.
void setViewports(int w, int h, bool withDriver)
{
    // The pattern is 2^-16 x (1 + 2^-16), the float nearest to 1/65535. Copying the bits with
    // memcpy fixes the exact value without breaking the aliasing rules.
    const uint32_t farBits = 0x37800080u; // 1/65535
    float farRhw;
    std::memcpy(&farRhw, &farBits, sizeof farRhw);
    if (withDriver)
        KARVEN_clip(0, 0, w, h);
    CLIP_setviewport(0, 0, (float)(withDriver ? w : w - 1), (float)(withDriver ? h : h - 1), 1.0f, farRhw);
}

} // namespace

// ---------------------------------------------------------------- build and free

void BER_initGoalNets(float)
{
    BER_initGoalCapture();
}

// Returns the model's root inside the loaded archive, not a copy, or null when the entry is
// missing, malformed, unaligned or refused by the scene library.
void *BER_getModelFile(int row)
{
    const BEFILE_entry *e = BEFILE_getEntry(row);
    void *root = BEFILE_getData(row);
    // The data must start exactly 4 bytes into the entry's image; data lying anywhere else is
    // refused.
    if (!e || !root || !e->image || e->imageSize <= 4 || root != e->image + 4)
        return nullptr;
    // A row asked for again returns the same root without a second registration.
    if (RLIB_isregistered(root))
        return root;
    // Model images are read in place, word by word.
    if (reinterpret_cast<std::uintptr_t>(root) % 4 != 0) {
        PRINT_print(PRINT_GRAPHICS, "BER_getModelFile - %s lies at an unaligned place in its archive\n", e->name);
        return nullptr;
    }
    return RLIB_registerfile(root, (std::size_t)e->imageSize) ? root : nullptr;
}

void BER_nameSceneFiles()
{
    traceStep("BER_nameSceneFiles");
    BER_nameKitFiles();
    BER_nameStadiumFiles();
    BER_nameSkyFile();
    BER_nameSlopeFile();
    BER_namePitchFiles();
    BER_nameBoardFiles();
    BER_nameTrophyFiles();
    BER_checkStadiumFiles();
}

void BER_buildScene()
{
    runSteps(buildSteps, count(buildSteps));
}

// Textures are created before their pages are uploaded, the same order BER_captureSnapshot keeps.
// The fog switches apply only with weather 2 and detail 49 on.
void BER_finishScene()
{
    traceStep("BER_finishScene");
    TEXPAGE_createTextures();
    TEXPAGE_uploadPages();
    BER_setSkyColours();
    if (BER_scene.weather == 2 && BER_getDetail(49)) {
        static const int fogOff[] = {8, 10, 12, 13};
        static const int fogOn[] = {1, 2, 0, 3, 4, 5, 7, 9, 11};
        // On this device the rain fog is cleared and the fogOn scenes get 0 as well, so both lists
        // end up without fog. Scene 6 is in neither list and keeps its setting.
        const bool noFog = hardware().driverDevice == 21;
        if (noFog)
            BER_clearRainFog();
        // The attribute id is the driver state's number plus 1000.
        for (int s : fogOff)
            RLIB_attrib(sceneAttribs(s), 1000 + KARVEN_STATE_FOG, 0);
        for (int s : fogOn)
            RLIB_attrib(sceneAttribs(s), 1000 + KARVEN_STATE_FOG, noFog ? 0 : 1);
    }
}

void BER_initRenderState()
{
    traceStep("BER_initRenderState");
    BER_resetFlareScreen();
    FM_setFont(0);
    FM_setColour(0xFFFFFFFF);
    TEXPAGE_endUpdate();
    KARVEN_setstate(KARVEN_STATE_CLEARCOLOUR, (std::intptr_t)0xFF000000u);
    BER_allocSnapshotTiles();
}

void BER_freeScene()
{
    runSteps(freeSteps, count(freeSteps));
}

void BER_updateGoalNets() {}

// ---------------------------------------------------------------- defaults and view

void BER_setRenderDefaults()
{
    // These two hardware tests are independent: the kind decides option 8 and attribute 1004 of
    // scene 0, the device only the value for scene 11.
    const bool cardClass1 = hardware().driverKind == 1;
    const bool driver3 = hardware().driverDevice == 3;
    fs.nearValue = 10.0f;
    fs.farValue = 15000.0f;
    fs.farScene0 = 20000.0f;
    fs.fogScene11 = driver3 ? 350.0f : 0.0f;
    RLIB_setoption(7, 1);
    RLIB_setoption(6, 1);
    RLIB_setoption(0, 1);
    RLIB_setoption(1, 1);
    RLIB_setoption(4, 14);
    RLIB_setoption(8, cardClass1 ? 1 : 0);
    RLIB_setoption(12, 1);
    // The options are set before this call, and the two lights are created after it and stored as
    // lights 0 and 1 for BER_setupView.
    RLIB_setup();
    BER_setLight(RLIB_newlight(), 0);
    BER_setLight(RLIB_newlight(), 1);

    // Integer and float attributes share one float field, and isFloat picks the call. The integers
    // here are small enough for a float to hold exactly, so the cast back loses nothing.
    struct Attr {
        int id;
        float value;
        bool isFloat;
    };
    static const Attr defaults[] = {
        {1007, 1, false}, {1009, 0, false}, {2003, 0, false},     {1040, 3, false},       {2002, 0, false},
        {1002, 2, false}, {2000, 1, false}, {1011, 0, false},     {1008, 0, false},       {1010, 0, false},
        {1006, 1, false}, {2010, 10, true}, {2011, 15000, true},  {1041, 0, false},       {1036, 16, false},
        {2014, 0, false}, {2016, 0, false}, {2020, 0, false},     {2009, 1, false},       {2008, 3, false},
        {2006, 1, false}, {2012, 0, false}, {2013, 0, false},
    };
    // The global set (the scene library's defaults under every scene).
    for (const Attr &a : defaults) {
        if (a.isFloat)
            floatAttrib(nullptr, a.id, a.value);
        else
            RLIB_attrib(nullptr, a.id, (std::intptr_t)a.value);
    }
    // From here single scenes override the global set. Attribute 2011, for example, is 15000
    // globally but 20000 in scene 0, and 2000 is 1 globally but 0 in scenes 9 and 11.
    const int detail11 = BER_getDetail(11);
    AttribSet *s0 = sceneAttribs(0);
    floatAttrib(s0, 2011, fs.farScene0);
    if (cardClass1)
        RLIB_attrib(s0, 1004, 1);
    AttribSet *s7 = sceneAttribs(7);
    RLIB_attrib(s7, 2015, detail11);
    RLIB_attrib(s7, 1010, 2);
    RLIB_attrib(s7, 1013, 1);
    RLIB_attrib(s7, 1002, 0);
    RLIB_attrib(s7, 1004, 1);
    AttribSet *s9 = sceneAttribs(9);
    RLIB_attrib(s9, 2000, 0);
    RLIB_attrib(s9, 1010, 2);
    RLIB_attrib(s9, 1041, 2);
    AttribSet *s11 = sceneAttribs(11);
    RLIB_attrib(s11, 2000, 0);
    RLIB_attrib(s11, 2015, detail11);
    RLIB_attrib(s11, 1004, 1);
    RLIB_attrib(s11, 1040, 3);
    RLIB_attrib(s11, 1013, 0);
    floatAttrib(s11, 2013, fs.fogScene11);
}

void BER_setupView()
{
    const MatchSceneRecord &s = BER_scene;
    const int night = s.timeOfDay != 0;
    // Picks the second light variant while a cut-scene plays or playState is 0. The variant index
    // is alternate + 2 x night, so a cut-scene with a non-zero timeOfDay uses 1 + 2 = 3.
    const int alternate = CUTSCENE_getState() == CUTSCENE_STATE_PLAYING || AI_state.playState == 0;
    // The angles go in as 1, 0, 2, not in array order. The matrix is copied into a local, and
    // RLIB_setcamera gets that copy.
    Matrix34 view = *RLIB_makeviewmatrix(s.cameraAngles[1], s.cameraAngles[0], s.cameraAngles[2], s.camera[0],
                                         s.camera[1], s.camera[2]);
    // The aspect stays 4/3 whatever the screen's width and height are.
    const uint32_t aspectBits = 0x3FAAAAABu; // 4/3
    float aspect;
    std::memcpy(&aspect, &aspectBits, sizeof aspect);
    RLIB_setview(0, 0, (unsigned)KARVEN_screenwidth(), (unsigned)KARVEN_screenheight(), s.fieldOfView, aspect);
    RLIB_setcamera(0, &view);
    // Capped at 2 because BER_setRenderDefaults creates two lights; a detail of 0 sets up none.
    const int lights = BER_getDetail(5) < 2 ? BER_getDetail(5) : 2;
    for (int i = 0; i < lights; i++) {
        RenderLight *light = BER_getLight(i);
        const LightVariant *v = BER_getLightVariant(i, alternate + 2 * night);
        if (!light || !v)
            continue;
        RLIB_setlightcolour(light, v->colour[0], v->colour[1], v->colour[2]);
        RLIB_setlightambient(light, v->ambient[0], v->ambient[1], v->ambient[2]);
        RLIB_setlightangles(light, v->rotation[0], v->rotation[1], v->rotation[2]);
        // Under a cover shadow the variant's covered colours become the light's shadow colours.
        if (BER_getCoverShadow()) {
            RLIB_enableshadow(light, 1);
            RLIB_setshadowcolour(light, v->coveredColour[0], v->coveredColour[1], v->coveredColour[2],
                                 v->coveredAmbient[0], v->coveredAmbient[1], v->coveredAmbient[2]);
        }
    }
}

// ---------------------------------------------------------------- frame

namespace {

// The pause pages draw in order, back to front, as the front end's own
// screens do: the depth the last match picture left (its players nearer
// than the pages' flat quads) must not hide a page's boxes and buttons.
void drawPauseScreens()
{
    KARVEN_setstate(KARVEN_STATE_DEPTHMODE, 0);
    FE_draw(0);
}

} // namespace

// Takes one of four paths: a requested capture, nothing while a screen change is pending, pause
// pages alone (mode 1), or the 3D scene with either pause pages (mode 2) or the match's 2D layers
// on top.
void BER_renderFrame()
{
    const int w = KARVEN_screenwidth(), h = KARVEN_screenheight();
    if (fs.snapshotRequest) {
        traceStep("frame: snapshot");
        BER_endFade();
        // The ball trail is kept out of the frozen picture; the switch is put back once the
        // capture is done.
        const int trail = BER_scene.ballTrailSwitch;
        BER_scene.ballTrailSwitch = 0;
        // The pages drawn last left their clip behind: the picture is the
        // whole screen's.
        WINDOW_setclip(0, 0, w, h);
        setViewports(w, h, true);
        runSteps(frameSteps, count(frameSteps));
        BER_drawRain();
        BER_captureSnapshot(0);
        BER_scene.ballTrailSwitch = trail;
        // Cleared only after the capture, so one request yields one picture and the next call
        // draws normally.
        fs.snapshotRequest = 0;
        return;
    }
    if (FE_isScreenChangePending()) {
        traceStep("frame: screen change pending");
        return;
    }
    if (BER_scene.renderMode == 1) {
        traceStep("frame: pause screens");
        FER_beginFrame();
        drawPauseScreens();
        FER_endFrame();
        fs.firstFrame = 0;
        return;
    }
    runSteps(frameSteps, count(frameSteps));
    traceStep("frame: flares and rain");
    // The 3D steps leave their own depth comparison behind, so it is set again before the flares
    // and rain.
    KARVEN_setstate(KARVEN_STATE_DEPTHCOMPARE, 7);
    setViewports(w, h, false);
    BER_drawFlares();
    BER_drawRain();
    setViewports(w, h, true);
    WINDOW_setclip(0, 0, w, h);
    if (BER_scene.renderMode == 2) {
        traceStep("frame: pause screens over the scene");
        drawPauseScreens();
    } else {
        traceStep("BER_drawPopupLayer");
        BER_drawPopupLayer();
        // The clock, radar, replay mark and caption wait until one frame has been completed;
        // popups and the transition do not.
        if (!fs.firstFrame) {
            traceStep("frame: clock, radar, mark, caption");
            FLATPOLY_setdepth(0.0f, 1.0f);
            BER_drawClockPanel();
            BER_drawRadar();
            if (BER_scene.replayMarkSwitch)
                BER_drawReplayMark();
            if (BER_scene.captionSwitch)
                BER_drawAttractCaption();
        }
        traceStep("BER_drawTransition");
        BER_drawTransition();
    }
    traceStep("RLIB_endframe");
    RLIB_endframe();
    fs.firstFrame = 0;
}

int BER_isFirstFrame()
{
    return fs.firstFrame;
}

// ---------------------------------------------------------------- snapshot

void BER_requestSnapshot()
{
    // Only sets a flag, so several requests before the next frame still give one capture.
    fs.snapshotRequest = 1;
}

// Tile 0 is "BACK", tile 7 "BA07" and tile 100 "B02S" (0 x 1296 + 2 x 36 + 28). Below 12960 the
// first base-36 digit is 0 to 9, so it cannot be the "A" of the shorter forms.
void BER_tileName(int i, char out[8])
{
    if (i == 0) {
        std::snprintf(out, 8, "BACK");
    } else if (i < 100) {
        std::snprintf(out, 8, "BA%02d", i % 100);
    } else {
        // "B" and three base-36 digits: never "ACK" or "A" and two decimal
        // digits, which stand below 36 x 36 x 11.
        static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        out[0] = 'B';
        out[1] = digits[(i / 1296) % 36];
        out[2] = digits[(i / 36) % 36];
        out[3] = digits[i % 36];
        out[4] = 0;
    }
}

void BER_allocSnapshotTiles()
{
    const HardwareInfo &hw = hardware();
    int depth = KARVEN_screenbits();
    // A 16-bit screen without this capability bit is treated as 15-bit, so the tile windows are
    // created with that depth.
    if (depth == 16 && !(hw.displayCaps & 0x10))
        depth = 15;
    // In a window the tiles take the hidden window's depth instead; if none is current, the
    // screen's depth stands.
    if (CONFIG_getint("WINDOWED")) {
        WINDOW_hidden();
        if (WINDOW_current())
            depth = WINDOW_current()->bits;
        WINDOW_release();
    }
    const int w = KARVEN_screenwidth(), h = KARVEN_screenheight();
    // Both divisions round up so that partial tiles at the edges count: 800 x 600 gives 3 x 4 =
    // 12.
    int count = ((h + 255) / 256) * ((w + 255) / 256);
    // Names stay unique up to 36 x 36 x 10 tiles.
    if (count > 12960)
        count = 0;
    fs.tiles = count ? static_cast<SnapshotTile *>(MEM_alloc("SNAP", (size_t)count * sizeof(SnapshotTile), 0))
                     : nullptr;
    // Too many tiles and a failed allocation end alike: no tiles, and captures copy nothing.
    if (!fs.tiles) {
        fs.tileCount = 0;
        fs.snapshotRequest = 0;
        return;
    }
    std::memset(fs.tiles, 0, (size_t)count * sizeof(SnapshotTile));
    fs.tileCount = count;
    int i = 0;
    // Tiles run down each column before moving right. At 800 x 600, tile 2 is at (0, 512) and tile
    // 3 at (256, 0).
    for (int x = 0; x < w; x += 256)
        for (int y = 0; y < h; y += 256, i++) {
            SnapshotTile &t = fs.tiles[i];
            t.window = WINDOW_create(256, 256, depth, 0);
            BER_tileName(i, t.name);
            t.x = x;
            t.y = y;
            // The slot is added and then reserved by name, which is why each tile's name must be
            // unique.
            TEXPAGE_addPageSlot("SNAPSHOT", t.name, 256, 256);
            t.slot = TEXPAGE_reserveSlot("SNAPSHOT", t.name);
        }
    fs.snapshotRequest = 0;
}

// With fromCurrentWindow 0 it reads window 2, where the frame was drawn; otherwise it reads
// whichever window is selected. Pending drawing is flushed first.
void BER_captureSnapshot(int fromCurrentWindow)
{
    KARVEN_flushwindow();
    if (!fromCurrentWindow)
        KARVEN_window(2);
    const int w = KARVEN_screenwidth(), h = KARVEN_screenheight();
    for (int i = 0; i < fs.tileCount; i++) {
        SnapshotTile &t = fs.tiles[i];
        if (!t.window || !t.slot)
            continue;
        // Edge tiles read only what is on the screen: at 800 x 600 the last column is 32 wide and
        // the last row 88 high.
        const int tw = t.x + 256 <= w ? 256 : w - t.x;
        const int th = t.y + 256 <= h ? 256 : h - t.y;
        // A narrower read still has to step over full 256-pixel rows. 15-bit pixels occupy 2
        // bytes, so their row is 512 bytes, not the 480 the general formula would give; 32-bit
        // rows are 1024.
        const int pitch = tw == 256 ? 0 : t.window->bits == 15 ? 512 : t.window->bits * 256 / 8;
        KARVEN_readrect(t.x, t.y, tw, th, t.window->pixels, pitch);
        if (t.window->bits == 32) {
            auto *p = static_cast<uint8_t *>(t.window->pixels);
            // Covers all 256 x 256 pixels, setting the fourth byte of each to its maximum.
            for (int k = 0; k < 65536; k++)
                p[4 * k + 3] = 0xFF;
        }
        TEXPAGE_setSlotImage(t.slot, 0, static_cast<ShapeHeader *>(t.window->shape), nullptr, 0, 0, 256, 256);
    }
    WINDOW_release();
    TEXPAGE_createTextures();
    TEXPAGE_uploadPages();
    TEXPAGE_endUpdate();
}

int BER_getSnapshotTileCount()
{
    return fs.tileCount;
}

// The index is not checked, so callers must keep it from 0 to BER_getSnapshotTileCount() - 1.
SnapshotTile *BER_getSnapshotTile(int i)
{
    return &fs.tiles[i];
}

// Null when there are no tiles or when the first tile's window could not be created.
WindowRec *BER_getSnapshotWindow()
{
    return fs.tileCount ? fs.tiles[0].window : nullptr;
}

// ---------------------------------------------------------------- clock and trace

uint32_t BER_getAnimTicks()
{
    return STEPCLOCK_getTotalTicks();
}

int BER_getAnimTicksPerSecond()
{
    return 60;
}

void BER_setStepHook(BerStepHook hook)
{
    // A null hook switches the notification off.
    stepHook = hook;
}

void BER_setTrace(int on)
{
    trace = on;
}

int BER_stepCount(int table)
{
    return table == 0 ? count(buildSteps) : table == 1 ? count(freeSteps) : table == 2 ? count(frameSteps) : 0;
}

const char *BER_stepName(int table, int i)
{
    // An unknown table has a count of 0, so every index fails here and the last choice below is
    // reached only for table 2.
    if (i < 0 || i >= BER_stepCount(table))
        return nullptr;
    return table == 0 ? buildSteps[i].name : table == 1 ? freeSteps[i].name : frameSteps[i].name;
}
