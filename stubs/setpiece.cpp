// Placeholder: set-piece aiming. Not built yet: the aim cursor and the
// restart buttons do nothing; the restart aim only holds what the power
// press writes. A taker is assigned with taker mode 1 and faces the
// heading; an aimed kick goes along his facing, longer with more power.
#include "match/player/setpiece.h"

#include "match/actor.h"
#include "match/records.h"

RestartAim SETPIECE_restartAim = {-1, 0, 0, 0, 0, 0, nullptr, -1};

void SETPIECE_updateCursor() {}
void SETPIECE_clearTaker()
{
    AI_state.setPieceKicker = AI_NONE;
    AI_state.restartTakerMode = 0;
}

void SETPIECE_assignTaker(int taker, int heading, int)
{
    if (taker < 0 || taker >= AI_PLAYERS)
        return;
    AI_state.setPieceKicker = taker;
    AI_state.restartTakerMode = 1;
    ACTOR_setDesiredHeading(AI_players[taker].actor, ACTOR_normHeading(heading));
}

void SETPIECE_aimRestart(int) {}

int SETPIECE_aimedKick(int taker, int32_t power, GeomVector *out, int32_t *ticks)
{
    if (taker < 0 || taker >= AI_PLAYERS || !out || !ticks)
        return 0;
    const int32_t length = 480 + (int32_t)(((int64_t)power * 2400) >> 16);
    GEOM_makePolar(length, ACTOR_getFacing(AI_players[taker].actor), out);
    *ticks = length / 16;
    return 1;
}

int SETPIECE_restartPowerCharged(int) { return 0; }
void SETPIECE_humanKick(int) {}
void SETPIECE_humanPass(int, int) {}
void SETPIECE_humanPass0(int player) { SETPIECE_humanPass(player, 0); }
void SETPIECE_humanPass1(int player) { SETPIECE_humanPass(player, 1); }
void SETPIECE_humanPass2(int player) { SETPIECE_humanPass(player, 2); }
