// Game pads and joysticks on SDL: the input layer's device back end. Pads
// that SDL's game-controller mappings know are read through them (so common
// pads need no set-up), others as plain joysticks; force feedback through
// SDL's haptic interface, or the pad's rumble motors when it has no haptic
// device. Game thread only.
#pragma once

#include "pc/input.h"

const INPUT_backend *JOYSTICK_backend();
