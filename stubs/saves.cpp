// Placeholder: goalkeeper save analysis. Not built yet; does nothing.
#include "commentary/saves.h"

void AIAUD_onKeeperSave(int32_t, int32_t, int32_t, int32_t) {}
