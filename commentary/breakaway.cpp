// The breakaway cue's state.
#include "commentary/breakaway.h"

#include "presentation/camera.h"

namespace {

BreakawayState state{0, 0, 0, -1, -1, 0};

} // namespace

BreakawayState *AIAUD_getBreakawayState()
{
    return &state;
}

void AIAUD_resetBreakaway()
{
    state = BreakawayState{0, 0, 0, -1, -1, 0};
}

int AIAUD_isBreakaway()
{
    return state.on;
}

int AIAUD_isBreakawayView()
{
    // The view needs the camera on: a button press alone gives 0, and a press kept from earlier
    // counts again once on is set.
    return state.on && (CAMERA_getBreakawayMode() == 2 || state.button) ? 1 : 0;
}

int AIAUD_isBreakawayCue()
{
    return state.ahead || AIAUD_isBreakawayView() ? 1 : 0;
}

void AIAUD_setBreakaway()
{
    state.on = 1;
}

void AIAUD_clearBreakaway()
{
    // Only the camera flag drops; team, player, hold and button keep their values until they are
    // written or reset.
    state.on = 0;
}

void AIAUD_setBreakawayButton(int on)
{
    state.button = on ? 1 : 0;
}
