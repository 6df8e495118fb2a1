// The offside trap: the decision that sends the last defender up past the
// opponents' most advanced player, and the step-up itself.
#include "match/player/cputrap.h"

#include <algorithm>
#include <cstdlib>

#include "cmn/config.h"
#include "match/actor.h"
#include "match/ai.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/player/playeract.h"
#include "match/player/playerpos.h"
#include "match/player/playermove.h"
#include "match/records.h"
#include "match/rng.h"

namespace {

bool validPlayer(int p) { return p >= 0 && p < AI_PLAYERS; }
bool validTeam(int t) { return t == 0 || t == 1; }
int teamOf(int p) { return AI_players[p].team & 1; }

int slotCount(const AITeam &t) { return t.playerCount < 0 ? 0 : t.playerCount > AI_TEAM_PLAYERS ? AI_TEAM_PLAYERS : t.playerCount; }

// +1 when the team defends the positive-z goal, else -1.
int ownEnd(int team) { return PITCH_geometry.goalLineZ[AI_teams[team].side & 1] < 0 ? -1 : 1; }

// z1 lies nearer the team's own goal line than z2.
bool deeper(int team, int32_t z1, int32_t z2) { return ownEnd(team) < 0 ? z1 < z2 : z1 > z2; }

// What a defender may leave to step up: holding his place or marking, not
// chasing, tackling or playing the ball.
bool positional(int action)
{
    switch (action) {
    case ACTION_TAKE_POSITION:
    case ACTION_WATCH_BALL:
    case ACTION_DEFEND_POSITION:
    case ACTION_FORMATION:
    case ACTION_MARK:
    case ACTION_DROP_BACK:
        return true;
    default:
        return false;
    }
}

// The flag of every player of the team who no longer steps up is dropped,
// and the count is that of those who still do.
void recount(int team)
{
    AITeam &t = AI_teams[team];
    t.trapCount = 0;
    for (int s = 0; s < slotCount(t); s++) {
        const int p = t.slots[s];
        if (!validPlayer(p))
            continue;
        AIPlayer &pl = AI_players[p];
        if (pl.action == ACTION_OFFSIDE_TRAP)
            t.trapCount++;
        else
            pl.flags &= ~PLAYERFLAG_TRAP_STEP;
    }
}

// The ball's z, or where its flight comes down when that lies deeper.
int32_t ballDepth(int team)
{
    int32_t z = BALL_state.pos.z;
    if (BALL_getHolder() < 0 && BALL_state.arrivalTick >= 0 && deeper(team, BALL_state.landingPoint.z, z))
        z = BALL_state.landingPoint.z;
    return z;
}

} // namespace

int CPUAI_getTrapState(int team) { return validTeam(team) ? AI_teams[team].trapState : 0; }

void CPUAI_cancelOffsideTrap(int team)
{
    if (!validTeam(team))
        return;
    AITeam &t = AI_teams[team];
    t.trapState = 0;
    t.trapHold = 0;
    t.trapCount = 0;
    for (int s = 0; s < slotCount(t); s++)
        if (validPlayer(t.slots[s]))
            AI_players[t.slots[s]].flags &= ~PLAYERFLAG_TRAP_STEP;
}

int CPUAI_armOffsideTrap(int team)
{
    if (!validTeam(team))
        return 0;
    AITeam &t = AI_teams[team];
    const int holder = BALL_getHolder();
    const bool opponentsOnTheBall = AI_state.playState == PLAYSTATE_IN_PLAY && validPlayer(holder) &&
                                    teamOf(holder) != team && AI_players[holder].isOutfield;
    // Inside the own third the line drops and defends the box.
    const int32_t third = PITCH_geometry.thirdLineZ[AI_teams[team].side & 1];
    const bool outsideOwnThird = !deeper(team, BALL_state.pos.z, third);
    if (t.trapState) {
        if (!outsideOwnThird)
            CPUAI_cancelOffsideTrap(team);
        return t.trapState;
    }
    if (!opponentsOnTheBall || !outsideOwnThird)
        return 0;
    // The back line tries it now and then: a draw at most once a wait.
    const float chance = CONFIG_getfloat("OFFSIDE_TRAP");
    const uint32_t now = AI_getFrameCount();
    if (chance <= 0.0f || now < (uint32_t)t.trapTimer)
        return 0;
    t.trapTimer = (int32_t)(now + (uint32_t)std::max(CONFIG_getint("OFFSIDE_TRAP_WAIT"), 0));
    if (RNG_range(0, 99) >= (int32_t)(chance * 100.0f + 0.5f))
        return 0;
    t.trapState = 1;
    t.trapHold = 0;
    t.trapCount = 0;
    t.trapLine = 0;
    return 1;
}

void CPUAI_updateOffsideTrap(int team)
{
    if (!validTeam(team) || AI_teams[team].trapState != 1)
        return;
    AITeam &t = AI_teams[team];
    const int holder = BALL_getHolder();
    if (AI_state.playState != PLAYSTATE_IN_PLAY || (validPlayer(holder) && teamOf(holder) == team)) {
        CPUAI_cancelOffsideTrap(team);
        return;
    }
    recount(team);
    const int front = AI_teams[t.opponent & 1].slots[ROLE_FRONT_RUNNER];
    const WorldPos *frontAt = validPlayer(front) ? ACTOR_getPosition(AI_players[front].actor) : nullptr;
    if (!frontAt)
        return;
    // How far their most advanced man stands beyond the ball: level with it,
    // the line holds.
    const int32_t A = frontAt->z, B = ballDepth(team);
    const int32_t d = std::abs(A - B);
    const int32_t cancel = CONFIG_getint("OFFSIDE_TRAP_CANCEL_DIST");
    if (d < cancel) {
        t.trapHold = 1;
        return;
    }
    const int32_t step = std::min<int32_t>(CONFIG_getint("OFFSIDE_TRAP_MARGIN"), d - cancel);
    int32_t line = A - ownEnd(team) * step;
    if ((line < 0) != (ownEnd(team) < 0) && line != 0)
        line = 0; // never beyond the halfway line
    t.trapLine = line;
    t.trapHold = 0;
    const int last = t.slots[ROLE_LAST_DEFENDER];
    if (!validPlayer(last) || teamOf(last) != team || !AI_players[last].isOutfield)
        return;
    AIPlayer &p = AI_players[last];
    if (p.controller >= 0 || (p.flags & PLAYERFLAG_TRAP_STEP) || t.trapCount >= CPUAI_TRAP_MAX_STEPPING ||
        !positional(p.action) || t.slots[ROLE_BALL_PLAYER] == last)
        return;
    if (PLAYER_setAction(last, ACTION_OFFSIDE_TRAP, 0, 0, 0, 0)) {
        p.flags |= PLAYERFLAG_TRAP_STEP;
        t.trapCount++;
    }
}

int32_t PLAYER_actOffsideTrap(int player)
{
    if (!validPlayer(player))
        return 0;
    AIPlayer &p = AI_players[player];
    const int team = teamOf(player);
    AITeam &t = AI_teams[team];
    if (t.trapState == 1 && !t.trapHold && p.controller < 0 && t.slots[ROLE_BALL_PLAYER] != player) {
        p.flags |= PLAYERFLAG_TRAP_STEP;
        PLAYER_actFormation(player);
        const WorldPos place = *ACTOR_getTarget(p.actor);
        if (p.action == ACTION_OFFSIDE_TRAP && deeper(team, place.z, t.trapLine)) {
            WorldPos up{place.x, 0, t.trapLine};
            PLAYER_runTo(player, &up);
            ACTOR_setDesiredSpeed(p.actor, ACTOR_getRunSpeed(p.actor), 0);
            return 0;
        }
    }
    // He drops back into the line's ordinary play.
    if (p.flags & PLAYERFLAG_TRAP_STEP) {
        p.flags &= ~PLAYERFLAG_TRAP_STEP;
        if (t.trapCount > 0)
            t.trapCount--;
    }
    if (p.action == ACTION_OFFSIDE_TRAP)
        PLAYER_endAction(player);
    return 0;
}
