// Packed data decoders. Each works on a whole buffer in memory, keeps its
// state in locals (so any thread may call any decoder at any time), stops
// at the unpacked size of the header, and returns 0 for damaged data
// instead of leaving its source or destination.
#include "cmn/unpack.h"

#include "cmn/bytes.h"

#include <cstring>

namespace {

// Bit 0 only says that a packed size is present, so it is masked off and 0x11 lands on 0x10. Bit
// 7, the flag for 4-byte sizes, stays, which is why the cases come in pairs such as 0x30 and 0xB0.
int codecOf(int type)
{
    switch (type & 0xFE) {
    case 0x10:
    case 0x90:
        return PACK_CODEC_LZ;
    case 0x18:
    case 0x1A:
    case 0x1C:
    case 0x98:
    case 0x9A:
    case 0x9C:
        return PACK_CODEC_BLOCK;
    case 0x30:
    case 0x32:
    case 0x34:
    case 0xB0:
    case 0xB2:
    case 0xB4:
        return PACK_CODEC_BITS;
    case 0x46:
    case 0xC6:
        return PACK_CODEC_PAIRS;
    default: // 0x1E/0x9E: an application codec; none is installed
        return PACK_CODEC_NONE;
    }
}

uint32_t getSize(const uint8_t *p, bool wide) { return wide ? bytes::getBE32(p) : bytes::getBE24(p); }

// Reads the header for a decoder of the given codec. Returns the unpacked
// size (0 when the data is not packed with that codec) and fills h.
size_t headerFor(const void *data, size_t size, int codec, PACK_header &h)
{
    if (!UNPACK_header(data, size, &h) || h.codec != codec)
        return 0;
    return h.unpackedSize;
}

// Common checks in front of every decoder: returns the number of bytes to
// produce, or 0 when there is nothing to do or the output cannot hold them.
size_t prepare(const void *data, size_t size, void *out, size_t capacity, int unpack, int codec, PACK_header &h)
{
    size_t n = headerFor(data, size, codec, h);
    // A size query leaves here before out and capacity are looked at. The callers repeat this test
    // so that a query does not go on to decode.
    if (n == 0 || !unpack)
        return n;
    if (!out || capacity < n)
        return 0;
    return n;
}

// ---------------------------------------------------------------- LZ

size_t lzDecode(const uint8_t *src, size_t srcSize, uint8_t *dst, size_t n)
{
    // Each step is checked before it is taken, so s stays within srcSize and d within n. The
    // unsigned subtractions below rely on that; otherwise they would wrap.
    size_t s = 0, d = 0;
    for (;;) {
        if (s >= srcSize)
            return 0;
        unsigned b0 = src[s];
        size_t lit, len = 0, dist = 0;
        bool end = false;
        if (b0 < 0x80) {
            if (srcSize - s < 2)
                return 0;
            unsigned b1 = src[s + 1];
            // Short form: up to 3 literals, then 3 to 10 bytes from up to 1024 back. Bytes 0x25
            // 0x10 give lit 1, len 1 + 3 = 4 and dist 256 + 16 + 1 = 273.
            lit = b0 & 3;
            len = ((b0 >> 2) & 7) + 3;
            dist = ((b0 & 0x60) << 3) + b1 + 1;
            s += 2;
        } else if (b0 < 0xC0) {
            if (srcSize - s < 3)
                return 0;
            unsigned b1 = src[s + 1], b2 = src[s + 2];
            // Middle form: 4 to 67 bytes from up to 16384 back, with the literal count in the top
            // two bits of the second byte.
            lit = b1 >> 6;
            len = (b0 & 0x3F) + 4;
            dist = ((b1 & 0x3F) << 8) + b2 + 1;
            s += 3;
        } else if (b0 < 0xE0) {
            if (srcSize - s < 4)
                return 0;
            unsigned b1 = src[s + 1], b2 = src[s + 2], b3 = src[s + 3];
            // Long form: 5 to 1028 bytes from up to 131072 back; bit 4 of the first byte becomes
            // bit 16 of the distance.
            lit = b0 & 3;
            len = ((b0 & 0x0C) << 6) + b3 + 5;
            dist = ((b0 & 0x10) << 12) + (b1 << 8) + b2 + 1;
            s += 4;
        } else if (b0 < 0xFC) {
            // Literals alone, 4 to 112 in steps of 4; len stays 0, so no copy follows. A remainder
            // goes with the next command: 10 literals are 0xE1 (8) and then a command with lit 2.
            lit = (b0 & 0x1F) * 4 + 4;
            s += 1;
        } else {
            lit = b0 & 3;
            s += 1;
            end = true;
        }
        if (lit > srcSize - s || lit > n - d)
            return 0;
        std::memcpy(dst + d, src + s, lit);
        s += lit;
        d += lit;
        // The end mark counts only when the output is exactly full. Source bytes after it are not
        // looked at.
        if (end)
            return d == n ? n : 0;
        if (len) {
            if (dist > d || len > n - d)
                return 0;
            uint8_t *to = dst + d;
            const uint8_t *from = to - dist;
            // memcpy needs regions that do not overlap, which holds once dist reaches len. With
            // dist 1 and len 5 the loop below writes the last byte five more times.
            if (dist >= len) {
                std::memcpy(to, from, len);
            } else {
                for (size_t i = 0; i < len; i++) // overlapping: repeats its own output
                    to[i] = from[i];
            }
            d += len;
        }
    }
}

// ---------------------------------------------------------------- bit stream

// Reads most significant bit first. Bits past the end read as 0 and are
// counted, so that a decoder notices it has run off its source.
struct BitIn {
    const uint8_t *p;
    size_t size;
    size_t next = 0;
    uint64_t buf = 0; // left-aligned
    int have = 0;
    uint64_t consumed = 0;

    BitIn(const uint8_t *data, size_t n) : p(data), size(n) {}
    void fill()
    {
        // Whole bytes go in below the bits already held, so at least 57 are ready afterwards and a
        // get of up to 32 is covered.
        while (have <= 56) {
            uint64_t b = next < size ? p[next] : 0;
            next++;
            buf |= b << (56 - have);
            have += 8;
        }
    }
    uint32_t peek(int n) // n <= 32
    {
        fill();
        // With n 0 the shift would be by 64, which is undefined for a 64-bit value.
        return n ? (uint32_t)(buf >> (64 - n)) : 0;
    }
    uint32_t get(int n)
    {
        uint32_t v = peek(n);
        buf <<= n;
        have -= n;
        consumed += (uint64_t)n;
        return v;
    }
    // Goes by bits taken, not loaded: with a 2-byte source fill loads padding at once, but this
    // turns true only at the 17th bit taken.
    bool over() const { return consumed > (uint64_t)size * 8; }
};

// z zero bits, a one bit, then z + 2 bits v: v + 2^(z+2) - 4. False when
// the number is too long to be sound or runs past the source.
bool readNumber(BitIn &in, uint64_t &value)
{
    // The ranges join without gaps: z 0 gives 0 to 3, z 1 gives 4 to 11, z 2 gives 12 to 27. Bits
    // 0 1 101 are z 1 and v 5, so 5 + 8 - 4 = 9.
    int z = 0;
    while (in.get(1) == 0) {
        // At most 30 zeros keeps z + 2 within the 32 bits that peek can give.
        if (++z > 30 || in.over())
            return false;
    }
    uint64_t v = in.get(z + 2);
    value = v + ((uint64_t)1 << (z + 2)) - 4;
    return !in.over();
}

// Turns stored differences back into values, in place and modulo 256: 5, 1, 255 becomes 5, 6, 5.
void runningSum(uint8_t *p, size_t n)
{
    uint8_t sum = 0;
    for (size_t i = 0; i < n; i++) {
        sum = (uint8_t)(sum + p[i]);
        p[i] = sum;
    }
}

// Reads the escape symbol, the number of codes of each length and the symbols in code order,
// builds the decoding tables from these, decodes until the end mark and then runs the filter of
// the type over the whole output.
size_t bitsDecode(const uint8_t *src, size_t srcSize, uint8_t *dst, size_t n, int type)
{
    BitIn in(src, srcSize);
    unsigned escape = in.get(8);

    // Code lengths, until the code is complete.
    unsigned count[17] = {};
    unsigned total = 0;
    uint32_t kraft = 0; // in units of 2^-16
    int maxLen = 0;
    for (int len = 1;; len++) {
        if (len > 16)
            return 0;
        uint64_t c;
        if (!readNumber(in, c) || c > 256)
            return 0;
        count[len] = (unsigned)c;
        total += (unsigned)c;
        if (total > 256)
            return 0;
        // A code of len bits takes 2^(16 - len) of 65536 units. One 1-bit code (32768) and two
        // 2-bit codes (2 * 16384) fill them, so that code is complete at length 2. More than 65536
        // cannot be a prefix code.
        kraft += (uint32_t)c << (16 - len);
        if (kraft > 65536)
            return 0;
        if (c > 0 && kraft == 65536) {
            maxLen = len;
            break;
        }
    }

    // Symbols, each counted on from the one before among values not yet chosen.
    uint8_t symbols[256];
    bool chosen[256] = {};
    // Starting at 255 makes the first step wrap to 0. The numbers 65, 0, 2 then choose 65, 66 and
    // 69.
    unsigned v = 255;
    for (unsigned i = 0; i < total; i++) {
        uint64_t g;
        if (!readNumber(in, g))
            return 0;
        // 256 - i values are still free, and a walk over all of them comes back to its start, so
        // the remainder picks the same symbol in fewer steps. With total at most 256 the divisor
        // is never 0 and the searches find a free value.
        g %= 256 - i;
        v = (v + 1) & 255;
        while (chosen[v])
            v = (v + 1) & 255;
        for (; g > 0; g--) {
            v = (v + 1) & 255;
            while (chosen[v])
                v = (v + 1) & 255;
        }
        chosen[v] = true;
        symbols[i] = (uint8_t)v;
    }

    // Canonical codes: a 256-entry table for codes of up to 8 bits, the
    // left-aligned 16-bit limit of each longer length for the rest.
    uint32_t first[17] = {}, limit[17] = {};
    unsigned base[17] = {};
    uint8_t fastSym[256] = {}, fastLen[256] = {};
    unsigned index = 0;
    for (int len = 1; len <= maxLen; len++) {
        // The next length goes on from the code after the last one, doubled. With one 1-bit and
        // two 2-bit codes first[2] is (0 + 1) * 2 = 2, so the codes are 0, 10 and 11.
        if (len > 1)
            first[len] = (first[len - 1] + count[len - 1]) * 2;
        base[len] = index;
        limit[len] = (first[len] + count[len]) << (16 - len);
        if (len <= 8) {
            for (unsigned k = 0; k < count[len]; k++) {
                // A code owns all entries that begin with it: the 2-bit code 10 fills 0x80 to
                // 0xBF. Entries left with length 0 belong to codes longer than 8 bits.
                unsigned code = (first[len] + k) << (8 - len);
                for (unsigned j = 0; j < (1u << (8 - len)); j++) {
                    fastSym[code + j] = symbols[index + k];
                    fastLen[code + j] = (uint8_t)len;
                }
            }
        }
        index += count[len];
    }

    size_t d = 0;
    for (;;) {
        if (in.over())
            return 0;
        uint32_t w = in.peek(16);
        unsigned sym;
        if (fastLen[w >> 8]) {
            sym = fastSym[w >> 8];
            in.get(fastLen[w >> 8]);
        } else {
            int len = 9;
            // limit[len] is the first 16-bit window above the codes of that length, so the first
            // length whose limit exceeds w is the right one. Shorter lengths were settled by the
            // table.
            while (len < maxLen && w >= limit[len])
                len++;
            unsigned at = base[len] + (w >> (16 - len)) - first[len];
            if (len > maxLen || at >= total) // cannot happen with a complete code
                return 0;
            sym = symbols[at];
            in.get(len);
        }
        if (sym != escape) {
            if (d >= n)
                return 0;
            dst[d++] = (uint8_t)sym;
            continue;
        }
        uint64_t run;
        // A number above 0 repeats the last byte that many more times. After 0 comes one bit: 1
        // ends the data, 0 brings an 8-bit literal, which is how the escape value itself can be
        // output.
        if (!readNumber(in, run))
            return 0;
        if (run > 0) {
            if (d == 0 || run > n - d)
                return 0;
            std::memset(dst + d, dst[d - 1], (size_t)run);
            d += (size_t)run;
        } else if (in.get(1)) {
            break;
        } else {
            unsigned literal = in.get(8);
            if (d >= n)
                return 0;
            dst[d++] = (uint8_t)literal;
        }
    }
    if (in.over() || d != n)
        return 0;

    // Drops the size flags in bits 0 and 7, so 0xB3 is filtered like 0x32.
    switch (type & 0x7E) {
    case 0x32:
        runningSum(dst, n);
        break;
    case 0x34:
        runningSum(dst, n);
        runningSum(dst, n);
        break;
    default:
        break;
    }
    return n;
}

// ---------------------------------------------------------------- byte pairs

size_t pairsDecode(const uint8_t *src, size_t srcSize, uint8_t *dst, size_t n)
{
    if (srcSize < 2)
        return 0;
    unsigned escape = src[0];
    unsigned defs = src[1];
    size_t s = 2;
    if ((srcSize - s) / 3 < defs)
        return 0;
    // The tables belong to this call.
    uint8_t left[256], right[256];
    // left and right start uninitialised and are read only for codes marked here.
    bool defined[256] = {};
    for (unsigned i = 0; i < defs; i++, s += 3) {
        unsigned code = src[s];
        left[code] = src[s + 1];
        right[code] = src[s + 2];
        defined[code] = true;
    }
    // A sound expansion never holds more than one pending part per code on
    // its stack; anything deeper is a cycle among the definitions.
    enum { STACK = 512 };
    uint8_t stack[STACK];
    size_t d = 0;
    for (;;) {
        if (s >= srcSize)
            return 0;
        unsigned b = src[s++];
        // Tested before the pair table, so an escape byte in the source is not expanded even if it
        // has a definition. Followed by 0 it ends the data; any other value after it is output as
        // it is.
        if (b == escape) {
            if (s >= srcSize)
                return 0;
            unsigned v = src[s++];
            if (v == 0)
                break;
            if (d >= n)
                return 0;
            dst[d++] = (uint8_t)v;
            continue;
        }
        if (!defined[b]) {
            if (d >= n)
                return 0;
            dst[d++] = (uint8_t)b;
            continue;
        }
        int top = 0;
        stack[top++] = (uint8_t)b;
        while (top > 0) {
            unsigned x = stack[--top];
            if (defined[x]) {
                // Each expansion adds one entry net and each output takes one away, so a cycle
                // ends either here or at the full output.
                if (top + 2 > STACK)
                    return 0;
                // The right part goes in first so that the left one comes out first. With X = (Y,
                // c) and Y = (a, b) the output is a, b, c.
                stack[top++] = right[x];
                stack[top++] = left[x];
            } else {
                if (d >= n)
                    return 0;
                dst[d++] = (uint8_t)x;
            }
        }
    }
    return d == n ? n : 0;
}

// ---------------------------------------------------------------- colour blocks

uint16_t mix(unsigned c0, unsigned c1, unsigned w0, unsigned w1, unsigned div)
{
    // The channels are mixed apart so that none carries into the next. The weights passed in add
    // up to div, which keeps each result in its field: red 31 and 0 with 5, 3, 8 give 155 / 8 =
    // 19.
    unsigned r = ((c0 >> 11) * w0 + (c1 >> 11) * w1) / div;
    unsigned g = (((c0 >> 5) & 63) * w0 + ((c1 >> 5) & 63) * w1) / div;
    unsigned b = ((c0 & 31) * w0 + (c1 & 31) * w1) / div;
    return (uint16_t)((r << 11) | (g << 5) | b);
}

// Copied as bytes, so that out need not be aligned for 16-bit access.
void putPixel(uint8_t *out, size_t offset, uint16_t v) { std::memcpy(out + offset, &v, 2); }

} // namespace

int UNPACK_header(const void *data, size_t size, PACK_header *out)
{
    if (!data || size < 2)
        return 0;
    const uint8_t *p = (const uint8_t *)data;
    if (p[1] != PACK_MAGIC)
        return 0;
    // Starts as zeros, so packedSize and width read 0 in the forms that lack them. The caller's
    // header is written only once the whole header has been read.
    PACK_header h{};
    h.type = p[0];
    h.codec = codecOf(h.type);
    if (h.codec == PACK_CODEC_NONE)
        return 0;
    bool wide = (h.type & 0x80) != 0;
    size_t field = wide ? 4 : 3;
    if (h.codec == PACK_CODEC_BLOCK) {
        if (size < 8)
            return 0;
        // The width is at byte 6 in both forms, so with a 3-byte size byte 5 is not read.
        h.unpackedSize = getSize(p + 2, wide);
        h.width = bytes::getBE16(p + 6);
        h.headerSize = 8;
    } else {
        size_t pos = 2;
        // Type 0x11 has the packed size at bytes 2 to 4, the unpacked one at 5 to 7 and headerSize
        // 8. Type 0x90 has a single 4-byte size at byte 2 and headerSize 6.
        if (h.type & 1) {
            if (size < pos + field)
                return 0;
            h.packedSize = getSize(p + pos, wide);
            pos += field;
        }
        if (size < pos + field)
            return 0;
        h.unpackedSize = getSize(p + pos, wide);
        h.headerSize = (uint32_t)(pos + field);
    }
    if (out)
        *out = h;
    return 1;
}

size_t UNPACK_size(const void *data, size_t size)
{
    PACK_header h;
    return UNPACK_header(data, size, &h) ? h.unpackedSize : 0;
}

size_t UNPACK_data(const void *data, size_t size, void *out, size_t capacity)
{
    PACK_header h;
    if (!UNPACK_header(data, size, &h))
        return 0;
    switch (h.codec) {
    case PACK_CODEC_LZ:
        return UNPACK_lz(data, size, out, capacity, 1);
    case PACK_CODEC_BITS:
        return UNPACK_bits(data, size, out, capacity, 1);
    case PACK_CODEC_PAIRS:
        return UNPACK_pairs(data, size, out, capacity, 1);
    case PACK_CODEC_BLOCK:
        return UNPACK_block(data, size, out, capacity, 1);
    default:
        return 0;
    }
}

size_t UNPACK_unpacksize(const void *data, size_t size) { return UNPACK_size(data, size); }

size_t UNPACK_unpack(const void *data, size_t size, void *out, size_t capacity)
{
    return UNPACK_data(data, size, out, capacity);
}

size_t UNPACK_size24(const void *data, size_t size)
{
    // Checks no magic byte, and for a type with 4-byte sizes gives just the upper three bytes of
    // the first one.
    return data && size >= 5 ? bytes::getBE24((const uint8_t *)data + 2) : 0;
}

size_t UNPACK_lz(const void *data, size_t size, void *out, size_t capacity, int unpack)
{
    PACK_header h;
    size_t n = prepare(data, size, out, capacity, unpack, PACK_CODEC_LZ, h);
    if (n == 0 || !unpack)
        return n;
    // UNPACK_header accepts no data shorter than its headerSize, so the subtraction does not wrap.
    return lzDecode((const uint8_t *)data + h.headerSize, size - h.headerSize, (uint8_t *)out, n);
}

size_t UNPACK_bits(const void *data, size_t size, void *out, size_t capacity, int unpack)
{
    PACK_header h;
    size_t n = prepare(data, size, out, capacity, unpack, PACK_CODEC_BITS, h);
    if (n == 0 || !unpack)
        return n;
    return bitsDecode((const uint8_t *)data + h.headerSize, size - h.headerSize, (uint8_t *)out, n, h.type);
}

size_t UNPACK_pairs(const void *data, size_t size, void *out, size_t capacity, int unpack)
{
    PACK_header h;
    size_t n = prepare(data, size, out, capacity, unpack, PACK_CODEC_PAIRS, h);
    if (n == 0 || !unpack)
        return n;
    return pairsDecode((const uint8_t *)data + h.headerSize, size - h.headerSize, (uint8_t *)out, n);
}

size_t UNPACK_block(const void *data, size_t size, void *out, size_t capacity, int unpack)
{
    PACK_header h;
    size_t n = prepare(data, size, out, capacity, unpack, PACK_CODEC_BLOCK, h);
    if (n == 0 || !unpack)
        return n;
    int kind = (h.type & 0x7E) == PACK_BLOCK_KIND100 ? 100 : 0;
    return UNPACK_blockrows((const uint8_t *)data + h.headerSize, size - h.headerSize, out, h.width, n, kind);
}

size_t UNPACK_blockrows(const void *blocks, size_t blocksSize, void *out, int width, size_t outSize, int kind)
{
    if (!blocks || !out || width <= 0 || width % 4 != 0 || outSize == 0)
        return 0;
    size_t stride;
    switch (kind) {
    case 0:
    case 1:
    case 100:
        stride = 8;
        break;
    case 3:
    case 5:
        stride = 16;
        break;
    default:
        return 0;
    }
    const uint8_t *src = (const uint8_t *)blocks;
    uint8_t *dst = (uint8_t *)out;
    size_t rowBytes = (size_t)width * 2;
    size_t rows = outSize / rowBytes + (outSize % rowBytes != 0);
    size_t bands = rows / 4 + (rows % 4 != 0);
    size_t perBand = (size_t)width / 4;
    // Dividing avoids a product that could overflow. Width 8 and outSize 40 give 16-byte rows, 3
    // rows, 1 band and 2 blocks per band, so 16 bytes of 8-byte blocks are enough.
    if (blocksSize / stride / perBand < bands)
        return 0;

    for (size_t band = 0; band < bands; band++) {
        for (size_t bx = 0; bx < perBand; bx++) {
            const uint8_t *b = src + (band * perBand + bx) * stride + (stride - 8);
            unsigned c0 = bytes::getLE16(b), c1 = bytes::getLE16(b + 2);
            uint16_t colour[4];
            // The order of the end colours picks the palette: c0 above c1 gives two mixes between
            // them, otherwise there is one halfway mix and the value 0.
            if (c0 > c1) {
                colour[2] = mix(c0, c1, 5, 3, 8);
                colour[3] = mix(c0, c1, 3, 5, 8);
            } else {
                colour[2] = mix(c0, c1, 1, 1, 2);
                colour[3] = 0;
            }
            // A pure black end colour never gives the pixel value 0.
            colour[0] = (uint16_t)(c0 ? c0 : 1);
            colour[1] = (uint16_t)(c1 ? c1 : 1);
            for (size_t r = 0; r < 4; r++) {
                size_t y = band * 4 + r;
                // One byte per row, with the leftmost pixel in the lowest two bits: 0xE4 picks
                // colours 0, 1, 2, 3.
                unsigned bits = b[4 + r];
                for (size_t x = 0; x < 4; x++) {
                    size_t offset = y * rowBytes + (bx * 4 + x) * 2;
                    if (offset + 2 <= outSize)
                        putPixel(dst, offset, colour[(bits >> (2 * x)) & 3]);
                }
            }
        }
    }
    return outSize;
}
