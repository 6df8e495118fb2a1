// Input devices: the table of keyboards, mice, game pads and joysticks, their
// descriptions, axis ranges and polled states, and force-feedback effects.
//
// Devices are found once, at INPUT_init, and kept in a table of at most 32.
// The keyboard (device 0) and the mouse (device 1) are those of pc/key.h and
// pc/mouse.h; game pads and joysticks follow. Pads are opened through SDL's
// game-controller mappings when SDL knows the pad, so common pads work
// without set-up: the left stick is x/y, the right stick x/y rotation, the
// triggers the two sliders, the direction pad drives x/y to their limits, and
// the buttons come in this order: A, B, X, Y, left and right shoulder, left
// and right trigger (pressed past half way), start, back, the two stick
// clicks, guide. Other joysticks give their axes and buttons as SDL numbers
// them.
//
// Pad states are read on the game thread (the polled service INPUT_update,
// and every INPUT_getstate call there) and published under a lock; a read on
// any other thread (the timer thread) gets its own copy of the last
// published state.
//
// The device work itself goes through a table of functions (INPUT_backend):
// SDL's in the program, a scripted one in tests.
#pragma once

#include "pc/key.h"

#include <cstdint>

constexpr int INPUT_MAX_DEVICES = 32;
constexpr int INPUT_MAX_EFFECTS = 32;

// Device types (low byte of the type word).
enum {
    INPUT_TYPE_MOUSE = 2,
    INPUT_TYPE_KEYBOARD = 3,
    INPUT_TYPE_JOYSTICK = 4,
};

// Description flags.
enum {
    INPUT_ATTACHED = 1,
    INPUT_FORCEFEEDBACK = 2,
    INPUT_MAPPED = 4, // a pad read through a mapping: its buttons are already in the game's order
};

// Axis ranges of a pad: 0..65535 with the centre at 32768; buttons are 0x80
// while held.
constexpr int32_t INPUT_AXIS_MIN = 0;
constexpr int32_t INPUT_AXIS_MAX = 65535;
constexpr int32_t INPUT_AXIS_CENTRE = 32768;

// The description record (540 bytes): type, flags, axis mask (bit k: axis k
// of x, y, z, x rotation, y rotation, z rotation, slider 0, slider 1),
// button mask (bit j: button j), hat mask, instance and product names.
typedef KEY_deviceinfo INPUT_deviceinfo;

// A pad's polled state (80 bytes).
struct INPUT_joystate {
    int32_t x, y, z, rx, ry, rz;
    int32_t slider[2];
    uint32_t pov[4];      // hundredths of a degree, 0xFFFFFFFF centred
    uint8_t buttons[32];  // 0x80 while held
};
static_assert(sizeof(INPUT_joystate) == 80, "a joystick state is 80 bytes");

// What a poll returns: the device type and the state of that type (the
// KEY_polled keys, a MOUSE_state without its type word, or INPUT_joystate).
struct INPUT_polled {
    int32_t type;
    union {
        uint8_t keys[256];
        INPUT_joystate joy;
        struct {
            int32_t x, y, wheel;
            uint8_t buttons[4];
        } mouse;
    };
};

// Axis information: two flag bytes, the range, the axis name.
struct INPUT_axisinfo {
    uint8_t flags[2];
    int32_t min, max;
    char name[260];
};

// Effect types.
enum {
    INPUT_FF_CONSTANT = 0,
    INPUT_FF_RAMP = 1,
    INPUT_FF_CUSTOM = 2,
    INPUT_FF_SQUARE = 3,
    INPUT_FF_SINE = 4,
    INPUT_FF_TRIANGLE = 5,
    INPUT_FF_SAWTOOTHUP = 6,
    INPUT_FF_SAWTOOTHDOWN = 7,
    INPUT_FF_SPRING = 8,
    INPUT_FF_SPRING2 = 9, // two condition blocks, direction 90 degrees
    INPUT_FF_DAMPER = 10,
    INPUT_FF_INERTIA = 11,
    INPUT_FF_FRICTION = 12,
};

// The caller's record for creating an effect.
struct INPUT_effectparams {
    int32_t type;
    uint8_t block[48];    // type-specific; a constant force's magnitude (-10000..10000) is its first word
    int32_t duration;     // microseconds, -1 endless
    int32_t gain;         // percent
    int32_t axes;         // 1 x only, 2 y only, other x and y
    int32_t trigger;      // -1 none, else a button number
    int32_t triggerRepeat;
    int32_t direction;    // degrees
};

// A created effect as the layer keeps it and hands it to the back end
// (gain 0..10000, direction in hundredths of a degree, trigger as a button
// offset: 48 + button, or -1).
struct INPUT_effect {
    int32_t type;
    int32_t blockSize;
    uint8_t block[48];
    int32_t duration;
    int32_t gain;
    int32_t axes;
    int32_t trigger;
    int32_t triggerRepeat;
    int32_t direction;
    int32_t envelope[4];
};

// The device work. Every function gets the back end's own device number
// (0.. its count - 1); the layer numbers its table itself.
struct INPUT_backend {
    int (*open)();                                   // 1 when usable
    void (*close)();
    int (*count)();                                  // pads and joysticks found
    // Fills type (INPUT_TYPE_JOYSTICK | subtype << 8), flags, masks and names.
    int (*describe)(int device, INPUT_deviceinfo *info);
    // Reads the current state (game thread). 0 when it cannot be read.
    int (*poll)(int device, INPUT_joystate *state);
    int (*axisrange)(int device, int axis, int32_t *min, int32_t *max, char *name, int size);
    // Force feedback: reset (1 on success), create an effect (a handle >= 0,
    // or -1), change it, run it once, release it.
    int (*ffreset)(int device);
    int (*ffcreate)(int device, const INPUT_effect *effect);
    int (*ffupdate)(int device, int handle, const INPUT_effect *effect);
    int (*ffstart)(int device, int handle, const INPUT_effect *effect);
    void (*ffrelease)(int device, int handle);
};

// The SDL back end (the default) and the one in use.
const INPUT_backend *INPUT_sdlbackend();
// Chooses the back end for the next INPUT_init (null: SDL's). Tests only.
void INPUT_setbackend(const INPUT_backend *backend);

// Finds the devices (once): the keyboard, the mouse, then the back end's
// pads, at most 32 in all. Returns 1; with no pad support it keeps the
// keyboard and mouse.
int INPUT_init();
// Releases every effect and device (the exit path; INPUT_init may run again).
void INPUT_release();
// States: 1 the device count; 2 the device's INPUT_deviceinfo (one shared
// record per thread, overwritten by the next request); 6 polls the device
// and returns its INPUT_polled (per thread); 8 the axis mode (2 absolute, 3
// relative). 0 for a device outside the table; other states are reported
// and give 0.
std::intptr_t INPUT_getstate(int device, int state);
// The range and name of axis n (0..7) of a pad or mouse; a keyboard has no
// axis (reported, axis 0 of nothing: a cleared record). Returns 1 when
// filled.
int INPUT_getaxisinfo(int device, int axis, INPUT_axisinfo *out);
// Reads every pad on the game thread and publishes the states. Runs as a
// polled service from INPUT_init; also callable directly.
void INPUT_update();

// Force feedback.
// 1 when switched on: the device has the force-feedback flag and is not yet
// enabled; its slots are freed and the device reset.
int FF_enable(int device);
// Takes the first free slot: its number, or -1 (none free, type above 12,
// creation failed).
int FF_create(int device, const INPUT_effectparams *params);
int FF_download(int slot);
// Runs the effect once: 0 when it started, -1 for a free slot, else the back
// end's failure.
int FF_start(int slot);
// Changes the given values (null: unchanged; duration -1 endless, at most
// 1,500,000 microseconds; gain in percent; trigger a button or -1;
// direction in degrees; envelope four values). Mode 1: start unless it is an
// endless effect that is playing; 2 the same after a change; 3 download.
// Returns 1 when something changed.
int FF_modify(int slot, int mode, const void *block, const int32_t *duration, const int32_t *gain,
              const int32_t *trigger, const int32_t *direction, const int32_t *envelope);
// The slot's effect as kept (null for a free slot) and whether it plays.
const INPUT_effect *FF_geteffect(int slot);
int FF_isplaying(int slot);
