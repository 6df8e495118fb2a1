// Gives back what the game's start-up took (the exit hook's work, the
// devices and the window), so that the tests after one that started the
// game find the platform as a fresh process would.
#pragma once

#include "pc/graph.h"
#include "pc/input.h"
#include "pc/key.h"
#include "pc/mouse.h"
#include "pc/sys.h"
#include "shell/display.h"
#include "shell/game.h"
#include "shell/sysdevice.h"

inline void GAME_testStop()
{
    GAME_atExit();
    SYS_removeatexit(GAME_atExit);
    SYSDEVICE_purge();
    KEY_release();
    MOUSE_release();
    INPUT_release();
    GRAPH_close();
    DISPLAY_reset();
}
