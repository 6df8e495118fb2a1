// Cost of the ball tables and the kick solvers: building every table at a
// match set-up (what the balltab.bin file saves), and one solved kick.
#include <benchmark/benchmark.h>

#include <cstring>

#include "match/ball.h"
#include "match/ballkick.h"
#include "match/ballmath.h"
#include "match/balltab.h"
#include "match/pitch.h"
#include "match/records.h"

#include "bench/benchball.h"

// Every table: flight time, curl, the roll table and four bounce tables.
static void BM_BuildBallTables(benchmark::State &state)
{
    benchball::setUp();
    for (auto _ : state) {
        BALL_buildTables();
        benchmark::DoNotOptimize(BALL_tables.launch[0][100].plainX);
    }
    BALL_setHooks(nullptr);
}
BENCHMARK(BM_BuildBallTables)->Unit(benchmark::kMillisecond);

// The closed forms a kick solver evaluates: rise, apex speed, both crossings.
static void BM_SolveOverAPeak(benchmark::State &state)
{
    benchball::setUp();
    FixVec3 from{0, 0, 0}, to{0, 40 << 16, 1400 << 16}, v;
    for (auto _ : state) {
        int flags = BALL_solveToHeight(&from, &to, 9000, 200 << 16, 0, 32 << 16, 18 << 16, &v);
        benchmark::DoNotOptimize(flags);
        benchmark::DoNotOptimize(v);
    }
    BALL_setHooks(nullptr);
}
BENCHMARK(BM_SolveOverAPeak);
