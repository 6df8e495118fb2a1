// The loose-ball race.
#pragma once

// Once per AI frame while the ball is loose; 0 when nobody can reach the
// ball along its path and it never goes out of the field, else 1.
int BALLRACE_update();
// Clears both teams' rows (match start, every flight start).
void BALLRACE_reset();
