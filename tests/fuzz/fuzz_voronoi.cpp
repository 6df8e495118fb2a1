// Fuzz target: Voronoi diagrams of any positions. The first four bytes
// choose the box, then every four bytes are a site (x, z as signed 16-bit
// numbers, mostly folded onto the box so that many land inside it, some on
// a coarse grid to get sites on one circle). Every insertion and the finish
// must stay inside the arrays; a diagram that comes out ready is queried
// and copied into a larger map.
#include "match/aimap.h"
#include "match/voronoi.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

struct Diagram {
    std::vector<VoronoiVertex> vertices;
    std::vector<VoronoiEdge> edges;
    std::vector<VoronoiSite> sites;
    RegionMap map{};
    Diagram(int nv, int ne, int ns) : vertices(nv), edges(ne), sites(ns)
    {
        map.vertices = vertices.data();
        map.vertexCapacity = (uint8_t)nv;
        map.edges = edges.data();
        map.edgeCapacity = (uint8_t)ne;
        map.sites = sites.data();
        map.siteCapacity = (uint8_t)ns;
    }
};

int16_t get16(const uint8_t *p) { return (int16_t)(p[0] | p[1] << 8); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    int width = 1 + (uint16_t)(data[0] | data[1] << 8) % 6553;
    int length = 1 + (uint16_t)(data[2] | data[3] << 8) % 6553;
    bool big = data[0] & 1;
    Diagram team(VORONOI_TEAM_VERTICES, VORONOI_TEAM_EDGES, VORONOI_TEAM_SITES);
    Diagram all(VORONOI_ALL_VERTICES, VORONOI_ALL_EDGES, VORONOI_ALL_SITES);
    Diagram &d = big ? all : team;
    VORONOI_begin(&d.map, width, length);
    int copied = 0;
    for (size_t at = 4; at + 4 <= size && at < 4 + 4 * 24; at += 4) {
        int x = get16(data + at), z = get16(data + at + 2);
        switch (data[at] & 3) {
        case 0: break; // as given
        case 1: x %= width / 2 + 1; z %= length / 2 + 1; break;
        default: x = x % 8 * (width / 16 + 1); z = z % 8 * (length / 16 + 1); break;
        }
        int s = VORONOI_addPoint(&d.map, x, z, (int)(at / 4));
        if (s != VORONOI_NONE && (s >= d.map.siteCount || s >= d.map.siteCapacity - 3))
            __builtin_trap();
        if (!big && at == 4 + 4 * 6 && d.map.state <= VORONOI_BUILDING) {
            copied = VORONOI_copy(&team.map, &all.map);
        }
    }
    Diagram &result = copied ? all : d;
    if (copied)
        for (size_t at = 4 + 4 * 7; at + 4 <= size && at < 4 + 4 * 20; at += 4)
            VORONOI_addPoint(&all.map, get16(data + at) % (width / 2 + 1), get16(data + at + 2) % (length / 2 + 1), 0);
    if (VORONOI_finish(&result.map)) {
        for (int s = 0; s < result.map.siteCount; s++) {
            Vec3 p{(float)result.map.sites[s].x, 0.0f, (float)result.map.sites[s].z};
            AIMAP_findRegion(&p, &result.map);
            WorldPos c{result.map.sites[s].x, 0, result.map.sites[s].z}, a{}, b{};
            AIMAP_getCellCircleCrossings(&result.map, s, &c, 100, &a, &b);
        }
    }
    return 0;
}
