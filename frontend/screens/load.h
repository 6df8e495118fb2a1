// The saved-game screen "load": the user's saved competitions and saved
// settings as a list, in load mode (load or delete a game, reload or delete
// the settings) or save mode (save the running competition into a new or a
// used slot, save the settings, turn a game's autosave on or off). A small
// state machine, one step per screen tick, reads the directory, runs the
// chosen operation behind a progress pop-up and reports through message
// boxes. The competition hubs call FESCR_load_setMode, FESCR_load_saveCurrent
// and FESCR_load_markAutosave (frontend/fescr.h).
#pragma once

#include <cstdint>

struct FEScreen;

enum { FESCR_LOAD_SAVE = 0, FESCR_LOAD_LOAD = 1 };

// What a row of the list stands for.
enum {
    FESCR_LOAD_ROW_EMPTY = 0,    // the placeholder of an empty list
    FESCR_LOAD_ROW_SETTINGS = 1, // the saved settings
    FESCR_LOAD_ROW_GAME = 2,     // a saved game
    FESCR_LOAD_ROW_DAMAGED = 3,  // a slot whose information is damaged
    FESCR_LOAD_ROW_NEW = 4,      // save mode: the running competition into this slot
};

// Texts of the screen.
enum {
    FESCR_LOAD_TEXT_TEAMS = 2009,     // "%s v %s"
    FESCR_LOAD_TEXT_LOADED = 7249,
    FESCR_LOAD_TEXT_SAVED = 7250,
    FESCR_LOAD_TEXT_AUTO_ON = 7254,
    FESCR_LOAD_TEXT_AUTO_OFF = 7255,
    FESCR_LOAD_TEXT_DAMAGED = 1269,
    FESCR_LOAD_TEXT_NOTHING = 7501,
    FESCR_LOAD_TEXT_SETTINGS = 7573,
    FESCR_LOAD_TEXT_SETTINGS_UNDATED = 7574,
    FESCR_LOAD_TEXT_SLOTS_FULL = 7571,
    FESCR_LOAD_TEXT_CHOICE = 5013,
    FESCR_LOAD_TEXT_DELETED = 7664,
    FESCR_LOAD_TEXT_SAVE_DONE = 7260,
    FESCR_LOAD_TEXT_LOAD_FAILED = 7258,
    FESCR_LOAD_TEXT_AUTOSAVE_FAILED = 7593,
    FESCR_LOAD_TEXT_DELETE_QUESTION = 8702,
    FESCR_LOAD_TEXT_DELETE_SETTINGS = 8703,
    FESCR_LOAD_TEXT_HINT = 8700,
};

// The answers of the choice box (box id 16).
enum { FESCR_LOAD_BOX_CHOICE = 16, FESCR_LOAD_BOX_FULL = 18 };
// The box of a failed autosave, on the hub's screen.
enum { FESCR_LOAD_BOX_AUTOSAVE = 7593 };

// One row of the list: "%s;%s;%s" of a slot's 276-byte information part
// (the competition's name, its two teams through text 2009 in the order of
// the language, language 10 naming the second team first) with the status
// text; names are read bounded from their fields and a ";" in them becomes
// ",". Returns out.
char16_t *FESCR_load_gameRow(char16_t *out, int room, const uint8_t *info, int language, int statusText);

// The list as built (tests): the number of rows, and row n's kind and slot
// (-1 for none).
int FESCR_load_rowCount();
int FESCR_load_rowKind(int row);
int FESCR_load_rowSlot(int row);
// The state of the screen's machine (18 idle), and its mode.
int FESCR_load_getState();
int FESCR_load_getMode();

intptr_t FESCR_load_proc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
