// Cost of the ball's flight: a whole predicted flight (300 integrator ticks
// with their collision steps) and one simulation step of playback.
#include <benchmark/benchmark.h>

#include <cstring>

#include "match/ball.h"
#include "match/ballflight.h"
#include "match/pitch.h"
#include "match/records.h"

#include "bench/benchball.h"

// A shot from the penalty spot into the net, predicted 300 ticks ahead.
static void BM_PredictShotIntoTheNet(benchmark::State &state)
{
    benchball::setUp();
    WorldPos spot{0, 0, PITCH_geometry.halfLength - PITCH_geometry.spotDistance};
    for (auto _ : state) {
        BALL_place(&spot, 0);
        BALL_startFlight(&BALL_state.path, 7 << 16, 6 << 16, 24 << 16, 3000, 300);
        benchmark::DoNotOptimize(BALL_state.path.goalTick);
    }
    state.SetItemsProcessed(state.iterations() * 300);
    BALL_setHooks(nullptr);
}
BENCHMARK(BM_PredictShotIntoTheNet);

// One step of two ticks of a lofted ball in flight: 16 ticks predicted, 2 played.
static void BM_StepTwoTicks(benchmark::State &state)
{
    benchball::setUp();
    WorldPos start{0, 0, -2000};
    BALL_place(&start, 0);
    BALL_startFlight(&BALL_state.path, 0, 12 << 16, 16 << 16, 0, 300);
    int played = 0;
    for (auto _ : state) {
        AI_clock.ticksThisFrame = 2;
        AI_clock.frameCount += 2;
        BALL_update();
        if ((played += 2) >= 600) {
            state.PauseTiming();
            BALL_place(&start, 0);
            BALL_startFlight(&BALL_state.path, 0, 12 << 16, 16 << 16, 0, 300);
            played = 0;
            state.ResumeTiming();
        }
    }
    BALL_setHooks(nullptr);
}
BENCHMARK(BM_StepTwoTicks);
