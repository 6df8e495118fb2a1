// Match statistics.
#pragma once

void STATS_addTerritoryTime(int ticks, int team, int ballZ);
void STATS_updateTerritory(int ticks);
// The two teams' statistics records (for the match-up launcher's report).
const void *STATS_getTeamStats();
// One more shot off target for a team (post and bar hits, balls out over
// the goal line).
void STATS_addShotOffTarget(int team);
// One more shot on target for a team, and one more save for a team (a
// goalkeeper's touch that stopped a goal).
void STATS_addShotOnTarget(int team);
void STATS_addSave(int team);
