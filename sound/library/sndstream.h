// Sound streams: a queue of items (files, memory images or reader requests
// already issued) of chunked audio played one after another without gaps.
// The data arrive through a streaming reader (cmn/strm.h); the audio chunks
// inside its framing are (little-endian):
//   "SCHl" header: +8 four bytes not read, +12 tagged parameters (the bank
//          format of sound/library/sndbank.h) giving the item's format;
//   "SCCl" count:  +8 u32, the item's block count;
//   "SCDl" data:   +8 u32 sample count (bit 31 ignored), +12 u32 x channels
//          offsets; channel i's data start at 12 + 4 x channels + offset i;
//   "SCEl" end of the item.
// Any other chunk is released unread.
//
// The stream record, its items, its player (a ring of blocks that the
// mixer's streamed sources pull) and, when it has one, its own reader are
// laid out in the caller's block; the library never frees that block.
//
// Threads: queueing, stopping and the service (a service hook run on the
// game thread) take the library lock; the mixer pulls blocks and reports
// progress under the same lock. The lock order is the library's, then the
// reader's: chunks are released to the reader under the library lock.
#pragma once

#include "cmn/strm.h"
#include "sound/library/snd.h"
#include "sound/library/sndsrc.h"

#include <cstdint>

// Chunk tags as little-endian words.
enum : uint32_t {
    SND_CHUNK_HEADER = 0x6C484353u, // "SCHl"
    SND_CHUNK_COUNT = 0x6C434353u,  // "SCCl"
    SND_CHUNK_DATA = 0x6C444353u,   // "SCDl"
    SND_CHUNK_END = 0x6C454353u,    // "SCEl"
};

// Queue kinds.
enum { SND_QUEUE_FILE = 0, SND_QUEUE_MEMORY = 1, SND_QUEUE_REQUEST = 2 };

// Item statuses of SND_getitemstatus.
enum { SND_ITEM_WAITING = 0, SND_ITEM_NEXT = 1, SND_ITEM_PLAYING = 2, SND_ITEM_GONE = 3 };

struct SndFormat {
    uint16_t rate;
    uint8_t channels;
    uint8_t codec;
};

struct SndChannelInfo {
    int16_t pitch;        // base pitch, cents
    uint8_t level;        // 127
    uint8_t pan;          // 64
    uint8_t bendRange;    // semitones
    uint8_t send;
    uint16_t flags;       // route flags
    int16_t azimuth[4];   // per-channel azimuth offsets
    uint8_t *codecTable[4]; // copies in the library heap
    uint16_t codecTableLength[4];
    const uint8_t *extra[4]; // tag-20 entries (inside the header chunk: not kept past it)
    uint32_t extraLength[4];
};

struct SndStreamItem {
    int32_t request;      // reader request id
    int32_t handle;       // stream slot | serial
    int32_t firstBlock, lastBlock; // block ids pushed, -1 none
    int32_t dataRate;     // bytes per second, 0 unknown
    int64_t played;       // samples played
    int64_t total;        // samples of the item (header), 0 unknown
    int64_t pushed;       // pushed, not yet played
    int32_t blocks;       // blocks pushed
    int32_t blockCount;   // from "SCCl"
    int16_t prebuffer;    // ms; negative: hold until cleared; 0 none
    uint8_t firstSeen;
    uint8_t ended;        // its "SCEl" has been read
    uint8_t skip;         // a header that cannot play: its chunks are dropped
};

// One ring entry of a player.
struct SndPlayerEntry {
    int32_t blockId;
    uint32_t countWord;   // bit 31: not the item's first block
    const uint8_t *data[4];
    int32_t bytes[4];     // bytes from each channel's data to the chunk's end
    void *chunk;          // given back through the release callback
    uint8_t doneMask;     // channels finished with the block
};

struct SndPlayer {
    int32_t voice;
    int32_t blockSerial;
    int32_t pending[4], readIndex[4];
    int32_t doneIndex[4], doneSamples[4];
    int32_t capacity;     // entries
    int32_t lead;         // the channel whose progress counts
    uint8_t hasData;
    int32_t writeIndex;
    int32_t releaseIndex, inRing; // oldest entry not given back; entries held
    int64_t pushed;       // samples pushed, not yet handed over
    int64_t handed;       // handed to the mixer, not yet played
    SndFormat format;
    int channels;
    void (*release)(void *user, void *chunk);
    void (*progress)(void *user, int samples);
    void *user;
    SndBlockFeed feed;
    SndPlayerEntry *entries;
};

struct SndStream {
    SndStreamItem *items;
    STRM_substream *reader;
    int32_t voice;
    int32_t slot;
    int32_t itemSerial;
    uint8_t phase;        // 0 idle, 1 playing, 2 a new format waits for the drain
    int8_t capacity, count, current;
    uint8_t sharedReader;
    uint8_t channelPansPresent;
    int16_t channelPans[4];
    SndFormat currentFormat, incomingFormat;
    SndChannelInfo currentInfo, incomingInfo;
    SndParams params;
    uint32_t channelTablesPresent;
    const uint8_t **channelTables;
    SndPlayer player;
    void *block;          // the caller's block
};

// Bytes of a stream block for items and player blocks on a caller's
// reader, and with a reader of its own (whose ring takes the rest).
int SND_streamsize(int items, int blocks);
int SND_streamsizeown(int items, int blocks);

// Opens a stream in the caller's block: the stream slot, or -9 (no slot),
// -8 (bad arguments or a block too small), -10 (not started).
int SND_createstream(const SndParams *params, int items, int blocks, void *block, int size,
                     STRM_substream *reader, int shared);
int SND_openstream(const SndParams *params, int items, int blocks, void *block, int size);
int SND_openstreamreader(STRM_substream *reader, const SndParams *params, int items, int blocks, void *block,
                         int size);
int SND_closestream(int stream);
int SND_stopstream(int stream);

// Queues an item: its handle, -13 when the queue is full, -1 when the
// reader takes no request.
int SND_queue(int stream, int prebufferMs, const void *source, int argument, int kind);
int SND_queuefile(int stream, int prebufferMs, const char *name, int offset);
int SND_queuememory(int stream, int prebufferMs, const void *address, int offset);
int SND_queuerequest(int stream, int prebufferMs, int32_t request);

// {status, played ms, remaining ms, pushed-not-played ms}.
int SND_getitemstatus(int item, int32_t out[4]);
// {queued items, handle of the first item, ms of samples in the player}.
int SND_getstreamstatus(int stream, int32_t out[3]);
int SND_setstreamvolume(int stream, int volume);
int SND_fadestream(int stream, int ms, int target);
int SND_setstreamlowwater(int stream, int bytes);

// The service (registered as a service hook while a stream is open).
void SND_servicestreams();
// The stream record of an open slot, or null.
SndStream *SND_streamrecord(int stream);
// Bytes per second of a format (0 unknown).
int SND_datarate(const SndFormat *format);
