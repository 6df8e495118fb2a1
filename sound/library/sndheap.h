// The sound library's private heap: every table of the library lives in the
// block the caller hands to SND_init. The block starts with a header; the
// allocation table grows down from the block's end, one {offset, size}
// entry per allocation, in ascending offset order; the first gap that holds
// a request is taken, so the lowest fitting gap is always used.
//
// Sizes are rounded up to a multiple of 8 and the data base is 8-aligned,
// so that records holding pointers sit on their natural alignment.
#pragma once

#include <cstdint>

struct SndHeapHeader {
    uint32_t base;     // offset of the data base from the block start
    uint32_t top;      // offset of the top table entry (block size - 8)
    uint32_t size;     // block size
    int32_t usable;    // bytes still usable by data: size - 35, minus 8 per allocation
    int32_t lowest;    // lowest free space ever reached (size - 3 at start)
    int32_t count;     // live allocations, kept as a negative count
};

// Makes the block the library's heap. The block must hold the header.
void SNDHEAP_init(void *block, uint32_t size);
// Forgets the heap (after shutdown).
void SNDHEAP_purge();
void *SNDHEAP_alloc(int size);
// Frees an allocation; a pointer the table does not know changes nothing.
void SNDHEAP_free(void *p);
// Peak use in percent: (size - lowest free) x 100 / size.
int SNDHEAP_peakpercent();
// The header of the current heap (null when there is none).
const SndHeapHeader *SNDHEAP_header();
// Live allocations.
int SNDHEAP_count();
