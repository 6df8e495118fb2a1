// Space control: the rotating rebuild of the players' diagrams, cross runs
// and the breakaway cue.
//
// The diagrams (match/aimap.h) are rebuilt a third at a time: team 0's
// outfield and team diagrams, team 1's, and the combined all-outfield and
// all-players diagrams (the outfield and all-outfield ones are working maps,
// left open: only the team and all-players diagrams are read). The combined
// part places every player of both teams where he stands at that step, so
// that neither team is seen there a step later than the other; between full
// rebuilds every part is at most two steps old. Each rebuild writes every
// player's site index in the diagrams he is in (AIPlayer cellIndexOutfield,
// cellIndex, allOutfieldCellIndex, allCellIndex).
#pragma once

// The breakaway cue, once per AI frame: posts EVENT_BREAKAWAY (payload the
// holder) on the first frame of a run at goal with no defender near and the
// goalkeeper ahead, switches the breakaway camera (commentary/breakaway.h)
// on and off, and drives the slow-motion rate: 10.0 ticks held for 20
// frames, then rising by 1.0 a frame to the normal rate.
void AI_updateBreakawayCam();
// One part of the rebuild: 0 team 0, 1 team 1, 2 the combined diagrams
// (goalkeepers: the first of each list who is not an outfield player, else
// the team's keeper role). Any other value does nothing.
void AI_rebuildSpaceMap(int map);
// Team 1's part.
void AI_updateTeam1Space();
// All three parts in order, the combined part with the goalkeepers the team
// parts found.
void AI_rebuildAllSpace();
// Once per AI frame in open play: the ball holder's team-mates' support
// runs (match/player/cpuai.h), and with "USE_CROSS_RUNS" set, while the holder is
// out wide level with the penalty area he attacks, up to three team-mates
// sent into the box (ACTION_CROSS_RUN): to the far corner of the area, the
// penalty spot and the zone 480 behind it, each the man whose cell holds
// the point. Nobody who is on a run, human-controlled or called on a run is
// sent. Nothing runs for a team with human controllers when the cross-runs
// option is off.
void AI_updateCrossRuns();
// The breakaway cue's normal slow-motion rate (16.16 ticks): the tick rate x
// 65536, set before every frame-loop run and when the simulation is released.
void AI_setBreakawayRate(int rate);
// The slow-motion rate (16.16 ticks).
int AI_getBreakawayRate();
