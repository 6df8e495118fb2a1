// Placeholder: front-end movie sprites. Not built yet; does nothing.
#include "frontend/render/femovie.h"

void FEMOVIE_init() {}
void FEMOVIE_purge() {}
