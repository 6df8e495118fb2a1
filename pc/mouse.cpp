// The mouse: access modes, polling, limits, wheel and the cursor record.
#include "pc/mouse.h"

#include "cmn/abort.h"
#include "cmn/print.h"
#include "pc/graph.h"
#include "pc/key.h"
#include "pc/sys.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

// Merges window mouse messages and raw device motion into one polled mouse record. The window side
// writes the cursor record, the motion totals and the device buttons; a poll then folds either the
// cursor or the device side into the record, depending on the access mode. This recursive mutex
// guards that shared data, and it has to be recursive because MOUSE_setstate, MOUSE_setlimits and
// MOUSE_init call helpers that lock it again. The device flag and the wheel total are atomics, so
// they can be used without it. MOUSE_init must run first, since cursor updates and device input
// are ignored until then.
std::recursive_mutex mouseMutex;

MOUSE_state state = {2, 0, 0, 0, {}};
int accessMode, coordMode = 2, clampOn = 1;
int minX, minY, minWheel, maxX = 640, maxY = 480, maxWheel = 1200;
std::atomic<int> device;
std::atomic<int> wheelAccumulator;

// The device's motion since the last poll and its buttons.
int deviceX, deviceY, deviceZ;
bool deviceButton[4];

// Position and buttons from the window's messages, with their own clip rectangle, separate from
// the limits that device motion is clamped to. While sync is 0, MOUSE_cursorupdate drops its
// input; the first MOUSE_init sets it.
struct Cursor {
    int minx, miny, maxx, maxy; // inclusive
    int x, y;
    int buttons;
    int sync;
} cursor;

bool started;

KEY_deviceinfo about = {2, 1, 0x7, 0x7, 0, "Mouse", "Mouse"};

// With lo above hi the result is lo, so reversed limits still give a defined value.
int clampto(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

void screensize(int *w, int *h)
{
    *w = 640;
    *h = 480;
    // mode is read only after SDL has filled it; without the video subsystem, or when the query
    // fails, 640 x 480 stands.
    SDL_DisplayMode mode;
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        *w = mode.w;
        *h = mode.h;
    }
}

int onwheel(GRAPH_window *, void *, unsigned, std::uintptr_t wParam, std::intptr_t, std::intptr_t *)
{
    // The wheel step is the signed high word: 0xFF880000 gives 0xFF88, which is -120. It is added
    // without the mutex and waits here for the next poll in cursor mode.
    wheelAccumulator.fetch_add((int16_t)((wParam >> 16) & 0xFFFF));
    return 0;
}

void resetdevice()
{
    deviceX = deviceY = deviceZ = 0;
}

int setaccessmode(int m)
{
    std::lock_guard<std::recursive_mutex> guard(mouseMutex);
    if (m == accessMode)
        return 1;
    if (!device.load()) {
        accessMode = m;
        ABORT_callback("MOUSE_setstate(INPUT_STATE_ACCESSMODE) - Cannot change the access mode as Direct Input was "
                       "not initialized correctly\n");
        return 0;
    }
    accessMode = m;
    if (m == MOUSE_ACCESS_CURSOR) {
        SDL_SetRelativeMouseMode(SDL_FALSE);
        // Wheel steps gathered under the previous mode are dropped, so the first poll in cursor
        // mode does not jump.
        wheelAccumulator.store(0);
        GRAPH_setcursorpos(cursor.x, cursor.y);
        return 1;
    }
    // Motion gathered earlier must not count as movement in the new mode.
    resetdevice();
    return SDL_SetRelativeMouseMode(m == MOUSE_ACCESS_EXCLUSIVE ? SDL_TRUE : SDL_FALSE) == 0 ? 1 : 0;
}

void poll()
{
    if (accessMode == MOUSE_ACCESS_CURSOR) {
        state.x = cursor.x;
        state.y = cursor.y;
        // Taking and zeroing the total in one atomic step loses no wheel message that arrives
        // meanwhile. With clamping on and limits 0..1200, 1150 plus a step of 120 is stored as
        // 1200.
        int wheel = state.wheel + wheelAccumulator.exchange(0);
        state.wheel = clampOn ? clampto(wheel, minWheel, maxWheel) : wheel;
        state.buttons[0] = (cursor.buttons & 1) ? 0x70 : 0;
        state.buttons[1] = (cursor.buttons & 2) ? 0x70 : 0;
        state.buttons[2] = (cursor.buttons & 4) ? 0x70 : 0;
        state.buttons[3] = 0;
        return;
    }
    // Each poll consumes the motion, so a second poll with no movement between adds nothing.
    int dx = deviceX, dy = deviceY, dz = deviceZ;
    resetdevice();
    if (coordMode == MOUSE_COORD_ABSOLUTE) {
        state.x = dx;
        state.y = dy;
        state.wheel = dz;
    } else {
        state.x += dx;
        state.y += dy;
        state.wheel += dz;
        // Clamping the stored sum means overshoot is not remembered: at x 635 with limit 640, a
        // move of 20 gives 640, and a move of -5 then gives 635.
        if (clampOn) {
            state.x = clampto(state.x, minX, maxX);
            state.y = clampto(state.y, minY, maxY);
            state.wheel = clampto(state.wheel, minWheel, maxWheel);
        }
    }
    for (int i = 0; i < 4; i++)
        state.buttons[i] = deviceButton[i] ? 0x80 : 0;
}

} // namespace

void MOUSE_init()
{
    int w, h;
    screensize(&w, &h);
    // The handler and the exit hook are registered once. The clip rectangle is also set only here,
    // so a later MOUSE_init resets the limits but keeps the rectangle.
    if (!started) {
        started = true;
        {
            std::lock_guard<std::recursive_mutex> guard(mouseMutex);
            cursor.minx = cursor.miny = 0;
            cursor.maxx = w;
            cursor.maxy = h;
            cursor.sync = 1;
        }
        GRAPH_setmsghandler(GRAPH_MSG_MOUSEWHEEL, onwheel);
        SYS_atexit(MOUSE_release);
    }
    std::lock_guard<std::recursive_mutex> guard(mouseMutex);
    device.store(GRAPH_gethwnd() ? 1 : 0);
    state = {2, 0, 0, 0, {}};
    coordMode = 2;
    clampOn = 1;
    minX = minY = minWheel = 0;
    maxX = w;
    maxY = h;
    maxWheel = 1200;
    resetdevice();
    std::fill(std::begin(deviceButton), std::end(deviceButton), false);
    wheelAccumulator.store(0);
    if (device.load())
        setaccessmode(MOUSE_ACCESS_CURSOR);
    int x = 0, y = 0;
    if (GRAPH_gethwnd())
        SDL_GetMouseState(&x, &y);
    state.x = x;
    state.y = y;
    cursor.x = clampto(x, cursor.minx, cursor.maxx);
    cursor.y = clampto(y, cursor.miny, cursor.maxy);
}

void MOUSE_release()
{
    std::lock_guard<std::recursive_mutex> guard(mouseMutex);
    // As an exit handler this may run after SDL's video has been shut down, hence the check before
    // releasing the pointer.
    if (device.load() && accessMode == MOUSE_ACCESS_EXCLUSIVE && SDL_WasInit(SDL_INIT_VIDEO))
        SDL_SetRelativeMouseMode(SDL_FALSE);
    device.store(0);
}

int MOUSE_hasdevice() { return device.load(); }

int MOUSE_setstate(int which, int value)
{
    std::lock_guard<std::recursive_mutex> guard(mouseMutex);
    switch (which) {
    case 3:
        state.x = value;
        // In cursor mode the next poll overwrites the record from the cursor, so the cursor has to
        // move too for the value to last.
        if (accessMode == MOUSE_ACCESS_CURSOR)
            MOUSE_setcursor(value, cursor.y);
        return 1;
    case 4:
        state.y = value;
        if (accessMode == MOUSE_ACCESS_CURSOR)
            MOUSE_setcursor(cursor.x, value);
        return 1;
    case 5:
        state.wheel = value;
        return 1;
    case 7:
        return setaccessmode(value);
    case 8:
        coordMode = value;
        return 1;
    case 9:
        clampOn = value;
        return 1;
    default:
        ABORT_callback("[MOUSE] - Invalid setstate\n");
        return 0;
    }
}

std::intptr_t MOUSE_getstate(int which)
{
    std::lock_guard<std::recursive_mutex> guard(mouseMutex);
    switch (which) {
    case 2:
        if (!device.load()) {
            PRINT_print(PRINT_INPUT, "MOUSE_getstate(INPUT_STATE_ABOUT) - Error initializing Direct Input\n");
            return 0;
        }
        return reinterpret_cast<std::intptr_t>(&about);
    case 6: {
        poll();
        // The returned pointer stays valid for the calling thread, but that thread's next request
        // for state 6 overwrites the record.
        thread_local MOUSE_state copy;
        copy = state;
        return reinterpret_cast<std::intptr_t>(&copy);
    }
    case 7: return accessMode;
    case 8: return coordMode;
    case 9: return clampOn;
    default:
        ABORT_callback("[MOUSE] - Invalid getstate\n");
        return 0;
    }
}

void MOUSE_setlimits(int minx, int miny, int minwheel, int maxx, int maxy, int maxwheel)
{
    std::lock_guard<std::recursive_mutex> guard(mouseMutex);
    minX = minx;
    minY = miny;
    minWheel = minwheel;
    maxX = maxx;
    maxY = maxy;
    maxWheel = maxwheel;
    cursor.minx = minx;
    cursor.miny = miny;
    cursor.maxx = maxx;
    cursor.maxy = maxy;
    // The stored position may lie outside the new rectangle; setting it again clamps it and moves
    // the pointer.
    MOUSE_setcursor(cursor.x, cursor.y);
}

void MOUSE_setcursor(int x, int y)
{
    {
        std::lock_guard<std::recursive_mutex> guard(mouseMutex);
        x = clampto(x, cursor.minx, cursor.maxx);
        y = clampto(y, cursor.miny, cursor.maxy);
        cursor.x = x;
        cursor.y = y;
    }
    // Uses the clamped values held in the parameters, so the lock taken above is already released
    // here, though a caller such as MOUSE_setstate may still hold its own.
    GRAPH_setcursorpos(x, y);
}

void MOUSE_cursorupdate(int x, int y, int buttons, int)
{
    int cx, cy;
    {
        std::lock_guard<std::recursive_mutex> guard(mouseMutex);
        if (!cursor.sync)
            return;
        cx = clampto(x, cursor.minx, cursor.maxx);
        cy = clampto(y, cursor.miny, cursor.maxy);
        cursor.buttons = buttons;
        cursor.x = cx;
        cursor.y = cy;
    }
    // The pointer cannot leave the rectangle.
    if (cx != x || cy != y)
        GRAPH_setcursorpos(cx, cy);
}

void MOUSE_getcursor(int *x, int *y, int *buttons)
{
    std::lock_guard<std::recursive_mutex> guard(mouseMutex);
    if (x)
        *x = cursor.x;
    if (y)
        *y = cursor.y;
    if (buttons)
        *buttons = cursor.buttons;
}

void MOUSE_devicemotion(int dx, int dy, int dz)
{
    if (!device.load())
        return;
    std::lock_guard<std::recursive_mutex> guard(mouseMutex);
    deviceX += dx;
    deviceY += dy;
    deviceZ += dz;
}

void MOUSE_devicebutton(int button, int down)
{
    // The index is checked before the write because deviceButton has four entries; further buttons
    // are ignored.
    if (!device.load() || button < 0 || button > 3)
        return;
    std::lock_guard<std::recursive_mutex> guard(mouseMutex);
    deviceButton[button] = down != 0;
}
