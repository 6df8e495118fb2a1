// Placeholder: in-game cut-scenes at stoppages. Not built yet; does nothing.
#include "match/cutscene.h"

int CUTSCENE_getState() { return 0; }
void CUTSCENE_advance(int) {}
void CUTSCENE_update() {}
void CUTSCENE_stepBall() {}
int CUTSCENE_register(int, const void *) { return 0; }
void CUTSCENE_unregister(int, const void *) {}
