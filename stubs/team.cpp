// Placeholder: team records and team decisions. Not built yet: the start-up
// links the 22 players to the two teams (team 0's eleven, then team 1's)
// and gives each his figure (actor), which the shut-down frees;
// the match start counts the players on the pitch and copies their
// attribute grades, and the period start gives each team its side. There
// are no decisions, roles or levels.
#include "match/team.h"

#include "match/actor.h"
#include "match/playeract.h"
#include "match/aiattrib.h"
#include "match/records.h"

void TEAM_updateMentality(int) {}
void TEAM_decide(int) {}
void TEAM_substituteInjured() {}
void TEAM_assignSetPieceControllers(int) {}
void TEAM_setAiLevels(int) {}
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
            AI_teams[t].slots[k] = t * AI_TEAM_PLAYERS + k;
            p.actor = ACTOR_create();
            ownsActor[t * AI_TEAM_PLAYERS + k] = p.actor >= 0;
        }
        for (int r = AI_TEAM_PLAYERS; r < ROLE_SLOTS; r++)
            AI_teams[t].slots[r] = AI_NONE;
    }
}
void TEAM_purge() { freeActors(); }
void TEAM_startMatch(int team, int onPitch)
{
    if (team != 0 && team != 1)
        return;
    AI_teams[team].playerCount = onPitch < 0 ? 0 : onPitch > AI_TEAM_PLAYERS ? AI_TEAM_PLAYERS : onPitch;
    AI_copyAttributeGrades(team);
}
void TEAM_startPeriod(int team, int side, int)
{
    if (team == 0 || team == 1)
        AI_teams[team].side = side & 1;
}
void TEAM_assignPhaseRoles(int, int) {}
void TEAM_clearSetPieceRoles(int) {}
void TEAM_clearOffsideMarks(int) {}
void TEAM_clearPlayerFlag7(int, int) {}
int TEAM_findNearestFree(const WorldPos *, int, int, int) { return -1; }
void TEAM_updatePossessionFlag(int, int) {}
void TEAM_takeHumanControl(int) {}

// Of the team step, only the players' action step so far.
void TEAM_updatePlayers(int team)
{
    PLAYER_stepTeamActions(team);
}
