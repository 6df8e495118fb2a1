// The device layer: readers that turn the raw keyboard, mouse and joystick
// states into the controls service's DeviceState.
//
// Built so far: the keyboard reader. It takes the keyboard through a small
// source (the key-state array, 256 bytes indexed by scan code, | 0x80 for the
// extended keys, bit 7 set while a key is down; and the next typed key), so
// that the platform keyboard and test keyboards plug in the same way.
#pragma once

#include "shell/pads.h"

#include <cstdint>

// The keyboard's current key-state array (null when there is none) and its
// next typed key (0 when none).
typedef const uint8_t *(*SYSDEVICE_keyStateFunction)();
typedef int (*SYSDEVICE_typedKeyFunction)();
// Null functions: no keyboard.
void SYSDEVICE_setKeyboardSource(SYSDEVICE_keyStateFunction state, SYSDEVICE_typedKeyFunction typed);

// Hotkey codes of the keyboard reader: Esc 1, F1..F10 2..11, F11 12, F12 13,
// the main-row digits 1..9 14..22 and 0 23, the key at scan code 21 24.
enum {
    SYSDEVICE_HOTKEY_ESC = 1,
    SYSDEVICE_HOTKEY_F1 = 2,
    SYSDEVICE_HOTKEY_F11 = 12,
    SYSDEVICE_HOTKEY_DIGIT1 = 14,
    SYSDEVICE_HOTKEY_DIGIT0 = 23,
    SYSDEVICE_HOTKEY_Y = 24,
};

// The keyboard's read function: directions from the arrow and keypad keys,
// buttons from the key pairs, the last held hotkey of the table as the code,
// and (outside the match mode) the next typed key.
void SYSDEVICE_readKeyboard(InputDeviceDesc *desc, DeviceState *state);
