// Placeholder for the controls service: keys are not kept.
#include "shell/pads.h"

void PADS_setKey(int, int) {}


int PADS_service(int, void *, int) { return 0; }
int PADS_claimLocal(int, int) { return 0; }
int PADS_readTypedKey() { return 0; }
void PADS_sendPadStates() {}
