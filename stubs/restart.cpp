// Placeholder: restart positioning and walls. Not built yet: both teams'
// formation reference point is the ball and their formation targets follow
// it every step (the team in possession from its grid with the ball, the
// other from its grid without); there are no restart places, walls or
// set-piece mates, and with no loose-ball race there is no race winner, so
// the ball's claimant is its holder or, out of play, the restart taker.
#include "match/rules/restart.h"

#include "match/ball.h"
#include "match/records.h"
#include "match/rules/formation.h"
#include "match/rules/mark.h"

void RESTART_updateFocus(int)
{
    const WorldPos ball{BALL_state.pos.x, 0, BALL_state.pos.z};
    FORMATION_setRefPoint(0, &ball);
    FORMATION_setRefPoint(1, &ball);
}

void RESTART_positionTeams(int, int)
{
    RESTART_updateFocus(AI_state.playState);
    const WorldPos refs[2] = {*FORMATION_getRefPoint(0), *FORMATION_getRefPoint(1)};
    const int team = RESTART_getPossessionTeam();
    FORMATION_computeTargets(team == 0 ? 0 : 1, team == 1 ? 0 : 1, refs);
}

void RESTART_reset() { MARK_resetFreeEngager(); }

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

int RESTART_getPossessionTeam()
{
    const int claimant = RESTART_getBallClaimant();
    return claimant >= 0 && claimant < AI_PLAYERS ? AI_players[claimant].team & 1 : -1;
}
