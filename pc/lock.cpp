// Locks: pooled lock objects, embedded sections and the region hook.
#include "pc/lock.h"

#include "cmn/mem.h"
#include "pc/sys.h"

#include <new>

#include <pthread.h>

namespace {

std::mutex g_poolMutex; // pools may be grown from any thread
LOCK_object *g_free = nullptr;
int g_lastGrowth = 0;
int g_made = 0;
int g_freeCount = 0;
LOCK_object *g_region = nullptr;

std::recursive_mutex *mutexof(LOCK_section *s) { return std::launder(reinterpret_cast<std::recursive_mutex *>(s->storage)); }

bool grow()
{
    int want = g_lastGrowth ? g_lastGrowth : 32;
    size_t bytes = (size_t)want * sizeof(LOCK_object);
    LOCK_object *page = (LOCK_object *)MEM_pagealloc(&bytes);
    if (!page)
        return false;
    int count = (int)(bytes / sizeof(LOCK_object));
    for (int i = count - 1; i >= 0; i--) {
        page[i].next = g_free;
        page[i].tag = LOCK_FREETAG;
        g_free = &page[i];
    }
    g_lastGrowth = count;
    g_made += count;
    g_freeCount += count;
    return true;
}

} // namespace

void (*LOCK_regionhook)(int enter) = LOCK_noregion;

LOCK_object *LOCK_create()
{
    LOCK_object *lock;
    {
        std::lock_guard<std::mutex> guard(g_poolMutex);
        if (!g_free && !grow())
            return nullptr;
        lock = g_free;
        g_free = lock->next;
        g_freeCount--;
    }
    lock->next = nullptr;
    lock->tag = 0;
    LOCK_initsection(&lock->section);
    return lock;
}

void LOCK_enter(LOCK_object *lock) { LOCK_entersection(&lock->section); }

void LOCK_leave(LOCK_object *lock) { LOCK_leavesection(&lock->section); }

void LOCK_destroy(LOCK_object *lock)
{
    if (!lock)
        return;
    LOCK_deletesection(&lock->section);
    std::lock_guard<std::mutex> guard(g_poolMutex);
    lock->tag = LOCK_FREETAG;
    lock->next = g_free;
    g_free = lock;
    g_freeCount++;
}

void LOCK_initsection(LOCK_section *section) { new (section->storage) std::recursive_mutex(); }

// The standard library's recursive mutex is statically initialised and its
// destructor does nothing; the pool reuses the storage for other locks, so
// the system mutex is destroyed here (a thread checker then sees a new lock
// where an old one was, not one lock taken in two orders).
void LOCK_deletesection(LOCK_section *section)
{
    std::recursive_mutex *m = mutexof(section);
    pthread_mutex_destroy(m->native_handle());
    m->~recursive_mutex();
}

void LOCK_entersection(LOCK_section *section) { mutexof(section)->lock(); }

void LOCK_leavesection(LOCK_section *section) { mutexof(section)->unlock(); }

void LOCK_noregion(int) {}

void LOCK_region(int enter)
{
    LOCK_object *lock = g_region;
    if (!lock)
        return;
    if (enter)
        LOCK_enter(lock);
    else
        LOCK_leave(lock);
}

void LOCK_initregion()
{
    if (g_region)
        return;
    g_region = LOCK_create();
    if (!g_region)
        return;
    LOCK_regionhook = LOCK_region;
    SYS_atexit(LOCK_killregion);
}

void LOCK_killregion()
{
    LOCK_regionhook = LOCK_noregion;
    LOCK_object *lock = g_region;
    g_region = nullptr;
    LOCK_destroy(lock);
}

LOCK_object *LOCK_regionlock() { return g_region; }

int LOCK_poolsize()
{
    std::lock_guard<std::mutex> guard(g_poolMutex);
    return g_made;
}

int LOCK_poolfree()
{
    std::lock_guard<std::mutex> guard(g_poolMutex);
    return g_freeCount;
}
