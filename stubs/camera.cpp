// Placeholder: cameras. Not built yet; does nothing.
#include "presentation/camera.h"

// The camera state is one static record handed out by pointer, so what one caller writes there the
// next one sees; the breakaway mode is likewise kept until set again.
void CAMERA_init(const void *) {}
void CAMERA_purge() {}
void CAMERA_update(int) {}
int CAMERA_getHeading() { return 0; }
void CAMERA_selectView(int, int) {}
int CAMERA_getMode() { return 0; }
void CAMERA_setReturnView(int) {}

CameraState *CAMERA_getState()
{
    static CameraState state;
    return &state;
}

namespace {
int breakawayMode = 0;
}

int CAMERA_getBreakawayMode()
{
    return breakawayMode;
}

void CAMERA_setBreakawayMode(int mode)
{
    breakawayMode = mode;
}
