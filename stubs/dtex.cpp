// Placeholder: the dynamic texture manager. Not built yet; no textures.
#include "cmn/dtex.h"

void DTEX_unloadvram() {}
int DTEX_loadvram() { return 0; }
