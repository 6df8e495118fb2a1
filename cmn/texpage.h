// Texture pages and slots: small images (shapes) packed into larger
// textures. A page is one texture of the dynamic texture manager; a slot is
// a named rectangle of a page holding one image. Pages and slots come from
// .tpl page lists or are made directly; when slot images change, the page
// is redrawn in its system copy and loaded again.
#pragma once

#include <cstddef>
#include <cstdint>

struct ShapeHeader;
struct TextureRec;
struct RenderModel;

enum {
    TEXPAGE_NAMESIZE = 16,    // names, layouts and sets: 15 characters and a zero
    TEXPAGE_CHANGED = 1,      // page flags
    TEXPAGE_HALFSIZE = 2,
    TEXSLOT_INUSE = 1,        // slot flags
    TEXSLOT_DIRTY = 2,
};

struct TexImage {
    ShapeHeader *shape;
    const uint8_t *palette; // a palette record (16-byte head, then entries), or null
    int16_t width, height;
    int16_t x, y;
};

struct TexPage {
    TexPage *next;
    TextureRec *texture; // null until created
    int flags;
    int width, height;
    int mips;
    int type;            // texture format, TEXTURE_ARGB_4444 unless given
    char name[TEXPAGE_NAMESIZE];
    char layout[TEXPAGE_NAMESIZE];
};

struct TexSlot {
    TexSlot *next;
    TexPage *page;
    int word;
    TexImage image[2];
    int flags;
    int width, height;
    int u, v;            // position in the page
    char name[TEXPAGE_NAMESIZE];
    char set[TEXPAGE_NAMESIZE];
};

// Once: quotas, then the records (a second call does nothing).
void TEXPAGE_init(int pages, int slots);
void TEXPAGE_purge();
void TEXPAGE_setQuotas();
// Reads a .tpl page list of size bytes; the pages read.
int TEXPAGE_parsePages(const char *text, int size, int halfSize);
TexSlot *TEXPAGE_addPageSlot(const char *set, const char *name, int width, int height);
// Lookups: null for none. findSlot ignores case; reserveSlot counts it and
// takes the slot.
TexSlot *TEXPAGE_findSlot(const char *set, const char *name);
TexSlot *TEXPAGE_reserveSlot(const char *set, const char *name);
void TEXPAGE_releaseSet(const char *layout);
// Places an image (0 opaque, 1 transparent) in a slot; its page, or null. A
// shape of width or height 0 or less is refused.
TexPage *TEXPAGE_setSlotImage(TexSlot *slot, int image, ShapeHeader *shape, const uint8_t *palette, int x, int y,
                              int width, int height);
void TEXPAGE_createTextures();
void TEXPAGE_uploadPages();
void TEXPAGE_gradeShape(ShapeHeader *shape);
void TEXPAGE_beginUpdate();
int TEXPAGE_endUpdate();
void TEXPAGE_selectSlot(TexSlot *slot);
// Gives every shape of a file the first free DEFAULT slot of its name; 1
// when every shape found one.
int TEXPAGE_assignShapes(const void *shapeFile);
// Binding through the scene library: the slot's page texture becomes the
// current texture; a model's material named like the slot draws with the
// slot's rectangle of its page.
void TEXPAGE_bindSlot(TexSlot *slot);
void TEXPAGE_bindMaterial(RenderModel *model, const char *material, TexSlot *slot);
// Every shape's name (after assigning the shapes to free slots and making
// the textures, when asked) bound to the DEFAULT slot of that name; 1 when
// every shape found a slot.
int TEXPAGE_bindModel(RenderModel *model, const void *shapeFile, int assign);
// Layout packs: every shape of a shape file, or of every shape file of a BIG
// archive image, gets a slot on pages of pageWidth x pageHeight by its
// stored position; the pages (layout name) are made and the shapes placed.
// perMember: the slots' set is the given name rather than the member's.
// The number of shapes placed.
int TEXPAGE_loadPack(const char *name, void *source, size_t size, int pageType, int pageWidth, int pageHeight,
                     int perMember);
// Where the bound driver samples texels and pixels (UV and XY offsets); 1
// when a driver answered (by its id or by the self-test).
int TEXPAGE_getTexelOffsets(float *uv, float *xy);
// The 4-character name of shape i of a shape file, trailing blanks cut.
void TEXPAGE_shapeName(const void *file, int i, char name[5]);
// A free page or slot record, cleared and on the used list; null when none.
TexPage *TEXPAGE_takePage();
TexSlot *TEXPAGE_takeSlot();

// The used pages and slots, for tools and tests.
TexPage *TEXPAGE_pages();
TexSlot *TEXPAGE_slots();
