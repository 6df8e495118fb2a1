// The stream request manager: lets the game's audio ask, without waiting,
// to play a file on one of three sound streams or to read part of a file
// into a buffer. Requests wait in one list ordered by priority (smaller
// first, equal priorities in their order of arrival), each with a deadline
// in timer ticks; a per-frame update admits them when their stream has
// room, follows them to their end and leaves a status that the caller
// polls. Twenty request packets and three stream slots, allocated once.
//
// Threads: every entry point runs on the game thread. Each of the four
// packet lists (free, pending, active streams, active reads) has a lock
// of its own.
#pragma once

#include <cstdint>

struct SndParams;

enum {
    SRM_STATUS_DONE = 1,
    SRM_STATUS_PENDING = 2,
    SRM_STATUS_ACTIVE = 3,
    SRM_STATUS_EXPIRED = 4,
    SRM_STATUS_CANCELLED = 5,
    SRM_STATUS_FAILED = 6,
};

// Request types (bits 0-6 of the kind; bit 7 stops the slot's stream
// before the item is queued).
enum {
    SRM_PLAYFILE = 0,
    SRM_PLAYMEMORY = 1,
    SRM_LOADFILE = 2,
    SRM_READFILE = 3,
    SRM_STOPFIRST = 0x80,
};

enum { SRM_PACKETS = 20, SRM_SLOTS = 3, SRM_NAMESIZE = 260 };

struct SrmStreamSlot {
    int32_t stream;    // sound stream, -1 when closed
    int32_t capacity;  // requests that may be in flight on it at once
    int32_t inFlight;
    int32_t pending;   // its requests in the pending list
    void *block;
    int32_t blockSize;
};

struct SrmRequest {
    SrmRequest *link;  // next packet in the list that holds it
    SrmStreamSlot *slot;
    int32_t priority;
    int32_t offset;
    int32_t length;
    char fileName[SRM_NAMESIZE];
    void *buffer;
    uint8_t kind;
    int32_t fileHandle; // of a part read, 0 when none
    int32_t handle;     // stream item or read handle, -1 until started
    int32_t deadline;   // in timer ticks
    int32_t status;
    int32_t phase;      // once admitted: 0 start, 1 running, 2 finish
};

// 1 when started; 0 when already started or the packets cannot be had.
int SRM_init();
void SRM_shutdown();
void SRM_update();
// Every pending request ends cancelled, every active one is aborted.
void SRM_cancelAll();

// Opens a stream slot: items queue entries and bufferBytes of reader ring.
// Null when no slot is free or the stream cannot be opened.
SrmStreamSlot *SRM_openStream(const SndParams *params, int items, int bufferBytes);
// Closes the slot's stream (the caller stops it and cancels its requests).
void SRM_closeStream(SrmStreamSlot *slot);
// Plays a file from an offset on the slot's stream (stopping it first when
// stopFirst is 1). Null when not started, no packet is free or the name
// has 260 characters or more.
SrmRequest *SRM_requestStream(SrmStreamSlot *slot, const char *fileName, int offset, int priority, int timeout,
                              int stopFirst);
// Reads length bytes from offset of a file into buffer.
SrmRequest *SRM_requestRead(const char *fileName, int offset, void *buffer, int length, int timeout, int priority);
int SRM_getStatus(const SrmRequest *request);
// 1 when the pending or active request is now cancelled, else 0.
int SRM_cancel(SrmRequest *request);
// Cancels every request on the stream (which keeps playing).
void SRM_cancelStream(int streamHandle);
// Pending plus in flight.
int SRM_getOutstanding(const SrmStreamSlot *slot);
// The stream items of the slot's admitted requests, in the order they were
// admitted (at most max); the count.
int SRM_activeItems(const SrmStreamSlot *slot, int32_t *items, int max);
