// Player-name calling.
#pragma once

// Calls a player's name; 1 when it was queued.
int AIAUD_callPlayerName(int player);
// The match-start clear.
void AIAUD_resetNames();
