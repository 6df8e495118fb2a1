// Player choreography at stoppages.
#pragma once

void CHOREO_update();
