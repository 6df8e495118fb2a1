// Steps per second of a whole match, computer against computer: the quick
// match played through the game's own match half (the match start, the
// frame loop's periods and steps, the end) with the timer moved on by hand,
// as tools/matchsim plays it. "times real time" is the seconds of play (the
// steps at the step clock's rate) run in a second of the benchmark's own
// wall time, as matchsim prints it.
#include <benchmark/benchmark.h>

#include "match/records.h"
#include "match/rng.h"
#include "shell/frameloop.h"
#include "shell/game.h"
#include "shell/stepclock.h"

#include <chrono>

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
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        RNG_seed(seed++);
        BE_enterSimulation();
        BE_run();
        BE_leaveSimulation();
        benchmark::DoNotOptimize(AI_clock.frameCount);
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    BE_setStepHook(nullptr);
    BE_setUnpaced(0);
    state.SetItemsProcessed((int64_t)steps);
    state.counters["steps/s"] = benchmark::Counter((double)steps, benchmark::Counter::kIsRate);
    const int rate = STEPCLOCK_getStepRate() > 0 ? STEPCLOCK_getStepRate() : 60;
    state.counters["times real time"] = wall > 0 ? (double)steps / rate / wall : 0.0;
}
BENCHMARK(BM_WholeMatch)->Unit(benchmark::kMillisecond);

} // namespace
