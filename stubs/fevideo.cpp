// Placeholder: Video widget Not built yet; registers nothing.
#include "frontend/widgets/fevideo.h"

void FEOBJ_videoRegister() {}
