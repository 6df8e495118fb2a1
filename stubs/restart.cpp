// Placeholder: restart positioning and walls. Not built yet; does nothing.
#include "match/restart.h"

void RESTART_positionTeams(int, int) {}
void RESTART_reset() {}
