// Placeholder: missed shots, woodwork follow-ups, throw-ins and corners. Not built yet; does nothing.
#include "commentary/misses.h"

void AIAUD_onThrowInAwarded() {}
int AIAUD_cornerLine() { return 0; }
void AIAUD_onGoalKickAwarded() {}
