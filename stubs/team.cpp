// Placeholder: team records and team decisions. Not built yet: the start-up
// links the 22 players to the two teams (team 0's eleven, then team 1's)
// and gives each his figure (actor), which the shut-down frees;
// the match start binds the side's starters to the players, brings them
// out at the side's entry point and copies their attribute grades; the
// period start gives each team its side and formation places and puts the
// players on the pitch; the AI levels follow the controllers and the
// difficulty. Of the
// decision pass only the players' part runs (their counters and their
// open-play action choice); there are no role searches, marking links or
// levels. The player pass runs every player's frame. The offside line takes
// the opponents' last defender from his role when one is set, else from
// where the players stand.
#include "match/rules/team.h"

#include <cstdlib>

#include "match/actor.h"
#include "match/aiattrib.h"
#include "match/ai.h"
#include "match/ball.h"
#include "match/player/keeper.h"
#include "match/pitch.h"
#include "match/player/playeract.h"
#include "match/player/playerframe.h"
#include "match/player/playermove.h"
#include "match/records.h"
#include "match/player/wallpass.h"
#include "match/player/stamina.h"
#include "data/matchsetup.h"
#include "shell/options.h"

namespace {

bool onPitch(int player) { return player >= 0 && player < AI_PLAYERS && AI_players[player].dbId != 0; }

} // namespace

void TEAM_updateMentality(int) {}

// The players' part of the decision pass: their action counters, then the
// open-play action choice of the outfield players; a goalkeeper holding
// the ball becomes the team's ball player.
void TEAM_decide(int team)
{
    if ((team != 0 && team != 1) || AI_teams[team].playerCount <= 0)
        return;
    AITeam &t = AI_teams[team];
    int ticks = AI_getTicksThisFrame();
    for (int slot = 0; slot < AI_TEAM_PLAYERS; slot++) {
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
void TEAM_substituteInjured() {}
void TEAM_assignSetPieceControllers(int) {}
// Level 1 when both teams or neither have human players; otherwise the
// difficulty decides for the human's side and against it. Every player's
// speeds are taken again from his grades.
void TEAM_setAiLevels(int team)
{
    if (team != 0 && team != 1)
        return;
    const int h = AI_teams[team].humanControllers, o = AI_teams[team ^ 1].humanControllers;
    int difficulty = OPTIONS_getDifficulty(OPTIONS_getCurrent());
    difficulty = difficulty < 0 ? 0 : difficulty > 2 ? 2 : difficulty;
    if ((h > 0) == (o > 0))
        AI_teams[team].aiLevel = 1;
    else
        AI_teams[team].aiLevel = h > 0 ? 2 - difficulty : difficulty;
    for (int k = 0; k < AI_TEAM_PLAYERS; k++)
        PLAYER_setActorMotion(team * AI_TEAM_PLAYERS + k);
}
namespace {
bool ownsActor[AI_PLAYERS];

void freeActors()
{
    for (int i = 0; i < AI_PLAYERS; i++) {
        if (ownsActor[i])
            ACTOR_destroy(AI_players[i].actor);
        ownsActor[i] = false;
        AI_players[i].actor = -1;
    }
}
} // namespace

void TEAM_init()
{
    freeActors();
    for (int t = 0; t < 2; t++) {
        AI_teams[t].index = t;
        AI_teams[t].opponent = t ^ 1;
        for (int k = 0; k < AI_TEAM_PLAYERS; k++) {
            AIPlayer &p = AI_players[t * AI_TEAM_PLAYERS + k];
            p.index = k;
            p.team = t;
            p.isOutfield = k != 0;
            p.controller = AI_NONE;
            p.setPieceSlot = AI_NONE;
            AI_teams[t].slots[k] = t * AI_TEAM_PLAYERS + k;
            p.actor = ACTOR_create();
            ownsActor[t * AI_TEAM_PLAYERS + k] = p.actor >= 0;
        }
        for (int r = AI_TEAM_PLAYERS; r < ROLE_SLOTS; r++)
            AI_teams[t].slots[r] = AI_NONE;
    }
}
void TEAM_purge() { freeActors(); }
namespace {

// Where a side's players come out: beside the halfway line, off the touch
// line at negative x.
WorldPos entryPoint(int team)
{
    const int32_t halfWidth = PITCH_geometry.halfWidth > 0 ? PITCH_geometry.halfWidth : PITCH_STANDARD_WIDTH / 2;
    return WorldPos{-(halfWidth + 96), 0, team == 0 ? -96 : 96};
}

} // namespace

// The side's first playerCount squad members (the starters) become the
// team's players in slot order and come out at the entry point.
void TEAM_startMatch(int team, int onPitch)
{
    if (team != 0 && team != 1)
        return;
    AITeam &t = AI_teams[team];
    const MatchTeam &side = MATCHSETUP_sides[team];
    t.index = team;
    t.dbId = side.teamId;
    t.opponent = team ^ 1;
    t.playerCount = onPitch < 0 ? 0 : onPitch > AI_TEAM_PLAYERS ? AI_TEAM_PLAYERS : onPitch;
    const WorldPos entry = entryPoint(team);
    for (int k = 0; k < AI_TEAM_PLAYERS; k++) {
        const int player = team * AI_TEAM_PLAYERS + k;
        AIPlayer &p = AI_players[player];
        p.index = k;
        p.team = team;
        p.dbId = k < t.playerCount && k < MATCHTEAM_MAX_SQUAD ? side.squad[k].id : 0;
        if (p.dbId == 0)
            continue;
        ACTOR_place(p.actor, 1, &entry);
        PLAYER_placeAndReset(player, &entry, 8, 0);
        PLAYER_setAction(player, ACTION_FORMATION, 0, 0, 0, 0);
    }
    AI_copyAttributeGrades(team);
    for (int k = 0; k < t.playerCount; k++)
        PLAYER_setActorMotion(team * AI_TEAM_PLAYERS + k);
}
// With no formation tables, every slot's formation target is its place in
// a plain 4-4-2 in the team's half, scaled to the pitch (x across, z from
// the halfway line toward the team's own goal, on the standard pitch).
void TEAM_startPeriod(int team, int side, int)
{
    if (team != 0 && team != 1)
        return;
    static const int32_t shape[AI_TEAM_PLAYERS][2] = {
        {0, 2500}, {-900, 1700}, {-300, 1800}, {300, 1800}, {900, 1700}, {-900, 900},
        {-300, 1000}, {300, 1000}, {900, 900}, {-200, 300}, {200, 300},
    };
    AITeam &t = AI_teams[team];
    t.side = side & 1;
    const int64_t halfWidth = PITCH_geometry.halfWidth > 0 ? PITCH_geometry.halfWidth : PITCH_STANDARD_WIDTH / 2;
    const int64_t halfLength = PITCH_geometry.halfLength > 0 ? PITCH_geometry.halfLength : PITCH_STANDARD_LENGTH / 2;
    const int sign = t.side == 0 ? -1 : 1; // side 0 defends negative z
    for (int k = 0; k < AI_TEAM_PLAYERS; k++) {
        int32_t x = (int32_t)(shape[k][0] * halfWidth / (PITCH_STANDARD_WIDTH / 2));
        int32_t z = (int32_t)(shape[k][1] * halfLength / (PITCH_STANDARD_LENGTH / 2));
        t.formationTargets[k] = WorldPos{-sign * x, 0, sign * z};
    }
    // Practice keeps its own set-up. The players come out at the entry
    // point for the first half and after the interval, else they start from
    // their places (here their formation places).
    const int modeClass = OPTIONS_getModeClass(OPTIONS_getCurrent());
    if (modeClass == 1)
        return;
    const bool fromEntry = AI_clock.periodIndex == 0 || (AI_clock.periodIndex == 1 && AI_clock.periodKind <= 1);
    const WorldPos entry = entryPoint(team), origin{};
    for (int k = 0; k < AI_TEAM_PLAYERS; k++) {
        const int player = team * AI_TEAM_PLAYERS + k;
        if (modeClass == 3)
            PLAYER_placeAndReset(player, &origin, 6, 0);
        else if (fromEntry)
            PLAYER_placeAndReset(player, &entry, 8, 0);
        else
            PLAYER_placeAndReset(player, &t.formationTargets[k], 0, 0);
    }
}
void TEAM_assignPhaseRoles(int, int) {}
void TEAM_clearSetPieceRoles(int) {}
void TEAM_clearOffsideMarks(int) {}
void TEAM_clearPlayerFlag7(int, int) {}
int TEAM_findNearestFree(const WorldPos *, int, int, int) { return -1; }
void TEAM_updatePossessionFlag(int, int) {}
void TEAM_takeHumanControl(int) {}

void TEAM_updatePlayers(int team)
{
    if (team != 0 && team != 1)
        return;
    for (int slot = 0; slot < AI_TEAM_PLAYERS; slot++) {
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

bool onTeam(int player, int team)
{
    return player >= 0 && player < AI_PLAYERS && AI_players[player].team == team;
}

// The team's last defender: its role when set, else the outfield player on
// the pitch, not skipped by searches, nearest his own goal line in depth.
int lastDefender(int team)
{
    const AITeam &t = AI_teams[team];
    if (onTeam(t.slots[ROLE_LAST_DEFENDER], team))
        return t.slots[ROLE_LAST_DEFENDER];
    const int32_t goalZ = PITCH_geometry.goalLineZ[t.side & 1];
    int n = t.playerCount < 0 ? 0 : t.playerCount > AI_TEAM_PLAYERS ? AI_TEAM_PLAYERS : t.playerCount;
    int best = AI_NONE;
    int64_t bestDepth = INT64_MAX;
    for (int i = 0; i < n; i++) {
        int p = t.slots[i];
        if (!onTeam(p, team) || !AI_players[p].isOutfield || (AI_players[p].flags & PLAYERFLAG_SKIP_SEARCH))
            continue;
        const WorldPos *at = ACTOR_getPosition(AI_players[p].actor);
        if (!at)
            continue;
        int64_t depth = std::llabs((int64_t)at->z - goalZ);
        if (depth < bestDepth) {
            bestDepth = depth;
            best = p;
        }
    }
    return best;
}

} // namespace

int TEAM_getOffsideLine(int team, int32_t *line)
{
    if (team != 0 && team != 1) {
        *line = 0;
        return 0;
    }
    const AITeam &t = AI_teams[team];
    int d = lastDefender(t.opponent & 1);
    const WorldPos *at = d == AI_NONE ? nullptr : ACTOR_getPosition(AI_players[d].actor);
    if (!at) {
        *line = PITCH_geometry.goalLineZ[t.side & 1];
        return 0;
    }
    // The line never lies in the attackers' own half.
    bool inOwnHalf = (t.side & 1) == 0 ? at->z < 0 : at->z > 0;
    *line = inOwnHalf ? 0 : at->z;
    return 1;
}

int TEAM_getOffsideLineWithBall(int team, int32_t *line)
{
    int found = TEAM_getOffsideLine(team, line);
    if (!found || !onTeam(AI_teams[team].slots[ROLE_HUMAN_PLAYER], team))
        return found;
    const int32_t ballZ = BALL_state.pos.z;
    const int32_t attacked = PITCH_geometry.goalLineZ[(AI_teams[team].side & 1) ^ 1];
    if (ballZ != 0 && (ballZ > 0) == (attacked > 0) && std::abs(ballZ) > std::abs(*line))
        *line = ballZ;
    return found;
}

// The engager is the team's presser role.
int TEAM_getEngager(int team) { return team == 0 || team == 1 ? AI_teams[team].slots[ROLE_PRESSER] : AI_NONE; }
int TEAM_getBreakawayPlayer(int) { return AI_NONE; }
int TEAM_getMarkTarget(int) { return AI_NONE; }
void TEAM_unlinkMarked(int) {}
