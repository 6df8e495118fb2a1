// The tagged heap against the C library's allocator, on the same pattern of
// sizes and lifetimes, and the 16-bit CRC.
#include "cmn/mem.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace {

// Replays one fixed pattern of allocations and frees against the tagged heap, its high end and
// malloc, and times the CRC apart from them. The pattern is built once and only read afterwards,
// so threads can share it, while each thread keeps its own table of live blocks. As all the
// allocators see the same sizes and lifetimes, their times can be set side by side.
struct Pattern {
    std::vector<int> sizes;
    std::vector<int> frees; // which live slot each step frees
    Pattern()
    {
        std::mt19937 rng(7);
        for (int i = 0; i < 4096; i++) {
            // Sizes run from 16 to 2015 bytes.
            sizes.push_back(16 + (int)(rng() % 2000));
            frees.push_back((int)(rng() % 64));
        }
    }
};
const Pattern &pattern()
{
    static Pattern p;
    return p;
}

template <typename Alloc, typename Free> void churn(benchmark::State &state, Alloc alloc, Free release)
{
    const Pattern &p = pattern();
    std::vector<void *> live(64, nullptr);
    size_t step = 0;
    for (auto _ : state) {
        size_t i = step++ % p.sizes.size();
        void *&slot = live[(size_t)p.frees[i]];
        // Slots start out null, so release must accept a null pointer. Freeing before allocating
        // keeps at most 64 blocks live a thread.
        release(slot);
        slot = alloc(p.sizes[i]);
        benchmark::DoNotOptimize(slot);
    }
    // Hands back what is still live, outside the timed loop.
    for (void *q : live)
        release(q);
}

void BM_MemAllocFree(benchmark::State &state)
{
    churn(state, [](int n) { return MEM_alloc("bench", n, 0); }, [](void *q) { MEM_free(q); });
}
// Runs with 1, 2 and 4 threads, to show the cost of contention.
BENCHMARK(BM_MemAllocFree)->ThreadRange(1, 4);

void BM_MemAllocFreeHigh(benchmark::State &state)
{
    churn(state, [](int n) { return MEM_alloc("bench", n, MEM_FLAG_HIGH); }, [](void *q) { MEM_free(q); });
}
BENCHMARK(BM_MemAllocFreeHigh);

void BM_MallocFree(benchmark::State &state)
{
    churn(state, [](int n) { return std::malloc((size_t)n); }, [](void *q) { std::free(q); });
}
BENCHMARK(BM_MallocFree)->ThreadRange(1, 4);

void BM_Crc16(benchmark::State &state)
{
    std::vector<unsigned char> data((size_t)state.range(0), 0x5A);
    for (auto _ : state)
        benchmark::DoNotOptimize(MEM_crc16(data.data(), (int)data.size()));
    state.SetBytesProcessed((int64_t)state.iterations() * state.range(0));
}
BENCHMARK(BM_Crc16)->Arg(2160)->Arg(65536);

} // namespace
