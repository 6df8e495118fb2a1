// "options": the match settings pages and the controls page. The screen
// edits a working copy of the settings record through tables of option
// items, one page of rows at a time; sliders for sound and picture apply at
// once; leaving or SAVE writes the working copy back. The pause menu's
// option pages run the same procedure (pause mode).
#pragma once

#include <cstdint>

struct FEScreen;
struct GameOptions;
struct OptionItem;

typedef void (*OptionHandler)(FEScreen *screen, OptionItem *item, int direction); // 0 previous, 1 next, 2 the list's
typedef void (*OptionUpdater)(FEScreen *screen, OptionItem *item);

// One row of a page.
struct OptionItem {
    int row;                 // 0: the page selector
    OptionHandler handler;   // none: the row is hidden
    OptionUpdater updater;   // none: the generic updater
    OptionUpdater pageEnter; // row 0 only: the page became current
    uint16_t label;          // text id of the row's label (0 none)
    uint8_t count;           // number of values
    const uint16_t *values;  // value text ids (none: built by the updater, or a pure slider)
    void (*set)(GameOptions *record, int value);
    int (*get)(const GameOptions *record);
    uint8_t *valueByte;      // the value when there is no setter and getter
    uint8_t lockPause, lockTraining, lockClient, lockStarted, lockCompetition, lockLanguageSet;
    uint8_t lockedNow;       // bit 0: locked at the last draw
    uint8_t step;            // 0: a list row, else a slider row and its step
};

enum {
    OPTIONS_PAGES = 8,
    OPTIONS_ROWS = 10,
    OPTIONS_CONTROL_ROWS = 11,
    OPTIONS_CONTROLS_PAGE = 6,
    OPTIONS_ACTIONS = 9,
    OPTIONS_BOX_QUIT = 0,
    OPTIONS_BOX_RESET = 1,
    OPTIONS_BOX_COMPETITION = 2,
    OPTIONS_BOX_KEY = 3,
    OPTIONS_BOX_BUTTON = 4,
};

void FESCR_options_register();
intptr_t FESCR_options_proc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);

void FESCR_options_showPage(FEScreen *screen);
void FESCR_options_showItem(FEScreen *screen, OptionItem *item);
int FESCR_options_isLocked(const OptionItem *item);
void FESCR_options_setRowState(FEScreen *screen, OptionItem *item, int state);
void FESCR_options_setButton(FEScreen *screen, const char *id, int state);
void FESCR_options_compare(FEScreen *screen);
void FESCR_options_leave(FEScreen *screen);
void FESCR_options_listHandler(FEScreen *screen, OptionItem *item, int direction);
void FESCR_options_pageHandler(FEScreen *screen, OptionItem *item, int direction);
void FESCR_options_setCamera(GameOptions *record, int value);
int FESCR_options_getCamera(const GameOptions *record);
void FESCR_options_setBrightness(GameOptions *record, int value);

// The page after (direction 1) or before (0) in pause mode: 2, 3, 4, 5, 7
// round; from the controls page 7 or 5.
int FESCR_options_pauseNextPage(int page, int direction);
// The rows of a page (0-5, 7; the controls page 6), null for none.
OptionItem *FESCR_options_getPage(int page);

// The controls page.
// A key's name by its scan code: a text of its own, a letter through the
// keyboard map, or "Unknown".
const char16_t *FESCR_controls_keyName(int scancode);
// A captured key value as the scan code stored (-1 for none), after the
// text language's layout exchanges (French 2, German 3).
int FESCR_controls_captureScancode(int typed, int language);
// The nine actions' default pad button masks.
int FESCR_controls_defaultMask(int action);
// A pad button mask as shown for a device with that many buttons.
const char16_t *FESCR_controls_buttonName(int mask, int buttonCount);

// The screen as it stands (tests).
struct OptionsView {
    int page;
    int changed, controlsChanged, saveAllowed;
    const GameOptions *work;
    int chosenDevice; // device position of the controls page's choice (-1 none)
    int pending[OPTIONS_ACTIONS]; // -2: no pending change
};
const OptionsView *FESCR_options_view();
// Start-up languages that use the language-specific page set (tests name
// their own; null restores the built-in list).
void FESCR_options_setLanguageSetTable(const int *languages, int count);
