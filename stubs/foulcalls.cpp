// Placeholder: tackles, fouls and cards. Not built yet; does nothing.
#include "commentary/fouls.h"

void AIAUD_recordFoulEvent(int, const void *) {}
void AIAUD_sayCardDecision() {}
void AIAUD_saySendingOff() {}
