// Placeholder for the display module: the hardware record stays cleared.
#include "shell/display.h"

#include <cstring>

namespace {
HardwareInfo hardwareInfo;
}

void GAME_readHardwareInfo() { std::memset(&hardwareInfo, 0, sizeof hardwareInfo); }

HardwareInfo *GAME_getHardwareInfo() { return &hardwareInfo; }

int DISPLAY_checkDesktopDepth(int) { return 32; }
int GAME_checkMemory(int) { return 1; }
void DISPLAY_chooseDriver() {}
void DISPLAY_initModes() {}
int DISPLAY_setMode(int) { return 1; }
void DISPLAY_getMode(int, int *, int *, int *) {}
void DISPLAY_applyModeSize(int) {}
int DISPLAY_checkFocus() { return 0; }
int DISPLAY_isInactive() { return 0; }
void DISPLAY_waitWhileInactive() {}
void DISPLAY_setInactive() {}
int DISPLAY_screenWidth() { return 640; }
int DISPLAY_screenHeight() { return 480; }
