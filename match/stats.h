// Match statistics.
#pragma once

void STATS_addTerritoryTime(int ticks, int team, int ballZ);
void STATS_updateTerritory(int ticks);
