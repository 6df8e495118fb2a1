// Bulk blocks of the network play session: blocks of any length (settings,
// names, highlight files) cut into game-packet fragments and put together
// again on the receiving machine.
//
// On the wire a block of at most 245 bytes is one packet of phase 3 whose
// data is the block. A longer block is a header packet of phase 0 (data
// byte 0 unused, bytes 1-2 the block's MEM_crc16, bytes 3-6 its total
// length, little-endian), then 245-byte fragments of phase 1 and a last
// fragment of phase 2 with the remaining 1..245 bytes.
//
// The receiver trusts nothing it is told: an announced total above
// INFOBLK_MAXTOTAL is refused before anything is allocated, a fragment that
// would run past the announced total ends the block, and a finished block
// whose length or check differs from the header is dropped.
#pragma once

#include <cstdint>

enum {
    INFOBLK_FRAGMENT = 245,             // data bytes of one game packet
    INFOBLK_HEADERLENGTH = 7,           // data bytes of a phase-0 header
    INFOBLK_MAXTOTAL = 512 * 1024,      // the largest block the game sends is a 397,645-byte highlight file
    INFOBLK_PHASE_HEADER = 0,
    INFOBLK_PHASE_MIDDLE = 1,
    INFOBLK_PHASE_LAST = 2,
    INFOBLK_PHASE_SINGLE = 3,
};

// A block being received or waiting to be taken ("INFO").
struct InfoBlock {
    InfoBlock *link;
    int32_t source;    // machine index
    int32_t broadcast; // 1 for broadcast blocks, 0 for shared ones
    int32_t phase;     // of the last fragment; 2 when complete
    uint32_t total;    // bytes
    uint32_t check;    // MEM_crc16 announced by the sender (one-packet blocks: computed here)
    uint32_t written;  // bytes received so far
    uint8_t *data;     // total bytes, inside the same allocation
};

// Calls emit once per packet of the block, in order: (context, phase, data,
// data length). Returns the number of packets, 0 for an empty block or one
// above INFOBLK_MAXTOTAL.
typedef void (*INFOBLK_emit)(void *context, int phase, const uint8_t *data, int length);
int INFOBLK_split(const void *block, int length, INFOBLK_emit emit, void *context);

// Takes one received packet of a block from machine source. *inprogress is
// that machine's block being put together (none: NULL). Returns a finished
// block (the caller owns it and frees it with INFOBLK_free), else NULL: the
// packet was kept, or dropped.
InfoBlock *INFOBLK_receive(InfoBlock **inprogress, int source, int broadcast, int phase, const uint8_t *data,
                           int length);
void INFOBLK_free(InfoBlock *block);
// Copies the block's data into a buffer of capacity bytes: the length, or 0
// (nothing copied) when the block does not fit.
int INFOBLK_take(const InfoBlock *block, void *buffer, int capacity);
