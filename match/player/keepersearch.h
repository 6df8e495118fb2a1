// The goalkeeper's save searches: each walks the ball's predicted path for
// a way one of his save animations meets the ball (a catch of a falling
// ball, a dive to where it crosses his line, a save of a low ball by reach,
// a parry of a ball passing between him and his goal), asks whether he can
// be at the start point in time, and caches its answer for the current ball
// flight in his team's KeeperState. Ticks are counted from now.
#pragma once

#include "match/geom.h"

// Catch of kind 0..2: 1 with the approach point, the ticks until the
// animation must start and the ball point.
int KEEPER_findCatch(int keeper, int kind, WorldPos *approach, int *startTicks, WorldPos *ballPoint);
// One crossing of the catch height at tick t: 1 when the search ends here
// (a plan or "no catch" stored), 0 to try the next crossing.
int KEEPER_tryCatchAt(int keeper, int kind, int t, const WorldPos *point, int first, int opponent);
// Stores the plan (when the path stays clear until t) and schedules its tick.
int KEEPER_recordCatch(int keeper, int kind, int t, const WorldPos *point, const WorldPos *approach, int opponent);
// Where the ball crosses the plane of his dive: 1 only in a penalty (in
// open play the dive follows from the cache on a later step).
int KEEPER_predictShotLine(int keeper, WorldPos *point, int *ticks);
// A dive row, chosen among the rows that meet the shot line; 1 only when no
// save by reach exists.
int KEEPER_chooseDive(int keeper, int *row);
// A save by reach of a low ball.
int KEEPER_findSave(int keeper, int *row, int *contactTicks, WorldPos *ballPoint, int *startTicks,
                    WorldPos *startPoint, int *anim);
// A parry of a ball that would pass between him and his goal.
int KEEPER_findParry(int keeper, WorldPos *point, int *ticks);
