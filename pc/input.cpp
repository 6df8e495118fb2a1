// Input devices and force feedback: the device table, descriptions, polled
// states published for other threads, and the effect slots.
#include "pc/input.h"

#include "cmn/abort.h"
#include "cmn/print.h"
#include "pc/joystick.h"
#include "pc/key.h"
#include "pc/mouse.h"
#include "pc/sys.h"
#include "pc/timer.h"

#include <cstring>
#include <mutex>
#include <thread>

namespace {

// Callers use the position in the table, the back end its own number, and the two differ. If the
// back end refuses its device 0 but describes device 1, that pad is table entry 2 with
// backendIndex 1.
struct Device {
    int32_t type;
    int backendIndex;   // -1: the keyboard or mouse of pc/key.h, pc/mouse.h
    bool ffEnabled;
    INPUT_deviceinfo info; // pads: described once, attached flag kept current
};

// A default-constructed slot is a free one, so assigning Slot{} is how a slot is given back.
struct Slot {
    int device = -1;    // -1: free
    int handle = -1;
    bool playing = false;
    INPUT_effect effect{};
};

// The choice is only stored here; INPUT_init copies it into backend. Changing it during a run
// therefore never sends existing effect handles to a different back end.
const INPUT_backend *chosen = nullptr;
const INPUT_backend *backend = nullptr;
bool initialised = false;
// Kept apart from the pointer because backend stays set even when its open fails; close is called
// only after a successful open.
bool backendOpen = false;
// The thread that ran INPUT_init. Pads are polled only there once the layer is running.
std::thread::id deviceThread;
int deviceCount = 0;
Device devices[INPUT_MAX_DEVICES];
Slot slots[INPUT_MAX_EFFECTS];

// Published pad states (and the attached flags), written on the device
// thread, copied by every reader.
std::mutex published;
INPUT_joystate states[INPUT_MAX_DEVICES];
bool stateRead[INPUT_MAX_DEVICES];

// Used bytes of an effect's block, indexed by effect type 0 to 12, so the order must follow the
// INPUT_FF_ values. INPUT_FF_SPRING2 (9) gives 48, which fills the block; no entry may be larger.
constexpr int blockSizes[13] = {4, 8, 16, 16, 16, 16, 16, 16, 24, 48, 24, 24, 24};

bool validDevice(int device) { return initialised && device >= 0 && device < deviceCount; }
bool onDeviceThread() { return std::this_thread::get_id() == deviceThread; }

// Polls into a local and takes the lock only to copy the result, so readers on other threads do
// not wait for the device. A failed poll may have filled part of the record, so it is cleared
// again and published as all zeros, with no button held.
void readPad(int device)
{
    Device &d = devices[device];
    INPUT_joystate s;
    std::memset(&s, 0, sizeof s);
    const bool ok = backend && backend->poll && backend->poll(d.backendIndex, &s);
    if (!ok)
        std::memset(&s, 0, sizeof s);
    std::lock_guard<std::mutex> guard(published);
    states[device] = s;
    stateRead[device] = ok;
}

int pollService(int, int)
{
    INPUT_update();
    return 0;
}

// Turns a caller's slot number into a slot, or null when it is out of range or free. The public
// effect functions that take a slot number rely on it before touching the slot.
Slot *takenSlot(int slot)
{
    if (slot < 0 || slot >= INPUT_MAX_EFFECTS || slots[slot].device < 0)
        return nullptr;
    return &slots[slot];
}

// Needs the device table and the back end still in place, since the handle is released through the
// device's back-end number. On a free slot it only resets the fields.
void releaseSlot(Slot &s)
{
    if (s.device >= 0 && s.handle >= 0 && backend && backend->ffrelease)
        backend->ffrelease(devices[s.device].backendIndex, s.handle);
    s = Slot{};
}

int startSlot(Slot &s)
{
    const Device &d = devices[s.device];
    const int r = backend && backend->ffstart ? backend->ffstart(d.backendIndex, s.handle, &s.effect) : -1;
    // Results 0 and 1 both count as started. The flag records the last start and is not cleared
    // when a timed effect runs out; FF_modify uses it only together with an endless duration.
    s.playing = r == 0 || r == 1;
    return r;
}

} // namespace

const INPUT_backend *INPUT_sdlbackend() { return JOYSTICK_backend(); }

void INPUT_setbackend(const INPUT_backend *b) { chosen = b; }

int INPUT_init()
{
    if (initialised)
        return 1;
    std::memset(devices, 0, sizeof devices);
    for (Slot &s : slots)
        s = Slot{};
    deviceCount = 0;
    // Whichever thread calls this becomes the device thread, so it has to be the one that runs the
    // polled services.
    deviceThread = std::this_thread::get_id();
    backend = chosen ? chosen : INPUT_sdlbackend();
    // The keyboard and the mouse are always the first two devices.
    devices[0].type = INPUT_TYPE_KEYBOARD;
    devices[0].backendIndex = -1;
    devices[1].type = INPUT_TYPE_MOUSE;
    devices[1].backendIndex = -1;
    deviceCount = 2;
    backendOpen = backend && backend->open && backend->open();
    if (backendOpen) {
        const int n = backend->count ? backend->count() : 0;
        for (int i = 0; i < n && deviceCount < INPUT_MAX_DEVICES; i++) {
            Device &d = devices[deviceCount];
            // The entry is cleared on each pass because a refused description may have left it
            // partly filled for the next device.
            std::memset(&d, 0, sizeof d);
            if (!backend->describe || !backend->describe(i, &d.info))
                continue; // a device that cannot be set up leaves its entry to the next
            // The names come from the back end, so their terminators are forced here rather than
            // relied on.
            d.info.instancename[sizeof d.info.instancename - 1] = 0;
            d.info.productname[sizeof d.info.productname - 1] = 0;
            d.type = d.info.type;
            d.backendIndex = i;
            deviceCount++;
        }
    } else {
        PRINT_print(PRINT_INPUT, "[INPUT] no game pads: pad support could not be started\n");
    }
    initialised = true;
    // Publishes a first state for each pad at once; the array may still hold values from before an
    // INPUT_release.
    for (int i = 2; i < deviceCount; i++)
        readPad(i);
    POLL_add(pollService, 1, 1);
    // Outlives INPUT_release, so running INPUT_init again does not register the exit handler a
    // second time.
    static bool exitHandler = false;
    if (!exitHandler) {
        exitHandler = true;
        SYS_atexit(INPUT_release);
    }
    return 1;
}

void INPUT_release()
{
    if (!initialised)
        return;
    // The service goes first so that nothing polls during shutdown. Effects are released next,
    // while the back end is open and the table is filled, and the back end is closed last.
    POLL_remove(pollService);
    for (Slot &s : slots)
        releaseSlot(s);
    for (int i = 0; i < deviceCount; i++)
        devices[i].ffEnabled = false;
    if (backendOpen && backend && backend->close)
        backend->close();
    backendOpen = false;
    initialised = false;
    deviceCount = 0;
}

// A call from another thread does nothing. The loop starts at 2 because the keyboard and mouse
// keep their own states.
void INPUT_update()
{
    if (!initialised || !onDeviceThread())
        return;
    for (int i = 2; i < deviceCount; i++)
        readPad(i);
}

// The result is either a plain number or a pointer cast to an integer, depending on the state
// asked for.
std::intptr_t INPUT_getstate(int device, int state)
{
    if (!validDevice(device))
        return 0;
    const Device &d = devices[device];
    switch (state) {
    case 1:
        return deviceCount;
    case 2: {
        if (d.backendIndex < 0)
            return d.type == INPUT_TYPE_KEYBOARD ? KEY_getstate(2) : MOUSE_getstate(2);
        // Being per thread, the record stays valid after the lock is dropped, until the same
        // thread asks again.
        thread_local INPUT_deviceinfo copy;
        std::lock_guard<std::mutex> guard(published);
        copy = d.info;
        return reinterpret_cast<std::intptr_t>(&copy);
    }
    case 6: {
        if (d.backendIndex < 0) {
            // The keyboard and mouse keep their own per-thread snapshots with
            // the same layout.
            return d.type == INPUT_TYPE_KEYBOARD ? KEY_getstate(6) : MOUSE_getstate(6);
        }
        // The pad's subtype sits above the low byte and is masked off: 0x104 is type 4 with
        // subtype 1.
        if ((d.type & 0xFF) != INPUT_TYPE_JOYSTICK && (d.type & 0xFF) != 1) {
            PRINT_print(PRINT_INPUT, "[INPUT] _getstate, Internal error in devicetype\n");
            return 0;
        }
        // Polls afresh here, while other threads take the last published state. readPad locks and
        // unlocks the mutex itself, so it must run before the guard below; a std::mutex cannot be
        // locked twice by one thread.
        if (onDeviceThread())
            readPad(device);
        thread_local INPUT_polled copy;
        std::lock_guard<std::mutex> guard(published);
        copy.type = d.type;
        copy.joy = states[device];
        return reinterpret_cast<std::intptr_t>(&copy);
    }
    case 8:
        return d.type == INPUT_TYPE_MOUSE ? 3 : 2;
    default:
        PRINT_print(PRINT_INPUT, "[INPUT] - Invalid getstate (%d)\n", state);
        return 0;
    }
}

int INPUT_getaxisinfo(int device, int axis, INPUT_axisinfo *out)
{
    if (!out)
        return 0;
    // Cleared before the checks, so a call that returns 0 after this point leaves an empty record.
    std::memset(out, 0, sizeof *out);
    if (!validDevice(device))
        return 0;
    const Device &d = devices[device];
    if (d.type == INPUT_TYPE_KEYBOARD) {
        ABORT_callback("INPUT_getaxisinfo - The keyboard does not have an axis\n");
        return 0;
    }
    if (axis < 0 || axis > 7)
        axis = 0;
    // Only the mouse gets here, as the keyboard has returned already. Axes 2 to 7 are all named as
    // the wheel.
    if (d.backendIndex < 0) {
        static const char *const names[3] = {"X axis", "Y axis", "Wheel"};
        out->min = -32768;
        out->max = 32767;
        std::strncpy(out->name, names[axis < 3 ? axis : 2], sizeof out->name - 1);
        return 1;
    }
    // These defaults stand when the back end has no axisrange function or leaves the range alone;
    // its return value is not looked at.
    out->min = INPUT_AXIS_MIN;
    out->max = INPUT_AXIS_MAX;
    if (backend && backend->axisrange)
        backend->axisrange(d.backendIndex, axis, &out->min, &out->max, out->name, (int)sizeof out->name);
    out->name[sizeof out->name - 1] = 0;
    return 1;
}

// ---------------------------------------------------------------------------
// Force feedback.

int FF_enable(int device)
{
    if (!validDevice(device) || devices[device].backendIndex < 0)
        return 0;
    Device &d = devices[device];
    if (!(d.info.flags & INPUT_FORCEFEEDBACK) || d.ffEnabled)
        return 0;
    for (Slot &s : slots)
        if (s.device == device)
            releaseSlot(s);
    if (!backend || !backend->ffreset || !backend->ffreset(d.backendIndex))
        return 0;
    d.ffEnabled = true;
    return 1;
}

// The slot is filled only once the back end has returned a handle, so a failed creation leaves it
// free.
int FF_create(int device, const INPUT_effectparams *params)
{
    if (!validDevice(device) || !params || params->type < 0 || params->type > 12)
        return -1;
    int slot = -1;
    for (int i = 0; i < INPUT_MAX_EFFECTS && slot < 0; i++)
        if (slots[i].device < 0)
            slot = i;
    if (slot < 0)
        return -1;
    // The envelope starts as zeros; the parameters carry none, and FF_modify can set it later.
    INPUT_effect e{};
    e.type = params->type;
    e.blockSize = blockSizes[params->type];
    std::memcpy(e.block, params->block, sizeof e.block);
    e.duration = params->duration;
    // Converts to the stored units: gain 75 becomes 7500, direction 45 becomes 4500 and button 2
    // becomes trigger offset 50. INPUT_FF_SPRING2 ignores the caller's direction and takes 90
    // degrees.
    e.gain = params->gain * 100;
    e.axes = params->axes;
    e.trigger = params->trigger == -1 ? -1 : params->trigger + 48;
    e.triggerRepeat = params->triggerRepeat;
    e.direction = params->type == INPUT_FF_SPRING2 ? 9000 : params->direction * 100;
    const Device &d = devices[device];
    const int handle = backend && backend->ffcreate ? backend->ffcreate(d.backendIndex, &e) : -1;
    if (handle < 0)
        return -1;
    slots[slot].device = device;
    slots[slot].handle = handle;
    slots[slot].playing = false;
    slots[slot].effect = e;
    return slot;
}

int FF_download(int slot)
{
    Slot *s = takenSlot(slot);
    if (!s)
        return -1;
    const Device &d = devices[s->device];
    return backend && backend->ffupdate && backend->ffupdate(d.backendIndex, s->handle, &s->effect) ? 0 : -1;
}

int FF_start(int slot)
{
    Slot *s = takenSlot(slot);
    return s ? startSlot(*s) : -1;
}

// Updates the stored effect first, noting whether anything differs, then sends it to the back end
// once and lets the mode decide on a start or a download. The return value tells of changes only:
// an unchanged effect started by mode 1 still gives 0.
int FF_modify(int slot, int mode, const void *block, const int32_t *duration, const int32_t *gain,
              const int32_t *trigger, const int32_t *direction, const int32_t *envelope)
{
    Slot *s = takenSlot(slot);
    if (!s)
        return 0;
    INPUT_effect &e = s->effect;
    bool changed = false;
    if (direction && *direction * 100 != e.direction) {
        e.direction = *direction * 100;
        changed = true;
    }
    // The limit is applied before comparing, so asking for 2,000,000 when 1,500,000 is stored is
    // no change. The endless value -1 passes through.
    if (duration) {
        int32_t v = *duration;
        if (v != -1 && v > 1500000)
            v = 1500000;
        if (v != e.duration) {
            e.duration = v;
            changed = true;
        }
    }
    if (gain && *gain * 100 != e.gain) {
        e.gain = *gain * 100;
        changed = true;
    }
    // Only the bytes this effect type uses are read, so a constant force needs just 4 from the
    // caller.
    if (block && std::memcmp(block, e.block, (size_t)e.blockSize) != 0) {
        std::memcpy(e.block, block, (size_t)e.blockSize);
        changed = true;
    }
    // A given trigger counts as a change without being compared, so passing one causes the effect
    // to be sent again.
    if (trigger) {
        e.trigger = *trigger == -1 ? -1 : *trigger + 48;
        changed = true;
    }
    if (envelope && std::memcmp(envelope, e.envelope, sizeof e.envelope) != 0) {
        std::memcpy(e.envelope, envelope, sizeof e.envelope);
        changed = true;
    }
    // Tested after the new duration is stored, so a started effect that has just been made endless
    // is updated without a restart.
    const bool endlessPlaying = e.duration == -1 && s->playing;
    const Device &d = devices[s->device];
    if (!changed) {
        if (mode == 1 && !endlessPlaying)
            startSlot(*s);
        else if (mode == 3)
            FF_download(slot);
        return 0;
    }
    if (backend && backend->ffupdate)
        backend->ffupdate(d.backendIndex, s->handle, &e);
    if ((mode == 1 || mode == 2) && !endlessPlaying)
        startSlot(*s);
    else if (mode == 3)
        FF_download(slot);
    return 1;
}

// Points into the slot table: later FF_modify calls show through it, and releasing the slot resets
// what it points to.
const INPUT_effect *FF_geteffect(int slot)
{
    const Slot *s = takenSlot(slot);
    return s ? &s->effect : nullptr;
}

int FF_isplaying(int slot)
{
    const Slot *s = takenSlot(slot);
    return s && s->playing ? 1 : 0;
}
