// Texture pages and slots: the records, the .tpl reader, quotas, placing
// images and drawing them into the pages' system copies.
#include "cmn/texpage.h"

#include "cmn/blit.h"
#include "cmn/depthconv.h"
#include "cmn/dtex.h"
#include "cmn/mem.h"
#include "cmn/palette.h"
#include "cmn/print.h"
#include "cmn/shape.h"
#include "cmn/window.h"
#include "render/ber.h"
#include "scene3d/rlib.h"
#include "shell/display.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

bool initialised = false;
// The two arrays own the records and the lists only link them, so every TexPage and TexSlot
// pointer handed out dies with TEXPAGE_purge. A record is on either its free list or its used
// list, and both lists run through the same next field.
TexPage *pageArray = nullptr;
TexSlot *slotArray = nullptr;
TexPage *freePages = nullptr, *usedPages = nullptr;
TexSlot *freeSlots = nullptr, *usedSlots = nullptr;
// Set whenever textures are unloaded from video memory here, and cleared by TEXPAGE_endUpdate,
// which reloads only when it is set.
bool loadDue = false;

// counts is indexed by hardware class, then by tier. The three tier values are running totals, not
// separate amounts; TEXPAGE_setQuotas turns them into differences.
struct QuotaRow {
    int format, size, clut;
    int counts[2][3];
};
const QuotaRow kQuotaRows[7] = {
    {TEXTURE_INDEX_8, 256, 4, {{2, 3, 3}, {1, 1, 1}}},   {TEXTURE_RGB_565, 64, 0, {{1, 1, 1}, {1, 1, 1}}},
    {TEXTURE_RGB_565, 128, 0, {{4, 5, 6}, {1, 1, 1}}},   {TEXTURE_RGB_565, 256, 0, {{12, 15, 18}, {1, 1, 1}}},
    {TEXTURE_ARGB_4444, 64, 0, {{1, 1, 1}, {1, 1, 1}}},  {TEXTURE_ARGB_4444, 128, 0, {{4, 12, 18}, {1, 1, 1}}},
    {TEXTURE_ARGB_4444, 256, 0, {{5, 9, 12}, {1, 1, 1}}},
};

// Copies at most 15 characters, saying so when a value is cut.
void copyName(char *out, const char *in, size_t length)
{
    // out must hold TEXPAGE_NAMESIZE bytes. The input is measured by length and needs no
    // terminating zero, since the .tpl reader passes words from the middle of the text. A name of
    // 20 characters keeps its first 15, and lookups then see only the cut form.
    if (length >= TEXPAGE_NAMESIZE) {
        PRINT_print(PRINT_GRAPHICS, "TEXPAGE - name cut to %d characters\n", TEXPAGE_NAMESIZE - 1);
        length = TEXPAGE_NAMESIZE - 1;
    }
    std::memcpy(out, in, length);
    out[length] = 0;
}

// Moves the first free record to the tail of the used list. Appending keeps the used list in the
// order of taking, which decides which of several slots with the same name a lookup finds first.
template <typename T> T *take(T *&freeList, T *&usedList)
{
    T *r = freeList;
    if (!r)
        return nullptr;
    freeList = r->next;
    // Clearing also zeroes next, so the record ends the used list once it is linked in. The free
    // list must therefore have been advanced before this.
    std::memset(r, 0, sizeof *r);
    T **tail = &usedList;
    while (*tail)
        tail = &(*tail)->next;
    *tail = r;
    return r;
}

// Unlinks r from the used list, clears it and puts it at the front of the free list. The push
// happens whether or not the search met r, so r must be a used record: giving back a free one
// would make the free list loop.
template <typename T> void give(T *r, T *&freeList, T *&usedList)
{
    for (T **p = &usedList; *p; p = &(*p)->next) {
        if (*p == r) {
            *p = r->next;
            break;
        }
    }
    std::memset(r, 0, sizeof *r);
    r->next = freeList;
    freeList = r;
}

// Takes a page with the defaults of a .tpl page, 256 x 256 and ARGB_4444, which later lines of the
// list may override. Null when the records have run out.
TexPage *newPage(const char *name, const char *layout)
{
    TexPage *p = take(freePages, usedPages);
    if (!p)
        return nullptr;
    p->width = p->height = 256;
    p->type = TEXTURE_ARGB_4444;
    copyName(p->name, name, std::strlen(name));
    copyName(p->layout, layout, std::strlen(layout));
    return p;
}

// The words of a .tpl text: the first word of each line.
struct Reader {
    const char *at, *end;
    // The next line's first word (empty for a blank line); false at the end.
    bool next(const char *&word, size_t &length)
    {
        // The text is bounded by end and needs no terminating zero; a last line without a newline
        // is still returned.
        if (at >= end)
            return false;
        const char *line = at;
        const char *eol = static_cast<const char *>(std::memchr(line, '\n', static_cast<size_t>(end - line)));
        at = eol ? eol + 1 : end;
        const char *stop = eol ? eol : end;
        while (line < stop && (*line == ' ' || *line == '\t' || *line == '\r'))
            line++;
        // The word points into the text and is not terminated, so callers must use length.
        // Whatever follows the first word on a line is dropped, which is why a closing brace
        // counts only at the start of its line.
        word = line;
        while (line < stop && *line != ' ' && *line != '\t' && *line != '\r')
            line++;
        length = static_cast<size_t>(line - word);
        return true;
    }
};

bool startsWith(const char *word, size_t length, const char *key)
{
    // The length test comes first so that the comparison stays within the word. This is a prefix
    // match: "};" also counts as "}".
    size_t n = std::strlen(key);
    return length >= n && std::strncmp(word, key, n) == 0;
}

// The value after key, which must already have matched through startsWith, or length - n would
// wrap around. The digits are copied because the word has no terminator for atoi to stop at; a
// value without digits gives 0.
int number(const char *word, size_t length, const char *key)
{
    char text[32] = {};
    size_t n = std::strlen(key);
    size_t k = length - n < sizeof text - 1 ? length - n : sizeof text - 1;
    std::memcpy(text, word + n, k);
    return std::atoi(text);
}

int typeWord(const char *value, size_t length)
{
    static const struct {
        const char *word;
        int type;
    } words[] = {{"ARGB_4444", TEXTURE_ARGB_4444}, {"ARGB_1555", TEXTURE_ARGB_1555}, {"ARGB_8888", TEXTURE_ARGB_8888},
                 {"INDEX_8", TEXTURE_INDEX_8},     {"RGB_565", TEXTURE_RGB_565}};
    for (const auto &w : words)
        if (startsWith(value, length, w.word))
            return w.type;
    // An unknown format word falls back to the same type a new page starts with.
    return TEXTURE_ARGB_4444;
}

void gradePalette(uint8_t *palette)
{
    // The top bit of the palette's first two bytes marks it as graded. A palette is drawn again
    // whenever its slot is redrawn, and without the mark its colours would be graded a second
    // time.
    if (!palette || (palette[0] | palette[1] << 8) & 0x8000)
        return;
    uint8_t *e = palette + 16;
    for (int i = 0; i < 256; i++) {
        uint32_t c = BER_gradeColour(0xFF000000u | e[3 * i] << 16 | e[3 * i + 1] << 8 | e[3 * i + 2]);
        e[3 * i] = static_cast<uint8_t>(c >> 16), e[3 * i + 1] = static_cast<uint8_t>(c >> 8),
                  e[3 * i + 2] = static_cast<uint8_t>(c);
    }
    palette[1] |= 0x80;
}

// Draws one image of a slot into the current window, which TEXPAGE_uploadPages has made from the
// page's system copy. Apart from the grading, which stays in the caller's shape and palette, the
// changes made for drawing are undone at the end.
void drawImage(const TexPage *page, const TexSlot *slot, int index)
{
    const TexImage &im = slot->image[index];
    ShapeHeader *shape = im.shape;
    if (!shape)
        return;
    uint32_t savedPalette[256];
    uint8_t savedChain[3];
    bool withPalette = im.palette != nullptr;
    if (withPalette) {
        // The given palette stands in for the shape's own while it is drawn.
        std::memcpy(savedChain, shape->next, 3);
        // The three link bytes are cleared so that the shape's own attached palette is not found,
        // and they are put back after drawing.
        std::memset(shape->next, 0, 3);
        if (BER_getGrade())
            gradePalette(const_cast<uint8_t *>(im.palette));
        PALETTE_get(0, 256, savedPalette);
        if (im.palette[0] == '*') {
            uint32_t entries[256];
            // Palettes of type '*' hold 32-bit entries. They are copied to a local array because
            // the record is only a byte pointer and may not be aligned for uint32_t.
            std::memcpy(entries, im.palette + 16, sizeof entries);
            PALETTE_set(0, 256, entries);
        } else {
            PALETTE_setrgb24(0, 256, im.palette + 16);
        }
    }
    if (BER_getGrade())
        TEXPAGE_gradeShape(shape);
    int x = slot->u + im.x, y = slot->v + im.y;
    // A page with mip levels is filled by copying texels straight into the texture buffer, without
    // the window. Nothing is converted on this path, so an image of another type than the buffer
    // is not drawn.
    if (page->mips) {
        DTEX_buffer b;
        if (DTEX_getbuffer(page->texture, &b) && b.shape->type == shape->type)
            std::memcpy(b.texels, SHAPE_pixels(shape),
                        static_cast<size_t>(SHAPE_pitch(shape)) * static_cast<size_t>(shape->height));
    } else if (im.width == shape->width && im.height == shape->height) {
        // Image 0 is the opaque ground and image 1 goes over it with transparency. Scaling is used
        // only when the size worked out by TEXPAGE_setSlotImage differs from the shape's own.
        if (index == 0)
            SHAPE_blitopaque(shape, x, y);
        else
            SHAPE_blittrans(shape, x, y);
    } else if (index == 0) {
        SHAPE_scaleopaque(shape, x, y, im.width, im.height);
    } else {
        SHAPE_scaletrans(shape, x, y, im.width, im.height);
    }
    if (withPalette) {
        std::memcpy(shape->next, savedChain, 3);
        PALETTE_set(0, 256, savedPalette);
    }
}

} // namespace

// Hands the texture manager its quota for each size and format. Rows are first put through
// DTEX_chooseformat, and those that end up with the same format, palette and size are added
// together, so one real format gets one set of quotas covering all its requests.
void TEXPAGE_setQuotas()
{
    HardwareInfo *hw = GAME_getHardwareInfo();
    int cls = hw && hw->textureKB > 4095 ? 1 : 0;
    struct Merged {
        int format, clut, size, request, requestClut;
        int counts[3];
    } merged[7];
    int n = 0;
    for (const QuotaRow &row : kQuotaRows) {
        int f = row.format, c = row.clut;
        DTEX_chooseformat(&f, &c);
        int i = 0;
        while (i < n && !(merged[i].format == f && merged[i].clut == c && merged[i].size == row.size))
            i++;
        // The first row of a group also supplies the requested format passed to DTEX_setquota.
        // Seven entries suffice, since there is at most one group for each row.
        if (i == n)
            merged[n++] = Merged{f, c, row.size, row.format, row.clut, {0, 0, 0}};
        for (int k = 0; k < 3; k++)
            merged[i].counts[k] += row.counts[cls][k];
    }
    for (int i = 0; i < n; i++) {
        const Merged &m = merged[i];
        // Turns running totals into the amount each tier adds, with one taken off the first. A row
        // with 5, 9, 12 that merges with no other gives 4, 4, 3; a row with 1, 1, 1 gives 0, 0, 0.
        int quota[3] = {m.counts[0] - 1, m.counts[1] - m.counts[0], m.counts[2] - m.counts[1]};
        for (int tier = 0; tier < 3; tier++)
            DTEX_setquota(tier, quota[tier], m.size, m.size, m.request, m.requestClut, 0);
    }
}

void TEXPAGE_init(int pages, int slots)
{
    if (initialised || pages <= 0 || slots <= 0)
        return;
    TEXPAGE_setQuotas();
    pageArray = static_cast<TexPage *>(MEM_alloc("TMPages", pages * static_cast<int>(sizeof(TexPage)), 0));
    slotArray = static_cast<TexSlot *>(MEM_alloc("TMSlots", slots * static_cast<int>(sizeof(TexSlot)), 0));
    // If either array is missing both are dropped and initialised stays false, so the other calls
    // keep refusing and a later TEXPAGE_init can try again.
    if (!pageArray || !slotArray) {
        MEM_free(pageArray);
        MEM_free(slotArray);
        pageArray = nullptr;
        slotArray = nullptr;
        return;
    }
    std::memset(pageArray, 0, sizeof(TexPage) * static_cast<size_t>(pages));
    std::memset(slotArray, 0, sizeof(TexSlot) * static_cast<size_t>(slots));
    freePages = usedPages = nullptr;
    freeSlots = usedSlots = nullptr;
    // Pushing from the last record to the first leaves the free list in array order, so the first
    // record taken is number 0.
    for (int i = pages; i-- > 0;) {
        pageArray[i].next = freePages;
        freePages = &pageArray[i];
    }
    for (int i = slots; i-- > 0;) {
        slotArray[i].next = freeSlots;
        freeSlots = &slotArray[i];
    }
    loadDue = false;
    initialised = true;
}

void TEXPAGE_purge()
{
    if (!initialised)
        return;
    // Resets the whole texture manager, not just the textures of these pages. Afterwards
    // TEXPAGE_init may be called again, with other counts if wanted.
    DTEX_reset();
    MEM_free(pageArray);
    MEM_free(slotArray);
    pageArray = nullptr;
    slotArray = nullptr;
    freePages = usedPages = nullptr;
    freeSlots = usedSlots = nullptr;
    initialised = false;
}

// The parser's state is just the two pointers: with slot set a line belongs to that slot, with
// only page set to that page, and with neither it is top level. Lines matching no key, such as a
// lone "{", are skipped. Pages are added to those already in use, so several lists can be read one
// after another.
int TEXPAGE_parsePages(const char *text, int size, int halfSize)
{
    if (!text || size <= 0 || !initialised)
        return 0;
    Reader r{text, text + size};
    const char *w;
    size_t n;
    int pages = 0;
    TexPage *page = nullptr;
    TexSlot *slot = nullptr;
    while (r.next(w, n)) {
        if (!n)
            continue;
        if (slot) {
            if (startsWith(w, n, "}")) {
                // Halving waits for the closing brace, when all fields have been read, so their
                // order in the list doesn't matter. A slot 128 wide at UOFFSET 64 becomes 64 wide
                // at 32. The page is halved in the same way, which keeps its slots in proportion.
                if (halfSize) {
                    slot->width /= 2, slot->height /= 2, slot->u /= 2, slot->v /= 2;
                }
                slot = nullptr;
            } else if (startsWith(w, n, "FILE=")) {
                copyName(slot->set, w + 5, n - 5);
            } else if (startsWith(w, n, "NAME=")) {
                copyName(slot->name, w + 5, n - 5);
            } else if (startsWith(w, n, "WIDTH=")) {
                slot->width = number(w, n, "WIDTH=");
            } else if (startsWith(w, n, "HEIGHT=")) {
                slot->height = number(w, n, "HEIGHT=");
            } else if (startsWith(w, n, "UOFFSET=")) {
                slot->u = number(w, n, "UOFFSET=");
            } else if (startsWith(w, n, "VOFFSET=")) {
                slot->v = number(w, n, "VOFFSET=");
            }
            continue;
        }
        if (page) {
            if (startsWith(w, n, "}")) {
                if (halfSize) {
                    page->flags |= TEXPAGE_HALFSIZE;
                    page->width /= 2, page->height /= 2;
                }
                page = nullptr;
            } else if (startsWith(w, n, "TSLOT")) {
                slot = take(freeSlots, usedSlots);
                // Running out ends the read but undoes nothing: the pages and slots read so far
                // stay in use, and the page being read is already in the count.
                if (!slot) {
                    PRINT_print(PRINT_GRAPHICS, "TEXPAGE_parsePages - out of slot records\n");
                    return pages;
                }
                slot->page = page;
                // Replaced by a FILE= line; slots without one stay in the set that
                // TEXPAGE_assignShapes and TEXPAGE_bindModel search.
                std::strcpy(slot->set, "DEFAULT");
            } else if (startsWith(w, n, "LAYOUT=")) {
                copyName(page->layout, w + 7, n - 7);
            } else if (startsWith(w, n, "NAME=")) {
                copyName(page->name, w + 5, n - 5);
            } else if (startsWith(w, n, "WIDTH=")) {
                page->width = number(w, n, "WIDTH=");
            } else if (startsWith(w, n, "HEIGHT=")) {
                page->height = number(w, n, "HEIGHT=");
            } else if (startsWith(w, n, "MIPMAPS=")) {
                page->mips = number(w, n, "MIPMAPS=");
            } else if (startsWith(w, n, "TYPE=")) {
                page->type = typeWord(w + 5, n - 5);
            }
            continue;
        }
        if (startsWith(w, n, "TPAGE")) {
            page = newPage("", "DEFAULT");
            if (!page) {
                PRINT_print(PRINT_GRAPHICS, "TEXPAGE_parsePages - out of page records\n");
                return pages;
            }
            // Marks the page as needing a texture, since TEXPAGE_createTextures passes over pages
            // without this flag.
            page->flags |= TEXPAGE_CHANGED;
            pages++;
        } else if (startsWith(w, n, "}")) {
            // A closing brace outside any page ends the list, and any text after it is ignored.
            break;
        }
    }
    return pages;
}

// Makes an RGB_565 page with a single slot covering all of it; the slot's position stays 0, 0 from
// the cleared record. The slot isn't marked in use, so TEXPAGE_reserveSlot can still hand it out.
TexSlot *TEXPAGE_addPageSlot(const char *set, const char *name, int width, int height)
{
    if (!initialised || !set || !name)
        return nullptr;
    TexPage *page = newPage(name, "");
    if (!page)
        return nullptr;
    TexSlot *slot = take(freeSlots, usedSlots);
    if (!slot) {
        // Without a slot the page would be unreachable by name, so its record goes back.
        give(page, freePages, usedPages);
        return nullptr;
    }
    page->type = TEXTURE_RGB_565;
    page->width = width;
    page->height = height;
    page->flags |= TEXPAGE_CHANGED;
    slot->page = page;
    slot->width = width;
    slot->height = height;
    copyName(slot->set, set, std::strlen(set));
    copyName(slot->name, name, std::strlen(name));
    return slot;
}

// Returns the first match in order of taking, whether or not the slot is reserved.
TexSlot *TEXPAGE_findSlot(const char *set, const char *name)
{
    for (TexSlot *s = usedSlots; s && set && name; s = s->next)
        if (!strcasecmp(s->set, set) && !strcasecmp(s->name, name))
            return s;
    return nullptr;
}

// Skipping slots in use means that several slots with the same set and name are handed out one by
// one, in order of taking. The slot stays reserved until its record is given back and cleared.
TexSlot *TEXPAGE_reserveSlot(const char *set, const char *name)
{
    for (TexSlot *s = usedSlots; s && set && name; s = s->next) {
        if (!(s->flags & TEXSLOT_INUSE) && !std::strcmp(s->set, set) && !std::strcmp(s->name, name)) {
            s->flags |= TEXSLOT_INUSE;
            return s;
        }
    }
    return nullptr;
}

// Frees all pages of a layout with their slots and textures. It begins an update, so the caller
// must follow with TEXPAGE_endUpdate to get the remaining textures loaded again.
void TEXPAGE_releaseSet(const char *layout)
{
    if (!layout)
        return;
    TEXPAGE_beginUpdate();
    // Slots go before pages, because the test reads the layout through the slot's page and giving
    // back a page clears it. The next pointer is saved first since give reuses that field for the
    // free list.
    for (TexSlot *s = usedSlots, *next; s; s = next) {
        next = s->next;
        if (s->page && !strcasecmp(s->page->layout, layout))
            give(s, freeSlots, usedSlots);
    }
    for (TexPage *p = usedPages, *next; p; p = next) {
        next = p->next;
        if (!strcasecmp(p->layout, layout)) {
            DTEX_free(p->texture);
            give(p, freePages, usedPages);
        }
    }
}

// Only the pointers are kept, so shape and palette must stay valid and writable for as long as the
// slot may be redrawn: a redraw draws both images, even when only one was changed.
TexPage *TEXPAGE_setSlotImage(TexSlot *slot, int image, ShapeHeader *shape, const uint8_t *palette, int x, int y,
                              int width, int height)
{
    if (!slot || image < 0 || image > 1)
        return nullptr;
    TexImage &im = slot->image[image];
    im.shape = shape;
    im.palette = palette;
    // If either size is 0, both are taken from the shape.
    if (shape && (width == 0 || height == 0)) {
        width = shape->width;
        height = shape->height;
    }
    // Both images are scaled by the ratio of the slot to image 0, so image 0 should be set first.
    // Setting it later doesn't rescale an image 1 already placed.
    const ShapeHeader *base = slot->image[0].shape ? slot->image[0].shape : shape;
    if (!base || base->width <= 0 || base->height <= 0) {
        if (shape)
            PRINT_print(PRINT_GRAPHICS, "TEXPAGE_setSlotImage - a shape without size is refused\n");
        im.shape = nullptr;
        return slot->page;
    }
    // The slot's size is what the page holds: a half-size page already
    // halved it when the list was read, so the image scales to it once and
    // fills it as on a full-size page, at half the resolution.
    im.x = static_cast<int16_t>(x * slot->width / base->width);
    // The caller gives position and size in pixels of the base image. With a slot 64 wide and a
    // base 128 wide, an image 32 wide at x 16 is placed at 8 with width 16.
    im.y = static_cast<int16_t>(y * slot->height / base->height);
    im.width = static_cast<int16_t>(width * slot->width / base->width);
    im.height = static_cast<int16_t>(height * slot->height / base->height);
    // The mip count is read when the texture is made, so images with mip levels have to be set
    // before TEXPAGE_createTextures.
    if (shape && SHAPE_mipcount(shape) && slot->page)
        slot->page->mips = SHAPE_mipcount(shape);
    if (slot->page)
        slot->page->flags |= TEXPAGE_CHANGED;
    slot->flags |= TEXSLOT_DIRTY;
    return slot->page;
}

// Makes the textures of changed pages that have none yet. CHANGED is left set because
// TEXPAGE_uploadPages needs it to find the pages to draw.
void TEXPAGE_createTextures()
{
    bool unloaded = false;
    for (TexPage *p = usedPages; p; p = p->next) {
        if (!(p->flags & TEXPAGE_CHANGED) || p->texture)
            continue;
        // Video memory is unloaded once, before the first creation, and not at all when there is
        // nothing to make. TEXPAGE_endUpdate then does the reload.
        if (!unloaded) {
            DTEX_unloadvram();
            loadDue = true;
            unloaded = true;
        }
        p->texture = DTEX_create(p->width, p->height, p->type, p->type == TEXTURE_INDEX_8 ? 4 : 0, p->mips, p->name);
    }
}

// Redraws the dirty slots of changed pages into the system copies; the textures must exist
// already. A page whose buffer or window can't be had keeps its flags and is tried again on the
// next call.
void TEXPAGE_uploadPages()
{
    WindowState saved;
    WINDOW_savestate(&saved);
    for (TexPage *p = usedPages; p; p = p->next) {
        if (!(p->flags & TEXPAGE_CHANGED) || !p->texture)
            continue;
        DTEX_buffer b;
        if (!DTEX_getbuffer(p->texture, &b))
            continue;
        WindowRec *w = WINDOW_createfromshape(b.shape, 0);
        if (!w)
            continue;
        WINDOW_set(w);
        for (TexSlot *s = usedSlots; s; s = s->next) {
            if (s->page != p || !(s->flags & TEXSLOT_DIRTY))
                continue;
            // Clipping to the slot's rectangle keeps an oversized or shifted image from drawing
            // over its neighbours on the page.
            WINDOW_setclip(s->u, s->v, s->u + s->width, s->v + s->height);
            drawImage(p, s, 0);
            drawImage(p, s, 1);
            // An indexed page takes the palette of its image 0.
            if (p->type == TEXTURE_INDEX_8 && s->image[0].shape) {
                uint32_t argb[256];
                // The palette belongs to the whole texture, so slots sharing an indexed page need
                // the same one: the last slot redrawn decides.
                DTEX_setpalette(p->texture, getclutptr(s->image[0].shape, argb));
            }
            s->flags &= ~TEXSLOT_DIRTY;
        }
        WINDOW_release();
        WINDOW_kill(w);
        DTEX_markchanged(p->texture);
        p->flags &= ~TEXPAGE_CHANGED;
    }
    WINDOW_restorestate(&saved);
}

void TEXPAGE_gradeShape(ShapeHeader *shape)
{
    // The top bit of position marks a shape as graded, so one that is drawn again or shared by
    // several slots is changed only once.
    if (!shape || (shape->position & 0x8000))
        return;
    int w = shape->width, h = shape->height;
    uint8_t *px = SHAPE_pixels(shape);
    int type = shape->type;
    // Pixels of these two types are palette indexes, so only the palette is graded. The entry
    // count is held to what the palette says it has, and a negative count becomes 0.
    if (type == 0x7A || type == 0x7B) {
        ShapePalette *pal = SHAPE_clut(shape);
        if (pal) {
            uint8_t *e = reinterpret_cast<uint8_t *>(pal) + 16;
            int count = type == 0x7A ? 16 : 256;
            if (pal->count < count)
                count = pal->count < 0 ? 0 : pal->count;
            bool wide = pal->type == '*' || pal->type == 0x2A;
            for (int i = 0; i < count; i++) {
                if (wide) {
                    uint32_t c;
                    std::memcpy(&c, e + 4 * i, 4);
                    c = BER_gradeColour(c);
                    std::memcpy(e + 4 * i, &c, 4);
                } else if (SHAPE_clutentrybytes(pal->type) == 3) {
                    uint8_t *t = e + 3 * i;
                    uint32_t c = BER_gradeColour(0xFF000000u | t[0] << 16 | t[1] << 8 | t[2]);
                    t[0] = static_cast<uint8_t>(c >> 16), t[1] = static_cast<uint8_t>(c >> 8), t[2] = static_cast<uint8_t>(c);
                }
            }
        }
    } else {
        // Level 0 is the image itself and the mip count comes on top of it. Levels are taken as
        // packed end to end, each side halving down to 1: 8 x 2 is followed by 4 x 1 and then 2 x
        // 1.
        for (int level = 0; level <= SHAPE_mipcount(shape); level++) {
            for (int i = 0; i < w * h; i++) {
                uint8_t *p = px + static_cast<size_t>(i) * (type == 0x7D ? 4 : 2);
                if (type == 0x7D) {
                    uint32_t c;
                    std::memcpy(&c, p, 4);
                    c = BER_gradeColour(c);
                    std::memcpy(p, &c, 4);
                } else if (type == 0x78 || type == 0x6D) {
                    uint16_t v;
                    std::memcpy(&v, p, 2);
                    // The 16-bit texel is widened to ARGB for grading. 5 and 6 bit channels are
                    // shifted up, so 31 becomes 248; 4 bit channels are multiplied by 17, so 15
                    // becomes 255 and 10 becomes 170, whose top four bits are 10 again.
                    uint32_t argb = type == 0x78 ? 0xFF000000u | ((v >> 11) & 31) << 19 | ((v >> 5) & 63) << 10 | (v & 31) << 3
                                                 : ((v >> 12) & 15) * 17u << 24 | ((v >> 8) & 15) * 17u << 16 |
                                                       ((v >> 4) & 15) * 17u << 8 | (v & 15) * 17u;
                    uint32_t g = BER_gradeColour(argb);
                    v = type == 0x78 ? ARGB_to565(g | 0xFF000000u)
                                     : static_cast<uint16_t>((g >> 28) << 12 | ((g >> 20) & 15) << 8 | ((g >> 12) & 15) << 4 |
                                                             ((g >> 4) & 15));
                    std::memcpy(p, &v, 2);
                }
            }
            px += static_cast<size_t>(w) * h * (type == 0x7D ? 4 : 2);
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
        }
    }
    shape->position |= 0x8000;
}

// Opens a stretch of texture changes. Calls may be repeated before one TEXPAGE_endUpdate, since
// only a flag is kept, not a count.
void TEXPAGE_beginUpdate()
{
    DTEX_unloadvram();
    loadDue = true;
}

int TEXPAGE_endUpdate()
{
    // Without an unload since the last reload there is nothing to do, and 0 is returned rather
    // than a result of DTEX_loadvram.
    if (!loadDue)
        return 0;
    loadDue = false;
    return DTEX_loadvram();
}

void TEXPAGE_selectSlot(TexSlot *slot) { DTEX_settexture(slot && slot->page ? slot->page->texture : nullptr); }

namespace {

// A shape's 4-character name without its trailing blanks.
void shapeName(const void *file, int i, char name[5])
{
    // Names shorter than four characters are padded in the file; cutting the padding lets "ab  "
    // match a slot named "ab". Blanks inside a name are kept.
    uint32_t word = 0;
    SHAPE_getname(file, i, &word);
    std::memcpy(name, &word, 4);
    name[4] = 0;
    for (int k = 3; k >= 0 && (name[k] == ' ' || name[k] == 0); k--)
        name[k] = 0;
}

} // namespace

// A shape without a free slot makes the result 0, but the rest are still assigned. Slots stay
// reserved, so assigning the same file again needs further free slots of the same names. The
// shapes are used in place, so the file must stay in memory.
int TEXPAGE_assignShapes(const void *file)
{
    int all = 1;
    for (int i = 0; i < SHAPE_count(file); i++) {
        char name[5];
        shapeName(file, i, name);
        TexSlot *slot = TEXPAGE_reserveSlot("DEFAULT", name);
        if (!slot) {
            all = 0;
            continue;
        }
        TEXPAGE_setSlotImage(slot, 0, SHAPE_get(file, i), nullptr, 0, 0, 0, 0);
    }
    return all;
}

void TEXPAGE_bindSlot(TexSlot *slot)
{
    // The scene library's handle is the texture pointer itself, with 0 for no texture.
    RLIB_settexture(slot && slot->page ? reinterpret_cast<std::intptr_t>(slot->page->texture) : 0);
}

// The texture handle is read here, so the page's texture must have been created before, and the
// binding must be repeated if it is replaced.
void TEXPAGE_bindMaterial(RenderModel *model, const char *material, TexSlot *slot)
{
    if (!model || !material || !slot || !slot->page || slot->page->width <= 0 || slot->page->height <= 0)
        return;
    const TexPage *page = slot->page;
    // Start and extent of one axis: texel centres, or the whole page.
    auto axis = [](int at, int size, int pageSize, float *start, float *extent) {
        // A slot reaching past the page edge is cut to it. A slot that is only part of the page
        // runs from the centre of its first texel to that of its last, which keeps filtering from
        // picking up neighbours: 64 texels at 64 on a page of 256 start at 64.5/256 and extend
        // 63/256. A slot filling the page gets the full 0 to 1.
        size = std::min(size, pageSize - at);
        float p = static_cast<float>(pageSize);
        if (size == pageSize) {
            *start = static_cast<float>(at) / p;
            *extent = static_cast<float>(size) / p;
        } else {
            *start = (static_cast<float>(at) + 0.5f) / p;
            *extent = static_cast<float>(size - 1) / p;
        }
    };
    RlibTexRect r;
    r.handle = reinterpret_cast<std::intptr_t>(page->texture);
    axis(slot->u, slot->width, page->width, &r.uOffset, &r.uScale);
    axis(slot->v, slot->height, page->height, &r.vOffset, &r.vScale);
    RLIB_setmaterialtexture(model, material, &r);
}

int TEXPAGE_bindModel(RenderModel *model, const void *shapeFile, int assign)
{
    if (!shapeFile)
        return 0;
    int all = 1;
    if (assign) {
        all = TEXPAGE_assignShapes(shapeFile);
        // Has to come before the loop, which reads the texture handles. The images are not drawn
        // yet: TEXPAGE_uploadPages and TEXPAGE_endUpdate are left to the caller.
        TEXPAGE_createTextures();
    }
    for (int i = 0; i < SHAPE_count(shapeFile); i++) {
        char name[5];
        shapeName(shapeFile, i, name);
        // Finds the first slot of that name, so shapes with equal names all bind to one slot, even
        // if the assignment above gave them separate ones.
        TexSlot *slot = TEXPAGE_findSlot("DEFAULT", name);
        if (!slot) {
            all = 0;
            continue;
        }
        TEXPAGE_bindMaterial(model, name, slot);
    }
    return all;
}

void TEXPAGE_shapeName(const void *file, int i, char name[5]) { shapeName(file, i, name); }

// Unlike newPage this sets no defaults: size, type and names are zero and CHANGED is clear, so the
// caller must fill these in before the page can get a texture.
TexPage *TEXPAGE_takePage() { return initialised ? take(freePages, usedPages) : nullptr; }
TexSlot *TEXPAGE_takeSlot() { return initialised ? take(freeSlots, usedSlots) : nullptr; }

// The head of the live list in order of taking; follow next to walk it, and save next first if
// records may be given back on the way.
TexPage *TEXPAGE_pages() { return usedPages; }
TexSlot *TEXPAGE_slots() { return usedSlots; }
