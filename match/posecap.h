// Pose capture between simulation steps.
#pragma once

void POSECAP_init();
// Captures the poses of this step (every playing simulation step).
void POSECAP_update();
// Asks for both capture slots to be filled at the next capture (a camera
// cut); an event listener, also called directly with (0, null).
void POSECAP_requestDouble(int id, const void *payload);
