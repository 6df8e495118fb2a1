// Space control: the rotating rebuild of the players' diagrams, cross runs
// and the breakaway cue.
#include "match/spacectl.h"

#include <algorithm>
#include <cstdlib>

#include "cmn/config.h"
#include "cmn/print.h"
#include "commentary/breakaway.h"
#include "match/actor.h"
#include "match/ai.h"
#include "match/aimap.h"
#include "match/ball.h"
#include "match/player/cpuai.h"
#include "match/player/playeract.h"
#include "presentation/camera.h"
#include "shell/options.h"
#include "shell/event.h"
#include "match/pitch.h"
#include "match/records.h"

namespace {

constexpr int32_t CROSS_BEHIND_SPOT = 480;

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
        pl.cellIndex[which] = site;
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

// The outfield diagram is a working map: the team diagram is a copy of it
// taken before finishing, plus the goalkeeper, so that the outfield players
// keep the same site indices in both. Only the team diagram is read, so only
// it is clipped to the pitch; the working map stays open.
int updateTeamSpace(int team)
{
    const int w = PITCH_geometry.width, l = PITCH_geometry.length;
    RegionMap &outfield = diagram(AIMAP_TEAM0_OUTFIELD + team);
    RegionMap &whole = diagram(AIMAP_TEAM0 + team);
    VORONOI_begin(&outfield, w, l);
    int keeper = addTeamToSpaceMap(&outfield, team, team);
    VORONOI_copy(&outfield, &whole);
    if (keeper != AI_NONE) {
        const WorldPos *pos = playerPos(keeper);
        AI_players[keeper].cellIndex[team] = VORONOI_addPoint(&whole, pos->x, pos->z, keeper);
    }
    VORONOI_finish(&whole);
    return keeper;
}

// The all-outfield and all-players diagrams, with every player where he
// stands now: team 0's outfield players, team 1's, then both goalkeepers.
// The all-outfield diagram is the working map the all-players one is copied
// from; it stays open.
// Both teams are placed afresh: a team taken from the sites of its own last
// rebuild would stand one or two steps behind the other in these diagrams,
// and the side always seen later played differently from the other (more
// tackles, fewer shots for the same team at the same end).
void updateCombinedSpace(const int keepers[2])
{
    RegionMap &allOutfield = diagram(AIMAP_ALL_OUTFIELD);
    RegionMap &all = diagram(AIMAP_ALL);
    VORONOI_begin(&allOutfield, PITCH_geometry.width, PITCH_geometry.length);
    for (int t = 0; t < 2; t++)
        for (int i = 0; i < teamListSize(t); i++) {
            const int p = AI_teams[t].slots[i];
            if (!validPlayer(p) || !AI_players[p].isOutfield)
                continue;
            const WorldPos *pos = playerPos(p);
            AI_players[p].allOutfieldCellIndex = AI_players[p].allCellIndex =
                VORONOI_addPoint(&allOutfield, pos->x, pos->z, p);
        }
    VORONOI_copy(&allOutfield, &all);
    for (int t = 0; t < 2; t++) {
        int k = keepers[t];
        if (!validPlayer(k))
            continue;
        const WorldPos *pos = playerPos(k);
        AI_players[k].allCellIndex = VORONOI_addPoint(&all, pos->x, pos->z, k);
    }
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
        updateCombinedSpace(keepers);
        break;
    }
    default:
        break;
    }
}

void AI_rebuildAllSpace()
{
    const int keepers[2] = {updateTeamSpace(0), updateTeamSpace(1)};
    updateCombinedSpace(keepers);
}

// ---- cross runs ----

void AI_updateCrossRuns()
{
    int h = BALL_getHolder();
    if (!validPlayer(h))
        return;
    const int team = AI_players[h].team & 1;
    if (AI_teams[team].humanControllers > 0 && !OPTIONS_getCrossRuns(OPTIONS_getCurrent()))
        return;
    CPUAI_updateSupport(h);
    if (!CONFIG_getint("USE_CROSS_RUNS"))
        return;

    // The holder out wide, level with the penalty area he attacks.
    const PitchGeometry &g = PITCH_geometry;
    const WorldPos *at = playerPos(h);
    const int dir = (AI_teams[team].side & 1) == 0 ? 1 : -1;
    if (!at || std::abs(at->x) <= g.boxHalfWidth || std::abs(at->z) <= g.halfLength - g.boxDepth ||
        (at->z > 0 ? 1 : -1) != dir)
        return;

    // The far corner of the box, the penalty spot and the zone behind it:
    // each goes to the team-mate whose cell holds it (a point in no cell
    // tries the previous point's man again).
    const int32_t away = at->x > 0 ? -1 : 1, spot = g.halfLength - g.spotDistance;
    const WorldPos points[3] = {{away * g.boxHalfWidth, 0, dir * (g.halfLength - g.boxDepth)},
                                {0, 0, dir * spot},
                                {0, 0, dir * (spot - CROSS_BEHIND_SPOT)}};
    const RegionMap &own = diagram(AIMAP_TEAM0 + team);
    int candidate = AI_NONE;
    for (const WorldPos &pt : points) {
        Vec3 q{(float)pt.x, 0.0f, (float)pt.z};
        int cell = AIMAP_findRegion(&q, &own);
        if (cell != VORONOI_NONE && cell < own.siteCount)
            candidate = own.sites[cell].owner;
        if (!validPlayer(candidate) || candidate == h)
            continue;
        AIPlayer &c = AI_players[candidate];
        if (c.action == ACTION_CROSS_RUN || c.runActive || c.controller >= 0 || c.runKind == 1)
            continue;
        ACTOR_moveTo(c.actor, &pt);
        PLAYER_setAction(candidate, ACTION_CROSS_RUN, 1, 0, pt.x, pt.z);
    }
}

// ---- the breakaway cue ----

namespace {

constexpr Fixed SLOW_MOTION_START = 10 * FIXED_ONE;
constexpr int SLOW_MOTION_HOLD = 20;

Fixed slowMotionRate = 0;

Fixed normalRate()
{
    return AI_getTickRate() * FIXED_ONE;
}

int32_t distance(const WorldPos *a, const WorldPos *b)
{
    int64_t dx = (int64_t)a->x - b->x, dz = (int64_t)a->z - b->z;
    uint64_t sq = (uint64_t)(dx * dx + dz * dz);
    return (int32_t)MATH_isqrt(sq > 0xFFFFFFFFull ? 0xFFFFFFFFu : (uint32_t)sq);
}

// 1 when the holder is running at goal with no defender near and the
// opposing goalkeeper far enough ahead.
int detectBreakaway(int h)
{
    const int team = AI_players[h].team & 1, opp = team ^ 1;
    const WorldPos *hp = playerPos(h);
    int clear = CPUAI_isShotCorridorClear(team, hp, nullptr);
    int n = AIMAP_getCoveringOpponent(h);
    int32_t dN = validPlayer(n) ? distance(hp, playerPos(n)) : 0;
    int k = AI_teams[opp].slots[ROLE_KEEPER];
    int32_t dK = validPlayer(k) ? distance(hp, playerPos(k)) : 100000;
    int possible = clear && AI_state.playState == PLAYSTATE_IN_PLAY &&
                   std::abs(hp->z) < PITCH_geometry.halfLength - CONFIG_getint("BREAKAWAYCAM_GOALDIST") &&
                   validPlayer(n) && dN > 48 * CONFIG_getint("BREAKAWAYCAM_NEARESTDIST") &&
                   dK > 48 * CONFIG_getint("BREAKAWAYCAM_GOALIEDIST") && CAMERA_getBreakawayMode() != 0;
    if (!possible)
        return 0;
    // Running toward the goalkeeper (toward the goal when there is none).
    WorldPos aim = validPlayer(k) ? *playerPos(k) : WorldPos{0, 0, PITCH_geometry.goalLineZ[AI_teams[opp].side & 1]};
    GeomVector v;
    Heading a = GEOM_vectorAngle(hp, &aim, &v);
    int e = (ACTOR_getFacing(AI_players[h].actor) - a) & (HEADING_TURN - 1);
    if (e > HEADING_TURN / 2)
        e = HEADING_TURN - e;
    return e < (CONFIG_getint("BREAKAWAYCAM_ANGLETOGOALIE") * 1024 + 180) / 360;
}

void cameraOff(BreakawayState &b, const char *why)
{
    PRINT_print(PRINT_GENERAL, "%s", why);
    AIAUD_clearBreakaway();
    b.team = -1;
    b.player = -1;
    slowMotionRate = SLOW_MOTION_START;
    b.hold = SLOW_MOTION_HOLD;
}

// The camera state: on at a breakaway, off when the play changes.
void updateCamera(BreakawayState &b, int h, int breakaway)
{
    if (h != AI_NONE && breakaway && !AIAUD_isBreakaway()) {
        PRINT_print(PRINT_GENERAL, "breakaway cam on!\n");
        AIAUD_setBreakaway();
        b.player = h;
        b.team = AI_players[h].team;
        slowMotionRate = SLOW_MOTION_START;
        b.hold = SLOW_MOTION_HOLD;
    }
    if (h != AI_NONE && AIAUD_isBreakaway() && AI_players[h].team != b.team)
        cameraOff(b, "breakawayCam off because new team got the ball\n");
    if (AIAUD_isBreakaway() && AI_state.playState != PLAYSTATE_IN_PLAY)
        cameraOff(b, "breakawayCam off because of out of play\n");
    if (h != AI_NONE && AIAUD_isBreakaway() && h != b.player)
        cameraOff(b, "breakawayCam off because new player got the ball\n");
}

} // namespace

void AI_updateBreakawayCam()
{
    BreakawayState &b = *AIAUD_getBreakawayState();
    const Fixed normal = normalRate();
    int h = BALL_getHolder();
    if (!validPlayer(h))
        h = AI_NONE;
    int breakaway = 0;
    if (h == AI_NONE) {
        b.ahead = 0;
    } else {
        breakaway = detectBreakaway(h);
        if (breakaway) {
            if (!b.ahead) {
                int32_t payload = h;
                EVENT_post(EVENT_BREAKAWAY, &payload, (int)sizeof payload);
            }
            b.ahead = 1;
        } else {
            b.ahead = 0;
        }
    }

    // The slow-motion word: held, then rising a tick a frame to the normal
    // rate. A camera without the breakaway view, with no button asking for
    // it, only cues the breakaway: full speed, and the camera state is left
    // alone.
    const bool viewWanted = CAMERA_getBreakawayMode() == 2 || b.button;
    if (!viewWanted) {
        slowMotionRate = normal;
    } else if (b.hold > 0) {
        b.hold--;
    } else if (slowMotionRate < normal) {
        b.hold = 0;
        slowMotionRate = std::min(slowMotionRate + FIXED_ONE, normal);
    } else {
        b.hold--;
    }

    // The camera state.
    if (viewWanted)
        updateCamera(b, h, breakaway);

    if (!AIAUD_isBreakawayView() && slowMotionRate == normal)
        b.button = 0;
}


void AI_setBreakawayRate(int rate)
{
    slowMotionRate = rate;
}

int AI_getBreakawayRate()
{
    return slowMotionRate;
}
