// Layout packs: collection of the shapes, the cut into pages, the copy into
// the texture pages' records and the placing of the images.
#include "cmn/vlay.h"

#include "cmn/big.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "cmn/shape.h"
#include "frontend/feres.h"

#include <cstring>

namespace {

// Turns the shapes of a file or archive into slots on texture pages, using their stored positions
// in one large sheet. TEXPAGE_loadPack drives the steps in the order they depend on: collect
// records the shapes, layout cuts the sheet into pages, copy moves pages and slots into the shared
// records, and fill walks the source again to attach the images. The intermediate tables live in
// this one block, so only one pack can be open at a time.
VlayBlock *work = nullptr;

void copyName(char *out, const char *in)
{
    // Longer names are cut. strncpy writes no terminator then, so the last byte is set by hand.
    std::strncpy(out, in ? in : "", TEXPAGE_NAMESIZE - 1);
    out[TEXPAGE_NAMESIZE - 1] = 0;
}

bool shapeMagic(const void *data, size_t size)
{
    return size >= 4 && (!std::memcmp(data, "SHPI", 4) || !std::memcmp(data, "SHPP", 4) || !std::memcmp(data, "SHPS", 4));
}

// Calls fn(file, size, set) for the source alone or for each member.
template <typename Fn> void eachFile(const char *name, void *source, size_t size, int perMember, Fn fn)
{
    if (!source)
        return;
    if (size >= 4 && FERES_isBigArchive(source)) {
        BIG_walk walk;
        BIG_member m;
        if (!BIG_walkbegin(&walk, source, size))
            return;
        // Members without data are skipped. A non-zero perMember files every member under the
        // pack's name, zero under the member's own.
        while (BIG_walknext(&walk, &m))
            if (m.data)
                fn(m.data, m.size, perMember ? name : m.name);
        return;
    }
    fn(source, size, name);
}

// Rounds towards minus infinity, where plain division rounds towards zero. With b = 256, -1 and
// -256 give -1 and -257 gives -2, so positions left of or above the origin get cells of their own
// instead of sharing cell 0.
int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

} // namespace

VlayBlock *VLAY_open(int pageWidth, int pageHeight)
{
    if (work)
        return nullptr;
    work = static_cast<VlayBlock *>(MEM_allocaligned("VLAY", static_cast<int>(sizeof(VlayBlock)), 16, 0, 0));
    if (!work)
        return nullptr;
    std::memset(work, 0, sizeof *work);
    work->pageWidth = pageWidth > 0 ? pageWidth : 256;
    work->pageHeight = pageHeight > 0 ? pageHeight : 256;
    return work;
}

void VLAY_free(VlayBlock *block)
{
    // A null pointer or a block that is not the open one is ignored; freeing the open one lets
    // VLAY_open succeed again.
    if (block && block == work) {
        MEM_free(work);
        work = nullptr;
    }
}

int VLAY_collect(VlayBlock *b, const char *name, void *source, size_t size, int pageType, int perMember)
{
    if (!b)
        return 0;
    int before = b->slotCount;
    eachFile(name, source, size, perMember, [&](void *file, size_t bytes, const char *set) {
        // Skips just this member; the walk goes on to the next.
        if (!shapeMagic(file, bytes) || !SHAPE_check(file, bytes))
            return;
        // Further shapes are not recorded once the table is full. Repeated calls add to the same
        // table, and each returns only its own additions.
        for (int i = 0; i < SHAPE_count(file) && b->slotCount < VLAY_SLOTS; i++) {
            char shape[5];
            TEXPAGE_shapeName(file, i, shape);
            const ShapeHeader *h = SHAPE_get(file, i);
            if (!shape[0] || !h)
                continue;
            TexSlot &s = b->slots[b->slotCount];
            std::memset(&s, 0, sizeof s);
            copyName(s.set, set);
            copyName(s.name, shape);
            s.width = h->width;
            s.height = h->height;
            // Still positions in the whole sheet; VLAY_layout makes them relative to a page.
            s.u = SHAPE_posx(h);
            s.v = SHAPE_posy(h);
            b->pageType[b->slotCount] = pageType;
            b->slotCount++;
        }
    });
    return b->slotCount - before;
}

// Run it once, after collecting: it overwrites the sheet positions, so a second run would put
// every slot into cell (0, 0).
int VLAY_layout(VlayBlock *b, const char *name)
{
    if (!b)
        return 0;
    int kept = 0, dropped = 0;
    for (int i = 0; i < b->slotCount; i++) {
        // Taken by value because the kept slots are packed towards the front of the same array.
        TexSlot s = b->slots[i];
        int type = b->pageType[i];
        // The shape's position alone picks the page, not its size. With 256-wide pages, u = 300
        // lies in cell 1 and becomes 44, and u = -10 lies in cell -1 and becomes 246.
        int cx = floorDiv(s.u, b->pageWidth), cy = floorDiv(s.v, b->pageHeight);
        int p = 0;
        while (p < b->pageCount && (b->cellX[p] != cx || b->cellY[p] != cy))
            p++;
        if (p == b->pageCount) {
            // Only shapes that need a new page are dropped; later ones that fall on an existing
            // page are still kept.
            if (p == VLAY_PAGES) {
                dropped++;
                continue;
            }
            TexPage &page = b->pages[p];
            std::memset(&page, 0, sizeof page);
            copyName(page.name, name);
            copyName(page.layout, name);
            // The first shape to land on a page decides its type.
            page.type = type;
            page.width = b->pageWidth;
            page.height = b->pageHeight;
            b->cellX[p] = cx;
            b->cellY[p] = cy;
            b->pageCount++;
        }
        s.page = &b->pages[p];
        s.u -= cx * b->pageWidth;
        s.v -= cy * b->pageHeight;
        b->slots[kept] = s;
        b->pageType[kept] = type;
        kept++;
    }
    b->slotCount = kept;
    if (dropped)
        PRINT_print(PRINT_GRAPHICS, "VLAY - pack \"%s\" needs more than %d pages: %d shapes left out\n", name ? name : "",
                    VLAY_PAGES, dropped);
    return b->pageCount;
}

int VLAY_copy(VlayBlock *b)
{
    if (!b)
        return 0;
    // Entries stay null for pages that got no record, and the slots of those pages are skipped
    // below.
    TexPage *made[VLAY_PAGES] = {};
    for (int p = 0; p < b->pageCount; p++) {
        made[p] = TEXPAGE_takePage();
        if (!made[p]) {
            PRINT_print(PRINT_GRAPHICS, "VLAY - no free page record for \"%s\"\n", b->pages[p].name);
            break;
        }
        // The record's own link is saved and put back, because the assignment overwrites the whole
        // record.
        TexPage *next = made[p]->next;
        *made[p] = b->pages[p];
        made[p]->next = next;
    }
    int copied = 0;
    for (int i = 0; i < b->slotCount; i++) {
        // The distance from the block's first page is the page's index, which needs the page
        // pointers set by VLAY_layout.
        TexPage *page = made[b->slots[i].page - b->pages];
        if (!page)
            continue;
        TexSlot *s = TEXPAGE_takeSlot();
        if (!s) {
            PRINT_print(PRINT_GRAPHICS, "VLAY - no free slot record for \"%s\"\n", b->slots[i].name);
            break;
        }
        TexSlot *next = s->next;
        *s = b->slots[i];
        s->next = next;
        // The slot must point at the lasting page record, since the block's pages are freed after
        // loading.
        s->page = page;
        copied++;
    }
    return copied;
}

int VLAY_fill(const char *name, void *source, size_t size, int perMember)
{
    int placed = 0;
    eachFile(name, source, size, perMember, [&](void *file, size_t bytes, const char *set) {
        if (!shapeMagic(file, bytes) || !SHAPE_check(file, bytes))
            return;
        for (int i = 0; i < SHAPE_count(file); i++) {
            char shape[5];
            TEXPAGE_shapeName(file, i, shape);
            if (!shape[0])
                continue;
            char cut[TEXPAGE_NAMESIZE];
            // The set name is cut to the same length as in VLAY_collect, so that a long one still
            // matches the stored slot.
            copyName(cut, set);
            TexSlot *slot = TEXPAGE_reserveSlot(cut, shape);
            if (slot && TEXPAGE_setSlotImage(slot, 0, SHAPE_get(file, i), nullptr, 0, 0, 0, 0))
                placed++;
        }
    });
    return placed;
}

int TEXPAGE_loadPack(const char *name, void *source, size_t size, int pageType, int pageWidth, int pageHeight,
                     int perMember)
{
    VlayBlock *b = VLAY_open(pageWidth, pageHeight);
    if (!b)
        return 0;
    name = name ? name : "";
    VLAY_collect(b, name, source, size, pageType, perMember);
    VLAY_layout(b, name);
    VLAY_copy(b);
    // Needs the slots that VLAY_copy has just put in place, and the same name and perMember as the
    // collection, or the lookups would use other set names.
    int placed = VLAY_fill(name, source, size, perMember);
    VLAY_free(b);
    return placed;
}
