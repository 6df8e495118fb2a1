// Pixel formats and conversion: row converters, the step table, palette
// getters and the conversion of shapes and texel buffers.
#include "cmn/depthconv.h"

#include "cmn/abort.h"
#include "cmn/bytes.h"
#include "cmn/mem.h"
#include "cmn/palette.h"
#include "cmn/unpack.h"

#include <cstdio>
#include <cstring>

// Converts pixel rows, whole shapes, texel buffers and palettes between indexed, 15/16-bit, 24-bit
// and 32-bit formats. Each format belongs to one of eight classes, and kSteps names, for a source
// and target class, the next format on the way and the row converter that reaches it; the shape
// and texture loops repeat such steps until the target is reached. Steps from indexed pixels to
// colour read SHAPE_ARGBpalette or SHAPE_16palette, so these globals must be loaded before the
// converter runs. The palettes and the colour key are shared by all conversions, so two that need
// different colours must not be interleaved.
const uint32_t *SHAPE_ARGBpalette = PALETTE_system();
// Holds one of two layouts: 256 ARGB words, or 256 16-bit colours packed into the first 512 bytes,
// which pal16 reads. Loading one layout destroys the other, so the loader must match the converter
// that follows.
uint32_t SHAPE_16palette[256];
// Starts as the identity, so a conversion with the system palette keeps each index until a map is
// set.
uint8_t SHAPE_indexmap[256] = {
#define R16(n) n, n + 1, n + 2, n + 3, n + 4, n + 5, n + 6, n + 7, n + 8, n + 9, n + 10, n + 11, n + 12, n + 13, n + 14, n + 15
    R16(0), R16(16), R16(32), R16(48), R16(64), R16(80), R16(96), R16(112),
    R16(128), R16(144), R16(160), R16(176), R16(192), R16(208), R16(224), R16(240),
#undef R16
};

namespace {

// The 16-bit source value that c1555to8888, c565to8888 and c565to4444 turn into a fully zero
// pixel. It is compared with the raw source word, so its meaning depends on the source format.
uint16_t colourKey = 0;

using bytes::getLE16;
using bytes::getLE32;
inline void st16(uint8_t *p, uint32_t v) { bytes::putLE16(p, static_cast<uint16_t>(v)); }
inline void st32(uint8_t *p, uint32_t v) { bytes::putLE32(p, v); }

// Repeats the top bits in the freed low bits so that the full range is reached: 31 gives 248 | 7 =
// 255, 16 gives 132, and 0 stays 0.
inline uint32_t widen5(uint32_t c) { return (c << 3) | (c >> 2); }
// The same for six bits: 63 gives 252 | 3 = 255, 32 gives 130.
inline uint32_t widen6(uint32_t g) { return (g << 2) | (g >> 4); }

// The result is opaque for every input: 0xF800 becomes 0xFFFF0000, and 0 becomes opaque black.
// Callers that want a transparent value must test for it first.
inline uint32_t from565(uint32_t p)
{
    return 0xFF000000u | widen5((p >> 11) & 31) << 16 | widen6((p >> 5) & 63) << 8 | widen5(p & 31);
}
// Bit 15 decides between alpha 255 and 0; the colour is kept either way, so 0x7C00 becomes
// 0x00FF0000.
inline uint32_t from1555(uint32_t p)
{
    return ((p & 0x8000) ? 0xFF000000u : 0) | widen5((p >> 10) & 31) << 16 | widen5((p >> 5) & 31) << 8 |
           widen5(p & 31);
}

// Gives every converter the same signature, target, source and pixel count (not bytes), so that
// they fit into the step table.
#define ROW(name) void name(void *dstv, const void *srcv, int n)
#define ROWVARS                                                                                                    \
    auto *d = static_cast<uint8_t *>(dstv);                                                                        \
    const auto *s = static_cast<const uint8_t *>(srcv)

// An odd count rounds up to a whole byte: 5 pixels copy 3 bytes, including the unused high nibble
// of the last.
ROW(copy4)
{
    ROWVARS;
    std::memmove(d, s, static_cast<size_t>((n + 1) / 2));
}
ROW(copy8)
{
    ROWVARS;
    std::memmove(d, s, static_cast<size_t>(n));
}
ROW(copy16)
{
    ROWVARS;
    std::memmove(d, s, 2 * static_cast<size_t>(n));
}
ROW(copy24)
{
    ROWVARS;
    std::memmove(d, s, 3 * static_cast<size_t>(n));
}
ROW(copy32)
{
    ROWVARS;
    std::memmove(d, s, 4 * static_cast<size_t>(n));
}
// Even pixels go to the low nibble and odd ones to the high, so indices 3 and 10 pack to 0xA3.
// Only the low four bits of an index survive. With an odd count the last byte keeps its old high
// nibble, because each write merges with what is there.
ROW(pack8to4)
{
    ROWVARS;
    for (int x = 0; x < n; x++) {
        uint8_t &b = d[x / 2];
        b = (x & 1) ? static_cast<uint8_t>((b & 0x0F) | (s[x] << 4)) : static_cast<uint8_t>((b & 0xF0) | (s[x] & 0x0F));
    }
}
// Undoes pack8to4: 0xA3 gives 3, then 10. It runs forwards and the output grows, so the buffers
// must not overlap; the first write would already destroy the second pixel.
ROW(unpack4to8)
{
    ROWVARS;
    for (int x = 0; x < n; x++)
        d[x] = (x & 1) ? static_cast<uint8_t>(s[x / 2] >> 4) : static_cast<uint8_t>(s[x / 2] & 0x0F);
}
// Views the palette as packed 16-bit entries, so entry i lies at byte 2 * i and not in the i-th
// 32-bit word.
inline uint16_t pal16(unsigned i)
{
    return getLE16(reinterpret_cast<const uint8_t *>(SHAPE_16palette) + 2 * i);
}
ROW(pal4to16)
{
    ROWVARS;
    for (int x = 0; x < n; x++)
        st16(d + 2 * x, pal16((x & 1) ? s[x / 2] >> 4 : s[x / 2] & 0x0F));
}
ROW(pal8to16)
{
    ROWVARS;
    for (int x = 0; x < n; x++)
        st16(d + 2 * x, pal16(s[x]));
}
// Needs ARGB words in SHAPE_ARGBpalette, unlike the 16-bit converters above. The bytes go out
// blue, green, red and alpha is dropped.
ROW(pal8to24)
{
    ROWVARS;
    for (int x = 0; x < n; x++) {
        uint32_t c = SHAPE_ARGBpalette[s[x]];
        d[3 * x] = static_cast<uint8_t>(c);
        d[3 * x + 1] = static_cast<uint8_t>(c >> 8);
        d[3 * x + 2] = static_cast<uint8_t>(c >> 16);
    }
}
ROW(pal8to32)
{
    ROWVARS;
    for (int x = 0; x < n; x++)
        st32(d + 4 * x, SHAPE_ARGBpalette[s[x]]);
}
// Exchanges the two outer five-bit fields and leaves green in place: 0x001F becomes 0x7C00. Bit 15
// is cleared, so a caller that needs opaque 1555 must set it again. Each pixel is read before it
// is written, so it also works in place.
ROW(swap15)
{
    ROWVARS;
    for (int x = 0; x < n; x++) {
        uint32_t p = getLE16(s + 2 * x);
        st16(d + 2 * x, (p & 31) << 10 | (p & 0x3E0) | ((p >> 10) & 31));
    }
}
// Zero stays zero whatever top is, which keeps a transparent 565 pixel transparent. Green loses
// its lowest bit: 0x07E0 with top 0x8000 gives 0x83E0.
uint32_t to1555(uint32_t p, uint32_t top) { return p ? top | ((p >> 11) & 31) << 10 | ((p >> 6) & 31) << 5 | (p & 31) : 0; }
// The keyed form marks every non-zero pixel opaque with bit 15; the plain form below leaves that
// bit clear.
ROW(c565to1555k)
{
    ROWVARS;
    for (int x = 0; x < n; x++)
        st16(d + 2 * x, to1555(getLE16(s + 2 * x), 0x8000));
}
ROW(c565to1555p)
{
    ROWVARS;
    for (int x = 0; x < n; x++)
        st16(d + 2 * x, to1555(getLE16(s + 2 * x), 0));
}
// Green grows from five to six bits by repeating its top bit, so 31 becomes 63 and 16 becomes 33.
// Bit 15 is ignored.
ROW(c1555to565)
{
    ROWVARS;
    for (int x = 0; x < n; x++) {
        uint32_t p = getLE16(s + 2 * x), g = (p >> 5) & 31;
        st16(d + 2 * x, ((p >> 10) & 31) << 11 | g << 6 | (g >> 4) << 5 | (p & 31));
    }
}
// The inverse table is indexed by a 15-bit colour, so green is cut to five bits; white gives index
// 32767. Without the table each pixel costs a PALETTE_nearest call, which receives the full
// six-bit green.
ROW(c565to8)
{
    ROWVARS;
    const uint8_t *inverse = PALETTE_inverse();
    for (int x = 0; x < n; x++) {
        uint32_t p = getLE16(s + 2 * x);
        uint32_t r = (p >> 11) & 31, g = (p >> 6) & 31, b = p & 31;
        d[x] = inverse ? inverse[r << 10 | g << 5 | b] : static_cast<uint8_t>(PALETTE_nearest(nullptr, from565(p)));
    }
}
// The key test comes first, so a matching pixel becomes 0 even when its bit 15 is set.
ROW(c1555to8888)
{
    ROWVARS;
    for (int x = 0; x < n; x++) {
        uint32_t p = getLE16(s + 2 * x);
        st32(d + 4 * x, p == colourKey ? 0 : from1555(p));
    }
}
ROW(c565to8888)
{
    ROWVARS;
    for (int x = 0; x < n; x++) {
        uint32_t p = getLE16(s + 2 * x);
        st32(d + 4 * x, p == colourKey ? 0 : from565(p));
    }
}
// Tests for 0 and not for the colour key. Any other value gets full alpha, even with bit 15 clear,
// and each channel keeps its top four bits.
ROW(c1555to4444)
{
    ROWVARS;
    for (int x = 0; x < n; x++) {
        uint32_t p = getLE16(s + 2 * x);
        st16(d + 2 * x, p ? 0xF000 | ((p >> 11) & 15) << 8 | ((p >> 6) & 15) << 4 | ((p >> 1) & 15) : 0);
    }
}
// Unlike the 1555 form this one honours the colour key. Other pixels become opaque: 0xF800 gives
// 0xFF00.
ROW(c565to4444)
{
    ROWVARS;
    for (int x = 0; x < n; x++) {
        uint32_t p = getLE16(s + 2 * x);
        st16(d + 2 * x, p == colourKey ? 0 : 0xF000 | ((p >> 12) & 15) << 8 | ((p >> 7) & 15) << 4 | ((p >> 1) & 15));
    }
}
ROW(c565to888)
{
    ROWVARS;
    for (int x = 0; x < n; x++) {
        uint32_t c = from565(getLE16(s + 2 * x));
        d[3 * x] = static_cast<uint8_t>(c);
        d[3 * x + 1] = static_cast<uint8_t>(c >> 8);
        d[3 * x + 2] = static_cast<uint8_t>(c >> 16);
    }
}
// Pixel x fills bytes 4x to 4x + 3, while the pixels still to be read end at byte 3x - 1. Going
// forwards in one buffer would overwrite the next source pixel.
ROW(c888to8888)
{
    ROWVARS;
    for (int x = n; x-- > 0;) // backwards: safe in place
        st32(d + 4 * x, 0xFF000000u | static_cast<uint32_t>(s[3 * x + 2]) << 16 |
                            static_cast<uint32_t>(s[3 * x + 1]) << 8 | s[3 * x]);
}
ROW(c8888to888)
{
    ROWVARS;
    for (int x = 0; x < n; x++) {
        uint32_t c = getLE32(s + 4 * x);
        d[3 * x] = static_cast<uint8_t>(c);
        d[3 * x + 1] = static_cast<uint8_t>(c >> 8);
        d[3 * x + 2] = static_cast<uint8_t>(c >> 16);
    }
}
// In the keyed form 0 stands for transparent. Alpha below 0x40 gives 0, and a visible colour that
// would come out as 0 is nudged to 1, the darkest blue: 0xFF000000 becomes 1, 0x3FFFFFFF becomes
// 0.
ROW(c8888to565k)
{
    ROWVARS;
    for (int x = 0; x < n; x++) {
        uint32_t c = getLE32(s + 4 * x);
        uint32_t p = (c >> 24) < 0x40 ? 0 : ARGB_to565(c);
        st16(d + 2 * x, (c >> 24) >= 0x40 && p == 0 ? 1 : p);
    }
}
// No threshold and no nudge: only alpha 0 forces the result to 0, and opaque black also becomes 0.
ROW(c8888to565p)
{
    ROWVARS;
    for (int x = 0; x < n; x++)
        st16(d + 2 * x, ARGB_to565(getLE32(s + 4 * x)));
}
// Needs no nudge for black, because ARGB_to1555 sets bit 15 for visible pixels: opaque black is
// 0x8000, distinct from the transparent 0.
ROW(c8888to1555k)
{
    ROWVARS;
    for (int x = 0; x < n; x++) {
        uint32_t c = getLE32(s + 4 * x);
        st16(d + 2 * x, (c >> 24) < 0x40 ? 0 : ARGB_to1555(c));
    }
}
ROW(c8888to1555p)
{
    ROWVARS;
    for (int x = 0; x < n; x++)
        st16(d + 2 * x, ARGB_to1555(getLE32(s + 4 * x)));
}
// Keeps the top four bits of each channel, without rounding or a key: 0x80FF4020 becomes 0x8F42.
ROW(c8888to4444)
{
    ROWVARS;
    for (int x = 0; x < n; x++) {
        uint32_t c = getLE32(s + 4 * x);
        st16(d + 2 * x, (c >> 28) << 12 | ((c >> 20) & 15) << 8 | ((c >> 12) & 15) << 4 | ((c >> 4) & 15));
    }
}
// Multiplying by 17 repeats the nibble, so 15 becomes 255 and 8 becomes 136. Runs backwards
// because the output is twice as wide, which lets it work in place.
ROW(c4444to8888)
{
    ROWVARS;
    for (int x = n; x-- > 0;) {
        uint32_t p = getLE16(s + 2 * x);
        st32(d + 4 * x, ((p >> 12) & 15) * 17 << 24 | ((p >> 8) & 15) * 17 << 16 | ((p >> 4) & 15) * 17 << 8 |
                            (p & 15) * 17);
    }
}
#undef ROW
#undef ROWVARS

// One table cell. next is the type produced by this step, which need not be of the target class:
// from 24-bit to 4-bit the route is 0x7D, 0x78, 0x7B, 0x7A. The longest routes take four steps.
// next must match what both converters write, since the loops size their buffers from it.
struct Step {
    uint8_t next;
    SHAPE_rowconverter keyed, plain;
};
// For steps where the keyed and plain conversions do not differ.
#define S(t, c) {t, c, c}
// For steps that treat transparency differently in keyed and plain mode.
#define K(t, k, p) {t, k, p}
// [source class][target class]: the result type of one step and its converter.
const Step kSteps[8][8] = {
    {S(0x7A, copy4), S(0x7B, unpack4to8), S(0x7E, pal4to16), S(0x78, pal4to16), S(0x7B, unpack4to8),
     S(0x7B, unpack4to8), S(0x7B, unpack4to8), S(0x7E, pal4to16)},
    {S(0x7A, pack8to4), S(0x7B, copy8), S(0x7E, pal8to16), S(0x78, pal8to16), S(0x7F, pal8to24), S(0x7D, pal8to32),
     S(0x6D, pal8to16), S(0x7E, pal8to16)},
    {S(0x78, c1555to565), S(0x78, c1555to565), S(0x7E, copy16), S(0x78, c1555to565), S(0x78, c1555to565),
     S(0x7D, c1555to8888), S(0x6D, c1555to4444), S(0x42, swap15)},
    {S(0x7B, c565to8), S(0x7B, c565to8), K(0x7E, c565to1555k, c565to1555p), S(0x78, copy16), S(0x7F, c565to888),
     S(0x7D, c565to8888), S(0x6D, c565to4444), K(0x7E, c565to1555k, c565to1555p)},
    {S(0x7D, c888to8888), S(0x7D, c888to8888), S(0x7D, c888to8888), S(0x7D, c888to8888), S(0x7F, copy24),
     S(0x7D, c888to8888), S(0x7D, c888to8888), S(0x7D, c888to8888)},
    {K(0x78, c8888to565k, c8888to565p), K(0x78, c8888to565k, c8888to565p), K(0x7E, c8888to1555k, c8888to1555p),
     K(0x78, c8888to565k, c8888to565p), S(0x7F, c8888to888), S(0x7D, copy32), S(0x6D, c8888to4444),
     K(0x7E, c8888to1555k, c8888to1555p)},
    {S(0x7D, c4444to8888), S(0x7D, c4444to8888), S(0x7D, c4444to8888), S(0x7D, c4444to8888), S(0x7D, c4444to8888),
     S(0x7D, c4444to8888), S(0x6D, copy16), S(0x7D, c4444to8888)},
    {S(0x7E, swap15), S(0x7E, swap15), S(0x7E, swap15), S(0x7E, swap15), S(0x7E, swap15), S(0x7E, swap15),
     S(0x7E, swap15), S(0x42, copy16)},
};
#undef S
#undef K

// Rounds 15 bits up to 16 and the row up to a whole byte: 3 pixels of 15 bits take 6 bytes, 5
// pixels of 4 bits take 3. The product is formed in 64 bits so that it cannot overflow before the
// division.
int rowBytesFor(int bits, int width) { return static_cast<int>(((static_cast<long long>((bits + 1) & ~1)) * width + 7) / 8); }

// Writes the 16-bit form of the ARGB palette at argb into SHAPE_16palette
// for a result type of next (nothing for results above 16 bits).
void make16palette(const uint32_t *argb, int next, int keyed)
{
    SHAPE_rowconverter conv = nullptr;
    int bits = SHAPE_typebits(next);
    // Tested ahead of the bit counts so that 4444 gets its own converter rather than one chosen by
    // depth.
    if (next == 0x6D)
        conv = c8888to4444;
    else if (bits == 15)
        conv = keyed ? c8888to1555k : c8888to1555p;
    else if (bits == 16)
        conv = keyed ? c8888to565k : c8888to565p;
    if (!conv)
        return;
    // argb may be SHAPE_16palette itself, the table about to be rewritten, so the colours are read
    // from a copy.
    uint32_t copy[256];
    std::memcpy(copy, argb, sizeof copy);
    conv(SHAPE_16palette, copy, 256);
}

// The palette entries as ARGB into buffer (256 entries, those past the
// palette's count 0).
void argbFromPalette(const ShapePalette *pal, uint32_t *buffer)
{
    // The entries follow directly after the palette header. The count is clamped to 0..256, so a
    // bad count cannot overrun the 256-entry buffer.
    const auto *e = reinterpret_cast<const uint8_t *>(pal) + sizeof(ShapePalette);
    int count = pal->count < 0 ? 0 : pal->count > 256 ? 256 : pal->count;
    std::memset(buffer, 0, 256 * 4);
    switch (pal->type) {
    // Six-bit components in red, green, blue order, scaled with rounding: 63 gives 255, 32 gives
    // (8160 + 32) / 63 = 130.
    case 0x22:
        for (int i = 0; i < count; i++) {
            uint32_t c = 0xFF000000u;
            for (int k = 0; k < 3; k++)
                c |= ((e[3 * i + k] & 63u) * 255 + 32) / 63 << (16 - 8 * k);
            buffer[i] = c;
        }
        // This palette type has no alpha of its own, so index 255 serves as the transparent one;
        // its colour bits are kept.
        buffer[255] &= 0x00FFFFFF;
        break;
    case 0x24:
        for (int i = 0; i < count; i++)
            buffer[i] = 0xFF000000u | static_cast<uint32_t>(e[3 * i]) << 16 | static_cast<uint32_t>(e[3 * i + 1]) << 8 |
                        e[3 * i + 2];
        buffer[255] &= 0x00FFFFFF;
        break;
    case 0x23: {
        // The entries carry no alpha: after the swap they are opaque 1555.
        uint16_t tmp[256];
        swap15(tmp, e, count);
        for (int i = 0; i < count; i++)
            tmp[i] |= 0x8000;
        c1555to8888(buffer, tmp, count);
        break;
    }
    // Goes through the keyed row converter, so an entry equal to the current colour key becomes 0.
    // The result thus depends on SHAPE_setcolourkey.
    case 0x29:
        c565to8888(buffer, e, count);
        break;
    case 0x2A:
        std::memcpy(buffer, e, 4 * static_cast<size_t>(count));
        break;
    // The low half holds a 565 colour and the top byte its alpha, which replaces the opaque alpha
    // from from565. The colour key plays no part here.
    case 0x2C:
        for (int i = 0; i < count; i++) {
            uint32_t w = getLE32(e + 4 * i);
            buffer[i] = (from565(w & 0xFFFF) & 0x00FFFFFF) | (w & 0xFF000000u);
        }
        break;
    case 0x2D:
        c1555to8888(buffer, e, count);
        break;
    case 0x2E:
        for (int i = 0; i < count; i++) {
            uint32_t w = getLE32(e + 4 * i);
            buffer[i] = (from1555(w & 0xFFFF) & 0x00FFFFFF) | (w & 0xFF000000u);
        }
        break;
    default:
        ABORT_callback("getclutptr - UNSUPPORTED CLUT TYPE 0x%x\n", pal->type);
        break;
    }
}

ShapeHeader *allocStep(int fromBits, int toBits, int type, int width, int height, uint32_t position)
{
    // The block is a 16-byte header, the rows, and a 4-byte tail mark that SHAPE_converttype
    // checks after writing the pixels. The size is summed in 64 bits and refused above the int
    // range that MEM_alloc takes.
    long long row = rowBytesFor(toBits, width);
    long long size = 16 + row * height + 4;
    if (size > 0x7FFFFFFF)
        return nullptr;
    char tag[32];
    std::snprintf(tag, sizeof tag, "%dto%d", fromBits, toBits);
    auto *r = static_cast<ShapeHeader *>(MEM_alloc(tag, static_cast<int>(size), 0));
    if (!r)
        return nullptr;
    // Clears the header only; the pixels stay unset until the converter fills them.
    std::memset(r, 0, 16);
    r->type = static_cast<uint8_t>(type);
    r->width = static_cast<int16_t>(width);
    r->height = static_cast<int16_t>(height);
    // Drops the top four bits of each 16-bit half of the position word.
    r->position = position & 0x0FFF0FFFu;
    std::memcpy(reinterpret_cast<uint8_t *>(r) + size - 4, "CSHP", 4);
    return r;
}

} // namespace

// ---------------------------------------------------------------- classes

int SHAPE_typeclass(int type)
{
    // Several type codes share one pixel layout and fall into one class. The class numbers are the
    // row and column indices of kSteps, so the two must change together. Unknown codes give -1,
    // which callers must test before indexing.
    switch (type) {
    case 0x7A:
    case 0x01:
    case 0x18:
    case 0x40:
    case 0x58:
        return 0;
    case 0x7B:
    case 0x02:
    case 0x19:
    case 0x41:
    case 0x59:
        return 1;
    case 0x7E:
    case 0x03:
    case 0x15:
    case 0x5A:
        return 2;
    case 0x78:
    case 0x04:
    case 0x14:
    case 0x5B:
        return 3;
    case 0x7F:
    case 0x05:
    case 0x16:
    case 0x43:
    case 0x5D:
        return 4;
    case 0x7D:
    case 0x5E:
        return 5;
    case 0x6D:
    case 0x5C:
        return 6;
    case 0x42:
        return 7;
    default:
        return -1;
    }
}

// Gives the one type code per class that the step table produces; 0 for a class out of range.
int SHAPE_classtype(int cls)
{
    static const uint8_t types[8] = {0x7A, 0x7B, 0x7E, 0x78, 0x7F, 0x7D, 0x6D, 0x42};
    return cls >= 0 && cls < 8 ? types[cls] : 0;
}

int TEXTURE_bits(int id)
{
    static const int8_t bits[18] = {0, 4, 8, 16, 16, 24, 32, 16, 8, 16, 16, 15, 4, 8, 0, 0, 0, 0};
    return id >= 0 && id < 18 ? bits[id] : 0;
}

// Ids without a class give -1 and cannot be stepped. Two ids share class 2, so class and id are
// not one to one.
int TEXTURE_class(int id)
{
    static const int8_t cls[18] = {-1, 0, 1, 2, 3, 4, 5, 6, -1, -1, -1, 2, -1, -1, -1, -1, -1, -1};
    return id >= 0 && id < 18 ? cls[id] : -1;
}

// Class 7 has no texture id and gives 0, which TEXTURE_converttype treats as no route.
int TEXTURE_ofclass(int cls) { return cls >= 0 && cls <= 6 ? cls + 1 : 0; }

// Maps a palette format to the texture format with the same entry layout, so that a palette can be
// converted as if it were a row of texels. 0 means there is none.
int TEXTURE_ofclut(int clut)
{
    static const int8_t ids[9] = {0, TEXTURE_RGB_555, TEXTURE_RGB_565, TEXTURE_RGB_888, TEXTURE_ARGB_8888,
                                  TEXTURE_ARGB_4444, TEXTURE_ARGB_1555, 0, 0};
    return clut >= 0 && clut < 9 ? ids[clut] : 0;
}

SHAPE_rowconverter SHAPE_conversionstep(int s, int t, int keyed, int *next)
{
    if (s < 0 || s > 7 || t < 0 || t > 7) {
        if (next)
            *next = 0;
        return nullptr;
    }
    const Step &step = kSteps[s][t];
    if (next)
        *next = step.next;
    return keyed ? step.keyed : step.plain;
}

// Only alpha 0 is special and gives 0; any other alpha is ignored and the low bits are cut off,
// not rounded.
uint16_t ARGB_to565(uint32_t c)
{
    if (!(c >> 24))
        return 0;
    return static_cast<uint16_t>(((c >> 19) & 31) << 11 | ((c >> 10) & 63) << 5 | ((c >> 3) & 31));
}

uint16_t ARGB_to1555(uint32_t c)
{
    if (!(c >> 24))
        return 0;
    return static_cast<uint16_t>(0x8000 | ((c >> 19) & 31) << 10 | ((c >> 11) & 31) << 5 | ((c >> 3) & 31));
}

// Puts the 565 colour in the low half and keeps alpha in the top byte: 0x80FF0000 becomes
// 0x8000F800.
uint32_t ARGB_to565a(uint32_t c) { return ARGB_to565(c) | (c & 0xFF000000u); }

// ---------------------------------------------------------------- palettes

void SHAPE_setindexmap(const uint8_t *map)
{
    if (map)
        std::memcpy(SHAPE_indexmap, map, 256);
}

void SHAPE_setindexmaprange(int first, int count, const uint8_t *map)
{
    // Entries that fall outside the table are skipped without shifting the rest: with first = -2,
    // map[2] lands in entry 0. A null map changes nothing.
    for (int i = 0; i < count && map; i++)
        if (first + i >= 0 && first + i < 256)
            SHAPE_indexmap[first + i] = map[i];
}

void SHAPE_setcolourkey(uint16_t key) { colourKey = key; }
uint16_t SHAPE_colourkey() { return colourKey; }

// buffer must hold 256 entries, but it is left untouched without a palette, so callers must use
// the returned pointer.
const uint32_t *PALETTE_argbof(const ShapePalette *palette, uint32_t *buffer)
{
    if (!palette)
        return PALETTE_system();
    argbFromPalette(palette, buffer);
    return buffer;
}

const uint32_t *getclutptr(const ShapeHeader *shape, uint32_t *buffer)
{
    return PALETTE_argbof(SHAPE_clut(shape), buffer);
}

const uint16_t *getclut16ptr(const ShapeHeader *shape, uint16_t *buffer)
{
    const ShapePalette *pal = SHAPE_clut(shape);
    buffer[255] = 0;
    uint32_t argb[256];
    if (!pal) {
        // The keyed converter keeps visible black at 1, so that 0 can mean transparent in the
        // result.
        c8888to565k(buffer, PALETTE_system(), 256);
        return buffer;
    }
    const auto *e = reinterpret_cast<const uint8_t *>(pal) + sizeof(ShapePalette);
    int count = pal->count < 0 ? 0 : pal->count > 256 ? 256 : pal->count;
    std::memset(buffer, 0, 2 * 256);
    switch (pal->type) {
    case 0x29:
        std::memcpy(buffer, e, 2 * static_cast<size_t>(count));
        break;
    // Takes the low half of each 32-bit entry and drops the alpha byte.
    case 0x2C:
        for (int i = 0; i < count; i++)
            buffer[i] = getLE16(e + 4 * i);
        break;
    case 0x2D:
        c1555to565(buffer, e, count);
        break;
    // The first pass brings red and blue into 1555 order, the second widens green; both are safe
    // in one buffer since the entry size stays the same.
    case 0x23:
        swap15(buffer, e, count);
        c1555to565(buffer, buffer, count);
        break;
    case 0x2E:
        for (int i = 0; i < count; i++)
            buffer[i] = getLE16(e + 4 * i);
        c1555to565(buffer, buffer, count);
        break;
    // These types go through ARGB, so that transparent entries, such as index 255 of the first
    // two, become 0 and visible black becomes 1.
    case 0x22:
    case 0x24:
    case 0x2A:
        argbFromPalette(pal, argb);
        c8888to565k(buffer, argb, count);
        break;
    default:
        ABORT_callback("getclut16ptr - UNSUPPORTED CLUT TYPE 0x%x\n", pal->type);
        break;
    }
    return buffer;
}

const uint32_t *getclut16aptr(const ShapeHeader *shape, uint32_t *buffer)
{
    const ShapePalette *pal = SHAPE_clut(shape);
    buffer[255] = 0;
    uint32_t argb[256];
    const uint32_t *from = PALETTE_system();
    if (pal) {
        if (!SHAPE_ispalette(pal->type)) {
            ABORT_callback("getclut16aptr - UNSUPPORTED CLUT TYPE 0x%x\n", pal->type);
            return buffer;
        }
        // These entries are already 565 with alpha in the top byte, the format this function
        // returns, so they are copied unchanged.
        if (pal->type == 0x2C) {
            int count = pal->count < 0 ? 0 : pal->count > 256 ? 256 : pal->count;
            std::memset(buffer, 0, 4 * 256);
            std::memcpy(buffer, reinterpret_cast<const uint8_t *>(pal) + sizeof(ShapePalette), 4 * static_cast<size_t>(count));
            return buffer;
        }
        argbFromPalette(pal, argb);
        from = argb;
    }
    for (int i = 0; i < 256; i++)
        buffer[i] = ARGB_to565a(from[i]);
    return buffer;
}

// ---------------------------------------------------------------- conversion

SHAPE_rowconverter SHAPE_onestepconverter(const ShapeHeader *shape, int target, int keyed)
{
    // Returns a converter only when a single step yields exactly the target type; otherwise null,
    // and SHAPE_converttype has to be used.
    int s = SHAPE_typeclass(shape->type), t = SHAPE_typeclass(target);
    if (s < 0 || t < 0)
        return nullptr;
    const Step &step = kSteps[s][t];
    if (step.next != target)
        return nullptr;
    // Loads the global palettes for the caller, who must run the converter before another
    // conversion replaces them. For results above 16 bits make16palette does nothing, so the ARGB
    // words stay in place.
    if (SHAPE_bits(shape) <= 8 && SHAPE_typebits(target) > 8) {
        const uint32_t *argb = getclutptr(shape, SHAPE_16palette);
        SHAPE_ARGBpalette = argb;
        make16palette(argb, target, keyed);
    }
    return keyed ? step.keyed : step.plain;
}

ShapeHeader *SHAPE_converttype(const ShapeHeader *shape, int target, int useSystemPalette, int keyed)
{
    if (!shape)
        return nullptr;
    // Taken from the source shape at the start, because the intermediate shapes are built without
    // a palette.
    const ShapePalette *palette = SHAPE_clut(shape);
    ShapeHeader *temp = nullptr; // owned by this call
    const ShapeHeader *r = shape;
    int type = shape->type;
    if ((type & SHAPE_PACKED) || (type >= 0x60 && type <= 0x62)) {
        temp = SHAPE_unpack(const_cast<ShapeHeader *>(shape));
        if (!temp)
            return nullptr;
        // When the unpacker hands back the same shape, it still belongs to the caller and must not
        // be freed here.
        if (temp == shape)
            temp = nullptr;
        else
            r = temp;
    }
    // Each round looks up the route again from the current type. At least one step runs, so a
    // successful call returns a new shape for the caller to free, even when the type was already
    // the target.
    for (int step = 0; step < 10; step++) {
        int s = SHAPE_typeclass(r->type), t = SHAPE_typeclass(target);
        int next = s >= 0 && t >= 0 ? kSteps[s][t].next : 0;
        if (!next) {
            ABORT_callback("SHAPE_converttype - UNABLE TO CONVERT TO TARGET SHAPE TYPE.\nInitial shape type ($%02x). "
                           "Target shape type ($%02x)\n",
                           shape->type, target);
            MEM_free(temp);
            return nullptr;
        }
        SHAPE_rowconverter conv = keyed ? kSteps[s][t].keyed : kSteps[s][t].plain;
        int fromBits = SHAPE_bits(r), toBits = SHAPE_typebits(next);
        if (fromBits <= 8 && toBits > 8) {
            const uint32_t *argb;
            if (step == 0 && useSystemPalette) {
                // The index map picks the system colour shown for each index: if entry 5 holds 9,
                // index 5 takes system colour 9.
                for (int i = 0; i < 256; i++)
                    SHAPE_16palette[i] = PALETTE_system()[SHAPE_indexmap[i]];
                argb = SHAPE_16palette;
            } else {
                argb = PALETTE_argbof(palette, SHAPE_16palette);
            }
            // The ARGB pointer is set first, then the same colours are packed to 16 bits if the
            // step needs that. A 32-bit step reads through the pointer, a 16-bit step through
            // SHAPE_16palette.
            SHAPE_ARGBpalette = argb;
            make16palette(argb, next, keyed);
        }
        ShapeHeader *result = allocStep(fromBits, toBits, next, r->width, r->height, r->position);
        if (!result) {
            MEM_free(temp);
            return nullptr;
        }
        // The source pitch comes from the shape and may differ from the tightly packed rows of the
        // result, so the two are stepped separately.
        int srcPitch = SHAPE_pitch(r), dstPitch = rowBytesFor(toBits, r->width);
        const uint8_t *src = SHAPE_pixels(r);
        uint8_t *dst = SHAPE_pixels(result);
        for (int y = 0; y < r->height; y++)
            conv(dst + static_cast<size_t>(y) * dstPitch, src + static_cast<size_t>(y) * srcPitch, r->width);
        // The mark allocStep put behind the last row; if it changed, a converter wrote past the
        // pixels.
        const uint8_t *sentinel = dst + static_cast<size_t>(r->height) * dstPitch;
        if (std::memcmp(sentinel, "CSHP", 4) != 0)
            ABORT_callback("convshp - SENTINAL CORRUPTED. %dx%dx%d->%dx%dx%d\n", r->width, r->height, fromBits,
                           r->width, r->height, toBits);
        // The previous intermediate is no longer needed once its pixels are converted; the new
        // result takes over as the one block this call owns.
        MEM_free(temp);
        temp = result;
        r = result;
        if (next == target)
            break;
    }
    return temp;
}

// Uses the shape's own palette, or the system palette if it has none, and the keyed converters.
ShapeHeader *SHAPE_convert(const ShapeHeader *shape, int target) { return SHAPE_converttype(shape, target, 0, 1); }

ShapeHeader *SHAPE_converttodepth(const ShapeHeader *shape, int depth)
{
    return SHAPE_convert(shape, SHAPE_typeforbits(depth));
}

int TEXTURE_converttype(int sourceId, int sourceClut, int targetId, int targetClut, const void *sourceTexels,
                        void *targetTexels, const void *sourcePalette, void *targetPalette, int count)
{
    if (sourceId > 13 || targetId > 13) {
        ABORT_callback("TEXTURE_converttype - Texture type %d is not supported\n",
                       sourceId > targetId ? sourceId : targetId);
        return 0;
    }
    if (sourceClut > 8 || targetClut > 8) {
        ABORT_callback("TEXTURE_converttype - Clut type %d is not supported\n",
                       sourceClut > targetClut ? sourceClut : targetClut);
        return 0;
    }
    // count is in texels: the whole buffer is treated as one row, so 4-bit texels are packed
    // without padding between lines.
    if (count <= 0 || !sourceTexels || !targetTexels)
        return 0;
    // 16 entries for a 4-bit source, 256 for an 8-bit one.
    int paletteEntries = 1 << (TEXTURE_bits(sourceId) < 16 ? TEXTURE_bits(sourceId) : 0);
    void *unpacked = nullptr;
    const void *src = sourceTexels;
    int id = sourceId;
    if (id == TEXTURE_DXT1 || id == TEXTURE_DXT3) {
        // The input bound is 8 bytes plus half a byte per texel for the first format and one byte
        // for the second: 1024 texels give 520 or 1032.
        size_t avail = 8 + static_cast<size_t>(count) * (id == TEXTURE_DXT1 ? 1 : 2) / 2;
        size_t size = UNPACK_unpacksize(sourceTexels, avail);
        // The unpacked data are read as 565, so two bytes per texel must be there; the upper limit
        // keeps the size within int.
        if (size < 2 * static_cast<size_t>(count) || size > 0x7FFFFFFF)
            return 0;
        unpacked = MEM_alloc("TEXto565", static_cast<int>(size), 0);
        if (!unpacked || UNPACK_unpack(sourceTexels, avail, unpacked, size) != size) {
            MEM_free(unpacked);
            return 0;
        }
        src = unpacked;
        id = TEXTURE_RGB_565;
    }
    // Holds the intermediate buffer owned by this call; the caller's source and target never enter
    // it, so freeing it cannot touch them.
    void *temp = unpacked;
    int ok = 0;
    for (int step = 0; step < 10; step++) {
        int s = TEXTURE_class(id), t = TEXTURE_class(targetId);
        int nextType = s >= 0 && t >= 0 ? kSteps[s][t].next : 0;
        int nextId = TEXTURE_ofclass(SHAPE_typeclass(nextType));
        if (!nextId) {
            ABORT_callback("TEXTURE_converttype - UNABLE TO CONVERT TO TARGET TEXTURE TYPE.\nInitial texture type "
                           "($%02x). Target texture type ($%02x)\n",
                           sourceId, targetId);
            break;
        }
        SHAPE_rowconverter conv = kSteps[s][t].keyed;
        int fromBits = TEXTURE_bits(id), toBits = TEXTURE_bits(nextId);
        if (fromBits <= 8 && toBits > 8) {
            // The step reads the source palette in its result's format.
            uint32_t converted[256] = {};
            int palId = TEXTURE_ofclut(sourceClut);
            // Steps to 24 or 32 bits look colours up as ARGB, while 16-bit steps need the palette
            // in exactly the format of their result.
            int want = toBits > 16 ? TEXTURE_ARGB_8888 : nextId;
            // The inner call gets no palettes and clut 0, so it cannot recurse further. Without a
            // source palette or a known format the table stays zero and every index becomes 0.
            if (sourcePalette && palId &&
                !TEXTURE_converttype(palId, 0, want, 0, sourcePalette, converted, nullptr, nullptr, paletteEntries))
                break;
            std::memcpy(SHAPE_16palette, converted, sizeof converted);
            SHAPE_ARGBpalette = SHAPE_16palette;
        }
        // Compared by class and not by id, because a target id may share its class with another.
        // The last step writes straight into the caller's buffer.
        bool last = SHAPE_typeclass(nextType) == t;
        void *out = targetTexels;
        if (!last) {
            char tag[32];
            std::snprintf(tag, sizeof tag, "%dto%d", fromBits, toBits);
            out = MEM_alloc(tag, rowBytesFor(toBits, count), 0);
            if (!out)
                break;
        }
        conv(out, src, count);
        // Freed only after conv, since src still pointed into it.
        MEM_free(temp);
        temp = last ? nullptr : out;
        src = out;
        id = nextId;
        if (last) {
            ok = 1;
            break;
        }
    }
    MEM_free(temp);
    // An indexed result is of use only with its colours, so the palette is converted too, when
    // both sides supply one in a known format. A failure there fails the whole call, although the
    // texels are already written.
    if (ok && TEXTURE_bits(targetId) <= 8 && sourceClut && targetClut && sourcePalette && targetPalette &&
        TEXTURE_ofclut(sourceClut) && TEXTURE_ofclut(targetClut))
        ok = TEXTURE_converttype(TEXTURE_ofclut(sourceClut), 0, TEXTURE_ofclut(targetClut), 0, sourcePalette,
                                 targetPalette, nullptr, nullptr, paletteEntries);
    return ok;
}
