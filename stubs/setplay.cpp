// Placeholder: set-piece plays. Not built yet; does nothing.
#include "match/rules/setplay.h"

void SETPLAY_update() {}
void SETPLAY_reset() {}
