// Placeholder: the replay buffer. Not built yet; does nothing.
#include "presentation/replay.h"

void REPLAY_record() {}
int REPLAY_alloc(int, int) { return 0; }
void REPLAY_release() {}
int REPLAY_start(void *, int) { return 0; }
void REPLAY_stop(int) {}
int REPLAY_stepForward(int32_t) { return 1; }
int REPLAY_stepBackward(int32_t) { return 1; }
int REPLAY_isPlaying() { return 0; }
