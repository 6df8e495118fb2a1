// Placeholder: deke runs. Not built yet; does nothing.
#include "match/player/deke.h"

#include "match/player/playeract.h"

void PLAYER_buildDekeBallCoords() {}
void PLAYER_freeDekeBallCoords() {}
void PLAYER_checkKickAnims() {}
void PLAYER_startDribbleRun(int player, int variant) { PLAYER_setAction(player, ACTION_DRIBBLE_RUN, 1, 0, variant, 0); }
