// The system palette, its inverse table and nearest-colour search.
#include "cmn/palette.h"

#include "cmn/mem.h"
#include "pc/sys.h"

#include <cstring>

namespace {

uint32_t systemPalette[256];
// Owned here: replaced by PALETTE_buildinverse and released by PALETTE_freeinverse.
uint8_t *inverseTable = nullptr;

// Entries colour matching may answer: 0..253.
bool usable(int i) { return i < 254; }

int channel(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

} // namespace

uint32_t *PALETTE_system() { return systemPalette; }

void PALETTE_set(int first, int count, const uint32_t *argb)
{
    // Entries outside 0..255 are skipped but still use up their input: with first = -2, argb[2]
    // goes to entry 0.
    for (int i = 0; i < count && first + i < 256; i++)
        if (first + i >= 0)
            systemPalette[first + i] = argb[i];
}

void PALETTE_get(int first, int count, uint32_t *out)
{
    // Elements of out that fall outside the palette are left as they were.
    for (int i = 0; i < count && first + i < 256; i++)
        if (first + i >= 0)
            out[i] = systemPalette[first + i];
}

void PALETTE_setrgb24(int first, int count, const uint8_t *rgb)
{
    for (int i = 0; i < count && first + i < 256; i++)
        if (first + i >= 0)
            systemPalette[first + i] = 0xFF000000u | static_cast<uint32_t>(rgb[3 * i]) << 16 |
                                       static_cast<uint32_t>(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
}

void PALETTE_getrgb24(int first, int count, uint8_t *out)
{
    for (int i = 0; i < count && first + i < 256; i++) {
        if (first + i < 0)
            continue;
        uint32_t c = systemPalette[first + i];
        out[3 * i] = static_cast<uint8_t>(c >> 16);
        out[3 * i + 1] = static_cast<uint8_t>(c >> 8);
        out[3 * i + 2] = static_cast<uint8_t>(c);
    }
}

void PALETTE_setrgb18(int first, int count, const uint8_t *rgb)
{
    for (int i = 0; i < count && first + i < 256; i++) {
        if (first + i < 0)
            continue;
        uint32_t c = 0xFF000000u;
        for (int k = 0; k < 3; k++) {
            // Copying the top two bits into the bottom makes the range reach both ends: 63 becomes
            // 252 | 3 = 255, 32 becomes 128 | 2 = 130, and 0 stays 0.
            unsigned v = rgb[3 * i + k] & 63;
            c |= ((v << 2) | (v >> 4)) << (16 - 8 * k);
        }
        systemPalette[first + i] = c;
    }
}

uint8_t *PALETTE_makeinverse(const uint32_t *argb)
{
    if (!argb)
        return nullptr;
    auto *table = static_cast<uint8_t *>(MEM_alloc("inversetbl", PALETTE_INVERSESIZE, 0));
    auto *best = static_cast<int32_t *>(MEM_alloc("inversetmp", PALETTE_INVERSESIZE * 4, 0));
    if (!table || !best) {
        MEM_free(table);
        MEM_free(best);
        return nullptr;
    }
    std::memset(table, 0, PALETTE_INVERSESIZE);
    // Higher than any possible distance, so the first entry claims every cell and the table has no
    // cell left undecided.
    for (int i = 0; i < PALETTE_INVERSESIZE; i++)
        best[i] = 0x7FFFFFFF;
    // Each usable entry in turn walks the cells with distances kept up to
    // date by adding differences; a cell takes it only when strictly nearer,
    // so the lowest index wins a tie.
    for (int e = 0; e < 256; e++) {
        if (!usable(e))
            continue;
        int R = channel(argb[e], 16), G = channel(argb[e], 8), B = channel(argb[e], 0);
        for (int r = 0; r < 32; r++) {
            // Distances are measured to the middle of a cell, which covers 8 levels: cell 0 is
            // compared as 4, cell 31 as 252.
            int dr = 8 * r + 4 - R;
            for (int g = 0; g < 32; g++) {
                int dg = 8 * g + 4 - G;
                int db = 4 - B;
                int d = dr * dr + dg * dg + db * db;
                // Moving one cell in blue adds 8 to db, and (db + 8)² - db² = 16 * db + 64; the
                // step itself then grows by 128. For B = 0 the blue part runs 16, 16 + 128 = 144,
                // 144 + 256 = 400, the squares of 4, 12 and 20.
                int step = 16 * db + 64; // d(b + 1) - d(b)
                int32_t *cell = best + (r << 10) + (g << 5);
                uint8_t *out = table + (r << 10) + (g << 5);
                for (int b = 0; b < 32; b++) {
                    if (d < cell[b]) {
                        cell[b] = d;
                        out[b] = static_cast<uint8_t>(e);
                    }
                    d += step;
                    step += 128;
                }
            }
        }
    }
    MEM_free(best);
    return table;
}

uint8_t *PALETTE_makeinverse18(const uint8_t *rgb)
{
    uint32_t argb[256];
    for (int i = 0; i < 256; i++) {
        uint32_t c = 0xFF000000u;
        // k runs over red, green and blue, with shifts of 16, 8 and 0.
        for (int k = 0; k < 3; k++) {
            unsigned v = rgb[3 * i + k] & 63;
            c |= ((v << 2) | (v >> 4)) << (16 - 8 * k);
        }
        argb[i] = c;
    }
    return PALETTE_makeinverse(argb);
}

uint8_t *PALETTE_makeinverse24(const uint8_t *rgb)
{
    uint32_t argb[256];
    for (int i = 0; i < 256; i++)
        argb[i] = 0xFF000000u | static_cast<uint32_t>(rgb[3 * i]) << 16 | static_cast<uint32_t>(rgb[3 * i + 1]) << 8 |
                  rgb[3 * i + 2];
    return PALETTE_makeinverse(argb);
}

void PALETTE_freeinverse()
{
    MEM_free(inverseTable);
    inverseTable = nullptr;
}

int PALETTE_buildinverse()
{
    // The old table goes first, so a pointer obtained earlier from PALETTE_inverse is stale after
    // this call, and if the build fails there is no table at all.
    PALETTE_freeinverse();
    inverseTable = PALETTE_makeinverse(systemPalette);
    SYS_atexit(PALETTE_freeinverse);
    return inverseTable ? 1 : 0;
}

const uint8_t *PALETTE_inverse() { return inverseTable; }

int PALETTE_nearest(const uint32_t *palette, uint32_t argb)
{
    if (!palette)
        palette = systemPalette;
    int r = channel(argb, 16), g = channel(argb, 8), b = channel(argb, 0);
    // The limit is below the largest distance, 3 * 255² = 195075, so white against an all-black
    // palette finds nothing nearer and answers 0. Otherwise the lowest index wins a tie, because
    // only a strictly smaller distance replaces the best.
    int best = 99999, index = 0;
    for (int i = 0; i < 256; i++) {
        if (!usable(i))
            continue;
        int dr = channel(palette[i], 16) - r, dg = channel(palette[i], 8) - g, db = channel(palette[i], 0) - b;
        int d = dr * dr + dg * dg + db * db;
        if (d < best) {
            best = d;
            index = i;
        }
    }
    return index;
}
