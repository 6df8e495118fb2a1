// Name pools: header, offset index and string data in one block.
#include "data/dbpool.h"

#include "cmn/bytes.h"

#include <algorithm>
#include <bit>
#include <cstring>

// Keeps lists of 16-bit strings in single memory blocks, with a header, an index of 32-bit offsets
// and the string data behind it. Offsets count from the start of the block, and a string's length
// is never stored: it runs to the next string's offset, or to the data end for the last. Strings
// therefore stay back to back in index order, and edits move both text and offsets. Adding takes
// two steps, DB_poolReserve to open index slots and then DB_poolAdd to fill one. Images are
// checked by DB_poolValidate and copied in by DB_poolLoad; the delta functions carry the last
// strings of one pool to another.
static_assert(std::endian::native == std::endian::little,
              "pool strings are read in place as little-endian 16-bit text");

// The field argument is a byte offset into the header, not an ordinal.
uint32_t DB_poolField(const uint8_t *pool, int field) { return bytes::getLE32(pool + field); }
void DB_poolSetField(uint8_t *pool, int field, uint32_t value) { bytes::putLE32(pool + field, value); }
// A null pool counts as empty, so index checks against this count also reject null.
int DB_poolCount(const uint8_t *pool) { return pool ? (int)DB_poolField(pool, DBPOOL_COUNT) : 0; }

namespace {

uint32_t offsetAt(const uint8_t *pool, int i) { return bytes::getLE32(pool + DBPOOL_HEADER_SIZE + 4 * i); }
void setOffsetAt(uint8_t *pool, int i, uint32_t v) { bytes::putLE32(pool + DBPOOL_HEADER_SIZE + 4 * i, v); }

// End of string i: the next string's offset, or the data end for the last.
uint32_t stringEnd(const uint8_t *pool, int i)
{
    int count = DB_poolCount(pool);
    return i + 1 < count ? offsetAt(pool, i + 1) : DB_poolField(pool, DBPOOL_DATA_END);
}

} // namespace

// Returns the image's total size, which is never 0 for a valid image, or 0 when a check fails. A
// gap between index and data is accepted, since DB_poolDelete leaves one.
uint32_t DB_poolValidate(const uint8_t *image, size_t size)
{
    if (!image || size < DBPOOL_HEADER_SIZE)
        return 0;
    const uint32_t count = DB_poolField(image, DBPOOL_COUNT);
    const uint32_t indexStart = DB_poolField(image, DBPOOL_INDEX_START);
    const uint32_t indexEnd = DB_poolField(image, DBPOOL_INDEX_END);
    const uint32_t dataStart = DB_poolField(image, DBPOOL_DATA_START);
    const uint32_t dataEnd = DB_poolField(image, DBPOOL_DATA_END);
    const uint32_t total = DB_poolField(image, DBPOOL_LIMIT);
    // Dividing the size instead of multiplying count keeps a huge count from wrapping, and bounds
    // the offset reads below.
    if (indexStart != DBPOOL_HEADER_SIZE || count > (size - DBPOOL_HEADER_SIZE) / 4)
        return 0;
    if (indexEnd != DBPOOL_HEADER_SIZE + 4 * count || dataStart < indexEnd || dataEnd < dataStart)
        return 0;
    // Data must start and end on even offsets because DB_poolGet hands out char16_t pointers into
    // the block.
    if (total > size || dataEnd > total || (dataStart & 1) || (dataEnd & 1))
        return 0;
    uint32_t expect = dataStart;
    for (uint32_t i = 0; i < count; i++) {
        const uint32_t off = offsetAt(image, (int)i);
        // Strings lie back to back in index order, each with its terminator.
        if (off != expect)
            return 0;
        const uint32_t end = i + 1 < count ? offsetAt(image, (int)i + 1) : dataEnd;
        if (end < off + 2 || end > dataEnd || ((end - off) & 1))
            return 0;
        if (bytes::getLE16(image + end - 2) != 0)
            return 0;
        expect = end;
    }
    // This also covers an empty pool, whose data start and data end must be equal.
    if (expect != dataEnd)
        return 0;
    return total;
}

void DB_poolInit(uint8_t *pool, int unit, int bytes)
{
    if (!pool)
        return;
    DB_poolSetField(pool, DBPOOL_COUNT, 0);
    DB_poolSetField(pool, DBPOOL_UNIT, (uint32_t)unit);
    DB_poolSetField(pool, DBPOOL_INDEX_START, DBPOOL_HEADER_SIZE);
    DB_poolSetField(pool, DBPOOL_INDEX_END, DBPOOL_HEADER_SIZE);
    DB_poolSetField(pool, DBPOOL_DATA_START, DBPOOL_HEADER_SIZE);
    DB_poolSetField(pool, DBPOOL_DATA_END, DBPOOL_HEADER_SIZE);
    // The limit is the highest value the data end may take: a 100-byte block gets 99.
    DB_poolSetField(pool, DBPOOL_LIMIT, (uint32_t)(bytes - 1));
}

const char16_t *DB_poolGet(const uint8_t *pool, int i)
{
    if (!pool || i < 0 || i >= DB_poolCount(pool))
        return nullptr;
    // The pointer goes straight into the block, so a later reserve, delete, replace or load can
    // leave it on different text.
    return reinterpret_cast<const char16_t *>(pool + offsetAt(pool, i));
}

int DB_poolStringBytes(const uint8_t *pool, int i)
{
    if (!pool || i < 0 || i >= DB_poolCount(pool))
        return 0;
    return (int)(stringEnd(pool, i) - offsetAt(pool, i));
}

// The length counts bytes including the terminator, so 2 is the empty string. A freshly
// initialised pool has no gap before its data, so this returns 0 until DB_poolReserve has made
// room for a slot.
int DB_poolAdd(uint8_t *pool, const char16_t *string, int lengthBytes)
{
    if (!pool || !string || lengthBytes < 2 || (lengthBytes & 1))
        return 0;
    const uint32_t indexEnd = DB_poolField(pool, DBPOOL_INDEX_END);
    const uint32_t dataStart = DB_poolField(pool, DBPOOL_DATA_START);
    const uint32_t dataEnd = DB_poolField(pool, DBPOOL_DATA_END);
    const uint32_t limit = DB_poolField(pool, DBPOOL_LIMIT);
    // Testing dataEnd against limit first keeps the unsigned subtraction from wrapping. Nothing
    // has been written yet, so a refusal leaves the pool as it was.
    if (dataStart < indexEnd + 4 || dataEnd > limit || (uint32_t)lengthBytes > limit - dataEnd)
        return 0;
    std::memcpy(pool + dataEnd, string, (size_t)lengthBytes);
    // The last unit is forced to zero, whatever the caller's text held there.
    bytes::putLE16(pool + dataEnd + lengthBytes - 2, 0);
    const int count = DB_poolCount(pool);
    setOffsetAt(pool, count, dataEnd);
    DB_poolSetField(pool, DBPOOL_COUNT, (uint32_t)count + 1);
    DB_poolSetField(pool, DBPOOL_INDEX_END, indexEnd + 4);
    DB_poolSetField(pool, DBPOOL_DATA_END, dataEnd + (uint32_t)lengthBytes);
    return 1;
}

int DB_poolReserve(uint8_t *pool, int n)
{
    if (!pool || n < 0)
        return 0;
    const int64_t unit = DB_poolField(pool, DBPOOL_UNIT);
    const int64_t indexEnd = DB_poolField(pool, DBPOOL_INDEX_END);
    const int64_t dataStart = DB_poolField(pool, DBPOOL_DATA_START);
    const int64_t dataEnd = DB_poolField(pool, DBPOOL_DATA_END);
    const int64_t limit = DB_poolField(pool, DBPOOL_LIMIT);
    // Free space is the tail after the data plus the gap before it, as moving the data turns one
    // into the other. With a unit of 20, reserving 2 strings needs 48 bytes.
    const int64_t free = (limit - dataEnd) + (dataStart - indexEnd);
    if (free < (int64_t)n * (unit + 4))
        return 0;
    // The gap becomes exactly n slots, so repeated calls don't add up. With the index ending at 40
    // and data at 40, n = 2 moves the data to 48; if data began at 60 it would move down to 48.
    const int64_t newStart = indexEnd + 4 * (int64_t)n;
    const int64_t shift = newStart - dataStart;
    const int count = DB_poolCount(pool);
    if (count > 0) {
        std::memmove(pool + newStart, pool + dataStart, (size_t)(dataEnd - dataStart));
        for (int i = 0; i < count; i++)
            setOffsetAt(pool, i, (uint32_t)(offsetAt(pool, i) + shift));
    }
    DB_poolSetField(pool, DBPOOL_DATA_START, (uint32_t)newStart);
    DB_poolSetField(pool, DBPOOL_DATA_END, (uint32_t)(dataEnd + shift));
    return 1;
}

int DB_poolDelete(uint8_t *pool, int i)
{
    const int count = DB_poolCount(pool);
    if (!pool || i < 0 || i >= count)
        return 0;
    const uint32_t off = offsetAt(pool, i);
    const uint32_t end = stringEnd(pool, i);
    const uint32_t dataEnd = DB_poolField(pool, DBPOOL_DATA_END);
    const uint32_t length = end - off;
    if (i == count - 1) {
        DB_poolSetField(pool, DBPOOL_DATA_END, off);
    } else {
        std::memmove(pool + off, pool + end, dataEnd - end);
        // Each later offset drops one slot and loses the removed length. With offsets 100, 106,
        // 116, deleting the first string (6 bytes) leaves 100 and 110.
        for (int k = i; k < count - 1; k++)
            setOffsetAt(pool, k, offsetAt(pool, k + 1) - length);
        DB_poolSetField(pool, DBPOOL_DATA_END, dataEnd - length);
    }
    DB_poolSetField(pool, DBPOOL_INDEX_END, DB_poolField(pool, DBPOOL_INDEX_END) - 4);
    DB_poolSetField(pool, DBPOOL_COUNT, (uint32_t)count - 1);
    return 1;
}

int DB_poolReplace(uint8_t *pool, int i, const char16_t *string, int lengthBytes)
{
    const int count = DB_poolCount(pool);
    if (!pool || !string || i < 0 || i >= count || lengthBytes < 2 || (lengthBytes & 1))
        return 0;
    const uint32_t off = offsetAt(pool, i);
    const uint32_t end = stringEnd(pool, i);
    const uint32_t dataEnd = DB_poolField(pool, DBPOOL_DATA_END);
    const uint32_t limit = DB_poolField(pool, DBPOOL_LIMIT);
    // Negative when the new string is shorter. Only the tail after the data can absorb growth; the
    // gap before it is not used.
    const int64_t growth = (int64_t)lengthBytes - (int64_t)(end - off);
    if ((int64_t)limit - (int64_t)dataEnd < growth)
        return 0;
    // The following strings must move before the new text is copied, or a longer string would
    // overwrite them.
    std::memmove(pool + off + lengthBytes, pool + end, dataEnd - end);
    std::memcpy(pool + off, string, (size_t)lengthBytes);
    bytes::putLE16(pool + off + lengthBytes - 2, 0);
    for (int k = i + 1; k < count; k++)
        setOffsetAt(pool, k, (uint32_t)(offsetAt(pool, k) + growth));
    DB_poolSetField(pool, DBPOOL_DATA_END, (uint32_t)(dataEnd + growth));
    return 1;
}

int DB_poolLoad(uint8_t *pool, const uint8_t *image)
{
    if (!pool || !image)
        return 0;
    const uint32_t unit = DB_poolField(pool, DBPOOL_UNIT);
    const uint32_t limit = DB_poolField(pool, DBPOOL_LIMIT);
    const uint32_t total = DB_poolField(image, DBPOOL_LIMIT);
    // Only the total is checked here; the offsets are taken as they are, so the image's structure
    // has to be established by DB_poolValidate.
    if (total > limit || total < DBPOOL_HEADER_SIZE)
        return 0;
    std::memset(pool, 0, (size_t)limit + 1);
    std::memcpy(pool, image, total);
    // The copy replaced the header, so the pool's own unit and limit go back in; otherwise its
    // capacity would shrink to the image's size.
    DB_poolSetField(pool, DBPOOL_UNIT, unit);
    DB_poolSetField(pool, DBPOOL_LIMIT, limit);
    return 1;
}

// Compares whole strings exactly and returns the lowest matching index, or -1. A mere prefix
// fails, because one side is at its terminator while the other is not.
int DB_poolFind(const uint8_t *pool, const char16_t *s)
{
    const int count = DB_poolCount(pool);
    for (int i = 0; i < count; i++) {
        const char16_t *p = DB_poolGet(pool, i);
        int k = 0;
        while (p[k] && p[k] == s[k])
            k++;
        if (p[k] == s[k])
            return i;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Pool deltas

namespace {

constexpr int POOL_DELTA_MAX_STRING = 512; // bytes of one string in a delta

} // namespace

// Returns the byte size whether or not it writes, so a call with write = 0 can size the buffer.
// One 6-byte string takes 4 + 4 + 6 = 14 bytes.
int DB_poolWriteDelta(const uint8_t *pool, int m, uint8_t *out, int write)
{
    const int count = pool ? DB_poolCount(pool) : 0;
    m = std::clamp(m, 0, count);
    int at = 4;
    if (write && out)
        bytes::putLE32(out, (uint32_t)m);
    for (int i = count - m; i < count; i++) {
        const int length = DB_poolStringBytes(pool, i);
        if (write && out) {
            bytes::putLE16(out + at, (uint16_t)i);
            bytes::putLE16(out + at + 2, (uint16_t)length);
            std::memcpy(out + at + 4, DB_poolGet(pool, i), (size_t)length);
        }
        at += 4 + length;
    }
    return at;
}

// Returns the bytes used, 4 for a delta without strings, or 0 if malformed. Bytes after the last
// entry are allowed.
int DB_poolCheckDelta(const uint8_t *block, size_t size)
{
    if (!block || size < 4)
        return 0;
    const uint32_t m = bytes::getLE32(block);
    size_t at = 4;
    for (uint32_t k = 0; k < m; k++) {
        if (size - at < 4)
            return 0;
        const size_t length = bytes::getLE16(block + at + 2);
        // The position never passes size, so these subtractions cannot wrap.
        if (length < 2 || (length & 1) || length > POOL_DELTA_MAX_STRING || size - at - 4 < length ||
            bytes::getLE16(block + at + 4 + length - 2) != 0)
            return 0;
        at += 4 + length;
    }
    return (int)at;
}

// Returns how many strings went in, which may be fewer than the block holds. Lengths are not
// checked again before the copy into the fixed buffer, so the block must have passed
// DB_poolCheckDelta. The stored indices are ignored: strings go to the end in block order.
int DB_poolAppendDelta(uint8_t *pool, const uint8_t *block, int max)
{
    if (!pool || !block)
        return 0;
    const uint32_t m = bytes::getLE32(block);
    size_t at = 4;
    int appended = 0;
    for (uint32_t k = 0; k < m && appended < max; k++) {
        const int length = bytes::getLE16(block + at + 2);
        char16_t text[POOL_DELTA_MAX_STRING / 2];
        std::memcpy(text, block + at + 4, (size_t)length);
        if (!DB_poolReserve(pool, 1) || !DB_poolAdd(pool, text, length))
            break; // the rest keeps its order: nothing after a string that did not fit
        appended++;
        at += 4 + (size_t)length;
    }
    return appended;
}
