// The MAD movie decoder and the conversion of its frames into window pixels.
#include "render/mad.h"

#include "cmn/bytes.h"
#include "cmn/window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// ---------------------------------------------------------------- tables

// The run/level codes of the coefficients after the first: code bits
// (without the sign bit), length, run, level.
struct Code {
    uint16_t bits;
    uint8_t length, run, level;
};

const Code CODES[MAD_CODES] = {
    {0b11, 2, 0, 1}, {0b011, 3, 1, 1}, {0b0100, 4, 0, 2}, {0b0101, 4, 2, 1}, {0b00101, 5, 0, 3},
    {0b00111, 5, 3, 1}, {0b00110, 5, 4, 1}, {0b000110, 6, 1, 2}, {0b000111, 6, 5, 1}, {0b000101, 6, 6, 1},
    {0b000100, 6, 7, 1}, {0b0000110, 7, 0, 4}, {0b0000100, 7, 2, 2}, {0b0000111, 7, 8, 1}, {0b0000101, 7, 9, 1},
    {0b00100110, 8, 0, 5}, {0b00100001, 8, 0, 6}, {0b00100101, 8, 1, 3}, {0b00100100, 8, 3, 2},
    {0b00100111, 8, 10, 1}, {0b00100011, 8, 11, 1}, {0b00100010, 8, 12, 1}, {0b00100000, 8, 13, 1},
    {0b0000001010, 10, 0, 7}, {0b0000001100, 10, 1, 4}, {0b0000001011, 10, 2, 3}, {0b0000001111, 10, 4, 2},
    {0b0000001001, 10, 5, 2}, {0b0000001110, 10, 14, 1}, {0b0000001101, 10, 15, 1}, {0b0000001000, 10, 16, 1},
    {0b000000011101, 12, 0, 8}, {0b000000011000, 12, 0, 9}, {0b000000010011, 12, 0, 10},
    {0b000000010000, 12, 0, 11}, {0b000000011011, 12, 1, 5}, {0b000000010100, 12, 2, 4},
    {0b000000011100, 12, 3, 3}, {0b000000010010, 12, 4, 3}, {0b000000011110, 12, 6, 2},
    {0b000000010101, 12, 7, 2}, {0b000000010001, 12, 8, 2}, {0b000000011111, 12, 17, 1},
    {0b000000011010, 12, 18, 1}, {0b000000011001, 12, 19, 1}, {0b000000010111, 12, 20, 1},
    {0b000000010110, 12, 21, 1},
    {0b0000000011010, 13, 0, 12}, {0b0000000011001, 13, 0, 13}, {0b0000000011000, 13, 0, 14},
    {0b0000000010111, 13, 0, 15}, {0b0000000010110, 13, 1, 6}, {0b0000000010101, 13, 1, 7},
    {0b0000000010100, 13, 2, 5}, {0b0000000010011, 13, 3, 4}, {0b0000000010010, 13, 5, 3},
    {0b0000000010001, 13, 9, 2}, {0b0000000010000, 13, 10, 2}, {0b0000000011111, 13, 22, 1},
    {0b0000000011110, 13, 23, 1}, {0b0000000011101, 13, 24, 1}, {0b0000000011100, 13, 25, 1},
    {0b0000000011011, 13, 26, 1},
    {0b00000000011111, 14, 0, 16}, {0b00000000011110, 14, 0, 17}, {0b00000000011101, 14, 0, 18},
    {0b00000000011100, 14, 0, 19}, {0b00000000011011, 14, 0, 20}, {0b00000000011010, 14, 0, 21},
    {0b00000000011001, 14, 0, 22}, {0b00000000011000, 14, 0, 23}, {0b00000000010111, 14, 0, 24},
    {0b00000000010110, 14, 0, 25}, {0b00000000010101, 14, 0, 26}, {0b00000000010100, 14, 0, 27},
    {0b00000000010011, 14, 0, 28}, {0b00000000010010, 14, 0, 29}, {0b00000000010001, 14, 0, 30},
    {0b00000000010000, 14, 0, 31},
    {0b000000000011000, 15, 0, 32}, {0b000000000010111, 15, 0, 33}, {0b000000000010110, 15, 0, 34},
    {0b000000000010101, 15, 0, 35}, {0b000000000010100, 15, 0, 36}, {0b000000000010011, 15, 0, 37},
    {0b000000000010010, 15, 0, 38}, {0b000000000010001, 15, 0, 39}, {0b000000000010000, 15, 0, 40},
    {0b000000000011111, 15, 1, 8}, {0b000000000011110, 15, 1, 9}, {0b000000000011101, 15, 1, 10},
    {0b000000000011100, 15, 1, 11}, {0b000000000011011, 15, 1, 12}, {0b000000000011010, 15, 1, 13},
    {0b000000000011001, 15, 1, 14},
    {0b0000000000010011, 16, 1, 15}, {0b0000000000010010, 16, 1, 16}, {0b0000000000010001, 16, 1, 17},
    {0b0000000000010000, 16, 1, 18}, {0b0000000000010100, 16, 6, 3}, {0b0000000000011010, 16, 11, 2},
    {0b0000000000011001, 16, 12, 2}, {0b0000000000011000, 16, 13, 2}, {0b0000000000010111, 16, 14, 2},
    {0b0000000000010110, 16, 15, 2}, {0b0000000000010101, 16, 16, 2}, {0b0000000000011111, 16, 27, 1},
    {0b0000000000011110, 16, 28, 1}, {0b0000000000011101, 16, 29, 1}, {0b0000000000011100, 16, 30, 1},
    {0b0000000000011011, 16, 31, 1},
};

// Maps a position in coded order to an index 8 * row + column. Position 2, for instance, is index
// 8: row 1, column 0.
const uint8_t ZIGZAG[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// The default intra quantiser matrix in its printed rows.
const uint8_t INTRA[8][8] = {
    {8, 16, 19, 22, 26, 27, 29, 34},  {16, 16, 22, 24, 27, 29, 34, 37}, {19, 22, 26, 27, 29, 34, 34, 38},
    {22, 22, 26, 27, 29, 34, 37, 40}, {22, 26, 27, 29, 32, 35, 40, 48}, {26, 27, 29, 32, 35, 40, 48, 58},
    {26, 27, 29, 34, 38, 46, 56, 69}, {27, 29, 35, 38, 46, 56, 69, 83},
};

// Lookup of a code by its leading 9 bits; codes that start with six zeros
// (the escape and the long codes) through a second table on the next 10.
struct Entry {
    // For run/level codes the length leaves out the sign bit, which the reader takes separately
    // after skipping the code.
    uint8_t length; // 0: no code
    uint8_t run, level;
};
// Markers kept in the run field. Real runs end at 31, so they cannot collide with one.
enum : uint8_t { ESCAPE = 255, ENDBLOCK = 254 };
// Static storage starts zeroed, so an index that buildTables does not fill has length 0 and counts
// as no code.
Entry first[512];
Entry second[1024];
bool tablesBuilt = false;

// Gives each code every index that begins with its bits, so one lookup finds it whatever follows.
// The code 011 (length 3) has shift 6 and fills first[192] to first[255]. Together with the end
// and escape entries this leaves only first[0..7] empty, the indices whose six leading bits are
// zero, and those send MAD_readblock to the second table.
void buildTables()
{
    for (const Code &c : CODES) {
        if (c.length <= 9) {
            int shift = 9 - c.length;
            for (int k = 0; k < 1 << shift; k++)
                first[(c.bits << shift) | k] = Entry{c.length, c.run, c.level};
        } else {
            // Aligned to 16 bits instead of 9. The codes longer than 9 bits all begin with six
            // zeros, so masking to the low 10 bits loses nothing: 0000001010 fills second[640] to
            // second[703].
            int shift = 16 - c.length;
            for (int k = 0; k < 1 << shift; k++)
                second[((c.bits << shift) | k) & 1023] = Entry{c.length, c.run, c.level};
        }
    }
    // End of block is 10, indices 256 to 383.
    for (int k = 0; k < 128; k++)
        first[(0b10 << 7) | k] = Entry{2, ENDBLOCK, 0};
    // The escape is 000001, indices 8 to 15, so it is found in the first table and not in the
    // second.
    for (int k = 0; k < 8; k++)
        first[(0b000001 << 3) | k] = Entry{6, ESCAPE, 0};
    tablesBuilt = true;
}

// ---------------------------------------------------------------- bit reader

struct BitReader {
    const uint8_t *data = nullptr;
    size_t size = 0, pos = 0; // bytes; words past the end read as 0
    // Unread bits sit at the top, the next one in bit 31; count says how many are valid. After
    // start and after each skip of at most 16 bits, count is 16 to 32, so a peek of up to 16 bits
    // needs no check.
    uint32_t buffer = 0;
    int count = 0;

    // Takes two bytes, low byte first, as one 16-bit word whose top bit is read first: the bytes
    // 34 12 (hex) give 0x1234. An odd last byte becomes the low half of its word.
    uint32_t word()
    {
        uint32_t w = 0;
        if (pos < size)
            w = data[pos];
        if (pos + 1 < size)
            w |= static_cast<uint32_t>(data[pos + 1]) << 8;
        pos += 2;
        if (pos > size + 8)
            pos = size + 8; // far past the end: stays there
        return w;
    }
    // A null pointer counts as empty data, so all later bits read as 0. The bytes are not copied
    // and must stay valid while the frame is decoded.
    void start(const uint8_t *d, size_t n)
    {
        data = d;
        size = d ? n : 0;
        pos = 0;
        buffer = word() << 16;
        buffer |= word();
        count = 32;
    }
    // k must be 1 to 16: a shift by 32 is undefined, and more than 16 bits may not be loaded.
    uint32_t peek(int k) const { return buffer >> (32 - k); }
    void skip(int k)
    {
        buffer <<= k;
        count -= k;
        // Refills below 16 bits, placing the new word directly under the valid bits. With count
        // 20, skipping 10 leaves 10; the word goes in shifted by 6 and count becomes 26. A skip of
        // more than 16 could drive count negative and misplace the word.
        if (count <= 15) {
            buffer |= word() << (16 - count);
            count += 16;
        }
    }
    uint32_t bits(int k)
    {
        uint32_t v = peek(k);
        skip(k);
        return v;
    }
};

// The decoder's state from here to macroblock belongs to one frame at a time. MAD_beginframe sets
// it, and MAD_decodemacroblock and MAD_readblock advance it, so two frames cannot be decoded in
// turns. A frameWidth of 0 means no frame was begun.
BitReader reader;
bool predictedFrame = false;
int32_t dequantTable[64];
int frameWidth = 0, frameHeight = 0, macroblock = 0;

// ---------------------------------------------------------------- decoding

int shortCode()
{
    if (!reader.bits(1))
        return 0;
    int negative = static_cast<int>(reader.bits(1));
    int b = static_cast<int>(reader.bits(4));
    return negative ? b - 16 : b + 1;
}

// sqrt(1/2) in fixed point, as the transform applies it.
int64_t halfRoot(int64_t x) { return static_cast<int64_t>((static_cast<__int128>(x) * 0x5A82799A) >> 32) * 2; }

// Under the default rounding mode ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
int64_t roundEven(double v) { return static_cast<int64_t>(std::nearbyint(v)); }

// One 8-point inverse transform over elements stride apart. Its inputs must already carry the
// scale factors that MAD_dequant folds into the table, which is why so few multiplications remain.
// Even inputs give sums shared by mirrored outputs, odd inputs give the part added to one and
// subtracted from the other. The roundings fix the low bits, so a rearranged formula can change
// samples, and blocks predicted from that frame inherit the change.
void idct8(const int64_t *x, int64_t *o, int stride)
{
    int64_t x0 = x[0], x1 = x[stride], x2 = x[2 * stride], x3 = x[3 * stride], x4 = x[4 * stride],
            x5 = x[5 * stride], x6 = x[6 * stride], x7 = x[7 * stride];
    int64_t s04 = x0 + x4, d04 = x0 - x4, s26 = x2 + x6, H = halfRoot(x2 - x6), M = s26 + H;
    int64_t d53 = x5 - x3, d17 = x1 - x7, s53 = x3 + x5, s17 = x1 + x7;
    double r = static_cast<double>(d17 + d53) * 0.3826834;
    int64_t T = roundEven(0.5411961 * static_cast<double>(d53) + r);
    int64_t U = roundEven(1.3065630 * static_cast<double>(d17) - r);
    int64_t V = halfRoot(s17 - s53);
    int64_t W = T + V, C = U + V, D = U + s53 + s17;
    o[0] = s04 + M + D;
    o[7 * stride] = s04 + M - D;
    o[stride] = d04 + H + C;
    o[6 * stride] = d04 + H - C;
    o[2 * stride] = d04 - H + W;
    o[5 * stride] = d04 - H - W;
    o[3 * stride] = s04 - M + T;
    o[4 * stride] = s04 - M - T;
}

// One intra block into 64 samples; true when it had more than its DC.
bool intraBlock(int64_t *samples)
{
    int64_t coef[64];
    MAD_readblock(coef);
    bool ac = false;
    for (int i = 1; i < 64 && !ac; i++)
        ac = coef[i] != 0;
    // With only a DC both passes of MAD_idct would copy it to all 64 places, so filling gives the
    // same samples. A block of DC 20 holds 20 * 32768, which MAD_sample turns into 10 + 64 = 74.
    if (!ac) {
        std::fill(samples, samples + 64, coef[0]);
        return false;
    }
    MAD_idct(coef, samples);
    return true;
}

// The 7-bit samples of a frame word.
int lumaOf(uint32_t w, int right) { return static_cast<int>(w >> (right ? 16 : 24) & 0xFF); }

} // namespace

// ---------------------------------------------------------------- interface

int MAD_parsechunk(const uint8_t *data, size_t avail, MadChunk *chunk)
{
    // Tag and size take the first 8 bytes and must be there before they are read.
    if (!data || !chunk || avail < 8)
        return 0;
    uint32_t tag = bytes::getLE32(data), size = bytes::getLE32(data + 4);
    // The size counts the header too. A chunk that is not yet complete in the buffer is refused
    // here, with *chunk left as it was.
    if ((tag != MAD_TAG_KEY && tag != MAD_TAG_FRAME && tag != MAD_TAG_END) || size >= MAD_MAXCHUNK || size > avail)
        return 0;
    *chunk = MadChunk{};
    chunk->tag = tag;
    chunk->size = size;
    // A chunk of at least 8 bytes but shorter than the full header is still accepted, with only
    // its tag and size filled in.
    if (size >= MAD_HEADERBYTES) {
        chunk->time = bytes::getLE32(data + 12);
        chunk->width = static_cast<int16_t>(bytes::getLE16(data + 16));
        chunk->height = static_cast<int16_t>(bytes::getLE16(data + 18));
        chunk->q = static_cast<int8_t>(data[21]);
        // Points into the caller's buffer, which must outlive the chunk's use.
        chunk->coded = data + MAD_HEADERBYTES;
        chunk->codedBytes = static_cast<int>(size - MAD_HEADERBYTES);
    } else if (size < 8) {
        return 0;
    }
    return 1;
}

// Multiples of 16 let whole macroblocks cover the frame exactly. The lower limit also keeps the
// macroblock count per row above zero, by which MAD_decodemacroblock divides.
int MAD_checksize(int width, int height)
{
    return width >= 16 && height >= 16 && width <= MAD_MAXSIZE && height <= MAD_MAXSIZE && width % 16 == 0 &&
           height % 16 == 0;
}

// One 32-bit word holds two pixels, so 320 x 240 takes 160 * 240 * 4 = 153600 bytes.
size_t MAD_framebytes(int width, int height)
{
    return width > 0 && height > 0 ? static_cast<size_t>(width) / 2 * static_cast<size_t>(height) * 4 : 0;
}

// Multiplier of one coefficient, in 16.16 fixed point. Dividing by 8 * a(u) * a(v) builds the
// scaling that idct8 leaves out into the table. For q 1, u 0, v 1: p is 65536 / (8 * 1.38704),
// rounded to 5906; scaled is 16 * 4096 = 65536; the result is 5906. A q of 0 makes every
// multiplier but the DC's zero.
int32_t MAD_dequant(int q, int u, int v)
{
    if (u < 0 || u > 7 || v < 0 || v > 7)
        return 0;
    // The DC does not depend on q. One step is half a sample level, so the signed byte -128 to 127
    // spans the 7-bit range.
    if (u == 0 && v == 0)
        return 32768;
    auto a = [](int n) { return n == 0 ? 1.0 : std::sqrt(2.0) * std::cos(n * std::numbers::pi / 16.0); };
    int64_t p = std::llround(65536.0 / (8.0 * a(u) * a(v)));
    // u picks the matrix row here, although MAD_beginframe stores the result at 8 * v + u. The
    // matrix is not symmetric (26 at [0][4], 22 at [4][0]), so swapping u and v would change the
    // picture.
    int64_t scaled = static_cast<int64_t>(q) * INTRA[u][v] * 4096;
    return static_cast<int32_t>((p * scaled + 32768) >> 16);
}

int MAD_zigzag(int i) { return i >= 0 && i < 64 ? ZIGZAG[i] : 0; }

// Each output pointer may be null when that value is not wanted. The bits and the length leave out
// the sign bit.
int MAD_code(int i, uint32_t *bits, int *length, int *run, int *level)
{
    if (i < 0 || i >= MAD_CODES)
        return 0;
    if (bits)
        *bits = CODES[i].bits;
    if (length)
        *length = CODES[i].length;
    if (run)
        *run = CODES[i].run;
    if (level)
        *level = CODES[i].level;
    return 1;
}

// Transforms the columns into mid, then the rows of mid into samples. As mid is separate, the
// input is fully read before any sample is written.
void MAD_idct(const int64_t *coefficients, int64_t *samples)
{
    int64_t mid[64];
    for (int u = 0; u < 8; u++) {
        bool onlyFirst = true;
        for (int v = 1; v < 8 && onlyFirst; v++)
            onlyFirst = coefficients[8 * v + u] == 0;
        // A column with only its first coefficient comes out constant, just as idct8 would give
        // it.
        if (onlyFirst) {
            for (int v = 0; v < 8; v++)
                mid[8 * v + u] = coefficients[u];
        } else {
            idct8(coefficients + u, mid + u, 8);
        }
    }
    for (int y = 0; y < 8; y++)
        idct8(mid + 8 * y, samples + 8 * y, 1);
}

// Turns a 16.16 value into a 7-bit sample: the whole part, cut to a signed byte, is limited to
// -64..63 and moved up by 64. A whole part of 70 gives 127, and 0 gives 64.
int MAD_sample(int64_t value)
{
    int s = static_cast<int8_t>(static_cast<uint8_t>(static_cast<uint64_t>(value) >> 16));
    return std::clamp(s, -64, 63) + 64;
}

// Reads one block from the shared reader and dequantises it, so MAD_beginframe must have run. Each
// round moves pos on by at least one, which bounds the loop even on damaged data.
void MAD_readblock(int64_t *coef)
{
    std::fill(coef, coef + 64, 0);
    coef[0] = static_cast<int64_t>(static_cast<int8_t>(reader.bits(8))) * dequantTable[0];
    int pos = 0;
    for (;;) {
        int run, level;
        const Entry &e = first[reader.peek(9)];
        if (e.length == 0 && reader.peek(6) == 0) {
            // The six leading bits are known to be zero here, so the low 10 of the next 16 are
            // enough. Indices 0 to 15 hold no code, so the zeros read past the end of the data
            // stop the block.
            const Entry &l = second[reader.peek(16) & 1023];
            if (l.length == 0)
                return; // no such code (zeros past the end): the block ends
            reader.skip(l.length);
            run = l.run;
            level = reader.bits(1) ? -l.level : l.level;
        } else if (e.length == 0) {
            return;
        } else if (e.run == ENDBLOCK) {
            reader.skip(2);
            return;
        } else if (e.run == ESCAPE) {
            reader.skip(6);
            // Ten bits of two's complement, with the run after the level: 0x3FF is -1, 0x200 is
            // -512.
            level = static_cast<int>(reader.bits(10));
            if (level & 0x200)
                level -= 0x400;
            run = static_cast<int>(reader.bits(6));
        } else {
            reader.skip(e.length);
            run = e.run;
            level = reader.bits(1) ? -e.level : e.level;
        }
        // The run counts zeros before the coefficient. From position 0, the code 0101 (run 2,
        // level 1) leads to position 3, which ZIGZAG places at index 16.
        pos += run + 1;
        if (pos > 63)
            return; // past the block's last position: it ends
        int k = ZIGZAG[pos];
        coef[k] = static_cast<int64_t>(level) * dequantTable[k];
    }
}

// Prepares the shared state for one frame; the macroblocks must then be decoded in order. When the
// size is refused it returns 0 and the state of the previous frame stays. A size of zero or less
// reads as empty data.
int MAD_beginframe(const uint8_t *coded, int size, int predicted, int q, int width, int height)
{
    if (!tablesBuilt)
        buildTables();
    if (!MAD_checksize(width, height))
        return 0;
    reader.start(coded, size > 0 ? static_cast<size_t>(size) : 0);
    predictedFrame = predicted != 0;
    for (int v = 0; v < 8; v++)
        for (int u = 0; u < 8; u++)
            dequantTable[8 * v + u] = MAD_dequant(q, u, v);
    frameWidth = width;
    frameHeight = height;
    macroblock = 0;
    return 1;
}

// Decodes the next macroblock in row order. The position comes from the shared counter, not from
// the pointers, so the caller must pass output, and reference if any, at the first word of that
// same macroblock. Calls after the last one write nothing.
void MAD_decodemacroblock(const uint32_t *reference, uint32_t *output, int width)
{
    if (!frameWidth || !output)
        return;
    (void)width; // the frame's own width, given to MAD_beginframe, counts
    int rowWords = frameWidth / 2, across = frameWidth / 16;
    // At width 320 there are 20 macroblocks across, so number 21 lies at x 16, y 16.
    int mbx = macroblock % across * 16, mby = macroblock / across * 16;
    macroblock++;
    if (mby >= frameHeight)
        return;
    // Which blocks are predicted (bit 0 Y0 .. bit 5 Cr); motion follows a
    // header that predicts.
    unsigned predicted = 0;
    int mvx = 0, mvy = 0;
    if (predictedFrame) {
        bool predicting = true;
        // The header is 1 for all six blocks predicted, 01 and a 6-bit mask for a choice, 00 for
        // none. The two motion numbers follow in the first two cases, even when the mask is empty,
        // and must be read to keep the stream in step.
        if (reader.bits(1))
            predicted = 63;
        else if (reader.bits(1))
            predicted = reader.bits(6); // Cr, Cb, Y3, Y2, Y1, Y0
        else
            predicting = false;
        if (predicting) {
            mvx = shortCode();
            mvy = shortCode();
        }
    }
    // The reference area, moved and kept inside the frame.
    const uint32_t *refFrame = reference ? reference - (static_cast<std::ptrdiff_t>(mby) * rowWords + mbx / 2) : nullptr;
    // Limiting the corner keeps the whole 16 x 16 area readable: at width 320, mbx 304 and mvx 5
    // still give 304.
    int rx = std::clamp(mbx + mvx, 0, frameWidth - 16), ry = std::clamp(mby + mvy, 0, frameHeight - 16);

    // Every output word mixes luma and chroma from different blocks, so all six are gathered
    // before packing.
    int luma[16][16], cb[8][8], cr[8][8];
    int64_t samples[64];
    for (int b = 0; b < 6; b++) {
        bool predict = predicted >> b & 1;
        int ox = b < 4 ? (b & 1) * 8 : 0, oy = b < 4 ? (b >> 1) * 8 : 0;
        if (predict) {
            // One offset for the whole block. It is read even without a reference, where mid-level
            // 64 stands in for each sample.
            int c = shortCode();
            for (int j = 0; j < 8; j++)
                for (int i = 0; i < 8; i++) {
                    int ref = 64;
                    if (refFrame) {
                        if (b < 4) {
                            int px = rx + ox + i, py = ry + oy + j;
                            ref = lumaOf(refFrame[static_cast<std::ptrdiff_t>(py) * rowWords + px / 2], px & 1);
                        } else {
                            // Chroma has one sample per word and each of its rows is stored twice,
                            // hence the steps of one word and two rows. An odd rx loses its half:
                            // at 5, luma starts at pixel 5 and chroma at word 2.
                            uint32_t w = refFrame[static_cast<std::ptrdiff_t>(ry + 2 * j) * rowWords + rx / 2 + i];
                            ref = static_cast<int>(b == 4 ? w >> 8 & 0xFF : w & 0xFF);
                        }
                    }
                    // Centres the sum so that MAD_sample limits it to 0..127: reference 120 with
                    // offset 12 gives 68, cut to 63, then 127.
                    int s = MAD_sample(static_cast<int64_t>(ref + c - 64) * 65536);
                    if (b < 4)
                        luma[oy + j][ox + i] = s;
                    else
                        (b == 4 ? cb : cr)[j][i] = s;
                }
        } else {
            intraBlock(samples);
            for (int j = 0; j < 8; j++)
                for (int i = 0; i < 8; i++) {
                    int s = MAD_sample(samples[8 * j + i]);
                    if (b < 4)
                        luma[oy + j][ox + i] = s;
                    else
                        (b == 4 ? cb : cr)[j][i] = s;
                }
        }
    }
    // Packs left luma, right luma, Cb and Cr from the top byte down. Using j / 2 writes each
    // chroma row to two frame rows.
    for (int j = 0; j < 16; j++)
        for (int i = 0; i < 8; i++)
            output[static_cast<std::ptrdiff_t>(j) * rowWords + i] =
                static_cast<uint32_t>(luma[j][2 * i]) << 24 | static_cast<uint32_t>(luma[j][2 * i + 1]) << 16 |
                static_cast<uint32_t>(cb[j / 2][i]) << 8 | static_cast<uint32_t>(cr[j / 2][i]);
}

// Decodes a whole frame; output must have room for MAD_framebytes. Every tag but MAD_TAG_KEY is
// read as predicted, with or without a reference. The result is 1 once the frame could be begun,
// even if its data ran out early.
int MAD_decodeframe(const MadChunk *chunk, const uint32_t *reference, uint32_t *output)
{
    if (!chunk || !output || !chunk->coded)
        return 0;
    int w = chunk->width, h = chunk->height;
    bool predicted = chunk->tag != MAD_TAG_KEY;
    if (!MAD_beginframe(chunk->coded, chunk->codedBytes, predicted, chunk->q, w, h))
        return 0;
    int rowWords = w / 2;
    // This order must match the counter in MAD_decodemacroblock, row by row from the left.
    for (int y = 0; y < h; y += 16)
        for (int x = 0; x < w; x += 16) {
            std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(y) * rowWords + x / 2;
            MAD_decodemacroblock(predicted && reference ? reference + offset : nullptr, output + offset, w);
        }
    return 1;
}

// ---------------------------------------------------------------- colour

namespace {

// Channel terms of the 7-bit chroma samples, and the packing of channels
// for the depth they were built for.
int crRed[128], cbBlue[128], cbGreen[128], crGreen[128];
bool termsBuilt = false;
int tableDepth = 0;
uint32_t packRound[3][256], packTrunc[3][256]; // red, green, blue fields of a 15- or 16-bit pixel

// The middle of 0..127 is 63.5, so no chroma sample is exactly neutral: crRed is -1 at 63 and 1 at
// 64. At 127 it is 1.402 * 63.5, rounded to 89.
void buildTerms()
{
    for (int i = 0; i < 128; i++) {
        double c = i - 63.5;
        crRed[i] = static_cast<int>(std::nearbyint(1.402 * c));
        cbBlue[i] = static_cast<int>(std::nearbyint(1.772 * c));
        cbGreen[i] = static_cast<int>(std::nearbyint(-0.3441 * c));
        crGreen[i] = static_cast<int>(std::nearbyint(-0.7141 * c));
    }
    termsBuilt = true;
}

// Precomputes each 8-bit channel value shifted into its field, rounded and truncated. For 12 the
// five-bit fields are 2 and 1. The minimum stops 255 from rounding up to 32 and spilling into the
// next field.
void buildPacking(int depth)
{
    for (int c = 0; c < 256; c++) {
        uint32_t r5 = std::min((c + 4) >> 3, 31), t5 = static_cast<uint32_t>(c >> 3);
        uint32_t r6 = std::min((c + 2) >> 2, 63), t6 = static_cast<uint32_t>(c >> 2);
        if (depth == 16) {
            packRound[0][c] = r5 << 11, packTrunc[0][c] = t5 << 11;
            packRound[1][c] = r6 << 5, packTrunc[1][c] = t6 << 5;
        } else {
            packRound[0][c] = r5 << 10, packTrunc[0][c] = t5 << 10;
            packRound[1][c] = r5 << 5, packTrunc[1][c] = t5 << 5;
        }
        packRound[2][c] = r5, packTrunc[2][c] = t5;
    }
    tableDepth = depth;
}

// Widens a 7-bit level to 8 bits: 64 gives 129, 127 gives 255. The limits also keep the result a
// valid index for the packing tables.
int channel(int v) { return std::clamp(2 * v + 1, 0, 255); }

// cb and cr index tables of 128 entries, so callers mask them to 7 bits first.
void channels(int y, int cb, int cr, int *rgb)
{
    rgb[0] = channel(y + crRed[cr]);
    rgb[1] = channel(y + cbGreen[cb] + crGreen[cr]);
    rgb[2] = channel(y + cbBlue[cb]);
}

// A word's two pixels: the left rounded, the right truncated.
uint32_t pack16(int yl, int yr, int cb, int cr)
{
    int l[3], r[3];
    channels(yl, cb, cr, l);
    channels(yr, cb, cr, r);
    uint32_t left = packRound[0][l[0]] | packRound[1][l[1]] | packRound[2][l[2]];
    uint32_t right = packTrunc[0][r[0]] | packTrunc[1][r[1]] | packTrunc[2][r[2]];
    return left | right << 16;
}

uint32_t pack32(int y, int cb, int cr)
{
    int c[3];
    channels(y, cb, cr, c);
    return static_cast<uint32_t>(c[0]) << 16 | static_cast<uint32_t>(c[1]) << 8 | static_cast<uint32_t>(c[2]);
}

int sampleAt(uint32_t w, int shift) { return static_cast<int>(w >> shift & 0x7F); }

// Per-byte average (truncated) of two words.
uint32_t average(uint32_t a, uint32_t b) { return ((a >> 1) & 0x7F7F7F7Fu) + ((b >> 1) & 0x7F7F7F7Fu) + (a & b & 0x01010101u); }

// Copying bytes puts no alignment demand on p.
void store32(uint8_t *p, uint32_t v) { std::memcpy(p, &v, 4); }

// One frame row of words into the window row at dst: mode 0 as it is;
// modes 1..3 each pixel twice (3: the second of the pair the average with
// the next pixel).
void convertRow(const uint32_t *src, int words, uint8_t *dst, int depth, int mode)
{
    for (int i = 0; i < words; i++) {
        uint32_t w = src[i];
        int yl = sampleAt(w, 24), yr = sampleAt(w, 16), cb = sampleAt(w, 8), cr = sampleAt(w, 0);
        if (mode == 0) {
            if (depth == 32) {
                store32(dst + 8 * i, pack32(yl, cb, cr));
                store32(dst + 8 * i + 4, pack32(yr, cb, cr));
            } else {
                store32(dst + 4 * i, pack16(yl, yr, cb, cr));
            }
        } else if (mode == 3) {
            // The last word has no right neighbour and blends with itself.
            uint32_t next = i + 1 < words ? src[i + 1] : w;
            uint32_t between = average(w, next);
            // With lumas 40 and 50 and 60 as the next word's left, the four pixels get 40, 45, 50
            // and 55.
            int ym = (yl + yr) >> 1, yn = (yr + sampleAt(next, 24)) >> 1;
            store32(dst + 8 * i, pack16(yl, ym, cb, cr));
            store32(dst + 8 * i + 4, pack16(yr, yn, sampleAt(between, 8), sampleAt(between, 0)));
        } else {
            // Modes 1 and 2 look alike within a row; they differ in whether MAD_convertframe fills
            // the rows between.
            store32(dst + 8 * i, pack16(yl, yl, cb, cr));
            store32(dst + 8 * i + 4, pack16(yr, yr, cb, cr));
        }
    }
}

} // namespace

uint32_t MAD_rgb(int y, int cb, int cr)
{
    if (!termsBuilt)
        buildTerms();
    return pack32(y & 0x7F, cb & 0x7F, cr & 0x7F);
}

// Draws a frame into the current window, clipped to its rectangle. Returns -1 for an unknown mode,
// -2 for a depth the mode cannot use, and 0 otherwise, also when nothing was drawn. Modes 1 to 3
// double the size: mode 1 leaves every second window row untouched, 2 and 3 fill it with averaged
// rows.
int MAD_convertframe(int x, int y, const uint32_t *frame, int width, int height, int mode)
{
    if (mode < 0 || mode > 3)
        return -1;
    const WindowRec *w = WINDOW_current();
    int depth = w->bits;
    if (!(depth == 15 || depth == 16 || (depth == 32 && mode == 0)))
        return -2;
    if (!frame || !w->pixels || width < 2 || height < 1 || width > MAD_MAXSIZE || height > MAD_MAXSIZE)
        return 0;
    if (!termsBuilt)
        buildTerms();
    // The packing tables serve one depth at a time and are rebuilt when it changes.
    if (depth != 32 && depth != tableDepth)
        buildPacking(depth);
    // The scale: one frame word covers 2 * k window pixels across and k rows down.
    int k = mode == 0 ? 1 : 2;
    int rowWords = width / 2;
    // Pairs of 16-bit pixels land on 4-byte boundaries.
    x = (x & ~1) | static_cast<int>(reinterpret_cast<std::uintptr_t>(w->pixels) >> 1 & 1);
    // Whole words skipped at the left, whole rows at the top.
    long long left = x, top = y, firstWord = 0, firstRow = 0;
    // Rounds up, so drawing never starts left of the clip edge. With x0 0, k 2 and left -6, two
    // words are skipped and drawing starts at 2.
    if (left < w->x0) {
        firstWord = (w->x0 - left + 2 * k - 1) / (2 * k);
        left += firstWord * 2 * k;
    }
    if (top < w->y0) {
        firstRow = (w->y0 - top + k - 1) / k;
        top += firstRow * k;
    }
    if (firstWord >= rowWords || firstRow >= height || left >= w->x1 || top >= w->y1)
        return 0;
    x = static_cast<int>(left);
    y = static_cast<int>(top);
    // Only words and rows that fit completely are kept, so up to 2 * k - 1 pixels at the right
    // edge stay undrawn.
    int words = std::min(static_cast<int>(rowWords - firstWord), (w->x1 - x) / (2 * k));
    int rows = std::min(static_cast<int>(height - firstRow), (w->y1 - y) / k);
    if (words <= 1 || rows <= 0)
        return 0;
    int pixelBytes = depth == 32 ? 4 : 2;
    // Fetches the pixel pointer at each call, so the second pass uses the one the window has after
    // the release and restore below.
    auto rowAt = [&](int r) {
        return static_cast<uint8_t *>(WINDOW_current()->pixels) + static_cast<std::ptrdiff_t>(y + r) * w->pitch +
               static_cast<std::ptrdiff_t>(x) * pixelBytes;
    };
    const uint32_t *src = frame + static_cast<std::ptrdiff_t>(firstRow) * rowWords + firstWord;
    for (int r = 0; r < rows; r++)
        convertRow(src + static_cast<std::ptrdiff_t>(r) * rowWords, words, rowAt(k * r), depth, mode);
    if (mode < 2)
        return 0;
    if (static_cast<long long>(words) * 2 * k * rows * k > MAD_BIGAREA) {
        // A long draw lets go of a locked window between the passes.
        WindowState state;
        WINDOW_savestate(&state);
        WINDOW_release();
        WINDOW_restorestate(&state);
        // If the window has no pixels after being restored, the rows between stay undrawn.
        if (!WINDOW_current()->pixels)
            return 0;
    }
    // Large enough because words is at most width / 2 and width was checked against MAD_MAXSIZE.
    uint32_t between[MAD_MAXSIZE / 2];
    for (int r = 0; r < rows; r++) {
        const uint32_t *a = src + static_cast<std::ptrdiff_t>(r) * rowWords;
        // The test is against the frame's height, not the clipped rows, so the last visible row
        // still blends with its real neighbour. The frame's last row averages with itself and is
        // repeated.
        const uint32_t *b = firstRow + r + 1 < height ? a + rowWords : a;
        for (int i = 0; i < words; i++)
            between[i] = average(a[i], b[i]);
        convertRow(between, words, rowAt(2 * r + 1), depth, mode);
    }
    return 0;
}
