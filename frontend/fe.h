// Front-end core: screens, ticks, drawing and the exit code.
#pragma once

#include "shell/options.h"

void FE_initCore(int mode);
void FE_purgeCore();
void FE_registerScreens();
void FE_update();
void FE_draw(int flags);
int FE_getExitCode();
void FE_gotoScreen(const char *name, int mode);
void *FE_getCurrentScreen();
void FE_setSpecialLegal(int value);
void FE_seedRandom();
void FE_setFirstRun();
void FE_applyAudioLevels(GameOptions *record);
int FE_isAttractVideoPlaying();
// Installs the front-end audio hooks (sound settings, front-end music events,
// the global sound object's callbacks).
void FE_installAudioHooks();
// Gives the global sound object its match sound callback.
void FE_installMatchSoundHook();
// 1 while screen changes are queued.
int FE_isScreenChangePending();
// The mode given to FE_initCore: 1 from the match enter (the in-match pause
// menus) until the front end is entered again, 0 in the front end.
int FE_isPauseMode();
// Forgets the previous screen.
void FE_clearPrevScreen();
// Asks the front end to redraw everything on its next frame.
void FE_setRefreshFlag();
