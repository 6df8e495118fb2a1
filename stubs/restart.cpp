// Placeholder: restart positioning and walls. Not built yet: positioning
// does nothing, and with no loose-ball race there is no race winner, so the
// ball's claimant is its holder or, out of play, the restart taker.
#include "match/rules/restart.h"

#include "match/ball.h"
#include "match/records.h"

void RESTART_positionTeams(int, int) {}
void RESTART_reset() {}

int RESTART_getRaceWinner()
{
    return AI_NONE;
}

int RESTART_getBallClaimant()
{
    int holder = BALL_getHolder();
    if (holder >= 0 && holder < AI_PLAYERS)
        return holder;
    int taker = AI_state.restartTaker;
    if (AI_state.playState != PLAYSTATE_IN_PLAY && taker >= 0 && taker < AI_PLAYERS)
        return taker;
    return RESTART_getRaceWinner();
}
int RESTART_getPossessionTeam() { return -1; }
