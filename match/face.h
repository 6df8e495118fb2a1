// Facial animation: face sets registered from motion banks, the face
// states of the figures and the face clock.
//
// A face is 17 face bones of three channels each (x, y, z offsets in 1/1024
// unit), 51 channel values. Face clips come in face sets, the bank members
// whose names begin with "!". Each face actor (players 0..21 and the
// referee, by figure index) holds a chain of face states like a motion
// chain: the head plays the current clip and an older state fades out
// behind it. The faces run on a clock of their own that advances with the
// motion clock while faces are switched on.
//
// Face set (little-endian, offsets from the start of the set):
//   2  u16  nonzero: the set cannot be unregistered
//   4  s16  number of clips
//  12  per clip: s16 clip id, u16 offset of the clip in 4-byte units
// Face clip (offsets from the start of the clip):
//   2  u16  offset of frame 0        4  u16  number of frames
//   8  u16  channels per frame      10  u16  frame duration (2 animation frames)
//  12  u8 × channels  bit width of each channel's delta
// Frame 0 is a 16-bit word, then one s16 per channel. Every later frame is a
// record: u16 size in bytes, then a bit stream of 16-bit words read most
// significant bit first with each channel's signed delta from the previous
// frame. A set is checked whole when it is registered; a damaged set is
// refused.
#pragma once

#include <cstddef>
#include <cstdint>

enum {
    FACE_CHANNELS = 51,
    FACE_WEIGHT_ONE = 4096,
    FACE_SET_MAX = 32, // face sets registered at once
};

// faceFlags.
enum {
    FACEFLAG_LOOPS = 1,
    FACEFLAG_ENDED = 2,
    FACEFLAG_FADEIN = 4,
    FACEFLAG_CONTINUE = 8, // continue with the queued clip at the end
};

struct FaceState {
    FaceState *next;         // older state of the chain, or the free-list link
    const uint8_t *faceClip; // the playing clip (inside a registered set)
    uint32_t clipRoom;       // bytes from the clip to the end of its set
    uint32_t framePtr;       // offset in the clip of the current frame's record
    int16_t *values;         // a leading word, then the current frame's values
    int16_t *deltas;         // a leading word, then the change to the next frame
    int16_t faceWeight;      // 4096 = 1.0
    int16_t faceFadeRate;    // weight per advance unit while fading in
    int16_t faceFraction;    // 0..4096 inside the current frame
    int16_t frameIndex;      // -1 just before frame 0 of a continued clip
    int16_t faceFlags;
    int32_t frameDuration;   // face-clock units per frame
    int32_t nextFrameTime;
    int32_t queuedClip;
    int32_t queuedBlend;
    int32_t queuedFlags;
};

// A play request: clip id, crossfade in frames, FACEFLAG_LOOPS and
// FACEFLAG_CONTINUE (queue the clip behind the playing one).
struct FaceRequest {
    int32_t clipId;
    int32_t crossfade;
    int32_t flags;
};

// Allocates the face pools (channels per frame, face states, face actors)
// on the heap and switches faces off. 0 when memory cannot be had.
int FACE_init(int channels, int states, int actors, int heap);
void FACE_purge();
// Switches faces on or off and clears every face state and face actor.
void FACE_reset(int on);
int FACE_isEnabled();
// Face clock 0; every face actor restarts its clip.
void FACE_resetClock();
// Advances the face clock (part of the motion clock's advance); nothing
// while faces are off.
void FACE_advance(int32_t dt);
// A bank member whose name begins with "!" (size bytes) becomes the first
// of the face sets searched. 0 when registered (or already registered), -1
// when the set is damaged or the list is full.
int FACE_registerSet(void *set, size_t size);
// 0 when unregistered, -1 when the set is protected (it stays), -2 when no
// set is registered or the set is not among them. States playing one of its
// clips are released.
int FACE_unregisterSet(void *set);
// Unregisters the set whatever its protection (its memory is going away).
void FACE_forgetSet(void *set);
// 0, -1 when faces are off, -2 without a free state, -3 when the clip id is
// in no registered set.
int FACE_play(int faceActor, const FaceRequest *request);
// Plays the head state at a rate (Fixed, at least 0.05). 0, -1 when faces
// are off, -2 when the actor has no face state.
int FACE_setRate(int faceActor, int32_t rate);
// The channel values of the face (FACE_CHANNELS of them). 0, -1 when faces
// are off, -2 when the actor has no face state (draw the rest positions).
int FACE_getValues(int faceActor, int16_t *out);
// The rest frame: frame 0 of the first clip of the first set registered.
// 0 before any set was registered.
int FACE_getRestValues(int16_t *out);

// ---- state reads (tests, tools) ----

const FaceState *FACE_getHead(int faceActor);
int FACE_freeStates();
int32_t FACE_getClock();
