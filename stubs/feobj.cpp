// Placeholder: front-end objects. Not built yet; sound requests are dropped.
#include "frontend/feobj.h"

void *FEOBJ_soundPlay(void *, int, int) { return nullptr; }
