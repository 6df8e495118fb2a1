// Placeholder: the player animation actors. Not built yet; does nothing.
#include "match/actor.h"

void ACTOR_advanceAll(int) {}
void ACTOR_clearPoseCache(int) {}
int ACTOR_getSpeed(int) { return 0; }
int ACTOR_getAnim(int) { return -1; }
