// String hash table in one block: a 24-byte header, then one slot per bucket,
// then one chain head per bucket. A table of B buckets takes 24 + 16 * B
// bytes and holds at most B keys.
//
// Layout on a 64-bit machine: every word inside the block is 32 bits, so the
// size above holds exactly.
//  - header: bucket count, entry count, owns-memory flag, next free slot
//    index, then the key base address (8 bytes, kept as two 32-bit words).
//    The slot array always starts right behind the header and the chain heads
//    right behind the slots, so their positions are computed, not stored.
//  - slot (12 bytes): key, value, next.
//      key   - offset + 1 of the key text from the table's key base (0: slot
//              free). The text is not copied: the table keeps the caller's
//              text, which must stay put while it is in the table and must lie
//              within 4 GB behind the key base.
//      value - a 32-bit word the caller gives meaning to (an index, or the
//              offset of a record in the caller's block). 0 reads as "absent".
//      next  - index + 1 of the next slot of the same chain (0: end).
//  - chain head (4 bytes): index + 1 of the first slot of the chain (0: empty).
//
// The key base is the table's own block unless the caller names another one:
// a table built in caller memory with its keys stored behind it in the same
// block (the configuration store) needs no base of its own.
#pragma once

#include <cstdint>

struct HASHTABLE_table {
    uint32_t buckets;    // B, a power of two, at least 1
    uint32_t entries;    // keys stored
    uint32_t ownsMemory; // 1 when HASHTABLE_create allocated the block
    uint32_t nextFree;   // slot index where the search for a free slot starts
    uint32_t keyBase[2]; // key base address, low word first
};
static_assert(sizeof(HASHTABLE_table) == 24, "the table header is 24 bytes");

// Hash of a key: one-at-a-time over the bytes taken as signed 8-bit values,
// signed 32-bit wrap-around arithmetic and arithmetic right shifts.
int32_t HASHTABLE_hash(const char *key);

// Bytes a table of at least minBuckets buckets needs (24 + 16 * B); stores B
// in *outBuckets when given. B is the smallest power of two not below
// minBuckets (1 for minBuckets <= 1). Returns 0 (and B = 0) when the table
// would not fit in 2 GB.
int HASHTABLE_size(int minBuckets, int *outBuckets);

// Allocates and clears a table of at least minBuckets buckets with tag
// "HASHTABLE" through MEM_alloc (flags pass through). Keys are measured from
// keyBase (the table's own block when NULL). NULL when out of memory.
HASHTABLE_table *HASHTABLE_create(int minBuckets, int flags, const void *keyBase = nullptr);

// Builds a table of exactly `buckets` buckets (a power of two) in caller
// memory (4-byte aligned), clearing it first. Keys are measured from keyBase
// (the memory itself when NULL). NULL when the arguments do not fit.
HASHTABLE_table *HASHTABLE_init(void *memory, int bytes, int buckets, const void *keyBase = nullptr);

// Frees the block when the table owns it; otherwise clears the header only.
void HASHTABLE_free(HASHTABLE_table *table);

// Adds key with value. Returns 1 when added, 0 when the key was there and
// only its value was replaced, -1 when it cannot be stored: every slot is
// taken, or the key text lies outside the 4 GB behind the key base.
int HASHTABLE_add(HASHTABLE_table *table, const char *key, uint32_t value);

// Removes key. 1 when removed, 0 when absent. The slot is free for later adds.
int HASHTABLE_remove(HASHTABLE_table *table, const char *key);

// The value stored under key (exact bytes, case matters); 0 when absent.
uint32_t HASHTABLE_find(const HASHTABLE_table *table, const char *key);
