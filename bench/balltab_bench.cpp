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

namespace {

void quietPost(int, const void *, int) {}

void setUpBall()
{
    std::memset(&AI_state, 0, sizeof AI_state);
    std::memset(&AI_clock, 0, sizeof AI_clock);
    AI_state.playState = PLAYSTATE_STOPPED;
    PITCH_clear();
    PITCH_init(PITCH_STANDARD_WIDTH, PITCH_STANDARD_LENGTH);
    BallHooks h{};
    h.post = quietPost;
    BALL_setHooks(&h);
    BALL_state.airDragXZ = BALL_state.airDragY = 0.004f;
    BALL_state.gravity = -0.143f;
    BALL_state.maxSpeedXZ = 32 << 16;
    BALL_state.maxSpeedY = 18 << 16;
    BALL_setWeatherSet(0, 0.75f, 0.6f, 0.99f);
    BALL_init();
}

} // namespace

// Every table: flight time, curl, the roll table and four bounce tables.
static void BM_BuildBallTables(benchmark::State &state)
{
    setUpBall();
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
    setUpBall();
    FixVec3 from{0, 0, 0}, to{0, 40 << 16, 1400 << 16}, v;
    for (auto _ : state) {
        int flags = BALL_solveToHeight(&from, &to, 9000, 200 << 16, 0, 32 << 16, 18 << 16, &v);
        benchmark::DoNotOptimize(flags);
        benchmark::DoNotOptimize(v);
    }
    BALL_setHooks(nullptr);
}
BENCHMARK(BM_SolveOverAPeak);
