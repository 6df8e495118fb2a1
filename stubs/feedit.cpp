// Placeholder: Edit box Not built yet; registers nothing.
#include "frontend/widgets/feedit.h"

void FEOBJ_editRegister() {}
