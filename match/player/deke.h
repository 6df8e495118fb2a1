// Deke runs: the ball coordinates of the deke animations and the kick-animation check.
#pragma once

void PLAYER_buildDekeBallCoords();
void PLAYER_freeDekeBallCoords();
void PLAYER_checkKickAnims();
// Switches the player to ACTION_DRIBBLE_RUN with the variant.
void PLAYER_startDribbleRun(int player, int variant);
