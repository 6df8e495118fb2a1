// The front end's 3D window: the player figure of viewer mode, its files and
// its frame.
#include "frontend/render/fe3d.h"

#include "cmn/print.h"
#include "pc/karven.h"
#include "render/ber.h"
#include "scene3d/rlib.h"
#include "shell/befile.h"

#include <cstdint>
#include <cstdio>

namespace {

struct Fe3d {
    int started;
    int headsLoaded;
    int changes;
    int alternate;
    int special;
    int frames;
    int modelLoads;
    int kitLoads;
    int kitChanges;
    FE3D_TraceHook trace;
};
Fe3d fe3d;

void trace(const char *call)
{
    if (fe3d.trace)
        fe3d.trace(call);
}

void loadHeads()
{
    if (fe3d.headsLoaded)
        return;
    BEFILE_loadEntry(FE3D_ROW_HEADS);
    fe3d.headsLoaded = 1;
}

void unloadHeads()
{
    BEFILE_unloadEntry(FE3D_ROW_HEADS);
    fe3d.headsLoaded = 0;
}

// The player models, then the kit files (members of the kits' archive).
void loadModels()
{
    for (int row = FE3D_ROW_FIRST_MODEL; row <= FE3D_ROW_LAST_KIT; row++) {
        const BEFILE_entry *e = BEFILE_getEntry(row);
        if (e && e->name[0])
            BEFILE_loadEntry(row);
    }
    fe3d.modelLoads++;
    trace("models loaded");
}

void unloadModels()
{
    for (int row = FE3D_ROW_LAST_KIT; row >= FE3D_ROW_FIRST_MODEL; row--)
        BEFILE_unloadEntry(row);
    trace("models unloaded");
}

// What the figure cannot be built without: the heads, the body models, the
// texture pages and skins, the shared shapes, the faces, the numbers and the
// shirts.
bool filesPresent()
{
    static const int needed[] = {FE3D_ROW_HEADS, 64, 65, 66, 69, 70, 74, 75, 77, 79};
    for (int row : needed)
        if (!BEFILE_getData(row)) {
            const BEFILE_entry *e = BEFILE_getEntry(row);
            PRINT_print(PRINT_GRAPHICS, "FE3D_start - the player preview's %s (row %d) is missing or damaged\n",
                        e ? e->name : "?", row);
            return false;
        }
    return true;
}

void setView()
{
    Matrix34 view;
    BER_buildCameraMatrix(&view);
    BER_setCameraMatrix(&view);
    BER_setProjection(FE3D_ASPECT_WORD);
}

// The scene library draws a scene's models from its second pass on: a new
// figure's scenes are passed over once, drawing nothing, so that the first
// frame shows him.
void primeScenes()
{
    // The front end clears only its picture: each scene starts on a
    // cleared depth window (library state 3: 2).
    for (int i = 0; i < RLIB_scenecount(); i++)
        RLIB_attrib(RLIB_sceneattribs(RLIB_getscene(i)), 2000 + RLIB_CLEAR, 2);
    BER_preparePlayerModel();
    AttribSet *defaults = RLIB_defaultattribs();
    RLIB_pushattribs(defaults);
    for (int i = 0; i < RLIB_scenecount(); i++)
        if (RLIB_isscenenabled(i))
            RLIB_drawscene(RLIB_getscene(i), i);
    RLIB_popattribs(defaults);
}

// ---------------------------------------------------------------- the frame's steps

void stepKit()
{
    // New colours on the same kit files: the figure's kit slots are filled
    // again in place.
    if ((fe3d.changes & (FE3D_CHANGE_KIT | FE3D_CHANGE_COLOURS)) == FE3D_CHANGE_COLOURS) {
        fe3d.changes &= ~FE3D_CHANGE_COLOURS;
        BER_changeKits();
        fe3d.kitChanges++;
        trace("kit changed");
        return;
    }
    if (!(fe3d.changes & FE3D_CHANGE_KIT))
        return;
    fe3d.changes &= ~(FE3D_CHANGE_KIT | FE3D_CHANGE_COLOURS);
    // The figure leaves before its files do.
    BER_purgePlayerModels();
    unloadModels();
    FE3D_loadKit();
    loadModels();
    BER_applyPlayerModels();
    setView();
    primeScenes();
    trace("figure built");
}

void stepView() { setView(); }

void stepFigure()
{
    // Parts and textures of the figure itself are rebuilt in place.
    if (fe3d.changes & FE3D_CHANGE_HEAD) {
        // The head the record asks for: its own variant when that model is
        // loaded, else its head number's.
        const SceneObject &o = BER_scene.objects[0];
        char name[32];
        std::snprintf(name, sizeof name, "hhead%03d.rav", o.headVariant % 1000);
        if (!o.headVariant || !BER_loadHeadModel(name)) {
            std::snprintf(name, sizeof name, "hhead%03d.rav", o.head % 1000);
            BER_loadHeadModel(name);
        }
    }
    if (fe3d.changes & (FE3D_CHANGE_MODELS | FE3D_CHANGE_HEAD)) {
        BER_scene.objects[0].rebuildFlags |= 1 | 4;
        fe3d.changes &= ~(FE3D_CHANGE_MODELS | FE3D_CHANGE_HEAD);
    }
    BER_preparePlayerModel();
}

void stepReset()
{
    if (RLIB_getoption(6)) {
        RLIB_resetstate();
        trace("RLIB_resetstate");
    }
    // The front end sets driver states of its own between our frames (no
    // depth, no culling for its pictures): the driver gets back what the
    // scene library believes it holds.
    for (int state = 2; state < RLIB_DRVSTATES; state++) {
        const std::intptr_t value = RLIB_sentstate(state);
        if (value != -1)
            KARVEN_setstate(state, value);
    }
}

void stepDraw()
{
    RLIB_setfpu(1);
    AttribSet *defaults = RLIB_defaultattribs();
    RLIB_pushattribs(defaults);
    trace("RLIB_pushattribs");
    RLIB_transformlights();
    trace("RLIB_transformlights");
    for (int i = 0; i < RLIB_scenecount(); i++)
        if (RLIB_isscenenabled(i)) {
            RLIB_drawscene(RLIB_getscene(i), i);
            char call[32];
            std::snprintf(call, sizeof call, "RLIB_drawscene %d", i);
            trace(call);
        }
    RLIB_finishframe();
    RLIB_popattribs(defaults);
    trace("RLIB_popattribs");
    RLIB_setfpu(0);
    // The front end draws on without depth.
    KARVEN_setstate(KARVEN_STATE_DEPTHMODE, 0);
    fe3d.frames++;
}

void (*const frameSteps[])() = {stepKit, stepView, stepFigure, stepReset, stepDraw};

} // namespace

int FE3D_start()
{
    if (fe3d.started)
        return 1;
    if (!BEFILE_getEntry(0))
        BEFILE_useDefaultTable();
    fe3d.frames = fe3d.modelLoads = fe3d.kitLoads = fe3d.kitChanges = 0;
    loadHeads();
    FE3D_loadKit();
    loadModels();
    if (!filesPresent()) {
        FE3D_stop();
        return 0;
    }
    BER_allocAnimSlots(2);
    BER_initPlayerModels();
    if (!BER_getPlayerModel(0)) {
        PRINT_print(PRINT_GRAPHICS, "FE3D_start - the player preview's figure could not be built\n");
        fe3d.started = 1; // what was built goes as at a stop
        FE3D_stop();
        return 0;
    }
    setView();
    primeScenes();
    fe3d.changes = 0;
    fe3d.started = 1;
    return 1;
}

void FE3D_loadKit()
{
    BER_prepareKit(fe3d.alternate);
    fe3d.special = 0;
    fe3d.kitLoads++;
}

void FE3D_render()
{
    if (!fe3d.started)
        return;
    for (void (*step)() : frameSteps)
        step();
}

int FE3D_loadHead(int n)
{
    if (!fe3d.started)
        return 0;
    loadHeads();
    return BER_findHeadModel(n);
}

void FE3D_stop()
{
    if (fe3d.started) {
        BER_purgePlayerModels();
        BER_freeAnimSlots();
        BER_setViewerMode(0);
    }
    fe3d.started = 0;
    if (BEFILE_getEntry(0)) {
        unloadModels();
        unloadHeads();
        BEFILE_unloadAll();
    }
    fe3d.headsLoaded = 0;
    fe3d.changes = 0;
}

void FE3D_markChanged(int flags)
{
    fe3d.changes |= flags & (FE3D_CHANGE_MODELS | FE3D_CHANGE_KIT | FE3D_CHANGE_HEAD | FE3D_CHANGE_COLOURS);
}
int FE3D_getChanges() { return fe3d.changes; }
void FE3D_setAlternateKit(int on) { fe3d.alternate = on ? 1 : 0; }
void FE3D_setSpecialMark(int on) { fe3d.special = on ? 1 : 0; }
int FE3D_getSpecialMark() { return fe3d.special; }

void FE3D_getStatus(FE3D_Status *out)
{
    if (!out)
        return;
    out->started = fe3d.started;
    out->headsLoaded = fe3d.headsLoaded;
    out->frames = fe3d.frames;
    out->modelLoads = fe3d.modelLoads;
    out->kitLoads = fe3d.kitLoads;
    out->kitChanges = fe3d.kitChanges;
}

void FE3D_setTrace(FE3D_TraceHook hook) { fe3d.trace = hook; }
