// Placeholder: the goalkeeper. Not built yet; does nothing.
#include "match/keeper.h"

void KEEPER_onRelease(int) {}
void KEEPER_init() {}
void KEEPER_initAnimDefaults() {}
