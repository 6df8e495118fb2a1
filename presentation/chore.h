// The presentation director.
#pragma once

void CHORE_init(const void *data, int flags);
void CHORE_purge();
// Subscribes the director's listener to the game event bus (part of the
// match listeners).
void CHORE_subscribe();
// One step of the director (every simulation step).
void CHORE_update();
