// The hot sheet: the popup of the competition's facts that the competition
// hubs open (box id -666), and the data it keeps while a hub is up: the
// user team's injured players and its players in form, built after each
// competition match.
#pragma once

#include <cstdint>

struct FEScreen;
struct ZDTM_CUP;

enum {
    HOTSHEET_BOX_ID = -666,
    HOTSHEET_ROWS = 5,       // rows of each table the box shows
    HOTSHEET_MAX_ROWS = 32,  // rows the data keeps
    HOTSHEET_TEXT = 128,     // characters of a name or a text
    HOTSHEET_HEADING = 64,
};

// An injured player (772 bytes): name, injury days, weeks out, the
// injury's name and its severity.
struct HotSheetInjured {
    char16_t name[HOTSHEET_TEXT];
    uint16_t days;
    uint16_t weeks;
    char16_t injury[HOTSHEET_TEXT];   // at 260
    char16_t severity[HOTSHEET_TEXT]; // at 516
};
static_assert(sizeof(HotSheetInjured) == 772, "an injured row is 772 bytes");

// A player in form (792 bytes): name, goals, the form bar's colour, the
// form mark (1-3) and the mark's indent, the goals text, the mark's name
// and the team's short name.
struct HotSheetInForm {
    char16_t name[HOTSHEET_TEXT];
    uint16_t goals;
    uint16_t spare;
    uint32_t colour;
    uint16_t mark;
    uint16_t indent;
    char16_t goalsText[6];            // at 268
    char16_t markText[HOTSHEET_TEXT]; // at 280
    char16_t team[HOTSHEET_TEXT];     // at 536
};
static_assert(sizeof(HotSheetInForm) == 792, "an in-form row is 792 bytes");

struct HotSheetData {
    char16_t heading[HOTSHEET_HEADING];
    int32_t injuredCount;
    HotSheetInjured injured[HOTSHEET_MAX_ROWS];
    int32_t inFormCount;
    HotSheetInForm inForm[HOTSHEET_MAX_ROWS];
    int32_t kept[2]; // the two values kept while the box is up
};

// After a competition match: the data built from the statistics of the
// competition's first user team (none without a competition or a team).
void FESCR_hotsheet_build(ZDTM_CUP *cup);
// The data, null when none has been built.
const HotSheetData *FESCR_hotsheet_getData();

// Opens the box when data exists.
void FESCR_hotsheet_open(FEScreen *screen);
// Lays out the box's screen (the box's fill function).
void FESCR_hotsheet_fill(FEScreen *box);
void FESCR_hotsheet_rescroll(FEScreen *box);
void FESCR_hotsheet_onScroll(FEScreen *box);
void FESCR_hotsheet_setKind(int32_t *boxRecord);
void FESCR_hotsheet_free();
