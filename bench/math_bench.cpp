// Throughput of the maths: the vector pipeline on arrays, and the integer
// angle and square-root routines the simulation calls most.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "cmn/math.h"
#include "cmn/pipeline.h"

// Measures the vector routines in vectors a second and the integer angle and root routines in time
// a pass. The array benchmarks fill their input once and transform it again on every pass. The
// integer ones feed each pass's values into the next, and add up the results so that the compiler
// cannot drop the calls.
static void BM_PipelineRotateTranslateProject(benchmark::State &state)
{
    const int n = (int)state.range(0);
    std::vector<Vec3> in(n);
    std::vector<float> out((size_t)n * 8);
    // Varied points: x runs from -48 to 48, y from 0 to 12 and z from 20 to 50, before the
    // rotation.
    for (int i = 0; i < n; i++)
        in[i] = Vec3{(float)(i % 97) - 48, (float)(i % 13), 20.0f + (float)(i % 31)};
    Mat3 m;
    MATH_anglestomat3(0.1f, 0.2f, 0.3f, &m);
    Vec3 t{1, 2, 3};
    // The matrix and translation are shared state of the maths module: the old ones are kept here
    // and put back after the loop.
    const Mat3 *oldm = MATH_setmatrix(&m);
    const Vec3 *oldt = MATH_settranslation(&t);
    for (auto _ : state) {
        MATH_pipeline(MATH_PIPE_ROTATE | MATH_PIPE_TRANSLATE | MATH_PIPE_PROJECT, n, in.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    MATH_setmatrix(oldm);
    MATH_settranslation(oldt);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PipelineRotateTranslateProject)->Arg(64)->Arg(4096);

static void BM_VecRotate(benchmark::State &state)
{
    const int n = (int)state.range(0);
    std::vector<Vec3> in(n, Vec3{1, 0, 0}), out(n);
    Mat3 m;
    MATH_roty(&m, 0.25f);
    for (auto _ : state) {
        MATH_vecrotaten(n, in.data(), &m, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
// Three vectors show mostly the cost of the call, 4096 the cost of each vector.
BENCHMARK(BM_VecRotate)->Arg(3)->Arg(4096);

static void BM_Atan2(benchmark::State &state)
{
    int32_t x = 12345, z = -54321, acc = 0;
    for (auto _ : state) {
        acc += MATH_atan2(x, z) + MATH_atan2fine(z, x);
        x = x * 1103515245 + 12345;
        z ^= x >> 3;
    }
    benchmark::DoNotOptimize(acc);
}
BENCHMARK(BM_Atan2);

static void BM_LengthAndRoots(benchmark::State &state)
{
    int32_t a = 1234, b = 4321, acc = 0;
    for (auto _ : state) {
        // The masks keep both lengths within 0 to 32767 and clear the sign bit for MATH_fixsqrt;
        // MATH_isqrt takes all 32 bits as unsigned.
        acc += MATH_fixlength(a & 0x7FFF, b & 0x7FFF) + (int32_t)MATH_isqrt((uint32_t)a) + MATH_fixsqrt(b & 0x7FFFFFFF);
        a = a * 1103515245 + 12345;
        b ^= a >> 5;
    }
    benchmark::DoNotOptimize(acc);
}
BENCHMARK(BM_LengthAndRoots);
