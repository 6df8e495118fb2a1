// Placeholder: the score recap after a goal. Not built yet; does nothing.
#include "commentary/recap.h"

void AIAUD_scoreRecap() {}
