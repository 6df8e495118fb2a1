// Display modes, 3D-driver choice and the hardware capability record.
#pragma once

#include <cstdint>

struct GRAPH_window;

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

// The program's two display modes: 0 the front end's, 1 the match's.
struct DisplayMode {
    int32_t width, height, bitsPerPixel, bufferCount, modeFlags;
};

// Clears the record and fills it from the processor, the memory and the 3D
// driver (its information record and mode list).
void GAME_readHardwareInfo();
// The program's one hardware record.
HardwareInfo *GAME_getHardwareInfo();
// The desktop's bits per pixel (0 when unknown). The caller stops the
// program when it is above 0 and below bits.
int DISPLAY_checkDesktopDepth(int bits);
// Maps and writes megabytes of fresh memory: 1 when that worked.
int GAME_checkMemory(int megabytes);

// The driver module that the settings choose ("KARVEN DRIVER", "3D", the
// built-in "KARVEN DEFAULT"), as a path in the install directory. Returns 1,
// or 0 when no such module can be opened (out then holds the path tried).
int DISPLAY_driverPath(char *out, int size);
// Binds the chosen driver; a missing module is fatal start-up message 0.
void DISPLAY_chooseDriver();
// Both modes 640 x 480 x 16 with two buffers; mode 1 then from "RESOLUTION"
// or "KARVEN RESOLUTION" ("WIDTHxHEIGHTxBITS", leading fields only).
void DISPLAY_initModes();
// Sets mode index: 1 when it was set, 0 when it was already current (or the
// index is not 0 or 1).
int DISPLAY_setMode(int index);
void DISPLAY_getMode(int index, int *width, int *height, int *bits);
// The screen size and depth become those of mode index.
void DISPLAY_applyModeSize(int index);
void DISPLAY_requestMode(int width, int height, int bits, int buffers, int flags);
void DISPLAY_setFullScreen(int flag);
// Opens the requested mode through the driver and clears its buffers.
void DISPLAY_openMode();
// Clears every buffer once more when a mode was opened since the last time.
void DISPLAY_clearBuffers();

// Focus. Once per frame: runs the polled services, then suspends the device
// when the window went inactive or restores it when it came back. Returns
// the suspended flag.
int DISPLAY_checkFocus();
// 1 while the window is inactive or the device suspended (any thread).
int DISPLAY_isInactive();
// Idles until the window is back and the device restored.
void DISPLAY_waitWhileInactive();
// The program is ending (or going to the background): frames stop.
void DISPLAY_setInactive();
// Brings the device back after a suspend: 1, or 0 when it cannot be used
// yet (the window is minimised again and the next frame retries).
int DISPLAY_restoreDevice();
// The window's size-message handler: minimised or covered → inactive.
int DISPLAY_activateHook(GRAPH_window *window, void *hwnd, unsigned message, std::uintptr_t wParam,
                         std::intptr_t lParam, std::intptr_t *result);
// Handler of private message 0x401: hides the system cursor.
int DISPLAY_hideCursor(GRAPH_window *window, void *hwnd, unsigned message, std::uintptr_t wParam,
                       std::intptr_t lParam, std::intptr_t *result);
int DISPLAY_screenWidth();
int DISPLAY_screenHeight();
int DISPLAY_screenBits();
// Forgets the modes, the focus state and the first-set work (tests).
void DISPLAY_reset();
