// Controller slots: the 20 slots through which human controllers drive
// players, each with two 48-byte pad buffers (current and back), and the
// human control of the match step.
#pragma once

#include <cstdint>

constexpr int CONTROL_SLOTS = 20;
constexpr int CONTROL_PAD_BYTES = 48;

// The slot's current pad buffer and the other one.
uint8_t *CONTROL_getPadBuffer(int slot);
uint8_t *CONTROL_getBackPadBuffer(int slot);
// Swaps which of the slot's two buffers is current.
void CONTROL_flipPadBuffer(int slot);
// Both buffers of the slot as one 96-byte block, in storage order: what a
// pad command carries and lays back over them.
uint8_t *CONTROL_getPadStorage(int slot);
// Clears both teams' pending control requests.
void CONTROL_setTeamPowering(int value);
// The power of the team's last power kick: 1 and its value when the player
// made it and it is at most 120 frames old, else 0.
int CONTROL_getRecentPower(int player, int32_t *value);
// Forgets the team's last power kicker.
void CONTROL_forgetKicker(int team);
// Human control of one simulation frame.
void CONTROL_update();
void CONTROL_init();
// The force-feedback routine of the controller slots (slot, strength 0..5,
// direction -511..512, length in 15ths of a second); null is ignored.
typedef int (*ControlRumbleFn)(int slot, int strength, int direction, int length);
void CONTROL_setRumbleCallback(ControlRumbleFn fn);
// Shakes the pad of a slot through the installed routine; nothing before
// one is installed.
void CONTROL_rumble(int slot, int strength, int direction, int length);
// The value of input n of the slot's current pad state (0 outside the
// slot's inputs).
int CONTROL_getButton(int slot, int n);
// The player a slot drives (-1 none) and its change.
int CONTROL_getSlotPlayer(int slot);
void CONTROL_setSlotPlayer(int slot, int player);
// A slot's control context, buttons and pad buffers back to their start.
void CONTROL_setContext(int slot, int context);
void CONTROL_initButtons(int slot);
void CONTROL_clearPadBuffers(int slot);
// An aim heading held on a slot for a number of frames (the human's stick
// aim): 1 and the heading while the hold lasts; else the aim is cleared and
// 0 returned.
void CONTROL_setHeldAim(int slot, int heading, int frames);
int CONTROL_getHeldAim(int slot, int *heading);
// The stick-angle routine of the human control (slot, value, heading
// relative to the player's facing); null is ignored. CONTROL_stickAngle
// calls it; nothing before one is installed.
typedef void (*ControlStickAngleFn)(int slot, int value, int heading);
void CONTROL_setStickAngleCallback(ControlStickAngleFn fn);
void CONTROL_stickAngle(int slot, int value, int heading);
