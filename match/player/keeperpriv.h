// Small lookups shared by the goalkeeper's modules (keeper, keeperguard,
// keeperhold, keepersave, keepersearch): a player index's team, side, actor
// and his team's goalkeeper state. Internal to those modules.
#pragma once

#include "match/player/keeper.h"
#include "match/records.h"

namespace keeperpriv {

inline bool validPlayer(int p) { return p >= 0 && p < AI_PLAYERS; }
inline int teamOf(int p) { return AI_players[p].team & 1; }
inline int sideOf(int p) { return AI_teams[teamOf(p)].side & 1; }
inline int actorOf(int p) { return AI_players[p].actor; }
inline KeeperState &stateOf(int p) { return KEEPER_states[teamOf(p)]; }

} // namespace keeperpriv
