// The player animation actors.
#pragma once

void ACTOR_advanceAll(int length);
void ACTOR_clearPoseCache(int team);
int ACTOR_getSpeed(int player);
// The current animation row of an actor (-1 none).
int ACTOR_getAnim(int actor);
