// The front end's player preview: one footballer in his kit, idling with the
// motions of the front end's own bank ("data\cmn\be\mofe.viv") under a
// camera that eases between views, drawn by the 3D window
// (frontend/render/fe3d.h) inside a player host (type 19).
//
// A screen installs the preview's hooks in its player host with message
// 2001 (MOFE_installHooks does it): init MOFE_enter, leave MOFE_leave, tick
// MOFE_tick, draw MOFE_draw, set-up MOFE_setup, query A MOFE_headQuery; and
// sends the preview description with message 2000.
#pragma once

#include <cstdint>

struct FEObject;

// The preview description a screen sends to its player host: nineteen
// 32-bit words, little-endian, fields in this order. A team or player id of
// 0xFFFF is sent as 0.
struct PreviewDesc {
    uint32_t team;       // team id
    uint32_t kit;        // 0 home kit, 1 away kit
    uint32_t player;     // player id (0 none)
    uint32_t goalkeeper; // 1: the keeper's strip
    uint8_t shirtStyle;  // 0..41 the plain designs, 42 the team's own kit
    uint8_t shortsStyle; // 0..12
    uint8_t socksStyle;  // 0..3
    uint8_t shirtColours[3];
    uint8_t shortsColours[3];
    uint8_t socksColours[2];
    uint8_t skinTone; // 0..3
    uint16_t face;    // a real face's head model number (0 none)
    uint8_t appearanceB; // the boot colours' row
    uint8_t hairColour;  // 0..5
    uint8_t appearanceA; // the hair style
    uint8_t shirtNumber;
    uint8_t appearanceD; // the build
    uint8_t height;      // cm
    uint8_t weight;      // kg
    uint8_t appearanceC; // the head
    uint8_t reserved[38];
};
static_assert(sizeof(PreviewDesc) == 76, "a preview description is nineteen words");

enum {
    MOFE_IDLES = 7,
    MOFE_VIEW_VALUES = 7,
    MOFE_REST_IDLE = 1,       // "QSEDIZ"
    MOFE_IDLE_BLEND = 5120,   // into a chosen idle
    MOFE_RETURN_BEFORE = 4865, // an idle this close to its end returns to the rest
    MOFE_MOTION_STATES = 5,
};
// The idles by index: 0 "AAAAAA" (the reference pose), 1 "QSEDIZ" (the rest,
// looping), 2 "QSEDZZ2", 3 "TRIDLZ4", 4 "TRIDLB17", 5 "TRIDLA2", 6 "QSEDIB4";
// null outside.
const char *MOFE_idleName(int index);
// The view of an idle's index: camera x, y, z, pitch, heading, roll and the
// field of view (horizontal half-angle); null outside 0..6. The scene record
// keeps the angles in its own order (heading, pitch, roll).
const float *MOFE_viewPreset(int index);

// Enter: the scene record set up for one player from the description (null:
// a blank one), the motion bank loaded and registered, "QSEDIZ" playing,
// preset 0 for the view, the 3D window started. A second call purges the
// first preview. 1 when started; 0 when a file is missing (the preview then
// stays not started: update, render and head queries do nothing).
int MOFE_init(const void *desc);
// The description applied to the scene record: each field copied, the
// change flags set (1 models, 2 kit, 4 head) and, for some fields, a new
// idle and view chosen.
void MOFE_setupTeam(const void *desc);
// Per frame: the motion clock on by one frame, the idles, the view eased 5 %
// of its way to the target and written into the scene record.
void MOFE_update();
void MOFE_render();
int MOFE_loadHead(int n);
// Leave: the 3D window stopped, the pose source removed, the bank gone with
// the motion system. Safe at any time.
void MOFE_purge();
// An idle (and its view) to go to: 0..6; any other index leaves the current.
void MOFE_chooseIdle(int index);

// The figure's pose source: the idle's pose and its flags.
struct MotionPose;
uint32_t MOFE_motionCallback(int figure, MotionPose *out);

struct MOFE_Status {
    int started;
    int currentIdle, targetIdle;
    int32_t lastBlend; // of the last idle started (-1: none since the start)
    int32_t remaining; // of the idle playing
    float current[MOFE_VIEW_VALUES], target[MOFE_VIEW_VALUES];
};
void MOFE_getStatus(MOFE_Status *out);
// Starts an idle at a position with a blend, as MOFE_update does (tests and
// tools): 1 when it plays.
int MOFE_playIdle(int index, int32_t start, int32_t blend);

// The player host's hooks (p: the host's nineteen words; a: the argument).
intptr_t MOFE_enter(void *setup, intptr_t argument);
intptr_t MOFE_leave(void *setup, intptr_t argument);
intptr_t MOFE_tick(void *setup, intptr_t argument);
intptr_t MOFE_draw(void *setup, intptr_t argument);
intptr_t MOFE_setup(void *setup, intptr_t argument);
intptr_t MOFE_headQuery(void *setup, intptr_t argument);
// Installs the six hooks in a player host (slots 0, 1, 2, 3, 5, 6).
void MOFE_installHooks(FEObject *host);
