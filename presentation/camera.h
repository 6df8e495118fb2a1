// Cameras.
#pragma once

void CAMERA_init(const void *data);
void CAMERA_purge();
