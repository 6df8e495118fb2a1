// The font manager: the font table, the cache of prepared fonts, the two
// targets and the texel offsets.
#include "cmn/fm.h"

#include "cmn/config.h"
#include "cmn/dtex.h"
#include "cmn/font.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "cmn/texpage.h"
#include "frontend/fer.h"
#include "pc/karven.h"

#include <cmath>
#include <cstring>

namespace {

// Serves text in a current font, colour, target and clip rectangle, all held as module state that
// the setters merely record. Drawing, measuring and registering a font go through findInstance,
// which looks for a cache entry matching that state and otherwise prepares one, giving up the
// longest idle entry when none is free. The font table holds only the callers' pointers, so font
// data must stay in place until a flush or purge. FM_init has to come first: until it succeeds,
// lookups give null and draws give 0.
struct FontSlot {
    const void *data;
    size_t size;
};

bool started = false;
FontSlot *fonts = nullptr;
int fontCapacity = 0, fontCount = 0;
FmCacheEntry *cache = nullptr;
int cacheCount = 0;
FmTarget targets[2];
int currentTarget = -1, currentFont = FM_BUILTIN;
uint32_t currentColour = 0xFFFFFFFFu;
FmCacheEntry *currentEntry = nullptr;
float clipRect[4] = {0, 0, 640, 480};
unsigned useClock = 0;

// Outlives FM_purge, so a later FM_init reuses the measured values unless FM_forgetOffsets has
// cleared this.
bool offsetsKnown = false;
float uvOffset = 0.0f, xyOffset = 0.0f;

const FmTarget &target() { return targets[currentTarget == FM_TARGET_DRIVER ? 1 : 0]; }

bool fontData(int index, const void **data, size_t *size)
{
    if (index == FM_BUILTIN) {
        *data = FONT_builtindata;
        *size = FONT_builtinsize;
        return true;
    }
    if (index < 0 || index >= fontCount || !fonts[index].data)
        return false;
    *data = fonts[index].data;
    *size = fonts[index].size;
    return true;
}

bool matches(const FmCacheEntry &e)
{
    // Text and background colours go into the palette and so belong to the key, while corner
    // colours are vertex colours that can change on a prepared font without another upload.
    return e.instance && e.target == currentTarget && e.index == currentFont &&
           (target().colourByCorner || e.colour == currentColour);
}

void freeEntry(FmCacheEntry &e)
{
    if (e.instance)
        FONT_free(e.instance);
    e.instance = nullptr;
    e.index = -1;
    e.target = -1;
    e.colour = 0;
    e.used = 0;
}

void applyColour(FmCacheEntry *e, uint32_t colour)
{
    if (target().colourByCorner) {
        FONT_setstate(e->instance, FONT_STATE_CORNERS, colour);
    } else {
        FONT_setstate(e->instance, FONT_STATE_TEXTCOLOUR, colour);
        // Zero alpha keeps the background unshown while its RGB equals the text's, so the palette
        // ramp fades in alpha alone: 0xFFFF0000 gives a background of 0x00FF0000.
        FONT_setstate(e->instance, FONT_STATE_BACKCOLOUR, colour & 0x00FFFFFFu);
    }
    e->colour = colour;
}

// The entry serving the current font, target and colour, made when needed.
FmCacheEntry *findInstance()
{
    if (!started || currentTarget < 0)
        return nullptr;
    // The entry used last is tried first, so repeated draws in one state skip the scan.
    FmCacheEntry *e = currentEntry && matches(*currentEntry) ? currentEntry : nullptr;
    for (int i = 0; !e && i < cacheCount; i++)
        if (matches(cache[i]))
            e = &cache[i];
    if (!e) {
        const void *data;
        size_t size;
        if (!fontData(currentFont, &data, &size))
            return nullptr;
        for (int i = 0; !e && i < cacheCount; i++)
            if (!cache[i].instance)
                e = &cache[i];
        if (!e) {
            // None free: the least recently used entry other than the current one.
            for (int i = 0; i < cacheCount; i++)
                if (&cache[i] != currentEntry && (!e || cache[i].used < e->used))
                    e = &cache[i];
            if (!e)
                return nullptr;
            if (e->target == FM_TARGET_DRIVER)
                DTEX_unloadvram();
            freeEntry(*e);
        }
        // FONT_create binds the record to whichever driver is installed, so the driver must be set
        // first.
        FONT_setdriver(currentTarget == FM_TARGET_DRIVER ? &FONT_dtexdriver : &FONT_swdriver);
        e->instance = FONT_create(data, size);
        if (!e->instance) {
            PRINT_print(PRINT_GRAPHICS, "FM - font %d cannot be made\n", currentFont);
            return nullptr;
        }
        applyColour(e, currentColour);
        if (currentTarget == FM_TARGET_DRIVER) {
            DTEX_unloadvram();
            FONT_tupdate(e->instance);
            DTEX_loadvram();
        }
        // Filled in only after the font was made, so a failure above leaves the entry free.
        e->index = currentFont;
        e->target = currentTarget;
    }
    if (currentTarget == FM_TARGET_DRIVER) {
        KARVEN_setstate(KARVEN_STATE_BLEND, 2);
        KARVEN_setstate(KARVEN_STATE_ALPHAOP, 0);
    }
    // An entry shared by several colours may still hold that of an earlier text, so the colour is
    // set on every use.
    applyColour(e, currentColour);
    e->used = ++useClock;
    currentEntry = e;
    return e;
}

void measureOffsets()
{
    if (offsetsKnown)
        return;
    // Either key in the configuration replaces the measurement altogether; the one left out counts
    // as 0.
    if (CONFIG_exists("UVOFFSET") || CONFIG_exists("XYOFFSET")) {
        uvOffset = CONFIG_exists("UVOFFSET") ? CONFIG_getfloat("UVOFFSET") : 0.0f;
        xyOffset = CONFIG_exists("XYOFFSET") ? CONFIG_getfloat("XYOFFSET") : 0.0f;
    } else {
        TEXPAGE_getTexelOffsets(&uvOffset, &xyOffset);
    }
    if (!std::isfinite(uvOffset))
        uvOffset = 0.0f;
    if (!std::isfinite(xyOffset))
        xyOffset = 0.0f;
    offsetsKnown = true;
}

} // namespace

void FM_init(int fontTable, int entries, int startTarget)
{
    // A second call starts over: the purge drops registered fonts and prepared entries before new
    // tables replace the old.
    if (started)
        FM_purge();
    fontTable = fontTable > 0 ? fontTable : 1;
    entries = entries > 0 ? entries : 1;
    fonts = static_cast<FontSlot *>(MEM_alloc("FM.fonts", fontTable * static_cast<int>(sizeof(FontSlot)), 0));
    cache = static_cast<FmCacheEntry *>(MEM_alloc("FM.cache", entries * static_cast<int>(sizeof(FmCacheEntry)), 0));
    // With either table missing, started stays false, so findInstance gives null and FM_addFont
    // gives -1.
    if (!fonts || !cache) {
        MEM_free(fonts);
        MEM_free(cache);
        fonts = nullptr;
        cache = nullptr;
        return;
    }
    std::memset(fonts, 0, sizeof(FontSlot) * static_cast<size_t>(fontTable));
    fontCapacity = fontTable;
    fontCount = 0;
    cacheCount = entries;
    for (int i = 0; i < entries; i++) {
        cache[i] = FmCacheEntry{};
        freeEntry(cache[i]);
    }
    targets[0] = FmTarget{0, 0, 0, 0, 0, 0};
    targets[1] = FmTarget{1, 1, 0, 0, 0, 0};
    currentFont = FM_BUILTIN;
    currentEntry = nullptr;
    currentColour = 0xFFFFFFFFu;
    clipRect[0] = clipRect[1] = 0;
    clipRect[2] = 640;
    clipRect[3] = 480;
    // Must run before the driver target takes its offsets below; the software target keeps 0.
    measureOffsets();
    targets[1].u = targets[1].v = uvOffset;
    targets[1].x = targets[1].y = xyOffset;
    currentTarget = startTarget == FM_TARGET_DRIVER ? FM_TARGET_DRIVER : FM_TARGET_SOFTWARE;
    // Installed ahead of FONT_default, which creates its font for the driver installed at that
    // moment.
    if (currentTarget == FM_TARGET_DRIVER)
        FONT_setdriver(&FONT_dtexdriver);
    if (!FONT_buffersize())
        FONT_initbuffer(0);
    FONT_default();
    started = true;
}

void FM_flushCache()
{
    if (!cache)
        return;
    DTEX_unloadvram();
    for (int i = 0; i < cacheCount; i++) {
        if (cache[i].instance && cache[i].target == FM_TARGET_DRIVER)
            FONT_setdriver(&FONT_dtexdriver);
        freeEntry(cache[i]);
    }
    // Indices handed out earlier end here. The callers' data is no longer referenced, so they may
    // release it and must register fonts again.
    for (int i = 0; i < fontCapacity; i++)
        fonts[i] = FontSlot{};
    fontCount = 0;
    currentEntry = nullptr;
    currentFont = FM_BUILTIN;
}

void FM_purge()
{
    // The flush walks both tables and so has to precede their release.
    if (started)
        FM_flushCache();
    FONT_purgedefault();
    MEM_free(fonts);
    MEM_free(cache);
    fonts = nullptr;
    cache = nullptr;
    fontCapacity = fontCount = cacheCount = 0;
    currentTarget = -1;
    started = false;
}

int FM_addFont(const void *data, size_t size)
{
    if (!started || !data || fontCount >= fontCapacity)
        return -1;
    int index = fontCount++;
    fonts[index] = FontSlot{data, size};
    int was = currentFont;
    // The font becomes current before it is proved usable, because findInstance works on the
    // current font; a refusal takes the slot back and restores the former font.
    currentFont = index;
    if (!findInstance()) {
        fonts[index] = FontSlot{};
        fontCount--;
        currentFont = was;
        return -1;
    }
    return index;
}

void FM_setTarget(int t)
{
    if (t == FM_TARGET_SOFTWARE || t == FM_TARGET_DRIVER)
        currentTarget = t;
}

void FM_setFont(int index)
{
    if (index == FM_BUILTIN || (index >= 0 && index < fontCount))
        currentFont = index;
}

// Alpha is settled by the target current at this moment: on the software target 0x80FF0000 becomes
// 0xFFFF0000 and stays so after a later FM_setTarget. Set the target first.
void FM_setColour(uint32_t argb) { currentColour = target().keepAlpha ? argb : (argb | 0xFF000000u); }

void FM_setClip(float x, float y, float width, float height)
{
    clipRect[0] = x;
    clipRect[1] = y;
    clipRect[2] = width;
    clipRect[3] = height;
}

int FM_drawText(float x, float y, const void *text)
{
    FmCacheEntry *e = findInstance();
    if (!e || !text)
        return 0;
    FontRec *f = e->instance;
    const FmTarget &t = target();
    FONT_setstatef(f, FONT_STATE_UOFFSET, t.u);
    FONT_setstatef(f, FONT_STATE_VOFFSET, t.v);
    FONT_setstatef(f, FONT_STATE_XOFFSET, t.x);
    FONT_setstatef(f, FONT_STATE_YOFFSET, t.y);
    if (FER_getDrawMode() == 2) {
        FONT_setstatef(f, FONT_STATE_Z, 0.0f);
        FONT_setstatef(f, FONT_STATE_W, 1.0f);
    } else {
        // Copying bit patterns into floats gives exact values: z is 1 - 2^-16, just short of 1,
        // and w lies slightly above 2^-16.
        uint32_t z = 0x3F7FFF00u, w = 0x37800080u;
        float fz, fw;
        std::memcpy(&fz, &z, 4);
        std::memcpy(&fw, &w, 4);
        FONT_setstatef(f, FONT_STATE_Z, fz);
        FONT_setstatef(f, FONT_STATE_W, fw);
    }
    FONT_setclip(f, clipRect[0], clipRect[1], clipRect[2], clipRect[3]);
    // Moves the origin to a whole pixel: 10.4 becomes 10 and 10.5 becomes 11.
    float px = std::trunc(x + 0.5f), py = std::trunc(y + 0.5f);
    if (FONT_getstate(f, FONT_STATE_CODEKIND) == 1)
        return FONT_drawtext16(f, px, py, static_cast<const char16_t *>(text));
    return FONT_drawtext8(f, px, py, static_cast<const char *>(text));
}

void FM_measureText(const char16_t *text, float *left, float *top, float *width, float *height)
{
    FmCacheEntry *e = findInstance();
    if (!e) {
        if (left) *left = 0;
        if (top) *top = 0;
        if (width) *width = 0;
        if (height) *height = 0;
        return;
    }
    FONT_measuretext16(e->instance, text, left, top, width, height);
}

void FM_getOffsets(float *u, float *v, float *x, float *y)
{
    const FmTarget &t = targets[currentTarget == FM_TARGET_SOFTWARE ? 0 : 1];
    if (u) *u = t.u;
    if (v) *v = t.v;
    if (x) *x = t.x;
    if (y) *y = t.y;
}

int FM_started() { return started ? 1 : 0; }

int FM_cacheUsed()
{
    int n = 0;
    for (int i = 0; i < cacheCount; i++)
        n += cache[i].instance != nullptr;
    return n;
}

const FmCacheEntry *FM_cacheEntry(int i) { return i >= 0 && i < cacheCount ? &cache[i] : nullptr; }
const FmTarget *FM_target(int t) { return t == 0 || t == 1 ? &targets[t] : nullptr; }
uint32_t FM_colour() { return currentColour; }

FontRec *FM_currentFont()
{
    // May prepare the font and evict another entry on the way; the returned pointer holds only
    // until its entry is reused or flushed.
    FmCacheEntry *e = findInstance();
    return e ? e->instance : nullptr;
}

void FM_forgetOffsets() { offsetsKnown = false; }
