// Memory manager: tagged blocks in numbered heaps.
//
// Up to 16 heaps, each one contiguous block carved into blocks behind a
// 16-byte header (MEM_blockheader). Every block of a heap lies on one chain
// in address order between a LOW and a HIGH sentinel; the free blocks also
// lie on an address-ordered, circular free list whose head sits in the heap
// record. Allocation is first fit from the low end, or from the high end with
// MEM_FLAG_HIGH. Links inside a heap are 32-bit offsets from the heap's start,
// so headers and heap records keep their sizes on 64-bit machines.
//
// Heap 0 is "RAM" (heap 1 is the same heap). It is made by MEM_init, or on
// the first allocation from heap 0 or 1 when MEM_init has not run yet
// (MEM_DEFAULT_RAM bytes), so tools and tests may allocate without the game's
// start-up. The RAM heap has a lock and may be used from any thread; other
// heaps are used from one thread at a time unless made with a lock.
//
// In AddressSanitizer builds every byte of a heap that is not the data of an
// allocated block (headers, trailers, alignment slack, free blocks) is
// poisoned, so overruns of heap blocks are reported as they would be for
// malloc.
#pragma once

#include <cstddef>
#include <cstdint>

// Allocation flags (the low 4 bits are the heap index).
enum {
    MEM_FLAG_HEAPMASK = 0x0F,
    MEM_FLAG_HIGH = 0x10,      // search from the high end, place at the top of the block found
    MEM_FLAG_LARGEST = 0x20,   // take the largest free block
    MEM_FLAG_ALIGN2 = 0x40,    // use the heap's second alignment
    MEM_FLAG_TAGGED = 0x100,   // (in headers) the tag text follows the data
    MEM_FLAG_GUARD = 0x200,    // (in headers) the guard word follows the data
    MEM_FLAG_FREE = 0x4000,    // (in headers) the block is free
    MEM_FLAG_SENTINEL = 0x8000 // (in headers) a heap's LOW or HIGH sentinel
};

enum {
    MEM_HEAPS = 16,
    MEM_HEADERSIZE = 16,
    MEM_HEAPRECORDSIZE = 68,
    MEM_DEFAULT_RAM = 64 * 1024 * 1024 // heap 0 when nobody called MEM_init
};

// 16 bytes in front of every block's data. Offsets count from the heap's
// start (its LOW sentinel); the LOW sentinel has no previous block and the
// HIGH sentinel no next one (offset 0 in both cases).
struct __attribute__((packed)) MEM_blockheader {
    char magic[2];   // "MB" allocated, "FB" free, "SB" sentinel, "OB" taken off the free list
    uint16_t flags;  // MEM_FLAG_*
    int32_t size;    // allocated: the size asked for; free: the span, header included
    uint32_t next;   // next block in address order
    uint32_t prev;   // previous block in address order
};
static_assert(sizeof(MEM_blockheader) == MEM_HEADERSIZE);

// Heaps.
// Creates heap 0 "RAM" over a block of the given size from the standard
// allocator; heap 1 refers to the same heap. Registers MEM_shutdown as an
// exit handler. Returns the span of the heap's one free block, 0 when the
// block cannot be had. When heap 0 already exists (made on first use) it is
// kept and its total free span is returned.
int MEM_init(int bytes);
// Builds a heap over the caller's block [memory, memory + bytes) in slot
// index & 15: alignments are powers of two, extra bytes are reserved behind
// every block (the first 4 hold the guard word "BEND" with guard set), tags
// keeps each block's tag text, lock gives the heap a lock of its own.
// Returns the span of its one free block, 0 when the block is too small.
// The block stays the caller's.
int MEM_initheap(int index, const char *name, void *memory, int bytes, int alignment, int alignment2,
                 int extra, int guard, int tags, int lock);
// Lowest slot from 3 upwards that holds no heap; 16 when all are taken.
int MEM_freeheapslot();
// Forgets heap index & 15. Returns 1, or 0 when the slot was empty. The
// heap's memory is not touched; a heap that another slot still refers to
// (heap 1 is heap 0) stays usable there.
int MEM_killheap(int index);
// Exit handler: kills every heap and gives back the RAM heap's block.
void MEM_shutdown();

// Blocks.
// A block of at least size bytes in heap flags & 15, aligned to the heap's
// default alignment (second alignment with MEM_FLAG_ALIGN2). The tag is a
// short text naming the owner and may be null. NULL when size is negative,
// the heap does not exist or nothing fits; the heap is then unchanged.
void *MEM_alloc(const char *tag, int size, int flags);
void *MEM_allocalt(const char *tag, int size, int flags);
// As MEM_alloc, with p + offset a multiple of alignment (0 = the heap's rule).
void *MEM_allocaligned(const char *tag, int size, int alignment, int offset, int flags);
// Gives a block back; NULL is accepted. Returns 1. A pointer whose header is
// not an allocated block is a programming fault and goes to the abort path.
int MEM_free(void *p);
// Changes a block's size in place (-1: as large as the room up to the next
// allocated block). A request that does not fit is cut to the room there is.
// The data never moves; returns p.
void *MEM_resize(void *p, int size);
// The block's size field.
int MEM_size(const void *p);
// The block's tag text, or NULL when it keeps none.
const char *MEM_name(const void *p);

// Untagged allocation with MEM_defaultflags, and its release.
extern int MEM_defaultflags;
void *MEM_malloc(int size);
void MEM_mfree(void *p);

// Inspection (tools and tests).
// Span of a block: from its header to the next block's header.
int MEM_blockspan(const void *p);
// Spans of the free blocks of a heap in address order: writes at most max of
// them and returns how many there are (-1 when the slot is empty).
int MEM_freeblocks(int index, int *spans, int max);
// Largest free span of a heap and the sum of its free spans (0 when empty).
int MEM_largestfree(int index);
int MEM_totalfree(int index);
// Checks a heap's chain and free list: 1 when sound, 0 otherwise.
int MEM_checkheap(int index);

// Memory operations (n counts bytes; none checks its arguments).
void MEM_copy(void *dst, const void *src, int n);
void MEM_move(void *dst, const void *src, int n);
void MEM_clear(void *dst, int n);
// Fills n bytes: each whole aligned 32-bit unit gets the full pattern, a
// leading or trailing 16-bit piece its low 16 bits, a single byte its low 8.
void MEM_set(void *dst, uint32_t pattern, int n);
// The one 16-bit CRC: reflected polynomial 0xA001, start 0xFBEA, no final
// inversion. "abc" gives 0x535A.
unsigned short MEM_crc16(const void *data, int length);
// Continues a CRC over further bytes.
unsigned short MEM_crc16more(unsigned short crc, const void *data, int length);

// Operating-system memory.
// Whole pages, read/write: *bytes is rounded up to the page size and written
// back. NULL on failure.
void *MEM_pagealloc(size_t *bytes);
void MEM_pagefree(void *p, size_t bytes);
size_t MEM_pagesize();
// Total and available physical memory in bytes, and the total in KB
// saturated to 32 bits for records that keep a 32-bit figure.
uint64_t MEM_physical();
uint64_t MEM_availphysical();
uint32_t MEM_physicalkb32();
