// The sound object: the one global object of type 23 ("SOND") through which
// the front end plays its interface effects. Requests of one tick compete by
// priority (a later request of equal priority replaces an earlier one); the
// object plays the winner on its next tick through the play hook that the
// audio manager installs. It holds no sound data and can be muted as a whole
// or per requesting object.
#pragma once

#include <cstdint>

#include "frontend/framework/feobj.h"

// Messages of the sound object (other objects forward them to it).
enum {
    FEOBJ_SOUND_PLAY = 1700,   // p1 effect, p2 priority
    FEOBJ_SOUND_NOP = 1701,
    FEOBJ_SOUND_VOLUME = 1702, // p2 value
    FEOBJ_SOUND_HOOK = 1703,   // p1 function, p2 slot 0-4
};

// Hook slots: 0 init, 1 leave (given the message number), 2 play (given
// the effect id), 3 stored only, 4 volume (given the value).
enum { FEOBJ_SOUND_HOOKS = 5, FEOBJ_SOUND_HOOK_PLAY = 2 };
typedef void (*FEOBJ_SoundHook)(int argument);

struct FESoundObject {
    FEObject common;
    FEOBJ_SoundHook hooks[FEOBJ_SOUND_HOOKS];
    int8_t pending; // -1 none
    uint8_t priority;
    uint8_t enabled;
};

void FEOBJ_soundRegister();
intptr_t FEOBJ_soundProc(FEObject *object, int message, intptr_t p1, intptr_t p2);
