// Placeholder for the display module: the hardware record stays cleared.
#include "shell/display.h"

#include <cstring>

namespace {
HardwareInfo hardwareInfo;
}

void GAME_readHardwareInfo() { std::memset(&hardwareInfo, 0, sizeof hardwareInfo); }

HardwareInfo *GAME_getHardwareInfo() { return &hardwareInfo; }
