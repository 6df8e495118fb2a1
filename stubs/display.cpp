// Placeholder for the display module: the hardware record stays cleared;
// the first mode opens the window.
#include "shell/display.h"

#include "cmn/config.h"
#include "pc/graph.h"
#include "pc/input.h"
#include "pc/key.h"
#include "pc/mouse.h"
#include "shell/sysdevice.h"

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
// Until the display module is built, setting a mode opens the main window
// (640 x 480; full screen unless "WINDOWED" is set) and starts the keyboard
// and the mouse on it; then the input devices are found and registered with
// the controls service (once).
int DISPLAY_setMode(int)
{
    if (!GRAPH_gethwnd() && GRAPH_init(640, 480, CONFIG_getint("WINDOWED") ? 0 : 1)) {
        KEY_init();
        MOUSE_init();
    }
    INPUT_init();
    SYSDEVICE_initAll();
    return 1;
}
void DISPLAY_getMode(int, int *, int *, int *) {}
void DISPLAY_applyModeSize(int) {}
int DISPLAY_checkFocus() { return 0; }
int DISPLAY_isInactive() { return 0; }
void DISPLAY_waitWhileInactive() {}
void DISPLAY_setInactive() {}
int DISPLAY_screenWidth() { return 640; }
int DISPLAY_screenHeight() { return 480; }
