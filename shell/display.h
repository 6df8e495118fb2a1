// Display modes, 3D-driver choice and the hardware capability record.
#pragma once

#include <cstdint>

// What the program found out about the machine at start-up; the renderer,
// the sound system and the render-quality default read it.
struct HardwareInfo {
    int32_t cpuMHz;          // processor clock in MHz
    int32_t cpuKind;         // 1 AMD, 2 Cyrix, 0 any other
    int32_t cpuHasTimeStamp; // 1 when the processor has a time-stamp counter
    int32_t recordKind;      // always 4
    int32_t memoryKB;        // physical memory in KB
    int32_t textureKB;       // texture memory of the driver in KB
    int32_t driverKind;      // 1 or 2
    int32_t driverDevice;    // device number that the driver reports
    int32_t displayCaps;     // mode bits: 0 info present, 3 15-bit, 4 16-bit, 10..14 sizes
    int32_t driverWordA;
    int32_t driverWordB;
};
static_assert(sizeof(HardwareInfo) == 44, "the hardware record is 11 words");

// Clears the record and fills it from the processor, the memory and the 3D driver.
void GAME_readHardwareInfo();
// The program's one hardware record.
HardwareInfo *GAME_getHardwareInfo();
int DISPLAY_checkDesktopDepth(int bits);
int GAME_checkMemory(int megabytes);
void DISPLAY_chooseDriver();
void DISPLAY_initModes();
int DISPLAY_setMode(int index);
void DISPLAY_getMode(int index, int *width, int *height, int *bits);
void DISPLAY_applyModeSize(int index);
int DISPLAY_checkFocus();
int DISPLAY_isInactive();
void DISPLAY_waitWhileInactive();
void DISPLAY_setInactive();
int DISPLAY_screenWidth();
int DISPLAY_screenHeight();
