// Placeholder: the one-two plan. Not built yet; does nothing.
#include "match/wallpass.h"

void WALLPASS_reset() {}
void WALLPASS_setPlanWord(int) {}
