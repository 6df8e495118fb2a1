// Placeholder: the crowd. Not built yet; nothing loads and nothing plays.
#include "sound/audcrd.h"

// The queries answer 0, so callers learn that initialisation gave nothing, that no crowd is loaded
// and that the loop plays no music; the other calls ignore their arguments and keep no state.
int AUDCRD_init() { return 0; }
void AUDCRD_free() {}
int AUDCRD_isLoaded() { return 0; }
void AUDCRD_initLoop() {}
void AUDCRD_startLoop() {}
void AUDCRD_stopLoop() {}
int AUDCRD_loopPlaysMusic() { return 0; }
void AUDCRD_releaseLoop() {}
void AUDCRD_checkLoopMode() {}
void AUDCRD_hold() {}
void AUDCRD_resume() {}
void AUDCRD_updateEvents() {}
void AUDCRD_updateLoop() {}
void AUDCRD_refadeEvents(int) {}
void AUDCRD_playEvent(int, int) {}
void AUDCRD_startCrowd(int) {}
void AUDCRD_setIntensity(int) {}
void AUDCRD_setCrowdLevel(int) {}
void AUDCRD_setLoopVolume(int) {}
