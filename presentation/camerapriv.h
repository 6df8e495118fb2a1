// The camera module's state, shared by its files (views, controllers, the
// cut-scene channel). Nothing outside presentation/camera*.cpp includes it.
#pragma once

#include "presentation/camera.h"

struct CameraModule {
    CameraState *state;
    int active; // controllers loaded
    // The kick-off flight set: its bytes (moves from byte 8).
    const uint8_t *flights;
    int flightBytes;
    int flightCount;
    // Definitions and controllers.
    uint8_t *image;
    int imageBytes;
    CameraDef *defs;
    int defCount;
    CameraController *ctrls;
    int ctrlCount;
    int controller; // current, -1 none
    int definition; // current, -1 none
    int lastView;   // view of the last controller update, -1 at first
    int userMark;   // the last controller update served a user view
    int focusMode;  // 0 ball holder or ball, 1 restart taker, 2 second focus player, 3 restart position
    int kickoffCount;
    int possessionSide;
    int cut;
    CameraPose blendSource;
    int blendTotal, blendRemaining;
    CameraPose lastPose;
    Fixed held[3];
    int heldHigh;
    int hold;
    int ballHigh;
    uint32_t lastFrame;
    int breakawaySeam;
    CutCameraChannel channel;
};

extern CameraModule g_cam;

// The controller path of views 0..16.
void CAMERA_updateController();
// Replay kind of the director while in replay mode (2 offside, 3 foul), else 0.
int CAMERA_replayKind();
// Angle of (sine, cosine) sums, 0..65535.
int CAMERA_angleOf(double s, double c);
