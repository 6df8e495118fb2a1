// Placeholder: period whistles, the half-time summary and the full-time score. Not built yet; does nothing.
#include "commentary/whistle.h"

void AIAUD_onPeriodWhistle(int, const void *) {}
