// The match frame loop and the application of the settings to it.
#pragma once

#include "shell/options.h"

void GAME_applyOptions(GameOptions *options);
int BE_run();
