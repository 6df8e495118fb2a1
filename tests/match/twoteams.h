// Two full teams on a standard pitch for the player tests: every record
// cleared, then the 22 players in slot order (slot 0 keeps goal) with a
// figure each, computer-controlled; team 0 defends negative z. The records
// of the ball and the match start empty with nobody on the ball.
#pragma once

#include <cstring>

#include "match/actor.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/records.h"

namespace twoteams {

// 0 when a figure cannot be had.
inline bool setUp(int actors[AI_PLAYERS])
{
    std::memset(AI_players, 0, sizeof AI_players);
    std::memset(AI_teams, 0, sizeof AI_teams);
    std::memset(&AI_state, 0, sizeof AI_state);
    std::memset(&AI_clock, 0, sizeof AI_clock);
    std::memset(&BALL_state, 0, sizeof BALL_state);
    BALL_state.holder = AI_NONE;
    PITCH_clear();
    PITCH_init(PITCH_STANDARD_WIDTH, PITCH_STANDARD_LENGTH);
    for (int t = 0; t < 2; t++) {
        AI_teams[t].index = t;
        AI_teams[t].side = t;
        AI_teams[t].opponent = t ^ 1;
        for (int &s : AI_teams[t].slots)
            s = AI_NONE;
    }
    for (int i = 0; i < AI_PLAYERS; i++) {
        actors[i] = ACTOR_create();
        if (actors[i] < 0)
            return false;
        AIPlayer &p = AI_players[i];
        p.index = i % AI_TEAM_PLAYERS;
        p.squadRow = p.index;
        p.team = i / AI_TEAM_PLAYERS;
        p.dbId = 1 + i;
        p.isOutfield = p.index != 0;
        p.controller = AI_NONE;
        p.actor = actors[i];
        AI_teams[p.team].slots[p.index] = i;
    }
    return true;
}

inline void tearDown(const int actors[AI_PLAYERS])
{
    for (int i = 0; i < AI_PLAYERS; i++)
        ACTOR_destroy(actors[i]);
}

} // namespace twoteams
