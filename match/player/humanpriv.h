// Small lookups shared by the human-control modules (human, humanoff): a
// player index's team, side, controller slot and place. Internal to them.
#pragma once

#include "match/actor.h"
#include "match/player/control.h"
#include "match/records.h"

namespace humanpriv {

inline bool validPlayer(int p) { return p >= 0 && p < AI_PLAYERS; }
inline int teamOf(int p) { return AI_players[p].team & 1; }
inline int sideOf(int p) { return AI_teams[teamOf(p)].side & 1; }
inline int slotOf(int p) { return AI_players[p].controller; }
inline bool hasController(int p) { return slotOf(p) >= 0 && slotOf(p) < CONTROL_SLOTS; }
inline WorldPos positionOf(int p)
{
    const WorldPos *at = ACTOR_getPosition(AI_players[p].actor);
    return at ? *at : WorldPos{0, 0, 0};
}

} // namespace humanpriv
