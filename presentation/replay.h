// The replay buffer.
#pragma once

#include <cstdint>

// Records the current frame (every playing simulation step).
void REPLAY_record();
// The buffer of that many bytes (flags 0); 1 when it was allocated.
int REPLAY_alloc(int bytes, int flags);
void REPLAY_release();
// Starts playback of the source (a highlight copy, or null for the live
// buffer) at its end; returns the frames available.
int REPLAY_start(void *source, int flags);
void REPLAY_stop(int flags);
// Steps the playback by 16.16 frames: forward answers positive when the end
// was reached, backward non-zero when the start was reached.
int REPLAY_stepForward(int32_t frames);
int REPLAY_stepBackward(int32_t frames);
// 1 during playback.
int REPLAY_isPlaying();
