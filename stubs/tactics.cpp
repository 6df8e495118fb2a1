// Placeholder: tactics and substitutions. Not built yet: a tactic set gets
// no formation blocks, the players on the pitch are the first squad players
// in order (no substitution is tracked), and nothing is stored in the
// database.
#include "match/rules/tactics.h"

#include "data/teamsheet.h"
#include "match/records.h"

void TACTICS_resolveBlocks(TacticSet *set)
{
    for (unsigned char &b : set->blocks)
        b = 255;
}

int TACTICS_getSquadIndex(int team, int player)
{
    if (player < 0 || player >= AI_PLAYERS || AI_players[player].team != team)
        return 0;
    int index = AI_players[player].index;
    return index >= 0 && index < AI_TEAM_PLAYERS ? index : 0;
}

void TACTICS_flagSendingOff() {}
void TACTICS_flushPlayerStats() {}
void TACTICS_commitTeamChanges() {}
