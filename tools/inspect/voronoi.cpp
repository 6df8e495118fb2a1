// voronoi: builds the Voronoi cells of a set of positions on the pitch, the
// way the match does, and prints every cell as text.
#include "match/voronoi.h"
#include "tools/common/toolargs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: voronoi --sites \"X,Z X,Z ...\" [--width W] [--length L] [--all]\n"
                 "\n"
                 "Inserts the positions (world units, 48 to the yard; x across, z along the pitch)\n"
                 "one by one into a diagram of the pitch box and prints, for every site, its cell\n"
                 "clockwise (vertices as x,z) and the site across each edge ('-' for the pitch border).\n"
                 "  --width W    box width  (default 3570)\n"
                 "  --length L   box length (default 5512)\n"
                 "  --all        use the capacities of the all-players diagram (up to 22 sites) even for\n"
                 "               11 sites or fewer (more than 11 always use them)\n");
}

// The state is used as an index, so the names have to stay in the order of the state values 0 to
// 3. Other values give "?".
const char *stateName(int state)
{
    static const char *const names[] = {"begun", "building", "ready", "empty"};
    return state >= 0 && state < 4 ? names[state] : "?";
}

// Reads pairs separated by spaces or semicolons: "100,200 -5,7" gives two sites. It stops with
// false at the first malformed or out-of-range pair; text without a pair is valid and gives no
// sites.
bool parseSites(const std::string &text, std::vector<std::pair<int, int>> &out)
{
    size_t p = 0;
    while (p < text.size()) {
        while (p < text.size() && (text[p] == ' ' || text[p] == ';'))
            p++;
        if (p >= text.size())
            break;
        char *end = nullptr;
        long x = std::strtol(text.c_str() + p, &end, 10);
        if (end == text.c_str() + p || *end != ',')
            return false;
        const char *zs = end + 1;
        long z = std::strtol(zs, &end, 10);
        // The pair must be followed by a separator or the end of the text, so "1,2,3" is refused
        // at its second comma.
        if (end == zs || (*end && *end != ' ' && *end != ';'))
            return false;
        // Both coordinates have to fit in a signed 16-bit number: 32767 passes and 32768 does not.
        if (x < -32768 || x > 32767 || z < -32768 || z > 32767)
            return false;
        out.push_back({(int)x, (int)z});
        p = (size_t)(end - text.c_str());
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    std::string sitesText;
    bool haveSites = false, all = false;
    int width = 3570, length = 5512;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        // The loop index is handed over so that the helper can step past the value; the loop would
        // otherwise take the value for the next option.
        auto value = [&]() -> const char * { return TOOL_optionValue(argc, argv, i, "voronoi", usage); };
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--sites") {
            sitesText = value();
            haveSites = true;
        } else if (a == "--width") {
            width = std::atoi(value());
        } else if (a == "--length") {
            length = std::atoi(value());
        } else if (a == "--all") {
            all = true;
        } else {
            usage(stderr);
            return 2;
        }
    }
    std::vector<std::pair<int, int>> sites;
    if (!haveSites || !parseSites(sitesText, sites)) {
        std::fprintf(stderr, "voronoi: --sites wants positions as \"X,Z X,Z ...\"\n");
        return 2;
    }
    if (sites.size() > 22) {
        std::fprintf(stderr, "voronoi: at most 22 sites\n");
        return 2;
    }
    if (sites.size() > 11)
        all = true;
    // This also catches a side that was not a number, since atoi turns it into 0.
    if (width < 1 || width >= VORONOI_MAX_SIDE || length < 1 || length >= VORONOI_MAX_SIDE) {
        std::fprintf(stderr, "voronoi: the box sides must be 1..%d\n", VORONOI_MAX_SIDE - 1);
        return 2;
    }

    int nv = all ? VORONOI_ALL_VERTICES : VORONOI_TEAM_VERTICES;
    int ne = all ? VORONOI_ALL_EDGES : VORONOI_TEAM_EDGES;
    int ns = all ? VORONOI_ALL_SITES : VORONOI_TEAM_SITES;
    // These vectors own the storage that the map only points to. They must outlive it and must not
    // be resized while it is in use.
    std::vector<VoronoiVertex> vertices(nv);
    std::vector<VoronoiEdge> edges(ne);
    std::vector<VoronoiSite> siteRecords(ns);
    RegionMap map{};
    map.vertices = vertices.data();
    // The capacities are stored in 8 bits, so none of them may exceed 255.
    map.vertexCapacity = (uint8_t)nv;
    map.edges = edges.data();
    map.edgeCapacity = (uint8_t)ne;
    map.sites = siteRecords.data();
    map.siteCapacity = (uint8_t)ns;

    VORONOI_begin(&map, width, length);
    std::vector<int> index;
    // Keeps the site number returned for each input position, as the printing below looks sites up
    // by that number and not by input order.
    for (size_t i = 0; i < sites.size(); i++)
        index.push_back(VORONOI_addPoint(&map, sites[i].first, sites[i].second, (int32_t)i));
    VORONOI_finish(&map);

    std::printf("box %d x %d, %zu site(s), state %s, %d vertices, %d edges used\n", width, length,
                sites.size(), stateName(map.state), map.vertexCount, map.edgeCount);
    for (size_t i = 0; i < sites.size(); i++) {
        std::printf("site %zu at %d,%d: ", i, sites[i].first, sites[i].second);
        int s = index[i];
        if (s == VORONOI_NONE) {
            std::printf("failed\n");
            continue;
        }
        // A site has no cell to walk when the diagram is not ready, when its number lies beyond
        // the sites in use or when it has no first edge.
        if (map.state != VORONOI_READY || s >= map.siteCount || map.sites[s].edge == VORONOI_NONE) {
            std::printf("no cell\n");
            continue;
        }
        int first = map.sites[s].edge, e = first, steps = 0;
        std::string ring, across;
        // Follows the next links around the cell until the first edge returns. A missing link or
        // VORONOI_RING_LIMIT also ends the walk, so a ring that does not close cannot loop
        // forever. Entry k of the second list belongs to the edge that starts at vertex k.
        do {
            const VoronoiEdge &edge = map.edges[e];
            const VoronoiVertex &v = map.vertices[edge.start];
            char buf[64];
            std::snprintf(buf, sizeof buf, "%s(%d,%d)", ring.empty() ? "" : " ", v.x, v.z);
            ring += buf;
            // An edge without a twin has no neighbouring site and lies on the pitch border.
            if (edge.twin == VORONOI_NONE)
                std::snprintf(buf, sizeof buf, "%s-", across.empty() ? "" : " ");
            else
                std::snprintf(buf, sizeof buf, "%s%d", across.empty() ? "" : " ", map.edges[edge.twin].site);
            across += buf;
            e = edge.next;
        } while (e != first && e != VORONOI_NONE && ++steps < VORONOI_RING_LIMIT);
        std::printf("cell %s; across %s\n", ring.c_str(), across.c_str());
    }
    // The exit status depends on the diagram alone; a single site that failed or has no cell does
    // not change it.
    return map.state == VORONOI_READY ? 0 : 1;
}
