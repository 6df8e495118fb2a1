// Placeholder: positional effects and crowd reactions. Not built yet; does nothing.
#include "commentary/effects.h"

void AIAUD_playAt(const WorldPos *, int) {}
void AIAUD_ballSound(int, int) {}
void AIAUD_crowdReaction(int) {}
void AIAUD_crowdEvent(int) {}
void AIAUD_crowdEventLater(int, uint32_t) {}
void AIAUD_resultContinues() {}
void AIAUD_transitionSound(int) {}
void AIAUD_contactSound(const WorldPos *) {}
void AIAUD_fallSound(const WorldPos *, int) {}
void AIAUD_stumbleSound(const WorldPos *) {}
void AIAUD_kickSound(int) {}
void AIAUD_speechDuck() {}
