// Placeholder: the match introduction. Not built yet; does nothing.
#include "commentary/phaselines.h"

void AIAUD_sayMatchOpening() {}
