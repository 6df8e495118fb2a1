// Placeholder: team records and team decisions. Not built yet; does nothing.
#include "match/team.h"

#include "match/playeract.h"

void TEAM_updateMentality(int) {}
void TEAM_decide(int) {}
void TEAM_substituteInjured() {}
void TEAM_assignSetPieceControllers(int) {}
void TEAM_setAiLevels() {}
void TEAM_updatePossessionFlag(int, int) {}
void TEAM_takeHumanControl(int) {}

// Of the team step, only the players' action step so far.
void TEAM_updatePlayers(int team)
{
    PLAYER_stepTeamActions(team);
}
