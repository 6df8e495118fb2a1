// Cameras.
#pragma once

void CAMERA_init(const void *data);
void CAMERA_purge();
// One camera step (16.16 seconds; -1 resets), every simulation step.
void CAMERA_update(int seconds);
