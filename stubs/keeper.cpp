// Placeholder: the goalkeeper. Not built yet; does nothing.
#include "match/keeper.h"

void KEEPER_onRelease(int) {}
void KEEPER_init() {}
void KEEPER_initAnimDefaults() {}
int KEEPER_mayAct(int) { return 0; }
int KEEPER_mayHandleAt(int, const WorldPos *) { return 0; }
void KEEPER_setHolding(int, int) {}
