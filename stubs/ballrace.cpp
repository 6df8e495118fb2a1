// Placeholder: the loose-ball race. Not built yet; does nothing.
#include "match/ballrace.h"

int BALLRACE_update() { return 0; }
void BALLRACE_reset() {}
