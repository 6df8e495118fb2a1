// Pose capture between simulation steps.
#pragma once

void POSECAP_init();
// Captures the poses of this step (every playing simulation step).
void POSECAP_update();
