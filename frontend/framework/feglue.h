// Front-end settings glue: the random seed, audio levels and hooks, and the
// attract video's state as the game shell sees them.
#pragma once

#include "shell/options.h"

void FE_seedRandom();
void FE_setFirstRun();
void FE_applyAudioLevels(GameOptions *record);
int FE_isAttractVideoPlaying();
// Installs the front-end audio hooks (sound settings, front-end music events,
// the global sound object's callbacks).
void FE_installAudioHooks();
// Gives the global sound object its match sound callback.
void FE_installMatchSoundHook();
