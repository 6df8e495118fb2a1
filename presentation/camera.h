// The match camera: 25 views, the controller cameras built from camera
// definitions, the special views (cut-scene, panorama, orbit, shake,
// restart, kick-off flight, free), and the cut-scene camera channel.
//
// Angles are 16-bit: 65536 to a full turn (not the 10-bit heading of the
// match). Positions are world coordinates (48 units a yard) as 16.16.
#pragma once

#include <cstdint>

#include "cmn/math.h"

// Views.
enum {
    CAMVIEW_USER_LAST = 7, // 0..7 the user's cameras (controllers 1..8)
    CAMVIEW_THROWIN_NEAR = 8,
    CAMVIEW_THROWIN_FAR = 9,
    CAMVIEW_GOALKICK_POS = 10,
    CAMVIEW_GOALKICK_NEG = 11,
    CAMVIEW_CORNER_NEAR = 12,
    CAMVIEW_CORNER_FAR = 13,
    CAMVIEW_FREEKICK_POS = 14,
    CAMVIEW_FREEKICK_NEG = 15,
    CAMVIEW_PENALTY = 16,
    CAMVIEW_CUTSCENE = 17,
    CAMVIEW_PANORAMA = 18,
    CAMVIEW_ORBIT = 19,
    CAMVIEW_SHAKE = 20,
    CAMVIEW_RESTART = 21,
    CAMVIEW_FLIGHT = 22,
    CAMVIEW_FREE = 23,
    CAMVIEW_EXTERNAL = 24,
    CAMVIEW_COUNT = 25,
};

// CameraState flags.
enum : uint32_t {
    CAMFLAG_CALLER_TIMED = 1u << 0,
    CAMFLAG_REPLAY = 1u << 3,
};

// The view block: nine 32-bit words that the pose capture copies.
enum {
    CAMWORD_ANGLES = 0,   // heading (upper 16 bits) and pitch (lower 16 bits)
    CAMWORD_FOV = 1,      // field of view (angle)
    CAMWORD_POSITION = 2, // eye x, y, z (Fixed)
    CAMWORD_TARGET = 5,   // point looked at x, y, z (Fixed; the special views)
    CAMWORD_ROLL = 8,
    CAMWORD_COUNT = 9,
};

struct CameraState {
    uint32_t flags;        // CAMFLAG_*
    Fixed step;            // time step of the present update, in simulation ticks
    uint16_t savedView;    // to return to when replay mode ends
    uint16_t userView;     // last user camera chosen, 0..7
    uint16_t currentView;  // 0..24
    uint16_t unused;
    int32_t freeElevation; // free view: elevation angle above the focus
    int32_t freeDistance;  // free view: distance from the focus
    int32_t flightMove;    // the kick-off flight move in use
    uint32_t words[CAMWORD_COUNT];
    int32_t special[3];    // orbit: radius, heading step; shake: z, x, y amplitudes
    int32_t shakeToggle;
    int32_t flightDelta[7]; // position end - start (x, y, z), target, field of view
    Fixed flightClock;
};
CameraState *CAMERA_getState();

// Readers and writers of the view block.
inline int CAMERA_headingOf(const CameraState *s) { return (int)(s->words[CAMWORD_ANGLES] >> 16); }
inline int CAMERA_pitchOf(const CameraState *s) { return (int)(s->words[CAMWORD_ANGLES] & 0xFFFF); }
inline void CAMERA_setAngles(CameraState *s, int heading, int pitch)
{
    s->words[CAMWORD_ANGLES] = ((uint32_t)heading & 0xFFFF) << 16 | ((uint32_t)pitch & 0xFFFF);
}
inline Fixed *CAMERA_position(CameraState *s) { return (Fixed *)&s->words[CAMWORD_POSITION]; }
inline Fixed *CAMERA_target(CameraState *s) { return (Fixed *)&s->words[CAMWORD_TARGET]; }

// ---- the camera system ----

// flights: the image of "camkick.dat" (count, then 100-byte moves). Returns
// 1, or 0 when no flight set is given, the state exists or memory fails.
int CAMERA_init(const void *flights);
// The same for a flight set of the given size in bytes.
int CAMERA_initSized(const void *flights, int bytes);
void CAMERA_purge();
// One camera step: the step's time divided by 60 (16.16), or -1 for an
// immediate update with a zero step.
void CAMERA_update(int step);
// 1 when the view changed. force ignores the wait for live play.
int CAMERA_selectView(int view, int force);
void CAMERA_setReplayMode(int on, int keepView);
int CAMERA_getMode();
int CAMERA_getUserView();
int CAMERA_getHeading();
// The view to go back to after replay mode.
void CAMERA_setReturnView(int view);
void CAMERA_getView(Fixed position[3], int *heading, int *pitch, int *fieldOfView, int *roll);
void CAMERA_adjustFreeView(int headingStep, int distanceStep, int elevationStep, int fovStep);
int CAMERA_getFlightLength();
// a - b the short way round, for angles 0..65535.
int CAMERA_angleDelta(int a, int b);
// Heading and pitch that look from position to target; averaging takes the
// mean with the present angles.
void CAMERA_aim(const Fixed position[3], const Fixed target[3], int average);

// ---- camera definitions and controllers ----

enum {
    CAMFILE_VERSION = 105,
    CAMDEF_NAME_BYTES = 64,
    CAMCELL_WORDS = 10,
    CAMCELL_BYTES = 40,
    CAMERA_SLOTS = 17,
    CAMFLIGHT_MOVE_BYTES = 100,
};

// Controller slots.
enum {
    CAMSLOT_DEFAULT,
    CAMSLOT_POSTEAM,
    CAMSLOT_NEGTEAM,
    CAMSLOT_POSBREAKAWAY,
    CAMSLOT_NEGBREAKAWAY,
    CAMSLOT_KICKOFF,
    CAMSLOT_CORNERNEAR,
    CAMSLOT_CORNERFAR,
    CAMSLOT_THROWINNEAR,
    CAMSLOT_THROWINFAR,
    CAMSLOT_GOALKICKPOS,
    CAMSLOT_GOALKICKNEG,
    CAMSLOT_FREEKICKPOS,
    CAMSLOT_FREEKICKNEG,
    CAMSLOT_PENALTY,
    CAMSLOT_OFFSIDE,
    CAMSLOT_FOUL,
};
extern const char *const CAMERA_slotNames[CAMERA_SLOTS];

// A definition: offsets into the file image, checked when it was loaded.
struct CameraDef {
    char name[CAMDEF_NAME_BYTES + 1];
    int32_t viewpoints;
    uint32_t viewpointOffset;
    int32_t rows, columns;
    uint32_t rowOffset, columnOffset, gridOffset;
};

struct CameraController {
    char name[CAMDEF_NAME_BYTES + 1];
    int32_t blendFrames;
    int32_t breakawayMode;
    int32_t heightAdjust; // 0..100, 50 neutral
    int32_t zoomAdjust;
    int32_t slots[CAMERA_SLOTS]; // definition index, -1 none
};

// The working pose: focus x, y, z (Fixed, x mirrored), offsets (Fixed),
// heading, pitch, field of view, lag.
struct CameraPose {
    Fixed focus[3];
    Fixed offset[3];
    int32_t heading, pitch, fov, lag;
};

// Checks a "default.cam" image and builds the definitions from it (into
// defs, at most max); returns the count, or -1 when the image is refused
// (an old version, a count past the bytes, an empty grid, a name without
// its end).
int CAMERA_parseDefinitions(const uint8_t *image, int bytes, CameraDef *defs, int max);
// Loads "data/cmn/be/default.cam" and the controllers; 1 when they are in
// memory.
int CAMERA_loadDefinitions();
void CAMERA_freeDefinitions();
void CAMERA_resetControllers();
int CAMERA_selectController(int index);
int CAMERA_selectControllerByName(const char *name);
void CAMERA_requestCut();
int CAMERA_getBreakawayMode();
// Test seam: the breakaway mode when no controller is loaded.
void CAMERA_setBreakawayMode(int mode);
void CAMERA_setControllerHeight(unsigned value);
int CAMERA_setControllerZoom(unsigned value);
void CAMERA_getControllerAdjust(int *height, int *zoom);
// The current controller's path of views 0..16 taken again (after its
// height or zoom changed).
void CAMERA_updateController();
void CAMERA_resetControllerAdjust();
// Definition index for the present situation, -1 none.
int CAMERA_chooseDefinition();
void CAMERA_onEvent(int id, const void *payload);
void CAMERA_subscribe();
// Samples a definition's grid at the mirrored focus (x, z, Fixed).
void CAMERA_sampleGrid(int definition, Fixed x, Fixed z, CameraPose *out);
// Inspection (tools, tests).
int CAMERA_getDefinitionCount();
const CameraDef *CAMERA_getDefinition(int index);
int CAMERA_findDefinition(const char *name, int last);
int CAMERA_getControllerCount();
const CameraController *CAMERA_getController(int index);
int CAMERA_getCurrentController();
int CAMERA_getCurrentDefinition();
int CAMERA_isActive();
// Reads a definition's cell (ten words).
void CAMERA_readCell(int definition, int row, int column, int32_t cell[CAMCELL_WORDS]);
// Test seams: definitions read from this image instead of the file (null:
// the file again); whether the next controller update snaps.
void CAMERA_setDefinitionSource(const uint8_t *image, int bytes);
int CAMERA_isCutPending();
// A kick-off flight set: 1 when its moves lie inside the bytes and every
// move's spots within 16,383 world units of the centre, its delays,
// durations and length within the flight clock (0..32,000 in 16.16) and its
// fields of view within 2^20.
int CAMERA_checkFlights(const uint8_t *image, int bytes);

// ---- the cut-scene camera channel ----

// A cubic camera path.
struct CameraPathSegment {
    float coef[3][4]; // x, y, z: a, b, c, d of ((a u + b) u + c) u + d
    float point[3];   // the evaluated point
    float start, length;
};
struct CameraPath {
    float duration;
    int32_t count;
    CameraPathSegment *segments;
};
struct CameraPathRunner {
    CameraPath *path;
    int32_t segment;
    float segmentTime, time, duration;
    float origin[3];
    float point[3];
    int32_t signX, signZ; // the scene's mirror signs (1 or -1)
};
void CAMPATH_start(const Fixed origin[3], CameraPathRunner *runner);
int CAMPATH_advance(float dt, CameraPathRunner *runner);
void CAMPATH_evaluate(float u, CameraPathSegment *segment);

// Request bits of the channel.
enum : uint32_t {
    CUTREQ_ACTIVE = 1u << 0,
    CUTREQ_SNAP1 = 1u << 1,
    CUTREQ_SNAP2 = 1u << 2,
    CUTREQ_SNAP3 = 1u << 3,
    CUTREQ_NEW = 1u << 4,
    CUTREQ_SET_FOV = 1u << 5,
    CUTREQ_FOLLOW = 1u << 6,
    CUTREQ_MOVE = 1u << 7,
    CUTREQ_AIM = 1u << 8,
    CUTREQ_LOOK_AT = 1u << 10,
    CUTREQ_NONE = 1u << 11,
    CUTREQ_ORBIT = 1u << 12,
    CUTREQ_DOLLY = 1u << 13,
    CUTREQ_ANGLE_RAMP = 1u << 14,
    CUTREQ_SNAP_TARGET = 1u << 15,
    CUTREQ_SET_POSITION = 1u << 16,
    CUTREQ_SET_ANGLES = 1u << 17,
    CUTREQ_FOV_RAMP = 1u << 18,
    CUTREQ_POSITION_PATH = 1u << 19,
    CUTREQ_TARGET_PATH = 1u << 20,
    CUTREQ_SHAKE = 1u << 21,
    CUTREQ_OFFSET_RAMP = 1u << 22,
    CUTREQ_ROLL_RAMP = 1u << 23,
    CUTREQ_SNAPS = CUTREQ_SNAP1 | CUTREQ_SNAP2 | CUTREQ_SNAP3,
};
// Mode bits.
enum : uint32_t {
    CUTMODE_LOCKED = 1u << 1,
    CUTMODE_MOVE = 1u << 2,
    CUTMODE_FOV_RAMP = 1u << 4,
    CUTMODE_TARGET_MOVE = 1u << 5,
    CUTMODE_FOLLOW = 1u << 6,
    CUTMODE_FOLLOW_X = 1u << 8,
    CUTMODE_FOLLOW_Z = 1u << 9,
    CUTMODE_ORBIT = 1u << 10,
    CUTMODE_DOLLY = 1u << 11,
    CUTMODE_ANGLE_RAMP = 1u << 12,
    CUTMODE_FIXED_ANGLES = 1u << 16,
    CUTMODE_POSITION_PATH = 1u << 17,
    CUTMODE_TARGET_PATH = 1u << 18,
    CUTMODE_SHAKE = 1u << 19,
    CUTMODE_ROLL_RAMP = 1u << 20,
    CUTMODE_OFFSET_RAMP = 1u << 21,
};

// A ramp on the channel clock: t = (clock - start) x rate, at most 1.0.
struct CutRamp {
    Fixed start; // clock value
    Fixed rate;
};

// A shake noise generator.
struct CutNoise {
    int32_t base, range, value;
    int32_t phase, phaseStep;
    Fixed lastStep;
    Fixed amplitude, noise;
};

// The command record through which the cut-scene code (and the replay camera
// tracks of the director) drive view 17. The cut-scene code writes requests,
// modes and parameters and advances the clocks; the camera latches the
// requests and runs the modes.
struct CutCameraChannel {
    uint32_t request, mode;
    Fixed clock, pathClock, step;
    // Commanded values.
    Fixed position[3];
    Fixed target[3];
    int32_t heading, pitch, endHeading, endPitch;
    int32_t fov, fovStart, fovEnd;
    int32_t roll, rollStart, rollEnd;
    Fixed moveStart[3], moveEnd[3];
    Fixed targetStart[3], targetEnd[3];
    Fixed targetOffsetEnd[3];
    Fixed endHeight;
    Fixed speed;      // dolly speed (units a tick) or orbit rate (degrees)
    Fixed duration;   // dolly or orbit duration (clock units)
    // Objects.
    const Fixed *follow;       // 16.16 position followed, or null
    Fixed followOffset[3];
    const Fixed *targetObject; // 16.16 position looked at, or null
    Fixed targetOffset[3];
    int32_t targetYFlag;       // -2: the target's y comes from the object
    // Ramps (rates set by the cut-scene code).
    CutRamp moveRamp, angleRamp, fovRamp, rollRamp, targetRamp, offsetRamp;
    // Latched state.
    Fixed moveFrom[3], moveDelta[3];
    int32_t headingFrom, pitchFrom, headingDelta, pitchDelta;
    int32_t fovFrom, fovDelta, rollDelta;
    Fixed offsetFrom[3], offsetDelta[3];
    Fixed lastPosition[3];   // the last unshaken position
    CameraPathRunner positionPath, targetPath;
    CameraPath *positionPathData, *targetPathData;
    Fixed pathOrigin[3];
    // Dolly.
    Fixed dollyStart, dollyFrom[3], dollyRateX, dollyRateZ, dollyFovRate;
    // Orbit.
    Fixed orbitStart, orbitDuration, orbitHeadingRate, orbitHeightRate, orbitRadius, orbitHeight;
    int32_t orbitHeading;
    // Shake: configured by the cut-scene code, latched into the generators.
    int32_t shakeBase[2], shakeRange[2], shakePhaseStep[2];
    CutNoise noise[2]; // vertical, horizontal
};
CutCameraChannel *CAMERA_getCutChannel();
// The cut-scene code's name for it.
using ScriptCamera = CutCameraChannel;
void CAMERA_latchCutCommands();
void CAMERA_updateCutScene();
