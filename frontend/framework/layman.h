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
    LAYMAN_NAVBAR = 24,         // navbar ids a layout may list
    LAYMAN_STRING_AREA = 4096,  // bytes of the pool's string area
    LAYMAN_HEADER = 32,         // bytes in front of the command stream
    LAYMAN_INCLUDE_DEPTH = 4,   // nested layouts below a screen's own
};

// The layout file: little-endian, a 32-byte header (bytes 4-5 the signed
// record count of the file, 8-11 the offset of the data area, 16-31 the art
// directory the layout needs, NUL-terminated) and the command stream from
// byte 32. A command is an opcode byte and a signed count byte whose count
// 32-bit operand words are taken from the data area in command order; 255
// ends the stream, 252 opens a block of raw bytes closed by the next 253
// (neither takes a count byte). String operands are byte offsets from the
// start of the file to NUL-terminated texts.
enum {
    LAYMAN_OP_APPLY = 6,
    LAYMAN_OP_TEXT = 9,
    LAYMAN_OP_FOCUS = 17,
    LAYMAN_OP_ID = 18,
    LAYMAN_OP_NEW = 19,
    LAYMAN_OP_Y = 35,
    LAYMAN_OP_NAVBAR = 217,
    LAYMAN_OP_RAW = 252,
    LAYMAN_OP_RAWEND = 253,
    LAYMAN_OP_END = 255,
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

// Presence bits: bit (0x80 >> (opcode & 7)) of byte opcode >> 3, one per
// decoded command with an opcode below 224.
inline bool LAYMAN_has(const LayoutObject *record, int opcode)
{
    return opcode >= 0 && opcode < LAYMAN_PRESENCE_BYTES * 8 && (record->presence[opcode >> 3] & (0x80 >> (opcode & 7)));
}
inline void LAYMAN_setPresence(uint8_t *presence, int opcode)
{
    if (opcode >= 0 && opcode < LAYMAN_PRESENCE_BYTES * 8)
        presence[opcode >> 3] |= (uint8_t)(0x80 >> (opcode & 7));
}
inline int LAYMAN_actionCount(const LayoutObject *record)
{
    int n = (int)((record->packedE >> 15) & 63);
    return n > LAYMAN_ACTIONS ? LAYMAN_ACTIONS : n;
}
inline int LAYMAN_transitionCount(const LayoutObject *record)
{
    int n = (int)((record->packedE >> 21) & 63);
    return n > LAYMAN_TRANSITIONS ? LAYMAN_TRANSITIONS : n;
}

// Total records of a layout with its nested layouts: the new-record
// commands counted, never the header's figure alone. 0 for a layout that is
// missing or refused.
int LAYMAN_count(const char *name);
int LAYMAN_countNested(const char *name);
// The pool for n records and its 4096-byte string area (collect: also
// gather the default focus and the navbar list, which start empty).
void LAYMAN_alloc(int n, int collect);
void LAYMAN_free();
// The first free record, cleared and with its defaults; null when the pool
// is full.
LayoutObject *LAYMAN_newObject();
// Parses a layout into the pool, following its includes; the first record
// of the pool list (null: none). A layout that is missing or refused adds
// nothing; the reason goes to the log with the screen's name.
LayoutObject *LAYMAN_load(const char *name, LayoutObject *parent);
LayoutObject *LAYMAN_first();
// One attribute command (record null: the screen-level commands) with its
// count operand words; file and fileSize are the layout image that string
// operands point into (checked by the loader before this is called).
void LAYMAN_decodeAttribute(LayoutObject *record, int opcode, int count, const uint8_t *operands, const uint8_t *file,
                            int fileSize);
uint32_t LAYMAN_getDefaultFocus();
// The navbar filter: 1 when the record makes no object; isNav tells whether
// it is a navbar button.
int LAYMAN_dropNavButton(const LayoutObject *record, int *isNav);
// Screen attributes (85, 90, 91): 1 with the raw operand when the command
// stood before the first record.
int LAYMAN_getScreenAttribute(int opcode, int32_t *value);
// Whether the screen-level commands (before the first record) held opcode.
int LAYMAN_hasScreenCommand(int opcode);
// The shared tree (116-129, 196, 197) and pitch-field (155-194) settings:
// two words kept from the last layout that gave them (they outlive the
// pool); null for any other opcode.
const int32_t *LAYMAN_getSetting(int opcode);
// The navbar list of the layouts loaded since the pool was made.
int LAYMAN_getNavbar(const uint32_t **ids);
