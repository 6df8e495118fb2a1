// A scripted pad back end for the input layer: a table of pads whose
// descriptions and states the test sets, and a log of the force-feedback
// calls.
#pragma once

#include "pc/input.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace fakepads {

struct Pad {
    INPUT_deviceinfo info{};
    INPUT_joystate state{};
    bool describable = true;
    bool readable = true;
    bool ffResetWorks = true;
};

inline std::vector<Pad> pads;
inline std::vector<std::string> calls; // force-feedback calls, in order
inline std::vector<INPUT_effect> effects; // by handle
inline int32_t rangeMin = INPUT_AXIS_MIN, rangeMax = INPUT_AXIS_MAX;

// A pad with a name, a number of buttons, an axis mask and flags (attached
// by default).
inline Pad &add(const char *name, int buttons = 12, int axes = 0x3, int flags = INPUT_ATTACHED, int subtype = 2)
{
    Pad p;
    p.info.type = INPUT_TYPE_JOYSTICK | subtype << 8;
    p.info.flags = flags;
    p.info.axismask = axes;
    p.info.buttonmask = buttons >= 32 ? -1 : (int32_t)((1u << buttons) - 1);
    std::snprintf(p.info.productname, sizeof p.info.productname, "%s", name);
    std::snprintf(p.info.instancename, sizeof p.info.instancename, "%s 1", name);
    p.state.x = p.state.y = p.state.rx = p.state.ry = INPUT_AXIS_CENTRE;
    pads.push_back(p);
    return pads.back();
}

inline void reset()
{
    pads.clear();
    calls.clear();
    effects.clear();
    rangeMin = INPUT_AXIS_MIN;
    rangeMax = INPUT_AXIS_MAX;
}

inline int open() { return 1; }
inline void close() {}
inline int count() { return (int)pads.size(); }
inline int describe(int i, INPUT_deviceinfo *info)
{
    if (!pads[(size_t)i].describable)
        return 0;
    *info = pads[(size_t)i].info;
    return 1;
}
inline int poll(int i, INPUT_joystate *s)
{
    if (!pads[(size_t)i].readable)
        return 0;
    *s = pads[(size_t)i].state;
    return 1;
}
inline int axisrange(int, int, int32_t *min, int32_t *max, char *name, int size)
{
    *min = rangeMin;
    *max = rangeMax;
    std::snprintf(name, (size_t)size, "axis");
    return 1;
}
inline int ffreset(int i)
{
    calls.push_back("reset " + std::to_string(i));
    return pads[(size_t)i].ffResetWorks ? 1 : 0;
}
inline int ffcreate(int i, const INPUT_effect *e)
{
    calls.push_back("create " + std::to_string(i));
    effects.push_back(*e);
    return (int)effects.size() - 1;
}
inline int ffupdate(int, int handle, const INPUT_effect *e)
{
    calls.push_back("update " + std::to_string(handle));
    effects[(size_t)handle] = *e;
    return 1;
}
inline int ffstart(int, int handle, const INPUT_effect *)
{
    calls.push_back("start " + std::to_string(handle));
    return 0;
}
inline void ffrelease(int, int handle) { calls.push_back("release " + std::to_string(handle)); }

inline const INPUT_backend backend = {open,     close,    count,    describe, poll,     axisrange,
                                      ffreset,  ffcreate, ffupdate, ffstart,  ffrelease};

// Starts the input layer on the scripted pads (devices 0 and 1 are the
// keyboard and the mouse; pad n is device n + 2).
inline void start()
{
    INPUT_release();
    INPUT_setbackend(&backend);
    INPUT_init();
}

inline void stop()
{
    INPUT_release();
    INPUT_setbackend(nullptr);
}

} // namespace fakepads
