// Flat polygons through the 3D driver.
#include "cmn/flatpoly.h"

#include "cmn/clip.h"
#include "cmn/mem.h"
#include "cmn/window.h"
#include "pc/karven.h"
#include "render/softpoly.h"

#include <cstring>

namespace {

// These two values go into every vertex built in this file and stay in force until the next
// FLATPOLY_setdepth.
float depthZ = 0.0f;
float depthRhw = 1.0f;

ClipVertex vertex(float x, float y, uint32_t colour, float u, float v)
{
    return ClipVertex{x, y, depthZ, depthRhw, colour, 0, u, v};
}

// Cuts [start, start + size) at lo and hi, moving the texture coordinate
// pair t0..t1 along; false when nothing is left.
bool clipAxis(float &start, float &size, float lo, float hi, float &t0, float &t1)
{
    float d = lo - start;
    if (d > 0) {
        // f is the fraction of the length that is kept. With start 0, size 10, lo 4 and t 0..1, f
        // is 0.6, leaving start 4, size 6 and t0 0.4.
        float f = 1.0f - d / size;
        start = lo;
        size = size * f;
        t0 = t1 - (t1 - t0) * f;
    }
    // This works on the span already cut at lo, so both cuts combine. Continuing with hi 8, d is 2
    // and f is 2/3, giving size 4 and t1 0.8.
    d = start + size - hi;
    if (d > 0) {
        float f = 1.0f - d / size;
        size = size * f;
        t1 = t0 + (t1 - t0) * f;
    }
    // A span wholly beyond an edge makes f zero or negative, so its size fails this test.
    return size > 0;
}

// Moves (x, y) along the line from (ox, oy) onto each edge it lies beyond.
void clipEnd(float &x, float &y, float ox, float oy, const float *c)
{
    // The inequality with ox guards the division. From (10, 10) to (-10, 0) with the left edge at
    // 0, y becomes 5 and x 0. Later tests use the moved point, which still lies on the same line.
    if (x < c[0] && ox != x) {
        y += (y - oy) * (c[0] - x) / (x - ox);
        x = c[0];
    }
    if (x > c[2] && ox != x) {
        y += (y - oy) * (c[2] - x) / (x - ox);
        x = c[2];
    }
    if (y < c[1] && oy != y) {
        x += (x - ox) * (c[1] - y) / (y - oy);
        y = c[1];
    }
    if (y > c[3] && oy != y) {
        x += (x - ox) * (c[3] - y) / (y - oy);
        y = c[3];
    }
}

} // namespace

void FLATPOLY_setdepth(float z, float rhw)
{
    depthZ = z;
    depthRhw = rhw;
}

void FLATPOLY_getdepth(float *z, float *rhw)
{
    if (z)
        *z = depthZ;
    if (rhw)
        *rhw = depthRhw;
}

void FLATPOLY_rect(float x, float y, float width, float height, uint32_t colour)
{
    // Also keeps a zero size out of the divisions in clipAxis.
    if (width <= 0 || height <= 0)
        return;
    const float *c = WINDOW_clipf();
    float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
    if (!clipAxis(x, width, c[0], c[2], u0, u1) || !clipAxis(y, height, c[1], c[3], v0, v1))
        return;
    ClipVertex a = vertex(x, y, colour, u0, v0);
    ClipVertex b = vertex(x + width, y, colour, u1, v0);
    ClipVertex d = vertex(x + width, y + height, colour, u1, v1);
    ClipVertex e = vertex(x, y + height, colour, u0, v1);
    KARVEN_drawquad(&a, &b, &d, &e);
}

void FLATPOLY_pixel(float x, float y, uint32_t colour) { FLATPOLY_rect(x, y, 1, 1, colour); }

void FLATPOLY_frame(float x0, float y0, float x1, float y1, uint32_t colour)
{
    // x1 and y1 are the last column and row drawn, hence the + 1: 10 to 14 is 5 wide.
    FLATPOLY_rect(x0, y0, x1 - x0 + 1, 1, colour);
    FLATPOLY_rect(x0, y1, x1 - x0 + 1, 1, colour);
    // The sides leave out the top and bottom rows, so a translucent colour is not blended twice at
    // the corners.
    FLATPOLY_rect(x0, y0 + 1, 1, y1 - y0 - 1, colour);
    FLATPOLY_rect(x1, y0 + 1, 1, y1 - y0 - 1, colour);
}

void FLATPOLY_line(float x0, float y0, float x1, float y1, uint32_t colour)
{
    if (x0 == x1 && y0 == y1)
        return;
    const float *c = WINDOW_clipf();
    // The first clipEnd overwrites x0 and y0, so the second needs the start as it was passed in.
    float sx = x0, sy = y0;
    clipEnd(x0, y0, x1, y1, c);
    clipEnd(x1, y1, sx, sy, c);
    ClipVertex a = vertex(x0, y0, colour, 0, 0);
    ClipVertex b = vertex(x1, y1, colour, 0, 0);
    KARVEN_drawline(&a, &b);
}

int flatpoly(uint32_t colour, int count, const int32_t *points, int winding, int mode)
{
    const WindowRec *w = WINDOW_current();
    // Windows with pixels are drawn in software, the only path that uses winding.
    if (w->pixels)
        return SOFTPOLY_flat(colour, count, points, winding, mode);
    if (count < 3 || !points || !w->driverWindow)
        return 0;
    // Saved here and put back at the end, even when an allocation fails.
    std::intptr_t cull = KARVEN_getstate(KARVEN_STATE_CULL);
    std::intptr_t blend = KARVEN_getstate(KARVEN_STATE_BLEND);
    std::intptr_t texture = KARVEN_getstate(KARVEN_STATE_TEXTURE);
    KARVEN_setstate(KARVEN_STATE_CULL, 0);
    if (mode == FLATPOLY_SOLID)
        KARVEN_setstate(KARVEN_STATE_BLEND, 0);
    KARVEN_setstate(KARVEN_STATE_TEXTURE, 0);
    // Halves the top byte and keeps the rest: 0xFF112233 becomes 0x7F112233.
    if (mode == FLATPOLY_SHADE)
        colour = (colour & 0x00FFFFFFu) | ((colour >> 25) << 24);
    // 32 bytes must stay the size of a ClipVertex, or the loop below would overrun the buffer.
    auto *vertices = static_cast<ClipVertex *>(MEM_alloc("flatpoly KARVEN buffer", count * 32, 0));
    auto *indices = static_cast<uint32_t *>(MEM_alloc("flatpoly index buffer", count * 4, 0));
    int drawn = 0;
    if (vertices && indices) {
        for (int i = 0; i < count; i++) {
            vertices[i] = vertex(static_cast<float>(points[2 * i]), static_cast<float>(points[2 * i + 1]), colour, 0, 0);
            indices[i] = static_cast<uint32_t>(i);
        }
        // A fan of count points has count - 2 triangles, so 5 points make 3.
        KARVEN_drawtrifan(count - 2, vertices, indices);
        drawn = 1;
    }
    KARVEN_setstate(KARVEN_STATE_CULL, cull);
    KARVEN_setstate(KARVEN_STATE_BLEND, blend);
    KARVEN_setstate(KARVEN_STATE_TEXTURE, texture);
    MEM_free(vertices);
    MEM_free(indices);
    return drawn;
}

int FLATPOLY_copypoints(int count, const int32_t *const *points, int32_t *out)
{
    if (!points || count < 0)
        return 0;
    // Points past the limit are dropped, which keeps the caller's fixed array from overflowing.
    if (count > FLATPOLY_LISTMAX)
        count = FLATPOLY_LISTMAX;
    for (int i = 0; i < count; i++) {
        // One null point rejects the whole polygon, though out may already hold earlier points.
        if (!points[i])
            return 0;
        out[2 * i] = points[i][0];
        out[2 * i + 1] = points[i][1];
    }
    return count;
}

int flatpolylist(uint32_t colour, int count, const int32_t *const *points, int winding, int mode)
{
    int32_t copy[2 * FLATPOLY_LISTMAX];
    count = FLATPOLY_copypoints(count, points, copy);
    return count ? flatpoly(colour, count, copy, winding, mode) : 0;
}
