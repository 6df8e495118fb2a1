// Placeholder: match statistics. Not built yet; does nothing.
#include "match/stats.h"

void STATS_addTerritoryTime(int, int, int) {}
void STATS_updateTerritory(int) {}
const void *STATS_getTeamStats() { return nullptr; }
void STATS_addShotOffTarget(int) {}
void STATS_addShotOnTarget(int) {}
void STATS_addSave(int) {}
