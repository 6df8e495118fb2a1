// Placeholder: the presentation director. Not built yet; does nothing.
#include "presentation/chore.h"

void CHORE_init(const void *, int) {}
void CHORE_purge() {}
