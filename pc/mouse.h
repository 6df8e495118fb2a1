// The mouse: the polled mouse record in two access modes, limits and the
// wheel, and the cursor record that the window keeps clamped.
//
// Access mode 4 reads the system cursor: the position the window's mouse
// messages left in the cursor record (clamped to its clip rectangle), the
// buttons as 0x70 while held, and the wheel from the wheel messages. The
// other modes read the mouse device: its motion since the last poll (mode 5
// exclusive: the pointer is captured and hidden, SDL's relative mode;
// others non-exclusive), buttons as 0x80 while held; coordinate mode 3 takes
// the motion as the position, any other mode adds it, clamped to the limits
// while clamping is on.
//
// The record and the cursor are kept under a lock: the window's pump (game
// thread) writes them, and each thread that polls gets its own copy.
#pragma once

#include <cstdint>

struct MOUSE_state {
    int32_t type; // 2
    int32_t x, y, wheel;
    uint8_t buttons[4]; // left, right, middle, fourth
};

enum {
    MOUSE_ACCESS_CURSOR = 4,    // the system cursor
    MOUSE_ACCESS_EXCLUSIVE = 5, // the device, captured
    MOUSE_COORD_ABSOLUTE = 3,
};

// Starts the mouse (once: the cursor record and the wheel handler): the
// record is cleared, coordinate mode 2, clamping on, limits x 0..screen
// width, y 0..screen height, wheel 0..1200, access mode 4, the position
// from the pointer. The device exists while a window does.
void MOUSE_init();
void MOUSE_release();
int MOUSE_hasdevice();
// States: 3 x, 4 y (in access mode 4 the cursor is moved there), 5 wheel,
// 7 access mode, 8 coordinate mode, 9 clamp switch. Returns 1 (for 7: 1
// when the new mode took). Other states go to the abort path.
int MOUSE_setstate(int state, int value);
// States: 2 the mouse's description record (KEY_deviceinfo); 6 polls and
// returns the MOUSE_state record; 7, 8, 9 the settings. Other states go to
// the abort path.
std::intptr_t MOUSE_getstate(int state);
// Sets the limits and the cursor's clip rectangle (x and y limits,
// inclusive) and clamps the cursor again.
void MOUSE_setlimits(int minx, int miny, int minwheel, int maxx, int maxy, int maxwheel);
// Clamps the point into the clip rectangle, stores it and moves the pointer
// there.
void MOUSE_setcursor(int x, int y);
// Mouse messages of the window: client point, buttons (bit 0 left, 1 right,
// 2 middle), pressed flag. Keeps the pointer inside the clip rectangle.
void MOUSE_cursorupdate(int x, int y, int buttons, int pressed);
// The cursor record's position and buttons.
void MOUSE_getcursor(int *x, int *y, int *buttons);

// Fed by the window's event pump: motion (x, y, wheel) and device buttons
// (0 left, 1 right, 2 middle, 3.. others).
void MOUSE_devicemotion(int dx, int dy, int dz);
void MOUSE_devicebutton(int button, int down);
