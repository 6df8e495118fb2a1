// Name pools: one block holding a header, an offset index and 16-bit
// strings back to back. The file form and the in-memory form are the same
// block, so a pool image is loaded by copying it.
#pragma once

#include <cstddef>
#include <cstdint>

// Header fields, 32-bit little-endian words at these byte offsets.
enum {
    DBPOOL_COUNT = 0,
    DBPOOL_UNIT = 4,
    DBPOOL_INDEX_START = 8,
    DBPOOL_INDEX_END = 12,
    DBPOOL_DATA_START = 16,
    DBPOOL_DATA_END = 20,
    DBPOOL_LIMIT = 24, // on disk: the image's total size
    DBPOOL_HEADER_SIZE = 28
};

// Header field access.
uint32_t DB_poolField(const uint8_t *pool, int field);
void DB_poolSetField(uint8_t *pool, int field, uint32_t value);
int DB_poolCount(const uint8_t *pool);

// Checks a pool image of at most size bytes: header, index and every string
// inside the image, each string terminated. The image's total size on
// success, 0 when it is damaged.
uint32_t DB_poolValidate(const uint8_t *image, size_t size);

void DB_poolInit(uint8_t *pool, int unit, int bytes);
// String i, null when i is outside 0..count-1.
const char16_t *DB_poolGet(const uint8_t *pool, int i);
// Length in bytes of string i with its terminator, 0 when absent.
int DB_poolStringBytes(const uint8_t *pool, int i);
int DB_poolAdd(uint8_t *pool, const char16_t *string, int lengthBytes);
int DB_poolReserve(uint8_t *pool, int n);
int DB_poolDelete(uint8_t *pool, int i);
int DB_poolReplace(uint8_t *pool, int i, const char16_t *string, int lengthBytes);
// Loads a pool image that DB_poolValidate accepted; 0 when it exceeds the
// pool's limit.
int DB_poolLoad(uint8_t *pool, const uint8_t *image);
// The index of the first string equal to s, -1 when none.
int DB_poolFind(const uint8_t *pool, const char16_t *s);

// The pool delta block of the last m strings: a 32-bit count, then for each
// string its 16-bit index, its 16-bit byte length L and its L bytes (the
// terminator included). Returns the block's size; writes it to out only
// when write is set (out then has room for that size).
int DB_poolWriteDelta(const uint8_t *pool, int m, uint8_t *out, int write);
// Checks a pool delta block of at most size bytes: every string inside the
// block, of even length, terminated and at most 512 bytes. Its size in
// bytes, 0 when it is damaged.
int DB_poolCheckDelta(const uint8_t *block, size_t size);
// Appends the strings of a checked block in order while they fit (an index
// slot and their bytes within the limit), at most max of them. The number
// appended.
int DB_poolAppendDelta(uint8_t *pool, const uint8_t *block, int max);
