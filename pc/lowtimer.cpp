// The secondary timer.
#include "pc/lowtimer.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "cmn/abort.h"
#include "pc/lock.h"
#include "pc/sys.h"
#include "pc/thread.h"
#include "pc/timer.h"

namespace {

// The locks and wake-ups. They are never destroyed: the thread may still
// be waiting on them while the process ends.
struct Sync {
    std::mutex eventMutex;
    std::condition_variable eventCondition;
    std::recursive_mutex controlMutex;
};
Sync &waits()
{
    static Sync *s = new Sync;
    return *s;
}

// Function slots, packed from slot 0, guarded by lock. The lock is made
// once and kept: a function that removes itself does so while the thread
// holds it.
LOWTIMER_function functions[LOWTIMER_FUNCTIONS];
LOCK_object *lock = nullptr;

// The wake event (auto-reset, waits().eventMutex) and the thread's generation: a thread ends as
// soon as the generation it was started with is no longer the current one.
bool eventSet = false;
unsigned generation = 0;
std::atomic<bool> threadRunning{false};
THREAD_record record;
thread_local bool onThread = false;
// Starting and stopping from the game thread are serialised by
// waits().controlMutex. A function that removes itself stops the thread
// without it, while the thread holds the function lock.

void runFunctions()
{
    LOCK_enter(lock);
    for (int i = 0; i < LOWTIMER_FUNCTIONS && functions[i]; i++)
        functions[i]();
    LOCK_leave(lock);
}

void LOWTIMER_thread(void *arg)
{
    unsigned gen = (unsigned)(uintptr_t)arg;
    onThread = true;
    for (;;) {
        {
            std::unique_lock<std::mutex> l(waits().eventMutex);
            waits().eventCondition.wait(l, [&] { return eventSet || generation != gen; });
            if (generation != gen)
                break;
            eventSet = false;
        }
        runFunctions();
    }
    onThread = false;
}

int count()
{
    int n = 0;
    while (n < LOWTIMER_FUNCTIONS && functions[n])
        n++;
    return n;
}

} // namespace

int wininittimer()
{
    std::lock_guard<std::recursive_mutex> control(waits().controlMutex);
    SYS_atexit(LOWTIMER_shutdown);
    if (!lock)
        lock = LOCK_create();
    if (!lock) {
        ABORT_callback("wininittimer - FAILED TO CREATE SECONDARY TIMER`S THREAD.\n");
        return 0;
    }
    if (threadRunning.load() || TIMER_testing())
        return 1;
    unsigned gen;
    {
        std::lock_guard<std::mutex> l(waits().eventMutex);
        gen = ++generation;
        eventSet = false;
    }
    record = THREAD_record{};
    if (!THREAD_createarg(LOWTIMER_thread, (void *)(uintptr_t)gen, 0, THREAD_ABOVENORMAL, -1, &record)) {
        ABORT_callback("wininittimer - FAILED TO CREATE SECONDARY TIMER`S THREAD.\n");
        return 0;
    }
    threadRunning.store(true);
    return 1;
}

void LOWTIMER_shutdown()
{
    if (onThread) {
        // From one of its own functions: the thread ends when they return.
        {
            std::lock_guard<std::mutex> l(waits().eventMutex);
            generation++;
        }
        threadRunning.store(false);
        return;
    }
    std::lock_guard<std::recursive_mutex> control(waits().controlMutex);
    if (!threadRunning.load())
        return;
    {
        std::lock_guard<std::mutex> l(waits().eventMutex);
        generation++;
    }
    waits().eventCondition.notify_all();
    THREAD_wait(&record, 0);
    threadRunning.store(false);
}

void LOWTIMER_signal()
{
    if (TIMER_testing()) {
        if (lock)
            runFunctions();
        return;
    }
    {
        std::lock_guard<std::mutex> l(waits().eventMutex);
        eventSet = true;
    }
    waits().eventCondition.notify_all();
}

void LOWTIMER_add(LOWTIMER_function function)
{
    if (!function)
        return;
    if (!lock || (!threadRunning.load() && !TIMER_testing())) {
        if (!wininittimer())
            return;
    }
    LOCK_enter(lock);
    int n = count();
    bool present = false;
    for (int i = 0; i < n; i++)
        present = present || functions[i] == function;
    if (!present && n < LOWTIMER_FUNCTIONS)
        functions[n] = function;
    LOCK_leave(lock);
}

void LOWTIMER_remove(LOWTIMER_function function)
{
    if (!function || !lock)
        return;
    LOCK_enter(lock);
    int n = count();
    for (int i = 0; i < n; i++) {
        if (functions[i] == function) {
            for (int j = i; j + 1 < n; j++)
                functions[j] = functions[j + 1];
            functions[--n] = nullptr;
            break;
        }
    }
    LOCK_leave(lock);
    if (n == 0)
        LOWTIMER_shutdown();
}

int LOWTIMER_count()
{
    if (!lock)
        return 0;
    LOCK_enter(lock);
    int n = count();
    LOCK_leave(lock);
    return n;
}
