// Streaming reader: chunked files read continuously into a ring buffer.
//
// A stream reads chunked data (video, music, speech) in 8192-byte file reads
// queued on the file system, straight into a ring inside one block of memory
// that the caller provides, and hands the chunks to its consumers. Files (or
// memory images) are queued as requests and read one after another. Every
// chunk is routed by its tag, through the channel table, to a sub-stream;
// each consumer takes the chunks of its sub-stream in order
// (STRM_nextchunk) and releases them when done (STRM_release), which frees
// ring space for further reads. While the buffered data is below the
// low-water mark, reads are queued at the urgent priority.
//
// Chunk format: an 8-byte header, tag (4 bytes compared as one 32-bit word)
// and size (32-bit little-endian, counting the header, below 16 MB), then the
// data; chunks follow each other directly. A chunk whose size is below 8, or
// too large for the ring to hold, ends its request's data as the end of the
// file would (the next request starts). Inside the ring the header is reused:
// tag STRM_TAG_WRAP marks where the data continues at the ring's base, tag
// STRM_TAG_CONSUMED a released or dropped chunk; bits 24-31 of the size word
// hold the sub-stream a chunk was routed to until a consumer takes it.
//
// Block layout: the stream record, the request, channel and sub-stream
// tables, then the ring from the next 64-byte boundary to the end of the
// block. Positions inside the block are 32-bit offsets.
//
// Threads: the consumers call from their own threads; reads complete and are
// routed on the file system's device threads. One lock per stream guards the
// request list, the states and every counter.
#pragma once

#include <cstdint>

struct LOCK_object;

enum : uint32_t {
    STRM_MAGIC = 0x4D525453u,        // "STRM" read as a little-endian word
    STRM_TAG_WRAP = 0xFFFFFFFFu,     // -1
    STRM_TAG_CONSUMED = 0xFFFFFFFEu, // -2
};

enum {
    STRM_STREAMBYTES = 392,
    STRM_REQUESTBYTES = 296,
    STRM_CHANNELBYTES = 12,
    STRM_SUBSTREAMBYTES = 16,
    STRM_MINRING = 24576,
    STRM_PIECE = 8192,
    STRM_NORMALPRIORITY = 150,
    STRM_URGENTPRIORITY = 50,
    STRM_NAMESIZE = 260,
    STRM_MAXCHUNK = 0x1000000, // sizes are below 16 MB
};

// States of a stream.
enum { STRM_IDLE = 0, STRM_READING = 1, STRM_WAITING = 2 };
// States of a request.
enum { STRM_FREE = 0, STRM_QUEUED = 1, STRM_REQREADING = 2, STRM_READ = 3, STRM_CANCELLED = 4 };

struct STRM_stream {
    uint32_t magic;
    uint32_t reserved0;
    LOCK_object *lock;
    // Tables: offsets from the stream's start, and their counts.
    uint32_t requests, requestCount;
    uint32_t channels, channelCount;
    uint32_t substreams, substreamCount;
    // Ring: start (fixed), base (where the data continues after a wrap
    // marker), end.
    uint32_t ringStart, ringBase, ringEnd;
    int32_t state;
    int32_t normalPriority, urgentPriority;
    int32_t lowWater;
    int32_t urgent;   // the buffered bytes are below the mark
    int32_t buffered; // routed and not yet released
    // Oldest chunk not yet released, next chunk header to route, end of the
    // bytes read.
    uint32_t readPos, routePos, fillPos;
    // Request list (indices, -1 none) and the free list.
    int32_t oldest, current, newest, freeList;
    char fileName[STRM_NAMESIZE]; // the open (or opening) file
    int32_t file;
    int32_t position;             // of the next read
    int32_t op;                   // op in flight (FILE_ophandle), 0 none
    int32_t readSize;             // bytes asked of the read in flight
    int32_t opKind;               // what the op in flight is
    int32_t reserved1;
};
static_assert(sizeof(STRM_stream) == STRM_STREAMBYTES);

struct STRM_request {
    int32_t id; // slot in bits 0-7, serial in bits 8-31
    uint8_t state;
    uint8_t kind; // 0 file, 1 memory
    int16_t older, newer; // newer doubles as the free-list link
    char name[STRM_NAMESIZE];
    uint8_t reserved[2];
    const uint8_t *memory;
    int32_t start;    // file: start offset; memory: size
    uint32_t endTag;  // 0: none
    uint32_t dataStart;
    int32_t reserved1;
};
static_assert(sizeof(STRM_request) == STRM_REQUESTBYTES);

struct STRM_channel {
    uint32_t mask, value;
    int32_t target; // sub-stream 1..count, or -1 / -2: drop
};
static_assert(sizeof(STRM_channel) == STRM_CHANNELBYTES);

struct STRM_substream {
    uint32_t streamOffset; // bytes back to the stream record
    int32_t number;        // 1-based
    int32_t buffered;      // routed, not yet taken
    uint32_t next;         // its next chunk (ring offset), 0 none
};
static_assert(sizeof(STRM_substream) == STRM_SUBSTREAMBYTES);

// Bytes needed in front of the ring.
int STRM_blocksize(int requests, int channels, int substreams);
// Makes a stream in the caller's block. Returns the sub-stream table (its
// first entry is the stream's handle), or NULL when requests are outside
// 2-256, channels outside 1-16, sub-streams outside 1..channels, or the ring
// would be below 24,576 bytes.
STRM_substream *STRM_create(int requests, int channels, int substreams, void *block, int blockBytes);
// Stops the stream, waits until no op is in flight, closes its file.
void STRM_destroy(STRM_substream *handle);

// Channel n (1-based) sends chunks with (tag & mask) == value to the target
// sub-stream (or drops them with -1 or -2). Only on an idle stream; the last
// channel must keep mask 0 and value 0.
void STRM_setchannel(STRM_substream *handle, int channel, uint32_t mask, uint32_t value, int target);
STRM_substream *STRM_getsubstream(STRM_substream *handle, int n);
void STRM_setlowwater(STRM_substream *handle, int bytes);

// Request id, or 0 when no request is free. The file is read from start
// until its end, or until a chunk with the end tag has been routed (0: none).
int32_t STRM_queuefile(STRM_substream *handle, const char *name, int start, uint32_t endTag);
// Chunks copied from memory; size 0: up to and including the first chunk
// with the end tag.
int32_t STRM_queuememory(STRM_substream *handle, const void *data, int size, uint32_t endTag);
void STRM_cancel(STRM_substream *handle, int32_t request);
// Cancels every request and drops every buffered chunk that no consumer
// holds.
void STRM_stop(STRM_substream *handle);

// The sub-stream's next chunk header (its size word now holds only the
// size), or NULL. The chunk stays in the ring until released.
void *STRM_nextchunk(STRM_substream *sub);
// Gives back a chunk taken with STRM_nextchunk.
void STRM_release(STRM_substream *handle, void *chunk);
int STRM_available(STRM_substream *sub);
int STRM_state(STRM_substream *handle);
int STRM_finished(STRM_substream *sub);
int STRM_ringsize(STRM_substream *handle);
// The stream's buffered bytes (routed and not yet released).
int STRM_buffered(STRM_substream *handle);
