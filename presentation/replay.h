// The replay buffer.
#pragma once

// Records the current frame (every playing simulation step).
void REPLAY_record();
