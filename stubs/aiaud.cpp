// Placeholder: commentary and match audio. Not built yet; does nothing.
#include "commentary/aiaud.h"

void AIAUD_update() {}
