// Placeholder: front-end core: screens, ticks, drawing and the exit code. Not built yet; does nothing.
#include "frontend/fe.h"

namespace {
int coreMode;
}
void FE_initCore(int mode) { coreMode = mode; }
void FE_purgeCore() {}
void FE_registerScreens() {}
void FE_update() {}
void FE_draw(int) {}
int FE_getExitCode() { return 1; }
void FE_gotoScreen(const char *, int) {}
void * FE_getCurrentScreen() { return nullptr; }
void FE_setSpecialLegal(int) {}
void FE_seedRandom() {}
void FE_setFirstRun() {}
void FE_applyAudioLevels(GameOptions *) {}
int FE_isAttractVideoPlaying() { return 0; }
void FE_installAudioHooks() {}
void FE_installMatchSoundHook() {}
int FE_isScreenChangePending() { return 0; }
int FE_isPauseMode() { return coreMode; }
void FE_clearPrevScreen() {}
void FE_setRefreshFlag() {}
