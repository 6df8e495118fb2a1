// The developer screens of the competition side: "debugger" (the current
// fixture's two squads with each player's goals, cards, injury and fatigue
// to set by hand, and fixtures to simulate, win or lose) and "seadebug"
// (the season checks' page).
#pragma once

#include <cstdint>

struct FEScreen;

enum {
    DEBUGGER_SIDE_PLAYERS = 32,
    DEBUGGER_MAX_GOALS = 19,
    DEBUGGER_MAX_FATIGUE = 100,
    DEBUGGER_INJURY_KINDS = 32,
    // "%d weeks" rows: 7 x the row goes into the 8-bit injury-days field.
    DEBUGGER_WEEK_ROWS = 37,
    DEBUGGER_MAX_GAMES = 99,
};

// Confirmation boxes 0-5 (BTN3-BTN8) and the save prompt.
enum {
    DEBUGGER_BOX_SIMULATE = 0,
    DEBUGGER_BOX_WIN = 1,
    DEBUGGER_BOX_LOSE = 2,
    DEBUGGER_BOX_SIMULATE_ALL = 3,
    DEBUGGER_BOX_ADVANCE = 4,
    DEBUGGER_BOX_WIN_ALL = 5,
    DEBUGGER_BOX_SAVE = 6,
};

// Simulation modes.
enum { DEBUGGER_SIMULATE = 0, DEBUGGER_WIN = 1, DEBUGGER_LOSE = 2 };

// One listed player (7 words).
struct DebuggerPlayer {
    int32_t player;
    int32_t goals;   // 0-19
    int32_t cards;   // 0 none, 1 yellow, 2 two yellows, 3 red, 4 yellow and red
    int32_t injury;  // kind 0-31
    int32_t days;    // injury days
    int32_t fatigue; // 0-100
    int32_t statsIndex;
};
static_assert(sizeof(DebuggerPlayer) == 28, "a debugger player record is 7 words");

void FESCR_debugger_register();
intptr_t FESCR_debugger_proc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
void FESCR_debugger_build(FEScreen *screen, int refreshOnly);
void FESCR_debugger_showPlayer(FEScreen *screen, int side);
void FESCR_debugger_setGoals(FEScreen *screen, int side);
void FESCR_debugger_listPlayers(FEScreen *screen, int side, uint16_t team, const void *sheet);
void FESCR_debugger_simulate(FEScreen *screen, int count, int mode);
void FESCR_debugger_saveStats(FEScreen *screen, int yes);
void FESCR_debugger_writeStats();
void FESCR_debugger_confirm(FEScreen *screen, int button);
void FESCR_debugger_askSave(FEScreen *screen);

// The screen's state (tests).
int FESCR_debugger_getCount(int side);
const DebuggerPlayer *FESCR_debugger_getPlayer(int side, int i);
int FESCR_debugger_getScore(int side);
uint16_t FESCR_debugger_getTeam(int side);
uint16_t FESCR_debugger_getUserTeam();
int FESCR_debugger_isReady();
// The card bits of the match's squad record for a cards value.
int FESCR_debugger_cardBits(int cards);

void FESCR_seadebug_register();
