// The software polygons' driver scene.
#include "render/softscene.h"

#include "cmn/blit.h"
#include "cmn/flatpoly.h"
#include "cmn/mem.h"
#include "cmn/palette.h"
#include "cmn/shape.h"
#include "cmn/window.h"
#include "render/softpoly.h"

#include <cstring>

namespace {

// Red, green, blue and white by the low bits of x and y.
const uint32_t CHECKER[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};

uint16_t to565(uint32_t argb) { return static_cast<uint16_t>((argb >> 19 & 31) << 11 | (argb >> 10 & 63) << 5 | (argb >> 3 & 31)); }

// A 4 x 4 checker: 565 texels, or 8-bit texels first + 0..3.
ShapeHeader *checker(int bits, int first)
{
    ShapeHeader *s = SHAPE_create(4, 4, bits, 0);
    if (!s)
        return nullptr;
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) {
            int k = (x & 1) | (y & 1) << 1;
            uint8_t *p = SHAPE_pixeladdr(s, x, y);
            if (bits == 16) {
                uint16_t v = to565(CHECKER[k]);
                std::memcpy(p, &v, 2);
            } else {
                *p = static_cast<uint8_t>(first + k);
            }
        }
    return s;
}

// A quad of 80 x 80 pixels from (x, y) over the whole 4 x 4 texture.
int mapQuad(const ShapeHeader *s, int x, int y, int mode)
{
    const int32_t points[] = {x, y, x + 80, y, x + 80, y + 80, x, y + 80};
    const int32_t uv[] = {0, 0, 4 << 16, 0, 4 << 16, 4 << 16, 0, 4 << 16};
    return mappoly(s, 4, uv, points, 0, mode);
}

} // namespace

void SOFTSCENE_polys()
{
    if (!WINDOW_hidden())
        return;
    // Flat fills: a solid red triangle; white shaded to half over a
    // triangle; half-transparent green blended over the black.
    const int32_t solid[] = {10, 10, 100, 10, 10, 100};
    flatpoly(to565(0xFFFF0000u), 3, solid, 0, FLATPOLY_SOLID);
    const int32_t white[] = {110, 10, 200, 10, 200, 100, 110, 100};
    flatpoly(0xFFFF, 4, white, 0, FLATPOLY_SOLID);
    const int32_t shade[] = {110, 10, 200, 10, 200, 100};
    flatpoly(0, 3, shade, 0, FLATPOLY_SHADE);
    const int32_t blend[] = {210, 10, 300, 10, 300, 100, 210, 100};
    flatpoly(0x80008000u, 4, blend, 0, FLATPOLY_BLEND);

    // 565 texels copied; 8-bit texels through their palette, the fourth
    // entry transparent in the skipping mode.
    ShapeHeader *t565 = checker(16, 0);
    ShapeHeader *t8 = checker(8, 0);
    if (t565)
        mapQuad(t565, 10, 120, 0);
    if (t8) {
        if (ShapePalette *clut = SHAPE_clut(t8)) {
            uint8_t *entries = reinterpret_cast<uint8_t *>(clut) + sizeof(ShapePalette);
            for (int i = 0; i < 4; i++) {
                uint32_t argb = i == 3 ? 0x00FFFFFFu : CHECKER[i];
                std::memcpy(entries + 4 * i, &argb, 4);
            }
        }
        mapQuad(t8, 110, 120, 1);
    }
    WINDOW_release();

    // 8-bit texels into an 8-bit window (system palette entries 1..4),
    // shown through an opaque blit.
    ShapeHeader *g0 = checker(8, 1);
    WindowRec *w8 = WINDOW_create(80, 80, 8, 0);
    if (g0 && w8) {
        uint32_t saved[4];
        PALETTE_get(1, 4, saved);
        PALETTE_set(1, 4, CHECKER);
        WINDOW_set(w8);
        mapQuad(g0, 0, 0, 0);
        WINDOW_hidden();
        SHAPE_blitopaque(static_cast<const ShapeHeader *>(w8->shape), 210, 120);
        WINDOW_release();
        PALETTE_set(1, 4, saved);
    }
    WINDOW_kill(w8);
    MEM_free(g0);
    MEM_free(t8);
    MEM_free(t565);
}
