// The device layer: readers that turn the raw keyboard, mouse and joystick
// states into the controls service's DeviceState.
//
// Built so far: the known-device table, the vendor maps and the keyboard
// reader. It takes the keyboard through a small
// source (the key-state array, 256 bytes indexed by scan code, | 0x80 for the
// extended keys, bit 7 set while a key is down; and the next typed key): the
// platform keyboard by default, a scripted one in tests.
#pragma once

#include "shell/pads.h"

#include <cstdint>

// The known controllers: 28 entries {kind, name, alternative name, picture
// code}; entries 0 and 25..27 have no names and are passed over by every
// search.
struct KnownDevice {
    int32_t kind;
    const char *name;
    const char *altName;
    uint32_t picture; // four characters, the first in the top byte
};
constexpr int SYSDEVICE_KNOWN_DEVICES = 28;
extern const KnownDevice SYSDEVICE_knownDevices[SYSDEVICE_KNOWN_DEVICES];
// Tried after a name, in this order: "USB", "(USB)", "GamePort",
// "(GamePort)", "laptop", "(laptop)".
constexpr int SYSDEVICE_NAME_SUFFIXES = 6;
extern const char *const SYSDEVICE_nameSuffixes[SYSDEVICE_NAME_SUFFIXES];

// The kind of a product name: its blank-free form may be a shortened form
// of an entry's name or alternative name, alone or followed by a suffix,
// letter case ignored. 0 when no entry matches (also for a name that is
// empty once its blanks are removed). The count is not used.
int SYSDEVICE_findKnownDevice(const char *name, int buttonCount = 0);
// The kind of the first vendor row whose prefix begins the name (letter case
// ignored), its 12 cells copied into map when one is given; 3 when no row
// matches (map untouched).
int SYSDEVICE_getDefaultMap(const char *name, int16_t *map);

// The keyboard's current key-state array (null when there is none) and its
// next typed key (0 when none).
typedef const uint8_t *(*SYSDEVICE_keyStateFunction)();
typedef int (*SYSDEVICE_typedKeyFunction)();
// Null functions: the platform keyboard (pc/key.h), which is there while a
// window is.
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
