// Space control: the rotating rebuild of the space maps, cross runs and the breakaway cue.
#pragma once

void AI_updateBreakawayCam();
void AI_rebuildSpaceMap(int map);
void AI_updateCrossRuns();
// The breakaway cue's normal slow-motion rate (16.16 ticks): the tick rate x
// 65536, set before every frame-loop run and when the simulation is released.
void AI_setBreakawayRate(int rate);
