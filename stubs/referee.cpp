// Placeholder: the referee. Not built yet; does nothing.
#include "match/rules/referee.h"

void REFEREE_findRestartPosition(int) {}

int REFEREE_getActor() { return -1; }
void REFEREE_init() {}
void REFEREE_purge() {}
void REFEREE_startMatch() {}
void REFEREE_startPeriod(int) {}
