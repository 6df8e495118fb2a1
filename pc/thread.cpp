// Threads, events and waits on POSIX threads.
#include "pc/thread.h"

#include "cmn/mem.h"
#include "pc/lock.h"
#include "pc/sys.h"
#include "pc/timer.h"

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <semaphore>
#include <vector>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// ---------------------------------------------------------------- handles

// What a waiting thread sleeps on; every waitable it waits for knows it.
struct Waiter {
    // Guards woken.
    std::mutex m;
    std::condition_variable cv;
    // Stays set until the waiter clears it, so a wake that comes before the thread sleeps is not
    // lost.
    bool woken = false;
};

// An AUTO event is cleared by the wait that sees it, a MANUAL one stays set until it is reset, and
// a THREAD handle is signalled when its thread ends or is killed.
enum Kind { KIND_NONE = 0, KIND_AUTO, KIND_MANUAL, KIND_THREAD };

// Slots are reused, so a handle carries the generation it was made with, and closing the handle
// changes the slot's.
struct Slot {
    std::mutex m;
    uint16_t gen = 1;
    Kind kind = KIND_NONE;
    bool signalled = false;
    // Points into the waiting threads' own Waiters, so each wait must take itself out before it
    // returns or its thread ends.
    std::vector<Waiter *> waiters;
};

// Slots live in chunks that stay where they are, so a Slot pointer remains usable after
// g_slotsMutex is released.
const int CHUNK = 256;
// 255 chunks of 256 make 65280 slots, so index + 1 fits in 16 bits.
const int MAXCHUNKS = 255; // handles keep their index in 16 bits
std::mutex g_slotsMutex;
Slot *g_chunks[MAXCHUNKS];
int g_slotCount = 0;
// Never destroyed: a detached thread that ends while the process runs its
// exit handlers still hands its handles back here.
std::vector<int> &g_freeSlots = *new std::vector<int>;

// Index 300 is slot 44 of chunk 1.
Slot *slotat(int index) { return &g_chunks[index / CHUNK][index % CHUNK]; }

// Index 4 in generation 2 gives 0x00020005. The added 1 keeps the low half from being 0, so 0 can
// mean no handle.
THREAD_handle makehandle(int index, uint16_t gen) { return ((THREAD_handle)gen << 16) | (THREAD_handle)(index + 1); }

// The slot of a handle and the generation the handle names (the slot is
// only valid while its generation matches and it holds something).
Slot *lookup(THREAD_handle h, uint16_t *gen)
{
    if (h == 0 || h > 0xFFFFFFFFu)
        return nullptr;
    int index = (int)(h & 0xFFFF) - 1;
    std::lock_guard<std::mutex> guard(g_slotsMutex);
    if (index < 0 || index >= g_slotCount)
        return nullptr;
    *gen = (uint16_t)(h >> 16);
    return slotat(index);
}

// The caller must hold the slot's mutex, or the answer may be out of date at once.
bool valid(const Slot *s, uint16_t gen) { return s->kind != KIND_NONE && s->gen == gen; }

THREAD_handle newhandle(Kind kind)
{
    int index;
    {
        std::lock_guard<std::mutex> guard(g_slotsMutex);
        // The slot freed last is reused first; a new chunk is allocated only when no free slot is
        // left and the last chunk is full.
        if (!g_freeSlots.empty()) {
            index = g_freeSlots.back();
            g_freeSlots.pop_back();
        } else {
            if (g_slotCount == MAXCHUNKS * CHUNK)
                return 0;
            if (g_slotCount % CHUNK == 0)
                g_chunks[g_slotCount / CHUNK] = new Slot[CHUNK];
            index = g_slotCount++;
        }
    }
    Slot *s = slotat(index);
    std::lock_guard<std::mutex> guard(s->m);
    s->kind = kind;
    s->signalled = false;
    s->waiters.clear();
    return makehandle(index, s->gen);
}

void wakeall(Slot *s)
{
    // The caller holds the slot's mutex and each waiter's mutex is taken inside it, so the order
    // is slot, then waiter.
    for (Waiter *w : s->waiters) {
        std::lock_guard<std::mutex> guard(w->m);
        w->woken = true;
        w->cv.notify_all();
    }
}

void signal(THREAD_handle h, bool threadend)
{
    uint16_t gen;
    Slot *s = lookup(h, &gen);
    if (!s)
        return;
    std::lock_guard<std::mutex> guard(s->m);
    // Keeps the two uses apart: setting an event through a thread's handle does nothing, and a
    // thread's end cannot signal an event.
    if (!valid(s, gen) || (s->kind == KIND_THREAD) != threadend)
        return;
    s->signalled = true;
    wakeall(s);
}

void closehandle(THREAD_handle h)
{
    uint16_t gen;
    Slot *s = lookup(h, &gen);
    if (!s)
        return;
    {
        std::lock_guard<std::mutex> guard(s->m);
        if (!valid(s, gen))
            return;
        // From here on the old handle no longer passes valid. Waiters are woken so that they look
        // again, find the handle gone and stop waiting.
        s->kind = KIND_NONE;
        s->signalled = false;
        s->gen = (uint16_t)(s->gen + 1 ? s->gen + 1 : 1);
        wakeall(s);
        s->waiters.clear();
    }
    // Only the call that found the handle valid gets here, so closing a handle twice puts its
    // index back once.
    std::lock_guard<std::mutex> guard(g_slotsMutex);
    g_freeSlots.push_back((int)(h & 0xFFFF) - 1);
}

// ----------------------------------------------------------- thread table

struct Entry {
    int32_t serial; // 0: free
    uint32_t handle;
    int32_t tid;
};
static_assert(sizeof(Entry) == 12);

// Per entry, beside the table: what a kill needs to reach the thread.
struct ThreadCtl {
    // Kept here and not in thread-local storage, so that THREAD_kill can wake the thread from
    // outside.
    Waiter waiter;
    std::atomic<bool> killed{false};
    bool busy = false; // a thread still runs on this entry (even after a kill)
};

std::mutex g_tableMutex;
Entry *g_table = nullptr;
size_t g_tableBytes = 0;
int g_entries = 0;
ThreadCtl *g_ctl = nullptr;
// Goes up whenever the table is made or given up, so a thread started under an earlier table
// leaves the present one alone.
uint32_t g_tableGen = 0;
// Starts at 1 because serial 0 marks a free entry and an unregistered record.
int g_nextSerial = 1;
long g_mainTid = 0;
bool g_initialised = false;

thread_local ThreadCtl *tl_ctl = nullptr;
thread_local Waiter tl_waiter;

// Threads without a table entry, the main thread among them, use their thread-local waiter.
Waiter &mywaiter() { return tl_ctl ? tl_ctl->waiter : tl_waiter; }

// A killed thread ends at its next sleep or wait.
void checkkill()
{
    if (tl_ctl && tl_ctl->killed.load(std::memory_order_acquire))
        pthread_exit(nullptr);
}

ThreadCtl *g_retiredCtl;

void tableexit()
{
    // The handles are collected under the table's lock and closed after it is released, as
    // closehandle takes locks of its own.
    std::vector<THREAD_handle> handles;
    {
        std::lock_guard<std::mutex> guard(g_tableMutex);
        if (!g_initialised)
            return;
        for (int i = 0; i < g_entries; i++)
            if (g_table[i].serial) {
                handles.push_back(g_table[i].handle);
                g_table[i] = Entry{0, 0, 0};
            }
        MEM_pagefree(g_table, g_tableBytes);
        g_table = nullptr;
        g_tableBytes = 0;
        g_entries = 0;
        // Kept alive (and reachable): threads that still run point into it.
        g_retiredCtl = g_ctl;
        g_ctl = nullptr;
        g_tableGen++;
        g_initialised = false;
    }
    for (THREAD_handle h : handles)
        closehandle(h);
}

int nicefor(int level)
{
    // A higher level means a lower nice value; levels outside -3 to 3 count as 0.
    switch (level) {
    case -3: return 19;
    case -2: return 10;
    case -1: return 5;
    case 1: return -5;
    case 2: return -10;
    case 3: return -15;
    default: return 0;
    }
}

int frequency()
{
    int f = TIMER_rate();
    return f > 0 ? f : 100;
}

// The product is 64 bits wide so that large tick counts do not overflow it. The division rounds
// down: at a rate of 100, 5 ticks give 50 ms, but above 1000 a single tick gives 0.
int tickstoms(int ticks) { return (int)((int64_t)ticks * 1000 / frequency()); }

// Waits for any of the handles (none: a plain sleep). Returns the handle
// seen signalled, 0 on timeout, or 0 with *failed set for a bad handle.
THREAD_handle waitfor(int count, const THREAD_handle *handles, int ms, bool *failed)
{
    Waiter &me = mywaiter();
    {
        std::lock_guard<std::mutex> guard(me.m);
        // Cleared before checkkill, and THREAD_kill sets killed before woken. A kill before this
        // point is therefore seen by checkkill, and one after it leaves woken set and ends the
        // sleep.
        me.woken = false;
    }
    checkkill();
    // Fixed once, so wake-ups that bring no result do not lengthen the wait; the steady clock
    // ignores changes of the system time.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
    std::vector<Slot *> registered;
    THREAD_handle result = 0;
    bool bad = false;
    // Has to run on each way out after registering, or a slot would keep a pointer to a waiter
    // that is no longer waiting.
    auto unregister = [&] {
        for (Slot *s : registered) {
            std::lock_guard<std::mutex> guard(s->m);
            auto it = std::find(s->waiters.begin(), s->waiters.end(), &me);
            if (it != s->waiters.end())
                s->waiters.erase(it);
        }
        registered.clear();
    };
    for (;;) {
        // Looks in array order: the first signalled handle wins, and signals of later ones are
        // left for other waits.
        for (int i = 0; i < count && !result && !bad; i++) {
            uint16_t gen;
            Slot *s = lookup(handles[i], &gen);
            if (!s) {
                bad = true;
                break;
            }
            std::lock_guard<std::mutex> guard(s->m);
            if (!valid(s, gen)) {
                bad = true;
            } else if (s->signalled) {
                // Cleared under the slot's mutex, so one signal releases one waiter.
                if (s->kind == KIND_AUTO)
                    s->signalled = false;
                result = handles[i];
            } else if (std::find(registered.begin(), registered.end(), s) == registered.end()) {
                // Testing the signal and registering happen under the same lock, so no signal
                // falls between them. A handle listed twice, or seen again in a later round, is
                // registered once.
                s->waiters.push_back(&me);
                registered.push_back(s);
            }
        }
        if (result || bad)
            break;
        bool woken;
        {
            // The predicate covers spurious wake-ups and a wake that came before the sleep; with
            // no handles this is a sleep that a kill can cut short.
            std::unique_lock<std::mutex> lock(me.m);
            if (ms < 0)
                me.cv.wait(lock, [&] { return me.woken; });
            else
                me.cv.wait_until(lock, deadline, [&] { return me.woken; });
            woken = me.woken;
            // A wake only says that something changed. If another thread has already taken an auto
            // event, the next round finds nothing and sleeps for the time left.
            me.woken = false;
        }
        if (!woken)
            break; // timed out
        if (tl_ctl && tl_ctl->killed.load(std::memory_order_acquire)) {
            // Must come first, since checkkill does not return for a killed thread.
            unregister();
            checkkill();
        }
    }
    unregister();
    if (failed)
        *failed = bad;
    return result;
}

// ---------------------------------------------------------------- starting

struct StartBlock {
    void (*fn)() = nullptr;
    void (*fnarg)(void *) = nullptr;
    void *arg = nullptr;
    THREAD_handle handle = 0;
    int index = -1;
    int serial = 0;
    uint32_t tablegen = 0;
    ThreadCtl *ctl = nullptr;
    long tid = 0;
    std::binary_semaphore started{0};
    std::binary_semaphore go{0};
    std::binary_semaphore copied{0};
};

// Unregisters the thread when its function returns or its stack unwinds
// after a kill.
struct Finish {
    THREAD_handle handle;
    int index;
    int serial;
    uint32_t tablegen;
    ThreadCtl *ctl;
    ~Finish()
    {
        {
            // busy is cleared even if a kill has already emptied the entry; only then may another
            // thread use its ThreadCtl.
            std::lock_guard<std::mutex> guard(g_tableMutex);
            if (ctl)
                ctl->busy = false;
            // The table may have been replaced, or the entry emptied by a kill, so it is cleared
            // only if generation and serial still match.
            if (g_initialised && tablegen == g_tableGen && index >= 0 && g_table[index].serial == serial)
                g_table[index] = Entry{0, 0, 0};
        }
        signal(handle, true);
        closehandle(handle);
        tl_ctl = nullptr;
    }
};

// Threads of this module whose function has not yet returned.
std::atomic<int> g_running{0};

// Counts the thread as running for as long as its function runs.
struct Running {
    Running() { g_running.fetch_add(1); }
    ~Running() { g_running.fetch_sub(1); }
};

void *THREAD_entry(void *p)
{
    StartBlock *sb = (StartBlock *)p;
    sb->tid = (long)gettid();
    sb->started.release();
    // Holds the function back until the caller's record and the table entry are complete.
    sb->go.acquire();
    void (*fn)() = sb->fn;
    void (*fnarg)(void *) = sb->fnarg;
    void *arg = sb->arg;
    // Declared before running and so destroyed after it: the count goes down first, then the entry
    // is freed and waiters are woken.
    Finish finish{sb->handle, sb->index, sb->serial, sb->tablegen, sb->ctl};
    Running running;
    tl_ctl = sb->ctl;
    sb->copied.release(); // the block may go now
    if (fn)
        fn();
    else
        fnarg(arg);
    return nullptr;
}

THREAD_handle start(void (*fn)(), void (*fnarg)(void *), void *arg, int stacksize, int priority,
                    THREAD_record *record)
{
    THREAD_init(0);
    LOCK_regionhook(1);
    StartBlock sb;
    sb.fn = fn;
    sb.fnarg = fnarg;
    sb.arg = arg;
    sb.handle = newhandle(KIND_THREAD);
    if (!sb.handle) {
        LOCK_regionhook(0);
        return 0;
    }
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Nobody joins these threads; their end is learned from the table or the handle.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (stacksize > 0) {
        // Stack sizes of older systems are far too small for today's code:
        // a request is a minimum.
        size_t want = std::max<size_t>((size_t)stacksize, 1u << 20);
        size_t page = SYS_pagesize();
        pthread_attr_setstacksize(&attr, (want + page - 1) / page * page);
    }
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, THREAD_entry, &sb);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        // No thread exists to do it, so the handle is given back here.
        closehandle(sb.handle);
        LOCK_regionhook(0);
        return 0;
    }
    sb.started.acquire();

    // Stands in when the caller wants no record, so the code below can fill one in either way.
    THREAD_record local;
    if (!record)
        record = &local;
    record->handle = sb.handle;
    record->stacksize = stacksize;
    record->priority = priority;
    record->zero = 0;
    record->threadid = sb.tid;
    // These values remain when the table is missing or full. The thread still runs, but
    // THREAD_kill cannot reach it and THREAD_isdone goes by its handle.
    record->serial = 0;
    record->index = -1;
    {
        std::lock_guard<std::mutex> guard(g_tableMutex);
        if (g_initialised) {
            for (int i = 0; i < g_entries; i++) {
                // An entry emptied by a kill may still have its thread running; taking it too
                // early would clear that thread's killed flag.
                if (g_table[i].serial == 0 && !g_ctl[i].busy) {
                    g_table[i] = Entry{g_nextSerial, (uint32_t)sb.handle, (int32_t)sb.tid};
                    g_ctl[i].busy = true;
                    g_ctl[i].killed.store(false);
                    record->serial = g_nextSerial++;
                    record->index = i;
                    sb.ctl = &g_ctl[i];
                    break;
                }
            }
            sb.tablegen = g_tableGen;
        }
    }
    sb.index = record->index;
    sb.serial = record->serial;
    // Done before go is released, so the level is requested before the function starts.
    THREAD_setpriority(record, priority);
    sb.go.release();
    // sb must outlive the thread's last access to it, so the return waits for this.
    sb.copied.acquire();
    LOCK_regionhook(0);
    return record->handle;
}

long tidof(const THREAD_record *record)
{
    // A null record stands for the main thread, THREAD_CURRENT for the calling one.
    if (!record)
        return g_mainTid;
    if (record == THREAD_CURRENT)
        return (long)gettid();
    return record->threadid;
}

} // namespace

int THREAD_init(int entries)
{
    std::lock_guard<std::mutex> guard(g_tableMutex);
    // Later calls change nothing, so the first one decides the table's size and its thread is
    // recorded as the main one.
    if (g_initialised)
        return 1;
    size_t bytes = (size_t)(entries > 0 ? entries : 100) * sizeof(Entry);
    Entry *table = (Entry *)MEM_pagealloc(&bytes);
    if (!table)
        return 0;
    g_table = table;
    g_tableBytes = bytes;
    // Computed from bytes after the call, which takes it by address and may change it: 4096 bytes
    // would hold 341 entries of 12.
    g_entries = (int)(bytes / sizeof(Entry));
    g_ctl = new ThreadCtl[(size_t)g_entries];
    g_tableGen++;
    g_mainTid = (long)gettid();
    g_initialised = true;
    SYS_atexit(tableexit);
    return 1;
}

int THREAD_running() { return g_running.load(); }

int THREAD_tablesize()
{
    std::lock_guard<std::mutex> guard(g_tableMutex);
    return g_entries;
}

THREAD_handle THREAD_create(void (*function)(), int stacksize, int priority, int, THREAD_record *record)
{
    if (!function)
        return 0;
    return start(function, nullptr, nullptr, stacksize, priority, record);
}

THREAD_handle THREAD_createarg(void (*function)(void *), void *argument, int stacksize, int priority, int,
                               THREAD_record *record)
{
    if (!function)
        return 0;
    return start(nullptr, function, argument, stacksize, priority, record);
}

void THREAD_kill(THREAD_record *record)
{
    if (!record || record == THREAD_CURRENT)
        return;
    THREAD_init(0);
    THREAD_handle h = 0;
    {
        std::lock_guard<std::mutex> guard(g_tableMutex);
        int i = record->index;
        // The serial must match, so a record whose thread has ended cannot kill the one that got
        // the entry after it.
        if (!g_initialised || i < 0 || i >= g_entries || record->serial == 0 || g_table[i].serial != record->serial)
            return;
        h = g_table[i].handle;
        // The entry is emptied at once, so THREAD_isdone reports the thread done although it may
        // run on until its next sleep or wait.
        g_table[i] = Entry{0, 0, 0};
        ThreadCtl &ctl = g_ctl[i];
        ctl.killed.store(true, std::memory_order_release);
        std::lock_guard<std::mutex> wg(ctl.waiter.m);
        ctl.waiter.woken = true;
        ctl.waiter.cv.notify_all();
    }
    // Called outside the table's lock. When the thread's Finish runs later, it finds the handle
    // invalid and does nothing to the slot.
    signal(h, true);
    closehandle(h);
}

int THREAD_isdone(const THREAD_record *record)
{
    if (!record || record == THREAD_CURRENT)
        return 0;
    THREAD_init(0);
    if (record->serial > 0) {
        std::lock_guard<std::mutex> guard(g_tableMutex);
        int i = record->index;
        // A registered thread is done as soon as its entry no longer carries its serial, whether
        // it returned, was killed or the table is gone.
        return !(g_initialised && i >= 0 && i < g_entries && g_table[i].serial == record->serial);
    }
    // Unregistered: done once its handle is signalled or closed.
    uint16_t gen;
    Slot *s = lookup(record->handle, &gen);
    if (!s)
        return 1;
    std::lock_guard<std::mutex> guard(s->m);
    return !valid(s, gen) || s->signalled;
}

int THREAD_wait(const THREAD_record *record, int ticks)
{
    if (!record || record == THREAD_CURRENT || !record->handle)
        return 0;
    // With a positive count the wait is limited and the result says whether the thread is done; 0
    // or less waits until it is.
    if (ticks > 0) {
        THREAD_handle h = record->handle;
        waitfor(1, &h, tickstoms(ticks), nullptr);
        // Asks the table and not the wait's result, because a finished thread's handle may be
        // closed before the waiter looks at it.
        return THREAD_isdone(record);
    }
    while (!THREAD_isdone(record)) {
        THREAD_handle h = record->handle;
        bool failed = false;
        // Waits a tick at a time and then asks again; the minimum of 1 ms matters when a tick
        // rounds down to 0.
        waitfor(1, &h, std::max(1, tickstoms(1)), &failed);
        if (failed)
            waitfor(0, nullptr, 1, nullptr); // handle gone: the table says when
    }
    return 1;
}

void THREAD_setpriority(THREAD_record *record, int level)
{
    THREAD_init(0);
    // On Linux the nice value belongs to the single thread, so its thread id is given in place of
    // a process id.
    long tid = tidof(record);
    if (tid > 0)
        setpriority(PRIO_PROCESS, (id_t)tid, nicefor(level)); // best effort
}

int THREAD_getpriority(const THREAD_record *record)
{
    THREAD_init(0);
    long tid = tidof(record);
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, (id_t)tid);
    // The limits lie between the values nicefor sets, so each level reads back as itself: 10 gives
    // -2, -5 gives 1 and -15 gives 3.
    if (nice >= 15)
        return -3;
    if (nice >= 8)
        return -2;
    if (nice >= 3)
        return -1;
    if (nice > -3)
        return 0;
    if (nice > -8)
        return 1;
    if (nice > -13)
        return 2;
    return 3;
}

int THREAD_iscurrent(const THREAD_record *record)
{
    if (record == THREAD_CURRENT)
        return 1;
    THREAD_init(0);
    return tidof(record) == (long)gettid();
}

// Goes through waitfor so that a kill can end the sleep early; negative times become 0, as waitfor
// takes them for no limit.
void THREAD_sleep(int milliseconds) { waitfor(0, nullptr, milliseconds < 0 ? 0 : milliseconds, nullptr); }

void THREAD_sleepticks(int ticks) { THREAD_sleep(tickstoms(ticks)); }

THREAD_handle THREAD_newevent() { return newhandle(KIND_AUTO); }

THREAD_handle THREAD_newmanualevent() { return newhandle(KIND_MANUAL); }

void THREAD_setevent(THREAD_handle event) { signal(event, false); }

void THREAD_resetevent(THREAD_handle event)
{
    uint16_t gen;
    Slot *s = lookup(event, &gen);
    if (!s)
        return;
    std::lock_guard<std::mutex> guard(s->m);
    // A thread's handle keeps its signal.
    if (valid(s, gen) && s->kind != KIND_THREAD)
        s->signalled = false;
}

void THREAD_releaseevent(THREAD_handle event)
{
    // Waiters are woken by the signal or by the closing, so none is left asleep on the event.
    signal(event, false);
    closehandle(event);
}

void THREAD_closehandle(THREAD_handle handle) { closehandle(handle); }

THREAD_handle THREAD_waitmany(int count, const THREAD_handle *handles, int milliseconds)
{
    if (count <= 0 || !handles)
        return 0;
    // A negative time waits without limit. A timeout and a bad handle both give 0 and cannot be
    // told apart here.
    return waitfor(count, handles, milliseconds, nullptr);
}

THREAD_handle THREAD_waitany(int count, const THREAD_handle *handles) { return THREAD_waitmany(count, handles, -1); }

void THREAD_waitevent(THREAD_handle handle) { waitfor(1, &handle, -1, nullptr); }

int THREAD_waitticks(THREAD_handle handle, int ticks)
{
    // Negative ticks count as 0, a single look, and not as an endless wait.
    return waitfor(1, &handle, tickstoms(ticks < 0 ? 0 : ticks), nullptr) != 0;
}

// Looks once without sleeping, but still counts as a wait: it clears an auto event it finds set,
// and a killed thread ends here.
int THREAD_poll(THREAD_handle handle) { return waitfor(1, &handle, 0, nullptr) != 0; }
