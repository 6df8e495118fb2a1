// Player-name calling: between full lines the commentator says the name of
// the player on the ball, plainly (row 0) or excited (row 1) as he nears
// goal. A name is not said twice the same way in a row, not again within
// 120 ticks for the same player, never for a goalkeeper, and a one-two
// (a name returned to within 360 ticks) is called as a line instead.
#pragma once

// Tries to say a player's name; 1 when it was said (or the one-two line
// asked for).
int AIAUD_callPlayerName(int player);
// The match-start clear (the last refused name is kept for the program).
void AIAUD_resetNames();
