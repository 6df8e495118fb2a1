// The computer tactics: the carrier's counters and the shooting-lane tests.
#include "match/cpuai.h"

#include "match/actor.h"
#include "match/aimap.h"
#include "match/pitch.h"
#include "match/records.h"

namespace {
CpuCarrierState carrier;
}

CpuCarrierState *CPUAI_getCarrierState()
{
    return &carrier;
}

void CPUAI_resetCarrierState()
{
    carrier = CpuCarrierState{};
}

// ---- shots at goal ----

namespace {

bool validPlayer(int p)
{
    return p >= 0 && p < AI_PLAYERS;
}

// 1 when no opposing outfield player stands in a cone from point to the
// centre of the goal the team attacks; an opposing goalkeeper in it goes to
// keeperOut.
int isConeClear(int team, const WorldPos *point, int *keeperOut, Fixed width)
{
    if (team != 0 && team != 1)
        return 0;
    const AITeam &opp = AI_teams[team ^ 1];
    WorldPos goal{0, 0, PITCH_geometry.goalLineZ[opp.side & 1]};
    AIMAP_buildCone(&AIMAP_shotTriangle, point, &goal, width);
    int n = opp.playerCount < 0 ? 0 : opp.playerCount > AI_TEAM_PLAYERS ? AI_TEAM_PLAYERS : opp.playerCount;
    int clear = 1;
    for (int i = 0; i < n; i++) {
        int o = opp.slots[i];
        if (!validPlayer(o))
            continue;
        const WorldPos *p = ACTOR_getPosition(AI_players[o].actor);
        Vec3 v{(float)p->x, 0.0f, (float)p->z};
        if (AIMAP_findRegion(&v, &AIMAP_shotTriangle) == VORONOI_NONE)
            continue;
        if (AI_players[o].isOutfield)
            clear = 0;
        else if (keeperOut)
            *keeperOut = o;
    }
    return clear;
}

} // namespace

int CPUAI_isShotCorridorClear(int team, const WorldPos *point, int *keeperOut)
{
    Fixed width = PITCH_inPenaltyArea(point) ? 10 * FIXED_ONE : 8 * FIXED_ONE;
    return isConeClear(team, point, keeperOut, width);
}

int CPUAI_isShotLaneClear(int team, const WorldPos *point, int *keeperOut)
{
    return isConeClear(team, point, keeperOut, 40 * FIXED_ONE);
}
