// The replay buffer: the last seconds of the match as a ring of
// delta-coded frames, played back forwards or backwards at any 16.16 speed.
//
// After every simulation step a 1,748-byte snapshot of what the renderer
// needs (poses, positions and facings of the 22 players, the referee and the
// two linesmen, the ball, and a 616-byte capture area that other modules
// fill) is captured; only its difference to the previous snapshot is stored.
// The newest snapshot is kept whole and older states are rebuilt by
// subtracting frames from it.
#pragma once

#include <cstdint>

#include "cmn/math.h"

struct MotionPose;
struct MotionState;

enum {
    REPLAY_SNAPSHOT_BYTES = 1748,
    REPLAY_SNAPSHOT_WORDS = 874,
    REPLAY_CODED_WORDS = 872, // the last two words are never coded
    REPLAY_CODE_BYTES = 218,
    REPLAY_FRAME_HEAD = 220,  // length (2, big-endian) and the code bytes
    REPLAY_FRAME_MAX = 1964,
    REPLAY_ROOM = 1968,       // kept free ahead of the write position
    REPLAY_OBJECTS = 25,      // 0..10 team 0, 11..21 team 1, 22 referee, 23-24 linesmen
    REPLAY_REFEREE = 22,
    REPLAY_LINESMAN = 23,
    REPLAY_CAPTURE_BYTES = 616,
    REPLAY_COPY_HEAD = 1752,  // n (4 bytes) and the newest snapshot
    REPLAY_MATCH_BYTES = 0x5F000,
    REPLAY_PARKED = 0x7D000010,
};

// Byte offsets inside a snapshot.
enum {
    REPSNAP_POSES = 0,        // 25 compact pose records of 28 bytes
    REPSNAP_POSITIONS = 700,  // 25 x (x, y, z Fixed, facing as a 32-bit heading)
    REPSNAP_BALL = 1100,      // x, y, z Fixed
    REPSNAP_COUNT0 = 1112,    // u32, bits 0..3 team 0's players on the pitch
    REPSNAP_HOLDER = 1116,    // u16: 0 nobody; slot | 0x40, | 0x200 for team 0
    REPSNAP_COUNT1 = 1118,    // u16, bits 0..3 team 1's players on the pitch
    REPSNAP_ROTATION = 1120,  // u32: bits 0..9 travel heading, 12..29 roll angle
    REPSNAP_BALLBITS = 1124,  // u16: two 4-bit ball values
    REPSNAP_STAMP = 1128,     // s32 frame count; negative marks a cut
    REPSNAP_CAPTURE = 1132,   // 616-byte capture area
};
enum {
    REPLAY_HOLDER_SET = 0x40,
    REPLAY_HOLDER_TEAM0 = 0x200,
};

// The point that cameras and cut-scenes follow during playback.
struct ReplayFocus {
    Fixed x, y, z;
    int32_t index; // object 0..24, -1 the ball
};

// The block of the given size (flags: heap flags); 1 when laid out. The
// match uses REPLAY_MATCH_BYTES.
int REPLAY_alloc(int bytes, int flags);
void REPLAY_release();
void REPLAY_reset();
// One capture: every simulation step.
void REPLAY_record();
// 1: recording refreshes the spare snapshot and stores no frames; 0 ends
// the hold and marks the next snapshot as a cut.
void REPLAY_setHold(int on);
// Starts playback of a highlight copy (a block of the memory manager), or
// of the ring when source is null. Returns the number of states it plays
// (frames + 1), 0 when it is already playing, nothing is recorded or the
// copy is malformed. Posts EVENT_REPLAY_START.
int REPLAY_start(void *source, int flags);
// The same for a copy of the given size in bytes.
int REPLAY_startCopy(const void *copy, int bytes);
// Ends playback (posts EVENT_REPLAY_STOP); live recording resumes.
void REPLAY_stop(int flags);
// Step by a positive 16.16 number of frames. 1 at (or already at) the end
// of that direction, 0 when stepped, -1 when not playing (or, forward, no
// whole frame completed; backward, the amount was not positive).
int REPLAY_stepForward(int32_t frames);
int REPLAY_stepBackward(int32_t frames);
int REPLAY_isPlaying();
// Recorded states (0 when nothing is recorded).
int REPLAY_getLength();
// The newest recorded frames as a highlight copy: n (little-endian), the
// newest snapshot and the frames, oldest first. Without a destination the
// block is allocated; with one, fewer frames are copied until it fits.
void *REPLAY_copyForHighlight(int requested, void *destination, int capacity);
// fn gets the 616-byte capture area of each snapshot captured.
void REPLAY_setCaptureCallback(void (*fn)(uint8_t *area));
void REPLAY_getCaptureArea(uint8_t **out);

// Playback readers. Positions are interpolated between the current and the
// next state by the fraction, except across a cut.
struct ReplayScene {
    Fixed team[2][11][3];
    int32_t teamFacing[2][11];
    int32_t teamCount[2];
    Fixed linesman[2][3];
    int32_t linesmanFacing[2];
    Fixed referee[3];
    int32_t refereeFacing;
    Fixed ball[3];
    uint32_t ballRotation;
    int32_t ballBits[2];
};
// wantLinesmen 0 leaves the linesmen's entries alone.
void REPLAY_getScene(ReplayScene *out, int wantLinesmen);
// Object 0..24's pose record (the actor's, a linesman's) into *pose, rebuilt
// from the playback or sampled live from motion; returns the pose routine's
// flag bits.
uint32_t REPLAY_getPose(int index, MotionState *motion, MotionPose **pose);
void REPLAY_getBallPosition(Fixed out[3]);
// 2.0 while playing, else 0: the time step of cameras and cut-scenes.
Fixed REPLAY_getClockRate();
Fixed REPLAY_getTimeStep(); // the cut-scenes' name for it
// Focus tracking: selector -1 the last-touch player, -2 the ball, else
// object 0. The record stays valid for the whole match.
ReplayFocus *REPLAY_focusOn(int selector);
ReplayFocus *REPLAY_focusReferee();
// The cut-scenes' names: positions of the focus record.
const Fixed *REPLAY_getPosition(int zero, int selector);
const Fixed *REPLAY_getRefereePosition();
// The playback position: p (1..m), the fraction and m.
void REPLAY_getPlayback(int *position, int32_t *fraction, int *frames);
// The snapshots the playback reads (null when there are none).
const uint8_t *REPLAY_getCurrentSnapshot();
const uint8_t *REPLAY_getNextSnapshot();
// The frame counter and the four marks the director keeps (1..4).
int32_t REPLAY_getFrameCounter();
int32_t REPLAY_getMark(int mark);
void REPLAY_setMark(int mark, int32_t value);

// Codec (tools and tests): encodes newest minus previous into frame
// (at least REPLAY_FRAME_MAX bytes), returns its length; applies a frame
// forward (direction 1) or backward (-1).
int REPLAY_encodeFrame(const uint8_t *newest, const uint8_t *previous, uint8_t *frame);
void REPLAY_applyFrame(uint8_t *snapshot, const uint8_t *frame, int direction);
// Layout of the block (tests): frame table entries and ring bytes.
void REPLAY_getLayout(int *tableEntries, int *ringBytes);
// Test seam: the next capture reads its snapshot from fn instead of the match.
void REPLAY_setCaptureSource(void (*fn)(uint8_t *snapshot));
