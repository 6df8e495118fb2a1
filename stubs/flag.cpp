// Placeholder: video hooks of the front-end video player. Not built yet; does nothing.
#include "frontend/flag.h"

void FLAG_setHooks() {}
