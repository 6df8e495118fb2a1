// Placeholder: the front-end renderer. Not built yet; does nothing.
#include "frontend/fer.h"

void FER_init() {}
void FER_purge() {}
void FER_setBEMode(int) {}
void FER_initDRAMWindow() {}
void FER_purgeDRAMWindow() {}
void FER_beginFrame() {}
void FER_endFrame() {}
void FER_loadPrefs() {}
void FER_setOrigin(float, float) {}
int FER_getYOffset() { return 0; }
