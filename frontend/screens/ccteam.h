// "ccteam", the custom cup's teams: clubs chosen league by league (or at
// random) until the cup holds its team count, then confirmed: the entrants
// become the cup group's teams and the cup takes a free slot of the block.
// From the hub it edits the entrants of an existing cup.
#pragma once

#include <cstdint>

struct FEScreen;

enum { CCTEAM_MAX = 64, CCTEAM_LEAGUES = 41 };

enum {
    CCTEAM_TEXT_TICKER = 7438,
    CCTEAM_TEXT_COUNT = 4014,
    CCTEAM_TEXT_FILL = 1191,
    CCTEAM_TEXT_LEAGUE_MADE = 7403,
    CCTEAM_TEXT_CUP_MADE = 7404,
    CCTEAM_TEXT_NOT_SAVED = 1086, // the save failed: the cup is kept for the session only
    CCTEAM_TEXT_GROUPS_LEFT = 7414,
    CCTEAM_TEXT_TOO_FEW = 8290,
    CCTEAM_BOX_BACK_FILL = 775,
    CCTEAM_BOX_FILL = 776,
    CCTEAM_BOX_TOO_FEW = 777,
    CCTEAM_BOX_CONFIRM_FILL = 778,
    CCTEAM_BOX_SAVE = 780,
    CCTEAM_BOX_MADE = 781,
    CCTEAM_BOX_GROUPS_LEFT = 782,
};

void FESCR_ccteam_register();
intptr_t FESCR_ccteam_proc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);

// Adds teams of the leagues given, drawn at random without repeats (one
// random value a draw) until the cup is full or no candidate is left;
// 1 when the cup is full.
int FESCR_ccteam_fillRandomFrom(const uint16_t *leagues, int count);
// The same over the leagues the screen offers; short of teams, says so.
int FESCR_ccteam_fillRandom(FEScreen *screen);
// The cup group's teams become the chosen ones.
void FESCR_ccteam_storeEntrants();

// The screen as it stands (tests).
int FESCR_ccteam_chosenCount();
const int32_t *FESCR_ccteam_chosen();
int FESCR_ccteam_requiredCount();
int FESCR_ccteam_availableCount();
const int32_t *FESCR_ccteam_available();
