// Team records and team decisions.
#pragma once

void TEAM_updateMentality(int team);
void TEAM_decide(int team);
void TEAM_updatePlayers(int team);
void TEAM_substituteInjured();
void TEAM_assignSetPieceControllers(int team);
void TEAM_setAiLevels();
