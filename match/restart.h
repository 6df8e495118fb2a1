// Restart positioning and walls.
#pragma once

void RESTART_positionTeams(int playState, int flag);
void RESTART_reset();
