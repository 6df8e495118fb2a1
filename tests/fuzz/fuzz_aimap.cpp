// Fuzz target: any bytes as a region-map file and as a run file. Accepted
// maps are then queried (regions holding points, boundary walks, circle
// crossings), since their rings may be any links that passed the index
// checks.
#include "match/aimap.h"

#include <cstdint>
#include <cstring>

#include "cmn/print.h"
#include "fuzz_input.h"

namespace {

void queryMaps()
{
    const float points[][2] = {{0, 0}, {-1500, 2500}, {1785, -2756}, {31, -7}, {-40000, 3}, {1e9f, -1e9f}};
    for (int i = 0; i < AIMAP_scenarioCount; i++) {
        const RegionMap *m = &AIMAP_scenario[i];
        for (const auto &p : points) {
            Vec3 v{p[0], 0.0f, p[1]};
            AIMAP_findRegion(&v, m);
        }
        for (int r = 0; r < m->siteCount; r++) {
            EdgeWalk walk;
            int steps = 0;
            for (int e = AIMAP_beginEdgeWalk(&walk, m, r); e != VORONOI_NONE; e = AIMAP_nextEdge(&walk))
                steps++;
            WorldPos centre{0, 0, 0}, a{}, b{};
            AIMAP_getCellCircleCrossings(m, r, &centre, 500, &a, &b);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = (PRINT_setchannel(PRINT_ALERT, 0), true); // rejections are expected here
    (void)quiet;
    fuzz::Block block(data, size);
    int n = size > 1 << 20 ? 1 << 20 : (int)size;

    if (AIMAP_parseScenarios(block.get(), n))
        queryMaps();
    AIMAP_freeScenarios();

    // The same bytes behind a valid scenario header, so that blocks get read.
    fuzz::Block framed(size + 11);
    std::memcpy(framed.get(), "REGIONS\x01\0\0\0", 11);
    if (size)
        std::memcpy(framed.get() + 11, data, size);
    if (AIMAP_parseScenarios(framed.get(), n + 11))
        queryMaps();
    AIMAP_freeScenarios();

    AIMapRun table[AIMAP_MAX_RUNS];
    int count = 0;
    AIMAP_resetRunPoints();
    AIMAP_parseRuns(table, &count, block.get(), n);
    if (count < 0 || count > AIMAP_MAX_RUNS || AIMAP_runPointsUsed > AIMAP_MAX_RUN_POINTS)
        __builtin_trap();
    return 0;
}
