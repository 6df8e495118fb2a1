// Placeholder: match and period set-up, the match clock and controller assignment. Not built yet; does nothing.
#include "match/aimatch.h"

void AI_assignController(int, int, int, int) {}
