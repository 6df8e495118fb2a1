// Driver scenes: the table of small pictures every 3D driver must draw alike.
#include "render/drvscene.h"

#include "cmn/clip.h"
#include "cmn/dtex.h"
#include "cmn/fm.h"
#include "cmn/font.h"
#include "pc/karven.h"
#include "render/rlibscene.h"
#include "render/softscene.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The arguments are not in ClipVertex's order: u and v come before z and rhw so that plain
// coloured corners can leave them out. Unless given, a corner lies at depth 0.5 with rhw 1 and
// adds no specular.
ClipVertex V(float x, float y, uint32_t colour, float u = 0.0f, float v = 0.0f, float z = 0.5f, float rhw = 1.0f,
             uint32_t specular = 0)
{
    return ClipVertex{x, y, z, rhw, colour, specular, u, v};
}

// For states whose value is a float, such as the fog density and the mip bias; the others go
// through KARVEN_setstate as integers.
void setf(int state, float value) { KARVEN_setstatef(state, value); }

// ---------------------------------------------------------------- textures

// The checker of the texture scenes: texel (x, y) is red, green, blue or
// white by the low bits of x and y (red at 0, 0; green at odd x; blue at odd
// y; white at both odd).
const uint32_t checker[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
// The result 0..3 serves both as the index into checker and as the palette entry stored by the
// paletted formats.
int checkerIndex(int x, int y) { return (x & 1) | (y & 1) << 1; }

// The index i counts texels, not bytes, and the low byte is stored first: v = 0x7C00 at i = 3 puts
// 00 in byte 6 and 7C in byte 7.
void put16(std::vector<unsigned char> &t, int i, uint32_t v)
{
    t[2 * i] = static_cast<unsigned char>(v);
    t[2 * i + 1] = static_cast<unsigned char>(v >> 8);
}

// An 8 x 8 checker texture in a driver format, selected for drawing. With
// clearWhite the white texels are transparent (formats with alpha).
std::intptr_t checkerTexture(int format, bool clearWhite = false)
{
    const int n = 8;
    // Four bytes a texel is the widest format handled, so the buffer is large enough for all of
    // them. The zero fill matters to the 4-bit case, which ORs two texels into each byte.
    std::vector<unsigned char> t(static_cast<std::size_t>(n) * n * 4, 0);
    uint32_t palette[256] = {};
    // The palette takes the colours with their full alpha, so clearWhite has no effect on the
    // paletted formats; 565 has no alpha to carry it either.
    for (int i = 0; i < 4; i++)
        palette[i] = checker[i];
    for (int y = 0; y < n; y++) {
        for (int x = 0; x < n; x++) {
            int i = y * n + x, k = checkerIndex(x, y);
            uint32_t c = checker[k];
            if (clearWhite && k == 3)
                c &= 0x00FFFFFFu;
            uint32_t a = c >> 24, r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
            switch (format) {
            case KARVEN_FORMAT_PAL4:
                // Two texels share a byte, the even one in the low half: the first two texels of
                // row 0 are 0 and 1 and give 0x10, those of row 1 are 2 and 3 and give 0x32.
                t[i >> 1] = static_cast<unsigned char>(t[i >> 1] | (i & 1 ? k << 4 : k));
                break;
            case KARVEN_FORMAT_PAL8:
                t[i] = static_cast<unsigned char>(k);
                break;
            case KARVEN_FORMAT_1555:
                // Alpha shrinks to one bit, set for a nonzero alpha, and each colour channel keeps
                // its top five bits. Red 0xFFFF0000 becomes 0xFC00.
                put16(t, i, (a ? 0x8000 : 0) | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
                break;
            case KARVEN_FORMAT_565:
                put16(t, i, (r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
                break;
            case KARVEN_FORMAT_4444:
                // Each channel keeps its top four bits. A cleared white texel 0x00FFFFFF becomes
                // 0x0FFF: still white, but with alpha 0.
                put16(t, i, (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4);
                break;
            default:
                std::memcpy(&t[4 * static_cast<std::size_t>(i)], &c, 4);
                break;
            }
        }
    }
    bool indexed = format == KARVEN_FORMAT_PAL4 || format == KARVEN_FORMAT_PAL8;
    std::intptr_t h = KARVEN_talloc(n, n, format, indexed ? 4 : 0, 0);
    KARVEN_tupdate(h, t.data(), indexed ? palette : nullptr);
    // The texture stays selected when the function returns, so callers only have to draw.
    // DRVSCENE_draw deselects it after the scene.
    KARVEN_settexture(h);
    return h;
}

// The texture scenes' quad: 128 pixels square from (32.5, 32.5), so that
// each texel covers 16 x 16 pixels and texel centres fall on pixel centres.
void texturedQuad()
{
    // With u and v from 0 to 1 over 128 pixels, pixel 56 has its centre at 56.5, and (56.5 - 32.5)
    // / 16 = 1.5 is the middle of texel 1. That is why the probes at 40 and 56 read texels 0 and 1
    // exactly.
    ClipVertex a = V(32.5f, 32.5f, 0xFFFFFFFFu, 0, 0), b = V(160.5f, 32.5f, 0xFFFFFFFFu, 1, 0),
               c = V(160.5f, 160.5f, 0xFFFFFFFFu, 1, 1), d = V(32.5f, 160.5f, 0xFFFFFFFFu, 0, 1);
    KARVEN_drawquad(&a, &b, &c, &d);
}

// Blending and filtering are left as they stand: off from DRVSCENE_draw, unless the scene has set
// them before calling here.
void drawChecker(int format)
{
    checkerTexture(format);
    texturedQuad();
}

// ---------------------------------------------------------------- scenes

void drawClear() {}

void drawFlat()
{
    ClipVertex a = V(40, 40, 0xFFE08020u), b = V(280, 60, 0xFFE08020u), c = V(160, 200, 0xFFE08020u);
    KARVEN_drawtri(&a, &b, &c);
}

// Corners whose centroid is the centre of pixel (160, 143).
void drawGouraud()
{
    // At the centroid each corner weighs one third, and 255 / 3 = 85 = 0x55 in each channel, which
    // is the grey the probe expects.
    ClipVertex a = V(60.5f, 200.5f, 0xFFFF0000u), b = V(260.5f, 200.5f, 0xFF00FF00u),
               c = V(160.5f, 29.5f, 0xFF0000FFu);
    KARVEN_drawtri(&a, &b, &c);
}

void drawSpecular()
{
    // The specular colour is added channel by channel: 40 40 40 plus 20 00 80 gives 60 40 C0.
    ClipVertex a = V(20, 20, 0xFF404040u, 0, 0, 0.5f, 1, 0x00200080u), b = V(150, 20, 0xFF404040u, 0, 0, 0.5f, 1, 0x00200080u),
               c = V(20, 200, 0xFF404040u, 0, 0, 0.5f, 1, 0x00200080u);
    KARVEN_drawtri(&a, &b, &c);
    // Saturates: C0 + 80 is more than FF.
    ClipVertex d = V(300, 40, 0xFFC0C0C0u, 0, 0, 0.5f, 1, 0x00808080u),
               e = V(300, 220, 0xFFC0C0C0u, 0, 0, 0.5f, 1, 0x00808080u),
               f = V(170, 220, 0xFFC0C0C0u, 0, 0, 0.5f, 1, 0x00808080u);
    KARVEN_drawtri(&d, &e, &f);
}

// Half-transparent red over blue, as two triangles sharing a diagonal that
// runs through pixel centres: a pixel on it is blended once.
void drawBlend()
{
    // Alpha 0x80 is 128 / 255, so red comes to 0x80 and the blue left over is 0x7F. A pixel on the
    // diagonal blended twice would be near C0003F, which the probe at (100, 100) would catch.
    KARVEN_setstate(KARVEN_STATE_BLEND, 2);
    ClipVertex a = V(10.5f, 10.5f, 0x80FF0000u), b = V(200.5f, 10.5f, 0x80FF0000u),
               c = V(200.5f, 200.5f, 0x80FF0000u), d = V(10.5f, 200.5f, 0x80FF0000u);
    KARVEN_drawtri(&a, &b, &c);
    KARVEN_drawtri(&a, &c, &d);
    // Alpha 0 writes nothing.
    ClipVertex e = V(220, 20, 0x00FFFFFFu), f = V(310, 20, 0x00FFFFFFu), g = V(310, 120, 0x00FFFFFFu);
    KARVEN_drawtri(&e, &f, &g);
}

void drawPal4() { drawChecker(KARVEN_FORMAT_PAL4); }
void drawPal8() { drawChecker(KARVEN_FORMAT_PAL8); }
void draw1555() { drawChecker(KARVEN_FORMAT_1555); }
void draw565() { drawChecker(KARVEN_FORMAT_565); }
void draw8888() { drawChecker(KARVEN_FORMAT_8888); }

void draw4444()
{
    // The white texels have alpha 0 and blending is on, so the grey clear colour shows through at
    // (56, 56), while the other texels have full alpha and replace it.
    checkerTexture(KARVEN_FORMAT_4444, true);
    KARVEN_setstate(KARVEN_STATE_BLEND, 2);
    texturedQuad();
}

void drawBilinear()
{
    // Pixel 48 has its centre on the border of texels 0 and 1 and mixes them evenly to 808000.
    // Pixel 33 lies 1/16 texel inside the left edge, so it takes 7/16 of the wrapped texel 7,
    // green, and 9/16 of red: 8F7000.
    KARVEN_setstate(KARVEN_STATE_FILTER, 1);
    drawChecker(KARVEN_FORMAT_8888);
}

// A floor going away from the eye: the far edge (rhw 0.25) is a quarter as
// wide as the near one (rhw 1), so u and v follow the perspective.
void drawPerspective()
{
    checkerTexture(KARVEN_FORMAT_8888);
    // What runs evenly down the screen is v times rhw, not v. Halfway down, at y 120, rhw is 0.625
    // and v is 0.5 / 0.625 = 0.8, whereas interpolation without perspective would give 0.5.
    ClipVertex a = V(135, 40, 0xFFFFFFFFu, 0, 0, 0.9f, 0.25f), b = V(185, 40, 0xFFFFFFFFu, 1, 0, 0.9f, 0.25f),
               c = V(260, 200, 0xFFFFFFFFu, 1, 1, 0.1f, 1.0f), d = V(60, 200, 0xFFFFFFFFu, 0, 1, 0.1f, 1.0f);
    KARVEN_drawquad(&a, &b, &c, &d);
}

// Two rectangles whose depths cross at x = 160: red is nearer on the left,
// green (drawn second) on the right.
void crossingRectangles(int compare)
{
    // The scenes start with depth testing off, so it is turned on here. The depths compared
    // against come from the clearing of the extra window in DRVSCENE_draw.
    KARVEN_setstate(KARVEN_STATE_DEPTHMODE, 1);
    KARVEN_setstate(KARVEN_STATE_DEPTHCOMPARE, compare);
    ClipVertex a = V(40, 60, 0xFFFF0000u, 0, 0, 0.2f), b = V(280, 60, 0xFFFF0000u, 0, 0, 0.8f),
               c = V(280, 180, 0xFFFF0000u, 0, 0, 0.8f), d = V(40, 180, 0xFFFF0000u, 0, 0, 0.2f);
    // Red's depth rises from 0.2 at x 40 to 0.8 at x 280, and green's falls the same way. Near x
    // 80 red is at about 0.3 and green at 0.7; near x 240 it is the other way round.
    KARVEN_drawquad(&a, &b, &c, &d);
    ClipVertex e = V(40, 60, 0xFF00FF00u, 0, 0, 0.8f), f = V(280, 60, 0xFF00FF00u, 0, 0, 0.2f),
               g = V(280, 180, 0xFF00FF00u, 0, 0, 0.2f), h = V(40, 180, 0xFF00FF00u, 0, 0, 0.8f);
    KARVEN_drawquad(&e, &f, &g, &h);
}
// On the left green fails the test against the nearer red and red stays; on the right green is
// nearer and replaces it.
void drawCompare3() { crossingRectangles(KARVEN_COMPARE_LESSEQUAL); }
// The test lets each pixel through, so green, drawn second, covers red on both sides whatever the
// depths.
void drawCompare7() { crossingRectangles(KARVEN_COMPARE_ALWAYS); }

// Left triangle: cross product > 0 (clockwise on the screen); right: < 0.
void bothWindings()
{
    // For a, b, c the product is 120 * 160 - 0 * 60 = 19200. For d, e, f it is 60 * 0 - 160 * 120
    // = -19200, because the lower corner comes second there.
    ClipVertex a = V(20, 40, 0xFFFFFF00u), b = V(140, 40, 0xFFFFFF00u), c = V(80, 200, 0xFFFFFF00u);
    KARVEN_drawtri(&a, &b, &c);
    ClipVertex d = V(180, 40, 0xFF00FFFFu), e = V(240, 200, 0xFF00FFFFu), f = V(300, 40, 0xFF00FFFFu);
    KARVEN_drawtri(&d, &e, &f);
}
void drawCullBoth()
{
    // BOTH means that both windings are drawn, not that both are dropped: the probes expect the
    // yellow and the cyan triangle.
    KARVEN_setstate(KARVEN_STATE_CULL, KARVEN_CULL_BOTH);
    bothWindings();
}
void drawCull2()
{
    // Drops the yellow triangle, whose product is positive, and leaves the cyan one.
    KARVEN_setstate(KARVEN_STATE_CULL, KARVEN_CULL_CW);
    bothWindings();
}
void drawCull3()
{
    // The opposite of drawCull2: yellow stays and cyan is dropped.
    KARVEN_setstate(KARVEN_STATE_CULL, KARVEN_CULL_CCW);
    bothWindings();
}

// Red at eye depth 100 in blue fog of density 0.01: e^-1 of the red stays.
void drawFog()
{
    // Eye depth is 1 / rhw = 1 / 0.01 = 100, so the share of red left is e^-(100 * 0.01) = 0.368.
    // That gives 94 (5E) of red and 161 (A1) of blue.
    KARVEN_setstate(KARVEN_STATE_FOG, 1);
    setf(KARVEN_STATE_FOGDENSITY, 0.01f);
    KARVEN_setstate(KARVEN_STATE_FOGCOLOUR, static_cast<std::intptr_t>(0xFF0000FFu));
    ClipVertex a = V(40, 40, 0xFFFF0000u, 0, 0, 0.5f, 0.01f), b = V(280, 40, 0xFFFF0000u, 0, 0, 0.5f, 0.01f),
               c = V(280, 200, 0xFFFF0000u, 0, 0, 0.5f, 0.01f), d = V(40, 200, 0xFFFF0000u, 0, 0, 0.5f, 0.01f);
    KARVEN_drawquad(&a, &b, &c, &d);
}

// One 40 x 40 cell per mesh call, in rows of six cells.
void cell(int n, float &x, float &y)
{
    // Cells start 50 pixels apart and squares are 40 wide, which leaves a gap of 10 between them.
    // Cell 7 is column 1 of row 1 and starts at (60, 60).
    x = 10.0f + 50.0f * static_cast<float>(n % 6);
    y = 10.0f + 50.0f * static_cast<float>(n / 6);
}

// Fills v with four corners in the order top-left, top-right, bottom-right, bottom-left. The index
// lists in drawMeshes rely on this order.
void cellSquare(int n, uint32_t colour, ClipVertex *v)
{
    float x, y;
    cell(n, x, y);
    v[0] = V(x, y, colour);
    v[1] = V(x + 40, y, colour);
    v[2] = V(x + 40, y + 40, colour);
    v[3] = V(x, y + 40, colour);
}

void drawMeshes()
{
    ClipVertex v[4];
    const uint32_t two[] = {0, 1, 2, 0, 2, 3};
    const uint16_t twoShort[] = {0, 1, 2, 0, 2, 3};
    // Triangle list with 4-byte and with 2-byte numbers.
    cellSquare(0, 0xFFFF0000u, v);
    // The count is in triangles, not in indices: 2 for the six numbers of the list. The other mesh
    // calls likewise count quads, lines or points.
    KARVEN_drawtrimesh(2, v, two);
    // The width state tells the driver how to read the index array, so it must match the array's
    // type. It goes back to 4 straight after the call because the lists that follow are 32-bit.
    KARVEN_setstate(KARVEN_STATE_INDEXWIDTH, 2);
    cellSquare(1, 0xFF00FF00u, v);
    KARVEN_drawtrimesh(2, v, twoShort);
    KARVEN_setstate(KARVEN_STATE_INDEXWIDTH, 4);
    // Quad list.
    const uint32_t quad[] = {0, 1, 2, 3};
    cellSquare(2, 0xFF0000FFu, v);
    KARVEN_drawquadmesh(1, v, quad);
    // Fan and strip over the corners.
    cellSquare(3, 0xFFFFFF00u, v);
    KARVEN_drawtrifan(2, v, quad);
    // A strip reuses the last two corners, so this order gives the triangles 0, 1, 3 and 1, 3, 2,
    // which fill the square. In the order 0, 1, 2, 3 they would overlap and leave the left part
    // open.
    const uint32_t strip[] = {0, 1, 3, 2};
    cellSquare(4, 0xFF00FFFFu, v);
    // Called through the binding table, whose entry may be null. A driver without it leaves the
    // cell black, and the probe at (230, 30) reports that.
    if (KARVEN_binding.drawtristrip)
        KARVEN_binding.drawtristrip(2, v, strip);
    // The mesh command record.
    cellSquare(5, 0xFFFF00FFu, v);
    // The record has its own vertex count, 4, and index count, 6. Its indices are the 2-byte list
    // although the width state is back at 4.
    KarvenMeshCommand command = {KARVEN_MESHCOMMAND_KIND, KARVEN_MESHCOMMAND_SIZE, v, 4, 0, twoShort, 6};
    KARVEN_setstate(KARVEN_STATE_MESHCOMMAND, reinterpret_cast<std::intptr_t>(&command));
    // Lines and points: a line list (a cross), a strip (three sides of a
    // square) and points, in the second row.
    float x, y;
    cell(6, x, y);
    // The half-pixel offsets put the lines on pixel centres. Cell 6 starts at (10, 60), so the
    // horizontal line fills pixel row 80 and the vertical one column 30, where the probes look.
    ClipVertex l[4] = {V(x + 0.5f, y + 20.5f, 0xFFFFFFFFu), V(x + 40.5f, y + 20.5f, 0xFFFFFFFFu),
                       V(x + 20.5f, y + 0.5f, 0xFFFFFFFFu), V(x + 20.5f, y + 40.5f, 0xFFFFFFFFu)};
    const uint32_t lines[] = {0, 1, 2, 3};
    KARVEN_drawlinemesh(2, l, lines);
    cell(7, x, y);
    // Four corners joined by three segments: top, right and bottom. The left side stays open
    // because a strip does not close itself.
    ClipVertex s[4] = {V(x + 0.5f, y + 0.5f, 0xFFFF8000u), V(x + 40.5f, y + 0.5f, 0xFFFF8000u),
                       V(x + 40.5f, y + 40.5f, 0xFFFF8000u), V(x + 0.5f, y + 40.5f, 0xFFFF8000u)};
    const uint32_t sides[] = {0, 1, 2, 3};
    KARVEN_drawlinestrip(3, s, sides);
    cell(8, x, y);
    // Cell 8 starts at (110, 60), so the first point falls in pixel (120, 70).
    ClipVertex p[2] = {V(x + 10.5f, y + 10.5f, 0xFF80FF80u), V(x + 30.5f, y + 30.5f, 0xFF80FF80u)};
    const uint32_t dots[] = {0, 1};
    if (KARVEN_binding.drawpointmesh)
        KARVEN_binding.drawpointmesh(2, p, dots);
}

void drawLines()
{
    // On the centres of row 50, so row 51 must stay black; the probe at (100, 51) checks that the
    // line is one pixel thick.
    ClipVertex a = V(20.5f, 50.5f, 0xFFFF0000u), b = V(300.5f, 50.5f, 0xFFFF0000u);
    KARVEN_drawline(&a, &b);
    ClipVertex c = V(200.5f, 20.5f, 0xFF00FF00u), d = V(200.5f, 220.5f, 0xFF00FF00u);
    KARVEN_drawline(&c, &d);
    // A diagonal from white to black: grey in the middle.
    ClipVertex e = V(20.5f, 80.25f, 0xFFFFFFFFu), f = V(160.5f, 220.25f, 0xFF000000u);
    // At column 90 the line passes (90.5, 150.25), which is 70 of its 140 pixels across, so the
    // colour there is half of white: 808080.
    KARVEN_drawline(&e, &f);
    ClipVertex p = V(250.5f, 150.5f, 0xFF0000FFu), q = V(260.5f, 160.5f, 0xFFFFFF00u);
    KARVEN_drawpoint(&p);
    KARVEN_drawpoint(&q);
}

// A triangle whose top corner is nearer than the near plane (rhw 2 against
// 1): the clipper cuts it where the edges reach rhw 1, a third of the way up.
void drawNearClip()
{
    // The cut falls at y = 220 - 200 / 3, about 153. Hence the probes at y 170 and 200 expect
    // green and the one at y 100 expects black. The limit of rhw 1 comes from the CLIP_setviewport
    // call in DRVSCENE_draw.
    ClipVertex a = V(160, 20, 0xFF00FF00u, 0, 0, 0.5f, 2.0f), b = V(40, 220, 0xFF00FF00u, 0, 0, 0.5f, 0.5f),
               c = V(280, 220, 0xFF00FF00u, 0, 0, 0.5f, 0.5f);
    const ClipVertex *v[3] = {&a, &b, &c};
    uint8_t k[3];
    for (int i = 0; i < 3; i++)
        CLIP_outcode(v[i], &k[i]);
    // The clipper takes the outcodes together with the corners, so they have to be worked out
    // first, one for each corner and in the same order.
    CLIP_drawtri(v, k);
}

// 565 rounds to nearest: 80 40 C0 becomes 16, 16, 23, read back as 84 41 BD
// (truncation would give 15, 15, 23: 7B 3D BD).
void drawFlat565()
{
    ClipVertex a = V(20, 20, 0xFF8040C0u), b = V(300, 20, 0xFF8040C0u), c = V(300, 220, 0xFF8040C0u),
               d = V(20, 220, 0xFF8040C0u);
    KARVEN_drawquad(&a, &b, &c, &d);
}

// Pixels written through a rectangle (with a pitch wider than the row) and
// through a lock of window 2, in whatever format the mode has.
void drawRects()
{
    KarvenLock probe{};
    KarvenLock *lock = KARVEN_lockwindow();
    if (!lock)
        return;
    // The record is copied because the pixel format is still needed for the rectangle, after the
    // lock has been given back. The copied pixel pointer is used only while the window is locked.
    probe = *lock;
    auto pixel = [&](uint32_t rgb) -> uint32_t {
        // Truncates each channel, which loses nothing here: the colours drawn have only 00 and FF
        // channels, and these map to the lowest and highest 565 values. Any other format is taken
        // as 32-bit.
        if (probe.format == KARVEN_FORMAT_565)
            return (rgb >> 19 & 31) << 11 | (rgb >> 10 & 63) << 5 | (rgb >> 3 & 31);
        return 0xFF000000u | rgb;
    };
    int bpp = probe.format == KARVEN_FORMAT_565 ? 2 : 4;
    // Lock: a yellow block at (100, 100), 40 x 30.
    for (int y = 100; y < 130; y++)
        for (int x = 100; x < 140; x++) {
            uint32_t p = pixel(0xFFFF00);
            // Rows are found by the window's pitch in bytes, which may be more than width times
            // bpp. Only the first bpp bytes of p are copied, the low ones in little-endian order.
            std::memcpy(static_cast<unsigned char *>(probe.pixels) + static_cast<std::ptrdiff_t>(y) * probe.pitch + x * bpp,
                        &p, bpp);
        }
    KARVEN_unlockwindow(lock);
    // Rectangle: 32 x 16 at (20, 20), the left half cyan and the right half
    // magenta, rows 48 pixels apart.
    const int w = 32, h = 16, pitchPixels = 48;
    // The 16 pixels of padding after each row stay zero. A driver that took the rows as packed
    // would draw the padding as black and shift the colours.
    std::vector<unsigned char> rows(static_cast<std::size_t>(pitchPixels) * h * bpp, 0);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint32_t p = pixel(x < w / 2 ? 0x00FFFF : 0xFF00FF);
            std::memcpy(&rows[(static_cast<std::size_t>(y) * pitchPixels + x) * bpp], &p, bpp);
        }
    // The pitch is passed in bytes, 192 in a 32-bit mode and 96 in 565. The rectangle ends before
    // x 52, so the probe at (60, 30) still sees the background.
    KARVEN_writerect(20, 20, w, h, rows.data(), pitchPixels * bpp);
}

// ---------------------------------------------------------------- text

// Font data of the front end read from the data folder beside the program
// (or beside its folder, for the tools and tests of a build tree); empty
// when it is not there.
const std::vector<unsigned char> &frontEndFont(const char *name)
{
    // There are two slots, one for engfont0.ffn and one for whatever other name is asked for
    // first; a third name would get the second slot's data. The vectors are static, so their data
    // stays valid after FM_addFont has been given a pointer to it.
    static std::vector<unsigned char> fonts[2];
    static bool tried[2];
    int k = std::strcmp(name, "engfont0.ffn") == 0 ? 0 : 1;
    // Marked before the search, so a missing file is looked for only once and the empty vector is
    // returned from then on.
    if (!tried[k]) {
        tried[k] = true;
        for (const char *up : {"", "../"}) {
            // Nothing is put between the install folder and the rest of the path, so
            // KARVEN_installdir has to end with a separator.
            std::ifstream in(std::string(KARVEN_installdir()) + up + "data/feart/" + name, std::ios::binary);
            if (in) {
                fonts[k].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                break;
            }
        }
    }
    return fonts[k];
}

void textLine(int font, uint32_t colour, float x, float y, const void *text, float xscale = 1, float yscale = 1,
              float slant = 0)
{
    // The font is selected first because the states below are set on the record of the current
    // font. Scales and slant are set on each call, so those of an earlier line do not carry over.
    // The built-in font is given char text here and the front end's fonts 16-bit text.
    FM_setFont(font);
    FM_setColour(colour);
    if (FontRec *f = FM_currentFont()) {
        FONT_setstatef(f, FONT_STATE_XSCALE, xscale);
        FONT_setstatef(f, FONT_STATE_YSCALE, yscale);
        FONT_setstatef(f, FONT_STATE_SLANT, slant);
    }
    FM_drawText(x, y, text);
}

// The built-in font and the front end's fonts through the font manager on
// the driver: colours, scales, a slant, kerning, a clipped line and accents.
// The probes lie on the built-in font's box glyphs (codes 128 and 129, a
// frame one texel wide a texel inside the 8 x 8 cell), drawn 4 times as
// large, and on the background.
void drawText()
{
    DTEX_reset();
    FM_forgetOffsets();
    FM_init(5, 25, FM_TARGET_DRIVER);
    // The self-test drew into the hidden window: start it again.
    KARVEN_window(KARVEN_WINDOW_HIDDEN);
    // The same clear colour as in the scene's table entry, set again with the culling and filter
    // states that DRVSCENE_draw had prepared before the self-test.
    KARVEN_setstate(KARVEN_STATE_CLEARCOLOUR, static_cast<std::intptr_t>(0xFF202040u));
    KARVEN_clearwindow();
    KARVEN_setstate(KARVEN_STATE_CULL, KARVEN_CULL_NONE);
    KARVEN_setstate(KARVEN_STATE_FILTER, 0);
    const std::vector<unsigned char> &small = frontEndFont("engfont0.ffn"), &large = frontEndFont("engfont2.ffn");
    // A missing font gives -1 and its lines are skipped. The probes still hold, since they depend
    // on the built-in font alone.
    int f0 = small.empty() ? -1 : FM_addFont(small.data(), small.size());
    int f2 = large.empty() ? -1 : FM_addFont(large.data(), large.size());
    textLine(FM_BUILTIN, 0xFFFFFFFFu, 8, 6, "Built-in font 0123 abc");
    // The cell starts at (8, 20) and each texel is 4 pixels, so the left side of the frame covers
    // x 12 to 15 and the top side y 24 to 27. The probes at (14, 32) and (27, 26) hit them, and
    // (20, 38) falls inside the frame on the background.
    textLine(FM_BUILTIN, 0xFFFF0000u, 8, 20, "\x80", 4, 4);
    textLine(FM_BUILTIN, 0xFF00FF00u, 48, 20, "\x81", 4, 4);
    textLine(FM_BUILTIN, 0x80FFFFFFu, 88, 20, "\x80", 4, 4); // half transparent
    if (f2 >= 0) {
        textLine(f2, 0xFFFFFF00u, 128, 22, u"AVATAR Ty");
        textLine(f2, 0xFF80C0FFu, 8, 58, u"Slanted, 24 px", 1, 1, 0.3f);
        // The clip applies to all text until it is changed, so it is widened again after this
        // line; the lines at y 90 to 150 below would otherwise lie wholly outside it.
        FM_setClip(8, 196, 110, 14); // cut at x 118 and below y 210
        textLine(f2, 0xFFFF80FFu, 8, 194, u"Clipped text");
        FM_setClip(0, 0, 640, 480);
    }
    if (f0 >= 0) {
        textLine(f0, 0xFF40FF40u, 8, 90, u"Scaled 1.6 x 2: WAVE", 1.6f, 2.0f);
        textLine(f0, 0xFFFFFFFFu, 8, 130, u"Accents: \u00C0\u00E9\u00EE\u00F5\u00FC \u00DF \u00C7a \u00A9 2002");
        textLine(f0, 0xFFFFC040u, 8, 150, u"Two lines,\nthe second under the first");
    }
    KARVEN_flushwindow();
    FM_purge();
    DTEX_reset();
}

// Ends each probe list: DRVSCENE_check stops at the first probe with a negative x. A new list
// needs it as well.
constexpr DrvProbe END = {-1, -1, 0};

// Each entry gives a name, a description, the window's width, height and colour depth, the clear
// colour, the draw function and the probes. Probe colours are 0xRRGGBB as DRVSCENE_read returns
// them, so in 16-bit modes they are the values widened from 565, such as 7B7D7B. The lib scenes
// probe only a corner of the background. Names should be unique, as DRVSCENE_find returns the
// first match.
const DrvScene scenes[] = {
    {"clear", "the clear colour over the whole window", 320, 240, 32, 0xFF336699u, drawClear,
     {{5, 5, 0x336699}, {160, 120, 0x336699}, {314, 234, 0x336699}, END}},
    {"flat", "one triangle of one colour", 320, 240, 32, 0xFF000000u, drawFlat,
     {{160, 100, 0xE08020}, {10, 230, 0x000000}, END}},
    {"gouraud", "red, green and blue corners: grey at the centroid", 320, 240, 32, 0xFF000000u, drawGouraud,
     {{160, 143, 0x555555}, {62, 199, 0xFC0201}, END}},
    {"specular", "specular added to the colour, and saturated", 320, 240, 32, 0xFF000000u, drawSpecular,
     {{50, 60, 0x6040C0}, {270, 200, 0xFFFFFF}, END}},
    {"blend", "half-transparent red over blue, two triangles sharing an edge; alpha 0 draws nothing", 320, 240, 32,
     0xFF0000FFu, drawBlend,
     {{60, 150, 0x80007F}, {150, 60, 0x80007F}, {100, 100, 0x80007F}, {290, 60, 0x0000FF}, {250, 220, 0x0000FF},
      END}},
    {"texture-pal4", "4-bit paletted checker, nearest", 320, 240, 32, 0xFF000000u, drawPal4,
     {{40, 40, 0xFF0000}, {56, 40, 0x00FF00}, {40, 56, 0x0000FF}, {56, 56, 0xFFFFFF}, {152, 152, 0xFFFFFF},
      {120, 136, 0x00FF00}, END}},
    {"texture-pal8", "8-bit paletted checker, nearest", 320, 240, 32, 0xFF000000u, drawPal8,
     {{40, 40, 0xFF0000}, {56, 40, 0x00FF00}, {40, 56, 0x0000FF}, {56, 56, 0xFFFFFF}, {152, 152, 0xFFFFFF}, END}},
    {"texture-1555", "1555 checker, nearest", 320, 240, 32, 0xFF000000u, draw1555,
     {{40, 40, 0xFF0000}, {56, 40, 0x00FF00}, {40, 56, 0x0000FF}, {56, 56, 0xFFFFFF}, END}},
    {"texture-565", "565 checker, nearest", 320, 240, 32, 0xFF000000u, draw565,
     {{40, 40, 0xFF0000}, {56, 40, 0x00FF00}, {40, 56, 0x0000FF}, {56, 56, 0xFFFFFF}, END}},
    {"texture-8888", "8888 checker, nearest", 320, 240, 32, 0xFF000000u, draw8888,
     {{40, 40, 0xFF0000}, {56, 40, 0x00FF00}, {40, 56, 0x0000FF}, {56, 56, 0xFFFFFF}, END}},
    {"texture-4444", "4444 checker with transparent white texels, blended over grey", 320, 240, 32, 0xFF808080u,
     draw4444, {{40, 40, 0xFF0000}, {56, 40, 0x00FF00}, {40, 56, 0x0000FF}, {56, 56, 0x808080}, END}},
    {"texture-bilinear", "8888 checker, bilinear: texel centres exact, halfway mixed, the edge wrapped", 320, 240,
     32, 0xFF000000u, drawBilinear,
     {{40, 40, 0xFF0000}, {56, 40, 0x00FF00}, {48, 40, 0x808000}, {33, 40, 0x8F7000}, END}},
    {"textured-perspective", "a checker floor going away: texels follow the perspective", 320, 240, 32, 0xFF000000u,
     drawPerspective, {{143, 78, 0xFF0000}, {149, 48, 0x0000FF}, {131, 150, 0x0000FF}, {20, 120, 0x000000}, END}},
    {"depth-lessequal", "crossing rectangles, compare 3: the nearer of the two", 320, 240, 32, 0xFF000000u,
     drawCompare3, {{80, 120, 0xFF0000}, {240, 120, 0x00FF00}, END}},
    {"depth-always", "crossing rectangles, compare 7: the later of the two", 320, 240, 32, 0xFF000000u, drawCompare7,
     {{80, 120, 0x00FF00}, {240, 120, 0x00FF00}, END}},
    {"cull-both", "cull 1: both windings drawn", 320, 240, 32, 0xFF000000u, drawCullBoth,
     {{80, 80, 0xFFFF00}, {240, 80, 0x00FFFF}, END}},
    {"cull-cw", "cull 2: the triangle with a positive screen cross product dropped", 320, 240, 32, 0xFF000000u,
     drawCull2, {{80, 80, 0x000000}, {240, 80, 0x00FFFF}, END}},
    {"cull-ccw", "cull 3: the triangle with a negative screen cross product dropped", 320, 240, 32, 0xFF000000u,
     drawCull3, {{80, 80, 0xFFFF00}, {240, 80, 0x000000}, END}},
    {"fog", "red at eye depth 100 in blue fog of density 0.01", 320, 240, 32, 0xFF000000u, drawFog,
     {{160, 120, 0x5E00A1}, END}},
    {"meshes", "every mesh call: triangle lists (4- and 2-byte numbers), quads, fan, strip, the mesh command, lines, "
               "points",
     320, 240, 32, 0xFF000000u, drawMeshes,
     {{30, 30, 0xFF0000}, {80, 30, 0x00FF00}, {130, 30, 0x0000FF}, {180, 30, 0xFFFF00}, {230, 30, 0x00FFFF},
      {280, 30, 0xFF00FF}, {15, 80, 0xFFFFFF}, {30, 90, 0xFFFFFF}, {80, 60, 0xFF8000}, {120, 70, 0x80FF80}, END}},
    {"lines", "lines and points by the diamond rule", 320, 240, 32, 0xFF000000u, drawLines,
     {{100, 50, 0xFF0000}, {200, 100, 0x00FF00}, {90, 150, 0x808080}, {250, 150, 0x0000FF}, {260, 160, 0xFFFF00},
      {100, 51, 0x000000}, END}},
    {"near-clip", "a triangle crossing the near plane, clipped by CLIP_drawtri", 320, 240, 32, 0xFF000000u,
     drawNearClip, {{160, 200, 0x00FF00}, {160, 100, 0x000000}, {82, 170, 0x00FF00}, END}},
    {"flat-565", "a 16-bit mode: 565 rounded to nearest", 320, 240, 16, 0xFF000000u, drawFlat565,
     {{160, 120, 0x8441BD}, END}},
    {"rects", "pixels written through a lock and a pitched rectangle", 320, 240, 32, 0xFF202020u, drawRects,
     {{110, 110, 0xFFFF00}, {25, 25, 0x00FFFF}, {45, 30, 0xFF00FF}, {60, 30, 0x202020}, END}},
    {"text", "fonts through the font manager: colours, scales, a slant, kerning, clipping, accents", 320, 240, 32,
     0xFF202040u, drawText,
     {{14, 32, 0xFF0000}, {54, 32, 0x00FF00}, {27, 26, 0xFF0000}, {20, 38, 0x202040}, {200, 220, 0x202040}, END}},
    {"rects-565", "the same in a 16-bit mode", 320, 240, 16, 0xFF000000u, drawRects,
     {{110, 110, 0xFFFF00}, {25, 25, 0x00FFFF}, {45, 30, 0xFF00FF}, {60, 30, 0x000000}, END}},
    {"lib-ball", "the scene library: a lit ball with a checker texture", 320, 240, 32, 0xFF102030u, RLIBSCENE_ball,
     {{5, 5, 0x102030}, END}},
    {"lib-cubes", "the scene library: three instanced cubes, the far one from a coarser row", 320, 240, 32,
     0xFF000000u, RLIBSCENE_cubes, {{5, 5, 0x000000}, END}},
    {"lib-queue", "the scene library: a half-transparent square through the queue over a red one", 320, 240, 32,
     0xFF000000u, RLIBSCENE_queue, {{5, 5, 0x000000}, END}},
    {"lib-split", "the scene library: split drawing, the far cube drawn first and the depth cleared", 320, 240, 32,
     0xFF000000u, RLIBSCENE_split, {{5, 5, 0x000000}, END}},
    {"lib-anim", "the scene library: a flag between two key frames", 320, 240, 32, 0xFF000000u, RLIBSCENE_anim,
     {{5, 5, 0x000000}, END}},
    {"soft-polys", "software polygons in a locked window: solid, shaded and blended fills; 565, paletted and 8-bit "
     "textures", 320, 240, 16, 0xFF000000u, SOFTSCENE_polys,
     {{20, 20, 0xFF0000}, {190, 20, 0x7B7D7B}, {120, 90, 0xFFFFFF}, {250, 50, 0x008200}, {15, 125, 0xFF0000},
      {35, 125, 0x00FF00}, {15, 145, 0x0000FF}, {35, 145, 0xFFFFFF}, {135, 125, 0x00FF00}, {135, 145, 0x000000},
      {235, 125, 0x00FF00}, END}},
};

} // namespace

int DRVSCENE_count() { return static_cast<int>(sizeof scenes / sizeof scenes[0]); }

// An index outside the table gives null, which DRVSCENE_draw accepts and ignores. The pointer
// refers to the static table and must not be freed.
const DrvScene *DRVSCENE_get(int index) { return index >= 0 && index < DRVSCENE_count() ? &scenes[index] : nullptr; }

// The match is exact, including case. A null name finds nothing.
const DrvScene *DRVSCENE_find(const char *name)
{
    for (const DrvScene &s : scenes)
        if (name && std::strcmp(s.name, name) == 0)
            return &s;
    return nullptr;
}

// Draws into the mode already set: the size comes from the current screen, not from the scene, so
// the caller must first choose the mode that the scene's entry asks for. The result stays in the
// hidden window for DRVSCENE_read.
void DRVSCENE_draw(const DrvScene *scene)
{
    KarvenInfo *info = KARVEN_about();
    if (!scene || !info)
        return;
    int w = KARVEN_screenwidth(), h = KARVEN_screenheight();
    // The checker scenes never free the texture they allocate and leave that to this reset before
    // the next scene.
    KARVEN_treset();
    KARVEN_settexture(0);
    // Each state that a scene may change goes back to a known value here, so the picture does not
    // depend on which scene ran before. A scene that touches a new state needs a line for it in
    // this block.
    KARVEN_setstate(KARVEN_STATE_CULL, KARVEN_CULL_NONE);
    KARVEN_setstate(KARVEN_STATE_DEPTHMODE, 0);
    KARVEN_setstate(KARVEN_STATE_DEPTHCOMPARE, KARVEN_COMPARE_LESSEQUAL);
    KARVEN_setstate(KARVEN_STATE_BLEND, 0);
    KARVEN_setstate(KARVEN_STATE_FILTER, 0);
    KARVEN_setstate(KARVEN_STATE_FOG, 0);
    KARVEN_setstate(KARVEN_STATE_INDEXWIDTH, 4);
    setf(KARVEN_STATE_MIPBIAS, 0.0f);
    KARVEN_clip(0, 0, w, h);
    // The last two values bound rhw: 1 at the near plane and 1/65536 at the far one, that is eye
    // depths from 1 to 65536.
    CLIP_setviewport(0.0f, 0.0f, static_cast<float>(w - 1), static_cast<float>(h - 1), 1.0f, 1.0f / 65536.0f);
    CLIP_setvertexformat(CLIP_FORMAT_FLAT);
    CLIP_setmode(0);
    // The extra window holds the depths, as DRVSCENE_read shows. It is cleared first, and the
    // hidden window must be the one selected last because the scene draws into the current window.
    KARVEN_window(KARVEN_WINDOW_EXTRA);
    KARVEN_clearwindow();
    KARVEN_window(KARVEN_WINDOW_HIDDEN);
    KARVEN_setstate(KARVEN_STATE_CLEARCOLOUR, static_cast<std::intptr_t>(scene->clearColour));
    KARVEN_clearwindow();
    scene->draw();
    // Finishes the drawing before anyone locks the window to read the pixels.
    KARVEN_flushwindow();
    KARVEN_settexture(0);
    KARVEN_setstate(KARVEN_STATE_INDEXWIDTH, 4);
}

bool DRVSCENE_read(bool depth, std::vector<uint32_t> &pixels, int &width, int &height)
{
    // Returns false if the window cannot be locked, and then pixels, width and height keep their
    // old values.
    KARVEN_window(depth ? KARVEN_WINDOW_EXTRA : KARVEN_WINDOW_HIDDEN);
    KarvenLock *lock = KARVEN_lockwindow();
    bool ok = lock && lock->pixels;
    if (ok) {
        width = lock->width;
        height = lock->height;
        pixels.assign(static_cast<std::size_t>(width) * height, 0);
        for (int y = 0; y < height; y++) {
            const auto *row = static_cast<const unsigned char *>(lock->pixels) + static_cast<std::ptrdiff_t>(y) * lock->pitch;
            for (int x = 0; x < width; x++) {
                uint32_t out;
                if (lock->format == KARVEN_FORMAT_565) {
                    // Built from single bytes, low byte first, so the result does not depend on
                    // how the row is aligned.
                    uint32_t p = row[2 * x] | row[2 * x + 1] << 8;
                    uint32_t r = p >> 11, g = p >> 5 & 63, b = p & 31;
                    // The top bits are repeated below to fill eight: 31 becomes FF and 16 becomes
                    // 84, so full channels read back as full and 0 stays 0.
                    out = (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
                } else {
                    std::memcpy(&out, row + 4 * x, 4);
                    // Colours lose their alpha so that they compare directly with the probes;
                    // depths keep all 32 bits.
                    out &= depth ? 0xFFFFFFFFu : 0x00FFFFFFu;
                }
                pixels[static_cast<std::size_t>(y) * width + x] = out;
            }
        }
    }
    if (lock)
        KARVEN_unlockwindow(lock);
    // Reached on failure too, so the hidden window is selected again in either case.
    KARVEN_window(KARVEN_WINDOW_HIDDEN);
    return ok;
}

// Gives the largest difference in a single channel, not the sum, and ignores the top byte:
// 0x80007F against 0x7F0080 gives 1.
int DRVSCENE_difference(uint32_t a, uint32_t b)
{
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        int d = static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
        d = d < 0 ? -d : d;
        worst = d > worst ? d : worst;
    }
    return worst;
}

// An empty string means that each probe matched; otherwise there is one line for each miss. The
// scene must not be null, and pixels must be packed rows of width, as DRVSCENE_read fills them.
std::string DRVSCENE_check(const DrvScene *scene, const std::vector<uint32_t> &pixels, int width, int tolerance)
{
    std::string report;
    for (const DrvProbe &p : scene->probes) {
        if (p.x < 0)
            break;
        std::size_t i = static_cast<std::size_t>(p.y) * width + p.x;
        uint32_t got = i < pixels.size() ? pixels[i] : 0xFFFFFFFFu;
        // A difference equal to the tolerance still passes, so 0 asks for exact colours. An index
        // beyond the picture fails whatever the tolerance, and its colour is reported as FFFFFFFF.
        if (i >= pixels.size() || DRVSCENE_difference(got, p.rgb) > tolerance) {
            char line[96];
            std::snprintf(line, sizeof line, "(%d,%d) 0x%06X, expected 0x%06X\n", p.x, p.y, got, p.rgb);
            report += line;
        }
    }
    return report;
}
