// Placeholder: team sheets: the line-up, the bench and pending substitutions. Not built yet; does nothing.
#include "data/teamsheet.h"

int TEAMSHEET_queueSwap(int, int, int) { return 0; }
