// Tournament tree (type 17): a competition's groups or knock-out rounds as
// columns of bracket boxes, each with two team slots that carry a name and
// up to three scores. The competition screens fill it one column (group) at
// a time through the accessors; the user pans it column by column and row by
// row with eased scrolling. One scroll animation runs at a time, shared by
// every tree.
//
// The layout gives the shape file (rowText[0]), the bracket background
// (image), the first and second end boxes (rowTextId 0 and 1), the font and,
// through the shared tree settings ("treeN" in the layout tool; each taken
// only when the record carries it): 116 cell size, 117 column and row gaps,
// 118 column origin, 119 and 120 the slots' name offsets, 121 tree flags,
// 122 and 123 the slots' score offsets, 124 name width and score area width,
// 125 first end box offset, 126 name alignment, 127 end box text alignment,
// 128 first end box size, 129 second end box offset, 196 second end box
// size, 197 the end box text offset (the text width: the first end box's
// width less twice the offset's x).
#pragma once

#include <cstdint>

#include "frontend/framework/feobj.h"

struct FEShapeEntry;
struct FEScreen;
struct LayoutObject;

enum {
    FETREE_NAME = 64, // characters of a slot's name, end mark included
    FETREE_FILE_NAME = 64,
    FETREE_SCORES = 3,
    FETREE_SCORE_HIDDEN = 255, // the second and third score not shown
    FETREE_FLAG_HILITE = 0x3,  // slot flags: a highlighted (filled) box
    FETREE_FLAG_NOBOX = 0x4,
    FETREE_FLAG_END = 2,       // the first slot's flags exactly: an end bracket
    FETREE_KEEP_RIGHT = 0x1,   // tree flag: scroll x from 0, one column more
};

enum {
    FETREE_MSG_SETX = 1800,   // -, x
    FETREE_MSG_SETY = 1801,   // -, y
    FETREE_MSG_MOVEX = 1802,  // -, dx (eased)
    FETREE_MSG_MOVEY = 1803,  // -, dy (eased)
    FETREE_MSG_SCROLL = 1804, // -, key word
};

struct FETreeSlot {
    char16_t name[FETREE_NAME];
    int32_t scores[FETREE_SCORES];
    uint8_t scoreCount;
    uint32_t flags;
    int32_t value;
};

struct FETreeBracket {
    FETreeSlot slots[2];
    FETreeBracket *next;
};

struct FETreeGroup {
    int32_t count;
    FETreeBracket *first;
    FETreeGroup *next;
};

struct FETreeObject {
    FEObject common;
    int32_t groupCount;
    FETreeGroup *first;
    uint8_t endAlign, font, teamColour, endTextColour;
    char file[FETREE_FILE_NAME];
    uint32_t endId1, backgroundId, endId2;
    FEShapeEntry *end1, *background, *end2;
    float scrollX, scrollY;
    float cellW, cellH, columnGap, rowGap;
    float originX, originY;
    float nameX[2], nameY[2], scoreX[2], scoreY[2];
    float nameWidth, scoreWidth;
    float viewX, viewY, viewW, viewH;
    float end1X, end1Y, end1W, end1H, endTextX, endTextY, endTextW;
    float end2X, end2Y, end2W, end2H;
    uint8_t nameAlign;
    uint32_t treeFlags;
};

// What a draw puts on the screen.
enum { FETREE_OP_SHAPE, FETREE_OP_RECT, FETREE_OP_FRAME, FETREE_OP_TEXT, FETREE_MAX_OPS = 256 };
struct FETreeOp {
    int kind;
    float x, y, w, h;
    uint32_t colour; // the first corner's colour (rect, frame) or the colour index (text)
    FEShapeEntry *shape;
    char16_t text[FETREE_NAME];
};

void FEOBJ_treeRegister();
FEObject *FEOBJ_tree(FEScreen *screen, const LayoutObject *record);
intptr_t FEOBJ_treeProc(FEObject *object, int message, intptr_t p1, intptr_t p2);

// Accessors; each does nothing with a null argument.
FETreeGroup *FEOBJ_treeAddGroup(FEObject *tree);
FETreeBracket *FEOBJ_treeAddBracket(FETreeGroup *group);
// scores: three values or null to keep them.
void FEOBJ_treeSetTeamA(FETreeBracket *bracket, const char16_t *name, const int32_t *scores, uint32_t flags,
                        int32_t value);
void FEOBJ_treeSetTeamB(FETreeBracket *bracket, const char16_t *name, const int32_t *scores, uint32_t flags,
                        int32_t value);
void FEOBJ_treeSetScoreCount(FETreeSlot *slot, int n);
void FEOBJ_treeSetFlag(FEObject *tree, int on);
int FEOBJ_treeGetFlag(FEObject *tree);
void FEOBJ_treeSetExtent(FEObject *tree, int columns, int rows);
float FEOBJ_treeColumnWidth(FEObject *tree);
float FEOBJ_treeRowHeight(FEObject *tree);
void FEOBJ_treeSetHighlight(FEObject *tree, uint32_t id);
void FEOBJ_treeScroll(FEObject *tree, uint32_t key);
// The draw's operations (at most max kept; the count returned).
int FEOBJ_treeDrawOps(FEObject *tree, FETreeOp *out, int max);
// 1 while the shared animation moves an axis (0 x, 1 y).
int FEOBJ_treeAnimating(int axis);
