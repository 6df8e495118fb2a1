// In-game cut-scenes at stoppages: the scene files of "aiscript.viv" and the
// registry that files them by type and variant, the choice of a scene for
// a stoppage, and its playback (figures, ball, cues and the scripted camera).
#pragma once

#include <cstdint>

#include "cmn/vec.h"

// ---- states ----

// The cut-scene player's states. In CUTSCENE_STATE_PLAYING the scene owns
// time: it moves the players and the ball itself.
enum {
    CUTSCENE_STATE_IDLE = 1,
    CUTSCENE_STATE_REQUESTED = 2,
    CUTSCENE_STATE_FAILING = 4,
    CUTSCENE_STATE_PLAYING = 8,
    CUTSCENE_STATE_STOP = 16,
    CUTSCENE_STATE_READY = 32,
    CUTSCENE_STATE_CHOSEN = 64,
};

// ---- scene files ----

constexpr int CUTSCENE_TYPES = 20;
constexpr int CUTSCENE_VARIANTS = 11;
constexpr int CUTSCENE_SLOTS = CUTSCENE_TYPES * CUTSCENE_VARIANTS;
constexpr int CUTSCENE_SLOT_SCENES = 80;
constexpr int CUTSCENE_HEADER_BYTES = 64;
constexpr int CUTSCENE_ANIM_BYTES = 20;
constexpr int CUTSCENE_PATH_BYTES = 48;
constexpr int CUTSCENE_POINT_BYTES = 148;
constexpr int CUTSCENE_MIN_VERSION = 131;
constexpr int CUTSCENE_MAX_ANIMS = 128;
constexpr int CUTSCENE_CAST = 22;
constexpr int CUTSCENE_FIGURE_BYTES = 32;
constexpr int32_t CUTSCENE_KEY_LENGTH = 4 << 16; // a key lasts 4.0

// Header fields (byte offsets).
enum {
    CSH_TYPE = 0,
    CSH_VARIANT = 2,
    CSH_MASK = 4,
    CSH_VERSION = 12,
    CSH_PATHS = 16,
    CSH_LAST_KEY = 20,
    CSH_ANIMS = 24,
    CSH_STREAMS = 26,
    CSH_OPTIONS = 28,
    CSH_SIDE_RULE = 30,
    CSH_MUSIC = 32,
};

// CUTSCENE_register's answers.
enum {
    CUTSCENE_FILED = 2,
    CUTSCENE_SLOT_FULL = -2,
    CUTSCENE_NO_FILE = -3,
    CUTSCENE_OLD_VERSION = -5,
    CUTSCENE_DAMAGED = -6, // a count, offset, size or index runs outside the member
};

// A registered scene: the member where it lies and its links, kept as
// offsets from the member's first byte beside it (the file's own 32-bit
// link slots are not written).
struct CutSceneFile {
    const uint8_t *base;
    uint32_t size;
    uint16_t type, variant;
    uint32_t variantMask;
    uint32_t pathCount;
    uint16_t lastKey;
    uint16_t animCount, streamCount;
    uint8_t sideRule;
    char music[9];
    uint32_t animList, streamTable, dataStart, optionBlock, firstStream, paths;
};

// Reads and checks a member (bytes long) as a scene; type -1 takes the
// header's. 2 when it is a sound scene (out filled), else the negative
// answer of CUTSCENE_register (-3, -5, -6).
int CUTSCENE_parse(int type, const void *member, uint32_t bytes, CutSceneFile *out);
// Byte offset (from the member start) and size of camera stream i.
int CUTSCENE_streamAt(const CutSceneFile *file, int i, uint32_t *offset, uint32_t *bytes);
// Byte offset of camera path i's 48-byte header, its table and its points.
int CUTSCENE_pathAt(const CutSceneFile *file, int i, uint32_t *header, uint32_t *table, uint32_t *points);

// Offers an archive member (bytes long) as a cut-scene (type -1: the
// header's). 2 when filed; -3 no member, -5 a version of 130 or less, -6 a
// damaged member, -2 the slot holds 80 scenes already.
int CUTSCENE_register(int type, const void *member, int bytes);
// Takes a member out of its slot (later entries move down): 1, or -3 for no
// member, -1 when it is not filed.
int CUTSCENE_unregister(int type, const void *member);
// The slot's scene count and entry i's scene and used flag (inspection).
int CUTSCENE_getSlotCount(int type, int variant);
const CutSceneFile *CUTSCENE_getSlotScene(int type, int variant, int i, int *used);
// Picks a scene of the current slot and makes it the current scene: 3, or
// -1 when the slot is empty.
int CUTSCENE_pick();
// Runs the current scene's options and fills the allowed camera streams;
// returns their count.
int CUTSCENE_applyOptions();
// The allowed camera streams (after CUTSCENE_applyOptions).
int CUTSCENE_getAllowedStreams(int *out, int max);

// ---- events inside a scene ----

// The events of a figure stream (camera 0) or camera stream (camera 1) and
// their operands, one letter each: c int8, C uint8, p a byte not read, h
// int16, H uint16, i int32, I uint32, x 16.16 stored whole part first, a
// aligning (2 bytes when the position is not a multiple of 4), r a height
// ramp (five int32), e an effect record (16-byte name, count n, link word,
// n uint32), t a time ramp (uint16 flags; unless they are 0 or hold 0x400,
// uint16 duration and three 16.16 values). Figure events start with their
// figure reference "cC" (side, slot).
struct CutSceneEventFormat {
    int16_t code;
    const char *name;
    const char *operands;
};
const CutSceneEventFormat *CUTSCENE_findEvent(int code, int camera);
const CutSceneEventFormat *CUTSCENE_findEventByName(const char *name, int camera);
// Bytes of the event at pos of a stream whose bytes end at end (positions
// from the stream start at origin), -1 when it runs past the end; an
// unknown camera code is 2 bytes, an unknown figure-stream code -2 (it ends
// its key block).
int CUTSCENE_eventBytes(const uint8_t *origin, uint32_t pos, uint32_t end, int camera);
// Degrees into the game's 10-bit angle, truncating toward zero; degrees
// into a 16-bit angle.
int CUTSCENE_degrees10(int degrees);
int CUTSCENE_degrees16(int degrees);

// ---- the choice ----

// Chooses the type and variant for a request kind (a play state or the
// director's -6, -7, -8) and, when a scene is found, the scene itself.
void CUTSCENE_choose(int kind, int mode);
void CUTSCENE_chooseVariant(int type);
void CUTSCENE_chooseGoalVariant();
// The team that becomes side A under a side rule 1..11; -1 for others.
int CUTSCENE_chooseSide(int rule);
uint32_t CUTSCENE_computeClass();
int CUTSCENE_getType();
int CUTSCENE_getVariant();
uint32_t CUTSCENE_getVariantMask();
// Card shown (1 yellow, 2 red), read by the match renderer.
int CUTSCENE_getCard();
// Test seam: sets the current type and variant (mask 1 << variant).
void CUTSCENE_setSlot(int type, int variant);

// ---- playback ----

int CUTSCENE_getState();
// The director's state changes (32 to 8 when it starts the scene, 8 or 32
// to 16 when it ends or skips it).
void CUTSCENE_setState(int state);
// The director's requests: choose 1 chooses a scene of the kind and returns
// its type without starting; 2 chooses and starts one; 0 starts the scene
// chosen before. -1 when there is none. Mode 1 is a full scene.
int CUTSCENE_request(int kind, int mode, int choose);
void CUTSCENE_update();
// The scene clock: one step of length t (16.16).
void CUTSCENE_advance(int32_t t);
// The ball while a scene plays.
void CUTSCENE_stepBall();
void CUTSCENE_init();
// Clears the scene's working state; full also sets the figure bytes to 1,
// release gives the figures back to the game.
void CUTSCENE_reset(int full, int release);
// Ends the scene at once; resume lets the players act again.
void CUTSCENE_stop(int resume);
// Ends a scene's hold on the figures; flag 1 gives them back to the game.
void CUTSCENE_releaseActors(int flag);
// 4 x (last key - current key) - 8 while set up or playing (0 when 7 or
// less), else 0.
int CUTSCENE_getFramesLeft();
// A camera-only scene over a replay, on camera stream `stream` of the
// current scene.
void CUTSCENE_startCameraOnly(int stream);
// Starts a replay camera track (bytes long, its size word first) on the
// scripted camera, as a camera-only scene.
void CUTSCENE_playCameraTrack(const uint8_t *track, int bytes);
// The goal just scored came from outside the penalty area.
void CUTSCENE_setLongRange(int on);

// Ramp bits: 0x1 on, 0x4 combined, 0x8 figures, 0x10 camera, 0x20 ball.
enum : uint32_t {
    CUTRAMP_ON = 0x1,
    CUTRAMP_COMBINED = 0x4,
    CUTRAMP_A = 0x8,
    CUTRAMP_B = 0x10,
    CUTRAMP_C = 0x20,
};
// While a scene plays and its ramp bits have any of CUTSCENE_FLAGS_BALL,
// the scene's ball is the one shown.
constexpr uint32_t CUTSCENE_FLAGS_BALL = 0x25;
uint32_t CUTSCENE_getFlags();
// The scene's ball: position (Fixed), 18-bit rolling phase, 10-bit heading.
void CUTSCENE_getBall(FixVec3 *pos, int32_t *rollPhase, int32_t *heading);

// Inspection (tools, tests, the renderer).
struct CutSceneInfo {
    int state, type, variant, mode;
    int sideA, stream;
    int currentKey, lastKey;
    int32_t keyTime;
    int xSign, zSign;
    int32_t anchor[3];
    int cast[CUTSCENE_CAST]; // players, -1 empty
    uint8_t figureBytes[CUTSCENE_FIGURE_BYTES];
    int card;
    int keyZeroPassed;
    int figureStopped, cameraStopped;
    const CutSceneFile *scene;
};
void CUTSCENE_getInfo(CutSceneInfo *out);
// The ramps: rate, target, remaining and slope of ramp 0 (A), 1 (B), 2 (C).
void CUTSCENE_getRamp(int i, int32_t out[4]);
// A hook told of every event the scene has run (stream 0 figures, 1
// camera) with its key, code and position; null removes it.
void CUTSCENE_setEventHook(void (*hook)(int stream, int key, int code, uint32_t pos));
// Test seams: the scene's clock and sides without a set-up.
void CUTSCENE_setTestScene(const CutSceneFile *file, int sideA, int xSign, int zSign);
