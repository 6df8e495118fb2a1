// Placeholder: shots past the keeper, woodwork, deflections and save sounds. Not built yet; does nothing.
#include "commentary/shots.h"

void AIAUD_checkPastKeeper() {}
void AIAUD_pathMark(int) {}
void AIAUD_onDeflection(int) {}
void AIAUD_keeperSaveSound(int, int) {}
