// Software polygons: clipping, edges in 16.16, the two edge chains walked
// row by row, flat spans by mode and depth, textured spans through the span
// table.
#include "render/softpoly.h"

#include "cmn/depthconv.h"
#include "cmn/flatpoly.h"
#include "cmn/mem.h"
#include "cmn/shape.h"
#include "cmn/window.h"
#include "render/span.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace {

// ---------------------------------------------------------------- tables

// Reciprocals of every edge height and span length a window can have.
constexpr int RECIPROCALS = WINDOW_MAXWIDTH + 1;
float reciprocal[RECIPROCALS];
bool reciprocalsBuilt = false;

// The row tables: for each pitch 2^i a 0 word, then 4 x 2^i + 2 offsets
// j x 2^i; then the free area, a 0 word and the offsets of the last texture
// of any other size (kept for its pitch and extended for a taller one).
std::vector<int32_t> rowTables;
int prebuiltStart[SOFTPOLY_PITCHES]; // word of row 0 of each pitch
int freeStart = 0;                   // word of row 0 of the free area
int freePitch = -1, freeRows = 0;

struct Edge {
    int64_t u, v;     // at the current row, 16.16 texels
    int32_t du, dv;   // per row
    int32_t x, dx;    // 16.16 pixels
    int32_t y;        // top row
    int32_t rows;     // rows left
};
alignas(32) Edge edgeStore[SOFTPOLY_EDGES];
Edge *edges = nullptr;

void buildRowTables()
{
    rowTables.clear();
    for (int i = 0; i < SOFTPOLY_PITCHES; i++) {
        int pitch = 1 << i;
        rowTables.push_back(0);
        prebuiltStart[i] = static_cast<int>(rowTables.size());
        for (int j = 0; j < 4 * pitch + 2; j++)
            rowTables.push_back(j * pitch);
    }
    rowTables.push_back(0);
    freeStart = static_cast<int>(rowTables.size());
    freePitch = -1;
    freeRows = 0;
}

// The word of row 0 of the table for a texture of that pitch and height
// (rows 0..height + 1 available, for the bilinear filter's row below).
int rowTableStart(int pitch, int height)
{
    if (!edges)
        FLATPOLY_init();
    if (pitch > 0 && pitch <= 512 && (pitch & (pitch - 1)) == 0 && height <= 4 * pitch)
        return prebuiltStart[std::countr_zero(static_cast<unsigned>(pitch))];
    if (pitch != freePitch) {
        rowTables.resize(static_cast<size_t>(freeStart));
        freePitch = pitch;
        freeRows = 0;
    }
    for (; freeRows <= height + 1; freeRows++)
        rowTables.push_back(freeRows * pitch);
    return freeStart;
}

float recip(int i) { return i < RECIPROCALS ? reciprocal[i > 0 ? i : 0] : 1.0f / static_cast<float>(i); }

// A 16.16 step: value x reciprocal, to a whole number in the rasterisers'
// rounding.
int32_t step(int64_t value, int rows)
{
    return static_cast<int32_t>(FPU_round(static_cast<double>(value) * static_cast<double>(recip(rows))));
}

// ---------------------------------------------------------------- flat spans

uint32_t fillValue = 0;
uint8_t *rowStart = nullptr;

typedef void (*FlatSpan)(uint8_t *dst, int n);

void solid8(uint8_t *d, int n) { std::memset(d, static_cast<int>(fillValue & 0xFF), static_cast<size_t>(n)); }
void solid16(uint8_t *d, int n)
{
    uint16_t v = static_cast<uint16_t>(fillValue);
    for (int i = 0; i < n; i++)
        std::memcpy(d + 2 * i, &v, 2);
}
void solid32(uint8_t *d, int n)
{
    for (int i = 0; i < n; i++)
        std::memcpy(d + 4 * i, &fillValue, 4);
}
void remap8(uint8_t *d, int n)
{
    const uint8_t *remap = WINDOW_remap();
    for (int i = 0; i < n; i++)
        d[i] = remap[d[i]];
}
template <uint16_t Mask> void shade16(uint8_t *d, int n)
{
    for (int i = 0; i < n; i++) {
        uint16_t p;
        std::memcpy(&p, d + 2 * i, 2);
        p = static_cast<uint16_t>((p >> 1) & Mask);
        std::memcpy(d + 2 * i, &p, 2);
    }
}
void shade32(uint8_t *d, int n)
{
    for (int i = 0; i < n; i++) {
        uint32_t p;
        std::memcpy(&p, d + 4 * i, 4);
        p = (p >> 1) & 0x7F7F7F7Fu;
        std::memcpy(d + 4 * i, &p, 4);
    }
}
void blend1555(uint8_t *d, int n)
{
    for (int i = 0; i < n; i++)
        WINDOW_blendpixel1555(d + 2 * i, fillValue);
}
void blend565(uint8_t *d, int n)
{
    for (int i = 0; i < n; i++)
        WINDOW_blendpixel565(d + 2 * i, fillValue);
}

// The span of a mode on a window of that depth; null draws nothing.
FlatSpan flatSpan(int mode, int bits)
{
    switch (mode) {
    case 0:
        return bits == 8 ? solid8 : bits == 15 || bits == 16 ? solid16 : bits == 32 ? solid32 : nullptr;
    case 1:
    case 2:
        if (bits == 8)
            return remap8;
        if (bits == 15)
            return mode == 1 ? shade16<0x3DEF> : blend1555;
        if (bits == 16)
            return mode == 1 ? shade16<0x7BEF> : blend565;
        return bits == 32 ? shade32 : nullptr;
    default:
        return nullptr;
    }
}

// ---------------------------------------------------------------- polygon set-up

struct Poly {
    int count;
    const int32_t *p; // points
    const int32_t *t; // texture coordinates, or null
};

int topVertex(const Poly &poly, int *ymax)
{
    int top = 0;
    *ymax = poly.p[1];
    for (int i = 1; i < poly.count; i++) {
        if (poly.p[2 * i + 1] < poly.p[2 * top + 1])
            top = i;
        if (poly.p[2 * i + 1] > *ymax)
            *ymax = poly.p[2 * i + 1];
    }
    return top;
}

// The winding from disjoint triples of points, the first that is not 0.
int findWinding(const Poly &poly)
{
    for (int i = 0; i + 2 < poly.count; i += 3) {
        const int32_t *a = poly.p + 2 * i;
        int64_t x0 = a[0], y0 = a[1], x1 = a[2], y1 = a[3], x2 = a[4], y2 = a[5];
        // Wide enough that far-apart points neither overflow nor change the sign.
        __int128 w = static_cast<__int128>(x0 - x1) * (y2 - y1) - static_cast<__int128>(y0 - y1) * (x2 - x1);
        if (w)
            return w > 0 ? 1 : -1;
    }
    return 0;
}

// Rejects, clips and reclamps a polygon against the current clip
// rectangle. False when nothing is left. The clip stages keep the result.
int32_t zeroCoords[SPAN_CLIPMAX * 2];

bool clipPolygon(Poly &poly, const WindowRec *w)
{
    int32_t xmin = poly.p[0], xmax = xmin, ymin = poly.p[1], ymax = ymin;
    for (int i = 1; i < poly.count; i++) {
        xmin = std::min(xmin, poly.p[2 * i]);
        xmax = std::max(xmax, poly.p[2 * i]);
        ymin = std::min(ymin, poly.p[2 * i + 1]);
        ymax = std::max(ymax, poly.p[2 * i + 1]);
    }
    if (ymin >= w->y1 || ymax < w->y0 || xmin >= w->x1 || xmax < w->x0)
        return false;
    auto *p = const_cast<int32_t *>(poly.p);
    auto *t = const_cast<int32_t *>(poly.t ? poly.t : zeroCoords);
    int n = poly.count;
    if (xmin < w->x0 && (n = SPAN_clipleft(n, &p, &t)) < 3)
        return false;
    if (xmax >= w->x1 && (n = SPAN_clipright(n, &p, &t)) < 3)
        return false;
    if (ymin < w->y0 && (n = SPAN_cliptop(n, &p, &t)) < 3)
        return false;
    if (ymax >= w->y1 && (n = SPAN_clipbottom(n, &p, &t)) < 3)
        return false;
    // Crossings of far-away points can wrap: keep every point on the clip
    // rectangle (its right and bottom sides included, which are never drawn).
    for (int i = 0; i < n; i++) {
        if (p[2 * i] < w->x0 || p[2 * i] > w->x1 || p[2 * i + 1] < w->y0 || p[2 * i + 1] > w->y1) {
            if (p == poly.p) {
                // Unclipped input is the caller's: work on a copy.
                static int32_t copy[SPAN_CLIPMAX * 2];
                std::memcpy(copy, p, sizeof(int32_t) * 2 * n);
                p = copy;
            }
            p[2 * i] = std::clamp(p[2 * i], w->x0, w->x1);
            p[2 * i + 1] = std::clamp(p[2 * i + 1], w->y0, w->y1);
        }
    }
    poly.count = n;
    poly.p = p;
    poly.t = poly.t ? t : nullptr;
    return true;
}

// Edge i joins point i - 1 (the last point for edge 0) and point i.
void buildEdges(const Poly &poly)
{
    const int32_t *p = poly.p, *t = poly.t;
    for (int i = 0; i < poly.count; i++) {
        // The top end is point i unless point i lies lower.
        int top = i, bottom = i ? i - 1 : poly.count - 1;
        if (p[2 * top + 1] > p[2 * bottom + 1])
            std::swap(top, bottom);
        Edge &e = edges[i];
        e = Edge{};
        e.y = p[2 * top + 1];
        e.rows = p[2 * bottom + 1] - e.y;
        e.x = p[2 * top] * 65536;
        if (e.rows <= 0)
            continue;
        e.dx = step(static_cast<int64_t>(p[2 * bottom] - p[2 * top]) * 65536, e.rows);
        if (t) {
            e.u = t[2 * top];
            e.v = t[2 * top + 1];
            e.du = step(static_cast<int64_t>(t[2 * bottom]) - t[2 * top], e.rows);
            e.dv = step(static_cast<int64_t>(t[2 * bottom + 1]) - t[2 * top + 1], e.rows);
        }
    }
}

// One span of the scan: from pixel x, n pixels on the current row, with
// the texture coordinates of its left end and the other end's.
struct SpanSink {
    virtual void span(int x, int n, const Edge &from, const Edge &to) = 0;
};

// Walks the two edge chains from the top vertex. Chain A starts at the edge
// after the top vertex and walks forwards, chain B at the edge ending there
// and walks backwards (exchanged for a negative winding).
int scan(const Poly &poly, int top, int winding, const WindowRec *w, SpanSink &sink)
{
    int n = poly.count;
    int dirA = winding < 0 ? -1 : 1;
    auto stepIndex = [n](int i, int d) { return (i + d + n) % n; };
    int a = dirA > 0 ? stepIndex(top, 1) : top;
    int b = dirA > 0 ? top : stepIndex(top, 1);
    int y = poly.p[2 * top + 1];
    rowStart = static_cast<uint8_t *>(w->pixels) + static_cast<std::intptr_t>(y) * w->pitch;
    for (;;) {
        while (edges[b].rows <= 0) {
            b = stepIndex(b, -dirA);
            if (b == a)
                return 1;
            if (edges[b].y < y)
                return -1;
        }
        while (edges[a].rows <= 0) {
            a = stepIndex(a, dirA);
            if (a == b)
                return 1;
            if (edges[a].y < y)
                return -1;
        }
        Edge &A = edges[a], &B = edges[b];
        int rows = std::min(A.rows, B.rows);
        A.rows -= rows;
        B.rows -= rows;
        for (; rows > 0; rows--, y++) {
            if (y >= w->y0 && y < w->y1) {
                int span = FIXED_pixelsfrom(B.x, A.x);
                if (span > 0)
                    sink.span(A.x >> 16, span, A, B);
                else if (span < 0)
                    sink.span(B.x >> 16, std::max(1, FIXED_pixelsfrom(A.x, B.x)), B, A);
            }
            A.x += A.dx;
            B.x += B.dx;
            A.u += A.du;
            A.v += A.dv;
            B.u += B.du;
            B.v += B.dv;
            rowStart += w->pitch;
        }
    }
}

// Keeps a span inside the clip rectangle's columns; false when nothing is
// left. skip is how many pixels were cut at its left.
bool clampSpan(const WindowRec *w, int &x, int &n, int &skip)
{
    skip = 0;
    if (x < w->x0) {
        skip = w->x0 - x;
        n -= skip;
        x = w->x0;
    }
    if (x + n > w->x1)
        n = w->x1 - x;
    return n > 0;
}

struct FlatSink : SpanSink {
    FlatSpan fn;
    const WindowRec *w;
    void span(int x, int n, const Edge &, const Edge &) override
    {
        int skip;
        if (clampSpan(w, x, n, skip))
            fn(rowStart + (static_cast<std::intptr_t>(x) << w->pixelShift), n);
    }
};

struct MapSink : SpanSink {
    SpanFunction fn;
    const WindowRec *w;
    void span(int x, int n, const Edge &from, const Edge &to) override
    {
        int32_t du = step(to.u - from.u, n), dv = step(to.v - from.v, n);
        int skip;
        if (!clampSpan(w, x, n, skip))
            return;
        SPAN_state.ustep = du;
        SPAN_state.vstep = dv;
        // The first texel lies on the texture; stepping towards the other
        // end, which lies on it or on its far side, the rest do too.
        int64_t u = from.u + static_cast<int64_t>(du) * skip, v = from.v + static_cast<int64_t>(dv) * skip;
        u = std::clamp<int64_t>(u, 0, (static_cast<int64_t>(SPAN_state.width) << 16) - 1);
        v = std::clamp<int64_t>(v, 0, (static_cast<int64_t>(SPAN_state.height) << 16) - 1);
        uint8_t *dst = rowStart + (static_cast<std::intptr_t>(x) << w->pixelShift);
        // The spans take at most SPAN_MAXPIXELS pixels a call.
        for (; n > 0; n -= SPAN_MAXPIXELS) {
            int part = std::min<int>(n, SPAN_MAXPIXELS);
            fn(static_cast<int32_t>(u), static_cast<int32_t>(v), dst, part);
            u += static_cast<int64_t>(du) * part;
            v += static_cast<int64_t>(dv) * part;
            dst += static_cast<std::intptr_t>(part) << w->pixelShift;
        }
    }
};

bool drawable(const WindowRec *w) { return w->magic == WINDOW_MAGIC && w->pixels && w->x0 < w->x1 && w->y0 < w->y1; }

} // namespace

void FLATPOLY_init()
{
    edges = edgeStore;
    if (!reciprocalsBuilt) {
        reciprocal[0] = 1.0f;
        for (int i = 1; i < RECIPROCALS; i++)
            reciprocal[i] = 1.0f / static_cast<float>(i);
        reciprocalsBuilt = true;
    }
    buildRowTables();
}

float SOFTPOLY_reciprocal(int i)
{
    if (!edges)
        FLATPOLY_init();
    return recip(i);
}

const int32_t *SOFTPOLY_rowtable(int pitch, int height)
{
    int start = rowTableStart(pitch, height);
    return rowTables.data() + start;
}

int SOFTPOLY_flat(uint32_t colour, int count, const int32_t *points, int winding, int mode)
{
    const WindowRec *w = WINDOW_current();
    if (!points || count < 3 || count > SOFTPOLY_MAXPOINTS || !drawable(w))
        return 0;
    if (!edges)
        FLATPOLY_init();
    FlatSink sink;
    sink.w = w;
    sink.fn = flatSpan(mode, w->bits);
    if (!sink.fn)
        return 0;
    if (mode == 2 && (w->bits == 15 || w->bits == 16))
        fillValue = colour;
    else if (w->storageBits == 8)
        fillValue = (colour & 0xFF) * 0x01010101u;
    else if (w->storageBits == 16)
        fillValue = (colour & 0xFFFF) * 0x00010001u;
    else
        fillValue = colour;
    Poly poly{count, points, nullptr};
    if (!winding)
        winding = findWinding(poly);
    if (!clipPolygon(poly, w))
        return 0;
    int ymax;
    int top = topVertex(poly, &ymax);
    FPU_savecw();
    buildEdges(poly);
    FPU_restorecw();
    return scan(poly, top, winding, w, sink);
}

int mappoly(const ShapeHeader *shape, int count, const int32_t *coords, const int32_t *points, int winding, int mode)
{
    const WindowRec *w = WINDOW_current();
    if (!shape || !coords || !points || count < 3 || count > SOFTPOLY_MAXPOINTS || mode < 0 || mode >= SPAN_MODES ||
        !drawable(w))
        return 0;
    if (!edges)
        FLATPOLY_init();
    // The texture as the spans read it: unpacked, and in the window's type
    // unless 8-bit texels go to a 16-bit window through the palette.
    auto *source = const_cast<ShapeHeader *>(shape);
    ShapeHeader *unpacked = (source->type & SHAPE_PACKED) ? SHAPE_unpack(source) : source;
    if (!unpacked)
        return 0;
    const ShapeHeader *texture = unpacked;
    ShapeHeader *converted = nullptr;
    int group;
    int texelBits = SHAPE_typebits(unpacked->type & 0x7F);
    static uint32_t palette[256];
    if (w->bits == 8 && texelBits == 8) {
        group = SPAN_GROUP8;
    } else if ((w->bits == 15 || w->bits == 16) && texelBits == 8) {
        group = SPAN_GROUP8TO16;
        getclut16aptr(unpacked, palette);
        if (w->bits == 15) {
            // 565 entries to 1555, alpha kept.
            for (uint32_t &e : palette) {
                uint32_t c = e & 0xFFFF;
                e = (e & 0xFF000000u) | 0x8000u | (c >> 11) << 10 | ((c >> 6) & 31) << 5 | (c & 31);
            }
        }
    } else if ((w->bits == 15 || w->bits == 16) && SHAPE_typeclass(unpacked->type & 0x7F) >= 0 &&
               SHAPE_typeclass(w->pixelType) >= 0) {
        group = SPAN_GROUP16;
        if ((unpacked->type & 0x7F) != w->pixelType) {
            converted = SHAPE_convert(unpacked, w->pixelType);
            if (!converted) {
                if (unpacked != source)
                    MEM_free(unpacked);
                return 0;
            }
            texture = converted;
        }
    } else {
        if (unpacked != source)
            MEM_free(unpacked);
        return 0;
    }

    int tw = texture->width, th = texture->height;
    int result = 0;
    if (tw > 0 && th > 0) {
        // Texture coordinates stay on the texture (its far sides included:
        // a span never reads at its right end), so that every texel read is
        // one of its own.
        int32_t clamped[SOFTPOLY_MAXPOINTS * 2];
        for (int i = 0; i < count; i++) {
            clamped[2 * i] = std::clamp(coords[2 * i], 0, static_cast<int32_t>(static_cast<int64_t>(tw) << 16));
            clamped[2 * i + 1] = std::clamp(coords[2 * i + 1], 0, static_cast<int32_t>(static_cast<int64_t>(th) << 16));
        }
        const uint8_t *const *blend = SPAN_state.blendTables;
        SPAN_state = SpanState{};
        SPAN_state.blendTables = blend;
        SPAN_state.texels = SHAPE_pixels(texture);
        int start = rowTableStart(SHAPE_pitch(texture), th);
        SPAN_state.rowTable = rowTables.data();
        SPAN_state.rowOrigin = start << 16;
        SPAN_state.palette = palette;
        SPAN_state.indexMap = SHAPE_indexmap;
        SPAN_state.translucency = WINDOW_remap();
        SPAN_state.width = tw;
        SPAN_state.height = th;
        MapSink sink;
        sink.w = w;
        sink.fn = SPAN_table[group * SPAN_MODES + mode];

        Poly poly{count, points, clamped};
        if (!winding)
            winding = findWinding(poly);
        if (clipPolygon(poly, w)) {
            int ymax;
            int top = topVertex(poly, &ymax);
            if (ymax > poly.p[2 * top + 1]) {
                FPU_savecw();
                FPU_truncate();
                buildEdges(poly);
                FPU_restorecw();
                FPU_savecw();
                FPU_truncate();
                result = scan(poly, top, winding, w, sink);
                FPU_restorecw();
            } else {
                // One row: from the leftmost to the rightmost point.
                int l = 0, r = 0;
                for (int i = 1; i < poly.count; i++) {
                    if (poly.p[2 * i] < poly.p[2 * l])
                        l = i;
                    if (poly.p[2 * i] > poly.p[2 * r])
                        r = i;
                }
                Edge from{poly.t[2 * l], poly.t[2 * l + 1], 0, 0, poly.p[2 * l] * 65536, 0, poly.p[2 * l + 1], 1};
                Edge to{poly.t[2 * r], poly.t[2 * r + 1], 0, 0, poly.p[2 * r] * 65536, 0, poly.p[2 * r + 1], 1};
                int y = poly.p[2 * l + 1];
                result = 1;
                if (y >= w->y0 && y < w->y1 && poly.p[2 * r] > poly.p[2 * l]) {
                    rowStart = static_cast<uint8_t *>(w->pixels) + static_cast<std::intptr_t>(y) * w->pitch;
                    FPU_savecw();
                    FPU_truncate();
                    sink.span(poly.p[2 * l], poly.p[2 * r] - poly.p[2 * l], from, to);
                    FPU_restorecw();
                }
            }
        }
    }
    MEM_free(converted);
    if (unpacked != source)
        MEM_free(unpacked);
    return result;
}

int mappolylist(const ShapeHeader *shape, int count, const int32_t *const *points, const int32_t *coords, int winding,
                int mode)
{
    int32_t copy[2 * FLATPOLY_LISTMAX];
    count = FLATPOLY_copypoints(count, points, copy);
    return count ? mappoly(shape, count, coords, copy, winding, mode) : 0;
}
