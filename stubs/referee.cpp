// Placeholder: the referee. Not built yet; does nothing.
#include "match/referee.h"

void REFEREE_findRestartPosition(int) {}

int REFEREE_getActor() { return -1; }
