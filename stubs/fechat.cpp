// Placeholder: Chat box Not built yet; registers nothing.
#include "frontend/widgets/fechat.h"

void FEOBJ_chatRegister() {}
