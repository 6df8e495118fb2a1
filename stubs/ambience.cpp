// Placeholder: the crowd ambience. Not built yet; does nothing.
#include "commentary/ambience.h"

void AIAUD_updateAmbience() {}
void AIAUD_enterPhase(int) {}
void AIAUD_clearShouts() {}
