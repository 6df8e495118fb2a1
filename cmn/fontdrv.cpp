// The two font drivers: the DTEX driver keeps a glyph image in bands of
// textures of the dynamic texture manager and draws through the 3D driver;
// the software driver draws the texels into the current window.
#include "cmn/abort.h"
#include "cmn/blit.h"
#include "cmn/clip.h"
#include "cmn/depthconv.h"
#include "cmn/dtex.h"
#include "cmn/font.h"
#include "cmn/mem.h"
#include "cmn/window.h"
#include "pc/karven.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// ---------------------------------------------------------------- DTEX

struct DtexFont {
    // Sizes are in texels; bits is 4 or 32, as FONT_imagebits gives it.
    int width, height, bits, format;
    // Textures are square with side pageWidth, and band b holds the image rows from b * pageWidth
    // on.
    int pageWidth, bands;
    // The manager's reset count when the textures were made. Once it differs, the pointers in
    // texture[] are stale and must be dropped, not freed.
    int resets;
    TextureRec *texture[FONT_MAXBANDS];
    const uint8_t *texels;  // of the last upload, for a rebuild after a reset
    // An upload fills the first 16 entries; the rest stay zero.
    uint32_t palette[256];
};

// Set by dtexSelect and read by dtexDraw, so a font must be selected before it is drawn.
DtexFont *dtexCurrent = nullptr;
std::vector<ClipVertex> dtexVertices;
std::vector<uint32_t> dtexIndices;

bool dtexMake(DtexFont *d)
{
    for (int b = 0; b < d->bands; b++) {
        d->texture[b] = DTEX_create(d->pageWidth, d->pageWidth, d->format, 4, 0, "FONT");
        if (!d->texture[b])
            return false;
    }
    d->resets = DTEX_resetcount();
    return true;
}

bool dtexLoad(DtexFont *d)
{
    // Before the first upload there is nothing to load, and that counts as success so a font can
    // be renewed in this state.
    if (!d->texels)
        return true;
    // Image rows are packed to whole bytes: 13 texels of 4 bits take (52 + 7) / 8 = 7 bytes. Page
    // rows are wider, so rows are copied one at a time.
    const int rowBytes = (d->width * d->bits + 7) / 8;
    const int pageBytes = d->pageWidth * d->bits / 8;
    auto *band = static_cast<uint8_t *>(MEM_alloc("FONT band", pageBytes * d->pageWidth, 0));
    if (!band)
        return false;
    for (int b = 0; b < d->bands; b++) {
        // The buffer is reused for each band. Clearing it keeps the previous band's texels out of
        // the margin to the right and out of the rows below a short last band.
        std::memset(band, 0, static_cast<size_t>(pageBytes) * d->pageWidth);
        // With 300 image rows and a page of 128, the third band starts at row 256 and has 44 rows.
        int first = b * d->pageWidth, rows = std::min(d->pageWidth, d->height - first);
        for (int r = 0; r < rows; r++) {
            const uint8_t *in = d->texels + static_cast<size_t>(first + r) * rowBytes;
            uint8_t *out = band + static_cast<size_t>(r) * pageBytes;
            if (d->bits == 4) {
                // Glyph images keep the left texel in the high half.
                for (int i = 0; i < rowBytes; i++)
                    out[i] = static_cast<uint8_t>(in[i] << 4 | in[i] >> 4);
            } else {
                std::memcpy(out, in, static_cast<size_t>(rowBytes));
            }
        }
        DTEX_update(d->texture[b], band, d->bits == 4 ? d->palette : nullptr);
    }
    MEM_free(band);
    return true;
}

void dtexFreeTextures(DtexFont *d)
{
    for (TextureRec *&t : d->texture) {
        // A reset has already taken the textures away, so they are handed back only while the
        // count still matches.
        if (t && d->resets == DTEX_resetcount())
            DTEX_free(t);
        t = nullptr;
    }
}

// After a reset of the manager the textures are gone: make them again.
bool dtexRenew(DtexFont *d)
{
    if (d->resets == DTEX_resetcount())
        return true;
    for (TextureRec *&t : d->texture)
        t = nullptr;
    // The reload reads the texels kept from the last upload, so the caller's font data must still
    // be in memory here.
    return dtexMake(d) && dtexLoad(d);
}

void *dtexCreate(int width, int height, int type)
{
    int bits = FONT_imagebits(type);
    if (!bits) {
        ABORT_callback("FONT - Invalid shape type, font data not supported by DTEX font driver\n");
        return nullptr;
    }
    int format = bits == 4 ? TEXTURE_INDEX_4 : TEXTURE_ARGB_8888;
    int bands = FONT_dtexbands(width, height);
    // Each band needs a slot in texture[]. An image 100 wide gets pages of 128, so it may be at
    // most 1280 rows high.
    if (width <= 0 || height <= 0 || bands > FONT_MAXBANDS)
        return nullptr;
    auto *d = static_cast<DtexFont *>(MEM_alloc("FONT_dtexfalloc", static_cast<int>(sizeof(DtexFont)), 0));
    if (!d)
        return nullptr;
    // Unused texture slots must be null, because dtexFreeTextures walks the whole array whatever
    // the band count.
    std::memset(d, 0, sizeof *d);
    d->width = width;
    d->height = height;
    d->bits = bits;
    d->format = format;
    d->pageWidth = FONT_dtexpagewidth(width);
    d->bands = bands;
    if (!dtexMake(d)) {
        dtexFreeTextures(d);
        MEM_free(d);
        return nullptr;
    }
    return d;
}

int dtexUpload(void *data, const uint8_t *texels, const uint32_t *palette)
{
    auto *d = static_cast<DtexFont *>(data);
    if (!d || !texels)
        return 0;
    // Only the pointer is kept, while the palette is copied.
    d->texels = texels;
    std::memset(d->palette, 0, sizeof d->palette);
    if (palette)
        std::memcpy(d->palette, palette, 16 * sizeof(uint32_t));
    // Stale textures are replaced here rather than through dtexRenew, which would also load the
    // image and so do that work twice.
    if (d->resets != DTEX_resetcount()) {
        for (TextureRec *&t : d->texture)
            t = nullptr;
        if (!dtexMake(d))
            return 0;
    }
    return dtexLoad(d) ? 1 : 0;
}

void dtexFree(void *data)
{
    auto *d = static_cast<DtexFont *>(data);
    if (!d)
        return;
    // Without this a later draw would use the freed record.
    if (dtexCurrent == d)
        dtexCurrent = nullptr;
    dtexFreeTextures(d);
    MEM_free(d);
}

int dtexSelect(void *data)
{
    auto *d = static_cast<DtexFont *>(data);
    if (!d || !dtexRenew(d))
        return 0;
    if (!DTEX_resident())
        DTEX_loadvram();
    dtexCurrent = d;
    return 1;
}

int dtexDraw(int quads, const ClipVertex *vertices, const uint32_t *indices)
{
    DtexFont *d = dtexCurrent;
    // Having nothing to draw is a success; only a missing selection returns 0.
    if (!d || quads <= 0 || !vertices || !indices)
        return d ? 1 : 0;
    const float pw = static_cast<float>(d->pageWidth);
    // The index list built below is 32-bit, so the driver's index width is set to 4 bytes for the
    // draws and put back afterwards.
    std::intptr_t width = KARVEN_getstate(KARVEN_STATE_INDEXWIDTH);
    KARVEN_setstate(KARVEN_STATE_INDEXWIDTH, 4);
    for (int b = 0; b < d->bands; b++) {
        // The quads whose first vertex lies in this band, v made relative.
        float start = static_cast<float>(b) * pw;
        dtexVertices.clear();
        dtexIndices.clear();
        for (int q = 0; q < quads; q++) {
            float band = std::floor(vertices[indices[4 * q]].v / pw);
            // The first band also takes quads above the image and the last band those below it, so
            // each quad is drawn in exactly one band.
            if (!(band >= static_cast<float>(b) || b == 0) || (band >= static_cast<float>(b + 1) && b < d->bands - 1))
                continue;
            for (int k = 0; k < 4; k++) {
                // Vertices are copied because the caller's are const, and the indices are
                // renumbered from 0 for each band.
                ClipVertex v = vertices[indices[4 * q + k]];
                v.u /= pw;
                // Texel positions become fractions of the page: v = 130 with a page of 128 lies in
                // band 1 and becomes 2 / 128.
                v.v = (v.v - start) / pw;
                dtexIndices.push_back(static_cast<uint32_t>(dtexVertices.size()));
                dtexVertices.push_back(v);
            }
        }
        if (dtexIndices.empty())
            continue;
        DTEX_settexture(d->texture[b]);
        KARVEN_drawquadmesh(static_cast<int>(dtexIndices.size() / 4), dtexVertices.data(), dtexIndices.data());
    }
    if (width == 2 || width == 4)
        KARVEN_setstate(KARVEN_STATE_INDEXWIDTH, width);
    return 1;
}

void *dtexAlloc(int bytes) { return MEM_alloc("FONT_dtexfalloc", bytes, 0); }
void dtexRelease(void *block) { MEM_free(block); }

// ---------------------------------------------------------------- software

struct SwFont {
    int width, height, bits, pitch;
    const uint8_t *texels;
    uint32_t argb[16];   // premultiplied
    uint32_t word565[16]; // alpha in the top byte over premultiplied 565
    bool haveTable;
    // Indexed by texel * 256 + the pixel already there; gives the blended pixel for windows of 8
    // bits or less.
    uint8_t table[16 * 256];
};

SwFont *swCurrent = nullptr;

uint32_t premultiply(uint32_t c)
{
    uint32_t a = c >> 24;
    // Adding 127 rounds to nearest: 0x80FF0000 becomes 0x80800000.
    auto ch = [a](uint32_t v) { return (v * a + 127) / 255; };
    return a << 24 | ch(c >> 16 & 0xFF) << 16 | ch(c >> 8 & 0xFF) << 8 | ch(c & 0xFF);
}

void *swCreate(int width, int height, int type)
{
    int bits = FONT_imagebits(type);
    if (!bits || width <= 0 || height <= 0)
        return nullptr;
    auto *d = static_cast<SwFont *>(MEM_alloc("SOFTFONT", static_cast<int>(sizeof(SwFont)), 0));
    if (!d)
        return nullptr;
    std::memset(d, 0, sizeof *d);
    d->width = width;
    d->height = height;
    d->bits = bits;
    d->pitch = (width * bits + 7) / 8;
    return d;
}

int swUpload(void *data, const uint8_t *texels, const uint32_t *palette)
{
    auto *d = static_cast<SwFont *>(data);
    if (!d || !texels || !palette)
        return 0;
    d->texels = texels;
    for (int i = 0; i < 16; i++) {
        uint32_t p = premultiply(palette[i]);
        d->argb[i] = p;
        // Keeps the top 5, 6 and 5 bits of the channels, so opaque white becomes 0xFF00FFFF.
        d->word565[i] = (p & 0xFF000000u) | ((p >> 19 & 31) << 11) | ((p >> 10 & 63) << 5) | (p >> 3 & 31);
    }
    const WindowRec *w = WINDOW_current();
    d->haveTable = false;
    // The table depends on the window current now and on this palette, so a change of either calls
    // for another upload.
    if (w && w->pixels && w->bits <= 8) {
        for (int e = 0; e < 16; e++) {
            uint32_t s = d->argb[e], a = s >> 24;
            for (int i = 0; i < 256; i++) {
                uint32_t under = WINDOW_pixeltoargb(static_cast<uint32_t>(i)), out = 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8) {
                    // The source is already multiplied by alpha, so only the pixel below is
                    // weighted: 128 at alpha 128 over 200 gives 128 + 99 = 227.
                    uint32_t v = (s >> shift & 0xFF) + (under >> shift & 0xFF) * (255 - a) / 255;
                    out |= std::min(v, 255u) << shift;
                }
                d->table[e * 256 + i] = static_cast<uint8_t>(WINDOW_matchcolour(out));
            }
        }
        d->haveTable = true;
    }
    return 1;
}

void swFree(void *data)
{
    if (swCurrent == data)
        swCurrent = nullptr;
    MEM_free(data);
}

int swSelect(void *data)
{
    swCurrent = static_cast<SwFont *>(data);
    return swCurrent ? 1 : 0;
}

int texel4(const SwFont *d, int u, int v)
{
    uint8_t b = d->texels[static_cast<size_t>(v) * d->pitch + (u >> 1)];
    return u & 1 ? b & 15 : b >> 4;
}

// Copies texels one to one, without scaling, from (u, v) in the image to (x, y) in the window.
void drawGlyph(const SwFont *d, const WindowRec *w, int x, int y, int u, int v, int width, int height)
{
    // Keep the texels inside the image.
    if (u < 0) { x -= u; width += u; u = 0; }
    // The target moves by the amount cut: v = -3, y = 10, height 8 becomes v = 0, y = 13, height
    // 5.
    if (v < 0) { y -= v; height += v; v = 0; }
    width = std::min(width, d->width - u);
    height = std::min(height, d->height - v);
    if (width <= 0 || height <= 0)
        return;
    if (d->bits == 32) {
        for (int j = 0; j < height; j++) {
            for (int i = 0; i < width; i++) {
                uint32_t c;
                // Copied bytewise, as the texels need not be aligned for a 32-bit read.
                std::memcpy(&c, d->texels + static_cast<size_t>(v + j) * d->pitch + 4 * static_cast<size_t>(u + i), 4);
                if (c >> 24)
                    WINDOW_plot(x + i, y + j, premultiply(c));
            }
        }
        return;
    }
    // The fast path writes straight to pixel addresses with no bounds test, so the whole glyph
    // must lie in the window's rectangle, whose x1 and y1 are exclusive.
    const bool inside = x >= w->x0 && y >= w->y0 && x + width <= w->x1 && y + height <= w->y1;
    // 16-bit storage can hold 15-bit or 16-bit pixels, which blend differently, so there the pixel
    // format decides.
    const int depth = w->storageBits == 16 ? w->bits : w->storageBits;
    const bool fast = inside && !(u & 1) && (depth == 16 || depth == 15 || depth == 32 || depth == 8);
    for (int j = 0; j < height; j++) {
        for (int i = 0; i < width; i++) {
            int t = texel4(d, u + i, v + j);
            // Texel 0 is never drawn, whatever colour its palette entry has.
            if (!t)
                continue;
            if (!fast) {
                WINDOW_plot(x + i, y + j, d->argb[t]);
                continue;
            }
            uint8_t *p = WINDOW_pixeladdr(x + i, y + j);
            switch (depth) {
            case 16: WINDOW_blend565(p, d->word565[t]); break;
            case 15: WINDOW_blendpixel1555(p, d->argb[t]); break;
            case 32: FONT_blend32(p, d->argb[t]); break;
            default: *p = d->table[t * 256 + *p]; break;
            }
        }
    }
}

void *swAlloc(int bytes) { return MEM_alloc("SOFTFONT", bytes, 0); }
void swRelease(void *block) { MEM_free(block); }

} // namespace

const FontDriver FONT_dtexdriver = {dtexCreate, dtexUpload, dtexFree, dtexSelect, dtexDraw, dtexAlloc, dtexRelease};
const FontDriver FONT_swdriver = {swCreate, swUpload, swFree, swSelect, FONT_drawtext, swAlloc, swRelease};

int FONT_imagebits(int type)
{
    switch (type) {
    case 1: case 24: case 88: case 122:
        return 4;
    case 5: case 22: case 94: case 125:
        return 32;
    default:
        // Zero makes both drivers' create functions refuse the image.
        return 0;
    }
}

int FONT_dtexpagewidth(int imageWidth)
{
    // The smallest power of two from 32 up that holds the width, so 100 gives 128. The upper limit
    // stops the doubling before it can overflow.
    int w = 32;
    while (w < imageWidth && w < (1 << 20))
        w *= 2;
    return w;
}

int FONT_dtexbands(int imageWidth, int imageHeight)
{
    int page = FONT_dtexpagewidth(imageWidth);
    // Rounds up, so a partly filled last page counts: 300 rows in pages of 128 make 3 bands.
    return imageHeight <= 0 ? 0 : (imageHeight + page - 1) / page;
}

// Expects a premultiplied colour; the alpha byte is blended like the other channels.
void FONT_blend32(void *pixel, uint32_t argb)
{
    uint32_t a = argb >> 24;
    if (!a)
        return;
    uint32_t d;
    std::memcpy(&d, pixel, 4);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t v = (argb >> shift & 0xFF) + (d >> shift & 0xFF) * (255 - a) / 255;
        out |= std::min(v, 255u) << shift;
    }
    std::memcpy(pixel, &out, 4);
}

int FONT_drawtext(int quads, const ClipVertex *vertices, const uint32_t *indices)
{
    const WindowRec *w = WINDOW_current();
    if (!w || !w->pixels) {
        ABORT_callback("FONT_drawtext - Using software font driver to draw into a KARVEN window.\nEither call "
                       "WINDOW_set, WINDOW_hidden, WINDOW_display, or install a KARVEN font driver\n");
        return 0;
    }
    const SwFont *d = swCurrent;
    if (!d || !d->texels)
        return 0;
    // The 8-bit path in drawGlyph looks pixels up in the table, so a 4-bit image cannot be drawn
    // without it.
    if (w->bits <= 8 && d->bits == 4 && !d->haveTable) {
        ABORT_callback("FONT_drawtext - 8bit draws not initialized, Must call FONT_tupdate while 8bit WINDOW_set is "
                       "active");
        return 0;
    }
    auto whole = [](float f) {
        float r = std::floor(f + 0.5f);
        // Infinite, NaN or huge values become plus or minus 100000000, which keeps the cast
        // defined and leaves room for the sums in drawGlyph.
        return std::isfinite(r) && std::fabs(r) < 1e8f ? static_cast<int>(r) : (f < 0 ? -100000000 : 100000000);
    };
    for (int q = 0; q < quads; q++) {
        // Corners 0 and 2 are opposite. The size comes from their texel positions, so scaling or
        // slant in x and y does not change the glyph's shape, and vertex colours are not read.
        const ClipVertex &a = vertices[indices[4 * q]], &c = vertices[indices[4 * q + 2]];
        int width = whole(c.u - a.u), height = whole(c.v - a.v);
        if (width <= 0 || height <= 0 || width > d->width || height > d->height)
            continue;
        drawGlyph(d, w, whole(a.x), whole(a.y), whole(a.u), whole(a.v), width, height);
    }
    return 1;
}
