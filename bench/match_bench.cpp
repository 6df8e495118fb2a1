// Steps per second of a whole match, computer against computer: the quick
// match played through the game's own match half (the match start, the
// frame loop's periods and steps, the end) with the timer moved on by hand,
// as tools/matchsim plays it.
#include <benchmark/benchmark.h>

#include "match/records.h"
#include "match/rng.h"
#include "shell/frameloop.h"
#include "shell/game.h"

#include <unistd.h>


namespace {

uint64_t steps;

void countStep()
{
    steps++;
}

bool started()
{
    static const bool ok = chdir(KAVO_BENCH_GAME) == 0 && GAME_startSimulation() && GAME_setupSimulatedMatch(11, 1);
    return ok;
}

void BM_WholeMatch(benchmark::State &state)
{
    if (!started()) {
        state.SkipWithError("the game's data cannot be read");
        return;
    }
    BE_setStepHook(countStep);
    BE_setUnpaced(1);
    steps = 0;
    uint32_t seed = 1;
    for (auto _ : state) {
        RNG_seed(seed++);
        BE_enterSimulation();
        BE_run();
        BE_leaveSimulation();
        benchmark::DoNotOptimize(AI_clock.frameCount);
    }
    BE_setStepHook(nullptr);
    BE_setUnpaced(0);
    state.SetItemsProcessed((int64_t)steps);
    state.counters["steps/s"] = benchmark::Counter((double)steps, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WholeMatch)->Unit(benchmark::kMillisecond);

} // namespace
