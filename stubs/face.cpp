// Placeholder: facial animation. Not built yet; faces stay off and face sets
// are ignored.
#include "match/face.h"

int FACE_init(int, int, int, int) { return 1; }
void FACE_purge() {}
void FACE_reset(int) {}
int FACE_isEnabled() { return 0; }
void FACE_resetClock() {}
void FACE_advance(int32_t) {}
int FACE_registerSet(void *, size_t) { return 0; }
int FACE_unregisterSet(void *) { return -2; }
