// Front-end core: the entry point of the menu system. Mode 0 is the front
// end proper, mode 1 the in-game pause menus with the same machinery. The
// core owns the per-tick cycle (queued screen changes, input, storage jobs,
// ticks of every stacked screen), the draw entry, the queue through which
// screens ask to change screen, the names of the current and previous
// screen, the exit code read by the game shell, and the network key codes.
//
// Screen changes are requested, never done at once: they are queued and
// applied at the start of the next tick; the screen that asked for a goto or
// pop is marked leaving at once and gets only default handling until gone.
#pragma once

#include <cstdint>

#include "frontend/framework/feglue.h"
#include "frontend/framework/fescreen.h"

struct FEScreen;

enum {
    FE_QUEUE_ENTRIES = 32,
    FE_NAME_BYTES = 16,
    FE_SCREEN_WIDTH = 640,
    FE_SCREEN_HEIGHT = 480,
    FE_TICK_UNITS = 3, // the tick counter grows by 3 per tick
    FE_KEY_REPEAT_DELAY = 6,
};

// Kinds of a queued change.
enum { FE_CHANGE_GOTO = 1, FE_CHANGE_PUSH = 2, FE_CHANGE_POP = 3 };

struct FEScreenChange {
    uint8_t kind;
    uint8_t remember;
    char name[FE_NAME_BYTES + 1];
};

void FE_initCore(int mode);
void FE_purgeCore();
void FE_registerScreens();
// Test seam: the screen registrars FE_registerScreens calls (null: the
// screens' own table).
typedef void (*FE_Registrar)();
void FE_setRegistrars(const FE_Registrar *registrars, int count);
void FE_update();
// Applies the queued screen changes at once (a box answering a callback).
void FE_processScreenQueue();
void FE_draw(int arg);
// how 0: goto remembering the current screen; 2: goto that leaves the
// previous name at "matchsel"; other values: overlay push. A null name pops.
void FE_gotoScreen(const char *name, int how);
void FE_gotoPrevScreen();
void FE_clearPrevScreen();
const char *FE_getScreenName();
void FE_getPrevScreenName(char *buffer);
int FE_isScreenChangePending();
void FE_setTransitionSounds(int mask);
int FE_getTransitionSounds();
int FE_getExitCode();
void FE_setExitCode(int code);
int FE_isPauseMode();
int FE_getTicks();
int FE_getLastInputTick();
int FE_getKeyRepeatDelay();
void FE_setKeyRepeatDelay(int n);
void FE_resetKeyRepeat();
int FE_isKeyLatchSet();
void FE_clearKeyLatch();
void FE_getInputState(uint32_t *record);
void FE_setPointerInput(int flag);
int FE_getPointerInput();
void FE_setSpecialLegal(int value);
int FE_getSpecialLegal();
int FE_handleNetKey(FEScreen *screen, int code);
// The queue as it stands (tests and the debugger).
int FE_getQueue(const FEScreenChange **entries);
