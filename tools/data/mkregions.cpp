// mkregions: writes the AI region files from their text sources, and shows
// what a written file holds.
//
//   mkregions scenario IN.txt OUT.bin   region maps  → scenario.bin
//   mkregions runs IN.txt OUT.run       run records  → default.run
//   mkregions show FILE                 loads a written file and prints it
//
// Scenario source: "map" starts a map; "region X,Z X,Z X,Z ..." adds a
// region with those corners (either winding); "table1 N N ..." and
// "table2 N N ..." append to the map's two kept tables (zeros otherwise).
// Corners shared by regions become one vertex, a corner lying on another
// region's side splits that side, and sides shared by two regions become
// twin edges.
//
// Run source: "run H0 H1 ... H18" starts a run with its 19 head words (H11
// and H12, the waypoint and point counts, are counted from the lines
// below); "waypoint A B C D" and "point A B C D" add to it. '#' starts a
// comment.
#include "match/aimap.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Converts text descriptions of regions and runs into binary files, and prints such files back.
// readLines cuts a source into numbered word lists, makeScenario or makeRuns gathers them into
// records, and the AIMAP encoder is called twice, first for the size and then for the bytes,
// before writeFile puts them in place. For regions, buildMap stands in between and turns loose
// corner lists into a linked graph of vertices, edges and sites. show goes the other way, through
// the AIMAP parsers and their global tables. Bad input at any stage is thrown as a Failure, which
// main turns into a message and exit code 1.
void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: mkregions scenario IN.txt OUT.bin\n"
                 "       mkregions runs IN.txt OUT.run\n"
                 "       mkregions show FILE\n"
                 "\n"
                 "Writes the AI region maps (\"scenario.bin\") or the run table (\"default.run\") from\n"
                 "their text sources, or loads a written file the way the game does and prints it.\n"
                 "See the comments of datasrc/regions/*.txt for the source formats.\n");
}

struct Failure {
    std::string text;
};

// The line is the 1-based number kept by readLines, so the text reads like "in.txt:7: unknown word
// 'foo'". It does not return, so callers need no else branch after it.
[[noreturn]] void fail(const std::string &where, int line, const std::string &what)
{
    throw Failure{where + ":" + std::to_string(line) + ": " + what};
}

// Lines with no words left after the comment is cut are dropped, so callers may read w[0] without
// a check. They still advance n, which keeps the stored numbers equal to those an editor shows.
std::vector<std::pair<int, std::vector<std::string>>> readLines(const std::string &path)
{
    std::ifstream in(path);
    if (!in)
        throw Failure{path + ": cannot be read"};
    std::vector<std::pair<int, std::vector<std::string>>> out;
    std::string line;
    for (int n = 1; std::getline(in, line); n++) {
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string s; words >> s;)
            w.push_back(s);
        if (!w.empty())
            out.push_back({n, w});
    }
    return out;
}

// Both bounds are inclusive. A leftover character fails the parse, so "12a" is refused rather than
// read as 12, and an empty text needs its own test because strtol would give 0 for it. A number
// too big for long comes back as the limit of long, which the 16-bit ranges used for corners and
// tables reject.
long number(const std::string &text, const std::string &where, int line, long lo, long hi)
{
    char *end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || v < lo || v > hi)
        fail(where, line, "'" + text + "' is not a whole number in " + std::to_string(lo) + ".." + std::to_string(hi));
    return v;
}

// The bytes go to a temporary name beside the target and are renamed only once complete, so a
// failed write leaves an earlier output file as it was. The temporary file is removed on failure.
bool writeFile(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::string temp = path + ".tmp";
    FILE *f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the condition so that it runs even after a short write. Its result
    // counts because buffered bytes may reach the disk only here.
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

// ---- scenario ----

struct SourceMap {
    // Corners stay in source order and winding here; buildMap needs these original lists again for
    // the region centres.
    std::vector<std::vector<WorldPos>> regions;
    std::vector<int16_t> table1, table2;
};

// The map member points into the three vectors beside it. Copying a BuiltMap or resizing those
// vectors after buildMap would leave the pointers aimed at the wrong storage, so it has to stay
// put until encoding is done.
struct BuiltMap {
    std::vector<VoronoiVertex> vertices;
    std::vector<VoronoiEdge> edges;
    std::vector<VoronoiSite> sites;
    RegionMap map{};
    AIMapTables tables{};
};

// Twice the signed area of the triangle o, a, b; zero means the three points lie on one line.
// Coordinate differences can reach 65535, whose square does not fit in 32 bits, hence the 64-bit
// products.
int64_t cross(const WorldPos &o, const WorldPos &a, const WorldPos &b)
{
    return (int64_t)(a.x - o.x) * (b.z - o.z) - (int64_t)(a.z - o.z) * (b.x - o.x);
}

void buildMap(const SourceMap &src, BuiltMap &out, const std::string &where)
{
    // All corners of all regions are numbered before any ring is built, since a side may be split
    // by a corner of a later region. emplace fails on a repeated position, so a shared corner
    // keeps its first index and the index always equals its place in points.
    std::map<std::pair<int, int>, int> vertexOf;
    std::vector<WorldPos> points;
    for (const auto &r : src.regions)
        for (const WorldPos &p : r)
            if (vertexOf.emplace(std::make_pair(p.x, p.z), (int)points.size()).second)
                points.push_back(p);

    // Rings, clockwise, with every corner that lies on a side inserted.
    std::vector<std::vector<int>> rings;
    for (size_t ri = 0; ri < src.regions.size(); ri++) {
        std::vector<WorldPos> poly = src.regions[ri];
        // Twice the signed area, whose sign gives the winding. For 0,0 10,0 10,10 the terms are 0,
        // 100 and 0, so the sum is positive and the list is reversed. With one winding throughout,
        // two neighbours run their shared side in opposite directions, which the twin search
        // relies on.
        int64_t area = 0;
        for (size_t i = 0; i < poly.size(); i++) {
            const WorldPos &a = poly[i], &b = poly[(i + 1) % poly.size()];
            area += (int64_t)a.x * b.z - (int64_t)b.x * a.z;
        }
        if (area == 0)
            throw Failure{where + ": region " + std::to_string(ri) + " has no area"};
        if (area > 0)
            std::reverse(poly.begin(), poly.end());
        std::vector<int> ring;
        for (size_t i = 0; i < poly.size(); i++) {
            const WorldPos &a = poly[i], &b = poly[(i + 1) % poly.size()];
            ring.push_back(vertexOf[{a.x, a.z}]);
            std::vector<std::pair<double, int>> on;
            // Every vertex of the map is tried, not just this region's. If one region has the side
            // 0,0 to 10,0 and its neighbours meet at 4,0, the long side must become two edges, or
            // neither half would find a twin.
            for (size_t v = 0; v < points.size(); v++) {
                const WorldPos &p = points[v];
                if (cross(a, b, p) != 0)
                    continue;
                int64_t dot = (int64_t)(p.x - a.x) * (b.x - a.x) + (int64_t)(p.z - a.z) * (b.z - a.z);
                int64_t len = (int64_t)(b.x - a.x) * (b.x - a.x) + (int64_t)(b.z - a.z) * (b.z - a.z);
                // The strict bounds leave out the side's own ends. For the side 0,0 to 10,0 and
                // the point 4,0, dot is 40 and len is 100, giving the fraction 0.4; sorting by it
                // puts several inserted corners in walking order.
                if (dot > 0 && dot < len)
                    on.push_back({(double)dot / (double)len, (int)v});
            }
            std::sort(on.begin(), on.end());
            for (auto &o : on)
                ring.push_back(o.second);
        }
        rings.push_back(ring);
    }
    size_t edgeTotal = 0;
    for (auto &r : rings)
        edgeTotal += r.size();
    // This must precede the filling below, where indices and counts are narrowed to uint8_t. The
    // edge total includes the pieces made by split sides, so it can exceed the number of corners
    // in the source.
    if (points.size() > 254 || edgeTotal > 254 || rings.size() > 254)
        throw Failure{where + ": a map holds at most 254 vertices, edges and regions"};

    out.vertices.resize(points.size());
    out.edges.resize(edgeTotal);
    out.sites.resize(rings.size());
    std::map<std::pair<int, int>, int> edgeOf;
    int e = 0;
    for (size_t ri = 0; ri < rings.size(); ri++) {
        const std::vector<int> &ring = rings[ri];
        int first = e;
        int64_t sx = 0, sz = 0;
        // The site is placed at the mean of the source corners; corners inserted on sides are left
        // out so that they do not pull it. Division drops the fraction towards zero: corners 0,0
        // 10,0 5,10 give 5,3.
        for (const WorldPos &p : src.regions[ri]) {
            sx += p.x;
            sz += p.z;
        }
        VoronoiSite &s = out.sites[ri];
        s = VoronoiSite{};
        s.edge = (uint8_t)first;
        s.x = (int16_t)(sx / (int64_t)src.regions[ri].size());
        s.z = (int16_t)(sz / (int64_t)src.regions[ri].size());
        s.flag = 1;
        s.owner = -1;
        s.nearest = s.mark = VORONOI_NONE;
        for (size_t i = 0; i < ring.size(); i++, e++) {
            VoronoiEdge &edge = out.edges[e];
            edge = VoronoiEdge{};
            edge.start = (uint8_t)ring[i];
            edge.end = (uint8_t)ring[(i + 1) % ring.size()];
            edge.site = (uint8_t)ri;
            // A region's edges are consecutive, so next and prev wrap inside its own block. With
            // first = 4 and four corners, edge 7 has next 4 and prev 6, while edge 4 has prev 7.
            edge.next = (uint8_t)(first + (int)((i + 1) % ring.size()));
            edge.prev = (uint8_t)(first + (int)((i + ring.size() - 1) % ring.size()));
            edge.twin = VORONOI_NONE;
            edge.index = (uint8_t)e;
            edge.freeNext = edge.freePrev = VORONOI_NONE;
            AIMAP_lineThrough(&points[edge.start], &points[edge.end], &edge.line);
            // The key is the directed pair of vertices. Since all rings turn the same way, a
            // second edge with the same start and end means both regions lie on the same side of
            // it.
            if (!edgeOf.emplace(std::make_pair(edge.start, edge.end), e).second)
                throw Failure{where + ": regions overlap (a side runs the same way twice)"};
        }
    }
    // Looks up the same side run backwards: edge 2 to 5 pairs with 5 to 2. Both directions are
    // visited, so each twin gets its own link, and a side with no partner keeps VORONOI_NONE.
    for (auto &[key, index] : edgeOf) {
        auto t = edgeOf.find({key.second, key.first});
        if (t != edgeOf.end())
            out.edges[index].twin = (uint8_t)t->second;
    }
    for (size_t v = 0; v < points.size(); v++) {
        VoronoiVertex &vx = out.vertices[v];
        vx = VoronoiVertex{};
        vx.x = (int16_t)points[v].x;
        vx.z = (int16_t)points[v].z;
        // The whole coordinate goes into the upper 16 bits. The shift is done unsigned because a
        // left shift of a negative value is not defined in older C++ standards; -2 becomes
        // -131072.
        vx.fx = (Fixed)((uint32_t)vx.x << 16);
        vx.fz = (Fixed)((uint32_t)vx.z << 16);
        vx.index = (uint8_t)v;
        vx.edge = VORONOI_NONE;
    }
    // Each vertex keeps the lowest-numbered edge that leaves it. None stays without one, because
    // every vertex came from a region corner and every corner starts an edge.
    for (const VoronoiEdge &edge : out.edges)
        if (out.vertices[edge.start].edge == VORONOI_NONE)
            out.vertices[edge.start].edge = edge.index;

    RegionMap &m = out.map;
    m.vertices = out.vertices.data();
    m.edges = out.edges.data();
    m.sites = out.sites.data();
    m.vertexCount = m.vertexCapacity = (uint8_t)out.vertices.size();
    m.edgeCount = m.edgeCapacity = (uint8_t)out.edges.size();
    m.siteCount = m.siteCapacity = (uint8_t)out.sites.size();
    m.state = VORONOI_READY;
    for (size_t i = 0; i < src.table1.size() && i < AIMAP_TABLE1_ENTRIES; i++)
        out.tables.table1[i] = src.table1[i];
    for (size_t i = 0; i < src.table2.size() && i < AIMAP_TABLE2_ENTRIES; i++)
        out.tables.table2[i] = src.table2[i];
}

int makeScenario(const std::string &in, const std::string &outPath)
{
    std::vector<SourceMap> maps;
    for (auto &[line, w] : readLines(in)) {
        if (w[0] == "map") {
            if (maps.size() == AIMAP_MAX_SCENARIOS)
                fail(in, line, "at most 10 maps");
            maps.emplace_back();
        } else if (maps.empty()) {
            fail(in, line, "'" + w[0] + "' before the first 'map'");
        } else if (w[0] == "region") {
            if (w.size() < 4)
                fail(in, line, "a region needs at least three corners");
            std::vector<WorldPos> poly;
            for (size_t i = 1; i < w.size(); i++) {
                size_t comma = w[i].find(',');
                if (comma == std::string::npos)
                    fail(in, line, "a corner is written X,Z");
                // Only the first comma splits the word, so "3,4,5" fails in number on the rest
                // "4,5". The range matches the 16-bit vertex fields filled later.
                WorldPos p{};
                p.x = (int32_t)number(w[i].substr(0, comma), in, line, -32768, 32767);
                p.z = (int32_t)number(w[i].substr(comma + 1), in, line, -32768, 32767);
                poly.push_back(p);
            }
            maps.back().regions.push_back(poly);
        } else if (w[0] == "table1" || w[0] == "table2") {
            auto &t = w[0] == "table1" ? maps.back().table1 : maps.back().table2;
            size_t limit = w[0] == "table1" ? AIMAP_TABLE1_ENTRIES : AIMAP_TABLE2_ENTRIES;
            for (size_t i = 1; i < w.size(); i++)
                t.push_back((int16_t)number(w[i], in, line, -32768, 32767));
            // Checked on the running total, because a table may be continued over several lines of
            // the same map.
            if (t.size() > limit)
                fail(in, line, w[0] + " holds at most " + std::to_string(limit) + " numbers");
        } else {
            fail(in, line, "unknown word '" + w[0] + "'");
        }
    }
    // Sized once and kept until the end of the function: the RegionMap copies in regionMaps still
    // point into the vectors held here, and both encoder calls read through them.
    std::vector<BuiltMap> built(maps.size());
    std::vector<RegionMap> regionMaps;
    std::vector<AIMapTables> tables(maps.size());
    for (size_t i = 0; i < maps.size(); i++) {
        buildMap(maps[i], built[i], in + " map " + std::to_string(i));
        regionMaps.push_back(built[i].map);
        tables[i] = built[i].tables;
    }
    // With no buffer this call gives only the size, negative when the maps cannot be encoded. The
    // second call must get the same maps and tables for that size to fit.
    int size = AIMAP_encodeScenarios(regionMaps.data(), tables.data(), (int)maps.size(), nullptr, 0);
    if (size < 0)
        throw Failure{in + ": the maps cannot be written"};
    std::vector<uint8_t> bytes(size);
    AIMAP_encodeScenarios(regionMaps.data(), tables.data(), (int)maps.size(), bytes.data(), size);
    if (!writeFile(outPath, bytes))
        throw Failure{outPath + ": cannot be written"};
    std::printf("%s: %zu map(s), %d bytes\n", outPath.c_str(), maps.size(), size);
    return 0;
}

// ---- runs ----

int makeRuns(const std::string &in, const std::string &outPath)
{
    std::vector<AIMapRun> runs;
    std::vector<AIMapPoint> pool;
    for (auto &[line, w] : readLines(in)) {
        if (w[0] == "run") {
            if (runs.size() == AIMAP_MAX_RUNS)
                fail(in, line, "at most 10 runs");
            if (w.size() != 1 + AIMAP_RUN_HEAD_WORDS)
                fail(in, line, "a run has 19 head words");
            int32_t h[AIMAP_RUN_HEAD_WORDS];
            for (int k = 0; k < AIMAP_RUN_HEAD_WORDS; k++)
                h[k] = (int32_t)number(w[1 + k], in, line, INT32_MIN, INT32_MAX);
            // The head words land in a different order from the source: h6..h10 go to words 0..4,
            // h1..h4 to 5..8 and h15..h18 to 9..12. h11 and h12 must be present but are not used,
            // as words 15 and 13 start at zero and count the lines that follow.
            AIMapRun r{};
            for (int k = 0; k < 5; k++)
                r.words[k] = h[6 + k];
            for (int k = 0; k < 4; k++) {
                r.words[5 + k] = h[1 + k];
                r.words[9 + k] = h[15 + k];
            }
            // The run's first entry in the shared pool. Points are added only to the latest run,
            // so each run's points are contiguous: if run 0 has three, run 1 starts at entry 3.
            r.words[14] = (int32_t)pool.size();
            r.words[36] = h[14];
            r.words[37] = h[13];
            r.words[38] = h[5];
            r.words[39] = h[0];
            runs.push_back(r);
        } else if (runs.empty()) {
            fail(in, line, "'" + w[0] + "' before the first 'run'");
        } else if (w[0] == "waypoint" || w[0] == "point") {
            if (w.size() != 5)
                fail(in, line, w[0] + " has four numbers");
            int32_t v[4];
            for (int k = 0; k < 4; k++)
                v[k] = (int32_t)number(w[1 + k], in, line, INT32_MIN, INT32_MAX);
            AIMapRun &r = runs.back();
            if (w[0] == "waypoint") {
                // Tested before the copy, since waypoints sit four words apart from word 16. The
                // third goes to words 24..27 and the fifth ends at word 35, just before the head
                // words stored from 36 on.
                if (r.words[15] == AIMAP_MAX_WAYPOINTS)
                    fail(in, line, "a run has at most 5 waypoints");
                std::memcpy(&r.words[16 + 4 * r.words[15]], v, sizeof v);
                r.words[15]++;
            } else {
                if (pool.size() == AIMAP_MAX_RUN_POINTS)
                    fail(in, line, "at most 100 points in all runs");
                pool.push_back(AIMapPoint{{v[0], v[1], v[2], v[3]}});
                r.words[13]++;
            }
        } else {
            fail(in, line, "unknown word '" + w[0] + "'");
        }
    }
    int size = AIMAP_encodeRuns(runs.data(), (int)runs.size(), pool.data(), (int)pool.size(), nullptr, 0);
    if (size < 0)
        throw Failure{in + ": the runs cannot be written"};
    std::vector<uint8_t> bytes(size);
    AIMAP_encodeRuns(runs.data(), (int)runs.size(), pool.data(), (int)pool.size(), bytes.data(), size);
    if (!writeFile(outPath, bytes))
        throw Failure{outPath + ": cannot be written"};
    std::printf("%s: %zu run(s), %zu point(s), %d bytes\n", outPath.c_str(), runs.size(), pool.size(), size);
    return 0;
}

// ---- show ----

int show(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Failure{path + ": cannot be read"};
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int size = (int)std::min<size_t>(bytes.size(), INT32_MAX);
    // The kind of file is chosen by its name alone, with case mattering; whatever does not end in
    // ".run" is parsed as region maps.
    bool runs = path.size() >= 4 && path.compare(path.size() - 4, 4, ".run") == 0;
    if (runs) {
        AIMAP_resetRunPoints();
        int count = 0;
        if (!AIMAP_parseRuns(AIMAP_runs, &count, bytes.data(), size))
            throw Failure{path + ": not a usable run file"};
        std::printf("%s: %d run(s), %d point(s)\n", path.c_str(), count, AIMAP_runPointsUsed);
        for (int i = 0; i < count; i++)
            std::printf("  run %d: %d waypoint(s), %d point(s) from pool entry %d\n", i, AIMAP_runs[i].words[15],
                        AIMAP_runs[i].words[13], AIMAP_runs[i].words[14]);
        return 0;
    }
    if (!AIMAP_parseScenarios(bytes.data(), size))
        throw Failure{path + ": not a usable region-map file"};
    std::printf("%s: %d map(s)\n", path.c_str(), AIMAP_scenarioCount);
    for (int i = 0; i < AIMAP_scenarioCount; i++) {
        const RegionMap &m = AIMAP_scenario[i];
        std::printf("map %d: %d region(s), %d vertices, %d edges\n", i, m.siteCount, m.vertexCount, m.edgeCount);
        for (int r = 0; r < m.siteCount; r++) {
            std::printf("  region %d at %d,%d:", r, m.sites[r].x, m.sites[r].z);
            EdgeWalk walk;
            // Printing just each edge's start is enough, as in a ring the end of one edge is the
            // start of the next. Corners inserted on a side show up here too, so a region can list
            // more corners than its source line.
            for (int e = AIMAP_beginEdgeWalk(&walk, &m, r); e != VORONOI_NONE; e = AIMAP_nextEdge(&walk))
                std::printf(" %d,%d", m.vertices[m.edges[e].start].x, m.vertices[m.edges[e].start].z);
            std::printf("\n");
        }
    }
    // Released only after the loop, because m refers straight into the global table.
    AIMAP_freeScenarios();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    // Asking for help prints to stdout and succeeds; giving no arguments prints the same text to
    // stderr and returns 2. An unknown command or a wrong argument count falls past the try block
    // to that same result.
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        usage(args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    try {
        if (args[0] == "scenario" && args.size() == 3)
            return makeScenario(args[1], args[2]);
        if (args[0] == "runs" && args.size() == 3)
            return makeRuns(args[1], args[2]);
        if (args[0] == "show" && args.size() == 2)
            return show(args[1]);
    } catch (const Failure &f) {
        std::fprintf(stderr, "mkregions: %s\n", f.text.c_str());
        return 1;
    }
    usage(stderr);
    return 2;
}
