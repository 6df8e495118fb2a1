// The front end's 3D window: the match renderer's player figure, alone in
// viewer mode, drawn from the scene record (render/ber.h) inside the player
// host's clip (frontend/widgets/fewidgets.h) with the scene library.
//
// Files are rows of the match data-file table (shell/befile.h): the heads
// (row 63, loaded once and kept until FE3D_stop), the player models (rows
// 64..78: models, texture pages and skins, shared shapes, faces and hair,
// shirt numbers, the kits' archive) and the kit files (rows 79..88, members
// of the kits' archive, loaded after it).
//
// What the scene record asks to change is kept as change flags: 1 the
// figure's models, 2 the kit and textures (the next FE3D_render reloads the
// kit files and the player models and builds the figure again), 4 the head,
// 8 the kit's colours (its slots are filled again in place).
#pragma once

#include <cstdint>

enum {
    FE3D_CHANGE_MODELS = 1,
    FE3D_CHANGE_KIT = 2,
    FE3D_CHANGE_HEAD = 4,
    FE3D_CHANGE_COLOURS = 8, // the kit's colours only: its slots filled again in place
    FE3D_ROW_HEADS = 63,
    FE3D_ROW_FIRST_MODEL = 64,
    FE3D_ROW_LAST_MODEL = 78,
    FE3D_ROW_FIRST_KIT = 79,
    FE3D_ROW_LAST_KIT = 88,
};
// The projection's aspect: 4/3 as a float's bits.
constexpr uint32_t FE3D_ASPECT_WORD = 0x3FAAAAABu;

// Loads the heads (once), the kit files and the player models, and builds
// the figure with two animation slots; the camera and the projection from
// the scene record. 1 when started; 0 when a file the figure needs is
// missing or damaged (then everything loaded is unloaded again).
int FE3D_start();
// Names the kit rows from the scene record's kit 0 (BER_prepareKit); the
// keeper's strip (the alternate kit file) when the preview shows a keeper.
// The special-appearance mark is cleared.
void FE3D_loadKit();
// One frame of the figure, when started: after a kit change the files are
// reloaded and the figure built again; the camera and projection from the
// scene record; the figure posed; the scene library draws every enabled
// scene between its default set's push and pop. Nothing when not started.
void FE3D_render();
// 1 when the head model "hhead%03d.rav" of n is among the loaded heads
// (loading them first when they are not); 0 when not started.
int FE3D_loadHead(int n);
// Frees the figure and unloads the kit files, the player models, the heads
// and then the whole data-file table. Safe when not started.
void FE3D_stop();

// Change flags (the preview's set-up sets them; FE3D_render takes the kit's).
void FE3D_markChanged(int flags);
int FE3D_getChanges();
// The keeper's strip (alternate kit file) and the special-appearance mark
// that FE3D_loadKit clears.
void FE3D_setAlternateKit(int on);
void FE3D_setSpecialMark(int on);
int FE3D_getSpecialMark();

struct FE3D_Status {
    int started;
    int headsLoaded;
    int frames;      // frames drawn since the start
    int modelLoads;  // times the player models were loaded since the start
    int kitLoads;    // times the kit rows were named (FE3D_loadKit)
    int kitChanges;  // kits changed in place (new colours) since the start
};
void FE3D_getStatus(FE3D_Status *out);
// Reports each scene-library call of a frame by name (tools and tests):
// "RLIB_resetstate", "RLIB_pushattribs", "RLIB_transformlights",
// "RLIB_drawscene N", "RLIB_popattribs"; and "models unloaded", "models
// loaded", "figure built" around a kit change. Null stops it.
typedef void (*FE3D_TraceHook)(const char *call);
void FE3D_setTrace(FE3D_TraceHook hook);
