// Team records and team decisions.
#pragma once

void TEAM_updateMentality(int team);
void TEAM_decide(int team);
void TEAM_updatePlayers(int team);
void TEAM_substituteInjured();
void TEAM_assignSetPieceControllers(int team);
void TEAM_setAiLevels();
// Keeps both teams' controlled-possession flags on a gain (gained 1) or a
// loss (0) of the ball by a player.
void TEAM_updatePossessionFlag(int player, int gained);
// Gives the player the human controller of his team (the team's human
// player becomes him).
void TEAM_takeHumanControl(int player);
