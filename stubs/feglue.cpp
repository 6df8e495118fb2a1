// Placeholder: front-end settings glue. Not built yet; does nothing.
#include "frontend/framework/feglue.h"

void FE_seedRandom() {}
void FE_setFirstRun() {}
void FE_applyAudioLevels(GameOptions *) {}
int FE_isAttractVideoPlaying() { return 0; }
void FE_installAudioHooks() {}
void FE_installMatchSoundHook() {}
