// The tick timer, tick callbacks and polled services.
#include "pc/timer.h"
#include "pc/tickcount.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <mutex>

#include "cmn/abort.h"
#include "pc/lowtimer.h"
#include "pc/sys.h"
#include "pc/thread.h"

namespace {

// The locks and wake-ups. They are never destroyed: the threads may still
// be waiting on them while the process ends.
struct Sync {
    std::mutex eventMutex;
    std::condition_variable eventCondition;
    std::mutex tickMutex;
    std::condition_variable tickCondition;
    std::recursive_mutex callbackMutex;
    std::recursive_mutex controlMutex;
};
Sync &waits()
{
    static Sync *s = new Sync;
    return *s;
}

// Frequency (0 while no timer runs) and the running frequency, which the
// threads' loops test.
std::atomic<int> frequency{0};
std::atomic<int> runningFrequency{0};
std::atomic<bool> testing{false};

// Both counters count the tick thread's wake-ups.
std::atomic<unsigned> userCounter{0};
std::atomic<unsigned> serviceCounter{0};

// The schedule. Only TIMER_init and the pacing thread touch it (the count of
// restarts is read by anyone).
TIMER_schedule schedule{};
std::atomic<int> resyncCount{0};

// Each start of the threads has its own generation; a thread ends as soon
// as the generation it was started with is no longer the current one.
std::atomic<unsigned> generation{0};

// The tick event: auto-reset, so that wake-ups that come while the tick
// thread is busy merge into one.
bool eventSet = false;

// Waiters for the next tick (TIMER_wait, TIMER_init's check).

// Tick callbacks. The tick thread holds the table's lock
// (waits().callbackMutex) while it calls them, so that a function removed is
// not running any more.
std::atomic<TIMER_callback> callbacks[TIMER_CALLBACKS];

// A test's hold on the ticks (TIMER_testHold), asked under the same lock.
std::atomic<TIMER_holdfunction> holdFunction{nullptr};

// Starting and stopping are serialised (waits().controlMutex).
THREAD_record tickRecord;
THREAD_record pacerRecord;
bool tickStarted = false;
bool pacerStarted = false;
thread_local bool onTickThread = false;
thread_local bool onPacerThread = false;

struct PollSlot {
    std::atomic<POLL_function> function{nullptr};
    std::atomic<int> interval{0};
    std::atomic<unsigned> due{0};
    std::atomic<bool> running{false};
};
PollSlot pollSlots[POLL_SERVICES];
std::atomic<unsigned> lastPollTick{0};

int64_t monotonicNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

int64_t monotonicMs() { return monotonicNs() / 1000000; }

std::atomic<int64_t> testMs{0}; // GetTickCount in test mode

bool current(unsigned gen) { return generation.load() == gen && runningFrequency.load() != 0; }

void wakeWaiters()
{
    { std::lock_guard<std::mutex> lock(waits().tickMutex); }
    waits().tickCondition.notify_all();
}

// One tick, as the tick thread runs it.
void tick()
{
    userCounter.fetch_add(1);
    serviceCounter.fetch_add(1);
    wakeWaiters();
    std::lock_guard<std::recursive_mutex> lock(waits().callbackMutex);
    for (auto &slot : callbacks)
        if (TIMER_callback f = slot.load())
            f();
}

// Whether a test holds the ticks: this one goes by uncounted.
bool held()
{
    if (!holdFunction.load())
        return false;
    std::lock_guard<std::recursive_mutex> lock(waits().callbackMutex);
    TIMER_holdfunction f = holdFunction.load();
    return f && f() != 0;
}

void signalTick()
{
    {
        std::lock_guard<std::mutex> lock(waits().eventMutex);
        eventSet = true;
    }
    waits().eventCondition.notify_all();
}

// The tick thread.
void TIMER_thread(void *arg)
{
    unsigned gen = (unsigned)(uintptr_t)arg;
    onTickThread = true;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(waits().eventMutex);
            waits().eventCondition.wait(lock, [&] { return eventSet || !current(gen); });
            if (!current(gen))
                break;
            eventSet = false;
        }
        if (held())
            continue;
        tick();
    }
    onTickThread = false;
}

// Sleeps to an absolute time of the monotonic clock, waking at least every
// 50 ms to see whether the timer was stopped.
void sleepUntil(int64_t targetNs, unsigned gen)
{
    for (;;) {
        if (!current(gen))
            return;
        int64_t now = monotonicNs();
        if (now >= targetNs)
            return;
        int64_t until = targetNs - now > 50000000 ? now + 50000000 : targetNs;
        timespec ts;
        ts.tv_sec = until / 1000000000;
        ts.tv_nsec = until % 1000000000;
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
    }
}

// The pacing thread: advances the schedule by one period, sleeps to the due
// time and wakes the tick thread and the secondary timer.
void TIMER_pacer(void *arg)
{
    unsigned gen = (unsigned)(uintptr_t)arg;
    onPacerThread = true;
    while (current(gen)) {
        int before = schedule.resyncs;
        int64_t nowNs = monotonicNs();
        int64_t delay = TIMER_step(&schedule, nowNs / 1000000);
        if (schedule.resyncs != before)
            resyncCount.fetch_add(schedule.resyncs - before);
        // The fraction places the tick within its millisecond, so that
        // rates whose period is no whole number of milliseconds tick evenly.
        // Behind the schedule, the next tick comes a millisecond from now.
        int64_t target = schedule.due * 1000000 + (int64_t)(((uint64_t)schedule.fraction * 1000000) >> 16);
        if (delay != schedule.due - nowNs / 1000000)
            target = nowNs + 1000000;
        sleepUntil(target, gen);
        if (!current(gen))
            break;
        signalTick();
        LOWTIMER_signal();
    }
    onPacerThread = false;
}

void stopThreads()
{
    generation.fetch_add(1);
    {
        std::lock_guard<std::mutex> lock(waits().eventMutex);
        eventSet = false;
    }
    waits().eventCondition.notify_all();
    wakeWaiters();
    if (pacerStarted) {
        if (!onPacerThread)
            THREAD_wait(&pacerRecord, 0);
        pacerStarted = false;
    }
    if (tickStarted) {
        // A tick callback that stops the timer lets its own thread end
        // when it returns.
        if (!onTickThread)
            THREAD_wait(&tickRecord, 0);
        tickStarted = false;
    }
}

// Waits for the user counter to move on from seen. False when no timer runs
// (nothing would ever move it).
bool nextTick(unsigned seen)
{
    if (testing.load()) {
        if (userCounter.load() == seen)
            TIMER_testAdvance(1);
        return true;
    }
    if (runningFrequency.load() == 0 || onTickThread)
        return false;
    std::unique_lock<std::mutex> lock(waits().tickMutex);
    waits().tickCondition.wait(lock, [&] { return userCounter.load() != seen || runningFrequency.load() == 0; });
    return userCounter.load() != seen;
}

void sleepHundredths(int ticks)
{
    int64_t ns = (int64_t)ticks * 10000000;
    timespec ts;
    ts.tv_sec = ns / 1000000000;
    ts.tv_nsec = ns % 1000000000;
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, &ts) == EINTR) {
    }
}

} // namespace

int64_t TIMER_step(TIMER_schedule *s, int64_t nowMs)
{
    uint32_t sum = s->period + s->fraction;
    s->due += sum >> 16;
    s->fraction = sum & 0xFFFF;
    int64_t delay = s->due - nowMs;
    if (delay < 1) {
        // More than a second behind: start again from now rather than
        // catch up in a burst.
        if (delay < -1000) {
            s->due = nowMs + 1;
            s->resyncs++;
        }
        delay = 1;
    }
    return delay;
}

int TIMER_init(int requested)
{
    std::lock_guard<std::recursive_mutex> control(waits().controlMutex);
    for (int attempt = 0; attempt < 5; attempt++) {
        TIMER_shutdown();
        int f = requested == 0 ? TIMER_DEFAULTRATE : requested;
        if (f < 1 || f > 10000) {
            ABORT_callback("TIMER_init - BAD TIMER FREQUENCY SPECIFIED %d\n", f);
            f = TIMER_DEFAULTRATE;
        }
        userCounter.store(0);
        schedule.fraction = 0;
        schedule.period = 65536000u / (unsigned)f;

        timespec res;
        if (clock_getres(CLOCK_MONOTONIC, &res) != 0) {
            ABORT_callback("TIMER_init - MULTIMEDIA TIMER NOT FOUND.\n");
            frequency.store(0);
            return 0;
        }
        // The schedule counts whole milliseconds: a tick shorter than one
        // cannot be paced.
        if (schedule.period < 65536) {
            ABORT_callback("TIMER_init - MULTIMEDIA TIMER CANNOT SUPPORT THIS FREQUENCY.\n");
            return 0;
        }

        if (testing.load()) {
            SYS_atexit(TIMER_shutdown);
            runningFrequency.store(f);
            frequency.store(f);
            return f;
        }

        unsigned gen = generation.fetch_add(1) + 1;
        runningFrequency.store(f);
        {
            std::lock_guard<std::mutex> lock(waits().eventMutex);
            eventSet = false;
        }
        tickRecord = THREAD_record{};
        if (!THREAD_createarg(TIMER_thread, (void *)(uintptr_t)gen, 0, THREAD_HIGHEST, -1, &tickRecord)) {
            runningFrequency.store(0);
            ABORT_callback("TIMER_init - FAILED TO CREATE TIMER THREAD.\n");
            return 0;
        }
        tickStarted = true;

        schedule.due = monotonicMs();
        schedule.fraction = 0;
        pacerRecord = THREAD_record{};
        if (!THREAD_createarg(TIMER_pacer, (void *)(uintptr_t)gen, 0, THREAD_TIMECRITICAL, -1, &pacerRecord)) {
            int error = errno;
            frequency.store(0);
            runningFrequency.store(0);
            stopThreads();
            ABORT_callback("TIMER_init - FAILED TO INITIALIZE MULTIMEDIA TIMER : 0x%x.\n", error);
            return 0;
        }
        pacerStarted = true;

        SYS_atexit(TIMER_shutdown);
        frequency.store(f);

        // The first tick must come: wait up to 5 ms per tick of the
        // frequency (and never less than half a second and five ticks).
        int64_t limitMs = (int64_t)f * 5;
        int64_t atLeast = 500 + 5000 / f;
        if (limitMs < atLeast)
            limitMs = atLeast;
        {
            std::unique_lock<std::mutex> lock(waits().tickMutex);
            waits().tickCondition.wait_for(lock, std::chrono::milliseconds(limitMs),
                                   [] { return userCounter.load() != 0 || runningFrequency.load() == 0; });
        }
        if (userCounter.load() == 0)
            TIMER_shutdown();
        if (frequency.load() != 0)
            return frequency.load();
    }
    ABORT_callback("TIMER_init - FAILED TO INITIALIZE WINDOWS MULTIMEDIA TIMER, TRY RE-RUNNING.\n");
    return 0;
}

void TIMER_shutdown()
{
    if (onTickThread || onPacerThread) {
        // From a tick callback or the secondary timer's signal: stop, and
        // let this thread end when its work returns.
        frequency.store(0);
        runningFrequency.store(0);
        generation.fetch_add(1);
        waits().eventCondition.notify_all();
        wakeWaiters();
        return;
    }
    std::lock_guard<std::recursive_mutex> control(waits().controlMutex);
    frequency.store(0);
    runningFrequency.store(0);
    stopThreads();
    schedule.fraction = 0;
}

unsigned TIMER_ticks() { return userCounter.load(); }

unsigned TIMER_servicecount() { return serviceCounter.load(); }

int64_t GetTickCount() { return testing.load() ? testMs.load() : monotonicMs(); }

int TIMER_frequency() { return frequency.load(); }

int TIMER_rate()
{
    int f = frequency.load();
    return f ? f : TIMER_DEFAULTRATE;
}

int TIMER_resyncs() { return resyncCount.load(); }

int TIMER_wait(int ticks)
{
    if (ticks <= 0)
        return 0;
    unsigned start = userCounter.load();
    if (!testing.load() && (runningFrequency.load() == 0 || onTickThread)) {
        sleepHundredths(ticks);
        return 0;
    }
    for (;;) {
        unsigned now = userCounter.load();
        if (now - start >= (unsigned)ticks)
            return (int)(now - start - (unsigned)ticks);
        POLL_run(0);
        if (userCounter.load() == now && !nextTick(now))
            return 0;
    }
}

void TIMER_addcallback(TIMER_callback function)
{
    if (!function)
        return;
    std::lock_guard<std::recursive_mutex> lock(waits().callbackMutex);
    for (auto &slot : callbacks)
        if (slot.load() == function)
            return;
    for (auto &slot : callbacks) {
        if (!slot.load()) {
            slot.store(function);
            return;
        }
    }
}

void TIMER_removecallback(TIMER_callback function)
{
    if (!function)
        return;
    std::lock_guard<std::recursive_mutex> lock(waits().callbackMutex);
    for (auto &slot : callbacks)
        if (slot.load() == function)
            slot.store(nullptr);
}

void POLL_add(POLL_function function, int interval, int firstdelay)
{
    if (!function)
        return;
    PollSlot *slot = nullptr;
    for (auto &s : pollSlots)
        if (s.function.load() == function) {
            slot = &s;
            break;
        }
    if (!slot)
        for (auto &s : pollSlots)
            if (!s.function.load()) {
                slot = &s;
                break;
            }
    if (!slot)
        return;
    slot->interval.store(interval);
    slot->due.store(serviceCounter.load() + (unsigned)firstdelay);
    slot->running.store(false);
    slot->function.store(function);
}

void POLL_remove(POLL_function function)
{
    if (!function)
        return;
    for (auto &s : pollSlots)
        if (s.function.load() == function)
            s.function.store(nullptr);
}

int POLL_run(int argument)
{
    unsigned tickNow = serviceCounter.load();
    if (lastPollTick.exchange(tickNow) == tickNow)
        return 0;
    int result = 0;
    for (auto &s : pollSlots) {
        POLL_function f = s.function.load();
        if (!f)
            continue;
        unsigned counter = serviceCounter.load();
        unsigned dueTick = s.due.load();
        // Compared as a difference, so that the counter may wrap.
        if ((int)(counter - dueTick) < 0)
            continue;
        if (s.running.exchange(true))
            continue;
        result |= f(argument, (int)(counter - dueTick));
        // Due again one interval after this run ended, unless the service
        // gave its slot up meanwhile.
        if (s.function.load() == f)
            s.due.store(serviceCounter.load() + (unsigned)s.interval.load());
        s.running.store(false);
    }
    return result;
}

int POLL_runticks(int ticks)
{
    if (ticks <= 0)
        return 0;
    unsigned start = userCounter.load();
    if (!testing.load() && (runningFrequency.load() == 0 || onTickThread)) {
        sleepHundredths(ticks);
        return 0;
    }
    for (;;) {
        unsigned now = userCounter.load();
        if (now - start >= (unsigned)ticks)
            return 0;
        if (int r = POLL_run(0))
            return r;
        if (userCounter.load() == now && !nextTick(now))
            return 0;
    }
}

void TIMER_testMode(int on)
{
    std::lock_guard<std::recursive_mutex> control(waits().controlMutex);
    TIMER_shutdown();
    testing.store(on != 0);
    userCounter.store(0);
    runningFrequency.store(on ? TIMER_DEFAULTRATE : 0);
    frequency.store(on ? TIMER_DEFAULTRATE : 0);
    schedule.period = 65536000u / TIMER_DEFAULTRATE;
}

int TIMER_testing() { return testing.load() ? 1 : 0; }

void TIMER_testAdvance(int ticks)
{
    if (!testing.load())
        return;
    const int rate = frequency.load() > 0 ? frequency.load() : TIMER_DEFAULTRATE;
    for (int i = 0; i < ticks; i++) {
        testMs.fetch_add(1000 / rate);
        tick();
        LOWTIMER_signal();
    }
}

void TIMER_testHold(TIMER_holdfunction held)
{
    std::lock_guard<std::recursive_mutex> lock(waits().callbackMutex);
    holdFunction.store(held);
}
