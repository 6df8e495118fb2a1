// Placeholder: deke runs. Not built yet; does nothing.
#include "match/deke.h"

void PLAYER_buildDekeBallCoords() {}
void PLAYER_freeDekeBallCoords() {}
void PLAYER_checkKickAnims() {}
