// Placeholder: the positional open-play actions. Only the two that take a
// computer player to his place are here, in their least form: he faces the
// ball while slow and runs to his formation target, held onside, at the
// formation speed. No human steering, swerving round opponents, defending
// of the position or restart holding yet.
#include "match/actor.h"
#include "match/rules/formation.h"
#include "match/geom.h"
#include "match/pitch.h"
#include "match/player/playeract.h"
#include "match/player/playergeom.h"
#include "match/player/playermove.h"
#include "match/records.h"

namespace {

// His formation target held onside; 0 when he has none.
int onsideTarget(int player, WorldPos *out)
{
    WorldPos t;
    if (!FORMATION_getTarget(player, &t))
        return 0;
    PLAYER_limitToOnside(player, &t, out);
    out->y = 0;
    return 1;
}

} // namespace

int32_t PLAYER_actTakePosition(int player)
{
    if (player < 0 || player >= AI_PLAYERS)
        return 0;
    PLAYER_faceBall(player);
    if (AI_state.playState == PLAYSTATE_IN_PLAY)
        return PLAYER_setAction(player, ACTION_FORMATION, 0, 0, 0, 0);
    if (AI_state.flags & MATCHFLAG_RESTART_SETUP)
        return PLAYER_setAction(player, ACTION_FORMATION, 1, 0, 0, 0);
    WorldPos t;
    if (AI_players[player].controller >= 0 || !onsideTarget(player, &t))
        return 0;
    PITCH_clampToField(&t);
    return PLAYER_runTo(player, &t);
}

int32_t PLAYER_actFormation(int player)
{
    if (player < 0 || player >= AI_PLAYERS)
        return 0;
    const AIPlayer &p = AI_players[player];
    PLAYER_faceBall(player);
    if (p.controller >= 0)
        return 0;
    ACTOR_setDesiredSpeed(p.actor, PLAYER_formationSpeed(player, ACTOR_getSprintSpeed(p.actor)), 0);
    WorldPos t;
    if (!onsideTarget(player, &t))
        return 0;
    return PLAYER_runTo(player, &t);
}
