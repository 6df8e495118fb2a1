// The standings screens ("clstand", "ccstand", "cmpstand", "toustand" and
// their final views): the league table of the competition being played and
// the hub of competition play (continue to the next match, the fixtures,
// the other stages, team management, transfers, statistics, options, the
// hot sheet, saving). After every match the front end comes back here: the
// announcements run, the current game is autosaved and trophies are
// recorded. The ranking screens drive the same body with page word 1.
#pragma once

#include <cstdint>

struct FEScreen;

enum {
    STAND_ROW_HEIGHT = 18,
    STAND_BAR_BASE = 185,         // HBAR's y over the first visible row
    STAND_RANKING_BAR_BASE = 131, // ... with page word 1
    STAND_BOX_SIMULATED = -885,
};

void FESCR_stand_register();
intptr_t FESCR_stand_proc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
// The common body (the ranking screens call it with their page word set).
intptr_t FESCR_stand_handle(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
// GRUP filled with the selected comp's groups: 1 when it has more than one.
int FESCR_stand_fillGroups(FEScreen *screen);
// LST1 filled with the shown group's table and HBAR placed: 1 when the rows
// do not all fit.
int FESCR_stand_fillTable(FEScreen *screen);
// Places HBAR over the user's row.
void FESCR_stand_placeBar(FEScreen *screen);
// The comp choice box of the season ("compete").
void FESCR_compete_open(FEScreen *screen);
// The trophy save's completion: the pending and waiting flags cleared.
int FESCR_stand_onSaved();

// Module state (the ranking screens set the page word and the user row).
void FESCR_stand_setPageWord(int word);
int FESCR_stand_getPageWord();
void FESCR_stand_setUserRow(int row);
int FESCR_stand_getUserRow();
int FESCR_stand_isWaiting();
int FESCR_stand_isTrophySavePending();
int FESCR_stand_isAutosaveRunning();
