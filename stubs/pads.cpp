// Placeholder for the controls service: keys are not kept.
#include "shell/pads.h"

void PADS_setKey(int, int) {}
