// The fixtures screens ("tncfix", "clfix", "ccfix", "cmpfix", "u22fix",
// "toufix"): every fixture of the running competition in date order, a
// blank row between match days, the user's fixtures marked, the next one
// barred; the season's three comps merged into one calendar; the next
// fixture simulated on request.
#pragma once

#include <cstdint>

struct FEScreen;
struct FEListObject;

enum {
    FIX_ROW_BYTES = 6,
    FIX_VISIBLE = 11,
    FIX_ROW_HEIGHT = 18,
    FIX_TOP_Y = 121,
    FIX_SEPARATOR = -1, // list number of a date separator
    FIX_HIDDEN = -99,   // ... of a fixture hidden in the bracket phase
    FIX_NO_COMP = 255,
};

// One list row as the block keeps it (6 bytes): comp 0-2 (255 separator or
// hidden), list number, the fixture's index in its comp (-1 separator).
struct FixtureRow {
    int comp;
    int number;
    int index;
};

void FESCR_fix_register();
intptr_t FESCR_fix_proc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
// Rebuilds the row block (a counting pass, then the block filled).
void FESCR_fix_build(FEScreen *screen);
// Fill the block (null: count only); both return the row count.
int FESCR_fix_buildSeasonRows(uint8_t *rows);
int FESCR_fix_buildRows(uint8_t *rows);
// The rows built (tests): count and row n.
int FESCR_fix_getRowCount();
FixtureRow FESCR_fix_getRow(int n);
int FESCR_fix_getTop();
int FESCR_fix_getNextRow();
// Row n's text in the language (" ; ; ; ; " for a separator, empty for a
// hidden fixture); false past the rows.
bool FESCR_fix_formatRow(char16_t *out, int capacity, int n, int language);
void FESCR_fix_drawRow(FEListObject *list, int row);
void FESCR_fix_scroll(FEScreen *screen, int step);
void FESCR_fix_placeBars(FEScreen *screen);
void FESCR_fix_showKeys(FEScreen *screen);
void FESCR_fix_scrollToNext(FEScreen *screen);
// Leaves to the stage screen when the competition moved on: 1 when it
// opened a screen.
int FESCR_fix_gotoStage(int back);
