// Screen-space drawing primitives (see prim.h).
#include "frontend/prim.h"

#include "cmn/clip.h"
#include "cmn/dtex.h"
#include "cmn/texpage.h"
#include "cmn/window.h"
#include "pc/karven.h"

#include <cmath>
#include <cstring>

namespace {

// Builds rounded shapes, quads and gradients in screen coordinates and hands them to the clipper,
// the driver or the current window. Rounded boxes go from mask to hub and radii, then to arc
// points taken from a cosine table, and at last to triangle fans. PRIM_init has to run first:
// until then the table is all zero, so arcs collapse onto their hub, and the default colours have
// no alpha, so a quad without colours draws nothing. Fans and quads are assembled in shared static
// vertices that the next call overwrites. The gradient rectangle uses none of this and plots
// single pixels.
float fromBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Depth of the front end's ordinary 2D quads.
const uint32_t QUAD_Z = 0x3F7FFF00u;   // 0.99998474
// The same value at all four corners, so a texture is stretched evenly over the quad without
// perspective.
const uint32_t QUAD_RHW = 0x37800080u; // 1/65535

ClipVertex quad[4]; // top-left, top-right, bottom-right, bottom-left
uint32_t defaultColours[4];
// The last entry is set to exactly (0, 1), so neighbouring arcs meet in the same point.
float circle[PRIM_ARC_POINTS][2]; // (cos a, sin a) for a = 0 .. pi/2
ClipVertex fan[PRIM_FAN_POINTS];
uint8_t fanCodes[PRIM_FAN_POINTS];
// Three vertex numbers per triangle; a fan of 17 points makes 15 triangles.
uint32_t fanNumbers[3 * (PRIM_FAN_POINTS - 2)];
// Has room for the largest outline, mask 15: two fans of 17 points, 34 in all.
PrimPoint pointBuffer[36];

// Adds 0.5 and truncates toward zero.
int roundHalf(float v) { return (int)(v + 0.5f); }

// Puts the scratch quad back to its defaults. Position and colour become zero and the texture
// corners span 0 to 1, so nothing of an earlier quad's slot mapping stays behind.
void resetQuad()
{
    static const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; i++) {
        quad[i] = ClipVertex{};
        quad[i].z = fromBits(QUAD_Z);
        quad[i].rhw = fromBits(QUAD_RHW);
        quad[i].u = uv[i][0];
        quad[i].v = uv[i][1];
    }
}

// The quadrants in the order the arcs join: each one's arc ends where the
// next one's begins.
const int kQuadrants[4] = {PRIM_UPPER_RIGHT, PRIM_UPPER_LEFT, PRIM_LOWER_LEFT, PRIM_LOWER_RIGHT};

// Places the hub and radii so that the chosen sector fills the box. A single quadrant has its hub
// in the opposite box corner with full radii: mask 1, the upper right, takes the bottom left
// corner. A half has its hub in the middle of one edge, the whole ellipse in the box's middle.
void boxShape(int mask, int x, int y, int w, int h, int *cx, int *cy, int *rx, int *ry)
{
    // Halves round up: a width of 5 gives a radius of 3, so a halved side of odd length reaches
    // one pixel past the box.
    const int hw = (w + 1) >> 1, hh = (h + 1) >> 1;
    *rx = w;
    *ry = h;
    switch (mask) {
    case 1: *cx = x, *cy = y + h; break;
    case 2: *cx = x + w, *cy = y + h; break;
    case 4: *cx = x + w, *cy = y; break;
    case 8: *cx = x, *cy = y; break;
    case 3: *cx = x + hw, *cy = y + h, *rx = hw; break;
    case 12: *cx = x + hw, *cy = y, *rx = hw; break;
    case 6: *cx = x + w, *cy = y + hh, *ry = hh; break;
    case 9: *cx = x, *cy = y + hh, *ry = hh; break;
    case 15: *cx = x + hw, *cy = y + hh, *rx = hw, *ry = hh; break;
    default: *cx = x, *cy = y; break;
    }
}

} // namespace

void PRIM_init()
{
    resetQuad();
    for (uint32_t &c : defaultColours)
        c = 0xFFFFFFFFu;
    // Seven steps of this size make the quarter circle; the end point is written by hand below to
    // keep rounding out of it.
    const float step = 0.22439948f; // pi / 14
    for (int k = 0; k < PRIM_ARC_POINTS - 1; k++) {
        circle[k][0] = std::cos(step * (float)k);
        circle[k][1] = std::sin(step * (float)k);
    }
    circle[PRIM_ARC_POINTS - 1][0] = 0.0f;
    circle[PRIM_ARC_POINTS - 1][1] = 1.0f;
}

// Turns the one stored quarter arc by 90 degrees per quadrant by swapping and negating cosine and
// sine. The upper right arc runs from (rx, 0) to (0, -ry) around the centre, and the upper left
// one starts where it ends. The caller's array needs room for 8 points.
int PRIM_cornerPoints(PrimPoint *out, int quadrant, int cx, int cy, int rx, int ry)
{
    for (int k = 0; k < PRIM_ARC_POINTS; k++) {
        const float c = circle[k][0], s = circle[k][1];
        float k1, k2;
        switch (quadrant) {
        case PRIM_UPPER_RIGHT: k1 = c, k2 = -s; break;
        case PRIM_UPPER_LEFT: k1 = -s, k2 = -c; break;
        case PRIM_LOWER_LEFT: k1 = -c, k2 = s; break;
        case PRIM_LOWER_RIGHT: k1 = s, k2 = c; break;
        default: k1 = k2 = 0.0f; break;
        }
        out[k].x = cx + roundHalf(k1 * (float)rx);
        out[k].y = cy + roundHalf(k2 * (float)ry);
    }
    return PRIM_ARC_POINTS;
}

// Walks the four quadrants once, collecting neighbours into fans. Mask 9 starts at the lower
// right, since the lower left is not set, and gives one fan of 17 points; mask 5 gives two fans of
// 9 points, starting at 0 and 9. The caller provides room for 34 points and two fans.
int PRIM_roundBoxFans(int mask, int x, int y, int w, int h, PrimPoint *points, int *starts, int *counts)
{
    mask &= 15;
    if (!mask)
        return 0;
    int cx, cy, rx, ry;
    boxShape(mask, x, y, w, h, &cx, &cy, &rx, &ry);
    // Start the walk at a quadrant whose predecessor is not drawn, so that
    // each run of neighbours stays together (with all four, at the first).
    int first = 0;
    // Mask 15 has no quadrant without a drawn predecessor, so the search would never end; any
    // other nonzero mask has one.
    if (mask != 15)
        while (!(mask & kQuadrants[first]) || (mask & kQuadrants[(first + 3) % 4]))
            first++;
    int fans = 0, used = 0, inFan = 0;
    for (int n = 0; n < 4; n++) {
        const int q = kQuadrants[(first + n) % 4];
        if (!(mask & q)) {
            // A gap ends the run, so the next quadrant drawn opens a fan with its own hub.
            inFan = 0;
            continue;
        }
        // A fan holds the hub and two arcs; a new run starts a new fan.
        if (inFan == 0 || inFan == 2) {
            starts[fans] = used;
            counts[fans] = 1;
            points[used++] = PrimPoint{cx, cy};
            fans++;
            inFan = 0;
        }
        PrimPoint arc[PRIM_ARC_POINTS];
        PRIM_cornerPoints(arc, q, cx, cy, rx, ry);
        // Neighbouring arcs meet: each brings all its points.
        for (int k = 0; k < PRIM_ARC_POINTS; k++) {
            points[used++] = arc[k];
            counts[fans - 1]++;
        }
        inFan++;
    }
    return fans;
}

void PRIM_fillRoundBox(int mask, int x, int y, int w, int h, uint32_t colour)
{
    PrimPoint points[2 * PRIM_FAN_POINTS];
    int starts[2], counts[2];
    const int fans = PRIM_roundBoxFans(mask, x, y, w, h, points, starts, counts);
    for (int k = 0; k < fans; k++)
        PRIM_drawFan(counts[k], points + starts[k], colour);
}

void PRIM_drawFan(int count, const PrimPoint *points, uint32_t colour)
{
    if (count < 3 || !points)
        return;
    // The scratch arrays hold 17 points; further points are dropped.
    if (count > PRIM_FAN_POINTS)
        count = PRIM_FAN_POINTS;
    for (int i = 0; i < count; i++) {
        ClipVertex &v = fan[i];
        v = ClipVertex{};
        v.x = (float)points[i].x;
        v.y = (float)points[i].y;
        v.z = 0.0f;
        v.rhw = 1.0f;
        v.colour = colour;
        CLIP_outcodexy(&v, &fanCodes[i]);
    }
    // Every triangle joins the hub, point 0, to two successive points, so 9 points give 7
    // triangles.
    for (int i = 1; i <= count - 2; i++) {
        fanNumbers[3 * (i - 1)] = 0;
        fanNumbers[3 * (i - 1) + 1] = (uint32_t)i;
        fanNumbers[3 * (i - 1) + 2] = (uint32_t)(i + 1);
    }
    DTEX_settexture(nullptr);
    // The fan's vertex numbers are 32 bits wide, so the clipper must read 4 bytes for each.
    CLIP_setindexsize(4);
    CLIP_drawtrimesh(count - 2, fan, fanNumbers, fanCodes);
}

void PRIM_drawQuad(TexSlot *slot, float x, float y, float w, float h, const uint32_t *colours, int mode, int flags)
{
    if (!colours)
        colours = defaultColours;
    // One corner with some alpha is enough to draw, as the colours blend across the quad.
    if (!((colours[0] | colours[1] | colours[2] | colours[3]) & 0xFF000000u))
        return;
    resetQuad();
    quad[0].x = x, quad[0].y = y;
    quad[1].x = x + w, quad[1].y = y;
    quad[2].x = x + w, quad[2].y = y + h;
    quad[3].x = x, quad[3].y = y + h;
    for (int i = 0; i < 4; i++)
        quad[i].colour = colours[i];
    if (slot && slot->page && mode != 0) {
        const float pw = (float)slot->page->width, ph = (float)slot->page->height;
        // With a slot at u 16, 32 texels wide on a page of 256, u runs from 16.5 / 256 to 47.5 /
        // 256. Staying on texel centres keeps the corners from blending in neighbouring pictures
        // of the page.
        float u0 = ((float)slot->u + 0.5f) / pw, u1 = ((float)slot->u + 0.5f + (float)slot->width - 1.0f) / pw;
        float v0 = ((float)slot->v + 0.5f) / ph, v1 = ((float)slot->v + 0.5f + (float)slot->height - 1.0f) / ph;
        if (flags & 1)
            std::swap(u0, u1);
        if (flags & 2)
            std::swap(v0, v1);
        quad[0].u = u0, quad[0].v = v0;
        quad[1].u = u1, quad[1].v = v0;
        quad[2].u = u1, quad[2].v = v1;
        quad[3].u = u0, quad[3].v = v1;
        TEXPAGE_selectSlot(slot);
    } else {
        DTEX_settexture(nullptr);
    }
    if (mode == 1) {
        CLIP_drawquad(&quad[0], &quad[1], &quad[2], &quad[3]);
        return;
    }
    // The outline: four segments closing on the first corner, in the
    // driver's width of vertex numbers.
    if (KARVEN_getstate(KARVEN_STATE_INDEXWIDTH) == 2) {
        static const uint16_t strip[5] = {0, 1, 2, 3, 0};
        KARVEN_drawlinestrip(4, quad, strip);
    } else {
        static const uint32_t strip[5] = {0, 1, 2, 3, 0};
        KARVEN_drawlinestrip(4, quad, strip);
    }
}

void PRIM_roundBoxPointsA(int mask, int x, int y, int w, int h, const uint32_t *)
{
    int starts[2], counts[2];
    PRIM_roundBoxFans(mask, x, y, w, h, pointBuffer, starts, counts);
}

void PRIM_roundBoxPointsB(int mask, int x, int y, int w, int h, const uint32_t *)
{
    int starts[2], counts[2];
    PRIM_roundBoxFans(mask, x, y, w, h, pointBuffer, starts, counts);
}

void PRIM_setClip(int x0, int y0, int x1, int y1) { WINDOW_setclip(x0, y0, x1, y1); }

// Blends the left and right edge colours down each row, then between them across the row. Steps
// are counted from the rectangle's own corner, so clipping hides pixels without shifting the
// gradient.
void PRIM_gradientRect(int x, int y, int width, int height, unsigned c0, unsigned c1, unsigned c2, unsigned c3)
{
    const WindowRec *win = WINDOW_current();
    if (!win || width <= 0 || height <= 0)
        return;
    auto channel = [](unsigned c, int shift) { return (int)((c >> shift) & 0xFF); };
    // Whole-number blend in signed ints, so falling channels work too. As n stays below d the end
    // value is approached but not reached: 0 to 200 over 4 steps gives 0, 50, 100, 150.
    auto mix = [](int a, int b, int n, int d) { return a + (b - a) * n / d; };
    for (int e = 0; e < height; e++) {
        const int py = y + e;
        if (py < win->y0 || py >= win->y1)
            continue;
        int left[3], right[3];
        for (int k = 0; k < 3; k++) {
            // Shifts 16, 8 and 0: red, green and blue.
            const int shift = 16 - 8 * k;
            left[k] = mix(channel(c0, shift), channel(c3, shift), e, height);
            right[k] = mix(channel(c1, shift), channel(c2, shift), e, height);
        }
        for (int i = 0; i < width; i++) {
            const int px = x + i;
            if (px < win->x0 || px >= win->x1)
                continue;
            uint32_t argb = 0xFF000000u;
            for (int k = 0; k < 3; k++)
                argb |= (uint32_t)mix(left[k], right[k], i, width) << (16 - 8 * k);
            WINDOW_plot(px, py, argb);
        }
    }
}
