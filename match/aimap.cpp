// AI region maps, their files and the region tests.
#include "match/aimap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "cmn/bytes.h"
#include "cmn/config.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "match/actor.h"
#include "match/pitch.h"
#include "match/records.h"
#include "shell/datapath.h"

// These maps get their arrays once, in AIMAP_init, at their largest size; later builds refill the
// same arrays.
RegionMap AIMAP_diagram[AIMAP_DIAGRAMS];
// Shared scratch map: AIMAP_inTackleReach rebuilds it on each call, so its contents describe the
// last pair tested.
RegionMap AIMAP_tacklePolygon;
RegionMap AIMAP_shotTriangle;
// AIMAP_findPassingSpots rebuilds this for each spot it tries; nothing in it outlasts the next
// try.
RegionMap AIMAP_passTriangle;

RegionMap AIMAP_scenario[AIMAP_MAX_SCENARIOS];
AIMapTables AIMAP_scenarioTables[AIMAP_MAX_SCENARIOS];
int AIMAP_scenarioCount;

AIMapRun AIMAP_runs[AIMAP_MAX_RUNS];
int AIMAP_runCount;
// One pool for the points of the runs that are loaded. A run stores the index of its first point
// (word 14) and its number of points (word 13), so AIMAP_resetRunPoints makes the indexes of
// earlier tables stale as soon as another file is parsed.
AIMapPoint AIMAP_runPoints[AIMAP_MAX_RUN_POINTS];
int AIMAP_runPointsUsed;

namespace {

const char SCENARIO_FILE[] = "data\\cmn\\be\\scenario.bin";

// Resetting the whole map also drops the array pointers, so a second purge does not free the same
// memory again, and setPolygon sees a map without arrays and leaves it empty.
void freeArrays(RegionMap *map)
{
    MEM_free(map->vertices);
    MEM_free(map->edges);
    MEM_free(map->sites);
    *map = RegionMap{};
    map->state = VORONOI_EMPTY;
}

// Overwrites the map without freeing it, so the caller must have released old arrays first. When
// one of the three allocations fails, the others are given back and the result is 0.
int allocArrays(RegionMap *map, const char *tag, int vertices, int edges, int sites)
{
    *map = RegionMap{};
    map->state = VORONOI_EMPTY;
    // A count of 0 still allocates one element, so a null pointer below can mean nothing but a
    // failed allocation. The capacities keep the requested counts.
    int nv = vertices > 0 ? vertices : 1, ne = edges > 0 ? edges : 1, ns = sites > 0 ? sites : 1;
    map->vertices = (VoronoiVertex *)MEM_alloc(tag, (int)sizeof(VoronoiVertex) * nv, 0);
    map->edges = (VoronoiEdge *)MEM_alloc(tag, (int)sizeof(VoronoiEdge) * ne, 0);
    map->sites = (VoronoiSite *)MEM_alloc(tag, (int)sizeof(VoronoiSite) * ns, 0);
    if (!map->vertices || !map->edges || !map->sites) {
        freeArrays(map);
        return 0;
    }
    std::memset(map->vertices, 0, sizeof(VoronoiVertex) * nv);
    std::memset(map->edges, 0, sizeof(VoronoiEdge) * ne);
    std::memset(map->sites, 0, sizeof(VoronoiSite) * ns);
    // Capacities, counts and indexes are bytes, which limits a map to 255 entries of a kind, with
    // VORONOI_NONE taken out of the index range.
    map->vertexCapacity = (uint8_t)vertices;
    map->edgeCapacity = (uint8_t)edges;
    map->siteCapacity = (uint8_t)sites;
    return 1;
}

// Makes the map one closed polygon region of n points (ring in the given
// order, twins 255, region 0), ready.
void setPolygon(RegionMap *map, const WorldPos *points, int n)
{
    // A map whose arrays are absent or too small is emptied instead of keeping its previous
    // polygon, so later region tests answer "outside".
    if (!map->vertices || map->vertexCapacity < n || map->edgeCapacity < n || map->siteCapacity < 1) {
        map->state = VORONOI_EMPTY;
        map->siteCount = 0;
        return;
    }
    for (int i = 0; i < n; i++) {
        VoronoiVertex *v = &map->vertices[i];
        // Vertices hold 16 bits, so callers clamp their points to -32768..32767 beforehand; a
        // larger value would wrap to the other side of the pitch.
        v->x = (int16_t)points[i].x;
        v->z = (int16_t)points[i].z;
        // The 16.16 copy is shifted as unsigned because the coordinate can be negative.
        v->fx = (Fixed)((uint32_t)v->x << 16);
        v->fz = (Fixed)((uint32_t)v->z << 16);
        v->edge = (uint8_t)i;
        v->index = (uint8_t)i;
        VoronoiEdge *e = &map->edges[i];
        *e = VoronoiEdge{};
        e->start = (uint8_t)i;
        // The last edge wraps to point 0. With n = 3, edge 2 runs from vertex 2 to vertex 0, its
        // next is 0 and its prev is 1; adding n - 1 instead of subtracting 1 keeps prev from going
        // negative at edge 0.
        e->end = (uint8_t)((i + 1) % n);
        e->site = 0;
        e->next = (uint8_t)((i + 1) % n);
        e->prev = (uint8_t)((i + n - 1) % n);
        e->twin = VORONOI_NONE;
        e->index = (uint8_t)i;
        e->freeNext = e->freePrev = VORONOI_NONE;
        AIMAP_lineThrough(&points[i], &points[(i + 1) % n], &e->line);
    }
    VoronoiSite *s = &map->sites[0];
    *s = VoronoiSite{};
    s->edge = 0;
    s->x = (int16_t)points[0].x;
    s->z = (int16_t)points[0].z;
    s->flag = 1;
    s->owner = -1;
    s->nearest = s->mark = VORONOI_NONE;
    map->vertexCount = (uint8_t)n;
    map->edgeCount = (uint8_t)n;
    map->siteCount = 1;
    map->startSite = 0;
    map->freeFirst = map->freeLast = VORONOI_NONE;
    map->state = VORONOI_READY;
    // Comes last, when the ring, the vertices and the counts are in place.
    VORONOI_setBoxes(map);
}

void makeEmpty(RegionMap *map)
{
    map->state = VORONOI_EMPTY;
    map->siteCount = 0;
}

// Converts toward zero with defined results for inputs the plain cast does not cover: NaN gives 0
// and values out of range stick to the nearest limit. The upper bound 2147483520 is the largest
// float below 2^31. For example, -3.7 gives -3.
inline int32_t truncToInt(float f)
{
    if (!(f == f))
        return 0;
    if (f >= 2147483520.0f)
        return INT32_MAX;
    if (f <= -2147483648.0f)
        return INT32_MIN;
    return (int32_t)f;
}

void reject(const char *function, const char *name, const char *why)
{
    PRINT_print(PRINT_ALERT, "%s - %s rejected: %s\n", function, name, why);
}

// ---- scenario file ----

struct ScenarioCounts {
    int edges, regions, vertices, offset;
};

// Checks a whole scenario file; fills the counts and offsets of its blocks.
const char *checkScenarios(const uint8_t *bytes, int size, ScenarioCounts *blocks, int *count)
{
    // The whole file is checked before a map is allocated, which lets the parser read it without
    // bounds tests. The result is null when the file is good, otherwise the reason for the log;
    // the count is written on success alone.
    if (!bytes || size < AIMAP_SCENARIO_HEADER)
        return "shorter than its header";
    int32_t s = (int32_t)bytes::getLE32(bytes + 7);
    if (s < 0 || s > AIMAP_MAX_SCENARIOS)
        return "scenario count is not 0..10";
    // Offsets and lengths are 64 bits wide, so the sums cannot wrap before they are compared with
    // the size.
    int64_t at = AIMAP_SCENARIO_HEADER;
    for (int i = 0; i < s; i++) {
        // The three count bytes must exist before they are read; the block length can be computed
        // from them only afterwards.
        if (size - at < 3)
            return "a scenario block is cut short";
        const uint8_t *b = bytes + at;
        ScenarioCounts c{b[0], b[1], b[2], (int)at};
        int64_t length = 3 + (int64_t)AIMAP_VERTEX_BYTES * c.vertices + (int64_t)AIMAP_EDGE_BYTES * c.edges +
                         (int64_t)AIMAP_REGION_BYTES * c.regions + AIMAP_TABLE_BYTES;
        if (length > size - at)
            return "a scenario block is larger than the bytes left";
        if (c.edges == 255 || c.regions == 255 || c.vertices == 255)
            return "a count of 255 leaves no index for \"none\"";
        // The records lie in the order vertices, edges, regions, although the count bytes come as
        // edges, regions, vertices.
        const uint8_t *v = b + 3;
        const uint8_t *e = v + AIMAP_VERTEX_BYTES * c.vertices;
        const uint8_t *r = e + AIMAP_EDGE_BYTES * c.edges;
        for (int k = 0; k < c.vertices; k++, v += AIMAP_VERTEX_BYTES) {
            // Links may be VORONOI_NONE, but a vertex's own index may not.
            if (v[4] != VORONOI_NONE && v[4] >= c.edges)
                return "a vertex names an edge beyond the edge count";
            if (v[5] >= c.vertices)
                return "a vertex index beyond the vertex count";
        }
        for (int k = 0; k < c.edges; k++, e += AIMAP_EDGE_BYTES) {
            // Start, end and region of an edge are mandatory. The three links after them (next,
            // prev, twin) may be absent: an edge on the outer border has no twin.
            if (e[0] >= c.vertices || e[1] >= c.vertices)
                return "an edge names a vertex beyond the vertex count";
            if (e[2] >= c.regions)
                return "an edge names a region beyond the region count";
            for (int f = 3; f <= 5; f++)
                if (e[f] != VORONOI_NONE && e[f] >= c.edges)
                    return "an edge names an edge beyond the edge count";
            if (e[20] >= c.edges)
                return "an edge index beyond the edge count";
        }
        for (int k = 0; k < c.regions; k++, r += AIMAP_REGION_BYTES)
            if (r[0] != VORONOI_NONE && r[0] >= c.edges)
                return "a region names an edge beyond the edge count";
        blocks[i] = c;
        at += length;
    }
    *count = s;
    return nullptr;
}

void putVertex(uint8_t *p, const VoronoiVertex *v)
{
    // Clearing first gives the bytes that hold no field a fixed value, so equal maps encode to
    // equal files. The offsets here and in the two functions below must match those in
    // AIMAP_parseScenarios.
    std::memset(p, 0, AIMAP_VERTEX_BYTES);
    bytes::putLE16(p, (uint16_t)v->x);
    bytes::putLE16(p + 2, (uint16_t)v->z);
    p[4] = v->edge;
    p[5] = v->index;
    bytes::putLE32(p + 8, (uint32_t)v->fx);
    bytes::putLE32(p + 12, (uint32_t)v->fz);
}

void putEdge(uint8_t *p, const VoronoiEdge *e)
{
    std::memset(p, 0, AIMAP_EDGE_BYTES);
    p[0] = e->start;
    p[1] = e->end;
    p[2] = e->site;
    p[3] = e->next;
    p[4] = e->prev;
    p[5] = e->twin;
    p[6] = e->flag;
    bytes::putLE32(p + 8, (uint32_t)e->line.a);
    bytes::putLE32(p + 12, (uint32_t)e->line.b);
    bytes::putLE32(p + 16, (uint32_t)e->line.c);
    p[20] = e->index;
}

void putRegion(uint8_t *p, const VoronoiSite *s)
{
    // Owner, nearest and mark are not written; the parser sets them to "none" when it reads a
    // region.
    std::memset(p, 0, AIMAP_REGION_BYTES);
    p[0] = s->edge;
    bytes::putLE16(p + 2, (uint16_t)s->x);
    bytes::putLE16(p + 4, (uint16_t)s->z);
    p[6] = s->flag;
}

// ---- run file ----

const char *checkRuns(const uint8_t *bytes, int size, int poolFree, int *count)
{
    // Works like checkScenarios for a run file, with one more limit: poolFree, the places left in
    // the shared point pool. The points of the whole file are added up, so a file that does not
    // fit is refused before it has used a place.
    if (!bytes || size < AIMAP_RUN_HEADER)
        return "shorter than its header";
    int32_t n = (int32_t)bytes::getLE32(bytes + 6);
    if (n < 0 || n > AIMAP_MAX_RUNS)
        return "run count is not 0..10";
    int64_t at = AIMAP_RUN_HEADER;
    int points = 0;
    for (int i = 0; i < n; i++) {
        if (size - at < AIMAP_RUN_HEAD_WORDS * 4)
            return "a run block is cut short";
        int32_t w = (int32_t)bytes::getLE32(bytes + at + 11 * 4);
        int32_t p = (int32_t)bytes::getLE32(bytes + at + 12 * 4);
        if (w < 0 || w > AIMAP_MAX_WAYPOINTS)
            return "a run has more than 5 waypoints";
        // Compared by subtraction, because points + p could overflow with a huge p from the file.
        if (p < 0 || p > poolFree - points)
            return "more run points than the pool holds";
        points += p;
        // A waypoint and a point take four words each: 2 waypoints and 3 points add (2 + 3) * 16 =
        // 80 bytes to the head.
        int64_t length = AIMAP_RUN_HEAD_WORDS * 4 + (int64_t)(w + p) * 16;
        if (length > size - at)
            return "a run block is larger than the bytes left";
        at += length;
    }
    *count = n;
    return nullptr;
}

} // namespace

void AIMAP_lineThrough(const WorldPos *p, const WorldPos *q, VoronoiLine *out)
{
    // Gives the line as a * x + b * z = c with 16.16 coefficients. The larger of the two
    // differences becomes the divisor, so one coefficient is 1 and the other stays within -1..1.
    // From (4, 0) to (14, 20): dz is larger, a = 1, b = -10 / 20 = -0.5 and c = 4; the second
    // point gives 14 - 10 = 4 as well. Two equal points give the line x = p.x.
    int32_t dx = q->x - p->x, dz = q->z - p->z;
    *out = VoronoiLine{FIXED_ONE, 0, 0};
    if (std::abs(dz) >= std::abs(dx) && dz != 0) {
        out->b = MATH_fixdiv(-dx, dz);
    } else if (dx != 0) {
        out->b = FIXED_ONE;
        out->a = MATH_fixdiv(-dz, dx);
    }
    out->c = (Fixed)(uint32_t)((int64_t)out->a * p->x + (int64_t)out->b * p->z);
}

// ---- maps of the match ----

int AIMAP_init()
{
    struct Spec {
        RegionMap *map;
        int vertices, edges, sites;
    };
    // Capacity for each map: the combined diagrams take the larger set, the tackle polygon has
    // eight corners and the triangles three.
    const Spec specs[] = {
        {&AIMAP_diagram[AIMAP_TEAM0_OUTFIELD], VORONOI_TEAM_VERTICES, VORONOI_TEAM_EDGES, VORONOI_TEAM_SITES},
        {&AIMAP_diagram[AIMAP_TEAM1_OUTFIELD], VORONOI_TEAM_VERTICES, VORONOI_TEAM_EDGES, VORONOI_TEAM_SITES},
        {&AIMAP_diagram[AIMAP_TEAM0], VORONOI_TEAM_VERTICES, VORONOI_TEAM_EDGES, VORONOI_TEAM_SITES},
        {&AIMAP_diagram[AIMAP_TEAM1], VORONOI_TEAM_VERTICES, VORONOI_TEAM_EDGES, VORONOI_TEAM_SITES},
        {&AIMAP_diagram[AIMAP_ALL_OUTFIELD], VORONOI_ALL_VERTICES, VORONOI_ALL_EDGES, VORONOI_ALL_SITES},
        {&AIMAP_diagram[AIMAP_ALL], VORONOI_ALL_VERTICES, VORONOI_ALL_EDGES, VORONOI_ALL_SITES},
        {&AIMAP_tacklePolygon, 8, 8, 1},
        {&AIMAP_shotTriangle, 3, 3, 1},
        {&AIMAP_passTriangle, 3, 3, 1},
    };
    AIMAP_purge(); // a second start-up gives the first arrays back
    int ok = 1;
    for (const Spec &s : specs)
        ok &= allocArrays(s.map, "AI:voronoi", s.vertices, s.edges, s.sites);
    if (!ok) {
        AIMAP_purge();
        return 0;
    }
    for (RegionMap &m : AIMAP_diagram) {
        // Takes the pitch size, so PITCH_geometry must be filled before this runs. The maps are
        // then marked empty, and region queries find nothing until a diagram has been built.
        VORONOI_begin(&m, PITCH_geometry.width, PITCH_geometry.length);
        makeEmpty(&m);
    }
    makeEmpty(&AIMAP_tacklePolygon);
    makeEmpty(&AIMAP_shotTriangle);
    makeEmpty(&AIMAP_passTriangle);
    return 1;
}

void AIMAP_purge()
{
    // Leaves the scenario maps alone; they have their own release in AIMAP_freeScenarios.
    for (RegionMap &m : AIMAP_diagram)
        freeArrays(&m);
    freeArrays(&AIMAP_tacklePolygon);
    freeArrays(&AIMAP_shotTriangle);
    freeArrays(&AIMAP_passTriangle);
}

// ---- scenario maps ----

int AIMAP_parseScenarios(const uint8_t *bytes, int size)
{
    // The old scenarios go first, even if the new file turns out to be bad: a failed parse leaves
    // none rather than a mixture.
    AIMAP_freeScenarios();
    ScenarioCounts blocks[AIMAP_MAX_SCENARIOS];
    int count = 0;
    if (const char *why = checkScenarios(bytes, size, blocks, &count)) {
        reject("AIMAP_loadScenarios", SCENARIO_FILE, why);
        return 0;
    }
    for (int i = 0; i < count; i++) {
        const ScenarioCounts &c = blocks[i];
        RegionMap *map = &AIMAP_scenario[i];
        if (!allocArrays(map, "AI:maps", c.vertices, c.edges, c.regions)) {
            reject("AIMAP_loadScenarios", SCENARIO_FILE, "out of memory");
            AIMAP_freeScenarios();
            return 0;
        }
        // Skips the three counts. From here p runs through vertices, edges, regions and the two
        // tables without a gap, so the order of the loops below is the file format.
        const uint8_t *p = bytes + c.offset + 3;
        for (int k = 0; k < c.vertices; k++, p += AIMAP_VERTEX_BYTES) {
            VoronoiVertex *v = &map->vertices[k];
            v->x = (int16_t)bytes::getLE16(p);
            v->z = (int16_t)bytes::getLE16(p + 2);
            v->edge = p[4];
            v->index = p[5];
            v->fx = (Fixed)bytes::getLE32(p + 8);
            v->fz = (Fixed)bytes::getLE32(p + 12);
        }
        for (int k = 0; k < c.edges; k++, p += AIMAP_EDGE_BYTES) {
            VoronoiEdge *e = &map->edges[k];
            e->start = p[0];
            e->end = p[1];
            e->site = p[2];
            e->next = p[3];
            e->prev = p[4];
            e->twin = p[5];
            e->flag = p[6];
            e->line.a = (Fixed)bytes::getLE32(p + 8);
            e->line.b = (Fixed)bytes::getLE32(p + 12);
            e->line.c = (Fixed)bytes::getLE32(p + 16);
            e->index = p[20];
            e->freeNext = e->freePrev = VORONOI_NONE;
        }
        for (int k = 0; k < c.regions; k++, p += AIMAP_REGION_BYTES) {
            VoronoiSite *s = &map->sites[k];
            s->edge = p[0];
            s->x = (int16_t)bytes::getLE16(p + 2);
            s->z = (int16_t)bytes::getLE16(p + 4);
            s->flag = p[6];
            // A file region belongs to no player, which is what -1 says here.
            s->owner = -1;
            s->nearest = s->mark = VORONOI_NONE;
        }
        AIMapTables *t = &AIMAP_scenarioTables[i];
        for (int k = 0; k < AIMAP_TABLE1_ENTRIES; k++, p += 2)
            t->table1[k] = (int16_t)bytes::getLE16(p);
        for (int k = 0; k < AIMAP_TABLE2_ENTRIES; k++, p += 2)
            t->table2[k] = (int16_t)bytes::getLE16(p);
        map->vertexCount = (uint8_t)c.vertices;
        map->edgeCount = (uint8_t)c.edges;
        map->siteCount = (uint8_t)c.regions;
        map->freeFirst = map->freeLast = VORONOI_NONE;
        map->startSite = 0;
        map->state = VORONOI_READY;
        VORONOI_setBoxes(map);
        // Raised map by map, after the map is complete, so the count does not cover a half-filled
        // entry.
        AIMAP_scenarioCount = i + 1;
    }
    return 1;
}

int AIMAP_loadScenarios()
{
    // Done here as well as in the parser, because a file that cannot be read does not reach the
    // parser and would otherwise leave the old maps in place.
    AIMAP_freeScenarios();
    int size = 0;
    void *buffer = DATAPATH_loadFileSize(SCENARIO_FILE, 0, &size);
    if (!buffer) {
        reject("AIMAP_loadScenarios", SCENARIO_FILE, "cannot be read");
        return 0;
    }
    AIMAP_parseScenarios((const uint8_t *)buffer, size);
    DATAPATH_freeFile(buffer);
    // Returns the number of maps, so 0 stands for a failure as well as for a file without
    // scenarios; the log tells them apart.
    return AIMAP_scenarioCount;
}

void AIMAP_freeScenarios()
{
    // Goes by the array pointers and not by the count, since a map can have its arrays before the
    // count includes it.
    for (RegionMap &m : AIMAP_scenario) {
        if (m.vertices || m.edges || m.sites)
            freeArrays(&m);
        makeEmpty(&m);
    }
    AIMAP_scenarioCount = 0;
}

int AIMAP_encodeScenarios(const RegionMap *maps, const AIMapTables *tables, int count, uint8_t *out,
                          int capacity)
{
    if (count < 0 || count > AIMAP_MAX_SCENARIOS)
        return -1;
    // Sizes the file before writing. With no buffer, or one that is too small, the needed size is
    // returned and nothing is written, so a caller can ask first and allocate then. It must
    // compare the result with its capacity to know whether it got data; -1 means the maps cannot
    // be encoded.
    int64_t size = AIMAP_SCENARIO_HEADER;
    for (int i = 0; i < count; i++) {
        const RegionMap &m = maps[i];
        if (m.vertexCount == 255 || m.edgeCount == 255 || m.siteCount == 255)
            return -1;
        size += 3 + AIMAP_VERTEX_BYTES * m.vertexCount + AIMAP_EDGE_BYTES * m.edgeCount +
                AIMAP_REGION_BYTES * m.siteCount + AIMAP_TABLE_BYTES;
    }
    if (!out || capacity < size)
        return (int)size;
    std::memcpy(out, "REGIONS", 7);
    bytes::putLE32(out + 7, (uint32_t)count);
    uint8_t *p = out + AIMAP_SCENARIO_HEADER;
    for (int i = 0; i < count; i++) {
        const RegionMap &m = maps[i];
        p[0] = m.edgeCount;
        p[1] = m.siteCount;
        p[2] = m.vertexCount;
        p += 3;
        for (int k = 0; k < m.vertexCount; k++, p += AIMAP_VERTEX_BYTES)
            putVertex(p, &m.vertices[k]);
        for (int k = 0; k < m.edgeCount; k++, p += AIMAP_EDGE_BYTES)
            putEdge(p, &m.edges[k]);
        for (int k = 0; k < m.siteCount; k++, p += AIMAP_REGION_BYTES)
            putRegion(p, &m.sites[k]);
        for (int k = 0; k < AIMAP_TABLE1_ENTRIES; k++, p += 2)
            bytes::putLE16(p, tables ? (uint16_t)tables[i].table1[k] : 0);
        for (int k = 0; k < AIMAP_TABLE2_ENTRIES; k++, p += 2)
            bytes::putLE16(p, tables ? (uint16_t)tables[i].table2[k] : 0);
    }
    return (int)size;
}

// ---- runs ----

void AIMAP_resetRunPoints() { AIMAP_runPointsUsed = 0; }

int AIMAP_parseRuns(AIMapRun *table, int *outCount, const uint8_t *bytes, int size)
{
    *outCount = 0;
    int count = 0;
    // Brings a pool counter outside its range back to 0 before the free space is computed from it.
    if (AIMAP_runPointsUsed < 0 || AIMAP_runPointsUsed > AIMAP_MAX_RUN_POINTS)
        AIMAP_runPointsUsed = 0;
    // A refused file leaves the count at 0 and the pool untouched. The table needs room for up to
    // AIMAP_MAX_RUNS entries.
    if (const char *why = checkRuns(bytes, size, AIMAP_MAX_RUN_POINTS - AIMAP_runPointsUsed, &count)) {
        reject("AIMAP_loadRuns", "run file", why);
        return 0;
    }
    const uint8_t *p = bytes + AIMAP_RUN_HEADER;
    for (int i = 0; i < count; i++) {
        int32_t h[AIMAP_RUN_HEAD_WORDS];
        for (int k = 0; k < AIMAP_RUN_HEAD_WORDS; k++, p += 4)
            h[k] = (int32_t)bytes::getLE32(p);
        // The words are stored in another order than in the file: file words 6..10 become 0..4,
        // 1..4 become 5..8, 15..18 become 9..12. AIMAP_encodeRuns holds the reverse mapping, and
        // both must change together.
        int32_t *w = table[i].words;
        // Clears the places of absent waypoints: a run with 2 waypoints fills words 16..23, and
        // 24..35 stay 0.
        std::memset(w, 0, sizeof table[i].words);
        for (int k = 0; k < 5; k++)
            w[k] = h[6 + k];
        for (int k = 0; k < 4; k++) {
            w[5 + k] = h[1 + k];
            w[9 + k] = h[15 + k];
        }
        int waypoints = h[11], points = h[12];
        w[13] = points;
        // Taken before the loop below moves the counter, so it is the index of this run's first
        // point. After a reset, a first run with 3 points gets 0 and the second run gets 3.
        w[14] = AIMAP_runPointsUsed;
        w[15] = waypoints;
        for (int k = 0; k < waypoints * 4; k++, p += 4)
            w[16 + k] = (int32_t)bytes::getLE32(p);
        w[36] = h[14];
        w[37] = h[13];
        w[38] = h[5];
        w[39] = h[0];
        for (int k = 0; k < points; k++) {
            AIMapPoint *pt = &AIMAP_runPoints[AIMAP_runPointsUsed++];
            for (int j = 0; j < 4; j++, p += 4)
                pt->words[j] = (int32_t)bytes::getLE32(p);
        }
    }
    *outCount = count;
    return 1;
}

int AIMAP_loadRuns(AIMapRun *table, int *outCount, const char *fileName)
{
    *outCount = 0;
    int size = 0;
    void *buffer = DATAPATH_loadFileSize(fileName, 0, &size);
    if (!buffer) {
        reject("AIMAP_loadRuns", fileName, "cannot be read");
        return 0;
    }
    int ok = AIMAP_parseRuns(table, outCount, (const uint8_t *)buffer, size);
    // The parser copies the values out, so the file buffer can go whether it succeeded or not.
    DATAPATH_freeFile(buffer);
    return ok;
}

int AIMAP_encodeRuns(const AIMapRun *runs, int count, const AIMapPoint *pool, int poolSize, uint8_t *out,
                     int capacity)
{
    if (count < 0 || count > AIMAP_MAX_RUNS)
        return -1;
    int64_t size = AIMAP_RUN_HEADER;
    for (int i = 0; i < count; i++) {
        const int32_t *w = runs[i].words;
        // Word 14 plus word 13 must stay inside the pool, since the points are read from there
        // below. The test subtracts so that the sum cannot overflow.
        if (w[15] < 0 || w[15] > AIMAP_MAX_WAYPOINTS || w[13] < 0 || w[14] < 0 || w[13] > poolSize - w[14])
            return -1;
        size += AIMAP_RUN_HEAD_WORDS * 4 + (int64_t)(w[15] + w[13]) * 16;
    }
    if (!out || capacity < size)
        return (int)size;
    std::memcpy(out, "KVRUNS", 6);
    bytes::putLE32(out + 6, (uint32_t)count);
    uint8_t *p = out + AIMAP_RUN_HEADER;
    for (int i = 0; i < count; i++) {
        const int32_t *w = runs[i].words;
        int32_t h[AIMAP_RUN_HEAD_WORDS];
        for (int k = 0; k < 5; k++)
            h[6 + k] = w[k];
        for (int k = 0; k < 4; k++) {
            h[1 + k] = w[5 + k];
            h[15 + k] = w[9 + k];
        }
        // The pool index in word 14 is not written: the points follow their run in the file, and
        // the parser assigns a new index on loading.
        h[11] = w[15];
        h[12] = w[13];
        h[14] = w[36];
        h[13] = w[37];
        h[5] = w[38];
        h[0] = w[39];
        for (int k = 0; k < AIMAP_RUN_HEAD_WORDS; k++, p += 4)
            bytes::putLE32(p, (uint32_t)h[k]);
        for (int k = 0; k < w[15] * 4; k++, p += 4)
            bytes::putLE32(p, (uint32_t)w[16 + k]);
        for (int k = 0; k < w[13]; k++)
            for (int j = 0; j < 4; j++, p += 4)
                bytes::putLE32(p, (uint32_t)pool[w[14] + k].words[j]);
    }
    return (int)size;
}

// ---- region tests ----

namespace {

// The region test of a ready map at whole-unit coordinates (gx, gz).
inline int inRegionAt(int64_t gx, int64_t gz, const RegionMap *map, int region)
{
    // Counts how many edges of the ring lie to the right of the point at its z; an odd number
    // means inside. The direction of the ring does not matter, and broken indexes end the test
    // with 0 instead of being followed.
    if (region == VORONOI_NONE || region < 0 || region >= map->siteCount)
        return 0;
    const VoronoiSite *s = &map->sites[region];
    // No edge of the ring spans the point's z with an end to its right:
    // the walk below would count no crossing.
    if (map->boxed && (gz < s->boxZMin || gz >= s->boxZMax || gx >= s->boxXMax))
        return 0;
    int first = s->edge;
    if (first == VORONOI_NONE || first >= map->edgeCount)
        return 0;
    int inside = 0, e = first, steps = 0;
    do {
        if (e >= map->edgeCount)
            return 0;
        // A ring that does not lead back to its first edge would loop forever; after as many steps
        // as the map has edges the walk stops.
        if (++steps > map->edgeCount)
            return inside;
        const VoronoiEdge *edge = &map->edges[e];
        if (edge->start >= map->vertexCount || edge->end >= map->vertexCount)
            return 0;
        const VoronoiVertex *b = &map->vertices[edge->start];
        const VoronoiVertex *a = &map->vertices[edge->end];
        // The range includes the lower z and excludes the upper one, so a corner shared by two
        // edges is not counted twice and a level edge is not counted at all. This also keeps the
        // divisor below from being 0. For a square from 0 to 10, a point at 0 is inside and one at
        // 10 is outside.
        if ((gz >= a->z && gz < b->z) || (gz >= b->z && gz < a->z)) {
            // The crossing lies between the edge's ends: a point left of
            // both crosses, one right of both does not, without the
            // division.
            if (gx < std::min(a->x, b->x)) {
                inside ^= 1;
            } else if (gx < std::max(a->x, b->x)) {
                int64_t num = (int64_t)(b->x - a->x) * (gz - a->z);
                // With a = (0, 0), b = (10, 20) and gz = 10 the crossing is 0 + 10 * 10 / 20 = 5:
                // gx = 4 counts it, gx = 5 does not.
                int64_t crossX = a->x + num / (b->z - a->z);
                if (gx < crossX)
                    inside ^= 1;
            }
        }
        e = edge->next;
    } while (e != first && e != VORONOI_NONE);
    return inside;
}

} // namespace

int AIMAP_inRegion(const Vec3 *point, const RegionMap *map, int region)
{
    if (map->state != VORONOI_READY)
        return 0;
    // Coordinates are cut toward zero to whole units and the height is ignored.
    return inRegionAt(truncToInt(point->x), truncToInt(point->z), map, region);
}

int AIMAP_findRegion(const Vec3 *point, const RegionMap *map)
{
    if (map->state != VORONOI_READY)
        return VORONOI_NONE;
    // Converted once for the whole search. If regions overlap, the lowest index wins. Region 0 is
    // a valid answer, so callers must compare the result with VORONOI_NONE and not with 0.
    const int64_t gx = truncToInt(point->x), gz = truncToInt(point->z);
    for (int r = 0; r < map->siteCount; r++)
        if (inRegionAt(gx, gz, map, r))
            return r;
    return VORONOI_NONE;
}

int AIMAP_beginEdgeWalk(EdgeWalk *walk, const RegionMap *map, int region)
{
    walk->map = map;
    walk->steps = 0;
    // Starts out as finished, so AIMAP_nextEdge after a failed begin returns VORONOI_NONE. The
    // walk keeps a pointer to the map, which therefore must not be rebuilt until the walk is over.
    walk->finished = 1;
    walk->first = walk->current = VORONOI_NONE;
    if (map->state != VORONOI_READY || region < 0 || region >= map->siteCount)
        return VORONOI_NONE;
    int first = map->sites[region].edge;
    if (first >= map->edgeCount)
        return VORONOI_NONE;
    walk->first = walk->current = (uint8_t)first;
    walk->finished = 0;
    return first;
}

int AIMAP_nextEdge(EdgeWalk *walk)
{
    // Ends when the ring comes back to its first edge, when a link leads nowhere, or when there
    // have been more steps than edges. Once finished, the walk stays finished.
    const RegionMap *map = walk->map;
    if (walk->finished || !map || walk->current >= map->edgeCount) {
        walk->finished = 1;
        return VORONOI_NONE;
    }
    if (++walk->steps > map->edgeCount) {
        walk->finished = 1;
        return VORONOI_NONE;
    }
    int next = map->edges[walk->current].next;
    if (next >= map->edgeCount || next == walk->first) {
        walk->finished = 1;
        return VORONOI_NONE;
    }
    walk->current = (uint8_t)next;
    return next;
}

// ---- small polygons ----

void AIMAP_buildTacklePolygon(RegionMap *map, const WorldPos *position, Heading heading)
{
    Heading e[3];
    int32_t len[4];
    static const char *const angleKeys[3] = {"TACKLE_ANGLE_1", "TACKLE_ANGLE_2", "TACKLE_ANGLE_3"};
    static const char *const lengthKeys[4] = {"TACKLE_LENGTH_1", "TACKLE_LENGTH_2", "TACKLE_LENGTH_3",
                                              "TACKLE_LENGTH_4"};
    for (int k = 0; k < 3; k++)
        e[k] = (Heading)(((int64_t)CONFIG_getint(angleKeys[k]) * 1024 + 180) / 360);
    for (int k = 0; k < 4; k++)
        len[k] = (int32_t)MATH_clamp(CONFIG_getint(lengthKeys[k]), -2048, 2048) * 16;
    WorldPos q[8];
    // Corner 0 is the player and corner 4 lies straight ahead. The three angle and length pairs
    // fill the corners between them in mirrored pairs, 1 and 7, 2 and 6, 3 and 5, so the points
    // form one ring that is symmetric about the heading.
    q[0] = *position;
    for (int k = 0; k < 3; k++) {
        q[1 + k] = *position;
        GEOM_pointAt(position, len[k], heading - e[k], &q[1 + k]);
        q[7 - k] = *position;
        GEOM_pointAt(position, len[k], heading + e[k], &q[7 - k]);
    }
    q[4] = *position;
    GEOM_pointAt(position, len[3], heading, &q[4]);
    // setPolygon stores corners in 16 bits; clamping here keeps a corner far outside from wrapping
    // around.
    for (WorldPos &p : q) {
        p.x = MATH_clamp(p.x, -32768, 32767);
        p.z = MATH_clamp(p.z, -32768, 32767);
    }
    setPolygon(map, q, 8);
}

int AIMAP_inTackleReach(const WorldPos *a, const WorldPos *b, Heading bFacing)
{
    // Tells whether a stands inside the tackle polygon of b, built for b's position and facing.
    // The order of the arguments matters: swapping the players asks a different question.
    AIMAP_buildTacklePolygon(&AIMAP_tacklePolygon, b, bFacing);
    Vec3 p{(float)a->x, (float)a->y, (float)a->z};
    return AIMAP_inRegion(&p, &AIMAP_tacklePolygon, 0);
}

namespace {

void buildTriangle(RegionMap *map, const WorldPos *from, const WorldPos *to, int32_t halfWidth, bool zero)
{
    if (zero) {
        makeEmpty(map);
        return;
    }
    // The tip is at "from" and the base is centred on "to". The direction between them is turned
    // sideways and set to halfWidth, then added to one base corner and subtracted from the other,
    // which makes the base twice halfWidth wide.
    Vec3 d{(float)(to->x - from->x), 0.0f, (float)(to->z - from->z)};
    Mat3 turn;
    MATH_roty(&turn, 0.25f);
    Vec3 side;
    MATH_mat3transform(&d, &turn, &side);
    MATH_vecsetlength(&side, (float)halfWidth, &side);
    WorldPos p[3];
    p[0] = *from;
    p[1] = *to;
    p[2] = *to;
    p[1].x = MATH_clamp(truncToInt((float)to->x + side.x), -32768, 32767);
    p[1].z = MATH_clamp(truncToInt((float)to->z + side.z), -32768, 32767);
    p[2].x = MATH_clamp(truncToInt((float)to->x - side.x), -32768, 32767);
    p[2].z = MATH_clamp(truncToInt((float)to->z - side.z), -32768, 32767);
    p[0].x = MATH_clamp(p[0].x, -32768, 32767);
    p[0].z = MATH_clamp(p[0].z, -32768, 32767);
    setPolygon(map, p, 3);
}

int32_t truncatedLength(const WorldPos *from, const WorldPos *to)
{
    float dx = (float)(to->x - from->x), dz = (float)(to->z - from->z);
    // Distances below one unit become 0, which the builders below treat as "no direction" and
    // answer with an empty map.
    return truncToInt(std::sqrt(dx * dx + dz * dz));
}

} // namespace

void AIMAP_buildSector(RegionMap *map, const WorldPos *from, const WorldPos *to, Fixed width)
{
    // The shift by 13 instead of 16 turns the 16.16 width into whole units times 8: a width of 10
    // gives a half width of 80. It does not depend on the distance, unlike the cone below.
    buildTriangle(map, from, to, width >> 13, width == 0 || truncatedLength(from, to) == 0);
}

void AIMAP_buildCone(RegionMap *map, const WorldPos *from, const WorldPos *to, Fixed ratio)
{
    int32_t length = truncatedLength(from, to);
    if (ratio == 0 || length == 0) {
        makeEmpty(map);
        return;
    }
    // Half width is length / ratio * 8, so the opening angle stays the same at any distance:
    // length 1000 and ratio 2 give 4000. A length from 32768 on does not fit 16.16 and is held at
    // the largest value.
    int32_t scaled = length >= 32768 ? INT32_MAX : length << 16;
    int64_t h = ((int64_t)MATH_fixdiv(scaled, ratio) * 8) >> 16;
    buildTriangle(map, from, to, (int32_t)(h > 65535 ? 65535 : (h < -65535 ? -65535 : h)), false);
}

int AIMAP_segmentCircle(const WorldPos *a, const WorldPos *b, const WorldPos *centre, int32_t r, WorldPos *out1,
                        WorldPos *out2)
{
    // Puts the point a + t * (b - a) into the circle equation and solves the quadratic for t. A
    // segment of no length or a line that misses the circle gives 0 and leaves the outputs as they
    // were.
    float abx = (float)(b->x - a->x), abz = (float)(b->z - a->z);
    float acx = (float)(a->x - centre->x), acz = (float)(a->z - centre->z);
    float qa = abx * abx + abz * abz;
    float qb = 2.0f * (acx * abx + acz * abz);
    float qc = acx * acx + acz * acz - (float)r * (float)r;
    if (qa == 0.0f)
        return 0;
    float disc = qb * qb - 4.0f * qa * qc;
    if (disc < 0.0f)
        return 0;
    auto at = [&](float t, WorldPos *out) {
        out->x = truncToInt((float)a->x + t * abx);
        out->y = 0;
        out->z = truncToInt((float)a->z + t * abz);
    };
    if (disc == 0.0f) {
        at(-qb / (2.0f * qa), out1);
        return 1;
    }
    float root = std::sqrt(disc);
    // The larger t comes first, so with two hits out1 is the one nearer b. From (-10, 0) to (10,
    // 0) with radius 5 around the origin, t is 0.75 and 0.25, giving x = 5 and then x = -5.
    float t[2] = {(root - qb) / (2.0f * qa), (-qb - root) / (2.0f * qa)};
    int n = 0;
    for (float v : t) {
        // Keeps just the hits between a and b. A single hit goes to out1 whichever root it came
        // from, and out2 is then not written.
        if (v >= 0.0f && v <= 1.0f) {
            at(v, n == 0 ? out1 : out2);
            n++;
        }
    }
    return n;
}

int AIMAP_getCellCircleCrossings(const RegionMap *map, int region, const WorldPos *centre, int32_t r,
                                 WorldPos *out1, WorldPos *out2)
{
    EdgeWalk walk;
    int e = AIMAP_beginEdgeWalk(&walk, map, region);
    int candidates[2], found = 0;
    // Stops at two edges: the circle is expected to enter and leave the cell, and the outputs have
    // room for two points.
    while (e != VORONOI_NONE && found < 2) {
        const VoronoiEdge *edge = &map->edges[e];
        if (edge->start < map->vertexCount && edge->end < map->vertexCount) {
            const VoronoiVertex *v0 = &map->vertices[edge->start], *v1 = &map->vertices[edge->end];
            int32_t d0 = MATH_fixlength(v0->x - centre->x, v0->z - centre->z);
            int32_t d1 = MATH_fixlength(v1->x - centre->x, v1->z - centre->z);
            // An edge is taken when its ends lie on different sides of the circle. The equal cases
            // also take an edge that touches the circle with an end.
            if ((r < d0 && r >= d1) || (r >= d0 && r <= d1) || (d0 == r && d1 <= r))
                candidates[found++] = e;
        }
        e = AIMAP_nextEdge(&walk);
    }
    auto ends = [&](int edge, WorldPos *a, WorldPos *b) {
        const VoronoiVertex *v0 = &map->vertices[map->edges[edge].start];
        const VoronoiVertex *v1 = &map->vertices[map->edges[edge].end];
        *a = WorldPos{v0->x, 0, v0->z};
        *b = WorldPos{v1->x, 0, v1->z};
    };
    WorldPos a, b;
    if (found == 0)
        return 0;
    ends(candidates[0], &a, &b);
    if (found == 1)
        return AIMAP_segmentCircle(&a, &b, centre, r, out1, out2);
    WorldPos p1, p2, q1, q2;
    int n1 = AIMAP_segmentCircle(&a, &b, centre, r, &p1, &p2);
    ends(candidates[1], &a, &b);
    int n2 = AIMAP_segmentCircle(&a, &b, centre, r, &q1, &q2);
    // The first crossing of each edge; an edge without one leaves its place
    // to the other edge's second crossing.
    WorldPos got[4];
    int n = 0;
    if (n1 >= 1)
        got[n++] = p1;
    if (n2 >= 1)
        got[n++] = q1;
    if (n1 == 2 && n2 < 1)
        got[n++] = p2;
    if (n2 == 2 && n1 < 1)
        got[n++] = q2;
    // The outputs are written just as far as the returned count says; the caller's values stay in
    // the others.
    if (n >= 1)
        *out1 = got[0];
    if (n >= 2)
        *out2 = got[1];
    return n > 2 ? 2 : n;
}

// ---- space-control queries ----

namespace {

bool validPlayer(int p)
{
    return p >= 0 && p < AI_PLAYERS;
}

bool validTeam(int t)
{
    return t == 0 || t == 1;
}

const WorldPos *playerPos(int p)
{
    return ACTOR_getPosition(AI_players[p].actor);
}

int32_t isqrtDistance(int64_t dx, int64_t dz)
{
    // The sum is held to 32 bits before the root, so distances stop growing at 65535.
    uint64_t sq = (uint64_t)(dx * dx + dz * dz);
    return (int32_t)MATH_isqrt(sq > 0xFFFFFFFFull ? 0xFFFFFFFFu : (uint32_t)sq);
}

int64_t squaredDistance(int32_t ax, int32_t az, int32_t bx, int32_t bz)
{
    // For comparing distances without a root; 64 bits, so it does not saturate like isqrtDistance
    // and far points still compare correctly.
    int64_t dx = (int64_t)ax - bx, dz = (int64_t)az - bz;
    return dx * dx + dz * dz;
}

// Velocity x 30 ticks in whole units, kept to 16 bits.
int32_t project(int32_t coordinate, Fixed velocity)
{
    // Multiplying by 15 and shifting by 15 equals 30 ticks of a 16.16 velocity: 2.0 is 131072,
    // times 15 is 1966080, shifted it is 60.
    return (int16_t)(int32_t)(coordinate + (((int64_t)velocity * 15) >> 15));
}

// The team diagram of a team and the region of the player's cell in it.
const RegionMap *teamDiagram(int team)
{
    // Relies on the diagrams of the two teams following each other in AIMAP_diagram; team must be
    // 0 or 1.
    return &AIMAP_diagram[AIMAP_TEAM0 + team];
}

int ownerAcross(const RegionMap *map, int edge)
{
    // The neighbour is found through the twin, the same border seen from the other cell. Each
    // index is tested before it is used, and an edge on the outer border, which has no twin, gives
    // AI_NONE.
    int twin = map->edges[edge].twin;
    if (twin == VORONOI_NONE || twin >= map->edgeCount)
        return AI_NONE;
    int site = map->edges[twin].site;
    if (site >= map->siteCount)
        return AI_NONE;
    int owner = map->sites[site].owner;
    return validPlayer(owner) ? owner : AI_NONE;
}

const VoronoiVertex *edgeStart(const RegionMap *map, int edge)
{
    int v = map->edges[edge].start;
    return v < map->vertexCount ? &map->vertices[v] : nullptr;
}

} // namespace

int AIMAP_getCoveringOpponent(int player)
{
    if (!validPlayer(player) || !validTeam(AI_players[player].team))
        return AI_NONE;
    // Looks up the player's position in the other team's diagram. A Voronoi cell holds the points
    // closest to its owner, so the owner found is the opponent nearest to him as of the time the
    // diagram was built.
    const RegionMap *map = teamDiagram(AI_players[player].team ^ 1);
    const WorldPos *p = playerPos(player);
    Vec3 point{(float)p->x, 0.0f, (float)p->z};
    for (int r = 0; r < map->siteCount; r++)
        if (AIMAP_inRegion(&point, map, r)) {
            int owner = map->sites[r].owner;
            return validPlayer(owner) ? owner : AI_NONE;
        }
    return AI_NONE;
}

void AIMAP_projectPosition(int player, WorldPos *out)
{
    // Does not test the player; the callers in this module do so first.
    int actor = AI_players[player].actor;
    const WorldPos *p = ACTOR_getPosition(actor);
    out->x = project(p->x, ACTOR_getVelocityX(actor));
    out->y = 0;
    out->z = project(p->z, ACTOR_getVelocityZ(actor));
}

int32_t AIMAP_estimateReachTicks(int player, const WorldPos *point)
{
    if (!validPlayer(player))
        return 0;
    int actor = AI_players[player].actor;
    WorldPos ahead;
    // Measures from where the player will be in 30 ticks and adds those 30 ticks at the end, so
    // his present movement counts. The speed is halfway between run and sprint: run 10 and sprint
    // 14 give 12, and 600 units then take 50 + 30 = 80 ticks. The result for an invalid player is
    // 0.
    AIMAP_projectPosition(player, &ahead);
    int32_t d = MATH_fixlength(point->x - ahead.x, point->z - ahead.z);
    Fixed run = ACTOR_getRunSpeed(actor), sprint = ACTOR_getSprintSpeed(actor);
    Fixed speed = run + MATH_fixdiv(sprint - run, 2 * FIXED_ONE);
    if (speed <= 0)
        speed = 1; // a player who cannot move takes the longest time there is
    return (MATH_fixdiv(d << 16, speed) >> 16) + 30;
}

int AIMAP_isOpenSpace(int player, int mate, const RegionMap *sector, int32_t x, int32_t z)
{
    (void)player;
    if (!validPlayer(mate) || !validTeam(AI_players[mate].team))
        return 0;
    int oppTeam = AI_players[mate].team ^ 1;
    const RegionMap *map = teamDiagram(oppTeam);
    Vec3 spot{(float)x, 0.0f, (float)z};
    // First test: the opponent whose cell holds the spot must be farther from it than the mate,
    // both from where he is and from where he will be in 30 ticks. A tie goes to the opponent.
    // Squared distances suffice for this comparison.
    int region = AIMAP_findRegion(&spot, map);
    if (region != VORONOI_NONE && validPlayer(map->sites[region].owner)) {
        int o = map->sites[region].owner;
        const WorldPos *m = playerPos(mate), *op = playerPos(o);
        WorldPos ahead;
        AIMAP_projectPosition(o, &ahead);
        int64_t mine = squaredDistance(m->x, m->z, x, z);
        if (mine >= squaredDistance(op->x, op->z, x, z) || mine >= squaredDistance(ahead.x, ahead.z, x, z))
            return 0;
    }
    const AITeam &opp = AI_teams[oppTeam];
    if (opp.playerCount <= 0)
        return 1;
    int n = opp.playerCount < AI_TEAM_PLAYERS ? opp.playerCount : AI_TEAM_PLAYERS;
    // Second test: no opponent may stand in the sector now or in 30 ticks. An empty sector
    // contains nobody, so it does not block.
    for (int i = 0; i < n; i++) {
        int o = opp.slots[i];
        if (!validPlayer(o))
            continue;
        int actor = AI_players[o].actor;
        const WorldPos *p = ACTOR_getPosition(actor);
        Vec3 ahead{(float)project(p->x, ACTOR_getVelocityX(actor)), 0.0f,
                   (float)(int32_t)(p->z + (MATH_fixmul(ACTOR_getVelocityZ(actor), 30 * FIXED_ONE) >> 16))};
        Vec3 now{(float)p->x, 0.0f, (float)p->z};
        if (AIMAP_findRegion(&ahead, sector) != VORONOI_NONE || AIMAP_findRegion(&now, sector) != VORONOI_NONE)
            return 0;
    }
    return 1;
}

void AIMAP_getLandmarkDistances(SupportSpot *spot, int player)
{
    if (!validPlayer(player))
        return;
    const int32_t W = PITCH_geometry.halfWidth, L = PITCH_geometry.halfLength;
    // Turns the rows with the side of the team, so row 0 is the goal line opposite the player's
    // own goal and row 2 is his own. The columns are not turned. Entry 1 is thus the middle of the
    // far goal line and entry 4 the centre of the pitch.
    const int32_t s = AI_teams[AI_players[player].team & 1].side == 0 ? 1 : -1;
    const int32_t zs[3] = {s * L, 0, -s * L};
    const int32_t xs[3] = {-W, 0, W};
    const WorldPos *p = playerPos(player);
    for (int row = 0; row < 3; row++)
        for (int col = 0; col < 3; col++)
            spot->landmarkDistance[row * 3 + col] = isqrtDistance((int64_t)xs[col] - p->x, (int64_t)zs[row] - p->z);
}

void AIMAP_findPassingSpots(int player, SupportSpot *spots, int *count, int capacity)
{
    if (!validPlayer(player) || !validTeam(AI_players[player].team))
        return;
    const int team = AI_players[player].team;
    const RegionMap *map = teamDiagram(team);
    const WorldPos P = *playerPos(player);
    const int32_t W = PITCH_geometry.halfWidth, L = PITCH_geometry.halfLength;
    const int32_t ownGoalZ = AI_teams[team].side == 0 ? -L : L;
    EdgeWalk walk;
    // The candidates are the owners of the cells next to the player's in his own team's diagram.
    // Spots are appended at *count, which the caller must have set.
    for (int e = AIMAP_beginEdgeWalk(&walk, map, AI_players[player].cellIndex[team]); e != VORONOI_NONE;
         e = AIMAP_nextEdge(&walk)) {
        if (*count >= capacity)
            return;
        int m = ownerAcross(map, e);
        if (m == AI_NONE || m == player || !AI_players[m].isOutfield)
            continue;
        const WorldPos M = *playerPos(m);
        int mateSide = AI_teams[AI_players[m].team & 1].side;
        // A mate in his own half is passed over when he is deeper than the team's
        // ownGoalLineAtGain.
        bool ownHalf = mateSide == 0 ? M.z < 0 : M.z >= 0;
        if (ownHalf && std::abs(M.z) > std::abs(AI_teams[AI_players[m].team & 1].ownGoalLineAtGain))
            continue;
        int32_t dz = M.z - P.z;
        // Ahead means away from the own goal. For side 0 that is a positive dz: a mate 2000 ahead
        // stays, one 1000 behind stays too because he is within 1440, and one 2000 behind is
        // dropped.
        bool ahead = (dz > 0) != (ownGoalZ > 0) && dz != 0;
        if (!(std::abs(dz) < 1440 || ahead))
            continue;
        int o = AIMAP_getCoveringOpponent(m);
        if (o == AI_NONE)
            continue;
        const WorldPos O = *playerPos(o);
        SupportSpot &s = spots[*count];
        std::memset(&s, 0, sizeof s);
        s.mate = m;
        s.opponent = o;
        s.oppDistance = isqrtDistance((int64_t)M.x - O.x, (int64_t)M.z - O.z);
        s.touchlineDistance = std::min(std::abs(W - M.x), std::abs(M.x + W));
        AIMAP_getLandmarkDistances(&s, m);

        // First try: where he stands, or stepped away from a close marker.
        WorldPos spot{M.x, 0, M.z};
        if (s.oppDistance < 400 && s.oppDistance > 0) {
            // Steps 300 units along the line from the marker through the mate. With the marker at
            // x = 800 and the mate at 1000, the distance is 200 and the spot is 1000 + 200 * 300 /
            // 200 = 1300. The test for a distance above 0 protects the division.
            spot.x = (int32_t)(M.x + (float)(M.x - O.x) * 300.0f / (float)s.oppDistance);
            spot.z = (int32_t)(M.z + (float)(M.z - O.z) * 300.0f / (float)s.oppDistance);
        }
        // Reads spot by reference, so it judges whatever was stored there last. The lane from the
        // passer widens with the time the mate needs: 80 ticks give a width of 90 and a half width
        // of 720. Spots within 200 units of the pitch border do not count as open.
        auto tryOpen = [&](int32_t reach) {
            s.x = spot.x;
            s.z = spot.z;
            s.reachTicks = reach;
            AIMAP_buildSector(&AIMAP_passTriangle, &P, &spot, (reach + 10) << 16);
            s.open = AIMAP_isOpenSpace(player, m, &AIMAP_passTriangle, spot.x, spot.z) &&
                     std::abs(spot.x) < W - 200 && std::abs(spot.z) < L - 200;
        };
        int32_t reach = AIMAP_estimateReachTicks(m, &spot);
        tryOpen(reach == 0 ? 10 : reach);
        // Second try: a few steps toward the passer.
        int32_t toPlayer = isqrtDistance((int64_t)P.x - M.x, (int64_t)P.z - M.z);
        if (!s.open && toPlayer > 800) {
            // Starts again from where the mate stands, not from the first spot, and moves 80 units
            // toward the passer.
            spot.x = (int32_t)(M.x + (float)(P.x - M.x) * 80.0f / (float)toPlayer);
            spot.z = (int32_t)(M.z + (float)(P.z - M.z) * 80.0f / (float)toPlayer);
            reach = AIMAP_estimateReachTicks(m, &spot) - 15;
            tryOpen(reach < 1 ? 10 : reach);
        }
        // Measured again because the spot may have moved. The touchline and landmark distances
        // still refer to where the mate stands.
        s.oppDistance = isqrtDistance((int64_t)O.x - s.x, (int64_t)O.z - s.z);
        s.playerDistance = isqrtDistance((int64_t)P.x - s.x, (int64_t)P.z - s.z);
        // The spot is kept even when neither try was open, so callers have to look at its open
        // field.
        ++*count;
    }
}

void AIMAP_collectCellNeighbours(int player, int opponent, WorldPos *points, int *count, int capacity)
{
    if (!validPlayer(player) || !validPlayer(opponent) || !validTeam(AI_players[player].team))
        return;
    int oppTeam = AI_players[player].team ^ 1;
    const RegionMap *map = teamDiagram(oppTeam);
    auto append = [&](int32_t x, int32_t z) {
        if (*count < capacity)
            points[(*count)++] = WorldPos{x, 0, z};
    };
    // Lists the surroundings of the opponent's cell in ring order: the neighbour's site for an
    // inner edge, and corner points in place of neighbours along the outer border. Points beyond
    // the capacity are dropped.
    bool inBorderRun = false;
    EdgeWalk walk;
    for (int e = AIMAP_beginEdgeWalk(&walk, map, AI_players[opponent].cellIndex[oppTeam]); e != VORONOI_NONE;
         e = AIMAP_nextEdge(&walk)) {
        const VoronoiEdge &edge = map->edges[e];
        const VoronoiVertex *start = edgeStart(map, e);
        if (edge.twin == VORONOI_NONE || edge.twin >= map->edgeCount) {
            // A run of border edges adds just its first corner here. The corner where it ends is
            // added by the next inner edge, before that edge's own neighbour: border, border,
            // inner gives two corners and one site.
            if (!inBorderRun && start)
                append(start->x, start->z);
            inBorderRun = true;
            continue;
        }
        if (inBorderRun && start)
            append(start->x, start->z);
        inBorderRun = false;
        int site = map->edges[edge.twin].site;
        if (site < map->siteCount)
            append(map->sites[site].x, map->sites[site].z);
    }
}

void AIMAP_getGapPoints(int player, int opponent, WorldPos *points, int *count, int capacity)
{
    WorldPos list[2 * VORONOI_ALL_SITES];
    int n = 0;
    AIMAP_collectCellNeighbours(player, opponent, list, &n, (int)(sizeof list / sizeof list[0]));
    if (n == 0 || !validPlayer(player))
        return;
    const WorldPos P = *playerPos(player);
    // Each neighbouring pair in the ring gives two points: the middle of the gap, and the point
    // halfway from there to the player. The pair is written together or not at all, so the count
    // grows by two, and the modulo joins the last point to the first.
    for (int i = 0; i < n && *count + 2 <= capacity; i++) {
        WorldPos a, b;
        GEOM_midpoint(&a, &list[i], &list[(i + 1) % n]);
        GEOM_midpoint(&b, &a, &P);
        points[(*count)++] = a;
        points[(*count)++] = b;
    }
}

void AIMAP_getCellForwardPoint(WorldPos *out, int player)
{
    *out = WorldPos{0, 0, 0};
    if (!validPlayer(player))
        return;
    const RegionMap *map = &AIMAP_diagram[AIMAP_ALL];
    const int32_t L = PITCH_geometry.halfLength;
    const int32_t f = AI_teams[AI_players[player].team & 1].side == 0 ? L : -L;
    int64_t best = -1;
    int32_t bestAbsX = PITCH_geometry.halfWidth + 10;
    EdgeWalk walk;
    for (int e = AIMAP_beginEdgeWalk(&walk, map, AI_players[player].allCellIndex); e != VORONOI_NONE;
         e = AIMAP_nextEdge(&walk)) {
        const VoronoiVertex *v = edgeStart(map, e);
        if (!v)
            continue;
        // Measures from the team's own end of the pitch. For side 0 with a half length of 5000, a
        // corner at z = 1000 scores 6000 and one at -1000 scores 4000. Among equal scores, the
        // corner nearer the middle of the pitch in x wins.
        int64_t reach = std::abs((int64_t)f + v->z);
        if (reach > best || (reach == best && std::abs(v->x) < bestAbsX)) {
            best = reach;
            bestAbsX = std::abs(v->x);
            *out = WorldPos{v->x, 0, v->z};
        }
    }
}

void AIMAP_getNearestCellVertex(WorldPos *out, int player, const WorldPos *point)
{
    if (!validPlayer(player)) {
        *out = WorldPos{0, 0, 0};
        return;
    }
    const RegionMap *map = &AIMAP_diagram[AIMAP_ALL];
    const WorldPos P = *playerPos(player);
    *out = WorldPos{P.x, 0, P.z};
    // Larger than isqrtDistance can return, so the first corner is accepted. If the player has no
    // cell to walk, his own position stays as the answer.
    int32_t best = 1000000;
    EdgeWalk walk;
    for (int e = AIMAP_beginEdgeWalk(&walk, map, AI_players[player].allCellIndex); e != VORONOI_NONE;
         e = AIMAP_nextEdge(&walk)) {
        const VoronoiVertex *v = edgeStart(map, e);
        if (!v)
            continue;
        int32_t d = isqrtDistance((int64_t)v->x - point->x, (int64_t)v->z - point->z);
        if (d < best) {
            best = d;
            *out = WorldPos{v->x, 0, v->z};
        }
    }
}

void AIMAP_getCellExitPoint(WorldPos *out, int player, const WorldPos *target, int *outEdge, const RegionMap *map,
                            int mode, const WorldPos *start, int skipEdge)
{
    if (outEdge)
        *outEdge = VORONOI_NONE;
    if (!validPlayer(player)) {
        *out = WorldPos{0, 0, 0};
        return;
    }
    if (!map)
        map = &AIMAP_diagram[AIMAP_ALL];
    // The start point stays as the answer when no edge qualifies; outEdge is then VORONOI_NONE,
    // which is how a caller can tell.
    const WorldPos S = start ? *start : *playerPos(player);
    *out = WorldPos{S.x, 0, S.z};
    const float sx = (float)S.x, sz = (float)S.z;
    // Normal of the line from start to target. An edge crosses the line where its distance along
    // this normal becomes 0.
    Vec3 perp{(float)(target->z - S.z), 0.0f, -(float)(target->x - S.x)}, n;
    if (perp.x == 0.0f && perp.z == 0.0f)
        return; // no direction to follow
    MATH_vecsetlength(&perp, 1.0f, &n);
    Vec3 toTarget{(float)(target->x - S.x), 0.0f, (float)(target->z - S.z)}, v;
    MATH_vecsetlength(&toTarget, 1.0f, &v);
    EdgeWalk walk;
    // The region is the player's cell index in the diagram of all players, so a map passed in must
    // number its cells the same way.
    for (int e = AIMAP_beginEdgeWalk(&walk, map, AI_players[player].allCellIndex); e != VORONOI_NONE;
         e = AIMAP_nextEdge(&walk)) {
        const VoronoiEdge &edge = map->edges[e];
        if (edge.start >= map->vertexCount || edge.end >= map->vertexCount || edge.start == edge.end)
            continue;
        const VoronoiVertex &A = map->vertices[edge.start], &B = map->vertices[edge.end];
        float ax = (float)A.x, az = (float)A.z, bx = (float)B.x, bz = (float)B.z;
        float denom = (ax - bx) * n.x + (az - bz) * n.z;
        if (denom == 0.0f)
            continue; // parallel to the line: never crossed
        // Position of the crossing along the edge, 0 at A and 1 at B. With the start at (0, 0),
        // the target at (10, 0) and an edge from (5, -5) to (5, 15), n is (0, -1), denom 20 and t
        // = 5 / 20 = 0.25, which gives the point (5, 0).
        float t = ((ax - sx) * n.x + (az - sz) * n.z) / denom;
        // skipEdge lets a caller leave out an edge, such as the one through which a path came in.
        if (!(t >= 0.0f && t <= 1.0f) || e == skipEdge)
            continue;
        float cx = ax + (float)(int32_t)(t * (bx - ax)), cz = az + (float)(int32_t)(t * (bz - az));
        Vec3 toC{cx - sx, 0.0f, cz - sz}, u;
        // A crossing on the start point itself has no direction that could be set to length 1, so
        // a fixed one stands in.
        if (toC.x == 0.0f && toC.z == 0.0f)
            toC = Vec3{1.0f, 0.0f, 1.0f};
        MATH_vecsetlength(&toC, 1.0f, &u);
        float dot = u.x * v.x + u.z * v.z;
        // The sign of the dot product tells whether the crossing lies toward the target or behind
        // the start; modes other than the two named accept both. The first edge in ring order that
        // fits ends the search.
        bool direction = mode == AIMAP_EXIT_AHEAD ? dot >= 0.0f : mode == AIMAP_EXIT_BEHIND ? dot <= 0.0f : true;
        if (direction) {
            if (outEdge)
                *outEdge = e;
            *out = WorldPos{(int32_t)cx, 0, (int32_t)cz};
            return;
        }
    }
}
