// Placeholder: the front-end shape table. Not built yet; does nothing.
#include "frontend/framework/texmgr.h"

void TEXMGR_init(int) {}
void TEXMGR_purge() {}
void TEXMGR_loadAll() {}
