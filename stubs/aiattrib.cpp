// Placeholder: on-pitch indicators, attribute grades and the difficulty table. Not built yet; does nothing.
#include "match/aiattrib.h"

void AI_ageIndicators() {}
void AI_cancelIndicator(int, int) {}
void AI_postIndicator(int, int, int, float, float) {}
void AI_initSquadRecords(int) {}
