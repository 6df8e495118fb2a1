// Voronoi cells: the structure every diagram must have (closed clockwise
// rings, mutual twins, cells tiling the box, each site in its own cell), the
// cases of the construction and the capacity failures.
#include "match/voronoi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Builds Voronoi diagrams on a pitch-sized box and checks their geometry instead of comparing them
// with stored pictures. A map goes through a fixed order: begin, one insertion per site, then
// finish, which clips the cells to the box and makes the map ready; a failure on the way leaves it
// empty. Diagram supplies the arrays that the map points into, ring walks the edges of one cell,
// and checkDiagram uses both to test links, sides and areas. Other tests break the order, the
// capacities or the links on purpose and expect the empty state.
struct Diagram {
    std::vector<VoronoiVertex> vertices;
    std::vector<VoronoiEdge> edges;
    std::vector<VoronoiSite> sites;
    // Holds raw pointers into the three vectors, so it is valid only while they live and keep
    // their size. Moving a Diagram keeps the vector buffers and thus the pointers; a copy would
    // still point into the source.
    RegionMap map{};
    Diagram(int nv, int ne, int ns) : vertices(nv), edges(ne), sites(ns)
    {
        map.vertices = vertices.data();
        // Capacities are stored in eight bits, so no array may be given more than 255 entries.
        map.vertexCapacity = (uint8_t)nv;
        map.edges = edges.data();
        map.edgeCapacity = (uint8_t)ne;
        map.sites = sites.data();
        map.siteCapacity = (uint8_t)ns;
    }
};

Diagram team() { return Diagram(VORONOI_TEAM_VERTICES, VORONOI_TEAM_EDGES, VORONOI_TEAM_SITES); }
Diagram all() { return Diagram(VORONOI_ALL_VERTICES, VORONOI_ALL_EDGES, VORONOI_ALL_SITES); }

// The box is centred on the origin, so positions run from -1785 to 1785 in x and from -2756 to
// 2756 in z, borders included.
const int W = 3570, L = 5512;
#ifndef ROUNDS
// Can be set from the build command to run more or fewer random rounds.
#define ROUNDS 300
#endif

double fx(const RegionMap &m, int v) { return m.vertices[v].fx / 65536.0; }
double fz(const RegionMap &m, int v) { return m.vertices[v].fz / 65536.0; }

// The ring of a site as edge indices, empty when it has none.
std::vector<int> ring(const RegionMap &m, int site)
{
    std::vector<int> out;
    int first = m.sites[site].edge;
    if (first == VORONOI_NONE)
        return out;
    int e = first;
    do {
        out.push_back(e);
        // The walk ends on returning to the first edge, on a missing link or at 300 entries. The
        // size limit matters for a damaged ring that loops without meeting its first edge; a sound
        // ring cannot reach it, since edge counts fit in eight bits.
        e = m.edges[e].next;
    } while (e != first && e != VORONOI_NONE && out.size() < 300);
    return out;
}

double cellArea(const RegionMap &m, int site)
{
    double a = 0;
    for (int e : ring(m, site)) {
        const VoronoiEdge &edge = m.edges[e];
        // The shoelace sum, taken edge by edge. For a clockwise unit square the terms add up to
        // -2, and the return below turns that into an area of 1.
        a += fx(m, edge.start) * fz(m, edge.end) - fx(m, edge.end) * fz(m, edge.start);
    }
    return -a / 2; // clockwise rings have negative signed area
}

// Checks everything a ready diagram must satisfy; returns the number of
// sites with a cell.
int checkDiagram(const RegionMap &m)
{
    // Uses EXPECT rather than ASSERT throughout, because GoogleTest's fatal checks can only be
    // used in functions returning void.
    EXPECT_EQ(m.state, VORONOI_READY);
    double total = 0;
    int cells = 0;
    double xMin = m.xMin / 65536.0, xMax = m.xMax / 65536.0, zMin = m.zMin / 65536.0, zMax = m.zMax / 65536.0;
    for (int s = 0; s < m.siteCount; s++) {
        std::vector<int> r = ring(m, s);
        if (r.empty())
            continue;
        cells++;
        // ring also stops on a missing link or at its size limit, so the closing link has to be
        // tested separately.
        EXPECT_EQ(m.edges[r.back()].next, r.front()) << "ring of site " << s << " is not closed";
        for (size_t i = 0; i < r.size(); i++) {
            const VoronoiEdge &e = m.edges[r[i]];
            const VoronoiEdge &n = m.edges[e.next];
            EXPECT_EQ(e.site, s);
            EXPECT_EQ(e.end, n.start) << "site " << s << " edge " << r[i];
            EXPECT_EQ(n.prev, r[i]);
            EXPECT_LT(e.start, m.vertexCount);
            double x0 = fx(m, e.start), z0 = fz(m, e.start), x1 = fx(m, e.end), z1 = fz(m, e.end);
            EXPECT_TRUE(x0 >= xMin - 0.01 && x0 <= xMax + 0.01 && z0 >= zMin - 0.01 && z0 <= zMax + 0.01)
                << "vertex outside the box: " << x0 << "," << z0;
            // The site lies on the right-hand side of every edge.
            double cross = (x1 - x0) * (m.sites[s].z - z0) - (z1 - z0) * (m.sites[s].x - x0);
            EXPECT_LE(cross, 1.0) << "site " << s << " not on the right of edge " << r[i];
            if (e.twin == VORONOI_NONE) {
                // An edge without a twin has no neighbour behind it, so both its ends must lie on
                // the same side of the box; one end on each of two sides would be a cut across a
                // corner.
                bool onX = (std::fabs(x0 - xMin) < 0.01 && std::fabs(x1 - xMin) < 0.01) ||
                           (std::fabs(x0 - xMax) < 0.01 && std::fabs(x1 - xMax) < 0.01);
                bool onZ = (std::fabs(z0 - zMin) < 0.01 && std::fabs(z1 - zMin) < 0.01) ||
                           (std::fabs(z0 - zMax) < 0.01 && std::fabs(z1 - zMax) < 0.01);
                EXPECT_TRUE(onX || onZ) << "border edge off the border, site " << s;
            } else {
                const VoronoiEdge &t = m.edges[e.twin];
                EXPECT_EQ(t.twin, r[i]);
                EXPECT_EQ(t.start, e.end);
                EXPECT_EQ(t.end, e.start);
                EXPECT_LT(t.site, m.siteCount);
                EXPECT_NE(t.site, s);
            }
        }
        double a = cellArea(m, s);
        EXPECT_GT(a, 0.0) << "site " << s;
        total += a;
    }
    double box = (xMax - xMin) * (zMax - zMin);
    // Gaps make the sum too small and overlaps make it too large. The tolerance grows with the
    // box: 3570 × 5512 × 1e-5 is about 197 square units.
    EXPECT_NEAR(total, box, box * 1e-5) << "the cells do not tile the box";
    return cells;
}

// A linear congruential generator with a fixed seed per test, so a failing round can be repeated
// exactly. The shift drops the low bits, which have short periods in such a generator.
struct Rng {
    uint32_t s;
    uint32_t next()
    {
        s = s * 1664525u + 1013904223u;
        return s >> 8;
    }
    // Both ends are included, and hi must not be below lo.
    int range(int lo, int hi) { return lo + (int)(next() % (uint32_t)(hi - lo + 1)); }
};

TEST(Voronoi, BisectorOfASymmetricPairIsTheCentreLine)
{
    VoronoiSite a{}, b{};
    a.x = -300;
    a.z = 120;
    b.x = 300;
    b.z = 120;
    // Starts from 1, 2, 3 so that a result left unwritten would be noticed; the coinciding pair
    // below relies on the same values to show that the line was not touched.
    VoronoiLine line{1, 2, 3};
    VORONOI_bisector(&a, &b, &line);
    EXPECT_EQ(line.a, FIXED_ONE);
    EXPECT_EQ(line.b, 0);
    EXPECT_EQ(line.c, 0);
    VoronoiLine same{1, 2, 3};
    VORONOI_bisector(&a, &a, &same);
    EXPECT_EQ(same.c, 3) << "coinciding sites leave the line alone";
    // Steeper than 45°: b is 1.0.
    b.x = -300;
    b.z = 520;
    VORONOI_bisector(&a, &b, &line);
    EXPECT_EQ(line.a, 0);
    EXPECT_EQ(line.b, FIXED_ONE);
    // The line is a·x + b·z = c, scaled so that the larger coefficient is 1.0. For z values of 120
    // and 520 it runs midway, at z = 320.
    EXPECT_EQ(line.c, 320 << 16);
}

TEST(Voronoi, SymmetricPairSplitsOnTheCentreLine)
{
    Diagram d = team();
    ASSERT_EQ(VORONOI_begin(&d.map, W, L), 1);
    EXPECT_EQ(VORONOI_addPoint(&d.map, -400, 100, 0), 0);
    EXPECT_EQ(VORONOI_addPoint(&d.map, 400, 100, 1), 1);
    ASSERT_EQ(VORONOI_finish(&d.map), 1);
    EXPECT_EQ(checkDiagram(d.map), 2);
    bool shared = false;
    for (int e : ring(d.map, 0)) {
        const VoronoiEdge &edge = d.map.edges[e];
        if (edge.twin == VORONOI_NONE)
            continue;
        shared = true;
        EXPECT_EQ(edge.line.a, FIXED_ONE);
        EXPECT_EQ(edge.line.b, 0);
        EXPECT_EQ(edge.line.c, 0);
        EXPECT_EQ(d.map.vertices[edge.start].fx, 0);
        EXPECT_EQ(d.map.vertices[edge.end].fx, 0);
    }
    EXPECT_TRUE(shared);
    // By symmetry each cell gets half the box, 3570 × 5512 / 2 = 9838920.
    EXPECT_NEAR(cellArea(d.map, 0), W * L / 2.0, 1.0);
    EXPECT_EQ(VORONOI_finish(&d.map), 0) << "a ready map stays ready";
    EXPECT_EQ(d.map.state, VORONOI_READY);
}

TEST(Voronoi, OneSiteGetsTheWholeBox)
{
    Diagram d = team();
    VORONOI_begin(&d.map, W, L);
    ASSERT_EQ(VORONOI_addPoint(&d.map, 250, -900, 7), 0);
    EXPECT_EQ(d.map.state, VORONOI_BUILDING);
    ASSERT_EQ(VORONOI_finish(&d.map), 1);
    checkDiagram(d.map);
    std::vector<int> r = ring(d.map, 0);
    ASSERT_EQ(r.size(), 4u);
    for (int e : r) {
        EXPECT_EQ(d.map.edges[e].twin, VORONOI_NONE);
        int v = d.map.edges[e].start;
        // A lone site has no neighbours, so its four vertices must be the corners of the box, at
        // ±1785 and ±2756.
        EXPECT_EQ(std::abs(d.map.vertices[v].x), W / 2);
        EXPECT_EQ(std::abs(d.map.vertices[v].z), L / 2);
    }
    EXPECT_EQ(d.map.sites[0].owner, 7);
}

TEST(Voronoi, MapsWithoutCellsEndEmpty)
{
    // Begun but nothing inserted; and only sites that get no cell.
    Diagram d = team();
    VORONOI_begin(&d.map, W, L);
    EXPECT_EQ(VORONOI_finish(&d.map), 0);
    EXPECT_EQ(d.map.state, VORONOI_EMPTY);
    EXPECT_EQ(VORONOI_addPoint(&d.map, 0, 0, 0), VORONOI_NONE) << "no insertion into a finished map";

    // Beginning again restarts a map that ended empty, on the same arrays.
    VORONOI_begin(&d.map, W, L);
    // The site lies past the touchline at 1785, so it takes index 0 but no cell, and finish has
    // nothing to make ready.
    EXPECT_EQ(VORONOI_addPoint(&d.map, 4000, 0, 0), 0);
    EXPECT_EQ(VORONOI_finish(&d.map), 0);
    EXPECT_EQ(d.map.state, VORONOI_EMPTY);
}

TEST(Voronoi, DuplicateAndOutsideSitesKeepAnIndexButNoCell)
{
    Diagram d = team();
    VORONOI_begin(&d.map, W, L);
    EXPECT_EQ(VORONOI_addPoint(&d.map, 100, 100, 0), 0);
    EXPECT_EQ(VORONOI_addPoint(&d.map, 100, 100, 1), 1);
    EXPECT_EQ(VORONOI_addPoint(&d.map, 102, 98, 2), 2) << "within 2 units counts as the same place";
    EXPECT_EQ(VORONOI_addPoint(&d.map, -1786, 0, 3), 3) << "beyond the touchline";
    EXPECT_EQ(VORONOI_addPoint(&d.map, 0, 2757, 4), 4) << "beyond the goal line";
    EXPECT_EQ(VORONOI_addPoint(&d.map, -600, -700, 5), 5);
    EXPECT_EQ(VORONOI_addPoint(&d.map, 1785, 2756, 6), 6) << "the corner is inside";
    ASSERT_EQ(VORONOI_finish(&d.map), 1);
    // Only sites 0, 5 and 6 have cells. The others keep their slots, so site indices still match
    // the order of insertion.
    EXPECT_EQ(checkDiagram(d.map), 3);
    for (int s : {1, 2, 3, 4})
        EXPECT_EQ(d.map.sites[s].edge, VORONOI_NONE) << s;
    EXPECT_EQ(d.map.sites[1].nearest, 0);
    EXPECT_EQ(d.map.siteCount, 7);
}

// Formations and random crowds, including grid positions that put four or
// more sites on one circle: every insertion must succeed and the result must
// be a proper tiling.
TEST(Voronoi, CrowdsAndFormationsGiveProperDiagrams)
{
    Rng rng{12345};
    for (int round = 0; round < ROUNDS; round++) {
        bool big = round % 2;
        Diagram d = big ? all() : team();
        int n = big ? 22 : 11;
        // The remainder by 3 picks the layout and the remainder by 2 the map size, so six rounds
        // in a row cover each combination once.
        int grid = round % 3 == 0 ? 0 : (round % 3 == 1 ? 250 : 595);
        VORONOI_begin(&d.map, W, L);
        for (int i = 0; i < n; i++) {
            int x = rng.range(-W / 2, W / 2), z = rng.range(-L / 2, L / 2);
            if (grid) {
                // Integer division cuts towards zero, so with a grid of 595 both 1700 and 1200
                // become 1190. Sites can thus coincide, and since 3 × 595 = 1785 they can also lie
                // exactly on the touchline.
                x = x / grid * grid;
                z = z / grid * grid;
            }
            ASSERT_EQ(VORONOI_addPoint(&d.map, x, z, i), i) << "round " << round << " site " << i;
        }
        ASSERT_EQ(VORONOI_finish(&d.map), 1) << "round " << round;
        SCOPED_TRACE(round);
        checkDiagram(d.map);
        // Stops at the first bad round, so that its messages are not buried under those of later
        // ones.
        if (HasFailure())
            break;
    }
}

TEST(Voronoi, EachSiteOwnsThePointsNearestToIt)
{
    Rng rng{99};
    Diagram d = all();
    VORONOI_begin(&d.map, W, L);
    std::vector<std::pair<int, int>> p;
    for (int i = 0; i < 22; i++) {
        // Values inside braces are evaluated from left to right, so x is drawn before z whatever
        // the compiler.
        p.push_back({rng.range(-1700, 1700), rng.range(-2700, 2700)});
        VORONOI_addPoint(&d.map, p.back().first, p.back().second, i);
    }
    ASSERT_EQ(VORONOI_finish(&d.map), 1);
    // Every vertex of a cell is (nearly) as close to its site as to any other.
    for (int s = 0; s < 22; s++) {
        for (int e : ring(d.map, s)) {
            double x = fx(d.map, d.map.edges[e].start), z = fz(d.map, d.map.edges[e].start);
            // Checking the vertices is enough. The points nearer to one site than to another form
            // a half-plane, so when all corners of a convex cell lie in it, the whole cell does.
            // The half unit below allows for fixed-point rounding.
            double own = std::hypot(x - p[s].first, z - p[s].second);
            for (int t = 0; t < 22; t++)
                EXPECT_LE(own, std::hypot(x - p[t].first, z - p[t].second) + 0.5) << s << " vs " << t;
        }
    }
}

TEST(Voronoi, CopyIntoALargerMapThenInsertEqualsADirectBuild)
{
    const int pos[12][2] = {{-800, -2000}, {0, -2200}, {800, -2000}, {-1400, -900}, {-400, -1000},
                            {400, -1000},  {1400, -900}, {-900, 300},  {0, 100},      {900, 300},
                            {0, 1200},     {50, -2650}};
    Diagram direct = all(), teamMap = team(), copy = all();
    VORONOI_begin(&direct.map, W, L);
    VORONOI_begin(&teamMap.map, W, L);
    for (int i = 0; i < 11; i++) {
        VORONOI_addPoint(&direct.map, pos[i][0], pos[i][1], i);
        VORONOI_addPoint(&teamMap.map, pos[i][0], pos[i][1], i);
    }
    // The copy is taken while the team map is still being built, because the last site has to be
    // inserted into the copy afterwards.
    ASSERT_EQ(VORONOI_copy(&teamMap.map, &copy.map), 1);
    // The start site must be moved to the last slot of the larger site array; an index kept from
    // the team map would name another slot.
    EXPECT_EQ(copy.map.startSite, VORONOI_ALL_SITES - 1);
    EXPECT_EQ(VORONOI_addPoint(&direct.map, pos[11][0], pos[11][1], 11), 11);
    EXPECT_EQ(VORONOI_addPoint(&copy.map, pos[11][0], pos[11][1], 11), 11);
    ASSERT_EQ(VORONOI_finish(&direct.map), 1);
    ASSERT_EQ(VORONOI_finish(&copy.map), 1);
    checkDiagram(copy.map);
    ASSERT_EQ(copy.map.vertexCount, direct.map.vertexCount);
    ASSERT_EQ(copy.map.edgeCount, direct.map.edgeCount);
    for (int v = 0; v < direct.map.vertexCount; v++) {
        // Compared for exact equality: copying must not change how the later insertion is
        // calculated, not even by one fixed-point step.
        EXPECT_EQ(copy.map.vertices[v].fx, direct.map.vertices[v].fx);
        EXPECT_EQ(copy.map.vertices[v].fz, direct.map.vertices[v].fz);
    }
    for (int s = 0; s < 12; s++) {
        std::vector<int> a = ring(direct.map, s), b = ring(copy.map, s);
        ASSERT_EQ(a.size(), b.size()) << s;
        for (size_t i = 0; i < a.size(); i++) {
            const VoronoiEdge &x = direct.map.edges[a[i]], &y = copy.map.edges[b[i]];
            EXPECT_EQ(x.start, y.start);
            EXPECT_EQ(x.end, y.end);
            // Twins are compared by the site behind them instead of by edge index, with -1 for a
            // border edge.
            int nx = x.twin == VORONOI_NONE ? -1 : direct.map.edges[x.twin].site;
            int ny = y.twin == VORONOI_NONE ? -1 : copy.map.edges[y.twin].site;
            EXPECT_EQ(nx, ny);
        }
    }
    // The team map itself is untouched and still finishes.
    ASSERT_EQ(VORONOI_finish(&teamMap.map), 1);
    EXPECT_EQ(checkDiagram(teamMap.map), 11);

    // A smaller destination is refused.
    Diagram small = team();
    EXPECT_EQ(VORONOI_copy(&direct.map, &small.map), 0);
    EXPECT_EQ(small.map.state, VORONOI_EMPTY);
}

TEST(Voronoi, FullArraysFailTheMap)
{
    // Site slots: a team map holds 11 players.
    Diagram d = team();
    VORONOI_begin(&d.map, W, L);
    for (int i = 0; i < 11; i++)
        ASSERT_EQ(VORONOI_addPoint(&d.map, -1500 + i * 300, (i % 3) * 400, i), i);
    // The failed insertion empties the whole map, not just the new site, so the eleven earlier
    // sites cannot be finished either.
    EXPECT_EQ(VORONOI_addPoint(&d.map, 0, -2000, 11), VORONOI_NONE);
    EXPECT_EQ(d.map.state, VORONOI_EMPTY);
    EXPECT_EQ(VORONOI_finish(&d.map), 0);

    // Too few vertices or edges for the cells.
    Rng rng{7};
    for (auto caps : {std::pair<int, int>{20, 125}, std::pair<int, int>{110, 16}}) {
        Diagram t(caps.first, caps.second, VORONOI_TEAM_SITES);
        ASSERT_EQ(VORONOI_begin(&t.map, W, L), 1);
        int result = 0;
        // Running out may show during an insertion or only in finish, so the loop stops at the
        // first refusal and finish is tried only if all sites went in. Both ways must end in the
        // empty state.
        for (int i = 0; i < 11 && result != VORONOI_NONE; i++)
            result = VORONOI_addPoint(&t.map, rng.range(-1700, 1700), rng.range(-2700, 2700), i);
        if (result != VORONOI_NONE) {
            EXPECT_EQ(VORONOI_finish(&t.map), 0);
        }
        EXPECT_EQ(t.map.state, VORONOI_EMPTY);
        EXPECT_EQ(VORONOI_addPoint(&t.map, 0, 0, 0), VORONOI_NONE);
    }

    // A map without room for the far sites cannot be begun.
    Diagram tiny(3, 5, 3);
    EXPECT_EQ(VORONOI_begin(&tiny.map, W, L), 0);
    EXPECT_EQ(tiny.map.state, VORONOI_EMPTY);
    Diagram wide = team();
    EXPECT_EQ(VORONOI_begin(&wide.map, 6554, L), 0);
}

// Rings that never close (a broken map) stop every walk at its limit and
// fail the map instead of looping or reporting it ready.
TEST(Voronoi, WalksStopAtTheirLimits)
{
    // Each phase damages a new map, since the first failure leaves its map empty and closed to
    // insertion.
    for (int phase = 0; phase < 2; phase++) {
        Diagram d = team();
        VORONOI_begin(&d.map, W, L);
        VORONOI_addPoint(&d.map, -400, 0, 0);
        VORONOI_addPoint(&d.map, 400, 0, 1);
        int first = d.map.sites[0].edge;
        int second = d.map.edges[first].next;
        d.map.edges[second].next = (uint8_t)second; // a loop that misses the first edge
        if (phase == 0) {
            EXPECT_EQ(VORONOI_finish(&d.map), 0) << "clipping stopped early";
        } else {
            // The new site is about 141 units from site 0 and 707 from site 1, so it falls in the
            // cell whose ring was damaged.
            EXPECT_EQ(VORONOI_addPoint(&d.map, -300, 100, 2), VORONOI_NONE) << "carving stopped early";
        }
        EXPECT_EQ(d.map.state, VORONOI_EMPTY);
    }
}

TEST(Voronoi, SideTestCountsPointsWithinATenthAsOnTheLine)
{
    VoronoiLine line{FIXED_ONE, 0, 10 << 16}; // x = 10
    EXPECT_EQ(VORONOI_side(&line, 10 << 16, 0), 0);
    // 6000 / 65536 is about 0.092 and still counts as on the line; 7000 / 65536 is about 0.107 and
    // does not. The sign of the result gives the side.
    EXPECT_EQ(VORONOI_side(&line, (10 << 16) + 6000, 0), 0);
    EXPECT_EQ(VORONOI_side(&line, (10 << 16) + 7000, 0), 1);
    EXPECT_EQ(VORONOI_side(&line, (10 << 16) - 7000, 5 << 16), -1);
    // The shift is done on 4 and the result negated, because shifting a negative number left is
    // undefined before C++20.
    VoronoiLine l1{FIXED_ONE, 0, 3 << 16}, l2{0, FIXED_ONE, -(4 << 16)};
    Fixed x, z;
    ASSERT_EQ(VORONOI_intersect(&l1, &l2, &x, &z), 1);
    EXPECT_EQ(x, 3 << 16);
    EXPECT_EQ(z, -(4 << 16));
    // A line crossed with itself has no single intersection, which is reported as 0.
    EXPECT_EQ(VORONOI_intersect(&l1, &l1, &x, &z), 0);
}

} // namespace
