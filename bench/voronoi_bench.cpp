// Space-control diagrams: one team diagram of 11 players, and the
// all-players path (copy of a team diagram, then the other 11 inserted).
#include "match/voronoi.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Times the building of space-control diagrams for 11 players and for 22. A Diagram owns the
// arrays and lends them to its RegionMap, which holds plain pointers and capacities. Players come
// from a fixed seed, so every run inserts the same points. A diagram is built by a begin or a
// copy, then its points, then a finish.
struct Diagram {
    std::vector<VoronoiVertex> vertices;
    std::vector<VoronoiEdge> edges;
    std::vector<VoronoiSite> sites;
    RegionMap map{};
    Diagram(int nv, int ne, int ns) : vertices(nv), edges(ne), sites(ns)
    {
        // The arrays must not be resized after this, and a Diagram must not be copied: the map
        // would still point at the old storage.
        map.vertices = vertices.data();
        map.vertexCapacity = (uint8_t)nv;
        map.edges = edges.data();
        map.edgeCapacity = (uint8_t)ne;
        map.sites = sites.data();
        map.siteCapacity = (uint8_t)ns;
    }
};

std::vector<std::pair<int, int>> players(uint32_t seed)
{
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < 22; i++) {
        seed = seed * 1664525u + 1013904223u;
        // The shift drops the low bits, which repeat soonest in a generator of this kind. x falls
        // in -1700 to 1699, z in -2700 to 2699.
        int x = (int)((seed >> 8) % 3400) - 1700;
        seed = seed * 1664525u + 1013904223u;
        int z = (int)((seed >> 8) % 5400) - 2700;
        out.push_back({x, z});
    }
    return out;
}

void BM_TeamDiagram(benchmark::State &state)
{
    Diagram d(VORONOI_TEAM_VERTICES, VORONOI_TEAM_EDGES, VORONOI_TEAM_SITES);
    auto p = players(1);
    for (auto _ : state) {
        VORONOI_begin(&d.map, 3570, 5512);
        for (int i = 0; i < 11; i++)
            VORONOI_addPoint(&d.map, p[i].first, p[i].second, i);
        benchmark::DoNotOptimize(VORONOI_finish(&d.map));
    }
}
BENCHMARK(BM_TeamDiagram);

void BM_AllPlayersFromTeamCopy(benchmark::State &state)
{
    Diagram team(VORONOI_TEAM_VERTICES, VORONOI_TEAM_EDGES, VORONOI_TEAM_SITES);
    Diagram all(VORONOI_ALL_VERTICES, VORONOI_ALL_EDGES, VORONOI_ALL_SITES);
    auto p = players(2);
    // The team diagram is built once, outside the timing, and copied without a finish, so that
    // more points can go in.
    VORONOI_begin(&team.map, 3570, 5512);
    for (int i = 0; i < 11; i++)
        VORONOI_addPoint(&team.map, p[i].first, p[i].second, i);
    for (auto _ : state) {
        // Each pass starts again from the 11 team sites; the others follow as sites 11 to 21.
        VORONOI_copy(&team.map, &all.map);
        for (int i = 11; i < 22; i++)
            VORONOI_addPoint(&all.map, p[i].first, p[i].second, i);
        benchmark::DoNotOptimize(VORONOI_finish(&all.map));
    }
}
BENCHMARK(BM_AllPlayersFromTeamCopy);

} // namespace
