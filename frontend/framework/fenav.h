// Navigation table and focus: one object of the front end has the focus.
// Focus follows the pointer (the topmost selectable object under it) and
// moves between objects with the direction keys through the navigation
// table, rebuilt from a screen's focusable objects whenever the screen is
// built, re-initialised or uncovered. Also the focus lock (an edit box takes
// all keys) and the focus memory of 91 screens.
#pragma once

#include <cstdint>

#include "frontend/framework/feobj.h"

enum { FE_NAVTAB_ENTRIES = 256, FE_FOCUS_MEMORY_ROWS = 91 };

struct NavTabEntry {
    uint8_t enabled;
    uint8_t type;
    int16_t centreX, centreY;
    uint8_t mark;
    int16_t listIndex;
    uint32_t id;
    uint32_t navFlags;
    uint32_t groupId;
    FEObject *object;
};

struct NavTab {
    uint8_t count;
    int16_t lastIndex;
    uint32_t scanPos;
    NavTabEntry entries[FE_NAVTAB_ENTRIES];
};

void FE_initNav();
void FE_purgeNav();
NavTab *FE_getNavTab();
void FE_buildNavTab(FEScreen *screen);
int FE_setNavEnable(uint32_t id, int value);
NavTab *FE_resetNavTab();
int FE_navigate(FEScreen *screen, uint32_t key);
void FE_pointerFocus(FEScreen *screen, const uint32_t *word);
void FE_focusDefault(FEScreen *screen);
// The topmost selectable, shown, enabled object of screen under the pointer.
FEObject *FE_underPointer(FEScreen *screen);
// As FE_focusDefault, but with nothing under the pointer the focus stays,
// or, with none, the screen's first focus from its layout takes it quietly:
// a screen just entered keeps somewhere for the keys and pads to move from.
void FE_focusDefaultOrFirst(FEScreen *screen);
// The first object of screen, in the layout's order, that the keys can
// reach and focus (shown, enabled, selectable, with a way in); null when none.
FEObject *FE_firstReachable(FEScreen *screen);
// A key with nothing focused (the pointer left every object): the object
// under the pointer, else the one the screen last focused, else its first
// focus from its layout takes the focus, so that the key acts on it instead
// of being lost. 1 when something has the focus after it.
int FE_regainFocus(FEScreen *screen);
int FE_pointerOverFocus(FEObject *object);
void FE_setFocus(FEScreen *screen, FEObject *object);
void FE_clearFocus();
FEObject *FE_getFocus();
// The focus itself, without messages (the screen manager's FOCUS handling).
void FE_storeFocus(FEObject *object);
void FE_lockFocus();
void FE_unlockFocus();
int FE_isFocusLocked();
// The focused object's auto-repeat flag, read by input.
int FE_getFocusRepeat();
void FE_setFocusRepeat(int flag);
// The pointer as the screen manager last saw it.
void FE_getPointer(int *x, int *y);
void FE_setPointer(int x, int y);

// Focus memory.
void FE_rememberFocus(FEObject *object);
void FE_armFocusMemory(); // a screen was pushed: its first focus is not recorded
void FE_clearAllFocusMemory();
void FE_clearTeamManagerFocus();
void FE_clearFocusMemory(const char *name);
// The remembered id of a screen name (0 none or unknown). Focus is
// recorded into the first row.
uint32_t FE_getFocusMemory(const char *name);
