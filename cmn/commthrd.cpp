#include "cmn/commthrd.h"

#include <atomic>

#include "cmn/abort.h"
#include "pc/lock.h"
#include "pc/thread.h"

namespace {

constexpr int PERIOD_MS = 1000;

struct Installed {
    COMMTHRD_function function;
    void *pointer;
    int value;
};

std::atomic<bool> running{false};
std::atomic<bool> stopping{false};
THREAD_record record;
THREAD_handle wake = 0;
LOCK_object *lock = nullptr;
// Read by the thread under the lock, written by the caller under it too.
Installed installed{};

void keepAlive()
{
    if (!THREAD_iscurrent(&record)) {
        ABORT_callback("thread 1 doesn't think it's itself!\n");
        return;
    }
    while (!stopping.load()) {
        LOCK_enter(lock);
        Installed call = installed;
        if (call.function && !stopping.load())
            call.function(call.pointer, call.value);
        LOCK_leave(lock);
        if (stopping.load())
            break;
        THREAD_waitmany(1, &wake, PERIOD_MS);
    }
}

} // namespace

void COMMTHRD_start()
{
    if (running.load())
        return;
    lock = LOCK_create();
    wake = THREAD_newevent();
    if (!lock || !wake) {
        LOCK_destroy(lock);
        lock = nullptr;
        if (wake)
            THREAD_closehandle(wake);
        wake = 0;
        return;
    }
    LOCK_enter(lock);
    installed = Installed{};
    LOCK_leave(lock);
    stopping.store(false);
    record = THREAD_record{};
    if (!THREAD_create(keepAlive, 0, THREAD_BELOWNORMAL, 0, &record)) {
        LOCK_destroy(lock);
        lock = nullptr;
        THREAD_closehandle(wake);
        wake = 0;
        return;
    }
    running.store(true);
}

void COMMTHRD_stop()
{
    if (!running.load())
        return;
    stopping.store(true);
    THREAD_setevent(wake);
    THREAD_wait(&record, 0);
    LOCK_destroy(lock);
    lock = nullptr;
    THREAD_closehandle(wake);
    wake = 0;
    installed = Installed{};
    running.store(false);
}

void COMMTHRD_setCallback(COMMTHRD_function function, void *pointer, int value)
{
    if (lock)
        LOCK_enter(lock);
    installed = Installed{function, pointer, value};
    if (lock) {
        LOCK_leave(lock);
        THREAD_setevent(wake); // the new function runs at once
    }
}

int COMMTHRD_running() { return running.load() ? 1 : 0; }
