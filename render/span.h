// Software span rasterisers: the inner loops of the textured software
// polygons. A span function draws one horizontal run of n pixels of the
// current window, stepping the texel coordinates (u, v) linearly; the
// polygon renderer (render/softpoly.h) fills SPAN_state before a polygon's
// spans and walks its rows. Also the bilinear kernel of the 565 filter and
// the four edge clippers of textured polygons.
#pragma once

#include <cstdint>

// What the span functions read. The texel of a pixel at (u, v) (16.16) is at
// texels + rowTable[(v + rowOrigin) >> 16] + (u >> 16) x texel bytes.
struct SpanState {
    int32_t ustep, vstep;      // 16.16 texel steps per destination pixel
    const uint8_t *texels;     // the texture shape's pixels
    int32_t rowOrigin;         // 16.16: the row index where this texture's row offsets start
    const int32_t *rowTable;   // byte offsets: rowTable[(rowOrigin >> 16) + k] = k x pitch
    const uint32_t *palette;   // 8-bit texels on 16-bit windows: 565 in bits 0-15, alpha in 24-31
    const uint8_t *indexMap;   // 256 bytes
    const uint8_t *translucency;        // the window's byte remap table
    const uint8_t *const *blendTables;  // 256 tables (or null entries) by texel value
    int32_t width, height;     // the texture's size: the bilinear filter's last column and row
};

extern SpanState SPAN_state;

// (u, v, destination pixel address, n)
typedef void (*SpanFunction)(int32_t u, int32_t v, void *dst, int n);

enum {
    SPAN_GROUP8 = 0,      // 8-bit window, 8-bit texels
    SPAN_GROUP16 = 1,     // 16-bit window, 16-bit texels
    SPAN_GROUP8TO16 = 2,  // 16-bit window, 8-bit texels through the palette
    SPAN_MODES = 8,
    SPAN_COUNT = 24,
    SPAN_UNROLL = 12,     // shorter 8-bit spans are drawn pixel by pixel
    SPAN_MAXPIXELS = 8192,
    SPAN_CLIPMAX = 128,   // vertices an edge clipper's output holds
};

// Indexed by group x 8 + mode.
extern const SpanFunction SPAN_table[SPAN_COUNT];

// Writes the low 16 bits of each texel's palette word (the twin only where
// bit 31 of the word is set). 1..8192 pixels; any other count goes to the
// abort path and draws nothing.
void linmapuv8_16(int32_t u, int32_t v, void *dst, int n);
void linmapuv8_16trans(int32_t u, int32_t v, void *dst, int n);
// 565 texels filtered bilinearly and blended into a 565 window.
void SPAN_bilinear565(int32_t u, int32_t v, void *dst, int n);

// The bilinear filter of four ARGB words (top left, top right at word 1;
// bottom left and right rowStep bytes further) by the top three bits of the
// 16-bit fractions of u and v; weights in eighths, all four bytes at once.
uint32_t BILERP_kernel(const uint32_t *words, int32_t u, int32_t v, int rowStep);
// The weights (top left, top right, bottom left, bottom right) of a cell.
void BILERP_weights(int fu, int fv, int weights[4]);

// Clip a polygon of count (x, y) vertices with their (u, v) coordinates
// against one side of the current window's clip rectangle. Each takes the
// addresses of the caller's two array pointers and points them at its own
// output arrays; the result is the new count (0 when nothing is left or the
// output would not fit SPAN_CLIPMAX vertices).
int SPAN_clipleft(int count, int32_t **vertices, int32_t **coords);
int SPAN_clipright(int count, int32_t **vertices, int32_t **coords);
int SPAN_cliptop(int count, int32_t **vertices, int32_t **coords);
int SPAN_clipbottom(int count, int32_t **vertices, int32_t **coords);
