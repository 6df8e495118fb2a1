// Placeholder: speech. Not built yet; does nothing.
#include "sound/audspc.h"

void AUDSPC_load(int) {}
void AUDSPC_stop() {}
void AUDSPC_resume() {}
