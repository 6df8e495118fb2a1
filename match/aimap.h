// AI region maps: the Voronoi diagrams of the players, the fixed zones of
// "scenario.bin", the run table of "default.run", the tackle-reach polygon
// and the pass and shot triangles, with the generic region tests (which
// region holds a point, walking a region's boundary, where a circle
// crosses it).
//
// Every map is a RegionMap (match/voronoi.h); its regions are the sites
// with their edge rings. Queries only use maps that are ready (state 2) and
// answer "outside" or 255 otherwise.
#pragma once

#include <cstdint>

#include "cmn/vec.h"
#include "match/geom.h"
#include "match/voronoi.h"

enum {
    // The diagrams rebuilt by the space control.
    AIMAP_TEAM0_OUTFIELD = 0,
    AIMAP_TEAM1_OUTFIELD,
    AIMAP_TEAM0,
    AIMAP_TEAM1,
    AIMAP_ALL_OUTFIELD,
    AIMAP_ALL,
    AIMAP_DIAGRAMS,

    AIMAP_MAX_SCENARIOS = 10,
    AIMAP_TABLE1_ENTRIES = 1049,
    AIMAP_TABLE2_ENTRIES = 625,
    AIMAP_MAX_RUNS = 10,
    AIMAP_MAX_WAYPOINTS = 5,
    AIMAP_MAX_RUN_POINTS = 100,
    AIMAP_RUN_WORDS = 40,
    AIMAP_RUN_HEAD_WORDS = 19,

    // File layout.
    AIMAP_SCENARIO_HEADER = 11, // 7 bytes not read, then the count
    AIMAP_RUN_HEADER = 10,      // 6 bytes not read, then the count
    AIMAP_VERTEX_BYTES = 16,
    AIMAP_EDGE_BYTES = 32,
    AIMAP_REGION_BYTES = 16,
    AIMAP_TABLE_BYTES = 2 * (AIMAP_TABLE1_ENTRIES + AIMAP_TABLE2_ENTRIES), // 3348
};

// The two tables kept beside every scenario map (nothing reads them).
struct AIMapTables {
    int16_t table1[AIMAP_TABLE1_ENTRIES];
    int16_t table2[AIMAP_TABLE2_ENTRIES];
};

// A run record: head words 6..10 (words 0-4), 1..4 (5-8), 15..18 (9-12),
// the point count (13), the index of its first point in the pool (14), the
// waypoint count (15), the waypoints (16 onward, four words each), head
// words 14, 13, 5 and 0 (36-39).
struct AIMapRun {
    int32_t words[AIMAP_RUN_WORDS];
};

struct AIMapPoint {
    int32_t words[4];
};

// Cursor of a region boundary walk.
struct EdgeWalk {
    uint8_t first;
    uint8_t current;
    uint8_t finished;
    const RegionMap *map;
    int32_t steps;
};

// The maps of the match (arrays allocated by AIMAP_init).
extern RegionMap AIMAP_diagram[AIMAP_DIAGRAMS];
extern RegionMap AIMAP_tacklePolygon;
extern RegionMap AIMAP_shotTriangle;
extern RegionMap AIMAP_passTriangle;

// Scenario maps read from "scenario.bin".
extern RegionMap AIMAP_scenario[AIMAP_MAX_SCENARIOS];
extern AIMapTables AIMAP_scenarioTables[AIMAP_MAX_SCENARIOS];
extern int AIMAP_scenarioCount;

// Runs read from "data\cmn\be\default.run" and their shared point pool.
extern AIMapRun AIMAP_runs[AIMAP_MAX_RUNS];
extern int AIMAP_runCount;
extern AIMapPoint AIMAP_runPoints[AIMAP_MAX_RUN_POINTS];
extern int AIMAP_runPointsUsed;

// Allocates the maps (memory tagged "AI:voronoi"); the seven diagrams are
// begun with the pitch sizes and marked empty. 1, or 0 when memory ran out
// (every map is then empty).
int AIMAP_init();
// Frees the arrays of the diagrams, the tackle polygon and both triangles.
void AIMAP_purge();

// Loads "data\cmn\be\scenario.bin" (memory tagged "AI:maps"). A file that
// fails any check is rejected whole with a message and no map is loaded.
// Returns the number of maps loaded.
int AIMAP_loadScenarios();
// The same from bytes in memory: 1 when accepted.
int AIMAP_parseScenarios(const uint8_t *bytes, int size);
// Frees the arrays of every scenario map; the count becomes 0.
void AIMAP_freeScenarios();

// Sets the used pool count to 0.
void AIMAP_resetRunPoints();
// Loads a run file into table (at most 10 runs), appending the points to
// the pool. A file that fails any check is rejected whole with a message:
// count 0 and the pool as it was. Returns 1 when accepted.
int AIMAP_loadRuns(AIMapRun *table, int *outCount, const char *fileName);
int AIMAP_parseRuns(AIMapRun *table, int *outCount, const uint8_t *bytes, int size);

// Writers (for the data tools): the bytes of a scenario or run file. They
// return the size needed and write only when it fits in capacity; -1 when
// the maps or runs cannot be written (too many, or more than 255 records).
// Tables may be null (zeros).
int AIMAP_encodeScenarios(const RegionMap *maps, const AIMapTables *tables, int count, uint8_t *out,
                          int capacity);
int AIMAP_encodeRuns(const AIMapRun *runs, int count, const AIMapPoint *pool, int poolSize, uint8_t *out,
                     int capacity);

// 1 when the point (x and z truncated toward zero) lies inside the region:
// a crossing count toward +x, each edge's z range half-open.
int AIMAP_inRegion(const Vec3 *point, const RegionMap *map, int region);
// The lowest region that holds the point, 255 when none.
int AIMAP_findRegion(const Vec3 *point, const RegionMap *map);

// The region's first edge, or 255 (walk finished) when the map is not
// ready or the region or its first edge is out of range.
int AIMAP_beginEdgeWalk(EdgeWalk *walk, const RegionMap *map, int region);
// The next edge of the ring, 255 at the end.
int AIMAP_nextEdge(EdgeWalk *walk);

// The tackle-reach polygon of a player at position facing heading, from the
// keys "TACKLE_ANGLE_1".."3" (degrees) and "TACKLE_LENGTH_1".."4" (16 units
// each), read at every build.
void AIMAP_buildTacklePolygon(RegionMap *map, const WorldPos *position, Heading heading);
// 1 when a player at a stands inside the tackle polygon of a player at b
// facing bFacing (built in AIMAP_tacklePolygon).
int AIMAP_inTackleReach(const WorldPos *a, const WorldPos *b, Heading bFacing);

// The triangle from, to + h, to − h with h perpendicular to to − from:
// for a cone |h| = 8 × |to − from| / ratio (ratio Fixed), for a sector
// |h| = width >> 13 (width Fixed: n << 16 gives 8n). A zero width or ratio,
// or from and to less than a unit apart, leaves the map empty.
void AIMAP_buildCone(RegionMap *map, const WorldPos *from, const WorldPos *to, Fixed ratio);
void AIMAP_buildSector(RegionMap *map, const WorldPos *from, const WorldPos *to, Fixed width);

// The line a·x + b·z = c through p and q, the larger of |a| and |b| 1.0.
void AIMAP_lineThrough(const WorldPos *p, const WorldPos *q, VoronoiLine *out);

// Points where the segment a–b meets the circle (centre, r): 0, 1 or 2
// (coordinates truncated, y = 0).
int AIMAP_segmentCircle(const WorldPos *a, const WorldPos *b, const WorldPos *centre, int32_t r,
                        WorldPos *out1, WorldPos *out2);
// Points where the circle crosses the region's boundary: 0, 1 or 2.
int AIMAP_getCellCircleCrossings(const RegionMap *map, int region, const WorldPos *centre, int32_t r,
                                 WorldPos *out1, WorldPos *out2);

// ---- space-control queries ----
//
// Football questions asked of the diagrams the space control keeps (see
// match/spacectl.h): who covers a point, whether a spot is open for a
// team-mate, where team-mates could receive a pass, how long a player needs
// to reach a point and where his cell's boundary lies. Positions are whole
// world units from the players' actors; players are indices 0..21, -1 none.

enum {
    AIMAP_LANDMARKS = 9,
    // Modes of AIMAP_getCellExitPoint.
    AIMAP_EXIT_AHEAD = 0,
    AIMAP_EXIT_BEHIND = 1,
    AIMAP_EXIT_EITHER = 3,
};

// One candidate support position for a team-mate.
struct SupportSpot {
    int32_t open;              // open space, at least 200 units inside the lines
    int32_t oppDistance;       // covering opponent to the spot
    int32_t touchlineDistance; // team-mate to the nearer touchline
    int32_t landmarkDistance[AIMAP_LANDMARKS];
    int32_t mate;
    int32_t opponent;          // whose cell covers the team-mate
    int32_t x, z;
    int32_t reachTicks;
    int32_t playerDistance;    // asking player to the spot
};
static_assert(sizeof(SupportSpot) == 18 * 4, "a support spot is eighteen words");

// The owner of the first cell of the other team's diagram that holds the
// player's position, or -1.
int AIMAP_getCoveringOpponent(int player);
// Ticks the player needs to reach the point: 30 ticks of his present
// velocity, then the rest at the middle of his run and sprint speeds, plus
// 30. 0 for no player.
int32_t AIMAP_estimateReachTicks(int player, const WorldPos *point);
// The player's position projected 30 ticks ahead at his present velocity.
void AIMAP_projectPosition(int player, WorldPos *out);
// 1 when (x, z) is open for the team-mate: he is nearer the spot than the
// opponent whose cell holds it (now and 30 ticks ahead), and no opponent
// stands, or will stand, inside the sector map.
int AIMAP_isOpenSpace(int player, int mate, const RegionMap *sector, int32_t x, int32_t z);
// Distances from the player to the nine landmarks of his team's view of the
// pitch: the attacked goal line, the halfway line and his own goal line,
// each at the left touchline, the centre and the right touchline.
void AIMAP_getLandmarkDistances(SupportSpot *spot, int player);
// Appends one spot per eligible team-mate whose cell borders the player's
// cell; *count is read and advanced, never beyond capacity.
void AIMAP_findPassingSpots(int player, SupportSpot *spots, int *count, int capacity);
// Points around the opponent's cell (border runs by their first vertex,
// neighbours by their position); *count is read and advanced, never beyond
// capacity.
void AIMAP_collectCellNeighbours(int player, int opponent, WorldPos *points, int *count, int capacity);
// Two points per neighbour pair of that list: the pair's midpoint, then the
// midpoint of that and the player's position.
void AIMAP_getGapPoints(int player, int opponent, WorldPos *points, int *count, int capacity);
// The vertex of the player's cell in the all-players diagram farthest from
// his own goal line (on a tie the one nearer the centre line); the origin
// when the diagram is not ready or the cell is empty.
void AIMAP_getCellForwardPoint(WorldPos *out, int player);
// The vertex of that cell nearest the point; the player's position when
// there is none.
void AIMAP_getNearestCellVertex(WorldPos *out, int player, const WorldPos *point);
// Where the line from start (the player's position when null) toward the
// target crosses the boundary of the player's cell in map (the all-players
// diagram when null). mode: AIMAP_EXIT_*; skipEdge is never accepted. The
// edge crossed goes to *outEdge (255 when none, and the result is then the
// start point).
void AIMAP_getCellExitPoint(WorldPos *out, int player, const WorldPos *target, int *outEdge, const RegionMap *map,
                            int mode, const WorldPos *start, int skipEdge);
