// Placeholder: the action handlers of player behaviour that are not built
// yet. Each action of the table is legal and does nothing until the module
// that owns its behaviour defines its handler and drops it from here. The
// goalkeeper's six saves end at once, back to his guard. The keeper facing a
// penalty or a free kick clears his restart mark once he stands at the
// place the set-up sent him to.
#include "match/player/playeract.h"

#include "match/actor.h"
#include "match/records.h"

namespace {

constexpr int ARRIVED_WITHIN = 16;

// At his restart place the player no longer holds the set-up up.
int32_t holdPlace(int player)
{
    if (ACTOR_getTargetDistance(AI_players[player].actor) <= ARRIVED_WITHIN)
        AI_players[player].flags &= ~PLAYERFLAG_RESTART_MARK;
    return 0;
}

} // namespace

int32_t KEEPER_actHold(int) { return 0; }
int32_t KEEPER_actFreeKick(int player) { return holdPlace(player); }
int32_t KEEPER_actPenalty(int player) { return holdPlace(player); }
int32_t KEEPER_actCollect(int player) { return PLAYER_endAction(player); }
int32_t KEEPER_actRush(int player) { return PLAYER_endAction(player); }
int32_t KEEPER_actSave(int player) { return PLAYER_endAction(player); }
int32_t KEEPER_actPickup(int player) { return PLAYER_endAction(player); }
int32_t KEEPER_actCatch(int player) { return PLAYER_endAction(player); }
int32_t KEEPER_actDive(int player) { return PLAYER_endAction(player); }
int32_t PLAYER_actPress(int) { return 0; }
int32_t PLAYER_actMark(int) { return 0; }
int32_t PLAYER_actBeatenDefender(int) { return 0; }
int32_t PLAYER_actSkillMove(int) { return 0; }
int32_t PLAYER_actOffsideTrap(int) { return 0; }
