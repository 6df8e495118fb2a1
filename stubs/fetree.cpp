// Placeholder: Tournament tree Not built yet; registers nothing.
#include "frontend/widgets/fetree.h"

void FEOBJ_treeRegister() {}
