// The computer tactics of the ball carrier and the team: the counters of
// the carrier's move choice and the shooting-lane tests.
#pragma once

#include <cstdint>

#include "match/geom.h"

// The computer ball carrier's move choice.
struct CpuCarrierState {
    int32_t movesTaken;
    int32_t decisionCountdown; // the AI frame counts it down
    int32_t consecutiveChecks;
};

CpuCarrierState *CPUAI_getCarrierState();
// Zeroes the three counters: when a player leaves the ball-carrier action,
// and at the AI reset.
void CPUAI_resetCarrierState();

// 1 when no opposing outfield player stands in the wide shooting cone from
// point to the centre of the goal the team attacks (wider still from inside
// a penalty area); an opposing goalkeeper found in it goes to *keeperOut
// (which may be null). An opposing team with nobody on the pitch gives 1.
int CPUAI_isShotCorridorClear(int team, const WorldPos *point, int *keeperOut);
// The same test on the narrow lane.
int CPUAI_isShotLaneClear(int team, const WorldPos *point, int *keeperOut);
