// Cameras.
#pragma once

void CAMERA_init(const void *data);
void CAMERA_purge();
// One camera step (16.16 seconds; -1 resets), every simulation step.
void CAMERA_update(int seconds);
// The current camera's heading, 65536 to a full turn.
int CAMERA_getHeading();
// Selects view 0..24 (23 the replay view); the flag cuts to it at once.
void CAMERA_selectView(int view, int flag);
// The current view.
int CAMERA_getMode();
// The view to go back to after a special view.
void CAMERA_setReturnView(int view);
