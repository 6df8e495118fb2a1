// Screen manager: the table of registered screens, the stack of up to five
// live screens, the record of the global objects that live across screens,
// and the default screen procedure that gives every screen its standard
// behaviour (objects freed and initialised, drawing, ticks, keys, pointer,
// focus and sounds). A screen's own procedure handles what it wants and
// passes the rest to FE_defaultScreenProc.
#pragma once

#include <cstdint>

#include "frontend/framework/feobj.h"

// Screen procedures: (screen, message, p1, p2).
typedef intptr_t (*FE_ScreenProc)(FEScreen *screen, int message, intptr_t p1, intptr_t p2);

// Screen messages.
enum {
    FEMSG_START = 0,
    FEMSG_FREE = 1,
    FEMSG_ENTER = 2,
    FEMSG_REINIT = 3,
    FEMSG_LEAVE = 4,
    FEMSG_ADDOBJECT = 5,
    FEMSG_ADDCURSOR = 6,
    FEMSG_DRAW = 8,
    FEMSG_TICK = 9,
    FEMSG_ANSWER = 12,
    FEMSG_KEYDOWN = 13,
    FEMSG_KEYUP = 14,
    FEMSG_FORWARD = 15,
    FEMSG_BACK = 16,
    FEMSG_KEYCODE = 17,
    FEMSG_POINTER = 27,
    FEMSG_SETDEFAULTFOCUS = 28,
    FEMSG_FOCUS = 29,
    FEMSG_MARKALL = 35,
    FEMSG_PLAYSOUND = 36,
    FEMSG_PRELOAD = 41,
    FEMSG_UNLOADED = 42,
};

enum {
    FE_STACK_DEPTH = 5,
    FE_SCREEN_ROWS = 124,
    FE_SCREEN_NAME = 11, // characters of a registered name
    FE_LIVE_NAME = 8,    // characters of a live screen's name
    FE_SCREEN_DIRS = 31,
};

// Keys of the key word that the screen manager reads.
enum : uint32_t {
    FE_KEY_SELECT = 0x40000,
    FE_KEY_NOPRESS = 0x3000000,
    FE_KEY_UP = 0x4000000,
    FE_KEY_DOWN = 0x8000000,
    FE_KEY_RIGHT = 0x10000000,
    FE_KEY_LEFT = 0x20000000,
    FE_KEY_DIRECTIONS = 0x3C000000,
    FE_KEY_BUTTON1 = 0x40000000,
    FE_KEY_BUTTON2 = 0x80000000,
    FE_KEY_BUTTONS = 0xC0000000,
};

struct FEScreenDef {
    char name[FE_SCREEN_NAME + 1];
    FE_ScreenProc proc;
    int dir;
};

// One id index row (FEOBJ_buildIndex).
struct FEIndexRow {
    uint32_t id;
    FEObject *object;
};

// A live screen (or the global record).
struct FEScreen {
    FEObject *first; // a stacked screen counts as present only while set
    int16_t count;
    char name[FE_LIVE_NAME + 1];
    uint8_t overlay;
    int32_t ownsObjects;
    int32_t words[3];
    int32_t attrCount;     // screen attribute 85
    float attrTimes[2];    // screen attributes 90 and 91 / 1000
    uint32_t defaultFocusId;
    uint32_t lastFocusId;
    int32_t busy; // bit 0: leaving
    FEIndexRow *index;
    int indexCount;
    FE_ScreenProc proc;
    uint32_t serial; // which load of the record this is (never 0 while loaded)
};

enum { FE_SCREEN_LEAVING = 1 };

void FE_initScreens();
void FE_purgeScreens();
// Registration: a full table is a programming fault.
void FE_registerScreen(const char *name, FE_ScreenProc proc, int dir);
void FE_unregisterLastScreen();
int FE_getScreenCount();
// A row of the screen table in registration order (null past the end), and
// the procedure a name finds (its last registration; null when none).
const FEScreenDef *FE_getScreenDef(int row);
FE_ScreenProc FE_findScreenProc(const char *name);
// 1 when the name is registered.
int FE_isScreenRegistered(const char *name);
const char *FE_getScreenDir(const char *name);
FEScreen *FE_loadScreen(const char *name, int overlay);
FEScreen *FE_getCurrentScreen();
int FE_getScreenDepth();
FEScreen *FE_getStackedScreen(int n);
FEScreen *FE_findTopScreen();
FEScreen *FE_findStackedScreen(const char *name);
int FE_hasOverlay();
FEScreen *FE_getGlobalScreen();
intptr_t FE_callScreenProc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
// Counts the times a screen's objects were destroyed: code that holds an
// object across a call that may change screens compares it before and after.
unsigned FE_getDestroyCount();
intptr_t FE_defaultScreenProc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
void FE_handleKeyUp(FEScreen *screen, uint32_t key);
void FE_deselectAll(FEScreen *screen);
void FE_addCursor(FEScreen *screen, FEObject *cursor);
FEObject *FE_getCursorObject();
FEObject *FE_getChatBox();
void FE_enableChatBox();
void FE_setRefreshFlag();
int FE_getRefreshFlag();
// The manager's key state: the key-down flag and the pressed object.
int FE_isKeyDown();
FEObject *FE_getPressedObject();
// Appends an object to a screen's list.
void FE_appendObject(FEScreen *screen, FEObject *object);
