// The presentation director.
#pragma once

#include <cstdint>

void CHORE_init(const void *data, int flags);
void CHORE_purge();
// Subscribes the director's listener to the game event bus (part of the
// match listeners).
void CHORE_subscribe();
// One step of the director (every simulation step).
void CHORE_update();
// 16.16 speed of the director's replay: its speed word while its replay
// flag is set, else 1.0.
int32_t CHORE_getReplaySpeed();
// The kind of the replay the director shows: 2 offside, 3 foul, 0 none
// or another.
int CHORE_getReplayKind();
// 1 while the director stages something of its own (the music cues wait).
int CHORE_isBusy();
