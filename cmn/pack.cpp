// The LZ packer. Greedy matching with one step of lazy evaluation: a match
// is put off by one byte when the next position starts a longer one.
#include "cmn/pack.h"

#include "cmn/bytes.h"
#include "cmn/unpack.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Also the size limit of the prev ring, so it must stay a power of two for prevMask to work.
constexpr size_t WINDOW = 16384;
constexpr int HASH_BITS = 15;
constexpr int MAX_CHAIN = 256;
// The long command stores len - 5 in ten bits, so 5 + 1023 is the longest length it can carry.
constexpr size_t MAX_LEN = 1028;
constexpr size_t LAZY_BELOW = 64; // matches this long are taken at once

// Bounded output: once something does not fit, ok stays false, and PACK_compress then returns 0
// even though part of the buffer may already be written.
struct Sink {
    uint8_t *p;
    size_t cap;
    size_t n = 0;
    bool ok = true;

    void put(unsigned b)
    {
        if (n < cap)
            p[n++] = (uint8_t)b;
        else
            ok = false;
    }
    void copy(const uint8_t *from, size_t len)
    {
        // With empty input the source may be null, and memcpy must not be given that.
        if (len == 0)
            return;
        if (len > cap - n) {
            ok = false;
            return;
        }
        std::memcpy(p + n, from, len);
        n += len;
    }
};

// Whether a match of this length and distance is worth a command: the
// command must be shorter than the bytes it stands for.
bool worthMatch(size_t len, size_t dist)
{
    // The three cases match the 2, 3 and 4 byte commands of putMatch; a length of 3 at distance
    // 2000 is refused, since it would need at least 3 bytes.
    return (len >= 3 && dist <= 1024) || (len >= 4 && dist <= 16384) || (len >= 5 && dist <= 131072);
}

// Hash chains over three-byte prefixes: head holds the newest position of each hash, prev the one
// before it, in a ring indexed by position. Positions must be inserted in ascending order.
struct Finder {
    const uint8_t *src;
    size_t size;
    int hashBits;   // small inputs get small tables
    size_t prevMask;
    std::vector<int64_t> head;
    std::vector<int64_t> prev;

    Finder(const uint8_t *data, size_t n) : src(data), size(n)
    {
        size_t span = 256;
        while (span < n && span < WINDOW)
            span <<= 1;
        prevMask = span - 1;
        hashBits = 8;
        while (hashBits < HASH_BITS && ((size_t)1 << hashBits) < 2 * n)
            hashBits++;
        head.assign((size_t)1 << hashBits, -1);
        prev.assign(span, -1);
    }

    unsigned hash(const uint8_t *p) const
    {
        uint32_t v = (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16);
        return (v * 2654435761u) >> (32 - hashBits);
    }
    void insert(size_t pos)
    {
        // The hash reads three bytes, so the last two positions of the input are never entered.
        if (pos + 3 > size)
            return;
        unsigned h = hash(src + pos);
        prev[pos & prevMask] = head[h];
        head[h] = (int64_t)pos;
    }
    // The longest worthwhile match for pos among earlier positions of the
    // window (the nearest of equal ones); 0 when there is none.
    size_t find(size_t pos, size_t &bestDist) const
    {
        if (pos + 3 > size)
            return 0;
        size_t maxLen = std::min(MAX_LEN, size - pos);
        size_t best = 0;
        int64_t cand = head[hash(src + pos)];
        for (int chain = 0; cand >= 0 && chain < MAX_CHAIN; chain++) {
            size_t c = (size_t)cand;
            size_t dist = pos - c;
            if (dist > WINDOW)
                break;
            // A longer match must also agree at index best, so this one comparison skips most
            // hopeless candidates. It stays in bounds because the loop ends once best reaches
            // maxLen.
            if (src[c + best] == src[pos + best]) {
                size_t len = 0;
                // Counting from zero also weeds out hash collisions. The source may run past pos,
                // so a repeated byte matches at distance 1.
                while (len < maxLen && src[c + len] == src[pos + len])
                    len++;
                if (len > best && worthMatch(len, dist)) {
                    best = len;
                    bestDist = dist;
                    if (len == maxLen)
                        break;
                }
            }
            int64_t next = prev[c & prevMask];
            // Links must lead strictly backwards, which also ends the walk at -1 or at a reused
            // slot.
            if (next >= cand)
                break;
            cand = next;
        }
        return best;
    }
};

// Literal runs of 4 to 112 bytes, leaving 0 to 3 for the next command.
const uint8_t *putRuns(Sink &out, const uint8_t *lit, size_t &pending)
{
    while (pending >= 4) {
        size_t k = std::min<size_t>(112, pending & ~(size_t)3);
        // k from 4 to 112 gives 0xE0 to 0xFB; 0xFC and up are left for the closing command.
        out.put(0xE0 | (unsigned)((k - 4) >> 2));
        out.copy(lit, k);
        lit += k;
        pending -= k;
    }
    return lit;
}

void putMatch(Sink &out, const uint8_t *lit, size_t pending, size_t len, size_t dist)
{
    // Afterwards pending is 0 to 3 and fits the command's two-bit field; those bytes follow the
    // command.
    lit = putRuns(out, lit, pending);
    size_t d = dist - 1;
    unsigned p = (unsigned)pending;
    // For length 5, distance 300 and 2 pending, d is 299 (0x12B) and the bytes are 0x2A 0x2B.
    if (len <= 10 && dist <= 1024) {
        out.put((unsigned)((d >> 3) & 0x60) | (unsigned)((len - 3) << 2) | p);
        out.put((unsigned)(d & 0xFF));
    } else if (len <= 67 && dist <= 16384) {
        out.put(0x80 | (unsigned)(len - 4));
        out.put((p << 6) | (unsigned)(d >> 8));
        out.put((unsigned)(d & 0xFF));
    } else {
        out.put(0xC0 | (unsigned)((d >> 12) & 0x10) | (unsigned)(((len - 5) >> 6) & 0x0C) | p);
        out.put((unsigned)((d >> 8) & 0xFF));
        out.put((unsigned)(d & 0xFF));
        out.put((unsigned)((len - 5) & 0xFF));
    }
    out.copy(lit, pending);
}

} // namespace

// Room for input without matches: at size 1000 the bound is 1022, while header, nine runs and
// closing byte need 1015.
size_t PACK_bound(size_t size) { return 6 + size + size / 112 + 8; }

size_t PACK_compress(const void *data, size_t size, void *out, size_t capacity)
{
    if ((!data && size) || !out || size > 0xFFFFFFFFu)
        return 0;
    const uint8_t *src = (const uint8_t *)data;
    Sink sink{(uint8_t *)out, capacity};
    if (size < 0x1000000) {
        sink.put(PACK_LZ);
        sink.put(PACK_MAGIC);
        uint8_t f[3];
        bytes::putBE24(f, (uint32_t)size);
        sink.copy(f, 3);
    } else {
        sink.put(PACK_LZ | 0x80);
        sink.put(PACK_MAGIC);
        uint8_t f[4];
        bytes::putBE32(f, (uint32_t)size);
        sink.copy(f, 4);
    }

    Finder finder(src, size);
    size_t pos = 0, lit = 0;
    while (pos < size && sink.ok) {
        size_t dist = 0;
        // Search before inserting, or pos would find itself at distance 0.
        size_t len = finder.find(pos, dist);
        finder.insert(pos);
        if (len && len < LAZY_BELOW && pos + 1 < size) {
            size_t dist2 = 0;
            if (finder.find(pos + 1, dist2) > len) {
                // lit stays behind, so the skipped byte joins the pending literals.
                pos++;
                continue;
            }
        }
        if (!len) {
            pos++;
            continue;
        }
        putMatch(sink, src + lit, pos - lit, len, dist);
        // Positions inside the match are entered too, so later data can refer to them; pos itself
        // already is.
        for (size_t i = pos + 1; i < pos + len; i++)
            finder.insert(i);
        pos += len;
        lit = pos;
    }

    size_t pending = size - lit;
    const uint8_t *rest = putRuns(sink, src + lit, pending);
    // Written even when nothing is pending, so empty input still yields a header and this byte.
    sink.put(0xFC | (unsigned)pending);
    sink.copy(rest, pending);
    return sink.ok ? sink.n : 0;
}
