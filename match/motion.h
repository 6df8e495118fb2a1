// The motion system: banks of motion clips, the 26-bone skeleton, key
// decoding, and playback chains with crossfades, events and root motion.
//
// A bank is a BIG archive held in memory whose members are clips (named by
// a short code) and face sets (names beginning with "!"). Every clip is
// checked when its bank is registered; a clip that fails a check is not
// registered and looks like a missing one.
//
// Clip format (little-endian, offsets from the start of the clip):
//   2  u16  offset of key 0          6  u16  number of keys
//   8  s16  first ball-contact event frame (-1 none)
//  10  s16  last event frame + 2 (below 2: none)
//  12  s16  key frame (-1 none)
//  14  u8   bit 0: a key every 4 frames (else every 2)
//  15  u8   bit 7: every key whole (else key 0 whole, later keys delta-packed)
//  16  u16  values per key, the 9 key-header values included
//  28  u32  position mask (bone b has 3 position values)
//  32  u32  rotation mask (bone b has 4 quaternion values, 16384 = 1.0)
//  45  u8 × (values − 9)  bit width of each channel's delta in packed keys
// Key record: u16 size, u16 flags, s16 root heading, s16 stride phase,
// s16 × 3 root trajectory, s16 × 3 ball point (1/32 unit), then the channel
// values (positions of the masked bones, then their rotations, bone order).
// A packed key stores its 20-byte head whole and its channels as deltas from
// the previous key in a bit stream of 16-bit words, most significant bit first.
//
// Times are 8.8 frames (256 to a frame).
#pragma once

#include <cstddef>
#include <cstdint>

#include "cmn/hashtable.h"
#include "cmn/math.h"

enum {
    MOTION_BONES = 26,
    MOTION_ANIM_CAPACITY = 750,
    MOTION_NAME_HASH = 4000,
    MOTION_KEY_VALUES = 256, // room for values in a decoded key
    MOTION_KEY_HEAD = 9,     // header values of a key (after its size word)
    MOTION_RING = 4,
};

// ---- skeleton and pose ----

// Parent of each bone; -1 for the root.
extern const int8_t MOTION_boneParent[MOTION_BONES];
// Bone written when a channel of bone b is played mirrored.
extern const int8_t MOTION_mirrorBone[MOTION_BONES];

struct MotionBone {
    Fixed pos[3]; // relative to the parent bone
    Fixed rot[4]; // quaternion x, y, z, w (65536 = 1.0), relative to the parent
};

struct MotionPose {
    MotionBone bones[MOTION_BONES];
};

// Every bone at the origin of its parent with no rotation.
void MOTION_identityPose(MotionPose *pose);

// ---- clips ----

enum {
    MOTIONANIM_REMOVED = 0x8000,
};

struct MotionAnim {
    char name[10];      // the first 9 characters of the clip's name, zero-terminated
    int16_t slot;       // own index in the table; -1 = free
    uint16_t flags;     // 0x8000 removed; other bits belong to the bank's user
    int32_t clipNumber; // 0 after registration; -1 = no clip
    const uint8_t *data; // the clip inside the loaded bank
    uint32_t size;       // bytes of the clip
};

// A decoded key: the size word, then the values (9 header values, then the
// channel values).
struct MotionKey {
    uint16_t size;
    int16_t v[MOTION_KEY_VALUES];
};

enum {
    MKEY_FLAGS = 0,
    MKEY_HEADING = 1,
    MKEY_PHASE = 2,
    MKEY_ROOT = 3, // x, y, z
    MKEY_BALL = 6, // x, y, z
    MKEY_CHANNELS = 9,
};

// A ring of 4 decoded keys bound to one clip slot.
struct MotionDecoder {
    int16_t slot;             // bound clip slot; -1 none
    const uint8_t *clipData;  // bound clip (a reused slot rebinds)
    int32_t oldest;           // index of the oldest key held
    int32_t end;              // one past the newest key held
    int32_t ringOldest;       // ring position of the oldest key
    int32_t ringWrite;        // ring position of the next write
    const uint8_t *raw[MOTION_RING];
    MotionKey keys[MOTION_RING];
};

// ---- playback ----

enum {
    MSTATE_MIRRORED = 0x1,
    MSTATE_LOOPS = 0x4,
    MSTATE_ENDED = 0x10,
    MSTATE_HASOLDER = 0x20,
    MSTATE_OLDER = 0x40,
    MSTATE_FADEIN = 0x80,
    MSTATE_NOSNAP = 0x2000,
    MSTATE_FIRSTEVENT = 0x4000,
    MSTATE_LASTEVENT = 0x8000,
    MSTATE_FIRSTLATCH = 0x10000,
    MSTATE_WRAPPED = 0x20000,
    MSTATE_LASTLATCH = 0x40000,
    MSTATE_PERIODIC = 0x80000,
    MSTATE_INUSE = (int)0x80000000u,
};

enum {
    MCACHE_ROOT = 1,
    MCACHE_BALL = 2,
    MCACHE_HEADING = 4,
    MCACHE_KEYS = 8,
};

struct MotionState;
typedef MotionState *(*MotionCallback)(MotionState *head);

struct MotionState {
    MotionState *prev; // the newer state; none for the head (free list: unused)
    MotionState *next; // the older state; the free-list link when free
    int32_t headYaw;
    int32_t headPitch;
    uint32_t cacheFlags;
    uint32_t flags;
    int32_t eventTime;
    int32_t time;
    int32_t keyIndex;
    int32_t keyFraction;
    int32_t lastClock;
    int32_t endTime;
    int32_t sinceCallback;
    uint32_t playSerial; // counts the clips started on this state
    Fixed weight;
    Fixed fadeRate;
    Fixed rate;
    int32_t heading;
    Fixed headingCos; // cosine and sine of the heading
    Fixed headingSin;
    int32_t keyHeading;
    Fixed ballPoint[3];
    Fixed rootPos[3];
    Fixed prevRootKey[3];
    Fixed rootKey[3];
    MotionAnim *anim;
    int32_t animIndex;
    void *owner;
    MotionCallback callback;
    MotionKey keyA;
    MotionKey keyB;
    MotionDecoder decoder;
};

struct MotionPlayRequest {
    MotionAnim *anim;
    uint32_t flags; // mirrored, loops, no event snapping
    int32_t start;  // 8.8 frames
    int32_t animIndex;
    void *owner;
    MotionCallback callback;
    int32_t heading;
    Fixed pos[3];
};

struct MotionSystem {
    int32_t rootBlend;
    int32_t ballBlend;
    int32_t stateCount;
    int32_t freeStates;
    MotionState *freeList;
    MotionState *pool;
    MotionAnim *anims;
    int32_t animCapacity;
    int32_t animCursor;
    HASHTABLE_table *names;
    int32_t clock;
    int32_t layerBlend;
    int32_t removedInUse;
    MotionPose referencePose;
};

// The one motion system (read-only for callers).
extern MotionSystem MOTION_system;

// ---- life cycle ----

// Allocates on the first call; resets the states on every call. heap is the
// memory heap index. 0 when memory cannot be had.
int MOTION_init(int stateCount, int heap);
void MOTION_resetStates();
void MOTION_purge();
void MOTION_setClock(int32_t t);
void MOTION_advanceClock(int32_t dt);
void MOTION_setBallBlend(int on);

// ---- banks and clips ----

// Registers every member of a BIG archive of size bytes held in memory;
// the bank must stay in memory while registered. Returns the number of
// clips registered; members that fail their checks are skipped.
int MOTION_registerBank(void *bank, size_t size);
void MOTION_unregisterBank(void *bank, size_t size);
// Checks one clip of size bytes; 1 when it can be played. When reason is
// given it receives a short description of the first fault found.
int MOTION_checkClip(const uint8_t *clip, size_t size, const char **reason);
// 1 when a bank member of that name can be registered as a clip (not a face
// set, and a name the clip table can hold).
int MOTION_isClipName(const char *name);

MotionAnim *MOTION_findAnim(const char *name);
MotionAnim *MOTION_getAnimBySlot(int i);
int MOTION_isAnimLoaded(const MotionAnim *anim);
const uint8_t *MOTION_lockClip(MotionAnim *anim);
void MOTION_unlockClip(MotionAnim *anim);
// Key 0 of "AAAAAA" into the reference pose and into pose (when given).
// 0 when the clip is missing.
int MOTION_setReferencePose(MotionPose *pose);

// ---- clip queries (the clip must be locked) ----

// Parsed clip header.
struct MotionClipInfo {
    int keyOffset;
    int keys;
    int firstEvent;
    int lastMarker;
    int keyFrame;
    int spacing; // frames between keys: 2 or 4
    int whole;   // every key stored whole
    int values;  // values per key, the 9 header values included
    uint32_t posMask;
    uint32_t rotMask;
    const uint8_t *widths;
};
void MOTION_clipInfo(const MotionAnim *anim, MotionClipInfo *out);
// Keys usable: the key count, or 1 when keys hold more than 256 values.
int MOTION_usableKeys(const MotionAnim *anim);

int32_t MOTION_getClipLength(const MotionAnim *anim);
const uint8_t *MOTION_firstKey(const MotionAnim *anim);
const uint8_t *MOTION_findKey(const MotionAnim *anim, int n);
const uint8_t *MOTION_skipKeys(const uint8_t *key, int n);
// Key index and 16-bit fraction of a time (negative times read key 0).
void MOTION_keyAt(const MotionAnim *anim, int32_t time, int *index, int32_t *fraction);
int32_t MOTION_getKeyHeading(const MotionAnim *anim, int32_t time, int mirrored);
void MOTION_getRootAt(const MotionAnim *anim, int32_t time, int mirrored, Fixed out[3]);
void MOTION_getBallAtKey(const MotionAnim *anim, int32_t time, int mirrored, Fixed out[3]);
int32_t MOTION_findPhaseKey(const MotionAnim *anim, int mirrored, int looping, int phase, int nextPhase,
                            int maxKeys);

// ---- key decoding ----

void MOTION_bindDecoder(MotionDecoder *decoder, const MotionAnim *anim);
const MotionKey *MOTION_decodeKey(MotionDecoder *decoder, int n);
// Adds count deltas read from the packed bit stream (of packedBytes bytes;
// bits past its end read as 0) to previous, into out.
void MOTION_unpackDeltas(int16_t *out, const int16_t *previous, const uint8_t *packed, size_t packedBytes,
                         const uint8_t *widths, int count);
uint32_t MOTION_mirrorKeyFlags(uint32_t flags);

// ---- playback ----

MotionState *MOTION_play(MotionState **slot, const MotionPlayRequest *request, int32_t blend);
int MOTION_update(MotionState **slot);
void MOTION_advanceState(MotionState **slot);
void MOTION_setRate(MotionState *state, Fixed rate);
void MOTION_setHeading(MotionState *state, int32_t heading);
void MOTION_setPosition(MotionState *state, const Fixed point[3]);
void MOTION_getPosition(MotionState *head, Fixed out[3]);
Fixed MOTION_getRootHeight(MotionState *state);
int32_t MOTION_getHeading(MotionState *state);
void MOTION_getBallPoint(MotionState *head, Fixed out[3], Fixed scale);
void MOTION_setHeadYaw(MotionState *state, int32_t yaw);
void MOTION_setHeadPitch(MotionState *state, int32_t pitch);
// Chain length; out (up to max entries) gets each state's effective weight.
int MOTION_getWeights(MotionState *head, Fixed *out, int max);
uint32_t MOTION_getKeyFlags(MotionState *state);
void MOTION_getPhasePair(MotionState *state, int *phase, int *next);
void MOTION_matchPhase(MotionPlayRequest *request, MotionState *head);
// Brings the state's key pair up to its time.
void MOTION_refreshKeys(MotionState *state);
// Pool state i (for scratch decoders); none when out of range.
MotionState *MOTION_poolState(int i);
