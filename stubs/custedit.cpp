// Placeholder: the customisation's edited team. Not built yet; there is no
// selection to forget.
#include "frontend/custedit.h"

void CUSTEDIT_clearTeamSelection() {}
