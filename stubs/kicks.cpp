// Placeholder: kick and possession analysis. Not built yet; does nothing.
#include "commentary/kicks.h"

void AIAUD_onKick(int, int) {}
void AIAUD_noteTrap() {}
int AIAUD_onPossessionChange(int) { return 0; }
void AIAUD_resetAnalysis() {}
