// Space control: the rotating rebuild of the players' diagrams, cross runs
// and the breakaway cue.
#include "match/spacectl.h"

#include "match/actor.h"
#include "match/aimap.h"
#include "match/pitch.h"
#include "match/records.h"

namespace {

bool validPlayer(int p)
{
    return p >= 0 && p < AI_PLAYERS;
}

const WorldPos *playerPos(int p)
{
    return ACTOR_getPosition(AI_players[p].actor);
}

int teamListSize(int team)
{
    int n = AI_teams[team].playerCount;
    return n < 0 ? 0 : n > AI_TEAM_PLAYERS ? AI_TEAM_PLAYERS : n;
}

RegionMap &diagram(int which)
{
    return AIMAP_diagram[which];
}

// Inserts the team's outfield players at their positions; which names the
// team whose cell index entries they fill. Returns the goalkeeper of the
// list (the last one found), -1 when there is none.
int addTeamToSpaceMap(RegionMap *map, int team, int which)
{
    int keeper = AI_NONE;
    for (int i = 0; i < teamListSize(team); i++) {
        int p = AI_teams[team].slots[i];
        if (!validPlayer(p))
            continue;
        AIPlayer &pl = AI_players[p];
        if (!pl.isOutfield) {
            keeper = p;
            continue;
        }
        const WorldPos *pos = playerPos(p);
        int site = VORONOI_addPoint(map, pos->x, pos->z, p);
        pl.cellIndexOutfield[which] = site;
        if (which == 0) {
            pl.copyCellIndex = site;
            pl.cellIndex[0] = site;
        } else {
            pl.cellIndex[1] = site;
        }
    }
    return keeper;
}

// The goalkeeper of a team for the combined diagrams: the first player of
// its list who is not an outfield player, else its keeper role.
int listKeeper(int team)
{
    for (int i = 0; i < teamListSize(team); i++) {
        int p = AI_teams[team].slots[i];
        if (validPlayer(p) && !AI_players[p].isOutfield)
            return p;
    }
    int k = AI_teams[team].slots[ROLE_KEEPER];
    return validPlayer(k) ? k : AI_NONE;
}

int updateTeamSpace(int team)
{
    const int w = PITCH_geometry.width, l = PITCH_geometry.length;
    RegionMap &outfield = diagram(AIMAP_TEAM0_OUTFIELD + team);
    RegionMap &whole = diagram(AIMAP_TEAM0 + team);
    VORONOI_begin(&outfield, w, l);
    int keeper = addTeamToSpaceMap(&outfield, team, team);
    // The copies are taken before finishing, so that the team diagram is the
    // outfield diagram plus the goalkeeper with the same site indices.
    VORONOI_copy(&outfield, &whole);
    if (keeper != AI_NONE) {
        const WorldPos *pos = playerPos(keeper);
        AI_players[keeper].cellIndex[team] = VORONOI_addPoint(&whole, pos->x, pos->z, keeper);
    }
    if (team == 0)
        VORONOI_copy(&outfield, &diagram(AIMAP_COPY_TEAM0_OUTFIELD));
    VORONOI_finish(&outfield);
    VORONOI_finish(&whole);
    return keeper;
}

// The all-outfield and all-players diagrams: team 0's outfield players from
// the copy of its last rebuild, team 1's from the sites of its own last
// rebuild, then both goalkeepers at their present positions.
void updateCombinedSpace(const RegionMap &source, const int keepers[2])
{
    const RegionMap &team1 = diagram(AIMAP_TEAM1_OUTFIELD);
    RegionMap &allOutfield = diagram(AIMAP_ALL_OUTFIELD);
    RegionMap &all = diagram(AIMAP_ALL);
    VORONOI_begin(&allOutfield, PITCH_geometry.width, PITCH_geometry.length);
    VORONOI_copy(&source, &allOutfield);
    for (int s = 0; s < source.siteCount; s++) {
        int o = source.sites[s].owner;
        if (validPlayer(o))
            AI_players[o].allOutfieldCellIndex = AI_players[o].allCellIndex = AI_players[o].copyCellIndex;
    }
    for (int s = 0; s < team1.siteCount; s++) {
        const VoronoiSite &site = team1.sites[s];
        int index = VORONOI_addPoint(&allOutfield, site.x, site.z, site.owner);
        if (validPlayer(site.owner))
            AI_players[site.owner].allOutfieldCellIndex = AI_players[site.owner].allCellIndex = index;
    }
    VORONOI_copy(&allOutfield, &all);
    for (int t = 0; t < 2; t++) {
        int k = keepers[t];
        if (!validPlayer(k))
            continue;
        const WorldPos *pos = playerPos(k);
        AI_players[k].allCellIndex = VORONOI_addPoint(&all, pos->x, pos->z, k);
    }
    VORONOI_finish(&allOutfield);
    VORONOI_finish(&all);
}

} // namespace

void AI_updateTeam1Space()
{
    updateTeamSpace(1);
}

void AI_rebuildSpaceMap(int map)
{
    switch (map) {
    case 0:
        updateTeamSpace(0);
        break;
    case 1:
        AI_updateTeam1Space();
        break;
    case 2: {
        const int keepers[2] = {listKeeper(0), listKeeper(1)};
        updateCombinedSpace(diagram(AIMAP_COPY_TEAM0_OUTFIELD), keepers);
        break;
    }
    default:
        break;
    }
}

void AI_rebuildAllSpace()
{
    const int keepers[2] = {updateTeamSpace(0), updateTeamSpace(1)};
    updateCombinedSpace(diagram(AIMAP_COPY_TEAM0_OUTFIELD), keepers);
}

void AI_updateBreakawayCam() {}
void AI_updateCrossRuns() {}
void AI_setBreakawayRate(int) {}
