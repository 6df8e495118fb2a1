// Placeholder: match setup: the two sides of a match. Not built yet; does nothing.
#include "data/matchsetup.h"

void MATCHSETUP_setDefaultOptions() {}
void MATCHSETUP_buildSide(int, int) {}
