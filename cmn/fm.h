// The font manager: the text service of the front end and the match
// overlays. Callers register font data once and then draw or measure text
// with a current font, colour, target and clip rectangle. Prepared fonts are
// kept in a cache keyed by font, target and colour (the colour only where
// the target does not colour through the corner state), so that a glyph
// image is loaded into texture memory once; text on the 3D driver target is
// aligned to texel centres by offsets measured once per run.
#pragma once

#include <cstddef>
#include <cstdint>

struct FontRec;

enum {
    FM_TARGET_SOFTWARE = 0, // the software font driver into the current window
    FM_TARGET_DRIVER = 1,   // the DTEX font driver through the 3D driver
    FM_BUILTIN = -2,        // font index of the built-in font (current until a font is set)
};

// One cache entry (16 bytes in the original layout): the prepared font,
// the font index (-1 free), the target (-1 free) and the colour.
struct FmCacheEntry {
    FontRec *instance;
    int index;
    int target;
    uint32_t colour;
    unsigned used; // when it was last current, for reuse when none is free
};

struct FmTarget {
    int colourByCorner; // colour through corner state 12, not part of the key
    int keepAlpha;
    float u, v, x, y;   // texel and vertex offsets
};

// fonts: capacity of the font table; entries: cache entries; target: the
// current target.
void FM_init(int fonts, int entries, int target);
void FM_purge();
void FM_flushCache();
// Registers size bytes of font data (kept by the caller until FM_flushCache
// or FM_purge), makes it current and prepares it: its index, -1 when the
// table is full or the data is refused.
int FM_addFont(const void *data, size_t size);
void FM_setTarget(int target);
// An index that was never registered is ignored.
void FM_setFont(int index);
void FM_setColour(uint32_t argb);
void FM_setClip(float x, float y, float width, float height);
// Draws text (8- or 16-bit characters by the font's code kind) at (x, y):
// the font driver's result, 0 when nothing was drawn.
int FM_drawText(float x, float y, const void *text);
void FM_measureText(const char16_t *text, float *left, float *top, float *width, float *height);
void FM_getOffsets(float *u, float *v, float *x, float *y);

// Inspection.
int FM_started();
int FM_cacheUsed();
const FmCacheEntry *FM_cacheEntry(int i);
const FmTarget *FM_target(int target);
uint32_t FM_colour();
// The prepared font of the current font, target and colour (null when the
// font cannot be made).
FontRec *FM_currentFont();
// Forgets the measured offsets, so that the next FM_init measures again.
void FM_forgetOffsets();
