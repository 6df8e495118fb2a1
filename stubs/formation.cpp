// Placeholder: team formations. Not built yet: no formation tables are
// loaded; a player's formation target is the team record's target of his
// slot, as the set-up (or a tool) wrote it.
#include "match/rules/formation.h"

#include "match/geom.h"
#include "match/records.h"

void FORMATION_init() {}
void FORMATION_setPitchScale() {}
void FORMATION_update() {}

int FORMATION_getTarget(int player, WorldPos *out)
{
    if (player < 0 || player >= AI_PLAYERS || !out)
        return 0;
    const AIPlayer &p = AI_players[player];
    int slot = p.index;
    if (slot < 0 || slot >= AI_TEAM_PLAYERS)
        return 0;
    const WorldPos &t = AI_teams[p.team & 1].formationTargets[slot];
    *out = WorldPos{t.x, 0, t.z};
    return 1;
}
