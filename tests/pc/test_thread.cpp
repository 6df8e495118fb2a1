// Threads, events, waits and locks.
#include "pc/lock.h"
#include "pc/sys.h"
#include "pc/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(Thread, DefaultTableFillsWholePages)
{
    ASSERT_EQ(THREAD_init(0), 1);
    size_t page = SYS_pagesize();
    // 100 entries of 12 bytes are 1200 bytes, which round up to one page of 4096. The whole page
    // is then used for entries, so the table holds more than the 100 asked for.
    size_t bytes = (100 * 12 + page - 1) / page * page;
    EXPECT_EQ(THREAD_tablesize(), (int)(bytes / 12)); // 341 with 4096-byte pages
    EXPECT_EQ(THREAD_init(5), 1);                       // once per run
    EXPECT_EQ(THREAD_tablesize(), (int)(bytes / 12));
}

// Shared between a test and the thread running probe. The starting values -1 and 99 are none that
// the calls can return, so a field the thread never wrote fails its check.
struct Probe {
    THREAD_record record{};
    THREAD_handle go = 0;
    int serialSeen = -1;
    int iscurrentSelf = -1;
    int iscurrentMain = -1;
    int level = 99;
};

void probe(void *arg)
{
    Probe *p = (Probe *)arg;
    p->serialSeen = p->record.serial; // the record is complete before the function runs
    p->iscurrentSelf = THREAD_iscurrent(&p->record);
    p->iscurrentMain = THREAD_iscurrent(nullptr);
    p->level = THREAD_getpriority(THREAD_CURRENT);
    // With an event in go the thread stays alive until the test sets it. With 0 it ends at once.
    if (p->go)
        THREAD_waitevent(p->go);
}

TEST(Thread, RecordIsCompleteAndIsDoneFollowsTheFunction)
{
    THREAD_init(0);
    Probe p;
    // Without this event the thread could end before the check that it is not done yet.
    p.go = THREAD_newevent();
    THREAD_handle h = THREAD_createarg(probe, &p, 0, THREAD_NORMAL, -1, &p.record);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(p.record.handle, h);
    EXPECT_GT(p.record.serial, 0);
    EXPECT_GE(p.record.index, 0);
    EXPECT_GT(p.record.threadid, 0);
    EXPECT_EQ(THREAD_isdone(&p.record), 0);
    THREAD_setevent(p.go);
    // The thread's fields are plain variables, so they may be read only after this wait has seen
    // the thread end.
    EXPECT_EQ(THREAD_wait(&p.record, 0), 1);
    EXPECT_EQ(THREAD_isdone(&p.record), 1);
    EXPECT_NE(p.record.handle, 0u); // the record keeps its handle
    EXPECT_EQ(p.serialSeen, p.record.serial);
    EXPECT_EQ(p.iscurrentSelf, 1);
    // A null record stands for the main thread: the answer is 0 inside probe and 1 here in the
    // test.
    EXPECT_EQ(p.iscurrentMain, 0);
    EXPECT_EQ(THREAD_iscurrent(nullptr), 1);
    EXPECT_EQ(THREAD_iscurrent(THREAD_CURRENT), 1);
    EXPECT_EQ(THREAD_iscurrent(&p.record), 0);

    // Serials are never reused, even when the entry is.
    Probe q;
    // The first thread has ended, so its table entry may be taken again. The serial must still be
    // higher.
    THREAD_createarg(probe, &q, 0, THREAD_NORMAL, -1, &q.record);
    EXPECT_EQ(THREAD_wait(&q.record, 0), 1);
    EXPECT_GT(q.record.serial, p.record.serial);
    THREAD_closehandle(p.go);

    THREAD_record none{};
    EXPECT_EQ(THREAD_wait(&none, 0), 0); // no handle
}

// Priorities the thread runs at; levels outside -3..3 are normal. Lowering
// needs no privileges, so these hold on any machine.
TEST(Thread, PriorityLevels)
{
    THREAD_init(0);
    // Each pair is the level asked for and the level the thread reports. 5 and -7 are out of range
    // and become 0.
    const int cases[][2] = {{5, 0}, {-7, 0}, {0, 0}, {-1, -1}, {-2, -2}, {-3, -3}};
    for (auto &c : cases) {
        Probe p;
        THREAD_createarg(probe, &p, 0, c[0], -1, &p.record);
        ASSERT_EQ(THREAD_wait(&p.record, 0), 1);
        EXPECT_EQ(p.level, c[1]) << "asked " << c[0];
        // The record keeps the number asked for, even where the thread runs at another level.
        EXPECT_EQ(p.record.priority, c[0]);
    }
}

TEST(Thread, StackSizeIsHonouredAsAMinimum)
{
    Probe p;
    ASSERT_NE(THREAD_createarg(probe, &p, 16384, 0, -1, &p.record), 0u);
    EXPECT_EQ(THREAD_wait(&p.record, 0), 1);
    EXPECT_EQ(p.record.stacksize, 16384);
}

TEST(Events, AutoAndManualReset)
{
    THREAD_handle a = THREAD_newevent(), m = THREAD_newmanualevent();
    EXPECT_EQ(THREAD_poll(a), 0);
    // Nobody waits yet: the event stays set until a wait takes it.
    THREAD_setevent(a);
    EXPECT_EQ(THREAD_waitticks(a, 1), 1);
    EXPECT_EQ(THREAD_poll(a), 0); // the wait cleared it
    THREAD_setevent(m);
    EXPECT_EQ(THREAD_poll(m), 1);
    EXPECT_EQ(THREAD_poll(m), 1);
    THREAD_resetevent(m);
    EXPECT_EQ(THREAD_poll(m), 0);
    EXPECT_EQ(THREAD_waitticks(m, 1), 0); // never set: 0 after the time
    THREAD_closehandle(a);
    THREAD_closehandle(m);
    EXPECT_EQ(THREAD_poll(a), 0); // closed: a failed wait
}

TEST(Events, WaitManyReturnsTheHandleNotItsIndex)
{
    THREAD_handle h[3] = {THREAD_newevent(), THREAD_newevent(), THREAD_newevent()};
    THREAD_setevent(h[1]);
    // The wait also clears the event it returns, so the same call again finds none set and gives
    // 0.
    EXPECT_EQ(THREAD_waitmany(3, h, 0), h[1]);
    EXPECT_EQ(THREAD_waitmany(3, h, 0), 0u);
    // Set from another thread while waiting.
    std::thread t([&] { THREAD_setevent(h[2]); });
    // The thread may set the event before or during this wait. Both give the same result, because
    // a set event is kept.
    EXPECT_EQ(THREAD_waitany(3, h), h[2]);
    t.join();
    for (THREAD_handle e : h)
        THREAD_closehandle(e);
}

TEST(Events, ClosingOrReleasingWakesTheWaiter)
{
    THREAD_handle e = THREAD_newmanualevent();
    THREAD_handle r = 0;
    std::thread t([&] { r = THREAD_waitany(1, &e); });
    // The release may come before the thread has begun to wait, so the test accepts both outcomes.
    // What it rules out is a waiter that never wakes.
    THREAD_releaseevent(e);
    t.join();
    EXPECT_TRUE(r == e || r == 0); // set then closed: seen set, or seen closed
    EXPECT_EQ(THREAD_poll(e), 0);

    THREAD_handle f = THREAD_newevent();
    // It starts at 1 so that the 0 checked below must have come from the wait.
    THREAD_handle got = 1;
    std::thread u([&] { got = THREAD_waitany(1, &f); });
    THREAD_sleep(5);
    THREAD_closehandle(f);
    u.join();
    EXPECT_EQ(got, 0u);
}

struct Victim {
    THREAD_record record{};
    THREAD_handle ended = 0;
    std::atomic<int> loops{0};
};

void victim(void *arg)
{
    Victim *v = (Victim *)arg;
    // The destructor runs only when the stack is unwound. That makes the event proof that the
    // killed thread cleaned up and did not just vanish.
    struct Tidy {
        Victim *v;
        ~Tidy() { THREAD_setevent(v->ended); }
    } tidy{v};
    for (;;) {
        v->loops++;
        THREAD_sleep(100000);
    }
}

TEST(Thread, KillUnregistersAndEndsTheThreadAtItsNextWait)
{
    THREAD_init(0);
    Victim v;
    v.ended = THREAD_newmanualevent();
    ASSERT_NE(THREAD_createarg(victim, &v, 0, 0, -1, &v.record), 0u);
    // The kill must find the thread inside its loop, with tidy already built, or no event would be
    // set.
    while (v.loops.load() == 0)
        THREAD_sleep(1);
    EXPECT_EQ(THREAD_isdone(&v.record), 0);
    THREAD_kill(&v.record);
    // The record counts as done at once, though the thread may still be unwinding.
    EXPECT_EQ(THREAD_isdone(&v.record), 1);
    // The thread uses v until it sets this event, so v must not go out of scope before. The loop
    // count of 1 then shows that the long sleep never returned to the loop.
    THREAD_waitevent(v.ended); // its stack was unwound
    EXPECT_EQ(v.loops.load(), 1);
    THREAD_closehandle(v.ended);
}

TEST(Lock, ExcludesOtherThreadsAndNests)
{
    LOCK_object *lock = LOCK_create();
    ASSERT_NE(lock, nullptr);
    LOCK_enter(lock);
    LOCK_enter(lock); // the same thread may enter again
    LOCK_leave(lock);
    LOCK_leave(lock);
    // A plain variable on purpose: only the lock keeps the 4 times 20000 increments from being
    // lost.
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; i++) {
                LOCK_enter(lock);
                counter++;
                LOCK_leave(lock);
            }
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(counter, 80000);
    int freeBefore = LOCK_poolfree();
    LOCK_destroy(lock);
    EXPECT_EQ(LOCK_poolfree(), freeBefore + 1);
    // A destroyed lock goes back to the pool and its memory stays readable, so the tag can still
    // be checked.
    EXPECT_EQ(lock->tag, LOCK_FREETAG);
    LOCK_destroy(nullptr);

    // A section lies in the caller's own storage, so it is initialised and deleted in place and
    // takes nothing from LOCK_create.
    LOCK_section section;
    LOCK_initsection(&section);
    LOCK_entersection(&section);
    LOCK_leavesection(&section);
    LOCK_deletesection(&section);
}

TEST(Lock, RegionHook)
{
    // The hook is a function pointer: it does no locking until LOCK_initregion puts LOCK_region
    // there, and LOCK_killregion puts the first one back.
    EXPECT_EQ(LOCK_regionhook, LOCK_noregion);
    LOCK_initregion();
    ASSERT_NE(LOCK_regionlock(), nullptr);
    EXPECT_EQ(LOCK_regionhook, LOCK_region);
    // Thread creation runs inside the region: it waits while another thread holds it.
    std::atomic<bool> created{false};
    // 1 enters the region and 0 leaves it, both on this thread.
    LOCK_regionhook(1);
    std::thread t([&] {
        Probe p;
        THREAD_createarg(probe, &p, 0, 0, -1, &p.record);
        created = true;
        THREAD_wait(&p.record, 0);
    });
    // Gives the other thread time to reach THREAD_createarg, where it must stop until the region
    // is left.
    THREAD_sleep(20);
    EXPECT_FALSE(created.load());
    LOCK_regionhook(0);
    t.join();
    EXPECT_TRUE(created.load());
    LOCK_killregion();
    EXPECT_EQ(LOCK_regionhook, LOCK_noregion);
    EXPECT_EQ(LOCK_regionlock(), nullptr);
    // The region is gone already, so its exit handler is taken out of the table too.
    SYS_removeatexit(LOCK_killregion);
}

} // namespace
