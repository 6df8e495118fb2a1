// The texel-alignment self-test and the table of drivers whose offsets are
// known.
#include "cmn/uvtest.h"

#include "cmn/clip.h"
#include "cmn/depthconv.h"
#include "cmn/dtex.h"
#include "cmn/texpage.h"
#include "pc/karven.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace {

// Finds, by trial drawing and reading back, the pixel and texel shifts a 3D driver needs.
// TEXPAGE_getTexelOffsets consults the fixed table first and measures only for an id that is not
// in it. A measurement first moves a single point to find pixel offsets, then draws a patterned
// texture with a few of them and scores the lines that show up. Each reading comes from a lock on
// the hidden window, and one failed reading ends both searches and makes the run return 0.
struct KnownDriver {
    int id;
    float uv, xy;
};
// Id 17 is an old board; our null driver draws nothing worth measuring.
const KnownDriver kKnown[] = {
    {17, -1.0f / 3.0f, -1.0f / 3.0f},
    {KARVEN_DEVICE_NULL, 0.0f, 0.0f},
};

// The reading of a pixel of the hidden window: its first one to three
// bytes as a little-endian number. -1 without a lock.
long readPixel(int x, int y)
{
    KARVEN_flushwindow();
    KARVEN_sync(0);
    KarvenLock *lock = KARVEN_lockwindow();
    // A lock without pixels and a position outside the window give -1 too, and a lock that was
    // obtained is released on this path as well.
    if (!lock || !lock->pixels || x < 0 || y < 0 || x >= lock->width || y >= lock->height) {
        if (lock)
            KARVEN_unlockwindow(lock);
        return -1;
    }
    int bytes = KARVEN_screenbits() / 8;
    // A 16-bit screen gives 2 bytes; a 32-bit one gives 4, cut to 3, so the fourth byte of a pixel
    // never enters the reading.
    bytes = bytes < 1 ? 1 : bytes > 3 ? 3 : bytes;
    int stride = lock->format == KARVEN_FORMAT_565 || lock->format == KARVEN_FORMAT_1555 ? 2 : 4;
    const auto *p = static_cast<const uint8_t *>(lock->pixels) + static_cast<std::ptrdiff_t>(y) * lock->pitch + x * stride;
    long value = 0;
    // The stride bound keeps the read inside one pixel when the lock's format is narrower than the
    // screen depth suggests.
    for (int i = 0; i < bytes && i < stride; i++)
        value |= static_cast<long>(p[i]) << (8 * i);
    KARVEN_unlockwindow(lock);
    return value;
}

void clear()
{
    KARVEN_window(KARVEN_WINDOW_HIDDEN);
    KARVEN_clearwindow();
}

// The test texture: a white border, column 3 and row 3 (from 3 to 12) on
// black.
TextureRec *makeTexture()
{
    uint16_t texels[256] = {};
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            if (y == 0 || y == 15 || x == 0 || x == 15 || (x == 3 && y >= 3 && y <= 12) || (y == 3 && x >= 3 && x <= 12))
                texels[y * 16 + x] = 0xFFFF;
    TextureRec *t = DTEX_create(16, 16, TEXTURE_RGB_565, 0, 0, "utest");
    if (t)
        DTEX_update(t, texels, nullptr);
    return t;
}

// c moves the corners in pixels and d moves the texture in texels. Mirroring swaps the ends but
// not the shift's sign: mirrorU with d = 0.5 runs u from 1.03125 to 0.03125.
void drawQuad(float x, float y, float c, float d, bool mirrorU, bool mirrorV)
{
    float shift = d / 16.0f;
    float u0 = (mirrorU ? 1.0f : 0.0f) + shift, u1 = (mirrorU ? 0.0f : 1.0f) + shift;
    float v0 = (mirrorV ? 1.0f : 0.0f) + shift, v1 = (mirrorV ? 0.0f : 1.0f) + shift;
    float x0 = x + c, y0 = y + c, x1 = x0 + 16.0f, y1 = y0 + 16.0f;
    ClipVertex a{x0, y0, 0, 1, 0xFFFFFFFFu, 0, u0, v0}, b{x1, y0, 0, 1, 0xFFFFFFFFu, 0, u1, v0},
        e{x1, y1, 0, 1, 0xFFFFFFFFu, 0, u1, v1}, f{x0, y1, 0, 1, 0xFFFFFFFFu, 0, u0, v1};
    KARVEN_drawquad(&a, &b, &e, &f);
}

} // namespace

// Leaves both outputs untouched when the id is not found; either pointer may be null.
int UVTEST_known(int id, float *uv, float *xy)
{
    for (const KnownDriver &k : kKnown) {
        if (k.id == id) {
            if (uv) *uv = k.uv;
            if (xy) *xy = k.xy;
            return 1;
        }
    }
    return 0;
}

int UVTEST_run(float *uv, float *xy)
{
    DTEX_unloadvram();
    TextureRec *texture = makeTexture();
    DTEX_loadvram();
    KARVEN_setstate(KARVEN_STATE_CLEARCOLOUR, static_cast<std::intptr_t>(0xFF000000u));
    KARVEN_setstate(KARVEN_STATE_CULL, 0);
    KARVEN_setstate(KARVEN_STATE_FILTER, 1);
    KARVEN_setstate(6, 1);
    KARVEN_setstate(KARVEN_STATE_DITHER, 1);
    KARVEN_setstate(KARVEN_STATE_BLEND, 0);

    // Pixels: the first offset that lights pixel (10, 10) the most.
    float best = -1.0f;
    long bestReading = -1;
    bool locked = true;
    DTEX_settexture(nullptr);
    // Tries -1 to +1 pixel in sixteenths. The strict comparison below keeps the earliest of
    // equally bright offsets.
    for (int i = -16; i <= 16 && locked; i++) {
        float o = static_cast<float>(i) / 16.0f;
        clear();
        ClipVertex p{10.0f + o, 10.0f + o, 0, 1, 0xFFFFFFFFu, 0, 0, 0};
        KARVEN_drawpoint(&p);
        long r = readPixel(10, 10);
        locked = r >= 0;
        if (r > bestReading) {
            bestReading = r;
            best = o;
        }
    }

    // Texels: the shift that shows the pattern's lines on row 8 best.
    float winC = 0.0f, winD = 0.0f;
    long winScore = -1;
    const float candidates[3] = {0.0f, best - 1.0f / 16.0f, best};
    for (int k = 0; k < 3 && locked; k++) {
        float c = candidates[k];
        for (int j = 0; j <= 8 && locked; j++) {
            // Nine shifts from c - 0.5 to c + 0.5 in steps of an eighth; for c = 0 they are -0.5,
            // -0.375 and so on to 0.5.
            float d = c - 0.5f + static_cast<float>(j) / 8.0f;
            clear();
            DTEX_settexture(texture);
            drawQuad(0, 0, c, d, false, false);
            drawQuad(20, 0, c, d, true, false);
            drawQuad(0, 20, c, d, false, true);
            long score = 0;
            // Each entry holds a quad's origin and the column where its inner line falls: 3, or 15
            // - 3 = 12 when u is mirrored.
            const int corners[3][3] = {{0, 0, 3}, {20, 0, 12}, {0, 20, 3}};
            for (const auto &q : corners) {
                for (int col : {0, 15, q[2]}) {
                    long r = readPixel(q[0] + col, q[1] + 8);
                    // A failed reading adds -1 to the score, which does no harm because a score
                    // counts only while locked holds.
                    locked = locked && r >= 0;
                    score += r;
                }
            }
            if (locked && score > winScore) {
                winScore = score;
                winC = c;
                winD = d;
            }
        }
    }
    DTEX_settexture(nullptr);
    DTEX_unloadvram();
    DTEX_free(texture);
    if (!locked)
        return 0;
    if (uv) *uv = winD;
    if (xy) *xy = winC;
    return 1;
}

int TEXPAGE_getTexelOffsets(float *uv, float *xy)
{
    // Zeros go in first, so a caller has usable offsets even when 0 is returned.
    if (uv) *uv = 0.0f;
    if (xy) *xy = 0.0f;
    KarvenInfo *info = KARVEN_about();
    if (!info)
        return 0;
    if (UVTEST_known(info->device, uv, xy))
        return 1;
    return UVTEST_run(uv, xy);
}
