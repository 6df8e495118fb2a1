// List widget (type 4): the front end's table. A grid of items laid out row
// by row (item i in grid row i / across, grid column i % across), each item
// a row of column texts made from one 16-bit source string through the
// list's format language; a selection, scrolling by whole cells or small
// steps, paging, pointer selection, one cell edited in place, a highlight
// behind the selection, and notes to the screen when the selection or the
// scroll position changes.
//
// The format holds one section per column, each ended by "}": commands
// a (c, l, r or s: alignment), c (colour), f (font), w (width), x, y (the
// column's place in the cell) and "{" the template up to "}", which ends the
// section. In a template "%o" copies the next ";"-field of the source and
// "%s" does too, reading "{c" digit "}" as the cell's colour.
//
// Layout values (each taken when nonzero): listsize1 across, listsize2
// rows, packedd9 item text length, value1336 cell width, word1024 cell
// height, packede10 visible columns, listvalue visible rows, flag8 wrap,
// packedc10 the default font, textcolour / value1020 / value1664 / value704
// the normal, selected, marked and disabled colours, byted the highlight
// mode, text (the first) and image the highlight shape, pair1720 and
// pair1732 the highlight's offset and size, value1728 the highlight's left
// corners' colour, text2 and value392 the edit cursor's shape, listflags the
// maximum edit length, wordc the key-repeat delay after a move, flag1 a
// visible selection (object flag 0x20), listformat the format.
#pragma once

#include <cstdint>

#include "frontend/framework/feobj.h"
#include "frontend/widgets/feedit.h"

struct FEShapeEntry;
struct FEScreen;
struct LayoutObject;

enum {
    FELIST_COLUMNS = 12,
    FELIST_FIT_CHARS = 128, // a cell cut to its column ("...")
    FELIST_TEMPLATE = 64, // characters of a column template, end mark included
    FELIST_FORMAT = 360,  // characters of the format string, end mark included
    FELIST_FILE_NAME = 64,
};

// List flags.
enum : uint8_t {
    FELIST_VSCROLL = 0x01,
    FELIST_HSCROLL = 0x02,
    FELIST_WRAP = 0x04,
    FELIST_EDITING = 0x08,
    FELIST_ALWAYSSHOW = 0x10,
    FELIST_CHANGED = 0x40,
    FELIST_ROWLOCKED = 0x80,
};

// Item status bits.
enum : uint8_t {
    FELIST_ITEM_SELECTED = 0x01,
    FELIST_ITEM_MARKED = 0x02,
    FELIST_ITEM_DISABLED = 0x04,
    FELIST_ITEM_SET = 0x10,
};

// Highlight mode bits.
enum : uint8_t {
    FELIST_HI_RECT = 0x01,
    FELIST_HI_SHAPE = 0x02,
    FELIST_HI_RECTMODE = 0x04,
    FELIST_HI_TEXT = 0x08,
    FELIST_HI_UNFOCUSED = 0x10,
};

// Messages (p1, p2); "-" an argument not used.
enum {
    FELIST_MSG_COLOUR = 603,     // -, normal text colour
    FELIST_MSG_UP = 1000,        // scroll up (a cell, or 2 units)
    FELIST_MSG_DOWN = 1001,
    FELIST_MSG_FORMAT = 1002,    // p1 a 16-bit format
    FELIST_MSG_ADD = 1003,       // p1 a 16-bit source
    FELIST_MSG_DELETE = 1004,    // -, index
    FELIST_MSG_EMPTY = 1005,
    FELIST_MSG_VISROWS = 1006,
    FELIST_MSG_VISCOLUMNS = 1007,
    FELIST_MSG_COUNT = 1008,
    FELIST_MSG_CAPACITY = 1009,
    FELIST_MSG_SET = 1010,       // p1 source, p2 index
    FELIST_MSG_SHOW = 1011,      // -, index: select and scroll into view
    FELIST_MSG_GETSEL = 1012,
    FELIST_MSG_PRESSCOLUMN = 1013,
    FELIST_MSG_SELECT = 1014,    // -, index
    FELIST_MSG_MOVEUP = 1015,
    FELIST_MSG_MOVEDOWN = 1016,
    FELIST_MSG_MOVERIGHT = 1017,
    FELIST_MSG_MOVELEFT = 1018,
    FELIST_MSG_STEPUP = 1019,    // small steps: 2 vertically, 8 across
    FELIST_MSG_STEPDOWN = 1020,
    FELIST_MSG_STEPRIGHT = 1021,
    FELIST_MSG_STEPLEFT = 1022,
    FELIST_MSG_FIRSTCOLUMN = 1023,
    FELIST_MSG_FIRSTROW = 1024,
    FELIST_MSG_SETACROSS = 1025, // -, n
    FELIST_MSG_SETROWS = 1026,   // -, n
    FELIST_MSG_STATUSOR = 1027,  // index, bits
    FELIST_MSG_STATUSCLEAR = 1028,
    FELIST_MSG_STATUS = 1029,    // index
    FELIST_MSG_ITEMTEXT = 1030,  // -, index: the address of the item's slot
    FELIST_MSG_EDIT = 1031,      // item, column
    FELIST_MSG_ENDEDIT = 1032,
    FELIST_MSG_EDITING = 1033,
    FELIST_MSG_REMEMBER = 1034,  // item, column
    FELIST_MSG_CELLTEXT = 1035,  // p1 a 16-bit buffer (item text length characters)
    FELIST_MSG_CANMOVE = 1036,   // -, direction key word
    FELIST_MSG_CANSCROLL = 1037,
    FELIST_MSG_FILTER = 1038,    // p1 an FETEXT_Filter
    FELIST_MSG_ALWAYSON = 1039,
    FELIST_MSG_ALWAYSOFF = 1040,
    FELIST_MSG_ALWAYS = 1041,
    FELIST_MSG_CALLBACK = 1042,  // p1 an FELIST_DrawCallback, p2 0
    FELIST_MSG_SETCOUNT = 1043,  // -, n
    FELIST_MSG_PLACE = 1044,     // p1 an object
    FELIST_MSG_LINK = 1045,      // p1 a list
    FELIST_MSG_ROWLOCK = 1046,
    FELIST_MSG_CHANGED = 1047,   // to the screen: the selection changed (p1 the list)
    FELIST_MSG_ACROSS = 1048,
    FELIST_MSG_ROWS = 1049,
    FELIST_MSG_CONTENTW = 1200,
    FELIST_MSG_CONTENTH = 1201,
    FELIST_MSG_WINDOWW = 1202,
    FELIST_MSG_WINDOWH = 1203,
    FELIST_MSG_SCROLLX = 1204,
    FELIST_MSG_SCROLLY = 1205,
    FELIST_MSG_SETSCROLLX = 1206, // -, value
    FELIST_MSG_SETSCROLLY = 1207,
    FELIST_MSG_UP2 = 1208,
    FELIST_MSG_DOWN2 = 1209,
    FELIST_MSG_RIGHT = 1210,
    FELIST_MSG_LEFT = 1211,
    FELIST_MSG_PAGEUP = 1212,
    FELIST_MSG_PAGEDOWN = 1213,
    FELIST_MSG_PAGERIGHT = 1214,
    FELIST_MSG_PAGELEFT = 1215,
    FELIST_MSG_SNAP = 1216,
    FELIST_SCREEN_SCROLLED = 22,  // to the screen: p2 the message that moved the list
};

struct FEListColumn {
    uint32_t hasWidth, hasX, hasY, hasAlign, hasColour, hasFont, hasTemplate;
    uint8_t kind; // 1 plain, 2 the template holds "%o"
    float width, x, y;
    uint8_t align; // 0 left, 1 centred, 2 right, 100 from "s" (drawn left)
    uint8_t colour;
    uint8_t font;
    char16_t text[FELIST_TEMPLATE];
};

// A cell: its text lies in its item's slot, offset characters in (so that
// a cell keeps its text when items move up).
struct FEListCell {
    uint16_t offset;
    float width;
    uint8_t flags; // bit 0: a colour escape was read
    uint8_t colour;
};

struct FEListObject;
typedef void (*FELIST_DrawCallback)(FEListObject *list, int item);

struct FEListObject {
    FEObject common;
    int16_t across, rows;
    int32_t capacity;
    int16_t itemLength;
    int16_t cellW, cellH;
    int16_t visColumns, visRows;
    int16_t count, selection;
    float scrollX, scrollY;
    uint8_t listFlags;
    uint8_t font;
    uint8_t colours[4]; // normal, selected, marked, disabled
    uint8_t hiMode;
    char hiFile[FELIST_FILE_NAME];
    uint32_t hiId;
    FEShapeEntry *hiShape;
    float hiX, hiY, hiW, hiH;
    uint32_t hiColours[4]; // top-left, top-right, bottom-right, bottom-left
    char formatNarrow[FELIST_FORMAT];
    char16_t format[FELIST_FORMAT];
    int16_t columnCount;
    FEListColumn columns[FELIST_COLUMNS];
    char16_t *items;   // capacity x item text length ("itembuffer")
    uint8_t *status;   // ("itemStatus")
    FEListCell *cells; // capacity x FELIST_COLUMNS ("itemp")
    int16_t editItem, editColumn, maxEdit;
    FETextEntry entry;
    char cursorFile[FELIST_FILE_NAME];
    uint32_t cursorId;
    FEShapeEntry *cursorShape;
    FETEXT_Filter filter;
    int16_t pointerX, pointerY, pressX, pressY;
    FELIST_DrawCallback callback;
    FEListObject *link;
    int16_t repeatDelay; // -1: the repeat delay is left alone
    int16_t rememberItem, rememberColumn;
    int16_t rebuilds;
};

// Parses a format into at most FELIST_COLUMNS columns; returns the count.
int FELIST_parseFormat(const char16_t *format, FEListColumn *columns);
// Whether a text fits column `column` of the list in that column's font
// (a column without a width has the rest of the cell), as the list draws
// it; a column of no room or past the format's end takes any text.
int FELIST_fitsColumn(const FEListObject *list, int column, const char16_t *text);

void FEOBJ_listRegister();
FEObject *FEOBJ_list(FEScreen *screen, const LayoutObject *record);
intptr_t FEOBJ_listProc(FEObject *object, int message, intptr_t p1, intptr_t p2);
