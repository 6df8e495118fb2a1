// Placeholder: front-end video playback. Not built yet; does nothing.
#include "frontend/fevid.h"

void FEVID_close() {}
