// The controller select: each controller of this machine to the home side,
// the away side or the middle (not playing).
#pragma once

enum {
    FESCR_CTRL_ROWS = 4,
    FESCR_CTRL_HOME = 0,
    FESCR_CTRL_AWAY = 1,
    FESCR_CTRL_MIDDLE = 2,
    FESCR_CTRL_NONE = 255,
    FESCR_CTRL_FADE_UNITS = 16,
    FESCR_CTRL_ICON_DELAY = 20,
    FESCR_CTRL_LABEL_DELAY = 28,
    FESCR_CTRL_ARROW_DELAY = 22,
};

#include <cstdint>

struct FEScreen;

// The controller select's screen procedure (the pause menus' "pmcontr"
// forwards to it).
intptr_t FESCR_ctrlsel_proc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);

// The column a row stands in (0 home, 1 away, 2 middle, 255 no controller);
// 255 for a row outside 0..3.
int FESCR_ctrlsel_getChoice(int row);
// The known-device number of a pad's product name: blanks removed, letter
// case ignored, a known device's short name alone or followed by one of the
// suffixes; 3 (the "Default" row) when none matches.
int FESCR_contr_deviceNumber(const char *name);
// The icon id (four characters) of a known-device number.
const char *FESCR_contr_deviceIcon(int number);
// The loading screen a game mode leads to from its controller select.
const char *FESCR_contr_loadScreen(int mode);
// The team of a side in the current game mode (0 for none).
int FESCR_contr_getTeam(int side);
