// The figures of the match: each one's model assembled from body, arm,
// hand, head and hair parts on four levels of detail, its texture slots
// (kit, skin, boots, face, hair, numbers) in the five texture sets, posed
// every frame from the animation system's skeleton, its hands and cards,
// its shadows, and the trophy in the holder's hand.
#include "cmn/big.h"
#include "cmn/config.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "cmn/shape.h"
#include "cmn/texpage.h"
#include "match/motion.h"
#include "match/pose.h"
#include "match/posecap.h"
#include "match/face.h"
#include "match/rules/linesman.h"
#include "presentation/replay.h"
#include "render/ber.h"
#include "render/bersteps.h"
#include "scene3d/rlib.h"
#include "pc/karven.h"
#include "shell/befile.h"
#include "shell/display.h"
#include "shell/session.h"

#include <cfloat>
#include <initializer_list>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Numbers of the archive entries passed to BEFILE_getEntry and BEFILE_getData. They are indices
// into the loaded archive, so a value can change only together with the archive's order.
// ROW_FLAG_HOME is also a base: loadFlagPalettes adds the side to it, so the away flag must sit at
// 91.
enum {
    ROW_HEADS = 63,
    ROW_MODELS = 64,
    ROW_PAGES_HI = 66,
    ROW_PAGES_MED = 67,
    ROW_PAGES_LOW = 68,
    ROW_PAGES_ALPHA = 69,
    ROW_SKINS = 70,
    ROW_SHARED = 74,
    ROW_FACES = 75,
    ROW_HAIR = 76,
    ROW_NUMBERS = 77,
    ROW_KITS = 79,
    ROW_KIT_COLOURS = 88,
    ROW_FLAG_HOME = 90,
    ROW_TROPHY_SHAPES = 93,
    ROW_TROPHY_PAGES = 94,
};

// Layout of a palette buffer: a 16-byte header, then 256 entries of 4 bytes, 1040 bytes in all.
// The code that copies entries starts at byte 16.
constexpr int PALETTE_BYTES = 16 + 4 * 256;

// The size letter of each texture set. Sets 0 and 1 share the low slots and sets 3 and 4 the high
// ones, so a picture put through one set of a pair shows in the other as well.
constexpr char SET_LETTERS[BER_TEXTURE_SETS] = {'l', 'l', 'm', 'h', 'h'};
constexpr const char *SIZE_LETTERS = "lmh";

// Position of a size letter in SIZE_LETTERS, which is also the last index of Players::slots. A
// letter other than l or m counts as high.
int sizeIndex(char letter)
{
    return letter == 'l' ? 0 : letter == 'm' ? 1 : 2;
}

// One hand of a figure on the nearest level. Both hands of a figure point to the same part group
// but take an animation slot each, so one can be open while the other is closed. State -1 means
// that no state has been drawn yet.
struct Hand {
    AnimSlot *anim;
    PartGroup *group;
    int state;
};

// What the renderer keeps for one figure. obj points into BER_scene, and sets holds pointers to
// slots that several figures may share, so putting a picture in one changes it for all who use it.
// poseFlags keeps the last result of BER_updateObjectPose, so the hands are redone only when it
// changes.
struct PlayerRender {
    int figure;
    SceneObject *obj;
    TexSlot *sets[BER_TEXTURE_SETS][BER_KIND_SLOTS];
    uint32_t poseFlags;
    RenderModel *model;
    PartGroup *cards;
    int visible;
    Hand right, left;
    // Set while the last pose had face values, so that one more pose with neutral face input
    // follows when they stop.
    int faceReset;
};

// The state of the whole module, held in the single object pl. BER_buildPlayers and
// BER_freePlayers zero it, keeping only the viewer switch.
struct Players {
    PlayerRender figures[BER_OBJECTS];
    int count; // 25 in the match, 1 in the viewer
    int viewer;
    // First texture set in use: 0 in the match, 4 in the viewer, which has only high slots.
    int firstSet;
    // Indexed by texture kind, instance (a kit, group, figure or skin) and size in the order l, m,
    // h. Entries stay null where a kind lacks a size or its slot could not be reserved.
    TexSlot *slots[BER_TEXTURE_KINDS][25][3];
    // Indexed by kit, low or high, and digit; index 10 is the empty picture.
    TexSlot *numbers[4][2][11];
    RenderLight *staticLight;
    // The detailStamp that setLod last applied. BER_buildPlayers starts it at -1, before setLod
    // has run.
    int detail;
    int alternate;
    int bake;
    RenderModel *trophy;
    char viewerHead[32]; // the preview's head model by name ("" the figure's own)
    uint8_t kitPalettes[BER_KITS][3][PALETTE_BYTES];
    uint8_t flagPalettes[2][PALETTE_BYTES];
};
Players pl;
// Kept outside pl, so an installed source survives building and freeing the players.
BER_poseSource poseSource_;

// ---------------------------------------------------------------- files

// A member of an archive row, checked: a shape file or a model file root.
void *archiveMember(int row, const char *name, size_t *size)
{
    BEFILE_entry *e = BEFILE_getEntry(row);
    if (!e || !e->image || e->imageSize <= 0 || !name)
        return nullptr;
    // The lookup leaves the member's size in the global BIG_lastsize, which must be read before
    // another lookup replaces it.
    void *m = BIG_entrybynamesized(const_cast<uint8_t *>(e->image), (size_t)e->imageSize, name);
    if (!m || BIG_lastsize <= 0)
        return nullptr;
    *size = (size_t)BIG_lastsize;
    return m;
}

const void *shapeMember(int row, const char *name)
{
    size_t size = 0;
    void *m = archiveMember(row, name, &size);
    return m && SHAPE_check(m, size) ? m : nullptr;
}

void *modelMember(int row, const char *name)
{
    size_t size = 0;
    void *m = archiveMember(row, name, &size);
    // A model file is used in place as structures, so a member that does not start on a 4-byte
    // boundary is refused.
    if (!m || reinterpret_cast<std::uintptr_t>(m) % 4 != 0)
        return nullptr;
    void *root = BEFILE_relocate(m, size);
    if (!root)
        return nullptr;
    // Many figures ask for the same file. A root that is already registered is returned as it is,
    // so registration happens once for each file.
    if (RLIB_isregistered(root) || RLIB_registerfile(root, size))
        return root;
    return nullptr;
}

// A shape of a row that holds one shape file.
ShapeHeader *rowShape(int row, const char *name)
{
    const void *file = row >= 0 ? BEFILE_getData(row) : nullptr;
    return file ? SHAPE_find(file, name) : nullptr;
}

bool indexed(const ShapeHeader *shape)
{
    // The mask drops the top bit of the type byte, so 0xFB counts as 0x7B.
    return shape && ((shape->type & 0x7F) == 0x7B || (shape->type & 0x7F) == 0x7A);
}

// An indexed shape draws through the palette given (a kit's); the others
// keep their own colours.
void putImage(TexSlot *slot, int image, ShapeHeader *shape, const uint8_t *palette = nullptr)
{
    // A missing slot, a missing shape or an empty one is passed over, and the slot keeps the
    // picture it had. Callers rely on this and hand over lookups that may have failed.
    if (slot && shape && shape->width > 0 && shape->height > 0)
        TEXPAGE_setSlotImage(slot, image, shape, indexed(shape) ? palette : nullptr, 0, 0, shape->width,
                             shape->height);
}

// ---------------------------------------------------------------- kit palettes

void createKitPalettes()
{
    // Gives each buffer a valid empty header before a palette is loaded. The '*' in byte 0 is
    // needed: copyOwnPalette refuses a buffer without it. Bytes 4 and 5 hold the entry count, low
    // byte first.
    auto make = [](uint8_t *p) {
        std::memset(p, 0, PALETTE_BYTES);
        p[0] = '*';
        p[4] = 0x00;
        p[5] = 0x01; // 256 entries
        p[6] = 1;
    };
    for (auto &kit : pl.kitPalettes)
        for (auto &garment : kit)
            make(garment);
    for (auto &flag : pl.flagPalettes)
        make(flag);
}

// The shape's own '*' palette and its entry count (at most 256), or null.
const uint8_t *ownPalette(const ShapeHeader *shape, int *entries)
{
    if (!indexed(shape))
        return nullptr;
    const ShapePalette *p = SHAPE_clut(shape);
    // On every null return the entry count is left untouched, so callers set it to 0 first. The
    // cap at 256 keeps a copy within PALETTE_BYTES.
    if (!p || p->type != '*' || p->count <= 0)
        return nullptr;
    *entries = p->count < 256 ? p->count : 256;
    return reinterpret_cast<const uint8_t *>(p);
}

// Copies a shape's own palette whole when both carry the marker.
void copyOwnPalette(uint8_t *palette, const ShapeHeader *shape)
{
    int entries = 0;
    const uint8_t *own = ownPalette(shape, &entries);
    // Copies only the entries the shape has: one with 16 entries replaces 64 bytes after the
    // header, and the rest of the buffer keeps what it held.
    if (own && palette[0] == '*')
        std::memcpy(palette + 16, own + 16, 4 * (size_t)entries);
}

// The end of a row's bytes (null for an empty row).
const uint8_t *rowEnd(int row)
{
    const BEFILE_entry *e = BEFILE_getEntry(row);
    return e && e->image && e->imageSize > 0 ? e->image + e->imageSize : nullptr;
}

// The shape's 0xAA mix table and its bytes (to the next record of the
// chain, or to the end of the shape's file), or null.
const uint8_t *mixTable(const ShapeHeader *shape, const uint8_t *end, size_t *size)
{
    // Walks the records chained behind the shape. Each offset counts from its own record and 0
    // ends the chain. The step limit stops a chain that loops, and the four-byte test keeps the
    // header read inside the file's bytes.
    if (!shape || !end)
        return nullptr;
    const uint8_t *r = reinterpret_cast<const uint8_t *>(shape);
    for (int steps = 0; steps < SHAPE_MAXCHAIN; steps++) {
        const int next = SHAPE_nextoffset(r);
        if (next == 0)
            return nullptr;
        r += next;
        if (r + 4 > end)
            return nullptr;
        if (r[0] == 0xAA) {
            // The table runs to the next record, or to the end of the bytes if it is the last one
            // or the offset points past them. With 300 bytes left, an offset of 120 gives size
            // 120, while 0 or 500 gives 300.
            const int after = SHAPE_nextoffset(r);
            const size_t left = (size_t)(end - r);
            *size = after > 0 && (size_t)after < left ? (size_t)after : left;
            return r;
        }
    }
    return nullptr;
}

// The shirt, shorts and socks palettes of each kit kind: the garments' own
// palettes; a plain kit's colour rows from the kit colour file, then its
// mix rows rebuilt from them.
void loadKitPalettes()
{
    // Column by column these are the shirt, the shorts and the socks: the texture kind that
    // carries the palette, the first colour word in the kit record, and the number of colour rows.
    // The shirt takes words 0 to 2, the shorts 3 to 5 and the socks 6 and 7.
    static const int garmentKind[3] = {0, 9, 11}, firstWord[3] = {0, 3, 6}, rows[3] = {3, 3, 2};
    const BEFILE_entry *colours = BEFILE_getEntry(ROW_KIT_COLOURS);
    const int kits = pl.viewer ? 1 : BER_KITS;
    for (int kk = 0; kk < kits; kk++) {
        const KitRecord &kit = BER_scene.kits[kk];
        for (int g = 0; g < 3; g++) {
            uint8_t *palette = pl.kitPalettes[kk][g];
            const int row = BER_getKindFileEntry(garmentKind[g], kk, 0, kit.plainKit);
            char name[8];
            BER_slotName(garmentKind[g], 'h', name);
            const ShapeHeader *shape = rowShape(row, name);
            // The shape's own colours go in first, so entries that no later step replaces keep
            // them. For a kit that is not plain this is the whole job.
            copyOwnPalette(palette, shape);
            if (!kit.plainKit)
                continue;
            for (int r = 0; r < rows[g]; r++) {
                const uint8_t *block = colours && colours->image
                                           ? BER_kitColourBlock(colours->image, (size_t)colours->imageSize,
                                                                BER_kitColourWord(&kit, firstWord[g] + r))
                                           : nullptr;
                BER_fillKitPaletteRow(palette, r, block);
            }
            int entries = 0;
            const uint8_t *own = ownPalette(shape, &entries);
            size_t mixSize = 0;
            const uint8_t *mix = mixTable(shape, rowEnd(row), &mixSize);
            // Must follow the colour rows, since the remap works from the shape's original palette
            // to the one just filled. Without an own palette or a mix table the rows stand as they
            // are.
            if (own && mix)
                BER_remapKitPalette(mix, mixSize, own, entries, palette, 256);
        }
    }
}

// The flags' palettes (the match only): the flag file's own; a plain
// kit's entries 32..63 from its first colour word and 0..31 from its
// second.
void loadFlagPalettes()
{
    const BEFILE_entry *colours = BEFILE_getEntry(ROW_KIT_COLOURS);
    for (int side = 0; side < 2; side++) {
        uint8_t *palette = pl.flagPalettes[side];
        const void *file = BEFILE_getData(ROW_FLAG_HOME + side);
        // A missing or empty flag file gives a null shape, which copyOwnPalette ignores, so the
        // palette keeps its zeroed entries.
        copyOwnPalette(palette, file && SHAPE_count(file) > 0 ? SHAPE_get(file, 0) : nullptr);
        const KitRecord &kit = BER_scene.kits[side ? BER_KIT_AWAY : BER_KIT_HOME];
        if (!kit.plainKit || !colours || !colours->image)
            continue;
        for (int w = 0; w < 2; w++)
            BER_fillKitPaletteRow(palette, 1 - w,
                                  BER_kitColourBlock(colours->image, (size_t)colours->imageSize,
                                                     BER_kitColourWord(&kit, w)));
    }
}

// The palette a texture kind's instance draws with (null: its own).
const uint8_t *kindPalette(const TextureKind *kind, int instance)
{
    if (kind->palette == TKPAL_NONE)
        return nullptr;
    // Finds the kit behind an instance. A kind chosen by kit uses the instance itself. One chosen
    // by group doubles it, so group 0 draws with kit 0 and group 1 with kit 2. Other selectors
    // give -1, and so null.
    const int kk = kind->selector == TKSEL_KIT ? instance : kind->selector == TKSEL_GROUP ? 2 * instance : -1;
    return kk >= 0 && kk < BER_KITS ? pl.kitPalettes[kk][kind->palette - TKPAL_SHIRT] : nullptr;
}

void parsePages(int row)
{
    const BEFILE_entry *e = BEFILE_getEntry(row);
    if (e && e->image && e->imageSize > 0)
        TEXPAGE_parsePages(reinterpret_cast<const char *>(e->image), e->imageSize, BER_getDetail(10) ? 1 : 0);
}

bool officialFigure(const PlayerRender &p)
{
    return p.obj->group == 2;
}

// The linesmen are the last two scene objects. The viewer shows a single figure and has none.
bool linesman(int figure)
{
    return !pl.viewer && figure >= BER_OBJECTS - 2;
}

// ---------------------------------------------------------------- texture slots

void reserveSlots()
{
    std::memset(pl.slots, 0, sizeof pl.slots);
    for (int k = 0; k < BER_TEXTURE_KINDS; k++) {
        const TextureKind *kind = BER_getTextureKind(k);
        // The viewer needs one instance of each kind, because instanceOf answers 0 there. Skins
        // are the exception: they are chosen by the figure's skin value even in the viewer, so all
        // of them are reserved.
        const int count = pl.viewer && kind->selector != TKSEL_SKIN ? 1 : kind->count;
        for (int i = 0; i < count && i < 25; i++)
            for (int s = 0; s < 3; s++) {
                const char letter = SIZE_LETTERS[s];
                // The viewer starts at texture set 4, whose letter is h, so the smaller sizes
                // would not be used.
                if (!BER_kindHasSize(k, letter) || (pl.viewer && letter != 'h'))
                    continue;
                char name[8];
                BER_slotName(k, letter, name);
                TexSlot *slot = TEXPAGE_reserveSlot("DEFAULT", name);
                pl.slots[k][i][s] = slot;
                if (!slot)
                    continue;
                const int kit = kind->selector == TKSEL_KIT && i < BER_KITS ? BER_scene.kits[i].plainKit : 0;
                const int row = BER_getKindFileEntry(k, i, i, kit);
                char shape[8];
                std::memcpy(shape, name, sizeof shape);
                // The picture in the face file is not named after the slot, so kind 19 looks up
                // its own name, such as hf01 for the high size. It is the starting picture;
                // updateTextures replaces it when the figure's face is found.
                if (k == 19)
                    std::snprintf(shape, sizeof shape, "%cf%02d", letter, 1);
                putImage(slot, 0, rowShape(row, shape), kindPalette(kind, i));
            }
    }
}

void loadNumberShapes()
{
    // Kept apart from reserving the slots, because BER_changeKits puts new pictures into the same
    // ones. The file is chosen by size and by the colour's last two digits: colour 7 on the high
    // size gives hinum07.fsh. If it is missing, the slots keep their pictures.
    const int kits = pl.viewer ? 1 : 4;
    for (int kk = 0; kk < kits; kk++)
        for (int d = 0; d < 2; d++) {
            char file[32];
            std::snprintf(file, sizeof file, "%snum%02d.fsh", d ? "hi" : "lo", BER_scene.kits[kk].numberColour % 100);
            const void *shapes = shapeMember(ROW_NUMBERS, file);
            for (int n = 0; n <= 10 && shapes; n++) {
                char name[8];
                if (n < 10)
                    std::snprintf(name, sizeof name, "num%d", n);
                else
                    std::snprintf(name, sizeof name, "empt");
                putImage(pl.numbers[kk][d][n], 0, SHAPE_find(shapes, name));
            }
        }
}

void reserveNumberSlots()
{
    // Index 10 gets the name lmpt or hmpt, the slot for a digit position that shows nothing. The
    // slots must exist before loadNumberShapes runs, as it only fills them.
    std::memset(pl.numbers, 0, sizeof pl.numbers);
    const int kits = pl.viewer ? 1 : 4;
    for (int kk = 0; kk < kits; kk++)
        for (int d = 0; d < 2; d++)
            for (int n = 0; n <= 10; n++) {
                const char letter = d ? 'h' : 'l';
                char name[8];
                if (n < 10)
                    std::snprintf(name, sizeof name, "%cnm%d", letter, n);
                else
                    std::snprintf(name, sizeof name, "%cmpt", letter);
                pl.numbers[kk][d][n] = TEXPAGE_reserveSlot("DEFAULT", name);
            }
    loadNumberShapes();
}

// Picks which instance of a texture kind a figure wears. The result indexes Players::slots, so it
// has to match the way reserveSlots laid the instances out.
int instanceOf(const PlayerRender &p, const TextureKind *kind)
{
    const SceneObject &o = *p.obj;
    switch (kind->selector) {
    case TKSEL_KIT:
        return pl.viewer ? 0 : o.kind;
    case TKSEL_GROUP:
        // The officials are group 2 and have no instance of their own here, so they take instance
        // 0.
        return pl.viewer ? 0 : o.group > 1 ? 0 : o.group;
    case TKSEL_FIGURE:
        // Figures after the referee, the linesmen, share the referee's instance.
        return pl.viewer ? 0 : p.figure < BER_REFEREE ? p.figure : BER_REFEREE;
    case TKSEL_SKIN:
        return o.skin & 3;
    default:
        return 0;
    }
}

void selectTextures(PlayerRender &p)
{
    for (int k = 0; k < BER_TEXTURE_KINDS; k++) {
        const TextureKind *kind = BER_getTextureKind(k);
        int kk = k, inst = instanceOf(p, kind);
        // A keeper takes kind 6 in place of kind 14. The slot is still stored under 14, so
        // bindMaterials ties it to the material name the model uses for kind 14.
        if (k == 14 && p.obj->keeper) {
            kk = 6;
            inst = 0;
        }
        for (int s = 0; s < BER_TEXTURE_SETS; s++)
            p.sets[s][k] = inst < 25 ? pl.slots[kk][inst][sizeIndex(SET_LETTERS[s])] : nullptr;
    }
}

// The boot shape formats by colour code.
const char *const bootFormats[11] = {"%cbk%c", "%cwh%c", "%cyl%c", "%cbl%c", "%cgr%c", "%czz%c",
                                     "%crd%c", "%cor%c", "%czz%c", "%czz%c", "%csv%c"};

void updateTextures(PlayerRender &p)
{
    // The linesmen draw with the referee's textures.
    if (p.figure > BER_REFEREE && !pl.viewer)
        return;
    const SceneObject &o = *p.obj;
    const void *face = nullptr;
    // The face is looked up once for the figure and used for each size below. If none is found it
    // stays null, and the face slot keeps the picture it has.
    if (BEFILE_entry *e = BEFILE_getEntry(ROW_FACES); e && e->image && e->imageSize > 0) {
        char faceName[32];
        face = BER_findFaceFile(e->image, (size_t)e->imageSize, &o, faceName);
    }
    for (int s = pl.firstSet; s < BER_TEXTURE_SETS; s++) {
        // In the match sets 0, 2 and 3 do the work for all five. In the viewer set 4 is the first
        // one, so it is not skipped.
        if ((s == 1 || s == 4) && s > pl.firstSet)
            continue; // the same slots as the set before
        const char letter = SET_LETTERS[s];
        char name[32];
        // The captain's band on the sleeve.
        if (o.sleeves >= 2 && o.group < 2) {
            // Sleeve value 2 is the short captain's sleeve and uses kind 4; 3 is the long one and
            // uses kind 5. Each draws two images in one slot: the plain sleeve of kind 2 or 3
            // through the shirt palette, then the band over it.
            const int band = o.sleeves == 2 ? 4 : 5;
            TexSlot *slot = p.sets[s][band];
            char sleeve[8];
            BER_slotName(band == 4 ? 2 : 3, letter, sleeve);
            const int row = BER_getKindFileEntry(band == 4 ? 2 : 3, o.kind, 0, BER_scene.kits[o.kind].plainKit);
            ShapeHeader *base = rowShape(row, sleeve);
            putImage(slot, 0, base, o.kind >= 0 && o.kind < BER_KITS ? pl.kitPalettes[o.kind][0] : nullptr);
            std::snprintf(name, sizeof name, band == 4 ? "sc%02d" : "lc%02d",
                          BER_getBandColour(&BER_scene.kits[o.kind]) % 100);
            putImage(slot, 1, rowShape(ROW_SHARED, name));
        }
        // Boots: the body in the first colour, the trim of the second.
        const int b0 = o.bootColours[0] >= 0 && o.bootColours[0] <= 10 ? o.bootColours[0] : 0;
        // A colour outside 0 to 10 becomes 0, as it would read past the end of bootFormats.
        const int b1 = o.bootColours[1] >= 0 && o.bootColours[1] <= 10 ? o.bootColours[1] : 0;
        // The final letter picks the layer: c for the body, l for the trim. First colour 6 in a
        // high set gives hrdc, and the same code as second colour gives hrdl.
        std::snprintf(name, sizeof name, bootFormats[b0], letter, 'c');
        putImage(p.sets[s][12], 0, rowShape(ROW_SHARED, name));
        std::snprintf(name, sizeof name, bootFormats[b1], letter, 'l');
        putImage(p.sets[s][12], 1, rowShape(ROW_SHARED, name));
        // Hair; a bald head's low sets take the skin.
        if (letter == 'l' && o.hairStyle == 1) {
            // This redirects pointers and leaves the hair slot's picture alone. Both low sets are
            // written because the loop skips set 1. selectTextures refills the pointers before
            // each update, so a later change of hair style undoes it.
            p.sets[0][20] = p.sets[0][13];
            p.sets[1][20] = p.sets[1][13];
        } else {
            BER_hairFileName(o.hairStyle, o.hairColour, name);
            if (const void *hair = shapeMember(ROW_HAIR, name))
                for (int k = 20; k <= 26; k++) {
                    char shape[8];
                    // Kinds 20 to 26 take the shapes ending in a to g, so kind 23 in a medium set
                    // looks for mhrd.
                    std::snprintf(shape, sizeof shape, "%chr%c", letter, 'a' + (k - 20));
                    ShapeHeader *sh = SHAPE_find(hair, shape);
                    // A 1 by 1 shape marks a part this hair does not have. putImage would accept
                    // it, so it is filtered out here.
                    if (sh && sh->width > 1 && sh->height > 1)
                        putImage(p.sets[s][k], 0, sh);
                }
        }
        if (face) {
            char shape[8];
            std::snprintf(shape, sizeof shape, "%cifa", letter);
            putImage(p.sets[s][19], 0, SHAPE_find(face, shape));
        }
    }
    TEXPAGE_createTextures();
}

// Ties the model's named materials to the chosen slots. It has to run again whenever parts are
// added or the slot pointers change, and rebuildPlayer sees to that.
void bindMaterials(PlayerRender &p)
{
    if (!p.model)
        return;
    for (int s = pl.firstSet; s < BER_TEXTURE_SETS; s++)
        for (int k = 0; k < BER_TEXTURE_KINDS; k++) {
            if (!p.sets[s][k])
                continue;
            char name[8];
            BER_slotName(k, SET_LETTERS[s], name);
            TEXPAGE_bindMaterial(p.model, name, p.sets[s][k]);
        }
    // Officials wear no number, and number slots exist only for kits 0 to 3, so a higher kit kind
    // would read outside pl.numbers.
    if (officialFigure(p) || p.obj->kind > 3)
        return;
    int first, second, centre;
    BER_numberDigits(p.obj->shirtNumber, &first, &second, &centre);
    const int kk = pl.viewer ? 0 : p.obj->kind;
    static const char *const low[3] = {"lfnm", "lsnm", "lcnm"}, *const high[3] = {"fnum", "snum", "cnum"};
    const int digits[3] = {first, second, centre};
    for (int i = 0; i < 3; i++) {
        // Each digit is a direct index into the slots of one kit and must lie in 0 to 10. The near
        // and the far models use different material names, so both sizes are bound.
        if (TexSlot *s = pl.numbers[kk][0][digits[i]])
            TEXPAGE_bindMaterial(p.model, low[i], s);
        if (TexSlot *s = pl.numbers[kk][1][digits[i]])
            TEXPAGE_bindMaterial(p.model, high[i], s);
    }
}

// ---------------------------------------------------------------- parts

void releaseHands(PlayerRender &p)
{
    // Gives the animation slots back and forgets the part group. It must run before the parts are
    // cleared for good or pl is zeroed, since the pointers are lost after that.
    BER_releaseAnimSlot(p.right.anim);
    BER_releaseAnimSlot(p.left.anim);
    p.right = p.left = Hand{nullptr, nullptr, -1};
}

PartGroup *addParts(int row, const char *file, const char *prefix, RenderModel *m, int lod)
{
    void *root = modelMember(row, file);
    return root ? RLIB_addparts(root, prefix, m, lod, 0) : nullptr;
}

void buildParts(PlayerRender &p)
{
    RenderModel *m = p.model;
    const SceneObject &o = *p.obj;
    const bool official = officialFigure(p);
    // Chosen by the figure's sleeve value: short, long, then both again with the captain's band.
    // Only the left sleeve differs for a captain. A value outside 0 to 3 is drawn as short.
    static const char *const sleeves[4][2] = {{"sleev_short_l", "sleev_short_r"},
                                              {"sleev_long_l", "sleev_long_r"},
                                              {"sleev_short_c", "sleev_short_r"},
                                              {"sleev_long_c", "sleev_long_r"}};
    const char *const *sleeve = sleeves[o.sleeves >= 0 && o.sleeves < 4 ? o.sleeves : 0];
    const char *number = official || o.shirtNumber < 0 ? nullptr : BER_numberPart(o.shirtNumber);
    const int bias = pl.viewer ? -140 : -7;
    const char *handPrefix = o.keeper ? "glov_" : "hand_";
    // A figure whose kind lies outside the kit table borrows kit 0, so the crest test below can
    // read a record.
    const KitRecord &kit = BER_scene.kits[o.kind >= 0 && o.kind < BER_KITS ? o.kind : 0];
    char name[32];
    releaseHands(p);

    // Row 0, the nearest.
    addParts(ROW_MODELS, "hbody.rav", "torso", m, 0);
    const bool crest = kit.crestFlag || (o.keeper && kit.kitFileNumber == 1411);
    if (crest)
        RLIB_groupattrib(addParts(ROW_MODELS, "hbody.rav", "crest", m, 0), 2016, bias);
    if (number) {
        PartGroup *g = addParts(ROW_MODELS, "hbody.rav", number, m, 0);
        RLIB_groupattrib(g, 2016, bias);
        RLIB_groupattrib(g, 1010, 2);
    }
    for (int s = 0; s < 2; s++)
        addParts(ROW_MODELS, "harms.rav", sleeve[s], m, 0);
    // The nearest level has a single hand model per side with keyframes, so each side takes an
    // animation slot. updateHands later shows the right parts and sets the frame.
    if (void *hands = modelMember(ROW_MODELS, "hhands.rav")) {
        PartGroup *g = RLIB_addparts(hands, handPrefix, m, 0, 0);
        p.right.group = p.left.group = g;
        p.right.anim = BER_takeAnimSlot();
        p.left.anim = BER_takeAnimSlot();
    }
    if (official)
        p.cards = addParts(ROW_MODELS, "refcards.rav", "card", m, 0);
    // The head is tried in three steps, each used when the one before gave nothing: the name set
    // for the viewer, the figure's own variant, then the common head by number. Variant 1005 looks
    // for hhead005.rav, as only the last three digits are kept.
    void *head = pl.viewer && pl.viewerHead[0] ? modelMember(ROW_HEADS, pl.viewerHead) : nullptr;
    if (!head && o.headVariant) {
        std::snprintf(name, sizeof name, "hhead%03d.rav", o.headVariant % 1000);
        head = modelMember(ROW_HEADS, name);
    }
    if (!head) {
        std::snprintf(name, sizeof name, "hhead%03d.rav", o.head % 1000);
        head = modelMember(ROW_HEADS, name);
    }
    if (head)
        RLIB_addparts(head, "", m, 0, 0);
    std::snprintf(name, sizeof name, "hhair%03d.rav", o.hairStyle % 1000);
    if (PartGroup *g = addParts(ROW_MODELS, name, "", m, 0)) {
        RLIB_groupattrib(g, 1002, 0);
        RLIB_groupattrib(g, 1010, 2);
        RLIB_groupattrib(g, 2002, pl.viewer);
    }

    // Rows 1 and 2: medium and low.
    static const char *const pre[3] = {"m", "l", "sl"};
    // Builds levels 1 to 3 from files with the prefixes m, l and sl. The last level has one obj
    // body in place of torso and pants, and one hair file for all styles. On level 2, hair style
    // 12 gives lhair012.rav.
    for (int lod = 1; lod <= 3; lod++) {
        const char *x = pre[lod - 1];
        std::snprintf(name, sizeof name, "%sbody.rav", x);
        if (lod < 3) {
            addParts(ROW_MODELS, name, "torso", m, lod);
            addParts(ROW_MODELS, name, "pants", m, lod);
        } else {
            addParts(ROW_MODELS, name, "obj", m, lod);
        }
        if (number)
            addParts(ROW_MODELS, name, number, m, lod);
        std::snprintf(name, sizeof name, "%sarms.rav", x);
        for (int s = 0; s < 2; s++)
            addParts(ROW_MODELS, name, sleeve[s], m, lod);
        addParts(ROW_MODELS, name, handPrefix, m, lod);
        std::snprintf(name, sizeof name, "%shead.rav", x);
        addParts(ROW_MODELS, name, "", m, lod);
        if (lod < 3)
            std::snprintf(name, sizeof name, "%shair%03d.rav", x, o.hairStyle % 1000);
        else
            std::snprintf(name, sizeof name, "slhair.rav");
        if (PartGroup *g = addParts(ROW_MODELS, name, "", m, lod)) {
            RLIB_groupattrib(g, 1002, 0);
            RLIB_groupattrib(g, 1010, 2);
            RLIB_groupattrib(g, 2002, 0);
        }
    }
    // setLod bakes the light only when the detail settings change, so parts added at another time
    // have to be baked here.
    if (pl.bake)
        RLIB_bakelighting(m);
}

// Shows one hand on the nearest level. A hand with a card is a part of its own and returns before
// the keyframe step; a free hand or glove is one part held at a frame. The caller must have hidden
// the other hands first.
void showHandRow0(PlayerRender &p, Hand &h, const char *side, bool card)
{
    char name[24];
    if (card) {
        std::snprintf(name, sizeof name, "hand_card_%s", side);
        RLIB_showparts(p.model, 0, 0, name, 1);
        return;
    }
    std::snprintf(name, sizeof name, "%s_%s", p.obj->keeper ? "glov" : "hand", side);
    RLIB_showparts(p.model, 0, 0, name, 1);
    // The hand's keyframe: open 0, closed 1.
    const int frame = h.state == 0 || h.state == 3 ? 0 : 1;
    if (h.anim)
        BER_holdAnimSlot(h.anim, h.group, 0, frame);
}

void updateHands(PlayerRender &p)
{
    if (!p.model)
        return;
    // The card bits come from BER_updateObjectPose: 4 and 16 are the left hand, 8 and 32 the
    // right, and 16 and 32 mean yellow. So 0x28 asks for the right hand, 0x14 for the left and
    // 0x30 for yellow. A value of 32 shows hand_card_r and card_r with the yellow picture.
    const uint32_t f = p.poseFlags;
    // Hides everything by name prefix and then shows what is wanted, so no hand from an earlier
    // state stays visible. The prefix hand_ covers the card hands too.
    RLIB_showparts(p.model, 0, 0, "glov_", 0);
    RLIB_showparts(p.model, 0, 0, "hand_", 0);
    if (officialFigure(p))
        RLIB_showparts(p.model, 0, 0, "card_", 0);
    p.right.state = p.obj->rightHand;
    p.left.state = p.obj->leftHand;
    showHandRow0(p, p.right, "r", (f & 0x28) != 0);
    showHandRow0(p, p.left, "l", (f & 0x14) != 0);
    // The farther levels have no keyframes. Open and closed hands are separate parts there, so the
    // state picks a name such as glov_closed_l.
    for (int row = 1; row <= 3; row++) {
        RLIB_showparts(p.model, row, 0, "glov_", 0);
        RLIB_showparts(p.model, row, 0, "hand_", 0);
        for (int side = 0; side < 2; side++) {
            const char *s = side ? "l" : "r";
            const bool card = (f & (side ? 0x14u : 0x28u)) != 0;
            const int state = side ? p.left.state : p.right.state;
            char name[24];
            if (card)
                std::snprintf(name, sizeof name, "hand_card_%s", s);
            else
                std::snprintf(name, sizeof name, "%s_%s_%s", p.obj->keeper ? "glov" : "hand",
                              state == 0 || state == 3 ? "open" : "closed", s);
            RLIB_showparts(p.model, row, 0, name, 1);
        }
    }
    if (f & 0x3C) {
        TexSlot *card = TEXPAGE_findSlot("DEFAULT", f & 0x30 ? "yelf" : "redf");
        if (card)
            TEXPAGE_bindMaterial(p.model, "card", card);
        RLIB_showparts(p.model, 0, 0, f & 0x28 ? "card_r" : "card_l", 1);
    }
}

// ---------------------------------------------------------------- rebuild

int rebuildPlayer(PlayerRender &p)
{
    SceneObject &o = *p.obj;
    // Bits of the request: 1 and 2 redo textures and materials, 4 rebuilds the parts, 8 updates
    // the hands. Bit 16 alone starts nothing here and stays set until one of the others is
    // handled.
    int flags = o.rebuildFlags;
    if (!p.model || !(flags & 15))
        return 0;
    if (flags & 4) {
        RLIB_clearparts(p.model, 0);
        buildParts(p);
        // These nodes have to be kept for a figure that carries something: BER_drawPlayers hangs
        // the flag or the trophy on node 9.
        if (linesman(p.figure) || (BER_scene.trophySwitch && BER_scene.trophyHolder == p.figure)) {
            RLIB_neednode(p.model, 9);
            RLIB_neednode(p.model, 13);
        }
        // Fresh parts have neither the right hands shown nor their materials bound, so a rebuild
        // brings both steps with it.
        flags |= 8 | 1;
    }
    if (flags & 8)
        updateHands(p);
    o.rebuildFlags = 0;
    if (!(flags & 3))
        return 0;
    // Texture sources leave memory with the build's archives: later changes
    // keep the pictures the slots hold.
    if (BEFILE_getData(ROW_SKINS) || pl.viewer) {
        selectTextures(p);
        updateTextures(p);
    }
    bindMaterials(p);
    // Returns 1 when textures or materials were redone, which tells updateModels to upload the
    // pages after its loop.
    return 1;
}

// What the levels of detail, shadows and lights depend on.
int detailStamp()
{
    // Packs five settings into one number so that a single comparison finds a change. Settings 2,
    // 3 and 4 take a byte each, 7 and 5 four bits each. With 100, 100 and 100, setting 7 at 0 and
    // setting 5 at 2, the stamp is 0x20646464.
    return BER_getDetail(2) | BER_getDetail(3) << 8 | BER_getDetail(4) << 16 | BER_getDetail(7) << 24 |
           BER_getDetail(5) << 28;
}

void setLod()
{
    // The distances where the levels change, scaled by percentages. At 100 with an overlap of 50,
    // level 0 serves 0 to 550, level 1 serves 450 to 1450, level 2 serves 1350 to 1850 and level 3
    // from 1750 on, so neighbours overlap by 100 and leave no gap.
    const float d1 = 500.0f * (float)BER_getDetail(2) * 0.01f, d2 = 1400.0f * (float)BER_getDetail(3) * 0.01f,
                d3 = 1800.0f * (float)BER_getDetail(4) * 0.01f, overlap = 50.0f;
    const bool shadows = !pl.viewer && BER_getDetail(7) == 0;
    const int lights = BER_getDetail(5);
    // buildParts reads this later to decide whether new parts need baking.
    pl.bake = lights == 0;
    for (int f = 0; f < pl.count; f++) {
        RenderModel *m = pl.figures[f].model;
        if (!m)
            continue;
        RLIB_setlod(m, 0);
        RLIB_setlodrange(m, 0, 0, 0, d1 + overlap);
        RLIB_setlodrange(m, 0, 1, d1 - overlap, d2 + overlap);
        RLIB_setlodrange(m, 0, 2, d2 - overlap, d3 + overlap);
        RLIB_setlodrange(m, 0, 3, d3 - overlap, FLT_MAX);
        if (shadows) {
            // In lighting mode 1 the detailed shadow is used up to the second change distance. In
            // other modes its range is empty and the simple shadow serves every distance.
            if (BER_scene.lightingMode == 1) {
                RLIB_setlodrange(m, 1, 0, 0, d2 + overlap);
                RLIB_setlodrange(m, 1, 1, d2 - overlap, FLT_MAX);
            } else {
                RLIB_setlodrange(m, 1, 0, 0, 0);
                RLIB_setlodrange(m, 1, 1, 0, FLT_MAX);
            }
        }
        if (lights == 0) {
            RLIB_removelight(BER_getLight(0), m);
            RLIB_removelight(BER_getLight(1), m);
            RLIB_bakelighting(m);
        } else if (pl.viewer) {
            RLIB_addlight(BER_getLight(3), m);
        } else {
            RLIB_addlight(BER_getLight(0), m);
            if (lights >= 2)
                RLIB_addlight(BER_getLight(1), m);
        }
        RLIB_showinstances(m, shadows ? 1 : 0);
    }
    if (!pl.viewer) {
        AttribSet *s9 = RLIB_sceneattribs(RLIB_getscene(9));
        const bool plain = BER_getDetail(7) || !BER_getDetail(8);
        RLIB_attrib(s9, 1004, plain ? 0 : 1);
        RLIB_attrib(s9, 1040, plain ? 7 : 3);
        RLIB_attrib(s9, 2014, plain ? 0 : 1);
        RLIB_attrib(s9, 2009, plain ? 1 : 0);
    }
    // Remembered last, so BER_drawPlayers calls this again only after a setting in the stamp has
    // changed.
    pl.detail = detailStamp();
}

// ---------------------------------------------------------------- pose

// The pose figure of a scene object: a team's slot, the officials by index.
int poseSource(const SceneObject &o, int figure)
{
    // A team's figures are numbered 11 to a side, so index 3 of group 1 reads pose 14.
    return o.group == 2 ? figure : o.group * 11 + o.index;
}

// Moves one hand towards a wanted state over many frames. A fade of 0 means at rest. A change
// starts it at 0.01, and each call adds 0.01 until it reaches 1, after about a hundred calls, when
// the goal becomes the current state. A negative target leaves the hand alone.
void handTowards(SceneObject &o, int right, int target)
{
    int &current = right ? o.rightHand : o.leftHand;
    int &goal = right ? o.rightTarget : o.leftTarget;
    float &fade = right ? o.rightFade : o.leftFade;
    if (target < 0)
        return;
    if (fade > 0 && fade < 1) {
        fade += 0.01f;
        o.rebuildFlags |= 16;
        if (fade >= 1) {
            current = goal;
            fade = 0;
            o.rebuildFlags |= 8;
        }
        // A target given during a fade is not stored. If it is still wanted once the fade has
        // ended, a later call starts a new one.
        return;
    }
    if (target != current) {
        goal = target;
        fade = 0.01f;
        o.rebuildFlags |= 8 | 16;
    }
}

void drawShadows()
{
    if (pl.viewer || BER_getDetail(7) != 0)
        return;
    // Mode 4 draws four shadows for each figure, one per light. BER_buildPlayers asks for the same
    // number of instances, so the two must change together.
    const int n = BER_scene.lightingMode == 4 ? 4 : 1;
    for (int f = 0; f < pl.count; f++) {
        PlayerRender &p = pl.figures[f];
        if (!p.model)
            continue;
        const float at[3] = {p.obj->x, p.obj->y, p.obj->z};
        for (int j = 0; j < n; j++) {
            float shear[2];
            BER_getShadowProjection(j, at, shear);
            // Flattens the figure onto the ground: height is dropped and moves the point sideways
            // by the shear. With a shear of 0.5 and 0.25, a point 100 above the origin lands at x
            // 50 and z 25.
            const float m[16] = {1, 0, 0, 0, shear[0], 0, shear[1], 0, 0, 0, 1, 0, 0, 0, 0, 1};
            RLIB_setinstancematrix(p.model, j, m);
        }
    }
}

void updateModels()
{
    MatchSceneRecord &s = BER_scene;
    if (!pl.viewer) {
        if (BER_getDetail(13) == 0)
            s.objects[BER_REFEREE].present = 0;
        if (BER_getDetail(12) == 0)
            s.objects[BER_REFEREE + 1].present = s.objects[BER_REFEREE + 2].present = 0;
        // A linesman the match does not move has no pose to draw.
        for (int l = 0; l < 2; l++)
            if (!LINESMAN_getPose(l))
                s.objects[BER_REFEREE + 1 + l].present = 0;
    }
    int upload = 0;
    for (int f = 0; f < pl.count; f++) {
        PlayerRender &p = pl.figures[f];
        if (!p.model)
            continue;
        p.visible = 0;
        if (p.obj->present) {
            // Rebuilding comes before the visibility test, so a figure out of view is kept up to
            // date. One that is not present is passed over, and its request waits until it comes
            // back.
            upload |= rebuildPlayer(p);
            // The model's position has to be set before RLIB_isvisible, which would otherwise
            // judge last frame's place.
            RLIB_setmodelmatrix(p.model, 0, RLIB_makematrix(0, 0, 0, p.obj->x, p.obj->y, p.obj->z));
            p.visible = RLIB_isvisible(p.model) ? 1 : 0;
        }
        RLIB_showmodel(p.model, p.visible);
        RLIB_showinstances(p.model, p.visible && !pl.viewer && BER_getDetail(7) == 0);
        p.obj->word292 = p.visible;
    }
    // The pages are uploaded once after all figures, however many of them changed.
    if (upload)
        TEXPAGE_uploadPages();
}

// ---------------------------------------------------------------- build

void buildFigure(PlayerRender &p, int shadows)
{
    // Without this file the figure gets no model. The functions that walk the figures test for
    // that and pass over it.
    void *root = modelMember(ROW_MODELS, "hbody.rav");
    if (!root)
        return;
    p.model = pl.viewer ? RLIB_loadmodel(root, "", 0, 0, 4, 0, 0, 1)
                        : RLIB_loadmodel(root, "", 11, 9, 4, 2, shadows, 1);
    if (!p.model)
        return;
    if (p.figure == 0)
        RLIB_setbounds(p.model, -99, -14, -99, 96, 154, 89);
    // Must come before rebuildPlayer, because buildParts may bake the light at once.
    if (pl.staticLight)
        RLIB_setbakelight(pl.staticLight, p.model);
    if (!pl.viewer && BER_scene.lightingMode) {
        // Picks one of four shadow colours: the time of day adds 2 and weather 2 adds 1, so both
        // together give 3.
        const int index = (BER_scene.timeOfDay ? 2 : 0) + (BER_scene.weather == 2 ? 1 : 0);
        const uint32_t colour = BER_getPlayerShadowColour(index);
        static const char *const files[2] = {"hshadow.rav", "lshadow.rav"};
        for (int r = 0; r < 2; r++)
            if (void *sh = modelMember(ROW_MODELS, files[r])) {
                PartGroup *g = RLIB_addparts(sh, "", p.model, r, 1);
                RLIB_groupattrib(g, 1002, 0);
                RLIB_setgroupcolour(g, colour);
            }
    }
    // Sets all the bits that rebuildPlayer acts on, so the first pass makes parts, hands, textures
    // and materials.
    p.obj->rebuildFlags = 15;
    rebuildPlayer(p);
}

// The viewer's scene library: one scene, its default attributes, and light 3.
void setupViewerLibrary()
{
    BER_setDetailLevel(100);
    for (int option : {7, 6, 0, 1})
        RLIB_setoption(option, 1);
    RLIB_setoption(4, 1);
    const HardwareInfo *hw = GAME_getHardwareInfo();
    RLIB_setoption(8, hw && hw->driverKind == 1 ? 1 : 0);
    RLIB_setoption(12, 1);
    RLIB_setup();
    KARVEN_setstate(KARVEN_STATE_DEPTHMODE, 1);
    KARVEN_setstate(KARVEN_STATE_DEPTHCOMPARE, 3);
    static const int ints[][2] = {{1004, 1}, {1040, 3}, {2002, 0}, {1009, 0}, {2009, 1}, {2008, 3},
                                  {2003, 0}, {1002, 2}, {2000, 1}, {1011, 0}, {1013, 0}, {1008, 0},
                                  {1006, 1}, {2006, 1}, {2012, 0}, {2016, 0}};
    for (const auto &a : ints)
        RLIB_attrib(nullptr, a[0], a[1]);
    RLIB_attribf(nullptr, 2010, 50.0f);
    RLIB_attribf(nullptr, 2011, 400.0f);
    RenderLight *light = RLIB_newlight();
    if (light) {
        // The length is 1.5, so the direction becomes -1/3, 2/3, 2/3.
        const float l = std::sqrt(0.25f + 1.0f + 1.0f);
        RLIB_setlightdir(light, -0.5f / l, 1.0f / l, 1.0f / l);
        RLIB_setlightcolour(light, 0.8f, 0.8f, 0.8f);
        RLIB_setlightambient(light, 60, 60, 60);
    }
    // setLod takes light 3 for the viewer, so the number has to agree.
    BER_setLight(light, 3);
}

void setStaticLight()
{
    pl.staticLight = RLIB_newlight();
    if (!pl.staticLight)
        return;
    // The defaults, in force where the configuration gives nothing. The position is used as a
    // direction.
    float x = -0.4f, y = 1.0f, z = 0.6f, r = 0.85f, g = 0.85f, b = 0.8f;
    int ar = 90, ag = 90, ab = 95;
    CONFIG_readfloat("LIGHTSTATIC_POSITION_X", &x);
    CONFIG_readfloat("LIGHTSTATIC_POSITION_Y", &y);
    CONFIG_readfloat("LIGHTSTATIC_POSITION_Z", &z);
    CONFIG_readfloat("LIGHTSTATIC_RED", &r);
    CONFIG_readfloat("LIGHTSTATIC_GREEN", &g);
    CONFIG_readfloat("LIGHTSTATIC_BLUE", &b);
    CONFIG_readint("LIGHTSTATIC_AMBIENT_RED", &ar);
    CONFIG_readint("LIGHTSTATIC_AMBIENT_GREEN", &ag);
    CONFIG_readint("LIGHTSTATIC_AMBIENT_BLUE", &ab);
    const float l = std::sqrt(x * x + y * y + z * z);
    // A position of 0, 0, 0 has no direction, so the division is skipped and the light keeps the
    // one it was created with.
    if (l > 0)
        RLIB_setlightdir(pl.staticLight, x / l, y / l, z / l);
    RLIB_setlightcolour(pl.staticLight, r, g, b);
    RLIB_setlightambient(pl.staticLight, ar, ag, ab);
}

} // namespace

// ---------------------------------------------------------------- the frame's steps

void BER_buildPlayers()
{
    // The viewer switch is saved across the clearing, since BER_setViewerMode is called before the
    // build and much of what follows depends on it.
    const int viewer = pl.viewer;
    std::memset(&pl, 0, sizeof pl);
    pl.viewer = viewer;
    pl.count = viewer ? 1 : BER_OBJECTS;
    pl.firstSet = viewer ? 4 : 0;
    pl.detail = -1;
    if (viewer)
        setupViewerLibrary();
    setStaticLight();
    for (int f = 0; f < pl.count; f++) {
        pl.figures[f].figure = f;
        pl.figures[f].obj = &BER_scene.objects[f];
        pl.figures[f].right.state = pl.figures[f].left.state = -1;
    }
    parsePages(ROW_PAGES_ALPHA);
    parsePages(ROW_PAGES_HI);
    if (!viewer) {
        parsePages(ROW_PAGES_MED);
        parsePages(ROW_PAGES_LOW);
    }
    // The palettes come before the slots, because reserveSlots draws the kit pictures through
    // them. The slots in turn come before the figures, which pick from them.
    createKitPalettes();
    loadKitPalettes();
    if (!viewer)
        loadFlagPalettes();
    reserveSlots();
    reserveNumberSlots();
    // Set early, as the figures built below already read it; setLod sets it again at the end.
    pl.bake = BER_getDetail(5) == 0;
    const int shadows = viewer || !BER_scene.lightingMode ? 0 : BER_scene.lightingMode == 4 ? 4 : 1;
    for (int f = 0; f < pl.count; f++)
        buildFigure(pl.figures[f], shadows);
    TEXPAGE_createTextures();
    if (viewer)
        TEXPAGE_uploadPages();
    // Sets ranges and lights on the models, so it has to wait until they exist.
    setLod();
}

// Gives back the hands' animation slots and the texture set before pl is cleared. The count is 0
// afterwards, so BER_drawPlayers returns at once until the next build.
void BER_freePlayers()
{
    for (int f = 0; f < pl.count; f++)
        releaseHands(pl.figures[f]);
    TEXPAGE_releaseSet("DEFAULT");
    const int viewer = pl.viewer;
    std::memset(&pl, 0, sizeof pl);
    pl.viewer = viewer;
}

void BER_drawPlayers()
{
    if (pl.count == 0)
        return;
    // Catches settings changed since the last frame.
    if (detailStamp() != pl.detail)
        setLod();
    if (!pl.viewer)
        BER_showLinesmanFlag(2);
    drawShadows();
    const int alternate = REPLAY_isPlaying() && BER_getDetail(14);
    updateModels();
    for (int f = 0; f < pl.count; f++) {
        PlayerRender &p = pl.figures[f];
        if (!p.model)
            continue;
        // The attribute is written only in the frame where the replay switch changes. pl.alternate
        // is updated after the loop, so every model gets the change.
        if (alternate != pl.alternate)
            RLIB_attrib(RLIB_getmodelattribs(p.model), 1002, alternate ? 0 : 2);
        if (!p.visible)
            continue;
        float bones[43][16];
        int count = 0;
        const uint32_t flags = BER_updateObjectPose(f, bones, &count);
        // Covers the cards at once. Changes of hand state made during posing go through
        // rebuildFlags, which updateModels reads in the next frame.
        if (flags != p.poseFlags) {
            p.poseFlags = flags;
            updateHands(p);
        }
        RLIB_setmodelmatrices(p.model, 1, count, &bones[0][0]);
        // Ties the trophy to the holder: attribute 2020 takes the model and 2021 the node, 9,
        // which rebuildPlayer asked the model to keep. The linesman's flag below works the same
        // way.
        if (BER_scene.trophySwitch && BER_scene.trophyHolder == f && pl.trophy) {
            AttribSet *a = RLIB_getmodelattribs(pl.trophy);
            RLIB_attrib(a, 2020, reinterpret_cast<std::intptr_t>(p.model));
            RLIB_attrib(a, 2021, 9);
        }
        if (linesman(f)) {
            AttribSet *a = BER_getLinesmanFlagAttribs(0);
            RLIB_attrib(a, 2016, 0);
            RLIB_attrib(a, 2020, reinterpret_cast<std::intptr_t>(p.model));
            RLIB_attrib(a, 2021, 9);
            BER_showLinesmanFlag(0);
        }
    }
    pl.alternate = alternate;
}

// Works out one figure's bone matrices and the flags for cards, hands and trophy. It also changes
// the scene: hand fades, rebuild requests, cardShown and the trophy's holder. Each call moves a
// fade on by a step, so calling it more often speeds the hands up.
uint32_t BER_updateObjectPose(int figure, float bones[43][16], int *count)
{
    *count = 0;
    if (figure < 0 || figure >= BER_OBJECTS)
        return 0;
    SceneObject &o = BER_scene.objects[figure];
    const int source = poseSource(o, figure);
    MotionPose captured, adjusted;
    const MotionPose *pose = nullptr;
    uint32_t flags = 0;
    // An installed source comes first, then a replay, then the live capture. When a replay has no
    // pose for the figure, the capture supplies both pose and flags.
    if (poseSource_) {
        flags = poseSource_(figure, &captured);
        pose = &captured;
    } else if (REPLAY_isPlaying() || SESSION_isInstantReplay()) {
        MotionPose *replayed = nullptr;
        flags = REPLAY_getPose(source, nullptr, &replayed);
        pose = replayed;
    }
    if (!pose) {
        flags = POSECAP_getPose(source, &captured, 1, 65536);
        pose = &captured;
    }
    MOTION_adjustPose(pose, &adjusted);
    int right, left;
    BER_handCommands(flags, &right, &left);
    if (left == 6) {
        handTowards(o, 1, 0);
        // Left command 6 sets the left hand to state 3 directly, with no fade, and steers the
        // right one to state 0.
        if (o.leftHand != 3) {
            o.leftHand = 3;
            o.rebuildFlags |= 8;
        }
    } else {
        handTowards(o, 1, BER_handState(right));
        handTowards(o, 0, BER_handState(left));
    }
    // The linesmen's right hand is steered to state 1, which updateHands draws closed, as it holds
    // the flag.
    if (figure >= BER_OBJECTS - 2)
        handTowards(o, 1, 1);
    PlayerRender *p = figure < pl.count ? &pl.figures[figure] : nullptr;
    int16_t face[51];
    const bool hasFace = FACE_isEnabled() && FACE_getValues(source, face) == 0;
    // After the face values stop, the face is posed once more with null values so that it does not
    // keep its last expression. From the next call on, the plain path is used.
    const bool withFace = hasFace || (p && p->faceReset);
    *count = withFace ? BER_poseMatrices(&adjusted, hasFace ? face : nullptr, 1, &bones[0][0])
                      : BER_poseMatrices(&adjusted, nullptr, 0, &bones[0][0]);
    if (p)
        p->faceReset = hasFace;
    BER_scaleBones(&o, &bones[0][0]);
    // Result bits: 1 for command 5, 2 for the trophy, 4 or 16 for a red or yellow card in the left
    // hand, 8 or 32 for the right. updateHands tests the card bits by mask.
    uint32_t result = 0;
    if (right == 5 || left == 5)
        result |= 1;
    const bool red = BER_scene.cardFlags == 2;
    // The left hand is tested first, so a figure shows one card at a time.
    if (left == 4) {
        result |= red ? 4 : 16;
        BER_scene.cardShown = 1;
    } else if (right == 4) {
        result |= red ? 8 : 32;
        BER_scene.cardShown = 1;
    }
    if (right == 7 || left == 7) {
        result |= 2;
        BER_scene.trophySwitch = 1;
        // Only a change of holder asks for a rebuild, which adds the nodes the trophy hangs on.
        // Otherwise the parts would be rebuilt in every frame of the ceremony.
        if (BER_scene.trophyHolder != figure) {
            BER_scene.trophyHolder = figure;
            o.rebuildFlags |= 4;
        }
    }
    return result;
}

// Returns a pointer into pl, so its contents change with the kits and are zeroed when the players
// are freed.
const uint8_t *BER_getKitPalette(int kitKind, int garment)
{
    return kitKind >= 0 && kitKind < BER_KITS && garment >= 0 && garment < 3 ? pl.kitPalettes[kitKind][garment]
                                                                            : nullptr;
}

const uint8_t *BER_getFlagPalette(int side)
{
    return side == 0 || side == 1 ? pl.flagPalettes[side] : nullptr;
}

RenderModel *BER_getPlayerModel(int figure)
{
    // The count is 0 before a build and after freeing, so those calls get null.
    return figure >= 0 && figure < pl.count ? pl.figures[figure].model : nullptr;
}

TexSlot *BER_getPlayerTexture(int figure, int set, int kind)
{
    if (figure < 0 || figure >= pl.count || set < 0 || set >= BER_TEXTURE_SETS || kind < 0 || kind >= BER_KIND_SLOTS)
        return nullptr;
    return pl.figures[figure].sets[set][kind];
}

void BER_setPoseSource(BER_poseSource source)
{
    // Passing null returns the figures to replay and live capture.
    poseSource_ = source;
}

void BER_setViewerMode(int on)
{
    // Has to be set before BER_buildPlayers, which sizes everything by it. Changing it on built
    // figures would leave them in the other layout.
    pl.viewer = on ? 1 : 0;
}

// ---------------------------------------------------------------- trophy

void BER_buildTrophy()
{
    // Belongs after BER_buildPlayers, which zeroes pl and with it this pointer.
    pl.trophy = nullptr;
    void *root = BER_getModelFile(BER_ROW_TROPHY_MODEL);
    const TrophyDef *def = BER_getTrophy(BER_scene.trophy);
    if (!root || !def)
        return;
    RenderModel *m = RLIB_addmodel(root, "", 11, 0, 0, 1);
    if (!m)
        return;
    PartGroup *g = RLIB_addparts(root, "", m, 0, 0);
    float *positions = nullptr;
    const int v = RLIB_getgroupmesh(g, &positions, nullptr);
    if (v > 0 && positions) {
        // The trophy's resting position and angles are worked into its vertices once, so when
        // drawn it needs only the holder's node. The matrix is copied out of the pointer that
        // RLIB_makematrix returns.
        const Matrix34 pose = *RLIB_makematrix(def->angles[0], def->angles[1], def->angles[2], def->position[0],
                                               def->position[1], def->position[2]);
        BER_poseMesh(positions, v, &pose);
    }
    const BEFILE_entry *pages = BEFILE_getEntry(ROW_TROPHY_PAGES);
    const void *shapes = BEFILE_getData(ROW_TROPHY_SHAPES);
    if (pages && pages->image && pages->imageSize > 0 && shapes) {
        TEXPAGE_parsePages(reinterpret_cast<const char *>(pages->image), pages->imageSize, 0);
        TEXPAGE_bindModel(m, shapes, 1);
    }
    // Starts hidden; BER_showTrophy shows it once a pose has turned the trophy switch on.
    RLIB_showmodel(m, 0);
    pl.trophy = m;
}

void BER_showTrophy()
{
    if (pl.trophy)
        RLIB_showmodel(pl.trophy, BER_scene.trophySwitch ? 1 : 0);
}

RenderModel *BER_getTrophyModel()
{
    return pl.trophy;
}

// ---------------------------------------------------------------- preview kits and heads

int BER_setKitSlot(int kind, const KitRecord *kit, int kitId)
{
    // Works only in the viewer, where instance 0 at the high size is the one slot a kit kind has.
    // Returns 1 when the picture was replaced.
    if (!pl.viewer || kind < 0 || kind >= BER_TEXTURE_KINDS || !kit || kitId < 0 || kitId >= BER_KITS)
        return 0;
    const TextureKind *k = BER_getTextureKind(kind);
    TexSlot *slot = pl.slots[kind][0][sizeIndex('h')];
    if (!slot || k->selector != TKSEL_KIT)
        return 0;
    char name[8];
    BER_slotName(kind, 'h', name);
    ShapeHeader *shape = rowShape(BER_getKindFileEntry(kind, kitId, 0, kit->plainKit), name);
    if (!shape)
        return 0; // the slot keeps its picture
    putImage(slot, 0, shape, kindPalette(k, kitId));
    return 1;
}

int BER_changeKits()
{
    if (!pl.viewer || pl.count < 1 || !pl.figures[0].obj)
        return 0;
    KitRecord &home = BER_scene.kits[0];
    home.word56 = 22;
    home.word60 = 19;
    // The palettes must be reloaded first, because BER_setKitSlot draws the pictures through them.
    loadKitPalettes();
    loadNumberShapes();
    int put = 0;
    for (int kind : {0, 1, 2, 3, 9, 11})
        put += BER_setKitSlot(kind, &home, 0);
    // Asks for new textures and materials without rebuilding the parts. The return value counts
    // the slots that got a new picture, from 0 to 6.
    pl.figures[0].obj->rebuildFlags |= 2;
    return put;
}

int BER_loadHeadModel(const char *name)
{
    if (!pl.viewer || pl.count < 1 || !pl.figures[0].obj)
        return 0;
    const bool own = !name || !*name;
    // The file is tested before anything changes, so a wrong name leaves viewerHead and the model
    // as they were. An empty or null name goes back to the figure's own head.
    if (!own && !modelMember(ROW_HEADS, name))
        return 0; // the figure keeps the head it has
    std::snprintf(pl.viewerHead, sizeof pl.viewerHead, "%s", own ? "" : name);
    pl.figures[0].obj->rebuildFlags |= 4 | 1;
    return 1;
}

int BER_findHeadModel(int n)
{
    if (n < 0)
        return 0;
    char name[32];
    std::snprintf(name, sizeof name, "hhead%03d.rav", n % 1000);
    // Only the last three digits count, so 1003 asks for hhead003.rav. A head that is found is
    // also relocated and registered on the way.
    return modelMember(ROW_HEADS, name) ? 1 : 0;
}

// The faces' archive holds the looks the database's players have, not every
// head, skin, hair colour class and build. A figure without its own face
// wears the nearest one of the same head and skin: its own hair colour class
// at the nearest build (the lower of two as near), then the
// other classes; then the same search on head 0. A missing numbered face
// (head variant above 99) falls back to the look's face the same way.
const void *BER_findFaceFile(const void *archive, size_t size, const SceneObject *obj, char name[32])
{
    name[0] = 0;
    if (!archive || !obj || size == 0)
        return nullptr;
    // Tries one look. It writes the file name into the caller's buffer each time, so after a
    // success the buffer names the file that was found.
    auto member = [&](const SceneObject &look) -> const void * {
        BER_faceFileName(&look, name);
        void *m = BIG_entrybynamesized(const_cast<void *>(archive), size, name);
        return m && BIG_lastsize > 0 && SHAPE_check(m, (size_t)BIG_lastsize) ? m : nullptr;
    };
    if (const void *m = member(*obj))
        return m;
    constexpr int CLASSES = 4, BUILDS = 20;
    SceneObject look = *obj;
    look.headVariant = 0;
    const int heads[2] = {obj->head, 0};
    // Clamped to 0 to 99, so a distance of up to 99 reaches all builds below 20 from any start.
    const int own = obj->bodyType < 0 ? 0 : obj->bodyType > 99 ? 99 : obj->bodyType;
    // A figure that already has head 0 needs no second pass.
    for (int h = 0; h < (obj->head == 0 ? 1 : 2); h++) {
        look.head = heads[h];
        for (int c = -1; c < CLASSES; c++) {
            if (c >= 0 && c == obj->hairColourClass)
                continue;
            look.hairColourClass = c < 0 ? obj->hairColourClass : c;
            // Searches outwards from the figure's own build, the lower side first: from 5 the
            // order is 5, 4, 6, 3, 7. Builds outside 0 to 19 are passed over, so from 30 the first
            // one tried is 19.
            for (int d = 0; d < 100; d++)
                for (int side = 0; side < (d ? 2 : 1); side++) {
                    const int build = side ? own + d : own - d;
                    if (build < 0 || build >= BUILDS)
                        continue;
                    look.bodyType = build;
                    if (const void *m = member(look))
                        return m;
                }
        }
    }
    // The last failed attempt left its name in the buffer, so it is cleared to match the null
    // result.
    name[0] = 0;
    return nullptr;
}
