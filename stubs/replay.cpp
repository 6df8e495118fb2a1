// Placeholder: the replay buffer. Not built yet; does nothing.
#include "presentation/replay.h"

void REPLAY_record() {}
