// Facial animation: face sets registered from motion banks, the face
// states of the figures and the face clock.
#pragma once

#include <cstddef>
#include <cstdint>

// Allocates the face pools (channels per frame, face states, face actors)
// on the heap and switches faces off. 0 when memory cannot be had.
int FACE_init(int channels, int states, int actors, int heap);
void FACE_purge();
// Switches faces on or off and clears every face state and face actor.
void FACE_reset(int on);
int FACE_isEnabled();
// Face clock 0; every face actor restarts its clip.
void FACE_resetClock();
// Advances the face clock (part of the motion clock's advance).
void FACE_advance(int32_t dt);
// A bank member whose name begins with "!" (size bytes). 0 when registered.
int FACE_registerSet(void *set, size_t size);
// 0 when unregistered, -1 when the set is protected, -2 when not registered.
int FACE_unregisterSet(void *set);
