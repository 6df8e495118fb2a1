// Placeholder: Pitch field Not built yet; registers nothing.
#include "frontend/widgets/fefield.h"

void FEOBJ_fieldRegister() {}
