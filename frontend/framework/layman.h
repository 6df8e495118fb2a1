// Layout loader: parses a screen's layout (a command stream made by the
// layout tool) into a temporary pool of layout records, following nested
// layouts; the object system turns each record into a live object.
#pragma once

#include <cstdint>

enum {
    LAYMAN_ROWS = 8,
    LAYMAN_ACTIONS = 16,
    LAYMAN_TRANSITIONS = 2,
    LAYMAN_ANIM_WORDS = 68,
    LAYMAN_PRESENCE_BYTES = 28, // one bit per opcode 0-223
    LAYMAN_TYPE_INCLUDE = 103,
};

// Attribute opcodes the object system reads.
enum {
    LAYMAN_ATTR_HELP = 16,
    LAYMAN_ATTR_VISIBLE = 86,
    LAYMAN_ATTR_AUTOREPEAT = 112,
    LAYMAN_ATTR_SOUNDMUTE = 201,
    LAYMAN_ATTR_DRAWMODE = 211,
};

struct LayoutAnim {
    int32_t words[LAYMAN_ANIM_WORDS];
};

// One action row of a layout record.
struct LayoutAction {
    uint32_t event;
    uint32_t reserved;
    uint32_t key;
    uint32_t targetId;
    uint32_t message;
    uint32_t argA;
    uint32_t argB;
    int32_t valueCond;
    int32_t sound;
};

struct LayoutObject {
    uint8_t type;
    uint8_t font;
    uint8_t layoutFlags;
    int16_t layer;
    uint16_t clipX, clipY, clipW, clipH;
    uint16_t height, width;
    int16_t textId;
    int16_t textOffsetX, textOffsetY;
    int16_t x, y;
    const char *shapeFile;
    const char *rowText[LAYMAN_ROWS];
    const char *listFormat;
    const char *text2;
    const char *extraFile;
    uint32_t packedA;
    uint8_t byteA, byteB;
    int16_t wordC;
    uint8_t byteD, byteE;
    uint8_t rowCount;
    uint8_t byteF;
    uint16_t packedB;
    int16_t helpId;
    uint32_t packedC;
    uint32_t packedD;
    uint32_t packedE; // bits 15-20 the action row count, 28 not selectable
    uint32_t flags;   // bit 0 visible, 5 auto-repeat, 3/4 flips, 21 drawMode 0x40
    uint32_t word108;
    uint32_t id;
    uint32_t imageId;
    LayoutAnim anim1;
    uint32_t value392;
    LayoutAnim anim2;
    uint32_t valueA, rowValueA[LAYMAN_ROWS];
    uint32_t value704;
    uint32_t value708;
    LayoutAnim anim3;
    uint32_t valueB, rowValueB[LAYMAN_ROWS];
    uint32_t value1020;
    int16_t word1024;
    LayoutAnim anim4;
    uint32_t valueC, rowTextId[LAYMAN_ROWS];
    uint32_t value1336;
    LayoutAnim anim5;
    uint32_t value1612;
    uint32_t pair1616[2], pair1624[2];
    uint32_t rowValueD[LAYMAN_ROWS];
    uint32_t value1664, value1668, value1672;
    uint32_t depth;
    uint32_t colour1;
    uint32_t navFlags;
    uint32_t pair1688[2], pair1696[2];
    uint32_t word1704;
    uint32_t colour2, colour3, colour4;
    uint32_t pair1720[2], value1728, pair1732[2];
    uint32_t word1740;
    uint32_t groupId;
    uint32_t soundMute;
    uint32_t sound;
    LayoutAction actions[LAYMAN_ACTIONS];
    uint32_t transitions[LAYMAN_TRANSITIONS][8];
    uint8_t presence[LAYMAN_PRESENCE_BYTES];
    uint32_t sliderValue1, sliderValue2;
    LayoutObject *parent;
    LayoutObject *next;
};

inline bool LAYMAN_has(const LayoutObject *record, int opcode)
{
    return opcode >= 0 && opcode < LAYMAN_PRESENCE_BYTES * 8 && (record->presence[opcode >> 3] >> (opcode & 7)) & 1;
}
inline int LAYMAN_actionCount(const LayoutObject *record)
{
    int n = (int)((record->packedE >> 15) & 63);
    return n > LAYMAN_ACTIONS ? LAYMAN_ACTIONS : n;
}

// Total records of a layout with its nested layouts.
int LAYMAN_count(const char *name);
// The pool for n records (collect: gather the default focus and navbar).
void LAYMAN_alloc(int n, int collect);
void LAYMAN_free();
// Parses a layout into the pool; the first record of the list (null: none).
LayoutObject *LAYMAN_load(const char *name, LayoutObject *parent);
LayoutObject *LAYMAN_first();
uint32_t LAYMAN_getDefaultFocus();
// The navbar filter: 1 when the record makes no object; isNav tells whether
// it is a navbar button that is kept.
int LAYMAN_dropNavButton(const LayoutObject *record, int *isNav);
// Screen attributes (85, 90, 91), and whether they stood before the first
// object.
int LAYMAN_getScreenAttribute(int opcode, int32_t *value);
