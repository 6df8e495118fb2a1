// Player choreography at stoppages.
#pragma once

void CHOREO_update();
// The player-script pool: set up, freed, every instance released.
void CHOREO_init();
void CHOREO_purge();
void CHOREO_stopAll();
