// Software polygons: flat polygons scan-converted into a window with pixels
// (flatpoly in cmn/flatpoly.h comes here for memory and locked windows) and
// polygons textured with a shape (mappoly), drawn row by row through the
// span rasterisers of render/span.h.
//
// Points are (x, y) pairs of signed 32-bit pixels; texture coordinates are
// (u, v) pairs in 16.16 texels. A polygon is clipped to the current
// window's clip rectangle, cut into edges and walked row by row. Results:
// 1 drawn (or nothing left to draw on its rows), 0 outside the clip
// rectangle, vanished in clipping, refused (more than SOFTPOLY_MAXPOINTS
// points, a mode or window it cannot draw), -1 when the edge chains do not
// meet (a polygon that is not convex).
#pragma once

#include <cstdint>

struct ShapeHeader;

enum {
    SOFTPOLY_MAXPOINTS = 60, // each clip stage can add a point: 64 at most
    SOFTPOLY_EDGES = 65,
    SOFTPOLY_PITCHES = 10,   // prebuilt row tables for pitches 2^0 .. 2^9
};

// Builds the edge array, the row tables and the reciprocal table; the
// polygon calls build them when needed.
void FLATPOLY_init();

// flatpoly's software road: colour is the window's pixel value (modes 0 and
// 1) or a premultiplied ARGB colour (mode 2 on 15 and 16 bits).
int SOFTPOLY_flat(uint32_t colour, int count, const int32_t *points, int winding, int mode);

// A polygon textured with a shape, in software only (the current window
// must have pixels: 8-bit windows take 8-bit shapes, 15- and 16-bit windows
// any shape they can convert). mode is the span mode 0..7.
int mappoly(const ShapeHeader *shape, int count, const int32_t *coords, const int32_t *points, int winding, int mode);
// The same with the points given by pointers (up to 64 are copied).
int mappolylist(const ShapeHeader *shape, int count, const int32_t *const *points, const int32_t *coords, int winding,
                int mode);

// Inspection: the reciprocal of i (1 for 0) and the row table that a
// texture of that pitch and height is drawn through (its first entry is
// row 0; the entry before it is 0).
float SOFTPOLY_reciprocal(int i);
const int32_t *SOFTPOLY_rowtable(int pitch, int height);
