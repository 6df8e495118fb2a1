// Placeholder: the team frame. Not built yet: of the decision pass only the
// players' part runs (their counters and their open-play action choice)
// with the last defenders and front runners, and the race chaser as the
// ball player while the ball is loose; there are no other role searches,
// possession flag, depths or phase roles. The player pass runs every
// player's frame.
#include "match/rules/teamframe.h"

#include "match/actor.h"
#include "match/ai.h"
#include "match/ball.h"
#include "match/player/ballrace.h"
#include "match/player/keeper.h"
#include "match/player/playeract.h"
#include "match/player/playerframe.h"
#include "match/player/playermove.h"
#include "match/player/wallpass.h"
#include "match/pitch.h"
#include "match/records.h"

#include <cstdlib>

namespace {

bool onPitch(int player) { return player >= 0 && player < AI_PLAYERS && AI_players[player].dbId != 0; }

} // namespace

// The players' part of the decision pass: their action counters, then the
// open-play action choice of the outfield players; a goalkeeper holding
// the ball becomes the team's ball player.
void TEAM_decide(int team)
{
    if ((team != 0 && team != 1) || AI_teams[team].playerCount <= 0)
        return;
    TEAM_updateLastDefenders();
    AITeam &t = AI_teams[team];
    // With the ball loose in play the team's ball player is its race chaser.
    if (AI_state.playState == PLAYSTATE_IN_PLAY && BALL_getHolder() < 0)
        t.slots[ROLE_BALL_WINNER] = BALLRACE_getChaser(team);
    int ticks = AI_getTicksThisFrame();
    for (int slot = 0; slot < AI_TEAM_PLAYERS && slot < t.playerCount; slot++) {
        int player = t.slots[slot];
        if (!onPitch(player))
            continue;
        PLAYER_countActionTicks(player, ticks);
        if (!(AI_players[player].flags & PLAYERFLAG_OPEN_PLAY))
            continue;
        if (AI_players[player].isOutfield)
            PLAYER_selectAction(player);
        else if (BALL_getHolder() == player)
            t.slots[ROLE_BALL_WINNER] = player;
    }
}

void TEAM_updatePlayers(int team)
{
    if (team != 0 && team != 1)
        return;
    for (int slot = 0; slot < AI_TEAM_PLAYERS && slot < AI_teams[team].playerCount; slot++) {
        int player = AI_teams[team].slots[slot];
        if (!onPitch(player))
            continue;
        AIPlayer &p = AI_players[player];
        // The one-two runner sets off once his animation lets him.
        if (BALL_getHolder() != player && WALLPASS_getRunner() == player && WALLPASS_getPlanWord() == 0 &&
            ACTOR_inOneShot(p.actor)) {
            WorldPos back{WALLPASS_getReturnX(), 0, WALLPASS_getReturnZ()};
            PLAYER_runTo(player, &back);
            ACTOR_restartLoco(p.actor);
            PLAYER_setAction(player, ACTION_ONETWO_RUN, 0, 0, 0, 0);
            WALLPASS_setPlanWord(1);
        }
        if (p.isOutfield)
            PLAYER_frame(player);
        else
            KEEPER_frame(player);
    }
}

namespace {

// The team's outfield player not skipped by searches whose depth is
// nearest the goal line z; -1 when none.
int nearestToLine(int team, int32_t lineZ)
{
    const AITeam &t = AI_teams[team];
    int best = AI_NONE;
    int64_t bestDepth = INT64_MAX;
    for (int k = 0; k < t.playerCount && k < AI_TEAM_PLAYERS; k++) {
        const int p = t.slots[k];
        if (p < 0 || p >= AI_PLAYERS || !AI_players[p].isOutfield || (AI_players[p].flags & PLAYERFLAG_SKIP_SEARCH))
            continue;
        const WorldPos *at = ACTOR_getPosition(AI_players[p].actor);
        if (!at)
            continue;
        const int64_t depth = std::llabs((int64_t)at->z - lineZ);
        if (depth < bestDepth) {
            bestDepth = depth;
            best = p;
        }
    }
    return best;
}

} // namespace

void TEAM_updateLastDefenders()
{
    for (int team = 0; team < 2; team++) {
        AITeam &t = AI_teams[team];
        t.slots[ROLE_LAST_DEFENDER] = nearestToLine(team, PITCH_geometry.goalLineZ[t.side & 1]);
        t.slots[ROLE_FRONT_RUNNER] = nearestToLine(team, PITCH_geometry.goalLineZ[(t.side & 1) ^ 1]);
    }
}

void TEAM_assignPhaseRoles(int, int) {}
void TEAM_clearSetPieceMates(int) {}
void TEAM_updatePossessionFlag(int, int) {}

// The engager is the team's presser role.
int TEAM_getEngager(int team) { return team == 0 || team == 1 ? AI_teams[team].slots[ROLE_ENGAGER] : AI_NONE; }
int TEAM_getBreakawayPlayer(int) { return AI_NONE; }
