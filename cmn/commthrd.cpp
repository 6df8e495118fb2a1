/*
 * Calls one installed function repeatedly on a background thread, with a CommThread holding all
 * the state of one such thread and a static one serving the calls that take no thread. Starting
 * makes the lock and the wake event before the thread, because the loop uses both from its first
 * pass. The function and its arguments change hands under the lock, and the event cuts short the
 * wait between calls.
 */
#include "cmn/commthrd.h"

#include <atomic>
#include <new>

#include "cmn/abort.h"
#include "pc/lock.h"
#include "pc/thread.h"

struct CommThread {
    std::atomic<bool> running{false};
    std::atomic<bool> stopping{false};
    THREAD_record record{};
    THREAD_handle wake = 0;
    // Null while no thread is started; COMMTHRD_setCallbackOn then stores its values without
    // locking or waking.
    LOCK_object *lock = nullptr;
    // Read by the thread under the lock, written by the caller under it too.
    COMMTHRD_function function = nullptr;
    void *pointer = nullptr;
    int value = 0;
};

namespace {

constexpr int PERIOD_MS = 1000;

CommThread shared;

void keepAlive(void *argument)
{
    auto *t = static_cast<CommThread *>(argument);
    if (!THREAD_iscurrent(&t->record)) {
        ABORT_callback("thread 1 doesn't think it's itself!\n");
        return;
    }
    while (!t->stopping.load()) {
        LOCK_enter(t->lock);
        // The flag is tested again because a stop may arrive while this thread waits for the lock.
        if (t->function && !t->stopping.load())
            t->function(t->pointer, t->value);
        LOCK_leave(t->lock);
        if (t->stopping.load())
            break;
        THREAD_waitmany(1, &t->wake, PERIOD_MS);
    }
}

} // namespace

CommThread *COMMTHRD_create() { return new (std::nothrow) CommThread; }

void COMMTHRD_destroy(CommThread *t)
{
    // The shared instance has static storage, so it must never reach delete.
    if (!t || t == &shared)
        return;
    COMMTHRD_stopOn(t);
    delete t;
}

void COMMTHRD_startOn(CommThread *t)
{
    if (!t || t->running.load())
        return;
    t->lock = LOCK_create();
    t->wake = THREAD_newevent();
    if (!t->lock || !t->wake) {
        LOCK_destroy(t->lock);
        t->lock = nullptr;
        if (t->wake)
            THREAD_closehandle(t->wake);
        t->wake = 0;
        return;
    }
    // Anything installed before the start is dropped here, so install after starting.
    LOCK_enter(t->lock);
    t->function = nullptr;
    t->pointer = nullptr;
    t->value = 0;
    LOCK_leave(t->lock);
    // A flag left set by an earlier stop would end the new loop at its first test.
    t->stopping.store(false);
    t->record = THREAD_record{};
    if (!THREAD_createarg(keepAlive, t, 0, THREAD_BELOWNORMAL, 0, &t->record)) {
        LOCK_destroy(t->lock);
        t->lock = nullptr;
        THREAD_closehandle(t->wake);
        t->wake = 0;
        return;
    }
    t->running.store(true);
}

void COMMTHRD_stopOn(CommThread *t)
{
    if (!t || !t->running.load())
        return;
    // The flag goes first: a thread woken without it would loop and wait again.
    t->stopping.store(true);
    THREAD_setevent(t->wake);
    THREAD_wait(&t->record, 0);
    LOCK_destroy(t->lock);
    t->lock = nullptr;
    THREAD_closehandle(t->wake);
    t->wake = 0;
    t->function = nullptr;
    t->pointer = nullptr;
    t->value = 0;
    t->running.store(false);
}

void COMMTHRD_setCallbackOn(CommThread *t, COMMTHRD_function function, void *pointer, int value)
{
    if (!t)
        return;
    // The thread holds this lock during a call, so a caller on another thread blocks until that
    // call returns; afterwards the old pointer is no longer used.
    if (t->lock)
        LOCK_enter(t->lock);
    t->function = function;
    t->pointer = pointer;
    t->value = value;
    if (t->lock) {
        LOCK_leave(t->lock);
        THREAD_setevent(t->wake); // the new function runs at once
    }
}

int COMMTHRD_runningOn(CommThread *t) { return t && t->running.load() ? 1 : 0; }

void COMMTHRD_start() { COMMTHRD_startOn(&shared); }
void COMMTHRD_stop() { COMMTHRD_stopOn(&shared); }
void COMMTHRD_setCallback(COMMTHRD_function function, void *pointer, int value)
{
    COMMTHRD_setCallbackOn(&shared, function, pointer, value);
}
int COMMTHRD_running() { return COMMTHRD_runningOn(&shared); }
