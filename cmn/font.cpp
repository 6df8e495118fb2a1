// Bitmap fonts: the font record and its states, glyph lookup, layout into
// quads, clipping, palettes and drawing through the installed font driver.
#include "cmn/font.h"

#include "cmn/abort.h"
#include "cmn/bytes.h"
#include "cmn/clip.h"
#include "cmn/mem.h"
#include "cmn/shape.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Turns a font blob into a FontRec and strings into textured quads. FONT_create checks the blob
// and ties the record to the installed driver; the record points into the blob, which must outlive
// it. A draw sizes the shared buffers, lets FONT_layout write four vertices per glyph, lets
// FONT_clipquads trim them and write the indices, and ends in FONT_drawquads, which refreshes the
// texture if needed and calls the driver. Meshes keep their laid-out vertices and join that path
// at the clipping step. The buffers and the last extent are shared, so each text overwrites the
// one before.
const FontDriver *installed = &FONT_swdriver;
FontRec *defaultFont = nullptr;

// The shared quad index buffer and the vertex scratch of the texts.
uint32_t *indexBuffer = nullptr;
// Counts 32-bit entries, not bytes; growBuffers compares it with four per character.
int indexEntries = 0;
ClipVertex *vertexBuffer = nullptr;
int vertexEntries = 0;

// When on, FONT_drawquads skips the driver's select for a texture that it selected last.
bool selectCache = false;
// Compared by address alone, so FONT_free clears it when that texture goes; a new texture at the
// same address is then selected properly.
const void *lastSelected = nullptr;

// Extents of the last layout.
struct Extent {
    // Rewritten by each layout, so whoever needs the figures must read them before the next text
    // is laid out.
    float left, right, top, bottom, penX, penY;
} last;

template <typename C> int textLength(const C *text)
{
    // Counts newlines, tabs and spaces too, which makes the result an upper bound on the quads a
    // layout can produce.
    int n = 0;
    while (text[n])
        n++;
    return n;
}

bool kernLess(const FontKern &a, const FontKern &b)
{
    // Sorting, the sortedness check and the binary search in FONT_kern must all share this order:
    // first by the previous character, then by the next.
    return a.previous != b.previous ? a.previous < b.previous : a.next < b.next;
}

void defaults(FontRec *f)
{
    // Flags are only added to, so the ownership bits that FONT_create has set by then survive.
    // CHANGED makes the first draw upload the texture.
    f->slant = 0.0f;
    f->xscale = f->yscale = 1.0f;
    f->textColour = 0xFFFFFFFFu;
    f->backColour = 0x00FFFFFFu;
    f->outlineColour = f->outline2Colour = 0xFF000000u;
    for (uint32_t &c : f->corners)
        c = 0xFFFFFFFFu;
    f->uoffset = f->voffset = f->xoffset = f->yoffset = 0.0f;
    f->z = 0.0f;
    f->w = 1.0f;
    f->flags |= FONT_FLAG_CHANGED;
}

bool growBuffers(int characters)
{
    // Four vertices and four indices per character; long long keeps the product from overflowing
    // before the limit is tested.
    long long needed = 4LL * characters;
    if (needed > 0x7FFFFFF)
        return false;
    if (!indexBuffer && !FONT_initbuffer(0))
        return false;
    if (indexEntries < needed) {
        // At least doubles, so slowly growing texts do not reallocate each time: from 100 entries
        // a need of 120 gives 200 and a need of 500 gives 500. Old contents are not carried over.
        int size = std::max(2 * indexEntries, static_cast<int>(needed));
        auto *grown = static_cast<uint32_t *>(MEM_alloc("FONT index buffer", size * 4, 0));
        if (!grown)
            return false;
        // Released only once the replacement exists, so a failed allocation leaves the old buffer
        // usable.
        MEM_free(indexBuffer);
        indexBuffer = grown;
        indexEntries = size;
    }
    if (vertexEntries < needed) {
        int size = std::max(2 * vertexEntries, static_cast<int>(needed));
        auto *grown = static_cast<ClipVertex *>(MEM_alloc("FONT vertices", size * static_cast<int>(sizeof(ClipVertex)), 0));
        if (!grown)
            return false;
        MEM_free(vertexBuffer);
        vertexBuffer = grown;
        vertexEntries = size;
    }
    return true;
}

template <typename C> int drawText(FontRec *font, float x, float y, const C *text)
{
    if (!font || !text || !text[0])
        return 0;
    // Sizing for every character now means that the growBuffers call in FONT_clipquads, which asks
    // for no more, cannot replace vertexBuffer while it is being clipped.
    int n = textLength(text);
    if (!growBuffers(n))
        return 0;
    int count = FONT_layout(font, vertexBuffer, x, y, text, sizeof(C) == 2);
    int quads = FONT_clipquads(font, vertexBuffer, count);
    return FONT_drawquads(font, vertexBuffer, quads);
}

template <typename C> FontMesh *makeMesh(FontRec *font, float x, float y, const C *text)
{
    // The mesh owns its vertices but only refers to the font, which must outlive it. Empty text
    // gives a mesh without vertices, not null; null means bad arguments, a text too long or no
    // memory.
    if (!font || !text)
        return nullptr;
    int n = textLength(text);
    auto *mesh = static_cast<FontMesh *>(MEM_alloc("FONT mesh", static_cast<int>(sizeof(FontMesh)), 0));
    if (!mesh)
        return nullptr;
    std::memset(mesh, 0, sizeof *mesh);
    if (n > 0) {
        // Caps the text at 2097151 characters, or 8388604 vertices, before the byte count is
        // worked out in int.
        if (n > 0x1FFFFF) {
            MEM_free(mesh);
            return nullptr;
        }
        mesh->vertices = static_cast<ClipVertex *>(MEM_alloc("FONT mesh", 4 * n * static_cast<int>(sizeof(ClipVertex)), 0));
        if (!mesh->vertices) {
            MEM_free(mesh);
            return nullptr;
        }
    }
    mesh->font = font;
    // Vertices are stored unclipped, so a mesh can later move or meet a different clip rectangle;
    // clipping waits for FONT_drawmesh.
    mesh->vertexCount = n > 0 ? FONT_layout(font, mesh->vertices, x, y, text, sizeof(C) == 2) : 0;
    // No layout ran for an empty text, so the shared extent still describes an earlier one and is
    // set to the start point here.
    if (n == 0)
        last = Extent{x, x, y, y, x, y};
    mesh->startX = mesh->x = x;
    mesh->startY = mesh->y = y;
    mesh->endX = last.penX;
    mesh->leftX = last.left;
    mesh->top = last.top;
    mesh->right = last.right;
    mesh->bottom = last.bottom;
    mesh->z = font->z;
    mesh->w = font->w;
    // Copied, so later corner colours of the font do not reach the mesh; FONT_meshcolour changes
    // these instead.
    std::memcpy(mesh->corners, font->corners, sizeof mesh->corners);
    return mesh;
}

} // namespace

// ---------------------------------------------------------------- creation

void FONT_setdriver(const FontDriver *driver) { installed = driver ? driver : &FONT_swdriver; }
const FontDriver *FONT_getdriver() { return installed; }

FontRec *FONT_create(const void *data, size_t size)
{
    const auto *b = static_cast<const uint8_t *>(data);
    // The size test comes before the header fields are read. Everything up to the first allocation
    // is checking, so those refusals have nothing to release.
    if (!b || size < FONT_HEADERSIZE || size > 0x7FFFFFFF)
        return nullptr;
    int version = bytes::getLE16(b + 8);
    int count = bytes::getLE16(b + 10);
    int codeKind = b[14] & 3;
    if (codeKind == FONT_CODE_SHIFTJIS) {
        ABORT_callback("FONT_create - Shiftjis fonts no longer supported, use Unicode\n");
        return nullptr;
    }
    // The glyph table, the kerning table and the image must lie in the blob.
    size_t recordSize = version >= FONT_VERSION ? FONT_GLYPHSIZE : FONT_OLDGLYPHSIZE;
    // In these checks the offset is compared with the size before subtracting, which would wrap
    // below zero, and division replaces a product that could overflow.
    uint32_t glyphAt = bytes::getLE32(b + 20), kernAt = bytes::getLE32(b + 24), imageAt = bytes::getLE32(b + 28);
    if (glyphAt > size || (size - glyphAt) / recordSize < static_cast<size_t>(count))
        return nullptr;
    uint32_t kernCount = 0;
    // Kerning exists only from FONT_VERSION on, and offset 0 means none. The table opens with a
    // 4-byte pair count, followed by the pairs.
    if (version >= FONT_VERSION && kernAt) {
        if (kernAt > size || size - kernAt < 4)
            return nullptr;
        kernCount = bytes::getLE32(b + kernAt);
        if (kernCount > (size - kernAt - 4) / FONT_KERNSIZE)
            return nullptr;
    }
    if (imageAt > size || size - imageAt < sizeof(ShapeHeader))
        return nullptr;
    const auto *image = reinterpret_cast<const ShapeHeader *>(b + imageAt);
    int bits = FONT_imagebits(image->type);
    int iw = image->width, ih = image->height;
    if (!bits || iw <= 0 || ih <= 0 || iw > SHAPE_MAXWIDTH || ih > SHAPE_MAXHEIGHT)
        return nullptr;
    // Bytes per row, rounded up: 13 pixels of 4 bits are 52 bits and take 7 bytes. It cannot be 0,
    // since width and depth were checked above.
    size_t pitch = (static_cast<size_t>(iw) * bits + 7) / 8;
    if ((size - imageAt - sizeof(ShapeHeader)) / pitch < static_cast<size_t>(ih))
        return nullptr;
    // Each glyph's rectangle must lie inside the image, so that layout never produces texel
    // coordinates beyond it, offsets aside.
    for (int i = 0; i < count; i++) {
        const uint8_t *g = b + glyphAt + recordSize * static_cast<size_t>(i);
        if (bytes::getLE16(g + 4) + g[2] > iw || bytes::getLE16(g + 6) + g[3] > ih)
            return nullptr;
    }
    const FontDriver *driver = installed;
    // The DTEX driver splits the image into bands and takes a limited number of them, so an image
    // needing more is refused for that driver only.
    if (driver == &FONT_dtexdriver && FONT_dtexbands(iw, ih) > FONT_MAXBANDS)
        return nullptr;

    auto *f = static_cast<FontRec *>(driver->alloc(static_cast<int>(sizeof(FontRec))));
    if (!f)
        return nullptr;
    std::memset(f, 0, sizeof *f);
    // Remembered because memory and texture must go back to the driver they came from, even after
    // another one is installed.
    f->driver = driver;
    f->ascent = b[18];
    f->descent = b[19];
    f->lineHeight = f->lineHeight2 = f->ascent + f->descent;
    f->glyphCount = count;
    f->data = f->data2 = b;
    f->image = image;
    // Older glyph records are shorter, so they are widened into an owned copy with pad set to 0;
    // the other code then sees one record layout. The minimum of one record avoids a zero-sized
    // request.
    if (version < FONT_VERSION) {
        auto *copy = static_cast<FontGlyph *>(driver->alloc(std::max(1, count) * FONT_GLYPHSIZE));
        if (!copy) {
            driver->release(f);
            return nullptr;
        }
        for (int i = 0; i < count; i++) {
            std::memcpy(&copy[i], b + glyphAt + FONT_OLDGLYPHSIZE * static_cast<size_t>(i), FONT_OLDGLYPHSIZE);
            copy[i].pad = 0;
        }
        f->glyphs = copy;
        f->flags |= FONT_FLAG_OWNGLYPHS;
    } else {
        f->glyphs = reinterpret_cast<const FontGlyph *>(b + glyphAt);
    }
    defaults(f);
    static const char probe[] = "ABCDE";
    // The first letter found replaces the header's ascent by the bottom edge of its glyph. With a
    // header ascent of 20, height 14 and yoffset 3, ascent becomes 17 and descent 3; the line
    // height keeps the header's sum.
    for (const char *c = probe; *c; c++) {
        if (const FontGlyph *g = FONT_findglyph(f, *c)) {
            int ascent = g->height + g->yoffset;
            f->descent = b[18] - ascent;
            f->ascent = ascent;
            break;
        }
    }
    if (kernCount) {
        const auto *pairs = reinterpret_cast<const FontKern *>(b + kernAt + 4);
        // Sorted pairs are used straight from the blob. Otherwise an owned copy is sorted, stably,
        // so that of duplicate pairs the first in the blob is still the one FONT_kern finds.
        if (!std::is_sorted(pairs, pairs + kernCount, kernLess)) {
            auto *copy = static_cast<FontKern *>(driver->alloc(static_cast<int>(kernCount) * FONT_KERNSIZE));
            if (!copy) {
                // FONT_FLAG_OWNKERNING is not set yet, so this releases the record and any glyph
                // copy but touches no kerning.
                FONT_free(f);
                return nullptr;
            }
            std::memcpy(copy, pairs, kernCount * FONT_KERNSIZE);
            std::stable_sort(copy, copy + kernCount, kernLess);
            pairs = copy;
            f->flags |= FONT_FLAG_OWNKERNING;
        }
        f->kerning = pairs;
        f->kernCount = static_cast<int>(kernCount);
        f->flags |= FONT_FLAG_KERN;
    }
    return f;
}

void FONT_free(FontRec *f)
{
    if (!f)
        return;
    // The record's own driver is used, not the one installed now. The record itself goes last
    // because its fields are read until then.
    const FontDriver *d = f->driver ? f->driver : installed;
    if (f->driverData) {
        if (lastSelected == f->driverData)
            lastSelected = nullptr;
        d->free(f->driverData);
    }
    // Without the flag the pointer leads into the caller's blob and must not be released; the same
    // holds for the kerning below.
    if (f->flags & FONT_FLAG_OWNGLYPHS)
        d->release(const_cast<FontGlyph *>(f->glyphs));
    if (f->flags & FONT_FLAG_OWNKERNING)
        d->release(const_cast<FontKern *>(f->kerning));
    if (f->tabs)
        d->release(f->tabs);
    d->release(f);
}

// ---------------------------------------------------------------- states

void FONT_setstate(FontRec *f, int state, uint32_t value)
{
    if (!f)
        return;
    // Only a real change marks the texture stale, so setting the same colour before every draw
    // costs no upload.
    auto colour = [f](uint32_t &slot, uint32_t v) {
        if (slot != v)
            f->flags |= FONT_FLAG_CHANGED;
        slot = v;
    };
    // Exactly 1 turns a flag on; any other value, 2 included, turns it off.
    auto flag = [f](int bit, uint32_t v) { f->flags = v == 1 ? f->flags | bit : f->flags & ~bit; };
    switch (state) {
    // Resets slant and scale only; colours, flags, offsets and line spacing stay.
    case FONT_STATE_RESET:
        f->slant = 0.0f;
        f->xscale = f->yscale = 1.0f;
        break;
    case FONT_STATE_SLANT: case FONT_STATE_XSCALE: case FONT_STATE_YSCALE: case FONT_STATE_LINESPACING:
        ABORT_callback("FONT_setstate - use FONT_setstatef for this state (%d)\n", state);
        break;
    case FONT_STATE_FLAG: flag(FONT_FLAG_STATE5, value); break;
    case FONT_STATE_CLIP: flag(FONT_FLAG_CLIP, value); break;
    case FONT_STATE_KERN: flag(FONT_FLAG_KERN, value); break;
    case FONT_STATE_TEXTCOLOUR: colour(f->textColour, value); break;
    case FONT_STATE_BACKCOLOUR: colour(f->backColour, value); break;
    case FONT_STATE_OUTLINE: colour(f->outlineColour, value); break;
    case FONT_STATE_OUTLINE2: colour(f->outline2Colour, value); break;
    // Corner colours travel in the vertices, not the palette, so CHANGED is left alone. They
    // affect texts laid out from now on.
    case FONT_STATE_CORNERS:
        for (uint32_t &c : f->corners)
            c = value;
        break;
    case FONT_STATE_TOPLEFT: case FONT_STATE_TOPRIGHT: case FONT_STATE_BOTTOMRIGHT: case FONT_STATE_BOTTOMLEFT:
        f->corners[state - FONT_STATE_TOPLEFT] = value;
        break;
    default:
        break;
    }
}

void FONT_setstatef(FontRec *f, int state, float value)
{
    if (!f)
        return;
    switch (state) {
    case FONT_STATE_SLANT: f->slant = value; break;
    case FONT_STATE_XSCALE: f->xscale = value; break;
    case FONT_STATE_YSCALE: f->yscale = value; break;
    case FONT_STATE_LINESPACING:
        // Stored unscaled because FONT_layout multiplies by yscale: 30 at a scale of 1.5 is kept
        // as 20. The result is rounded to a whole number, and a zero scale or an extreme quotient
        // leaves the spacing as it was.
        if (f->yscale != 0.0f && std::isfinite(value / f->yscale) && std::fabs(value / f->yscale) < 1e6f)
            f->lineHeight = static_cast<int>(std::lround(value / f->yscale));
        break;
    case FONT_STATE_UOFFSET: f->uoffset = value; break;
    case FONT_STATE_VOFFSET: f->voffset = value; break;
    case FONT_STATE_XOFFSET: f->xoffset = value; break;
    case FONT_STATE_YOFFSET: f->yoffset = value; break;
    case FONT_STATE_Z: f->z = value; break;
    case FONT_STATE_W: f->w = value; break;
    default: break;
    }
}

uint32_t FONT_getstate(const FontRec *f, int state)
{
    if (!f)
        return 0;
    switch (state) {
    case FONT_STATE_SLANT: case FONT_STATE_XSCALE: case FONT_STATE_YSCALE: case FONT_STATE_LINESPACING:
        ABORT_callback("FONT_getstate 0 use FONT_getstatef for this state (%d)\n", state);
        return 0;
    case FONT_STATE_FLAG: return f->flags & FONT_FLAG_STATE5 ? 1 : 0;
    case FONT_STATE_CLIP: return f->flags & FONT_FLAG_CLIP ? 1 : 0;
    case FONT_STATE_KERN: return f->flags & FONT_FLAG_KERN ? 1 : 0;
    case FONT_STATE_TEXTCOLOUR: return f->textColour;
    case FONT_STATE_BACKCOLOUR: return f->backColour;
    case FONT_STATE_OUTLINE: return f->outlineColour;
    case FONT_STATE_OUTLINE2: return f->outline2Colour;
    // Only the top left corner is reported, which stands for all four just when they were set
    // together.
    case FONT_STATE_CORNERS: return f->corners[0];
    case FONT_STATE_TOPLEFT: case FONT_STATE_TOPRIGHT: case FONT_STATE_BOTTOMRIGHT: case FONT_STATE_BOTTOMLEFT:
        return f->corners[state - FONT_STATE_TOPLEFT];
    case FONT_STATE_PALETTEKIND: {
        int flags = bytes::getLE16(f->data + 12);
        // The outline flag wins when both are set; FONT_makepalette picks its ramp by this number.
        return flags & FONT_DATA_OUTLINE ? 3 : flags & FONT_DATA_TWOTONE ? 4 : 2;
    }
    case FONT_STATE_CODEKIND: return f->data[14] & 3;
    default: return 0;
    }
}

float FONT_getstatef(const FontRec *f, int state)
{
    if (!f)
        return 0.0f;
    switch (state) {
    case FONT_STATE_SLANT: return f->slant;
    case FONT_STATE_XSCALE: return f->xscale;
    case FONT_STATE_YSCALE: return f->yscale;
    case FONT_STATE_LINESPACING: return static_cast<float>(f->lineHeight) * f->yscale;
    case FONT_STATE_UOFFSET: return f->uoffset;
    case FONT_STATE_VOFFSET: return f->voffset;
    case FONT_STATE_XOFFSET: return f->xoffset;
    case FONT_STATE_YOFFSET: return f->yoffset;
    case FONT_STATE_Z: return f->z;
    case FONT_STATE_W: return f->w;
    default: return 0.0f;
    }
}

void FONT_setclip(FontRec *f, float x, float y, float width, float height)
{
    if (!f)
        return;
    // Kept as edges: x 10 and width 100 give 10 to 110. This also switches clipping on, which
    // FONT_STATE_CLIP can undo.
    f->clipX0 = x;
    f->clipX1 = x + width;
    f->clipY0 = y;
    f->clipY1 = y + height;
    f->flags |= FONT_FLAG_CLIP;
}

void FONT_settabs(FontRec *f, int count, const float *positions)
{
    if (!f)
        return;
    const FontDriver *d = f->driver ? f->driver : installed;
    // The old list goes first, so a count of 0, a null list, a count above 4096 or a failed
    // allocation leaves the font without tab stops.
    if (f->tabs)
        d->release(f->tabs);
    f->tabs = nullptr;
    f->tabCount = 0;
    if (count <= 0 || !positions || count > 4096)
        return;
    f->tabs = static_cast<float *>(d->alloc(count * static_cast<int>(sizeof(float))));
    if (!f->tabs)
        return;
    std::memcpy(f->tabs, positions, sizeof(float) * static_cast<size_t>(count));
    f->tabCount = count;
}

int FONT_gettabs(const FontRec *f, const float **positions)
{
    // The pointer is borrowed and ends with the next FONT_settabs or FONT_free.
    if (positions)
        *positions = f ? f->tabs : nullptr;
    return f ? f->tabCount : 0;
}

int FONT_getkerning(const FontRec *f, const FontKern **pairs)
{
    if (pairs)
        *pairs = f ? f->kerning : nullptr;
    return f ? f->kernCount : 0;
}

void FONT_selectcache(int on)
{
    // With this on, FONT_drawquads relies on nothing else having changed the driver's selection
    // since its last draw. Calling again forgets the remembered texture and forces a fresh select.
    selectCache = on != 0;
    lastSelected = nullptr;
}

// ---------------------------------------------------------------- glyphs

int FONT_othercase(int c)
{
    // Covers the Latin-1 letters whose two cases lie 32 apart: 65 gives 97. The signs 215 and 247
    // sit inside those ranges but are not letters and give 0, as do 223 and 255.
    if ((c >= 65 && c <= 90) || (c >= 192 && c <= 214) || (c >= 216 && c <= 222))
        return c + 32;
    if ((c >= 97 && c <= 122) || (c >= 224 && c <= 246) || (c >= 248 && c <= 254))
        return c - 32;
    return 0;
}

namespace {
const FontGlyph *lookup(const FontRec *f, int code)
{
    // A table that runs without gaps from code 32 is hit directly: 65 is tried at index 33.
    // Otherwise the binary search takes over, which needs glyphs in ascending code order.
    int index = code - 32;
    if (index >= 0 && index < f->glyphCount && f->glyphs[index].code == code)
        return &f->glyphs[index];
    int lo = 0, hi = f->glyphCount - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int c = f->glyphs[mid].code;
        if (c == code)
            return &f->glyphs[mid];
        if (c < code)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}
} // namespace

const FontGlyph *FONT_findglyph(const FontRec *f, int code)
{
    if (!f)
        return nullptr;
    if (const FontGlyph *g = lookup(f, code))
        return g;
    // A missing letter falls back to its other case, so a font with capitals only still shows
    // lower-case text.
    int other = FONT_othercase(code);
    return other ? lookup(f, other) : nullptr;
}

int FONT_kern(const FontRec *f, int previous, int next)
{
    if (!f || !f->kerning)
        return 0;
    // The amount in the key is a filler, as kernLess ignores it. The result is in unscaled font
    // units; FONT_layout applies xscale.
    FontKern key{static_cast<uint16_t>(previous), static_cast<uint16_t>(next), 0};
    const FontKern *end = f->kerning + f->kernCount;
    const FontKern *at = std::lower_bound(f->kerning, end, key, kernLess);
    return at != end && at->previous == key.previous && at->next == key.next ? at->amount : 0;
}

// ---------------------------------------------------------------- palettes

uint32_t FONT_mix(uint32_t a, int wa, uint32_t b, int wb)
{
    int total = wa + wb;
    if (total <= 0)
        return 0;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // Each byte, alpha included, is mixed separately and rounded down: 255 at weight 3 with 0
        // at weight 1 gives 765 / 4 = 191.
        int v = (wa * static_cast<int>(a >> shift & 0xFF) + wb * static_cast<int>(b >> shift & 0xFF)) / total;
        v = std::clamp(v, 0, 255);
        out |= static_cast<uint32_t>(v) << shift;
    }
    return out;
}

void FONT_makepalette(const FontRec *f, uint32_t *p)
{
    if (!f || !p)
        return;
    uint32_t text = f->textColour, back = f->backColour, outline = f->outlineColour, second = f->outline2Colour;
    bool backShown = (back >> 24) != 0;
    switch (FONT_getstate(f, FONT_STATE_PALETTEKIND)) {
    // Outlined fonts get three ramps: entries 1 to 4 run from outline towards background, 5 to 9
    // from there to the text colour, and 10 to 13 back towards the outline. Entry 2, for example,
    // is three parts outline to one part background.
    case 3:
        p[0] = backShown ? back : 0;
        p[1] = outline;
        for (int k = 0; k < 3; k++)
            p[2 + k] = FONT_mix(outline, 3 - k, back, 1 + k);
        for (int k = 0; k < 4; k++)
            p[5 + k] = FONT_mix(back, 4 - k, text, 1 + k);
        p[9] = text;
        for (int k = 0; k < 4; k++)
            p[10 + k] = FONT_mix(text, 4 - k, outline, 1 + k);
        p[14] = p[15] = 0;
        break;
    case 4: {
        // A hidden background borrows the next colour's RGB with alpha 0, so the ramp fades out
        // without tinting the edges. Entry 0 is the base, 8 the second outline and 15 the text.
        uint32_t base = backShown ? back : (second & 0x00FFFFFFu);
        for (int i = 0; i < 8; i++)
            p[i] = FONT_mix(base, 8 - i, second, i);
        for (int j = 0; j < 8; j++)
            p[8 + j] = FONT_mix(second, 7 - j, text, j);
        break;
    }
    default: {
        // With opaque white text and a hidden background, entry 5 has alpha 255 * 5 / 15 = 85 and
        // stays white in RGB.
        uint32_t base = backShown ? back : (text & 0x00FFFFFFu);
        for (int i = 0; i < 16; i++)
            p[i] = FONT_mix(text, i, base, 15 - i);
        break;
    }
    }
}

int FONT_tupdate(FontRec *f)
{
    if (!f)
        return 0;
    const FontDriver *d = f->driver ? f->driver : installed;
    // The texture is created at first need, not in FONT_create, so a font that is only measured
    // never takes one.
    if (!f->driverData)
        f->driverData = d->create(f->image->width, f->image->height, f->image->type);
    if (!f->driverData) {
        // Failure keeps the font marked as changed, so the next draw tries again.
        f->flags |= FONT_FLAG_CHANGED;
        return 0;
    }
    uint32_t palette[16];
    FONT_makepalette(f, palette);
    const auto *texels = reinterpret_cast<const uint8_t *>(f->image) + sizeof(ShapeHeader);
    if (d->upload(f->driverData, texels, palette)) {
        f->flags &= ~FONT_FLAG_CHANGED;
        return 1;
    }
    f->flags |= FONT_FLAG_CHANGED;
    return 0;
}

// ---------------------------------------------------------------- layout

int FONT_layout(FontRec *f, ClipVertex *out, float x, float y, const void *text, int wide)
{
    // The output needs room for four vertices per character. The result counts vertices, not
    // quads, and leaves out characters that draw nothing.
    if (!f || !out || !text)
        return 0;
    const int originX = static_cast<int8_t>(f->data[16]), originY = static_cast<int8_t>(f->data[17]);
    const float sx = f->xscale, sy = f->yscale, s = f->slant;
    // The left margin, to which a newline returns and from which tab stops are measured.
    const float x0 = x + static_cast<float>(originX) * sx + f->xoffset;
    float penY = y + static_cast<float>(originY) * sy + f->yoffset;
    float pen = x0;
    const FontGlyph *space = FONT_findglyph(f, 32);
    const float spaceAdvance = space ? static_cast<float>(space->advance) : 0.0f;
    // A visible background must also fill the gaps between words, so spaces are then drawn as
    // glyphs instead of only moving the pen.
    const bool backShown = (f->backColour >> 24) != 0;
    last = Extent{pen, pen, penY, penY, pen, penY};
    auto grow = [](float px, float py) {
        last.left = std::min(last.left, px);
        last.right = std::max(last.right, px);
        last.top = std::min(last.top, py);
        last.bottom = std::max(last.bottom, py);
    };
    int n = 0, previous = 0;
    for (int i = 0;; i++) {
        // Reading bytes as unsigned keeps codes 128 to 255 positive for the glyph lookup.
        int code = wide ? static_cast<const char16_t *>(text)[i] : static_cast<const uint8_t *>(text)[i];
        if (code == 0)
            break;
        const FontGlyph *g = nullptr;
        if (code == 10) {
            pen = x0;
            penY += static_cast<float>(f->lineHeight) * sy;
        } else if (code == 9 && f->tabCount) {
            // Takes the first stop beyond the pen, so stops should ascend: with 50 and 100, a pen
            // 60 past the margin moves to 100. Past the last stop the pen stays put.
            for (int t = 0; t < f->tabCount; t++) {
                if (x0 + f->tabs[t] > pen) {
                    pen = x0 + f->tabs[t];
                    break;
                }
            }
        } else if (code < 32 || (code == 32 && !backShown)) {
            // Also reached by control characters and by tabs when no stops are set; each counts as
            // one space.
            pen += spaceAdvance * sx;
        } else {
            // A character without a glyph in either case draws nothing and does not advance the
            // pen.
            g = FONT_findglyph(f, code);
        }
        if (g) {
            if (f->flags & FONT_FLAG_KERN)
                pen += static_cast<float>(FONT_kern(f, previous, code)) * sx;
            const float top = penY + static_cast<float>(g->yoffset) * sy;
            const float h = static_cast<float>(g->height) * sy;
            // Shears the glyph about the baseline. With ascent 20, yoffset 5, height 15, slant 0.2
            // and scale 1, the top shifts by 3 and the bottom by 3 - 3 = 0.
            const float lean = (static_cast<float>(f->ascent) * sy - static_cast<float>(g->yoffset) * sy) * s;
            const float left = pen + static_cast<float>(g->xoffset) * sx + lean;
            const float width = static_cast<float>(g->width) * sx;
            // Coordinates are in texels of the font image and take no scale, which only stretches
            // the quad on screen.
            const float u0 = static_cast<float>(g->x) + f->uoffset, v0 = static_cast<float>(g->y) + f->voffset;
            const float u1 = u0 + g->width, v1 = v0 + g->height;
            // Corners run top left, top right, bottom right, bottom left, the order of the font's
            // corner colours; clipping and meshes rely on it.
            const float xs[4] = {left, left + width, left + width - s * h, left - s * h};
            const float ys[4] = {top, top, top + h, top + h};
            const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
            for (int k = 0; k < 4; k++) {
                out[n + k] = ClipVertex{xs[k], ys[k], f->z, f->w, f->corners[k], 0, us[k], vs[k]};
                grow(xs[k], ys[k]);
            }
            n += 4;
            pen += static_cast<float>(g->advance) * sx;
        }
        previous = code;
        // Runs for every character, so trailing spaces and empty lines count towards the extent
        // even though they draw nothing.
        grow(pen, penY);
    }
    last.penX = pen;
    last.penY = penY;
    return n;
}

void FONT_lastextent(float *left, float *right, float *top, float *bottom, float *penX, float *penY)
{
    if (left) *left = last.left;
    if (right) *right = last.right;
    if (top) *top = last.top;
    if (bottom) *bottom = last.bottom;
    if (penX) *penX = last.penX;
    if (penY) *penY = last.penY;
}

int FONT_clipquads(FontRec *f, ClipVertex *v, int count)
{
    int quads = count / 4;
    // The vertices are changed in place. If they are the shared scratch, it must already be large
    // enough, since growing here would free the memory that v points to.
    if (!f || !v || quads <= 0 || !growBuffers(quads))
        return 0;
    int kept = 0;
    const bool clip = (f->flags & FONT_FLAG_CLIP) != 0;
    const float cx0 = f->clipX0, cx1 = f->clipX1, cy0 = f->clipY0, cy1 = f->clipY1;
    for (int q = 0; q < quads; q++) {
        ClipVertex *c = v + 4 * q;
        if (clip) {
            float minX = c[0].x, maxX = c[0].x, minY = c[0].y, maxY = c[0].y;
            for (int k = 1; k < 4; k++) {
                minX = std::min(minX, c[k].x), maxX = std::max(maxX, c[k].x);
                minY = std::min(minY, c[k].y), maxY = std::max(maxY, c[k].y);
            }
            // A quad that merely touches an edge from outside covers no pixels and is dropped.
            if (maxX <= cx0 || minX >= cx1 || maxY <= cy0 || minY >= cy1)
                continue;
            if (minX < cx0 || maxX > cx1 || minY < cy0 || maxY > cy1) {
                // Cut to the rectangle, the texels moved in proportion.
                float dx = c[1].x - c[0].x, dy = c[3].y - c[0].y;
                // Written as negations so that NaN is rejected along with zero and negative sizes;
                // the divisions below need positive ones.
                if (!(dx > 0.0f) || !(dy > 0.0f))
                    continue;
                // Texels per pixel. If 10 texels span x 90 to 110 and the clip ends at 100, the
                // right corner moves by -10 and its u by -10 * 0.5 = -5.
                float su = (c[1].u - c[0].u) / dx, sv = (c[3].v - c[0].v) / dy;
                for (int k = 0; k < 4; k++) {
                    float nx = std::clamp(c[k].x, cx0, cx1), ny = std::clamp(c[k].y, cy0, cy1);
                    c[k].u += (nx - c[k].x) * su;
                    c[k].v += (ny - c[k].y) * sv;
                    c[k].x = nx;
                    c[k].y = ny;
                }
            }
        }
        // Indices name the original vertex positions, so dropped quads need no compaction: if quad
        // 0 is out and quad 1 stays, the first four indices are 4 to 7.
        for (int k = 0; k < 4; k++)
            indexBuffer[4 * kept + k] = static_cast<uint32_t>(4 * q + k);
        kept++;
    }
    return kept;
}

const uint32_t *FONT_indices() { return indexBuffer; }

int FONT_drawquads(FontRec *f, const ClipVertex *vertices, int quads)
{
    if (!f)
        return 0;
    // A stale or missing texture is refreshed first, and nothing is drawn if that fails. The
    // shared index buffer must still hold what FONT_clipquads wrote for these vertices.
    if (((f->flags & FONT_FLAG_CHANGED) || !f->driverData) && !FONT_tupdate(f))
        return 0;
    const FontDriver *d = f->driver ? f->driver : installed;
    if (!selectCache || lastSelected != f->driverData) {
        d->select(f->driverData);
        lastSelected = f->driverData;
    }
    return d->draw(quads, vertices, indexBuffer);
}

int FONT_drawtext8(FontRec *f, float x, float y, const char *text) { return drawText(f, x, y, text); }
int FONT_drawtext16(FontRec *f, float x, float y, const char16_t *text) { return drawText(f, x, y, text); }

int FONT_drawformatted(FontRec *f, float x, float y, const char *format, ...)
{
    // Longer results are cut to fit, terminator included. A null format leaves the text empty, so
    // nothing is drawn.
    char text[FONT_FORMATBYTES] = "";
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
    }
    return FONT_drawtext8(f, x, y, text);
}

// ---------------------------------------------------------------- meshes

FontMesh *FONT_makemesh(FontRec *f, float x, float y, const char *text) { return makeMesh(f, x, y, text); }
FontMesh *FONT_makemesh16(FontRec *f, float x, float y, const char16_t *text) { return makeMesh(f, x, y, text); }

int FONT_drawmesh(FontMesh *m)
{
    if (!m) {
        ABORT_callback("FONT_drawmesh - NULL mesh\n");
        return 0;
    }
    if (m->changes & FONTMESH_MOVED) {
        // Measured from where the vertices stand now, not from the first position: from 10 to 25
        // shifts by 15, and updating startX afterwards keeps the next draw from shifting again.
        float dx = m->x - m->startX, dy = m->y - m->startY;
        for (int i = 0; i < m->vertexCount; i++) {
            m->vertices[i].x += dx;
            m->vertices[i].y += dy;
        }
        m->endX += dx, m->leftX += dx, m->right += dx;
        m->top += dy, m->bottom += dy;
        m->startX = m->x;
        m->startY = m->y;
    }
    for (int i = 0; i < m->vertexCount; i++) {
        // Each glyph has four consecutive vertices in corner order, so the low two bits of the
        // index pick the corner.
        if (m->changes & FONTMESH_COLOURS)
            m->vertices[i].colour = m->corners[i & 3];
        if (m->changes & FONTMESH_DEPTH) {
            m->vertices[i].z = m->z;
            m->vertices[i].rhw = m->w;
        }
    }
    m->changes = 0;
    // Pending changes have been applied by now even if nothing gets drawn. The scratch must have
    // its final size before the copy.
    if (m->vertexCount == 0 || !growBuffers(m->vertexCount / 4))
        return 0;
    // Clipping works on a copy, because cutting the stored vertices would lose the trimmed parts
    // for good once the mesh moves.
    std::memcpy(vertexBuffer, m->vertices, sizeof(ClipVertex) * static_cast<size_t>(m->vertexCount));
    int quads = FONT_clipquads(m->font, vertexBuffer, m->vertexCount);
    return FONT_drawquads(m->font, vertexBuffer, quads);
}

void FONT_freemesh(FontMesh *m)
{
    if (!m) {
        ABORT_callback("FONT_freemesh - NULL mesh\n");
        return;
    }
    MEM_free(m->vertices);
    MEM_free(m);
}

void FONT_meshmove(FontMesh *m, float x, float y)
{
    if (!m)
        return;
    // An absolute position, applied at the next FONT_drawmesh; of several moves before that, only
    // the last counts.
    m->x = x;
    m->y = y;
    m->changes |= FONTMESH_MOVED;
}

void FONT_meshcolour(FontMesh *m, int state, uint32_t colour)
{
    if (!m)
        return;
    if (state == FONT_STATE_CORNERS) {
        for (uint32_t &c : m->corners)
            c = colour;
    } else if (state >= FONT_STATE_TOPLEFT && state <= FONT_STATE_BOTTOMLEFT) {
        m->corners[state - FONT_STATE_TOPLEFT] = colour;
    } else {
        // Other states leave the mesh unmarked, so the next draw rewrites no colours.
        return;
    }
    m->changes |= FONTMESH_COLOURS;
}

void FONT_meshdepth(FontMesh *m, int state, float value)
{
    if (!m || (state != FONT_STATE_Z && state != FONT_STATE_W))
        return;
    (state == FONT_STATE_Z ? m->z : m->w) = value;
    m->changes |= FONTMESH_DEPTH;
}

void FONT_meshextent(const FontMesh *m, float *left, float *top, float *width, float *height)
{
    if (!m)
        return;
    // Relative to startX, not x: the extents and startX shift together in FONT_drawmesh, so a move
    // still pending does not distort the result.
    if (left) *left = m->leftX - m->startX;
    if (top) *top = m->top - m->startY;
    if (width) *width = m->right - m->leftX;
    if (height) *height = m->bottom - m->top;
}

void FONT_measuretext16(FontRec *f, const char16_t *text, float *left, float *top, float *width, float *height)
{
    // Laying out at the origin in a temporary mesh needs no texture or driver draw. A null text
    // measures as empty, and a failed mesh reports zeros.
    FontMesh *m = makeMesh(f, 0.0f, 0.0f, text ? text : u"");
    float l = 0, t = 0, w = 0, h = 0;
    if (m) {
        FONT_meshextent(m, &l, &t, &w, &h);
        FONT_freemesh(m);
    }
    if (left) *left = l;
    if (top) *top = t;
    if (width) *width = w;
    if (height) *height = h;
}

// ---------------------------------------------------------------- buffers

int FONT_initbuffer(int entries)
{
    if (entries <= 0)
        entries = FONT_BUFFERDEFAULT;
    if (entries > 0x7FFFFFF)
        return 0;
    auto *b = static_cast<uint32_t *>(MEM_alloc("FONT index buffer", entries * 4, 0));
    if (!b)
        return 0;
    // Replaces the index buffer without keeping its contents, so this must not run between
    // FONT_clipquads and the draw.
    MEM_free(indexBuffer);
    indexBuffer = b;
    indexEntries = entries;
    return 1;
}

void FONT_freebuffer()
{
    MEM_free(indexBuffer);
    MEM_free(vertexBuffer);
    indexBuffer = nullptr;
    vertexBuffer = nullptr;
    // Zero sizes make growBuffers allocate afresh for the next text.
    indexEntries = vertexEntries = 0;
}

int FONT_buffersize() { return indexEntries; }

FontRec *FONT_default()
{
    // Built for the driver installed at the first call and kept when the driver changes later;
    // after a failure the next call tries again.
    if (!defaultFont)
        defaultFont = FONT_create(FONT_builtindata, FONT_builtinsize);
    return defaultFont;
}

void FONT_purgedefault()
{
    FONT_free(defaultFont);
    defaultFont = nullptr;
    FONT_freebuffer();
}
