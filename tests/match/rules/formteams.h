// Two teams of eleven on a standard pitch for the formation code: every
// record cleared, the players in slot order with formation slot k for
// player k of each team (database ids 101.. and 201..).
#pragma once

#include <cstring>

#include "match/pitch.h"
#include "match/records.h"

namespace formteams {

inline void setUp()
{
    PITCH_clear();
    PITCH_init(PITCH_STANDARD_WIDTH, PITCH_STANDARD_LENGTH);
    std::memset(AI_players, 0, sizeof AI_players);
    std::memset(AI_teams, 0, sizeof AI_teams);
    for (int t = 0; t < 2; t++) {
        AI_teams[t].side = t;
        AI_teams[t].playerCount = AI_TEAM_PLAYERS;
        for (int r = AI_TEAM_PLAYERS; r < ROLE_SLOTS; r++)
            AI_teams[t].slots[r] = AI_NONE;
        for (int k = 0; k < AI_TEAM_PLAYERS; k++) {
            const int p = t * AI_TEAM_PLAYERS + k;
            AI_teams[t].slots[k] = p;
            AI_players[p].team = t;
            AI_players[p].index = k;
            AI_players[p].formationSlot = k;
            AI_players[p].dbId = 100 * (t + 1) + k + 1;
        }
    }
}

} // namespace formteams
