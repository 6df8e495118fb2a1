// Software span rasterisers: span loops by window depth, texel format and
// mode, the bilinear kernel and the edge clippers of textured polygons.
#include "render/span.h"

#include "cmn/abort.h"
#include "cmn/math.h"
#include "cmn/window.h"

#include <cstring>

// Fills horizontal runs of textured pixels and clips polygon vertex lists to the current window.
// The clippers trim vertices and their texture coordinates together, one side of the clip
// rectangle per call, into static buffers. For drawing, a function from SPAN_table takes a start
// (u, v), a destination and a pixel count, and reads the texture, steps and lookup tables from
// SPAN_state, which must therefore be filled in first. Most spans walk texels with a Stepper and
// let a mode type or template flag decide what is stored, while the bilinear span mixes four
// texels per pixel. The shared state and buffers allow only one polygon to be processed at a time.
SpanState SPAN_state;

namespace {

// Copying through memcpy allows any address and avoids aliasing trouble with the byte pointers the
// spans carry.
uint16_t load16(const uint8_t *p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

void store16(uint8_t *p, uint16_t v) { std::memcpy(p, &v, 2); }

// Walks the texels of a span: the address of the current texel, moved per
// pixel by a whole-texel step worked out once per span, plus one texel when
// the fraction of u carries and one row when the fraction of v carries.
struct Stepper {
    const uint8_t *p;
    uint32_t uf, vf, ufs, vfs;
    std::intptr_t whole, row;
    int bytes;

    Stepper(int32_t u, int32_t v, int texelBytes) : bytes(texelBytes)
    {
        const SpanState &s = SPAN_state;
        int origin = s.rowOrigin >> 16;
        // The row distance is measured once, between the origin row and the next, so the table
        // must hold an entry after the origin and its rows must be evenly spaced; advance() never
        // consults the table again.
        row = s.rowTable[origin + 1] - s.rowTable[origin];
        p = s.texels + s.rowTable[origin + (v >> 16)] + static_cast<std::intptr_t>(u >> 16) * bytes;
        uf = static_cast<uint32_t>(u) & 0xFFFF;
        vf = static_cast<uint32_t>(v) & 0xFFFF;
        ufs = static_cast<uint32_t>(s.ustep) & 0xFFFF;
        vfs = static_cast<uint32_t>(s.vstep) & 0xFFFF;
        // The shifts round down and the low halves stay positive, so negative steps need no
        // special case. A ustep of -0x8000 gives a whole step of -1 texel and a fraction of
        // 0x8000: from fraction 0 the moves are -1, then -1 + 1 = 0, which averages half a texel
        // back.
        whole = static_cast<std::intptr_t>(s.vstep >> 16) * row + static_cast<std::intptr_t>(s.ustep >> 16) * bytes;
    }

    void advance()
    {
        uf += ufs;
        vf += vfs;
        p += whole;
        // Two 16-bit fractions add up to at most 0x1FFFE, so one carry per pixel is the most that
        // can occur.
        if (uf > 0xFFFF) {
            p += bytes;
            uf &= 0xFFFF;
        }
        if (vf > 0xFFFF) {
            p += row;
            vf &= 0xFFFF;
        }
    }
};

// ---------------------------------------------------------------- 8-bit window, 8-bit texels

// Each mode decides, from the texel and the destination byte, whether the
// pixel is written and with what.
struct Copy8 {
    static bool pixel(uint8_t t, uint8_t, uint8_t &out)
    {
        out = t;
        return true;
    }
};
struct Skip8 {
    static bool pixel(uint8_t t, uint8_t, uint8_t &out)
    {
        out = t;
        return t != 255;
    }
};
// Texel 255 leaves the pixel alone and 254 recolours what is already there through a table indexed
// by the destination byte; other texels are copied. On a false return, out is left unset and must
// not be stored.
struct Translucent8 {
    static bool pixel(uint8_t t, uint8_t d, uint8_t &out)
    {
        if (t == 255)
            return false;
        out = t == 254 ? SPAN_state.translucency[d] : t;
        return true;
    }
};
struct Index8 {
    static bool pixel(uint8_t t, uint8_t, uint8_t &out)
    {
        out = SPAN_state.indexMap[t];
        return true;
    }
};
// The skip test looks at the texel before mapping, so a texel that maps to 255 is still drawn.
struct IndexSkip8 {
    static bool pixel(uint8_t t, uint8_t, uint8_t &out)
    {
        out = SPAN_state.indexMap[t];
        return t != 255;
    }
};
struct IndexTranslucent8 {
    static bool pixel(uint8_t t, uint8_t d, uint8_t &out)
    {
        if (t == 255)
            return false;
        out = t == 254 ? SPAN_state.translucency[d] : SPAN_state.indexMap[t];
        return true;
    }
};
// The texel selects a table and the destination byte indexes it. Without a table for that texel,
// or without tables at all, the texel is copied as it is.
struct Blend8 {
    static bool pixel(uint8_t t, uint8_t d, uint8_t &out)
    {
        const uint8_t *table = SPAN_state.blendTables ? SPAN_state.blendTables[t] : nullptr;
        out = table ? table[d] : t;
        return true;
    }
};

// Stores the kept bytes of a four-pixel word: the whole word, else halves
// of two bytes, else single bytes.
void storeKept(uint8_t *d, const uint8_t *b, unsigned keep)
{
    if (keep == 15) {
        std::memcpy(d, b, 4);
        return;
    }
    // With keep = 13 (binary 1101), the first half has k = 1 and stores byte 0 only, and the
    // second has k = 3 and stores bytes 2 and 3 together. Bytes that are not kept may hold no
    // value in b, so they must not be written.
    for (int half = 0; half < 4; half += 2) {
        unsigned k = (keep >> half) & 3;
        if (k == 3)
            std::memcpy(d + half, b + half, 2);
        else if (k == 1)
            d[half] = b[half];
        else if (k == 2)
            d[half + 1] = b[half + 1];
    }
}

// Short spans go pixel by pixel. Longer ones first reach a four-byte boundary, then work in groups
// of four and finish the remainder singly. The destination pointer and the Stepper must move
// together even for skipped pixels, or the texture would slide along the row.
template <class Mode> void span8(int32_t u, int32_t v, void *dstv, int n)
{
    if (n <= 0)
        return;
    Stepper s(u, v, 1);
    auto *d = static_cast<uint8_t *>(dstv);
    auto single = [&] {
        uint8_t out;
        if (Mode::pixel(*s.p, *d, out))
            *d = out;
        d++;
        s.advance();
    };
    if (n < SPAN_UNROLL) {
        while (n-- > 0)
            single();
        return;
    }
    // Up to three pixels are drawn here without checking n, which relies on SPAN_UNROLL being at
    // least 3.
    while (reinterpret_cast<std::uintptr_t>(d) & 3) {
        single();
        n--;
    }
    for (; n >= 4; n -= 4, d += 4) {
        uint8_t b[4];
        unsigned keep = 0;
        for (int k = 0; k < 4; k++) {
            if (Mode::pixel(*s.p, d[k], b[k]))
                keep |= 1u << k;
            s.advance();
        }
        if (keep)
            storeKept(d, b, keep);
    }
    while (n-- > 0)
        single();
}

// ---------------------------------------------------------------- 16-bit window, 16-bit texels

template <bool SkipZero> void span16(int32_t u, int32_t v, void *dstv, int n)
{
    if (n <= 0)
        return;
    Stepper s(u, v, 2);
    auto *d = static_cast<uint8_t *>(dstv);
    for (; n > 0; n--, d += 2) {
        uint16_t t = load16(s.p);
        if (!SkipZero || t)
            store16(d, t);
        s.advance();
    }
}

// Texel 0 becomes fully transparent and others opaque, so after weighting both colour and alpha
// shrink near transparent texels. The low bits stay zero: 0xF800 becomes 0xFFF80000, not
// 0xFFFF0000.
uint32_t widen565(uint16_t t)
{
    if (!t)
        return 0;
    return 0xFF000000u | static_cast<uint32_t>(t >> 11) << 19 | static_cast<uint32_t>((t >> 5) & 63) << 10 |
           static_cast<uint32_t>(t & 31) << 3;
}

// ---------------------------------------------------------------- 16-bit window, 8-bit texels

template <bool Trans> void span8to16(int32_t u, int32_t v, void *dstv, int n)
{
    // Unlike the other spans, which quietly ignore an empty run, this one reports a count outside
    // 1..SPAN_MAXPIXELS and draws nothing.
    if (n < 1 || n > SPAN_MAXPIXELS) {
        ABORT_callback("linmapuv8_16 - BAD PARMS (%lx %lx %lx %d)\n", static_cast<unsigned long>(static_cast<uint32_t>(u)),
                       static_cast<unsigned long>(static_cast<uint32_t>(v)),
                       static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(dstv)), n);
        return;
    }
    Stepper s(u, v, 1);
    const uint32_t *palette = SPAN_state.palette;
    auto *d = static_cast<uint8_t *>(dstv);
    for (; n > 0; n--, d += 2) {
        // The low 16 bits of a palette word are the finished pixel value; bit 31 marks the entry
        // as visible to the skipping variant.
        uint32_t word = palette[*s.p];
        if (!Trans || (word & 0x80000000u))
            store16(d, static_cast<uint16_t>(word));
        s.advance();
    }
}

// ---------------------------------------------------------------- bilinear kernel

// Weights (top left, top right, bottom left, bottom right) by fv x 8 + fu.
const uint8_t KERNEL[64][4] = {
    {8, 0, 0, 0}, {7, 1, 0, 0}, {6, 2, 0, 0}, {5, 3, 0, 0}, {4, 4, 0, 0}, {3, 5, 0, 0}, {2, 6, 0, 0}, {1, 7, 0, 0},
    {7, 0, 1, 0}, {6, 1, 1, 0}, {5, 2, 1, 0}, {4, 3, 1, 0}, {4, 4, 0, 0}, {3, 4, 0, 1}, {2, 5, 0, 1}, {1, 6, 0, 1},
    {6, 0, 2, 0}, {5, 1, 2, 0}, {4, 2, 2, 0}, {4, 2, 1, 1}, {3, 3, 1, 1}, {2, 4, 1, 1}, {2, 4, 0, 2}, {1, 5, 0, 2},
    {5, 0, 3, 0}, {4, 1, 3, 0}, {4, 1, 2, 1}, {3, 2, 2, 1}, {2, 2, 2, 2}, {2, 3, 1, 2}, {1, 4, 1, 2}, {1, 4, 0, 3},
    {4, 0, 4, 0}, {4, 0, 4, 0}, {3, 1, 3, 1}, {2, 2, 2, 2}, {2, 2, 2, 2}, {2, 2, 2, 2}, {1, 3, 1, 3}, {0, 4, 0, 4},
    {3, 0, 5, 0}, {3, 0, 4, 1}, {2, 1, 4, 1}, {2, 1, 3, 2}, {2, 2, 2, 2}, {1, 2, 2, 3}, {1, 2, 1, 4}, {0, 3, 1, 4},
    {2, 0, 6, 0}, {2, 0, 5, 1}, {2, 0, 4, 2}, {1, 1, 4, 2}, {1, 1, 3, 3}, {1, 1, 2, 4}, {0, 2, 2, 4}, {0, 2, 1, 5},
    {1, 0, 7, 0}, {1, 0, 6, 1}, {1, 0, 5, 2}, {1, 0, 4, 3}, {0, 0, 4, 4}, {0, 1, 3, 4}, {0, 1, 2, 5}, {0, 1, 1, 6},
};

// x weighted by w eighths, every byte at once: shifts of the whole word with
// the bits that cross into the byte below cleared.
uint32_t eighths(uint32_t x, int w)
{
    // The masks drop bits shifted in from the neighbouring byte, so each byte is divided and
    // rounded down by itself.
    uint32_t h = (x >> 1) & 0x7F7F7F7Fu, q = (x >> 2) & 0x3F3F3F3Fu, e = (x >> 3) & 0x1F1F1F1Fu;
    switch (w) {
    case 1: return e;
    case 2: return q;
    case 3: return q + e;
    case 4: return h;
    case 5: return h + e;
    case 6: return h + q;
    // An eighth of a byte never exceeds the byte, so this subtraction cannot borrow from the next
    // one.
    case 7: return x - e;
    case 8: return x;
    default: return 0;
    }
}

// ---------------------------------------------------------------- edge clippers

// Differences of far-apart coordinates wrap (as the crossing arithmetic
// always has) instead of overflowing.
int32_t wrapSub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

// One buffer per stage lets a clipper read the previous stage's result while writing its own. A
// result lasts until the same stage runs again.
int32_t clipVertices[4][SPAN_CLIPMAX * 2];
int32_t clipCoords[4][SPAN_CLIPMAX * 2];

// One side: axis 0 clips x, 1 clips y; low keeps values at or above the
// boundary, else values below it.
int clipSide(int stage, int axis, bool low, int count, int32_t **vertices, int32_t **coords)
{
    if (count <= 0 || !vertices || !coords || !*vertices || !*coords)
        return 0;
    const WindowRec *w = WINDOW_current();
    int32_t boundary = axis == 0 ? (low ? w->x0 : w->x1) : (low ? w->y0 : w->y1);
    const int32_t *inV = *vertices, *inC = *coords;
    int32_t outV[SPAN_CLIPMAX * 2], outC[SPAN_CLIPMAX * 2];
    int out = 0;
    bool full = false;
    // The upper boundary is exclusive for original vertices, yet crossings are placed exactly on
    // it, so a vertex at x = x1 can appear in the output.
    auto inside = [&](int i) { return low ? inV[2 * i + axis] >= boundary : inV[2 * i + axis] < boundary; };
    auto emit = [&](const int32_t *p, const int32_t *c) {
        if (out == SPAN_CLIPMAX) {
            full = true;
            return;
        }
        outV[2 * out] = p[0];
        outV[2 * out + 1] = p[1];
        outC[2 * out] = c[0];
        outC[2 * out + 1] = c[1];
        out++;
    };
    // The crossing from inside vertex a towards outside vertex b, emitted
    // unless it lands on a.
    auto cross = [&](int a, int b) {
        const int32_t *A = inV + 2 * a, *B = inV + 2 * b, *Ac = inC + 2 * a, *Bc = inC + 2 * b;
        int other = 1 - axis;
        // One end is inside and the other outside, so the divisor is never zero. With the left
        // boundary at 0, A = (10, 0) and B = (-10, 20), t = -10 / -20 is a half and the crossing
        // is (0, 10).
        Fixed t = MATH_fixdiv(wrapSub(boundary, A[axis]), wrapSub(B[axis], A[axis]));
        auto lerp = [&](int32_t p, int32_t q) { return p == q ? p : MATH_fixlerp(p, q, t); };
        int32_t p[2], c[2];
        p[axis] = boundary;
        p[other] = lerp(A[other], B[other]);
        c[0] = lerp(Ac[0], Bc[0]);
        c[1] = lerp(Ac[1], Bc[1]);
        // An inside vertex already on the boundary gives t = 0 and would otherwise be emitted
        // twice.
        if (p[0] != A[0] || p[1] != A[1])
            emit(p, c);
    };
    for (int i = 0; i < count; i++) {
        int j = i + 1 == count ? 0 : i + 1;
        bool in0 = inside(i), in1 = inside(j);
        if (in0) {
            emit(inV + 2 * i, inC + 2 * i);
            if (!in1)
                cross(i, j);
        } else if (in1) {
            // Starting from the inside vertex here too makes an edge shared by two polygons round
            // to the same crossing whichever way it is walked.
            cross(j, i);
        }
    }
    // A polygon that outgrows the buffer is dropped whole, with the caller's pointers left
    // unchanged, rather than drawn with missing corners.
    if (full)
        return 0;
    std::memcpy(clipVertices[stage], outV, sizeof(int32_t) * 2 * out);
    std::memcpy(clipCoords[stage], outC, sizeof(int32_t) * 2 * out);
    *vertices = clipVertices[stage];
    *coords = clipCoords[stage];
    return out;
}

} // namespace

void linmapuv8_16(int32_t u, int32_t v, void *dst, int n) { span8to16<false>(u, v, dst, n); }
void linmapuv8_16trans(int32_t u, int32_t v, void *dst, int n) { span8to16<true>(u, v, dst, n); }

// Positions are in eighths of a texel and wrap at 8. The four weights add up to 8.
void BILERP_weights(int fu, int fv, int weights[4])
{
    const uint8_t *k = KERNEL[(fv & 7) * 8 + (fu & 7)];
    for (int i = 0; i < 4; i++)
        weights[i] = k[i];
}

// The top bits of each fraction select the weights: u = 0x14000 has fraction 0x4000, so fu = 2,
// and with fv = 0 the weights are 6, 2, 0, 0. As they total 8, the byte sums cannot overflow,
// though rounding can darken: four 0xFF bytes at weight 2 give 4 x 63 = 252. rowStep is in bytes,
// and all four words are read even at weight 0.
uint32_t BILERP_kernel(const uint32_t *words, int32_t u, int32_t v, int rowStep)
{
    int fu = (u & 0xFFFF) >> 13, fv = (v & 0xFFFF) >> 13;
    const uint8_t *k = KERNEL[fv * 8 + fu];
    const uint32_t *bottom = reinterpret_cast<const uint32_t *>(reinterpret_cast<const uint8_t *>(words) + rowStep);
    return eighths(words[0], k[0]) + eighths(words[1], k[1]) + eighths(bottom[0], k[2]) + eighths(bottom[1], k[3]);
}

// Looks up both rows for every pixel instead of using a Stepper, since the neighbour below may
// have to repeat the current row. A width or height of 0 turns that limit off for its axis.
void SPAN_bilinear565(int32_t u, int32_t v, void *dstv, int n)
{
    const SpanState &s = SPAN_state;
    int origin = s.rowOrigin >> 16;
    auto *d = static_cast<uint8_t *>(dstv);
    for (; n > 0; n--, d += 2, u += s.ustep, v += s.vstep) {
        int x = u >> 16, y = v >> 16;
        // The right column and the row below stay on the texture's last
        // column and row.
        int x1 = s.width > 0 && x + 1 >= s.width ? x : x + 1;
        int y1 = s.height > 0 && y + 1 >= s.height ? y : y + 1;
        const uint8_t *r0 = s.texels + s.rowTable[origin + y], *r1 = s.texels + s.rowTable[origin + y1];
        uint32_t words[4] = {widen565(load16(r0 + 2 * x)), widen565(load16(r0 + 2 * x1)), widen565(load16(r1 + 2 * x)),
                             widen565(load16(r1 + 2 * x1))};
        // The four texels are packed as two rows of two 32-bit words, hence the row step of 8
        // bytes.
        WINDOW_blendpixel565(d, BILERP_kernel(words, u, v, 8));
    }
}

// Three groups of eight modes, in order: 8-bit texels to 8-bit pixels, 16-bit to 16-bit, and 8-bit
// to 16-bit. Position is the only key, so entry 11 (group 1, mode 3) is the bilinear span and
// reordering would change what a mode draws.
const SpanFunction SPAN_table[SPAN_COUNT] = {
    span8<Copy8>, span8<Skip8>, span8<Translucent8>, span8<Skip8>,
    span8<Index8>, span8<IndexSkip8>, span8<IndexTranslucent8>, span8<Blend8>,
    span16<false>, span16<true>, span16<true>, SPAN_bilinear565,
    span16<false>, span16<true>, span16<true>, span16<true>,
    linmapuv8_16, linmapuv8_16trans, linmapuv8_16trans, linmapuv8_16trans,
    linmapuv8_16, linmapuv8_16trans, linmapuv8_16trans, linmapuv8_16trans,
};

// Replaces the caller's two pointers with this stage's buffers and returns the new vertex count, 0
// when nothing is left. The four clippers use different stages, so they can be chained by passing
// the same pointers on.
int SPAN_clipleft(int count, int32_t **vertices, int32_t **coords)
{
    return clipSide(0, 0, true, count, vertices, coords);
}

int SPAN_clipright(int count, int32_t **vertices, int32_t **coords)
{
    return clipSide(1, 0, false, count, vertices, coords);
}

int SPAN_cliptop(int count, int32_t **vertices, int32_t **coords)
{
    return clipSide(2, 1, true, count, vertices, coords);
}

int SPAN_clipbottom(int count, int32_t **vertices, int32_t **coords)
{
    return clipSide(3, 1, false, count, vertices, coords);
}
