// Placeholder: screen helpers. Not built yet; does nothing.
#include "frontend/widgets/fehelp.h"

void FEHELP_resetAnimations() {}
void FEHELP_showScreenTitle(FEScreen *) {}
void FEHELP_freeTitleText() {}
