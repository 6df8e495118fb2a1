// Placeholder: the kick-off, time-check, substitution, offside and replay lines.
// Not built yet; does nothing.
#include "commentary/phaselines.h"

int AIAUD_substitutionLine() { return 0; }
int AIAUD_periodLine() { return 0; }
void AIAUD_onAddedTime() {}
void AIAUD_onKickoffTaker() {}
void AIAUD_onPenaltyTaker(int) {}
void AIAUD_onCornerTaker(const void *) {}
void AIAUD_onAutoReplay() {}
void AIAUD_onSubstitution(int) {}
void AIAUD_onOffside() {}
void AIAUD_timeCheck() {}
