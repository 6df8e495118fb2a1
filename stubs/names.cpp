// Placeholder: player-name calling. Not built yet; does nothing.
#include "commentary/names.h"

int AIAUD_callPlayerName(int) { return 0; }
void AIAUD_resetNames() {}
