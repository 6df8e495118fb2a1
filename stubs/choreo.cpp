// Placeholder: player choreography at stoppages. Not built yet; does nothing.
#include "match/choreo.h"

void CHOREO_update() {}
