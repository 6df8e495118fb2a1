// Placeholder: set-piece plays. Not built yet; does nothing.
#include "match/setplay.h"

void SETPLAY_update() {}
void SETPLAY_reset() {}
