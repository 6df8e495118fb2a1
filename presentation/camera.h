// Cameras.
#pragma once

void CAMERA_init(const void *data);
void CAMERA_purge();
// One camera step (16.16 seconds; -1 resets), every simulation step.
void CAMERA_update(int seconds);
// The current camera's heading, 65536 to a full turn.
int CAMERA_getHeading();
