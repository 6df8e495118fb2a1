// Placeholder: player choreography at stoppages. Not built yet; does nothing.
#include "match/rules/choreo.h"

void CHOREO_update() {}
void CHOREO_init() {}
void CHOREO_purge() {}
void CHOREO_stopAll() {}
