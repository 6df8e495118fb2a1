// Placeholder: space control: the rotating rebuild of the space maps, cross runs and the breakaway cue. Not built yet; does nothing.
#include "match/spacectl.h"

void AI_updateBreakawayCam() {}
void AI_rebuildSpaceMap(int) {}
void AI_updateCrossRuns() {}
void AI_setBreakawayRate(int) {}
