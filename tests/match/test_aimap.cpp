// AI region maps: the region tests, the small polygons, the two files (round
// trips and rejected corruptions) and the maps of the match.
#include "match/aimap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "cmn/bytes.h"
#include "cmn/config.h"
#include "match/pitch.h"
#include "tests/match/banks.h"

namespace {

// A region map together with the storage it points to: room for eight corners, eight edges and one
// region, which is as much as the tackle polygon needs.
struct Polygon {
    VoronoiVertex vertices[8];
    VoronoiEdge edges[8];
    VoronoiSite sites[1];
    RegionMap map{};
    // n may be at most 8, the size of the arrays. Only the capacities are set; the counts stay 0
    // until a builder or polygon() fills the map.
    Polygon(int n)
    {
        map.vertices = vertices;
        map.vertexCapacity = (uint8_t)n;
        map.edges = edges;
        map.edgeCapacity = (uint8_t)n;
        map.sites = sites;
        map.siteCapacity = 1;
    }
};

// A ready one-region map with the given corners.
Polygon polygon(std::initializer_list<std::pair<int, int>> corners)
{
    int n = (int)corners.size();
    Polygon p(n);
    int i = 0;
    for (auto [x, z] : corners) {
        // Corner i names edge i and carries its own index. Its position is stored twice, in whole
        // units and with 16 fraction bits.
        p.vertices[i] = VoronoiVertex{(int16_t)x, (int16_t)z, (uint8_t)i, (uint8_t)i, x << 16, z << 16};
        p.edges[i] = VoronoiEdge{};
        p.edges[i].start = (uint8_t)i;
        // The edges form a closed ring. With four corners, edge 3 ends at corner 0 and the edge
        // before 0 is (0 + 4 - 1) % 4 = 3; adding n keeps the remainder from going negative.
        p.edges[i].end = (uint8_t)((i + 1) % n);
        p.edges[i].next = (uint8_t)((i + 1) % n);
        p.edges[i].prev = (uint8_t)((i + n - 1) % n);
        // A lone region has no neighbour, so no edge has a partner on its other side.
        p.edges[i].twin = VORONOI_NONE;
        p.edges[i].index = (uint8_t)i;
        i++;
    }
    p.sites[0] = VoronoiSite{};
    p.map.vertexCount = p.map.edgeCount = (uint8_t)n;
    p.map.siteCount = 1;
    // Set last, when the ring is complete: the queries answer only for a map in this state.
    p.map.state = VORONOI_READY;
    return p;
}

// Regions lie in the x-z plane, so the height is left at 0.
Vec3 at(float x, float z) { return Vec3{x, 0.0f, z}; }

TEST(AiMap, CrossingRuleTakesEachEdgeHalfOpen)
{
    // A diamond: at z = 0 the left and right corners are each met by an edge
    // going up and one going down; a point level with them is counted once,
    // so the left corner is inside and the right one (like the top and the
    // bottom) outside.
    Polygon d = polygon({{-100, 0}, {0, 100}, {100, 0}, {0, -100}});
    // The point (-0.9, 99.9) is just outside the true diamond, as 0.9 + 99.9 exceeds 100, yet
    // counts as inside: cut to whole units it is (0, 99). The 1e30 cases lie far beyond what an
    // integer can hold and must still come out as outside.
    struct Case {
        float x, z;
        int inside;
    } cases[] = {
        {-150, 0, 0}, {-100, 0, 1}, {-99, 0, 1}, {0, 0, 1},  {99, 0, 1},     {100, 0, 0},   {150, 0, 0},
        {0, 99, 1},   {0, 100, 0},  {0, -100, 0}, {0, -99, 1}, {-0.9f, 99.9f, 1}, {-1e30f, 0, 0}, {1e30f, 0, 0},
    };
    for (const Case &c : cases) {
        Vec3 v = at(c.x, c.z);
        EXPECT_EQ(AIMAP_inRegion(&v, &d.map, 0), c.inside) << c.x << "," << c.z;
    }
    // A broken ring (an edge index beyond the count) is "outside".
    d.edges[1].next = 7;
    // The centre was inside before the ring was broken, so the 0 below comes from the bad index
    // alone.
    Vec3 v = at(0, 0);
    EXPECT_EQ(AIMAP_inRegion(&v, &d.map, 0), 0);
}

TEST(AiMap, QueriesOnMapsThatAreNotReadyFindNothing)
{
    Polygon p = polygon({{-100, 0}, {0, 100}, {100, 0}, {0, -100}});
    Vec3 v = at(0, 0);
    // The same point is found while the map is ready, which proves that the failures after the
    // state change come from the state.
    EXPECT_EQ(AIMAP_findRegion(&v, &p.map), 0);
    // The map has one region, so 1 is already out of range, and the "none" value is refused in the
    // same way.
    EXPECT_EQ(AIMAP_inRegion(&v, &p.map, 1), 0);
    EXPECT_EQ(AIMAP_inRegion(&v, &p.map, VORONOI_NONE), 0);
    p.map.state = VORONOI_EMPTY;
    EXPECT_EQ(AIMAP_findRegion(&v, &p.map), VORONOI_NONE);
    EdgeWalk walk;
    EXPECT_EQ(AIMAP_beginEdgeWalk(&walk, &p.map, 0), VORONOI_NONE);
    // A walk that cannot start is marked finished, so a caller may go on to AIMAP_nextEdge and
    // simply gets "none" again.
    EXPECT_EQ(walk.finished, 1);
    EXPECT_EQ(AIMAP_nextEdge(&walk), VORONOI_NONE);

    // Zero width, or both ends at one place: the triangle is empty.
    WorldPos a{0, 0, 0}, b{0, 0, 500};
    AIMAP_buildSector(&p.map, &a, &b, 0);
    EXPECT_EQ(p.map.state, VORONOI_EMPTY);
    EXPECT_EQ(p.map.siteCount, 0);
    // With both ends at one place there is no direction in which to open the cone.
    AIMAP_buildCone(&p.map, &a, &a, 8 << 16);
    EXPECT_EQ(p.map.state, VORONOI_EMPTY);
    // The ratio divides the length, so a ratio of 0 gives no usable width and leaves the map
    // empty.
    AIMAP_buildCone(&p.map, &a, &b, 0);
    EXPECT_EQ(p.map.state, VORONOI_EMPTY);
}

TEST(AiMap, SectorAndConeWidths)
{
    Polygon p(3);
    WorldPos from{0, 0, 0}, to{0, 0, 1000};
    // The far end reaches 8 units to either side for each whole unit of width, so 10.0 gives 80.
    AIMAP_buildSector(&p.map, &from, &to, 10 << 16);
    ASSERT_EQ(p.map.state, VORONOI_READY);
    EXPECT_EQ(p.map.vertices[0].x, 0);
    EXPECT_EQ(p.map.vertices[1].x, 80);
    EXPECT_EQ(p.map.vertices[1].z, 1000);
    EXPECT_EQ(p.map.vertices[2].x, -80);
    EdgeWalk walk;
    int n = 0;
    // The walk has to stop by itself after one round; visiting the first edge twice would count 4.
    for (int e = AIMAP_beginEdgeWalk(&walk, &p.map, 0); e != VORONOI_NONE; e = AIMAP_nextEdge(&walk))
        n++;
    EXPECT_EQ(n, 3);

    // A cone of ratio 8.0 is a quarter turn wide: half-width = length.
    WorldPos east{400, 0, 0};
    AIMAP_buildCone(&p.map, &from, &east, 8 << 16);
    // (Truncation after the float quarter turn may lose the last unit.)
    EXPECT_NEAR(p.map.vertices[1].x, 400, 1);
    EXPECT_EQ(std::abs(p.map.vertices[1].z), 400);
    // The two far corners mirror each other across the axis, here the x axis.
    EXPECT_EQ(p.map.vertices[1].z, -p.map.vertices[2].z);
    // At x = 300 this cone reaches 300 to either side, so z = 100 is within it and z = 350 is not.
    Vec3 inside = at(300, 100), outside = at(300, 350);
    EXPECT_EQ(AIMAP_inRegion(&inside, &p.map, 0), 1);
    EXPECT_EQ(AIMAP_inRegion(&outside, &p.map, 0), 0);
    // 40.0: a narrow lane, 80 either side at 400.
    AIMAP_buildCone(&p.map, &from, &east, 40 << 16);
    // The half-width is length x 8 / ratio: 400 x 8 / 40 = 80.
    EXPECT_EQ(std::abs(p.map.vertices[1].z), 80);
}

// Runs each test with its own tackle angles and lengths in the configuration, and with the region
// maps set up from them.
class TackleTest : public ::testing::Test {
protected:
    alignas(8) uint8_t block[16384];
    void SetUp() override
    {
        ASSERT_EQ(CONFIG_init(256, block, sizeof block), 1);
        // Three angles in degrees and then four lengths in steps of 16 units: 4 becomes 64 and 10
        // becomes 160.
        const int values[] = {90, 45, 20, 4, 6, 8, 10};
        const char *keys[] = {"TACKLE_ANGLE_1",  "TACKLE_ANGLE_2",  "TACKLE_ANGLE_3", "TACKLE_LENGTH_1",
                              "TACKLE_LENGTH_2", "TACKLE_LENGTH_3", "TACKLE_LENGTH_4"};
        for (int i = 0; i < 7; i++)
            CONFIG_setint(keys[i], values[i]);
        // Comes after the keys, because the tackle polygon takes its shape from the configuration.
        AIMAP_init();
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the maps go before the configuration.
        AIMAP_purge();
        CONFIG_shutdown();
    }
};

TEST_F(TackleTest, PolygonAtAQuarterTurn)
{
    WorldPos me{1000, 0, -500};
    AIMAP_buildTacklePolygon(&AIMAP_tacklePolygon, &me, 0); // facing +z
    const RegionMap &m = AIMAP_tacklePolygon;
    ASSERT_EQ(m.state, VORONOI_READY);
    // The player's own position, three angles to either side and the point straight ahead: 1 + 2 x
    // 3 + 1 = 8.
    ASSERT_EQ(m.vertexCount, 8);
    EXPECT_EQ(m.vertices[0].x, 1000);
    EXPECT_EQ(m.vertices[0].z, -500);
    // Length 1 (64 units) a quarter turn to either side.
    EXPECT_EQ(m.vertices[1].x, 1000 - 64);
    EXPECT_EQ(m.vertices[1].z, -500);
    EXPECT_EQ(m.vertices[7].x, 1000 + 64);
    EXPECT_EQ(m.vertices[7].z, -500);
    // Length 4 (160) straight ahead.
    EXPECT_EQ(m.vertices[4].x, 1000);
    EXPECT_EQ(m.vertices[4].z, -340);

    // The first two points are 100 units away, before and behind the player. The third is 200
    // ahead, beyond the longest reach of 160.
    WorldPos ahead{1000, 0, -400}, behind{1000, 0, -600}, far{1000, 0, -300};
    EXPECT_EQ(AIMAP_inTackleReach(&ahead, &me, 0), 1);
    EXPECT_EQ(AIMAP_inTackleReach(&behind, &me, 0), 0);
    EXPECT_EQ(AIMAP_inTackleReach(&far, &me, 0), 0);
    // 512 is half a turn, so the point that was ahead now lies behind.
    EXPECT_EQ(AIMAP_inTackleReach(&ahead, &me, 512), 0) << "facing away";
}

TEST_F(TackleTest, InitMakesEmptyDiagramsAndTheSpaceControlPathWorks)
{
    PITCH_init(3570, 5512);
    // The fixture has already set the maps up, so they are purged first and then made again with
    // the pitch size known.
    AIMAP_purge();
    ASSERT_EQ(AIMAP_init(), 1);
    for (const RegionMap &m : AIMAP_diagram) {
        EXPECT_EQ(m.state, VORONOI_EMPTY);
        Vec3 v = at(0, 0);
        EXPECT_EQ(AIMAP_findRegion(&v, &m), VORONOI_NONE);
    }
    EXPECT_EQ(AIMAP_diagram[AIMAP_ALL].siteCapacity, VORONOI_ALL_SITES);
    EXPECT_EQ(AIMAP_diagram[AIMAP_TEAM1].edgeCapacity, VORONOI_TEAM_EDGES);

    // Team diagram, copy with the keeper, all players: the cell holding a
    // point is its nearest player's.
    RegionMap *outfield = &AIMAP_diagram[AIMAP_TEAM0_OUTFIELD], *team = &AIMAP_diagram[AIMAP_TEAM0];
    RegionMap *all = &AIMAP_diagram[AIMAP_ALL_OUTFIELD];
    ASSERT_EQ(VORONOI_begin(outfield, 3570, 5512), 1);
    // Two rows of five: point 2 is at (-100, -1800) and point 6 at (-800, -900), the two that the
    // lookups below expect.
    for (int i = 0; i < 10; i++)
        VORONOI_addPoint(outfield, -1500 + (i % 5) * 700, -1800 + (i / 5) * 900, i);
    // The copy is taken before the diagram is finished, so that the keeper can still be added to
    // it while the outfield diagram stays without him.
    ASSERT_EQ(VORONOI_copy(outfield, team), 1);
    EXPECT_EQ(VORONOI_addPoint(team, 0, -2600, 10), 10);
    VORONOI_begin(all, 3570, 5512);
    ASSERT_EQ(VORONOI_copy(outfield, all), 1);
    // The return value is the place in the diagram, 10, and not the owner passed in, 11. A caller
    // gets from a region to its player through the owner field.
    EXPECT_EQ(VORONOI_addPoint(all, 0, 1000, 11), 10);
    ASSERT_EQ(VORONOI_finish(outfield), 1);
    ASSERT_EQ(VORONOI_finish(team), 1);
    ASSERT_EQ(VORONOI_finish(all), 1);
    // The first point is about 100 units from the keeper at (0, -2600). In the diagram without him
    // the nearest player is point 2, some 700 away, so one point must give two different answers.
    Vec3 nearKeeper = at(30, -2500), nearSix = at(-780, -850), upfield = at(0, 2000);
    EXPECT_EQ(AIMAP_findRegion(&nearKeeper, team), 10);
    EXPECT_EQ(AIMAP_findRegion(&nearKeeper, outfield), 2);
    EXPECT_EQ(AIMAP_findRegion(&nearSix, team), 6);
    EXPECT_EQ(AIMAP_findRegion(&upfield, all), 10);
    EXPECT_EQ(all->sites[10].owner, 11);

    // A circle inside the cell crosses nothing; one around the cell's corner
    // at the corner flag crosses the touchline and the goal line.
    WorldPos centre{-1500, 0, -1800};
    // The centre is player 0's own position. The nearest side of his cell is the touchline at
    // -1785, 285 away, so a radius of 200 does not reach it.
    WorldPos p1{}, p2{};
    EXPECT_EQ(AIMAP_getCellCircleCrossings(team, 0, &centre, 200, &p1, &p2), 0) << "wholly inside the cell";
    // Half the pitch size in each direction: 3570 / 2 and 5512 / 2.
    WorldPos corner{-1785, 0, -2756};
    ASSERT_EQ(AIMAP_getCellCircleCrossings(team, 0, &corner, 300, &p1, &p2), 2);
    // Packs both coordinates into one number to check that the two crossings are different points.
    EXPECT_NE(p1.x * 10000 + p1.z, p2.x * 10000 + p2.z);
    for (const WorldPos &p : {p1, p2}) {
        EXPECT_NEAR(std::hypot(p.x - corner.x, p.z - corner.z), 300.0, 2.0);
        EXPECT_TRUE(p.x == -1785 || p.z == -2756);
    }
    WorldPos huge{0, 0, 0};
    // A circle that contains the whole cell meets none of its sides either.
    EXPECT_EQ(AIMAP_getCellCircleCrossings(team, 0, &huge, 20000, &p1, &p2), 0);
}

// Finished diagrams and the pass sector keep each cell's extent so that
// most cells are ruled out without walking them: the answers must be those
// of the full walk, on the lines and corners of the cells too.
TEST_F(TackleTest, CellExtentsNeverChangeWhichCellHoldsAPoint)
{
    PITCH_init(3570, 5512);
    AIMAP_purge();
    ASSERT_EQ(AIMAP_init(), 1);
    RegionMap *all = &AIMAP_diagram[AIMAP_ALL];
    ASSERT_EQ(VORONOI_begin(all, 3570, 5512), 1);
    // A fixed seed gives the same 22 positions on every run, so a failure can be repeated.
    uint32_t r = 12345;
    auto next = [&](int range) {
        r = r * 1103515245u + 12345u;
        // Drops the low eight bits, which vary least in a generator of this kind. A range of 3500
        // gives -1750 to 1749, which stays within the pitch half of 1785.
        return (int)((r >> 8) % (uint32_t)range) - range / 2;
    };
    for (int i = 0; i < 22; i++)
        VORONOI_addPoint(all, next(3500), next(5400), i);
    ASSERT_EQ(VORONOI_finish(all), 1);
    EXPECT_EQ(all->boxed, 1);
    WorldPos from{-300, 0, -900}, to{700, 0, 600};
    AIMAP_buildSector(&AIMAP_passTriangle, &from, &to, 400 << 16);
    EXPECT_EQ(AIMAP_passTriangle.boxed, 1);

    int inside = 0;
    for (RegionMap *m : {all, &AIMAP_passTriangle}) {
        // A shallow copy that shares the corners and edges. Clearing its flag forces the full walk
        // over the very same cells.
        RegionMap walked = *m;
        walked.boxed = 0;
        // Points on a grid, and every vertex with its neighbours.
        std::vector<Vec3> points;
        // The grid runs past the pitch edges at 1785 and 2756, so points outside all cells are
        // compared as well.
        for (int x = -1900; x <= 1900; x += 23)
            for (int z = -2900; z <= 2900; z += 31)
                points.push_back(Vec3{(float)x, 0.0f, (float)z});
        // Nine points around each corner, where rounding or a box one unit too small would first
        // change an answer.
        for (int v = 0; v < m->vertexCount; v++)
            for (int dx = -1; dx <= 1; dx++)
                for (int dz = -1; dz <= 1; dz++)
                    points.push_back(Vec3{(float)(m->vertices[v].x + dx), 0.0f, (float)(m->vertices[v].z + dz)});
        for (const Vec3 &q : points) {
            const int cell = AIMAP_findRegion(&q, m);
            ASSERT_EQ(cell, AIMAP_findRegion(&q, &walked)) << q.x << " " << q.z;
            inside += cell != VORONOI_NONE;
        }
    }
    // Two maps that both answered "none" throughout would agree as well; this shows that the
    // comparison covered real cells.
    EXPECT_GT(inside, 10000);

    // Building the diagram again drops the extents until it is finished.
    VORONOI_begin(all, 3570, 5512);
    EXPECT_EQ(all->boxed, 0);
}

TEST(AiMap, SegmentAndCircle)
{
    // The circle is centred at (100, 100). Both a and b are within 50 of that point, so the
    // segment between them never reaches the edge.
    WorldPos c{100, 0, 100}, a{90, 0, 100}, b{110, 0, 105}, out{300, 0, 100}, p1{}, p2{};
    EXPECT_EQ(AIMAP_segmentCircle(&a, &b, &c, 50, &p1, &p2), 0) << "wholly inside";
    EXPECT_EQ(AIMAP_segmentCircle(&c, &out, &c, 50, &p1, &p2), 1) << "from the centre out";
    // One end inside and one outside give a single crossing, at 100 + 50 = 150.
    EXPECT_EQ(p1.x, 150);
    EXPECT_EQ(p1.z, 100);
    WorldPos left{0, 0, 100};
    EXPECT_EQ(AIMAP_segmentCircle(&left, &out, &c, 50, &p1, &p2), 2);
    // The crossings are at 50 and 150. Testing the sum leaves their order open.
    EXPECT_EQ(p1.x + p2.x, 200);
    WorldPos tangentA{0, 0, 150}, tangentB{200, 0, 150};
    // The line z = 150 only touches the circle, which counts as one crossing and not as two equal
    // ones.
    EXPECT_EQ(AIMAP_segmentCircle(&tangentA, &tangentB, &c, 50, &p1, &p2), 1);
    EXPECT_EQ(p1.x, 100);
    EXPECT_EQ(AIMAP_segmentCircle(&a, &a, &c, 5, &p1, &p2), 0) << "a segment of no length";
}

// ---- files ----

std::string dataFile(const char *name) { return std::string(KAVO_BUILD_DIR) + "/data/cmn/be/" + name; }

TEST(AiMapFiles, ShippedScenarioLoadsAndRoundTrips)
{
    std::vector<uint8_t> bytes = testbanks::readFile(dataFile("scenario.bin"));
    ASSERT_FALSE(bytes.empty());
    ASSERT_EQ(AIMAP_parseScenarios(bytes.data(), (int)bytes.size()), 1);
    ASSERT_EQ(AIMAP_scenarioCount, 1);
    const RegionMap &m = AIMAP_scenario[0];
    EXPECT_EQ(m.state, VORONOI_READY);
    EXPECT_EQ(m.siteCount, 10);
    EXPECT_EQ(m.siteCapacity, 10);
    // Every point of the pitch lies in exactly one region; the crossing zones
    // are regions 0, 1 (positive-z end) and 7, 9 (negative-z end).
    for (int x = -1780; x <= 1780; x += 89)
        for (int z = -2750; z <= 2750; z += 125) {
            // Summing the hits over all ten regions finds both gaps (0) and overlaps (2), which a
            // search for the first match would hide.
            Vec3 v = at((float)x, (float)z);
            int hits = 0;
            for (int r = 0; r < 10; r++)
                hits += AIMAP_inRegion(&v, &m, r);
            EXPECT_EQ(hits, 1) << x << "," << z;
        }
    struct Case {
        float x, z;
        int region;
    } cases[] = {{-1500, 2500, 0}, {1500, 2500, 1}, {-1500, -2500, 7}, {1500, -2500, 9}, {0, 2500, 2}, {0, -2500, 5}};
    for (const Case &c : cases) {
        Vec3 v = at(c.x, c.z);
        EXPECT_EQ(AIMAP_findRegion(&v, &m), c.region);
    }
    // Shared sides are twins.
    int twins = 0;
    for (int e = 0; e < m.edgeCount; e++) {
        if (m.edges[e].twin != VORONOI_NONE) {
            // The link must hold in both directions, so following it twice leads back to the same
            // edge.
            EXPECT_EQ(m.edges[m.edges[e].twin].twin, e);
            twins++;
        }
    }
    // Guards the loop above, which would also pass if no edge had a twin.
    EXPECT_GT(twins, 20);

    // Called without a buffer the encoder only returns the size needed; the second call writes
    // into a buffer of that size.
    std::vector<uint8_t> again(AIMAP_encodeScenarios(AIMAP_scenario, AIMAP_scenarioTables, 1, nullptr, 0));
    AIMAP_encodeScenarios(AIMAP_scenario, AIMAP_scenarioTables, 1, again.data(), (int)again.size());
    EXPECT_EQ(again, bytes);
    AIMAP_freeScenarios();
    EXPECT_EQ(AIMAP_scenarioCount, 0);
    EXPECT_EQ(AIMAP_scenario[0].state, VORONOI_EMPTY);
}

TEST(AiMapFiles, RunsRoundTrip)
{
    std::vector<uint8_t> shipped = testbanks::readFile(dataFile("default.run"));
    AIMapRun table[AIMAP_MAX_RUNS];
    // Starts at a value no file can give, so the 0 below must have been written by the parser.
    int count = -1;
    AIMAP_resetRunPoints();
    ASSERT_EQ(AIMAP_parseRuns(table, &count, shipped.data(), (int)shipped.size()), 1);
    EXPECT_EQ(count, 0);

    AIMapRun runs[2] = {};
    AIMapPoint pool[3];
    for (int i = 0; i < 3; i++)
        pool[i] = AIMapPoint{{i, -i, 100 * i, 7}};
    for (int k = 0; k < 13; k++)
        runs[0].words[k] = runs[1].words[k] = 1000 + k;
    // Word 13 is the number of points a run owns, word 14 its first point in the pool and word 15
    // the number of waypoints, whose data fills words 16 to 35.
    runs[0].words[13] = 2; // points 0, 1
    runs[0].words[14] = 0;
    runs[0].words[15] = 5;
    for (int k = 0; k < 20; k++)
        runs[0].words[16 + k] = -k;
    runs[1].words[13] = 1; // point 2
    runs[1].words[14] = 2;
    runs[1].words[15] = 0;
    for (int k = 36; k < 40; k++)
        runs[0].words[k] = runs[1].words[k] = k * 3;
    int size = AIMAP_encodeRuns(runs, 2, pool, 3, nullptr, 0);
    // A header of 10 bytes, 76 for each run, then 16 for each waypoint and point: 10 + 152 + 128 =
    // 290.
    ASSERT_EQ(size, 10 + 2 * 76 + (5 + 2 + 1) * 16);
    std::vector<uint8_t> bytes(size);
    AIMAP_encodeRuns(runs, 2, pool, 3, bytes.data(), size);
    EXPECT_EQ(bytes::getLE32(bytes.data() + 10 + 11 * 4), 5u) << "h11 is the waypoint count";

    AIMAP_resetRunPoints();
    AIMAP_runPointsUsed = 10; // points loaded earlier stay
    ASSERT_EQ(AIMAP_parseRuns(table, &count, bytes.data(), size), 1);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(AIMAP_runPointsUsed, 13);
    // Loaded points go behind the ten already in use, so each run's first point is moved up by 10:
    // 0 becomes 10 and 2 becomes 12.
    EXPECT_EQ(table[0].words[14], 10);
    EXPECT_EQ(table[1].words[14], 12);
    EXPECT_EQ(AIMAP_runPoints[12].words[2], 200);
    for (int k = 0; k < 13; k++)
        EXPECT_EQ(table[1].words[k], 1000 + k);
    EXPECT_EQ(table[0].words[35], -19);
    EXPECT_EQ(table[1].words[39], 117);
    // The encoder below is given the pool from entry 10 on, so the first points go back to
    // counting from there; otherwise the bytes could not match.
    table[0].words[14] = 0;
    table[1].words[14] = 2;
    std::vector<uint8_t> again(size);
    EXPECT_EQ(AIMAP_encodeRuns(table, 2, AIMAP_runPoints + 10, 3, again.data(), size), size);
    EXPECT_EQ(again, bytes);
}

TEST(AiMapFiles, CorruptScenarioFilesAreRejectedWhole)
{
    std::vector<uint8_t> good = testbanks::readFile(dataFile("scenario.bin"));
    ASSERT_GT(good.size(), 200u);
    // Two maps: a bad second map must not leave the first loaded.
    std::vector<uint8_t> two = good;
    // Appends the good file without its 11 header bytes, then raises the count at byte 7 to 2.
    two.insert(two.end(), good.begin() + 11, good.end());
    bytes::putLE32(two.data() + 7, 2);
    ASSERT_EQ(AIMAP_parseScenarios(two.data(), (int)two.size()), 1);
    EXPECT_EQ(AIMAP_scenarioCount, 2);

    const size_t second = good.size(); // start of the second block in two
    // A map block starts with three bytes, the edge count first and the vertex count third.
    // Vertices of 16 bytes, edges of 32 and then the regions follow.
    const int V = two[second + 2], E = two[second + 0];
    const size_t verts = second + 3, edges = verts + 16 * V, regions = edges + 32 * E;
    // Most cases damage the second block, so the first has already been read when the error turns
    // up. V and E used as indices are one past the last valid entry. Byte 10 is the top byte of
    // the count, so 0x80 makes it negative.
    struct Case {
        const char *what;
        size_t at;
        uint8_t value;
        size_t cut; // bytes removed from the end
    } cases[] = {
        {"cut short", 0, 0, 1},
        {"only the header", 0, 0, two.size() - 11},
        {"count 11", 7, 11, 0},
        {"negative count", 10, 0x80, 0},
        {"vertex count larger than the block", second + 2, 250, 0},
        {"vertex names edge E", verts + 4, (uint8_t)E, 0},
        {"vertex index V", verts + 5, (uint8_t)V, 0},
        {"edge start V", edges + 0, (uint8_t)V, 0},
        {"edge end 255", edges + 1, 255, 0},
        {"edge region 10", edges + 2, 10, 0},
        {"edge next E", edges + 3, (uint8_t)E, 0},
        {"edge twin E", edges + 5, (uint8_t)E, 0},
        {"edge index E", edges + 20, (uint8_t)E, 0},
        {"region edge E", regions, (uint8_t)E, 0},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> bad = two;
        bad[c.at] = c.value;
        bad.resize(bad.size() - c.cut);
        ASSERT_EQ(AIMAP_parseScenarios(bad.data(), (int)bad.size()), 1 - 1) << c.what;
        // Two maps were loaded before the first bad file, so a rejection has to drop the old maps
        // as well as the new ones.
        EXPECT_EQ(AIMAP_scenarioCount, 0) << c.what;
        EXPECT_EQ(AIMAP_scenario[0].state, VORONOI_EMPTY) << c.what;
    }
    EXPECT_EQ(AIMAP_parseScenarios(nullptr, 0), 0);
    // Nothing read through the data path: the maps stay empty.
    EXPECT_EQ(AIMAP_loadScenarios(), 0);
    EXPECT_EQ(AIMAP_scenario[0].state, VORONOI_EMPTY);
}

TEST(AiMapFiles, CorruptRunFilesAreRejectedWhole)
{
    AIMapRun runs[1] = {};
    runs[0].words[13] = 3;
    runs[0].words[15] = 2;
    AIMapPoint pool[3] = {};
    std::vector<uint8_t> good(AIMAP_encodeRuns(runs, 1, pool, 3, nullptr, 0));
    AIMAP_encodeRuns(runs, 1, pool, 3, good.data(), (int)good.size());

    // The value replaces a whole 32-bit field: the run count at 6, or the waypoint and point
    // counts at 44 and 48 within the first run. Six waypoints is one more than words 16 to 35 can
    // hold.
    struct Case {
        const char *what;
        size_t at;
        uint32_t value;
        size_t cut;
    } cases[] = {
        {"cut short", 0, 0, 1},
        {"header only", 0, 0, good.size() - 9},
        {"count 11", 6, 11, 0},
        {"count -1", 6, 0xFFFFFFFFu, 0},
        {"six waypoints", 10 + 44, 6, 0},
        {"negative waypoints", 10 + 44, 0xFFFFFFFFu, 0},
        {"more points than the pool", 10 + 48, 99, 0},
        {"huge point count", 10 + 48, 0x7FFFFFFFu, 0},
    };
    AIMapRun table[AIMAP_MAX_RUNS];
    for (const Case &c : cases) {
        // The cut cases keep their bytes as they are, so the missing end alone must cause the
        // rejection.
        std::vector<uint8_t> bad = good;
        if (c.cut == 0)
            bytes::putLE32(bad.data() + c.at, c.value);
        bad.resize(bad.size() - c.cut);
        AIMAP_resetRunPoints();
        // Neither value is 0, so the checks can tell the two duties of a failed load apart: the
        // run count is cleared, while the points of earlier files stay in use.
        AIMAP_runPointsUsed = 2;
        int count = 5;
        EXPECT_EQ(AIMAP_parseRuns(table, &count, bad.data(), (int)bad.size()), 0) << c.what;
        EXPECT_EQ(count, 0) << c.what;
        EXPECT_EQ(AIMAP_runPointsUsed, 2) << c.what;
    }
    // The pool is full after 100 points in all.
    AIMAP_runPointsUsed = 98;
    int count = 0;
    // 98 + 3 would pass the limit of 100, so the file is refused; from 97 it fits exactly.
    EXPECT_EQ(AIMAP_parseRuns(table, &count, good.data(), (int)good.size()), 0);
    AIMAP_runPointsUsed = 97;
    EXPECT_EQ(AIMAP_parseRuns(table, &count, good.data(), (int)good.size()), 1);
    EXPECT_EQ(AIMAP_runPointsUsed, 100);
    EXPECT_EQ(AIMAP_loadRuns(table, &count, "data\\cmn\\be\\default.run"), 0) << "nothing read through the data path";
    // The load before left a count of 1, so this shows that a failed read clears it too.
    EXPECT_EQ(count, 0);
}

} // namespace
