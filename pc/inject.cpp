// Synthetic input (see inject.h).
#include "pc/inject.h"

#include "pc/graph.h"

#include <SDL.h>

#include <cstring>
#include <strings.h>

namespace {

// Set while the virtual controller is attached and null otherwise; the functions below test this
// pointer. The index is kept beside it because SDL detaches a virtual device by index, not by
// handle, so the two must be set and cleared together.
SDL_Joystick *pad;
int padIndex = -1;

// SDL numbers windows from 1, so 0 can stand for no window and callers give up on it.
Uint32 windowId()
{
    auto *w = static_cast<SDL_Window *>(GRAPH_gethwnd());
    return w ? SDL_GetWindowID(w) : 0;
}

// Clears the whole union, so fields a caller leaves alone, such as key repeat, modifiers or the
// mouse's device number, read as 0 rather than leftover stack bytes.
SDL_Event blank(Uint32 type)
{
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = type;
    return e;
}

} // namespace

int INJECT_key(const char *name, int down)
{
    const Uint32 id = windowId();
    // A null name becomes the unknown scancode, so the one test below covers both cases.
    const SDL_Scancode sc = name ? SDL_GetScancodeFromName(name) : SDL_SCANCODE_UNKNOWN;
    if (!id || sc == SDL_SCANCODE_UNKNOWN)
        return 0;
    SDL_Event e = blank(down ? SDL_KEYDOWN : SDL_KEYUP);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.windowID = id;
    e.key.keysym.scancode = sc;
    // The scancode names a physical key, while the keycode follows the current keyboard layout.
    // Pushing the event does not alter SDL's own keyboard state array; only readers of events see
    // the press.
    e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
    // SDL_PushEvent gives 1 when queued, 0 when an event filter dropped it and a negative value on
    // error; the last two both return 0 here.
    return SDL_PushEvent(&e) == 1 ? 1 : 0;
}

int INJECT_text(const char *utf8)
{
    const Uint32 id = windowId();
    if (!id || !utf8)
        return 0;
    SDL_Event e = blank(SDL_TEXTINPUT);
    e.text.windowID = id;
    // Copies one byte less than the array holds, so the last byte keeps the zero from blank and
    // ends the string. Longer text is cut there.
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    return SDL_PushEvent(&e) == 1 ? 1 : 0;
}

int INJECT_mouseMotion(int x, int y, int dx, int dy)
{
    const Uint32 id = windowId();
    if (!id)
        return 0;
    SDL_Event e = blank(SDL_MOUSEMOTION);
    e.motion.windowID = id;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    return SDL_PushEvent(&e) == 1 ? 1 : 0;
}

int INJECT_mouseButton(int button, int down, int x, int y)
{
    const Uint32 id = windowId();
    if (!id || button < 1 || button > 3)
        return 0;
    SDL_Event e = blank(down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP);
    e.button.windowID = id;
    e.button.button = (Uint8)button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    // Each press is reported as a single click, however quickly presses follow one another.
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    return SDL_PushEvent(&e) == 1 ? 1 : 0;
}

int INJECT_mouseWheel(int notches)
{
    const Uint32 id = windowId();
    if (!id)
        return 0;
    SDL_Event e = blank(SDL_MOUSEWHEEL);
    e.wheel.windowID = id;
    e.wheel.y = notches;
    return SDL_PushEvent(&e) == 1 ? 1 : 0;
}

int INJECT_attachPad()
{
    if (pad)
        return 1;
    // SDL drops a pad's presses while no window of ours has the keyboard
    // focus, and a headless run's window never gets it: the script's pad
    // is not tied to a window.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
        return 0;
    SDL_VirtualJoystickDesc desc;
    // Optional fields and callbacks stay null. The version set next tells SDL which layout of the
    // description it is given.
    std::memset(&desc, 0, sizeof desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    // Both counts cover SDL's whole controller enumerations, so a button's enumeration value
    // serves directly as its index in INJECT_padButton.
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Script Pad";
    padIndex = SDL_JoystickAttachVirtualEx(&desc);
    if (padIndex < 0)
        return 0;
    pad = SDL_JoystickOpen(padIndex);
    if (!pad) {
        // The device is already in SDL's list at this point, so a failed open has to take it out
        // again.
        SDL_JoystickDetachVirtual(padIndex);
        padIndex = -1;
        return 0;
    }
    return 1;
}

void INJECT_detachPad()
{
    if (!pad)
        return;
    // The handle is closed before its device is removed. Clearing both variables lets a later
    // INJECT_attachPad create a new controller.
    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(padIndex);
    pad = nullptr;
    padIndex = -1;
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

int INJECT_padButton(const char *name, int down)
{
    if (!pad || !name)
        return 0;
    static const struct {
        const char *word;
        SDL_GameControllerButton button;
    } directions[] = {{"up", SDL_CONTROLLER_BUTTON_DPAD_UP},
                      {"down", SDL_CONTROLLER_BUTTON_DPAD_DOWN},
                      {"left", SDL_CONTROLLER_BUTTON_DPAD_LEFT},
                      {"right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT}};
    // The plain direction words are tried first, ignoring case, because SDL's own names for them
    // are "dpup", "dpdown" and so on; other names fall through to SDL's lookup.
    SDL_GameControllerButton b = SDL_CONTROLLER_BUTTON_INVALID;
    for (const auto &d : directions)
        if (!strcasecmp(name, d.word))
            b = d.button;
    if (b == SDL_CONTROLLER_BUTTON_INVALID)
        b = SDL_GameControllerGetButtonFromString(name);
    if (b == SDL_CONTROLLER_BUTTON_INVALID)
        return 0;
    // The virtual controller's buttons are numbered as the standard layout.
    return SDL_JoystickSetVirtualButton(pad, (int)b, down ? SDL_PRESSED : SDL_RELEASED) == 0 ? 1 : 0;
}
