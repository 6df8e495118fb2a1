// Placeholder: team records and team decisions. Not built yet; does nothing.
#include "match/team.h"

void TEAM_updateMentality(int) {}
void TEAM_decide(int) {}
void TEAM_updatePlayers(int) {}
void TEAM_substituteInjured() {}
void TEAM_assignSetPieceControllers(int) {}
void TEAM_setAiLevels() {}
void TEAM_updatePossessionFlag(int, int) {}
