// Cameras.
#pragma once

#include <cstdint>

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
// The current camera controller's breakaway mode: 0 none, 1 the cue only,
// 2 the slow-motion breakaway view.
int CAMERA_getBreakawayMode();
void CAMERA_setBreakawayMode(int mode);
// The view to go back to after a special view.
void CAMERA_setReturnView(int view);

// The current camera's view block, nine 32-bit words: word 0 the heading
// (upper 16 bits) and the pitch (lower 16 bits), word 1 the field of view,
// words 2-4 the eye position (x, y, z Fixed), words 5-7 the point looked
// at, word 8 the roll; angles in 65536ths of a turn.
struct CameraState {
    uint32_t words[9];
};
CameraState *CAMERA_getState();
