// Space control: the rotating rebuild of the space maps, cross runs and the breakaway cue.
#pragma once

void AI_updateBreakawayCam();
void AI_rebuildSpaceMap(int map);
void AI_updateCrossRuns();
