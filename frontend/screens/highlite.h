// The highlights screen "highlite": the saved highlight replays of the
// user's folder in a list; a row is played back (the match set up with the
// highlight's teams, then the loading page of the game mode) or deleted.
#pragma once

#include <cstdint>

enum {
    FESCR_HILITE_VISIBLE = 6,     // rows the list shows; the scroll bar from 7
    FESCR_HILITE_BOX_CHOICE = 16, // play / delete / cancel
    FESCR_HILITE_BOX_DELETE = 3,  // the delete question
    FESCR_HILITE_BOX_FAILED = 4,
    FESCR_HILITE_TEXT_CHOICE = 5013,
    FESCR_HILITE_TEXT_EMPTY = 7501,
    FESCR_HILITE_TEXT_DELETE = 7257,
    FESCR_HILITE_TEXT_FAILED = 7258,
    FESCR_HILITE_TEXT_TEAMS = 2009,
    FESCR_HILITE_NAMED = 47, // header word 100: a save the user named
};

// Offsets into a highlight's 116-byte header.
enum {
    FESCR_HILITE_DATE_AT = 0, // the match text, 34 units
    FESCR_HILITE_DATE_UNITS = 34,
    FESCR_HILITE_NAME_AT = 68, // the slot's name, 16 units
    FESCR_HILITE_NAME_UNITS = 16,
    FESCR_HILITE_KIND_AT = 100,
    FESCR_HILITE_GROUP_AT = 104, // side 0, side 1 at +2
    FESCR_HILITE_TEAM_AT = 108,  // home, away at +2
};

// The row of a header: "name;date: teams" (a named save shows its name in
// place of the date).
void FESCR_highlite_formatRow(const uint8_t *header, char16_t *out, int room);
// The loading page a game mode's highlight plays through.
const char *FESCR_highlite_loadScreen(int mode);
// What the screen shows (tests): its rows and the slot of a row (-1 none).
int FESCR_highlite_rowCount();
int FESCR_highlite_slotOfRow(int row);
