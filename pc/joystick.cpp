// Game pads and joysticks on SDL.
#include "pc/joystick.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// One opened device. Each stored entry has joy set; when pad is set too, joy is borrowed from it
// and is not closed by itself. haptic is kept only if it can play a kind that hapticEffect builds,
// so the force feedback calls test that pointer first and turn to rumble when it is null.
struct Pad {
    SDL_Joystick *joy = nullptr;
    SDL_GameController *pad = nullptr; // when SDL has a mapping for it
    SDL_Haptic *haptic = nullptr;
    unsigned hapticKinds = 0;
    bool rumble = false;
};

// A device number is an index into this list, not SDL's own index: a joystick that fails to open
// is skipped and later ones move down.
std::vector<Pad> pads;
bool hapticStarted = false;

// A mapped pad's buttons, in the order the game numbers them.
constexpr SDL_GameControllerButton padButtons[] = {
    SDL_CONTROLLER_BUTTON_A,          SDL_CONTROLLER_BUTTON_B,          SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,          SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_INVALID,    SDL_CONTROLLER_BUTTON_INVALID, // the triggers, below
    SDL_CONTROLLER_BUTTON_START,      SDL_CONTROLLER_BUTTON_BACK,       SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK, SDL_CONTROLLER_BUTTON_GUIDE,
};
constexpr int padButtonCount = (int)(sizeof padButtons / sizeof padButtons[0]);

const char *const axisNames[8] = {"X axis", "Y axis", "Z axis", "X rotation", "Y rotation", "Z rotation",
                                  "Slider", "Slider 2"};
// The empty names are axes 2 and 5, which a mapped pad does not have: poll holds them at the
// centre and describe leaves them out of the mask.
const char *const padAxisNames[8] = {"Left stick X", "Left stick Y", "", "Right stick X", "Right stick Y", "",
                                     "Left trigger", "Right trigger"};

// Null for a number out of range. The pointer is good only until open or close changes the list.
Pad *padOf(int device) { return device >= 0 && device < (int)pads.size() ? &pads[(size_t)device] : nullptr; }

// Shifts SDL's signed range to an unsigned one: -32768 gives 0, 0 gives 32768 and 32767 gives
// 65535.
int32_t stickValue(int v) { return std::clamp(v + 32768, 0, 65535); }

int open()
{
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        return 0;
    // Haptics are optional. Without them the devices still open and may still have rumble, and
    // close skips shutting the subsystem down.
    hapticStarted = SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
    // States are read by SDL_JoystickUpdate from INPUT_update, not from events.
    SDL_GameControllerEventState(SDL_IGNORE);
    SDL_JoystickEventState(SDL_IGNORE);
    pads.clear();
    const int n = SDL_NumJoysticks();
    for (int i = 0; i < n; i++) {
        Pad p;
        if (SDL_IsGameController(i)) {
            p.pad = SDL_GameControllerOpen(i);
            p.joy = p.pad ? SDL_GameControllerGetJoystick(p.pad) : nullptr;
        }
        // Reached by unmapped joysticks, and by a mapped pad that could not be opened as a
        // controller.
        if (!p.joy)
            p.joy = SDL_JoystickOpen(i);
        if (!p.joy)
            continue;
        if (hapticStarted && SDL_JoystickIsHaptic(p.joy) == 1) {
            p.haptic = SDL_HapticOpenFromJoystick(p.joy);
            if (p.haptic) {
                p.hapticKinds = SDL_HapticQuery(p.haptic);
                // A haptic device with none of these three kinds is closed again, which lets the
                // force feedback calls fall through to the rumble motors.
                if (!(p.hapticKinds & (SDL_HAPTIC_CONSTANT | SDL_HAPTIC_SINE | SDL_HAPTIC_LEFTRIGHT))) {
                    SDL_HapticClose(p.haptic);
                    p.haptic = nullptr;
                }
            }
        }
        p.rumble = SDL_JoystickHasRumble(p.joy) == SDL_TRUE;
        pads.push_back(p);
    }
    return 1;
}

void close()
{
    // Each haptic handle goes before the joystick it was opened from, as SDL asks. Closing a
    // controller also releases the joystick handle it lent, hence the else.
    for (Pad &p : pads) {
        if (p.haptic)
            SDL_HapticClose(p.haptic);
        if (p.pad)
            SDL_GameControllerClose(p.pad);
        else if (p.joy)
            SDL_JoystickClose(p.joy);
    }
    pads.clear();
    if (hapticStarted)
        SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    hapticStarted = false;
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

int count() { return (int)pads.size(); }

int describe(int device, INPUT_deviceinfo *info)
{
    Pad *p = padOf(device);
    if (!p || !info)
        return 0;
    std::memset(info, 0, sizeof *info);
    // The subtype goes in the second byte of type: 6 becomes 0x600 and 2 becomes 0x200.
    const int subtype = SDL_JoystickGetType(p->joy) == SDL_JOYSTICK_TYPE_WHEEL ? 6 : 2;
    info->type = INPUT_TYPE_JOYSTICK | subtype << 8;
    info->flags = (SDL_JoystickGetAttached(p->joy) ? INPUT_ATTACHED : 0) |
                  (p->haptic || p->rumble ? INPUT_FORCEFEEDBACK : 0);
    const char *name = p->pad ? SDL_GameControllerName(p->pad) : SDL_JoystickName(p->joy);
    if (!name || !*name)
        name = "Joystick";
    std::snprintf(info->productname, sizeof info->productname, "%s", name);
    // Numbered from one, so two pads of the same model can be told apart.
    std::snprintf(info->instancename, sizeof info->instancename, "%s %d", name, device + 1);
    if (p->pad) {
        info->flags |= INPUT_MAPPED;
        info->axismask = 0xDB; // x, y, x rotation, y rotation, both sliders
        // Thirteen table entries give 0x1FFF. Bits 6 and 7 count although the table marks them
        // invalid, because poll sets those buttons from the triggers.
        info->buttonmask = (1 << padButtonCount) - 1;
        info->hatmask = 1;
    } else {
        // The limits match those in poll, so the masks cover just what it fills in. Three axes
        // give a mask of 7.
        const int axes = std::clamp(SDL_JoystickNumAxes(p->joy), 0, 8);
        const int buttons = std::clamp(SDL_JoystickNumButtons(p->joy), 0, 32);
        const int hats = std::clamp(SDL_JoystickNumHats(p->joy), 0, 4);
        info->axismask = (int32_t)((1u << axes) - 1);
        // Shifting a 32-bit value by 32 is undefined, so a full set of buttons gets its all-ones
        // mask directly.
        info->buttonmask = buttons == 32 ? -1 : (int32_t)((1u << buttons) - 1);
        info->hatmask = (int32_t)((1u << hats) - 1);
    }
    return 1;
}

// Hundredths of a degree, clockwise from up. Centred needs a value of its own because 0 already
// means up.
uint32_t hatAngle(Uint8 hat)
{
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return 0xFFFFFFFFu;
    }
}

int poll(int device, INPUT_joystate *s)
{
    Pad *p = padOf(device);
    if (!p || !s || !SDL_JoystickGetAttached(p->joy))
        return 0;
    SDL_JoystickUpdate();
    std::memset(s, 0, sizeof *s);
    // The cleared structure would read as every hat pushed up, so all of them start as centred,
    // including those the device lacks.
    for (uint32_t &pov : s->pov)
        pov = 0xFFFFFFFFu;
    if (p->pad) {
        SDL_GameController *c = p->pad;
        s->x = stickValue(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX));
        s->y = stickValue(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
        s->z = s->rz = INPUT_AXIS_CENTRE;
        s->rx = stickValue(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX));
        s->ry = stickValue(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
        const int lt = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
        const int rt = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
        // SDL's triggers rest at 0 and end at 32767, so doubling spans the slider range: 32767
        // gives 65534.
        s->slider[0] = std::clamp(lt * 2, 0, 65535);
        s->slider[1] = std::clamp(rt * 2, 0, 65535);
        for (int b = 0; b < padButtonCount; b++)
            if (padButtons[b] != SDL_CONTROLLER_BUTTON_INVALID && SDL_GameControllerGetButton(c, padButtons[b]))
                s->buttons[b] = 0x80;
        // A trigger also counts as a button once it is past about half its travel.
        if (lt > 16384)
            s->buttons[6] = 0x80;
        if (rt > 16384)
            s->buttons[7] = 0x80;
        // The direction pad drives the first stick to its limits, as a
        // digital pad does.
        const bool up = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_UP);
        const bool down = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        const bool left = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
        const bool right = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        // Opposite directions held together cancel and leave the stick's own reading. This must
        // follow the stick reads, or they would overwrite it.
        if (up != down)
            s->y = up ? INPUT_AXIS_MIN : INPUT_AXIS_MAX;
        if (left != right)
            s->x = left ? INPUT_AXIS_MIN : INPUT_AXIS_MAX;
        // The same cancelling leaves only combinations that hatAngle knows: up with left gives
        // 31500, up with down gives centred.
        Uint8 hat = SDL_HAT_CENTERED;
        if (up != down)
            hat |= up ? SDL_HAT_UP : SDL_HAT_DOWN;
        if (left != right)
            hat |= left ? SDL_HAT_LEFT : SDL_HAT_RIGHT;
        s->pov[0] = hatAngle(hat);
        return 1;
    }
    int32_t *axes[8] = {&s->x, &s->y, &s->z, &s->rx, &s->ry, &s->rz, &s->slider[0], &s->slider[1]};
    const int na = std::clamp(SDL_JoystickNumAxes(p->joy), 0, 8);
    // An axis the device lacks is centred, since the 0 left by memset would read as pushed fully
    // to one end.
    for (int a = 0; a < 8; a++)
        *axes[a] = a < na ? stickValue(SDL_JoystickGetAxis(p->joy, a)) : INPUT_AXIS_CENTRE;
    const int nb = std::clamp(SDL_JoystickNumButtons(p->joy), 0, 32);
    for (int b = 0; b < nb; b++)
        if (SDL_JoystickGetButton(p->joy, b))
            s->buttons[b] = 0x80;
    const int nh = std::clamp(SDL_JoystickNumHats(p->joy), 0, 4);
    for (int h = 0; h < nh; h++)
        s->pov[h] = hatAngle(SDL_JoystickGetHat(p->joy, h));
    // A joystick whose only directions are a hat steers with it.
    if (na < 2 && nh > 0) {
        // The bits are tested one by one, so a diagonal sets both x and y, while a centred hat
        // leaves the axes as they were read.
        const Uint8 hat = SDL_JoystickGetHat(p->joy, 0);
        if (hat & SDL_HAT_UP)
            s->y = INPUT_AXIS_MIN;
        if (hat & SDL_HAT_DOWN)
            s->y = INPUT_AXIS_MAX;
        if (hat & SDL_HAT_LEFT)
            s->x = INPUT_AXIS_MIN;
        if (hat & SDL_HAT_RIGHT)
            s->x = INPUT_AXIS_MAX;
    }
    return 1;
}

int axisrange(int device, int axis, int32_t *min, int32_t *max, char *name, int size)
{
    // The range is the same for all axes, so an axis outside 0..7 still succeeds but leaves name
    // untouched. min and max are written without a test and must be valid.
    Pad *p = padOf(device);
    if (!p)
        return 0;
    *min = INPUT_AXIS_MIN;
    *max = INPUT_AXIS_MAX;
    if (name && size > 0 && axis >= 0 && axis < 8)
        std::snprintf(name, (size_t)size, "%s", p->pad ? padAxisNames[axis] : axisNames[axis]);
    return 1;
}

int ffreset(int device)
{
    Pad *p = padOf(device);
    if (!p)
        return 0;
    // This stops playback only; uploaded effects keep their handles.
    if (p->haptic)
        return SDL_HapticStopAll(p->haptic) == 0 ? 1 : 0;
    if (p->rumble) {
        SDL_JoystickRumble(p->joy, 0, 0, 0);
        return 1;
    }
    return 0;
}

// The strength of an effect, 0..32767: a constant force's magnitude (first
// word of its block, -10000..10000), full for the other types, times the
// gain (0..10000).
int strengthOf(const INPUT_effect *e)
{
    int32_t magnitude = 10000;
    if (e->type == INPUT_FF_CONSTANT) {
        // Copying the bytes avoids any demand on the block's alignment. The sign is dropped, so
        // -5000 is as strong as 5000.
        std::memcpy(&magnitude, e->block, 4);
        magnitude = std::abs(std::clamp(magnitude, -10000, 10000));
    }
    const int64_t gain = std::clamp(e->gain, 0, 10000);
    // The product can pass 3 * 10^12, so it is worked in 64 bits and divided last: magnitude 5000
    // at gain 10000 gives 16383.
    return (int)((int64_t)magnitude * gain * 32767 / (10000LL * 10000));
}

Uint32 lengthOf(const INPUT_effect *e)
{
    // SDL counts milliseconds, so a duration of 250000 becomes 250. A negative one plays until
    // stopped.
    return e->duration < 0 ? SDL_HAPTIC_INFINITY : (Uint32)(e->duration / 1000);
}

// Builds the first kind the device supports, in the order constant, sine, left-right, whatever
// type was asked for. The requested type matters only to strengthOf.
bool hapticEffect(const Pad &p, const INPUT_effect *e, SDL_HapticEffect *out)
{
    std::memset(out, 0, sizeof *out);
    const int strength = strengthOf(e);
    SDL_HapticDirection dir{};
    dir.type = SDL_HAPTIC_POLAR;
    dir.dir[0] = e->direction;
    if (p.hapticKinds & SDL_HAPTIC_CONSTANT) {
        out->type = SDL_HAPTIC_CONSTANT;
        out->constant.direction = dir;
        out->constant.length = lengthOf(e);
        out->constant.level = (Sint16)strength;
        return true;
    }
    if (p.hapticKinds & SDL_HAPTIC_SINE) {
        out->type = SDL_HAPTIC_SINE;
        out->periodic.direction = dir;
        out->periodic.length = lengthOf(e);
        out->periodic.period = 100;
        out->periodic.magnitude = (Sint16)strength;
        return true;
    }
    if (p.hapticKinds & SDL_HAPTIC_LEFTRIGHT) {
        out->type = SDL_HAPTIC_LEFTRIGHT;
        // An endless effect gets 1500 ms here, as in ffstart's rumble branch. Doubling the
        // strength gives at most 65534, which fits the unsigned fields.
        out->leftright.length = e->duration < 0 ? 1500 : lengthOf(e);
        out->leftright.large_magnitude = out->leftright.small_magnitude = (Uint16)(strength * 2);
        return true;
    }
    return false;
}

int ffcreate(int device, const INPUT_effect *e)
{
    Pad *p = padOf(device);
    if (!p || !e)
        return -1;
    if (p->haptic) {
        SDL_HapticEffect h;
        if (!hapticEffect(*p, e, &h))
            return -1;
        // The handle is SDL's effect id, negative on failure, and is what ffupdate, ffstart and
        // ffrelease expect back.
        return SDL_HapticNewEffect(p->haptic, &h);
    }
    return p->rumble ? 0 : -1; // the rumble motors need no effect object
}

int ffupdate(int device, int handle, const INPUT_effect *e)
{
    Pad *p = padOf(device);
    if (!p || !e)
        return 0;
    if (p->haptic) {
        SDL_HapticEffect h;
        return hapticEffect(*p, e, &h) && SDL_HapticUpdateEffect(p->haptic, handle, &h) == 0 ? 1 : 0;
    }
    // Nothing is stored for the motors: ffstart takes strength and length from the effect it is
    // given.
    return p->rumble ? 1 : 0;
}

int ffstart(int device, int handle, const INPUT_effect *e)
{
    Pad *p = padOf(device);
    if (!p || !e)
        return -1;
    // Success is 0 and failure -1 here, where ffupdate answers 1 and 0.
    if (p->haptic)
        return SDL_HapticRunEffect(p->haptic, handle, 1) == 0 ? 0 : -1;
    if (p->rumble) {
        const Uint16 s = (Uint16)std::min(strengthOf(e) * 2, 0xFFFF);
        const Uint32 ms = e->duration < 0 ? 1500 : (Uint32)(e->duration / 1000);
        return SDL_JoystickRumble(p->joy, s, s, ms) == 0 ? 0 : -1;
    }
    return -1;
}

void ffrelease(int device, int handle)
{
    Pad *p = padOf(device);
    if (p && p->haptic && handle >= 0)
        SDL_HapticDestroyEffect(p->haptic, handle);
    else if (p && p->rumble)
        SDL_JoystickRumble(p->joy, 0, 0, 0);
}

// Filled by position, so the order must follow the fields of INPUT_backend.
const INPUT_backend sdlBackend = {open,     close,    count,    describe, poll,      axisrange,
                                  ffreset,  ffcreate, ffupdate, ffstart,  ffrelease};

} // namespace

const INPUT_backend *JOYSTICK_backend() { return &sdlBackend; }
