// The front-end renderer (see fer.h).
#include "frontend/fer.h"

#include "cmn/clip.h"
#include "cmn/dtex.h"
#include "cmn/fm.h"
#include "cmn/window.h"
#include "cmn/mem.h"
#include "cmn/shape.h"
#include "cmn/texpage.h"
#include "frontend/feres.h"
#include "frontend/fescr.h"
#include "frontend/framework/feutil.h"
#include "frontend/framework/texmgr.h"
#include "frontend/prim.h"
#include "pc/karven.h"
#include "render/ber.h"
#include "shell/datapath.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <utility>

namespace {

// Copies the bit pattern unchanged, where a plain cast would convert the integer's value. The
// depth constants are written this way so that they are exact: 0x3F7FFF00 becomes 1 - 1/65536,
// about 0.99998.
float fromBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}


// Owned here: FER_init allocates it from the FERES pool, and FER_purge frees it and clears the
// pointer, so the functions that use it test for null first.
FerState *state;       // the render state
int *fontIds;          // the font-manager index of each slot (-1 none)
// The file images behind the registered fonts. They stay loaded as long as the fonts are in use
// and are freed only after FM_flushCache.
void *fontBlocks[FER_FONT_SLOTS];
int beMode;
// Two sets (front end, match) of 14 languages of 16 name pointers.
const char *fontNames[2][FER_LANGUAGES][FER_NAME_SLOTS];
// Set once the name table has content of any kind. FER_clearFontTable sets it too, so that a table
// emptied on purpose is not filled with the built-in names on the next access.
bool fontNamesBuilt;
// Packed with alpha in the top byte, then red, green and blue. Entries 12 to 15 start with alpha
// 0.
uint32_t colours[FER_COLOURS] = {
    0xFF000000u, 0xFFFFFFFFu, 0xFF590000u, 0xFF404040u, 0xFF182A46u, 0xFF3B3D41u, 0xFF545741u, 0xFFAA3405u,
    0xFFFAB700u, 0xFF182A46u, 0xFF646B80u, 0xFF00497Cu, 0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u,
};
// Whole numbers, since FER_setOrigin truncates them. Drawing reads this pair directly; readers on
// another thread go through publishedOrigin.
float originX, originY;
// The pair in one word: x in the low half, y in the high, as their bits.
std::atomic<uint64_t> publishedOrigin{0};
// Kept as the caller gave it, without the origin, so that FER_getClipRect returns values that can
// be passed to FER_setClipRect again.
float clipRect[4];
int drawMode;
WindowRec *dramWindow;

// Languages 9..12 (Greek, Hebrew, Japanese, Korean) have fonts of their own.
bool ownScript(int language) { return language >= 9 && language <= 12; }

// Fills only slots 0 and 2 of each language, in both sets; the other slots stay null and
// FER_loadFonts skips them. Row l - 9 of the own-script names fits because ownScript admits 9 to
// 12: language 11 takes row 2, the jpnfont pair.
void builtInFontNames()
{
    std::memset(fontNames, 0, sizeof fontNames);
    static const char *const own[4][2] = {{"grkfont0.ffn", "grkfont2.ffn"},
                                          {"hebfont0.ffn", "hebfont2.ffn"},
                                          {"jpnfont0.ffn", "jpnfont2.ffn"},
                                          {"korfont0.ffn", "korfont2.ffn"}};
    for (int set = 0; set < 2; set++)
        for (int l = 0; l < FER_LANGUAGES; l++) {
            const bool o = ownScript(l);
            fontNames[set][l][0] = o ? own[l - 9][0] : "engfont0.ffn";
            fontNames[set][l][2] = o ? own[l - 9][1] : "engfont2.ffn";
        }
}

void buildFontNames()
{
    // Each function that reads or changes single names calls this first, so the built-in names are
    // laid down once and never over a name already set.
    if (!fontNamesBuilt)
        builtInFontNames();
    fontNamesBuilt = true;
}

void freeFontBlocks()
{
    // Callers flush the font manager's cache before this, because the registered fonts were built
    // on these blocks.
    for (void *&block : fontBlocks) {
        DATAPATH_freeFile(block);
        block = nullptr;
    }
}

// The current slot's font made current in the font manager.
void selectFont()
{
    // A slot without a font has id -1; the font manager then keeps the font it had.
    if (state && fontIds && fontIds[state->font] >= 0)
        FM_setFont(fontIds[state->font]);
}

// Gives a layer its depth and reciprocal w. Mode 2 lies at 0, mode 1 just under 0.5, and any other
// mode just under 1, at the back of the range.
void depthOf(int mode, float *z, float *rhw)
{
    switch (mode) {
    case 1: *z = fromBits(0x3EFFFF00u), *rhw = fromBits(0x37000080u); break;
    case 2: *z = 0.0f, *rhw = 1.0f; break;
    default: *z = fromBits(0x3F7FFF00u), *rhw = fromBits(0x37800080u); break;
    }
}

void depthOfMode(float *z, float *rhw) { depthOf(drawMode, z, rhw); }

// Sets the whole screen without adding the origin. The viewport and the font manager hold separate
// clips, so both are set here; the window's own clip is reset by the callers.
void fullScreenClip()
{
    const float w = (float)KARVEN_screenwidth(), h = (float)KARVEN_screenheight();
    clipRect[0] = clipRect[1] = 0.0f;
    clipRect[2] = w;
    clipRect[3] = h;
    CLIP_setviewport(0.0f, 0.0f, w, h, 1.0f, fromBits(0x37800080u));
    FM_setClip(0.0f, 0.0f, w, h);
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int roundToInt(float v) { return (int)std::lround(v); }

} // namespace

// ---------------------------------------------------------------- lifecycle

void FER_init()
{
    buildFontNames();
    // The state lives in the front end's pool: the temporary one of the
    // match, the permanent one in the front end (entered before its
    // temporary pool exists).
    if (!state)
        state = static_cast<FerState *>(FERES_alloc((int)sizeof(FerState), "fer"));
    // Runs on a repeated FER_init as well, which keeps the block but resets its values. 0xFFFF is
    // no valid colour index, so no colour counts as chosen until FER_setColour.
    if (state)
        *state = FerState{0, 0, 0xFFFF, 1.0f};
    if (!fontIds)
        fontIds = static_cast<int *>(MEM_alloc("ferfont", (int)(FER_FONT_SLOTS * sizeof(int)), 0));
    for (int i = 0; fontIds && i < FER_FONT_SLOTS; i++)
        fontIds[i] = 0;
    for (void *&block : fontBlocks)
        block = nullptr;
    WINDOW_resetclip();
    fullScreenClip();
}

void FER_purge()
{
    // The order matters: the cache is flushed while the font blocks still exist, and only then are
    // they freed.
    FM_flushCache();
    freeFontBlocks();
    FM_purge();
    MEM_free(fontIds);
    fontIds = nullptr;
    // This block comes from FERES_alloc, so FER_purge has to run before the pool holding it is
    // taken down. The font ids come straight from MEM_alloc and go back through MEM_free.
    FERES_free(state);
    state = nullptr;
}

void FER_initDRAMWindow()
{
    // Drops an earlier surface first, so a repeated call, for instance after a change of screen
    // size, does not leak one.
    FER_purgeDRAMWindow();
    dramWindow = WINDOW_create(KARVEN_screenwidth(), KARVEN_screenheight(), KARVEN_screenbits(), 0);
    if (!dramWindow)
        return;
    // WINDOW_clear works on the current window, so the new surface is made current just for the
    // clear and the caller's window is put back afterwards.
    WindowState saved;
    WINDOW_savestate(&saved);
    WINDOW_set(dramWindow);
    WINDOW_clear(0);
    WINDOW_restorestate(&saved);
}

void FER_purgeDRAMWindow()
{
    if (dramWindow)
        WINDOW_kill(dramWindow);
    dramWindow = nullptr;
}

WindowRec *FER_getDRAMWindow() { return dramWindow; }
int FER_isInitialised() { return fontIds ? 1 : 0; }
void FER_setBEMode(int flag) { beMode = flag ? 1 : 0; }
int FER_isBEMode() { return beMode; }
FerState *FER_getState() { return state; }

// Despite its name the word does not choose a depth: FER_drawShapeQuad reads the two mirror bits
// from it, while depth comes from FER_setDrawMode.
void FER_setDepthMode(uint32_t mode)
{
    if (state)
        state->mode = mode;
}

// Stored unclamped. Keep it within 0 to 1, because the alphas computed from it are cut to 8 bits:
// 1.5 would give 383, which wraps to 127.
void FER_setFade(float fade)
{
    if (state)
        state->fade = fade;
}

// ---------------------------------------------------------------- fonts and colours

void FER_setFontName(int language, int slot, const char *name)
{
    // Has to come before the store; otherwise the first later access would build the default table
    // over this name.
    buildFontNames();
    if (slot < 0 || slot >= FER_NAME_SLOTS || language >= FER_LANGUAGES)
        return;
    // Writes only the half chosen by FER_setBEMode, so the mode must be set before the names. The
    // pointer itself is stored, so the text has to outlive its use in the table.
    if (language >= 0) {
        fontNames[beMode][language][slot] = name;
        return;
    }
    for (int l = 0; l < FER_LANGUAGES; l++)
        if (!ownScript(l))
            fontNames[beMode][l][slot] = name;
}

const char *FER_getFontName(int be, int language, int slot)
{
    buildFontNames();
    if (be < 0 || be > 1 || language < 0 || language >= FER_LANGUAGES || slot < 0 || slot >= FER_NAME_SLOTS)
        return nullptr;
    return fontNames[be][language][slot];
}

void FER_clearFontTable()
{
    fontNamesBuilt = true;
    std::memset(fontNames, 0, sizeof fontNames);
}

void FER_defaultFontTable()
{
    builtInFontNames();
    fontNamesBuilt = true;
}

void FER_loadFonts(int language)
{
    // The old fonts go before the new ones are looked for, so an unknown language or a missing
    // file leaves slots empty and never keeps fonts of the previous language.
    buildFontNames();
    FM_flushCache();
    freeFontBlocks();
    if (!fontIds)
        return;
    // All slots are marked empty first; every early exit and skipped slot below then already reads
    // as having no font.
    for (int slot = 0; slot < FER_FONT_SLOTS; slot++)
        fontIds[slot] = -1;
    if (language < 0 || language >= FER_LANGUAGES)
        return;
    for (int slot = 0; slot < FER_FONT_SLOTS; slot++) {
        const char *name = fontNames[beMode][language][slot];
        if (!name || !name[0])
            continue;
        char path[128];
        // A result as long as the buffer means the path was cut, and a cut path could name another
        // file.
        if (std::snprintf(path, sizeof path, "data\\feart\\%s", name) >= (int)sizeof path)
            continue;
        int size = 0;
        void *data = DATAPATH_loadFileSize(path, 0, &size);
        if (!data)
            continue;
        const int id = FM_addFont(data, (size_t)size);
        // A refused font leaves its slot at -1, and its data is freed here since fontBlocks never
        // learns of it.
        if (id < 0) {
            DATAPATH_freeFile(data);
            continue;
        }
        fontBlocks[slot] = data;
        fontIds[slot] = id;
        // The font is made current before its colour is set, as in FER_setColour. The loop leaves
        // the last loaded font current rather than state->font, which is why the text functions
        // call selectFont each time.
        FM_setFont(id);
        FM_setColour(0xFFFFFFFFu);
    }
}

void FER_unloadFonts()
{
    FM_flushCache();
    freeFontBlocks();
}

int FER_getFontId(int slot)
{
    return fontIds && slot >= 0 && slot < FER_FONT_SLOTS ? fontIds[slot] : -1;
}

void FER_setFont(int slot)
{
    if (!state)
        return;
    if (slot > 3)
        slot = 3;
    // The block is tested beside the id because ids alone do not prove a loaded font: FER_init
    // sets them to 0 before any load, and FER_unloadFonts frees the blocks but leaves the ids.
    if (slot < 0 || !fontIds || fontIds[slot] < 0 || !fontBlocks[slot])
        slot = 0;
    state->font = (uint16_t)slot;
    selectFont();
}

int FER_getFont() { return state ? state->font : 0; }

// Each component is cut to its low 8 bits, so 256 becomes 0. An index out of range writes nothing
// and is still returned.
int FER_setColourEntry(int index, int a, int r, int g, int b)
{
    if (index >= 0 && index < FER_COLOURS)
        colours[index] = ((uint32_t)(a & 0xFF) << 24) | ((uint32_t)(r & 0xFF) << 16) | ((uint32_t)(g & 0xFF) << 8) |
                         (uint32_t)(b & 0xFF);
    return index;
}

const uint32_t *FER_getColourEntry(int index)
{
    // The cut to 16 bits turns -1 into 65535, which gives null, and 65536 into 0, which gives the
    // first entry. The pointer leads into the live table, so later changes to the entry show
    // through it.
    const unsigned i = (uint16_t)index;
    return i < FER_COLOURS ? &colours[i] : nullptr;
}

// The font manager receives the colour's value, not its index. After FER_setColourEntry changes
// the current entry, this must be called again for text to follow.
void FER_setColour(int index)
{
    if (!state || index < 0 || index >= FER_COLOURS)
        return;
    state->colour = (uint16_t)index;
    selectFont();
    FM_setColour(colours[index]);
}

// ---------------------------------------------------------------- origin, clip, mode

void FER_setOrigin(float x, float y)
{
    // Truncation is toward zero, so -3.7 becomes -3.
    originX = std::trunc(x);
    originY = std::trunc(y);
    // Both halves go out in one atomic store, so a reader on another thread cannot pair a new x
    // with an old y.
    publishedOrigin.store((uint64_t)std::bit_cast<uint32_t>(originY) << 32 | std::bit_cast<uint32_t>(originX));
}

void FER_getOrigin(float *x, float *y)
{
    // Also asked by the pointer's poll on the timer's thread: the copy
    // published whole, never the drawing's own pair.
    const uint64_t o = publishedOrigin.load();
    if (x)
        *x = std::bit_cast<float>((uint32_t)o);
    if (y)
        *y = std::bit_cast<float>((uint32_t)(o >> 32));
}

// The window takes the right and bottom edges, the other two clips a position and a size less one.
// With the origin at (10, 20), the rectangle (0, 0)-(100, 50) gives window edges 110 and 70 and a
// viewport of 99 by 49 at (10, 20). A later change of origin does not move the clip until this is
// called again.
void FER_setClipRect(float x1, float y1, float x2, float y2)
{
    WINDOW_setclip(roundToInt(originX + x1), roundToInt(originY + y1), roundToInt(originX + x2),
                   roundToInt(originY + y2));
    clipRect[0] = x1;
    clipRect[1] = y1;
    clipRect[2] = x2;
    clipRect[3] = y2;
    // Everything is drawn at the origin's offset: so is the clip.
    CLIP_setviewport(originX + x1, originY + y1, x2 - x1 - 1.0f, y2 - y1 - 1.0f, 1.0f, fromBits(0x37800080u));
    FM_setClip(originX + x1, originY + y1, x2 - x1 - 1.0f, y2 - y1 - 1.0f);
}

void FER_getClipRect(float *x1, float *y1, float *x2, float *y2)
{
    if (x1) *x1 = clipRect[0];
    if (y1) *y1 = clipRect[1];
    if (x2) *x2 = clipRect[2];
    if (y2) *y2 = clipRect[3];
}

void FER_resetClipRect()
{
    WINDOW_resetclip();
    fullScreenClip();
}

void FER_beginDraw()
{
    FER_resetClipRect();
    KARVEN_setstate(KARVEN_STATE_FOG, 0);
}

void FER_setDrawMode(int mode) { drawMode = mode; }
int FER_getDrawMode() { return drawMode; }

// A height of 600 gives 120 and 480 gives 0. Only a height of exactly 400 gives a negative offset,
// which moves the page up by 32.
int FER_getYOffset()
{
    const int h = KARVEN_screenheight();
    if (h > 480)
        return h - 480;
    return h == 400 ? -32 : 0;
}

const char16_t *FER_placeholderText() { return u"<TBD>"; }

// ---------------------------------------------------------------- text

void FER_measureText(const char16_t *text, float *left, float *top, float *width, float *height)
{
    float l = 0, t = 0, w = 0, h = 0;
    // An empty text leaves the font manager's current font alone and reports zeros.
    if (text && text[0]) {
        selectFont();
        FM_measureText(text, &l, &t, &w, &h);
    }
    if (left) *left = l;
    if (top) *top = t;
    if (width) *width = w;
    if (height) *height = h;
}

int FER_measureText(const char16_t *text)
{
    float w = 0;
    FER_measureText(text, nullptr, nullptr, &w, nullptr);
    return (int)w;
}

int FER_drawText(const char16_t *text, float x, float y)
{
    if (!text || !text[0])
        return 0;
    selectFont();
    // The origin is added before rounding, so the text starts on a whole pixel: 10 + 2.5 is drawn
    // at 13.
    return FM_drawText((float)roundToInt(originX + x), (float)roundToInt(originY + y), text);
}

// ---------------------------------------------------------------- frame

void FER_beginFrame()
{
    // While the video plays the window is neither selected nor cleared, so a frame begun then
    // keeps what is already there.
    if (!FESCR_fevideo_isPlaying()) {
        KARVEN_window(2);
        KARVEN_clearwindow();
    }
    FM_setTarget(FM_TARGET_DRIVER);
    KARVEN_setstate(KARVEN_STATE_FILTER, 1);
}

void FER_endFrame()
{
    // The flush comes before the window is left and the page is flipped, so the frame's drawing is
    // complete when it is shown.
    KARVEN_flushwindow();
    KARVEN_window(0);
    KARVEN_pageflip();
    KARVEN_setstate(KARVEN_STATE_FILTER, 1);
    WINDOW_release();
}

// ---------------------------------------------------------------- rectangles

void FER_drawQuad(float x, float y, float w, float h, TextureRec *texture, const uint32_t quadColours[4],
                  const float uv[8])
{
    // The order is top-left, bottom-left, bottom-right, top-right. The colours and the u, v pairs
    // are read in the same order, so callers have to arrange theirs to match.
    static const float corner[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    ClipVertex v[4];
    float z, rhw;
    depthOfMode(&z, &rhw);
    for (int i = 0; i < 4; i++) {
        v[i] = ClipVertex{};
        v[i].x = x + corner[i][0] * w;
        v[i].y = y + corner[i][1] * h;
        v[i].z = z;
        v[i].rhw = rhw;
        v[i].colour = quadColours ? quadColours[i] : 0xFFFFFFFFu;
        v[i].u = uv ? uv[2 * i] : 0.0f;
        v[i].v = uv ? uv[2 * i + 1] : 0.0f;
    }
    // Set on every call, so a quad does not depend on the state left by earlier drawing.
    KARVEN_setstate(KARVEN_STATE_BLEND, 2);
    KARVEN_setstate(KARVEN_STATE_ALPHAOP, 0);
    KARVEN_setstate(KARVEN_STATE_CULL, 0);
    DTEX_settexture(texture);
    CLIP_drawquad(&v[0], &v[1], &v[2], &v[3]);
}

void FER_fillRect(float x, float y, float w, float h, uint32_t tl, uint32_t tr, uint32_t br, uint32_t bl)
{
    const uint32_t c[4] = {tl, bl, br, tr}; // in the quad's corner order
    FER_drawQuad(originX + x, originY + y, w, h, nullptr, c, nullptr);
}

// Both end coordinates belong to the frame, hence the + 1: x1 = 10 and x2 = 19 give a top row 10
// pixels wide, with the right column at 19. The strips overlap in the corner pixels.
void FER_drawFrame(float x1, float y1, float x2, float y2, uint32_t colour)
{
    const uint32_t c[4] = {colour, colour, colour, colour};
    const float l = originX + x1, t = originY + y1, r = originX + x2, b = originY + y2;
    FER_drawQuad(l, t, r + 1 - l, 1, nullptr, c, nullptr); // top row
    FER_drawQuad(r, t, 1, b + 1 - t, nullptr, c, nullptr); // right column
    FER_drawQuad(l, b, r + 1 - l, 1, nullptr, c, nullptr); // bottom row
    FER_drawQuad(l, t, 1, b + 1 - t, nullptr, c, nullptr); // left column
}

void FER_fillRoundBox(int mask, float x, float y, float w, float h, const uint32_t *boxColours)
{
    if (!boxColours)
        return;
    const float fade = state ? state->fade : 1.0f;
    // Only the first colour is used, and only its alpha is faded: 0x80 at a fade of 0.5 becomes
    // 0x40.
    const uint32_t alpha = (uint32_t)std::lround((float)(boxColours[0] >> 24) * fade) & 0xFF;
    const uint32_t colour = (boxColours[0] & 0xFFFFFFu) | (alpha << 24);
    PRIM_fillRoundBox(mask, roundToInt(originX + x), roundToInt(originY + y), roundToInt(w), roundToInt(h), colour);
}

void FER_roundBoxPointsA(int mask, float x, float y, float w, float h, const uint32_t *boxColours)
{
    PRIM_roundBoxPointsA(mask, roundToInt(originX + x), roundToInt(originY + y), roundToInt(w), roundToInt(h),
                         boxColours);
}

void FER_roundBoxPointsB(int mask, float x, float y, float w, float h, const uint32_t *boxColours)
{
    PRIM_roundBoxPointsB(mask, roundToInt(originX + x), roundToInt(originY + y), roundToInt(w), roundToInt(h),
                         boxColours);
}

void FER_drawGradientRect(float x, float y, float w, float h, const uint32_t corners[4])
{
    if (!corners)
        return;
    // Truncates where the round boxes round: 10.7 starts at pixel 10 here and at 11 there.
    PRIM_gradientRect((int)(originX + x), (int)(originY + y), (int)w, (int)h, corners[0], corners[1], corners[2],
                      corners[3]);
}

// ---------------------------------------------------------------- shapes

namespace {

// The texture slot of a shape-table row: page set the row's file name,
// texture the shape id (trailing blanks cut). Kept in the row once found;
// a row without one looks again next time.
TexSlot *shapeSlot(FEShapeEntry *row)
{
    // An id of 0 is never looked up; FER_drawShape gives such a row its own meaning.
    if (!row->slot && row->id) {
        char name[5];
        FEUTIL_idToStr(row->id, name);
        // Works back from the fourth character and stops at the first that is neither blank nor
        // zero, so "ab" with two blanks is looked up as "ab".
        for (int n = 3; n >= 0 && (name[n] == ' ' || name[n] == 0); n--)
            name[n] = 0;
        row->slot = TEXPAGE_findSlot(row->name, name);
    }
    return row->slot;
}

} // namespace

void FER_drawShapeQuad(FEShapeEntry *row, float x, float y, float w, float h)
{
    if (!row)
        return;
    TexSlot *slot = shapeSlot(row);
    // The page size divides the texture coordinates below, so a page without one is left undrawn.
    if (!slot || !slot->page || slot->page->width <= 0 || slot->page->height <= 0)
        return;
    float z, rhw;
    depthOf(strcasecmp(row->name, "fecursor.fsh") == 0 ? 2 : drawMode, &z, &rhw);
    float U = 0, V = 0, X = 0, Y = 0;
    FM_getOffsets(&U, &V, &X, &Y);
    // Position and size are truncated separately, so the drawn size does not vary with the
    // position's fraction.
    const float left = std::trunc(x) + X, top = std::trunc(y) + Y;
    const float right = left + std::trunc(w), bottom = top + std::trunc(h);
    const float pw = (float)slot->page->width, ph = (float)slot->page->height;
    // Texels become fractions of the page: a slot at u = 64, 32 wide, on a page of 256 runs from
    // 0.25 to 0.375 when the offset is 0.
    float u0 = ((float)slot->u + U) / pw, u1 = ((float)slot->u + (float)slot->width + U) / pw;
    float v0 = ((float)slot->v + V) / ph, v1 = ((float)slot->v + (float)slot->height + V) / ph;
    const uint32_t mode = state ? state->mode : 0;
    // Only the texture edges change places; the rectangle on the screen stays where it is.
    if (mode & FER_MIRROR_U)
        std::swap(u0, u1);
    if (mode & FER_MIRROR_V)
        std::swap(v0, v1);
    const float fade = state ? state->fade : 1.0f;
    // A fade of 0.5 gives 127.5, rounded to an alpha of 128.
    const uint32_t alpha = (uint32_t)std::lround(fade * 255.0f) & 0xFF;
    const uint32_t colour = alpha << 24 | 0xFFFFFFu;
    const float corner[4][4] = {{left, top, u0, v0}, {left, bottom, u0, v1}, {right, bottom, u1, v1}, {right, top, u1, v0}};
    ClipVertex v[4];
    for (int i = 0; i < 4; i++) {
        v[i] = ClipVertex{};
        v[i].x = corner[i][0];
        v[i].y = corner[i][1];
        v[i].z = z;
        v[i].rhw = rhw;
        v[i].colour = colour;
        v[i].u = corner[i][2];
        v[i].v = corner[i][3];
    }
    TEXPAGE_selectSlot(slot);
    CLIP_drawquad(&v[0], &v[1], &v[2], &v[3]);
}

void FER_drawShape(FEShapeEntry *row, float x, float y, float w, float h)
{
    if (!row)
        return;
    if (row->id) {
        FER_drawShapeQuad(row, originX + x, originY + y, w, h);
        return;
    }
    // No id: the match's frozen picture, tile by tile at the tiles' own
    // places, each the row's size.
    FEShapeEntry copy = *row;
    // The copy keeps the caller's row without an id, so the next call still takes it for the
    // frozen picture. The name is the page set in which the tiles are looked up.
    std::snprintf(copy.name, sizeof copy.name, "SNAPSHOT");
    for (int i = 0; i < BER_getSnapshotTileCount(); i++) {
        const SnapshotTile *tile = BER_getSnapshotTile(i);
        if (!tile || !tile->window || !tile->slot)
            continue;
        char name[5] = {};
        std::memcpy(name, tile->name, 4);
        copy.id = FEUTIL_strToId(name);
        // shapeSlot keeps a slot once found, so without this every tile after the first would be
        // drawn with the first one's texture.
        copy.slot = nullptr;
        FER_drawShapeQuad(&copy, (float)tile->x, (float)tile->y, (float)row->width, (float)row->height);
    }
}

void FER_beginShapeTextures() { TEXPAGE_beginUpdate(); }

void FER_uploadShapeTextures(FEShapeEntry *rows, int count)
{
    // A null table skips the loop but still reaches TEXPAGE_endUpdate, so the update opened by
    // FER_beginShapeTextures is closed. Rows whose slot is not found are tried again when drawn.
    for (int i = 0; rows && i < count; i++)
        if (rows[i].flags & TEXMGR_INUSE)
            shapeSlot(&rows[i]);
    TEXPAGE_createTextures();
    TEXPAGE_uploadPages();
    TEXPAGE_endUpdate();
}

const void *FER_nextShapeAttachment(const void *header)
{
    if (!header)
        return nullptr;
    // The offset counts from the record passed in, not from the start of the file, and 0 ends the
    // chain.
    const int offset = SHAPE_nextoffset(header);
    return offset ? static_cast<const uint8_t *>(header) + offset : nullptr;
}

int FER_copyPaletteAttachment(const void *attachment, void *destination, int capacity)
{
    if (!attachment || !destination)
        return 0;
    const auto *p = static_cast<const uint8_t *>(attachment);
    int entry = 0;
    // The first byte names the format, and with it the bytes per entry; any other value is no
    // palette and copies nothing.
    switch (p[0]) {
    case '"': case '$': entry = 3; break;
    case ')': case '-': entry = 2; break;
    case '*': case ',': case '.': entry = 4; break;
    default: return 0;
    }
    // The count is the low 12 bits of a little-endian word. Bytes 0x00, 0x01 mean 256 entries,
    // which at 4 bytes each need 16 + 1024 = 1040; a capacity of 1039 copies nothing. Capacity
    // bounds the destination only, so the attachment itself must be whole.
    const int n = (p[4] | p[5] << 8) & 0xFFF;
    const int bytes = 16 + n * entry;
    if (bytes > capacity)
        return 0;
    std::memcpy(destination, attachment, (size_t)bytes);
    return bytes;
}
