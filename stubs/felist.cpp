// Placeholder: List widget Not built yet; registers nothing.
#include "frontend/widgets/felist.h"

void FEOBJ_listRegister() {}
