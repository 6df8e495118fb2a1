// A window under SDL's dummy video driver, and events pushed into SDL's
// queue the way the desktop would send them.
#pragma once

#include "pc/graph.h"
#include "pc/key.h"
#include "pc/mouse.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

// Opens a 640 by 480 window around a test and lets the test feed it input as SDL events. The
// static helpers build an event, stamp it with the window's id and put it in SDL's queue, where it
// waits until GRAPH_pump runs. drain() does that pump and then empties the key queue, so a test
// pushes first and drains afterwards. A derived fixture picks the window mode by overriding
// fullscreen().
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(GRAPH_init(640, 480, fullscreen()), nullptr);
        GRAPH_pump(); // the window's own start-up events
        GRAPH_setkeyqueuelength(32);
        GRAPH_clearkeydown();
        KEY_init();
        KEY_setcaps(0);
        MOUSE_init();
    }
    void TearDown() override
    {
        // The filter, scan table and key state are put back before the window closes, so that the
        // next test does not inherit them.
        GRAPH_clearkeyfilter();
        GRAPH_setscantable(nullptr);
        KEY_setstate(10, 0);
        GRAPH_close();
    }
    virtual int fullscreen() { return 0; }

    // Looked up anew for an event, so the helpers need the window that SetUp opened.
    static Uint32 id() { return SDL_GetWindowID(static_cast<SDL_Window *>(GRAPH_gethwnd())); }

    static void key(SDL_Scancode sc, bool down, Uint16 mod = KMOD_NONE)
    {
        SDL_Event e;
        // Zeroing leaves the fields not set below at 0; the repeat field, for one, then marks a
        // first press and not an auto-repeat.
        std::memset(&e, 0, sizeof e);
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.windowID = id();
        e.key.keysym.scancode = sc;
        e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }
    static void press(SDL_Scancode sc, Uint16 mod = KMOD_NONE)
    {
        key(sc, true, mod);
        key(sc, false, mod);
    }
    static void text(const char *utf8)
    {
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = SDL_TEXTINPUT;
        e.text.windowID = id();
        // Copies one byte less than the field holds, so the zeroed last byte ends the string;
        // longer text is cut.
        std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
        SDL_PushEvent(&e);
    }
    static void windowevent(Uint8 event)
    {
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = id();
        e.window.event = event;
        SDL_PushEvent(&e);
    }
    static void motion(int x, int y, int dx, int dy)
    {
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = id();
        e.motion.x = x;
        e.motion.y = y;
        e.motion.xrel = dx;
        e.motion.yrel = dy;
        SDL_PushEvent(&e);
    }
    static void button(Uint8 which, bool down, int x, int y)
    {
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = id();
        e.button.button = which;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
    static void wheel(int notches)
    {
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = id();
        e.wheel.y = notches;
        SDL_PushEvent(&e);
    }
    // Every key value queued now, in order.
    static std::vector<int> drain()
    {
        // KEY_poll's 0 ends the loop.
        GRAPH_pump();
        std::vector<int> keys;
        while (int k = KEY_poll())
            keys.push_back(k);
        return keys;
    }
};
