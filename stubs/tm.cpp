// Placeholder: the tournament manager's heap. Not built yet; does nothing.
#include "tournament/tm.h"

void TM_initHeap() {}
void TM_purgeHeap() {}
