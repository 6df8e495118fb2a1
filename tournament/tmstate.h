// The tournament manager's state as the user files see it: the save block
// of a running competition with its copy of the match settings, the current
// fixture, the competition's type, stage kinds and name.
#pragma once

#include <cstdint>

struct GameOptions;
struct ZDTM_CUP;

// Stores the options copy in the persistent block, refreshes the 58,412-byte
// save block and copies it into buffer (room bytes); returns 58,412, or 0
// when the room is short.
int TM_saveState(ZDTM_CUP *context, uint8_t *buffer, const GameOptions *options, int optionsBytes, int room);
// Rebuilds the competition from a save block and writes the saved options
// copy to optionsOut. 1, or 0 when the block is refused.
int TM_restoreState(ZDTM_CUP *context, const uint8_t *block, GameOptions *optionsOut, int optionsBytes);
// The current fixture's home and away team ids.
void TM_getCurrentFixture(ZDTM_CUP *context, uint16_t *home, uint16_t *away);
// The competition type byte, 0 to 58.
int TM_getCupType(ZDTM_CUP *context);
// The stage type of competition comp mapped 2 to 1, 3 to 2, others to 0.
int TM_getStageKind(ZDTM_CUP *context, int comp);
// The competition's own name (a wide string, never null).
const char16_t *TM_getCupName(ZDTM_CUP *context);
