// The device layer: registers every keyboard, mouse and attached pad of the
// input layer (pc/input.h) with the controls service, recognises pads by
// name, gives each a button map (from the config.dat files, else from the
// vendor maps), lists the attached pads in "user\config.txt", plays one push
// on every pad with force feedback, and seeds the per-kind button maps of
// the settings record. Its readers turn the raw keyboard, mouse and pad
// states into the service's DeviceState.
//
// The keyboard comes through a small source (the key-state array, 256 bytes
// indexed by scan code, | 0x80 for the extended keys, bit 7 set while a key
// is down; and the next typed key), the mouse through another: the platform
// devices by default, scripted ones in tests. Files go through two
// functions as well (load whole, save whole).
#pragma once

#include "pc/mouse.h"
#include "shell/pads.h"

#include <string>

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
// The keyboard source's key-state array (null when there is none).
const uint8_t *SYSDEVICE_readKeyState();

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

// The mouse's polled state (null when it has none or is not attached).
typedef const MOUSE_state *(*SYSDEVICE_mouseStateFunction)(int inputIndex);
void SYSDEVICE_setMouseSource(SYSDEVICE_mouseStateFunction state);

// Whole-file load (a buffer freed with the free function, size in *size;
// null when the file cannot be read) and save (1 when saved). Null
// functions: the data paths (shell/datapath.h).
typedef void *(*SYSDEVICE_loadFunction)(const char *name, int *size);
typedef void (*SYSDEVICE_freeFunction)(void *buffer);
typedef int (*SYSDEVICE_saveFunction)(const char *name, const void *data, int size);
void SYSDEVICE_setFileFunctions(SYSDEVICE_loadFunction load, SYSDEVICE_freeFunction release,
                                SYSDEVICE_saveFunction save);

// The files, by their names in the data tree.
constexpr const char *SYSDEVICE_USER_CONFIG = "user\\config.dat";
constexpr const char *SYSDEVICE_DATA_CONFIG = "data\\system\\config.dat";
constexpr const char *SYSDEVICE_REPORT = "user\\config.txt";

// A config.dat text: entries of a quoted device name and its button count, a
// second quoted name and a number (ignored), and up to sixteen button cells.
// Returns the kind of the first entry whose name matches deviceName (blanks,
// punctuation and letter case ignored) and is a known controller, with its
// count (clamped to 2..16) and cells 0..11 (cells the entry lacks are 0);
// 0 when none (outputs untouched). Names longer than 79 characters are cut.
int SYSDEVICE_parseConfigMap(const char *text, int length, const char *deviceName, int *count, int16_t *cells);
// The same on a file (a missing or unreadable file has no entries).
int SYSDEVICE_readConfigMap(const char *fileName, const char *deviceName, int *count, int16_t *cells);
// The stored map of known-device kind k: its entry's name, alternative name
// and their suffixed forms tried in "user\config.dat", then (only when that
// gave nothing) in "data\system\config.dat". The kind found, or 0.
int SYSDEVICE_readKnownMap(int kind, int *count, int16_t *cells);

// Registers every device of the input layer with the controls service (once
// until SYSDEVICE_purge), writes "user\config.txt" and seeds the button maps
// of the current settings record. Runs when a display mode is set.
void SYSDEVICE_initAll();
// Forgets the start-up (the effect slots stay with the input layer).
void SYSDEVICE_purge();
// Sets up and registers input device i, a pad; adds its report line
// ("YES" or "NO", a tab, the quoted product name) when report is given.
void SYSDEVICE_initJoy(int inputIndex, std::string *report);
// Copies the product name of input device i into destination (at least 260
// bytes). Returns 0.
int SYSDEVICE_getDeviceName(int inputIndex, char *destination);
// The effect slot of input device i (-1 when none).
int SYSDEVICE_effectSlot(int inputIndex);

// The mouse's read function: position (limited to the screen less 24 by 20,
// less the front end's origin), wheel and buttons.
void SYSDEVICE_readMouse(InputDeviceDesc *desc, DeviceState *state);
// The pad's read function: directions, buttons 0..9, the two sticks scaled
// to 0..255 once the pad has reported an intermediate value (analog), and
// nothing until it is first touched.
void SYSDEVICE_readJoystick(InputDeviceDesc *desc, DeviceState *state);
// Force feedback of controller slot s: strength 5 full, length 15 one
// second; the direction is not used. Returns 1.
int SYSDEVICE_rumble(int slot, int strength, int direction, int length);
