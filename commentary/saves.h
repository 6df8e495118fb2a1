// Goalkeeper save analysis: the save's sound, the credit to the shooter and
// the keeper, and the remark: a main line on the save at level 1, then
// context at level 2 (saves in a row, the shooter's record, the side's first
// shot or save, numbers and shots), standings at level 5 and the score and
// time at level 4 behind the pause line at level 3; one flush speaks them.
#pragma once

#include <cstdint>

// A goalkeeper's save: the keeper, the save's type and two further words.
void AIAUD_onKeeperSave(int32_t keeper, int32_t type, int32_t a, int32_t b);
