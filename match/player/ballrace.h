// The loose-ball race.
#pragma once

#include <cstdint>

// Once per AI frame while the ball is loose; 0 when nobody can reach the
// ball along its path and it never goes out of the field, else 1.
int BALLRACE_update();
// Clears both teams' rows (match start, every flight start).
void BALLRACE_reset();
// A team's row: its chaser (-1 none), the AI frame at which he meets the
// ball (-1 none) and his signed value in the race.
int BALLRACE_getChaser(int team);
int32_t BALLRACE_getArrival(int team);
int32_t BALLRACE_getValue(int team);
// Writes the row of the player's team.
void BALLRACE_setChaser(int player, int32_t arrival, int32_t value);
// The team whose row meets the ball first; -1 when neither or a tie.
int BALLRACE_getWinningTeam();
// The other row's arrival minus this row's; 180 when only this row has
// one, -180 when this row has none.
int32_t BALLRACE_getLead(int team);
