// The keep-alive thread: one thread however often it is started, its
// function called on it, and a stop that returns once the thread has ended.
#include "cmn/commthrd.h"
#include "pc/sys.h"
#include "pc/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>

namespace {

std::mutex seenLock;
std::set<long> threads;
std::atomic<int> calls{0};
std::atomic<int> lastValue{0};
void count(void *, int value)
{
    std::lock_guard<std::mutex> l(seenLock);
    threads.insert(SYS_threadid());
    lastValue = value;
    calls++;
}

// Bounded wait for the thread to have called n times; no assertion on time.
void waitCalls(int n)
{
    for (int i = 0; i < 500 && calls.load() < n; i++)
        THREAD_sleep(10);
}

TEST(CommThread, StartsOnceCallsItsFunctionAndStopsCleanly)
{
    EXPECT_EQ(COMMTHRD_running(), 0);
    COMMTHRD_stop(); // nothing to stop
    COMMTHRD_start();
    COMMTHRD_start();
    EXPECT_EQ(COMMTHRD_running(), 1);
    calls = 0;
    COMMTHRD_setCallback(count, nullptr, 41);
    waitCalls(1);
    COMMTHRD_setCallback(count, nullptr, 42); // a new function runs at once
    // A keep-alive call of the old value may still come first: wait for the new one.
    for (int i = 0; i < 500 && lastValue.load() != 42; i++)
        THREAD_sleep(10);
    EXPECT_GE(calls.load(), 2);
    EXPECT_EQ(lastValue.load(), 42);
    {
        std::lock_guard<std::mutex> l(seenLock);
        EXPECT_EQ(threads.size(), 1u);
        EXPECT_EQ(threads.count(SYS_threadid()), 0u);
    }
    COMMTHRD_stop();
    EXPECT_EQ(COMMTHRD_running(), 0);
    int after = calls.load();
    THREAD_sleep(30);
    EXPECT_EQ(calls.load(), after); // the thread has ended
    // A restart begins with no function installed.
    COMMTHRD_start();
    THREAD_sleep(20);
    EXPECT_EQ(calls.load(), after);
    COMMTHRD_stop();
}

} // namespace
