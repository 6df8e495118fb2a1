// Placeholder: set-piece taking: the aim cursor. Not built yet; does nothing.
#include "match/player/setpiece.h"

void SETPIECE_updateCursor() {}
void SETPIECE_clearTaker() {}
