// How evenly the tick timer ticks on this machine: ten seconds of ticks at
// 100 a second, each stamped on the monotonic clock by a tick callback.
// Reported (never judged):
//   period_mean_us   average time between ticks
//   jitter_sd_us     standard deviation of the time between ticks
//   period_min_us, period_max_us
//   late_p99_us      99th percentile of how far a tick fell from its ideal
//                    place on an exact 10 ms grid from the first tick
//   late_max_us      the worst of them
//   drift_us         where the last tick fell against the grid (the rate
//                    error over the whole run)
//   resyncs          restarts of the schedule after more than a second behind
// Also the processor clock as measured at start-up (MHz), and the cost of
// the calls the game makes many times per frame.
#include "cmn/list.h"
#include "pc/cpu.h"
#include "pc/timer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>
#include <vector>

namespace {

const int SECONDS = 10;
const int RATE = 100;
const int TICKS = SECONDS * RATE;

int64_t stamps[TICKS + 1];
std::atomic<int> stamped{0};

int64_t nowNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

void stampTick()
{
    int i = stamped.load(std::memory_order_relaxed);
    if (i <= TICKS) {
        stamps[i] = nowNs();
        stamped.store(i + 1, std::memory_order_release);
    }
}

void BM_TimerJitter(benchmark::State &state)
{
    for (auto _ : state) {
        if (TIMER_init(RATE) != RATE) {
            state.SkipWithError("the timer did not start");
            return;
        }
        int resyncsBefore = TIMER_resyncs();
        stamped = 0;
        TIMER_addcallback(stampTick);
        while (stamped.load(std::memory_order_acquire) <= TICKS)
            TIMER_wait(10);
        TIMER_removecallback(stampTick);
        int resyncs = TIMER_resyncs() - resyncsBefore;
        TIMER_shutdown();

        const double periodNs = 1e9 / RATE;
        std::vector<double> periods, late;
        for (int i = 1; i <= TICKS; i++)
            periods.push_back((double)(stamps[i] - stamps[i - 1]));
        for (int i = 0; i <= TICKS; i++)
            late.push_back(std::fabs((double)(stamps[i] - stamps[0]) - i * periodNs));
        double mean = 0;
        for (double p : periods)
            mean += p;
        mean /= (double)periods.size();
        double var = 0;
        for (double p : periods)
            var += (p - mean) * (p - mean);
        var /= (double)periods.size();
        std::vector<double> sortedLate = late;
        std::sort(sortedLate.begin(), sortedLate.end());

        state.counters["period_mean_us"] = mean / 1000;
        state.counters["jitter_sd_us"] = std::sqrt(var) / 1000;
        state.counters["period_min_us"] = *std::min_element(periods.begin(), periods.end()) / 1000;
        state.counters["period_max_us"] = *std::max_element(periods.begin(), periods.end()) / 1000;
        state.counters["late_p99_us"] = sortedLate[(size_t)(0.99 * (double)(sortedLate.size() - 1))] / 1000;
        state.counters["late_max_us"] = sortedLate.back() / 1000;
        state.counters["drift_us"] = ((double)(stamps[TICKS] - stamps[0]) - TICKS * periodNs) / 1000;
        state.counters["resyncs"] = resyncs;
    }
}
BENCHMARK(BM_TimerJitter)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The processor clock as start-up measures it (about a second).
void BM_CpuClock(benchmark::State &state)
{
    for (auto _ : state) {
        CPU_reset();
        benchmark::DoNotOptimize(CPU_detect());
    }
    state.counters["MHz"] = (double)CPU_features.mhz;
    state.counters["raw_MHz"] = (double)CPU_measuretsc() / 1e6;
}
BENCHMARK(BM_CpuClock)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// POLL_run within a tick that has already run its services: what every
// loop of the game pays most of the time.
int idleService(int, int) { return 0; }
void BM_PollRunSameTick(benchmark::State &state)
{
    TIMER_testMode(1);
    POLL_add(idleService, 0, 0);
    TIMER_testAdvance(1);
    POLL_run(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(POLL_run(0));
    POLL_remove(idleService);
    TIMER_testMode(0);
}
BENCHMARK(BM_PollRunSameTick);

// One tick by hand with 16 due services.
int services[16];
template <int I> int countingService(int, int)
{
    services[I]++;
    return 0;
}
template <int... I> void addServices(std::integer_sequence<int, I...>) { (POLL_add(countingService<I>, 0, 0), ...); }
template <int... I> void removeServices(std::integer_sequence<int, I...>) { (POLL_remove(countingService<I>), ...); }

void BM_PollRunSixteenDue(benchmark::State &state)
{
    TIMER_testMode(1);
    addServices(std::make_integer_sequence<int, 16>{});
    for (auto _ : state) {
        TIMER_testAdvance(1);
        benchmark::DoNotOptimize(POLL_run(0));
    }
    removeServices(std::make_integer_sequence<int, 16>{});
    TIMER_testMode(0);
}
BENCHMARK(BM_PollRunSixteenDue);

// A locked queue: append at the tail, pop from the head.
struct Node {
    LIST_link link;
    int value;
};
void BM_ListAppendPop(benchmark::State &state)
{
    LIST_header list{};
    LIST_init(&list, nullptr, 0);
    std::vector<Node> nodes(64);
    for (auto &n : nodes)
        LIST_append(&list, &n);
    for (auto _ : state)
        LIST_append(&list, LIST_pop(&list));
    LIST_free(&list);
}
BENCHMARK(BM_ListAppendPop);

} // namespace
