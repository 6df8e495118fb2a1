// The keyboard: key values from the window's key queue, the translation
// tables of the PC keyboard, and the keyboard state.
//
// A key value below 0x100 is a character; a value with a non-zero high byte
// is an extended code (the key's code in the high byte, 0 in the low byte):
// F1..F10 are 0x3B00..0x4400, the cursor and keypad keys 0x4700..0x5300,
// F11 and F12 0x8700 and 0x8800. Scan codes are the PC keyboard's (set 1).
//
// The keyboard state (KEY_getstate (6)) holds one byte per key, indexed by
// scan code (| 0x80 for the extended keys: the right-hand Control and Alt,
// the cursor block), bit 7 set while the key is down. It is kept by the
// window's event pump under a lock; each thread that asks gets its own copy
// of it, so readers on the timer thread see a consistent snapshot.
#pragma once

#include <cstdint>

enum { KEY_TABLEKEYS = 91 };

// The polled keyboard record: the device type (3) and the key state.
struct KEY_polled {
    int32_t type;
    uint8_t keys[256];
};

// The description record of an input device.
struct KEY_deviceinfo {
    int32_t type;       // 2 mouse, 3 keyboard
    int32_t flags;      // bit 0 attached
    int32_t axismask;   // bit k: axis k (x, y, z, ...) exists
    int32_t buttonmask; // bit j: button j exists
    int32_t hatmask;
    char instancename[260];
    char productname[260];
};
static_assert(sizeof(KEY_deviceinfo) == 540, "the device description record is 540 bytes");

// The key-read hook: returns the next key value, 0 for none.
typedef int (*KEY_readhook)();

// Starts the keyboard (the key queue at 32 entries on the first call); the
// keyboard state is kept while a window exists. KEY_release stops keeping it.
void KEY_init();
void KEY_release();
// 1 while the keyboard state is kept.
int KEY_hasdevice();
// State 0: key queue length; 10: the key-read hook (NULL: the queue).
// Returns 1; any other state goes to the abort path ("[KEY] - Invalid
// setstate\n") and returns 0.
int KEY_setstate(int state, std::intptr_t value);
// State 2: the keyboard's KEY_deviceinfo; 6: the KEY_polled record (0
// without the keyboard state). Other states go to the abort path.
std::intptr_t KEY_getstate(int state);

// The next key value (0 when none): from the key-read hook once the window
// layer has started, else from the terminal (when standard input is one).
int KEY_poll();
// The same without taking it.
int KEY_peek();
// Waits for a key, running the polled services: 0 ticks waits without
// limit, otherwise 0 is returned when the ticks pass without one.
int KEY_wait(int ticks);
// The key value of a scan code from the five tables (normal, shift, caps,
// control, alt), chosen by the keyboard state and the caps flag. Caps Lock
// (58) toggles the caps flag and gives 0.
int KEY_translate(int scancode, int extended);
// The scan code (0..90) whose table entry gives the key value, searching the
// five tables in order; 0 when none.
int KEY_scancode(int value);
// The caps flag.
int KEY_caps();
void KEY_setcaps(int on);
// Japanese keyboards need no table of their own here: SDL's scancodes are
// the key positions whatever the layout. Returns 0.
int KEY_detectjapanese();

// Fed by the window's event pump: key state index (scan code | 0x80 when
// extended) and whether the key is down; KEY_deviceclear releases every key.
void KEY_devicekey(int index, int down);
void KEY_deviceclear();
