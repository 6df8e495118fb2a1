// Pitch field (type 15): a team's tactics on a drawn pitch. A marker for
// every outfield player placed by the team's defence, midfield and attack
// line patterns, arrows at attacking full-backs and wide midfielders, and
// one tactic indicator chosen by the view mode. The formation screen gives
// it the team sheet (1509) and the view mode (1508).
//
// The layout gives the shape file (rowText[0]) and, through the shared
// pitch-field settings (opcodes 155-194, "pitchN" in the layout tool), every
// shape id and position:
//   155 pitch, 156 marker, 157 arrow A, 158 arrow B, 159-161 three further
//   shapes (bound, never drawn), 162-165 not used;
//   indicator shapes and their positions (x, y from the object's corner):
//   A0 166/167, A1 168/169, A2 170/171, A3 172/173, A4 174/175,
//   B0 176/177, B1 178/179, C0 180/181, C1 182/184,
//   D0 183/185, D1 186/187, D2 188/189, E0 162/190, E1 163/191, E2 164/192;
//   arrow A's offset 193, arrow B's offset 194.
#pragma once

#include <cstdint>

#include "frontend/framework/feobj.h"

struct FEShapeEntry;
struct FEScreen;
struct LayoutObject;
struct TeamSheet;

enum {
    FEFIELD_FILE_NAME = 64,
    FEFIELD_A = 5,
    FEFIELD_BC = 2,
    FEFIELD_DE = 3,
    FEFIELD_EXTRA = 3,
    FEFIELD_DEFENCE_ROWS = 11,
    FEFIELD_MIDFIELD_ROWS = 15,
    FEFIELD_ATTACK_ROWS = 6,
    FEFIELD_ROW_BYTES = 11,
    FEFIELD_TEXT_FEW = 1246, // shown instead of the markers
    FEFIELD_FEW = 6,         // a sheet count at or below this shows the text
};

enum {
    FEFIELD_MSG_A = 1500,     // accepted, no effect
    FEFIELD_MSG_B = 1504,     // accepted, no effect
    FEFIELD_MSG_VIEW = 1508,  // -, view mode 0-4
    FEFIELD_MSG_SHEET = 1509, // p1 a TeamSheet
};

struct FEFieldIndicator {
    uint32_t ids[FEFIELD_A];
    FEShapeEntry *shapes[FEFIELD_A];
    float x[FEFIELD_A], y[FEFIELD_A];
};

struct FEFieldObject {
    FEObject common;
    char file[FEFIELD_FILE_NAME];
    uint32_t pitchId, markerId, arrowIds[2], extraIds[FEFIELD_EXTRA];
    FEShapeEntry *pitch, *marker, *arrows[2], *extra[FEFIELD_EXTRA];
    FEFieldIndicator indicators[5]; // A (5 shapes), B, C (2), D, E (3)
    float arrowX[2], arrowY[2];
    int32_t defence, midfield, attack;
    uint8_t values[5]; // A, B, C, D, E
    uint8_t view;
};

// What a draw puts on the screen, in order: the pitch, the indicator, the
// arrows and the markers (each shape at its own size).
enum { FEFIELD_ITEM_PITCH, FEFIELD_ITEM_INDICATOR, FEFIELD_ITEM_ARROW, FEFIELD_ITEM_MARKER, FEFIELD_MAX_ITEMS = 32 };
struct FEFieldItem {
    FEShapeEntry *shape;
    float x, y;
    int kind;
};

void FEOBJ_fieldRegister();
FEObject *FEOBJ_field(FEScreen *screen, const LayoutObject *record);
intptr_t FEOBJ_fieldProc(FEObject *object, int message, intptr_t p1, intptr_t p2);
// The items of a field's draw (at most max kept; the count returned); *text
// is 1 when text 1246 stands in for the markers.
int FEOBJ_fieldItems(FEObject *field, FEFieldItem *out, int max, int *text);
// The count byte of the last team sheet given to any pitch field.
int FEOBJ_fieldSheetCount();
// The players of a line pattern (line 0 defence, 1 midfield, 2 attack): the
// count (0 for a row outside the tables) and their (x, y) percentages.
int FEOBJ_fieldPattern(int line, int row, int *xy);
// The screen position of a pattern player on a field.
void FEOBJ_fieldPlace(const FEObject *field, int px, int py, float *x, float *y);
