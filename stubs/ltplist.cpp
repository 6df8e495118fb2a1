// Placeholder: team and player lists. Not built yet; does nothing.
#include "frontend/widgets/ltplist.h"

void LTPLIST_init() {}
void LTPLIST_purge() {}
