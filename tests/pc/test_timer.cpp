// The tick timer, tick callbacks, polled services and the secondary timer.
// Everything but the last tests runs in test mode: ticks pass by hand.
#include "pc/lowtimer.h"
#include "pc/tickcount.h"
#include "pc/timer.h"

#include "cmn/abort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstdarg>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> aborts;

void recordAbort(const char *format, ...)
{
    char text[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    aborts.push_back(text);
}

// Calls of the polled services: (name, argument, lateness, tick).
struct PollCall {
    char name;
    int argument;
    int lateness;
    unsigned tick;
    bool operator==(const PollCall &) const = default;
    friend void PrintTo(const PollCall &c, std::ostream *os)
    {
        *os << c.name << "(arg " << c.argument << ", late " << c.lateness << ", tick " << c.tick << ")";
    }
};
std::vector<PollCall> pollCalls;

int serviceA(int argument, int lateness)
{
    pollCalls.push_back({'A', argument, lateness, TIMER_ticks()});
    return 1;
}

int serviceB(int argument, int lateness)
{
    pollCalls.push_back({'B', argument, lateness, TIMER_ticks()});
    return 4;
}

std::vector<std::string> tickCalls;
void callback1() { tickCalls.push_back("1@" + std::to_string(TIMER_ticks())); }
void callback2() { tickCalls.push_back("2@" + std::to_string(TIMER_ticks())); }

class Timer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ABORT_callback = recordAbort;
        aborts.clear();
        pollCalls.clear();
        tickCalls.clear();
        TIMER_testMode(1);
    }
    void TearDown() override
    {
        POLL_remove(serviceA);
        POLL_remove(serviceB);
        TIMER_removecallback(callback1);
        TIMER_removecallback(callback2);
        TIMER_testMode(0);
        ABORT_callback = ABORT_handler;
    }
};

TEST_F(Timer, TestModeRunsAtOneHundredTicksFromZero)
{
    EXPECT_EQ(TIMER_testing(), 1);
    EXPECT_EQ(TIMER_frequency(), 100);
    EXPECT_EQ(TIMER_rate(), 100);
    EXPECT_EQ(TIMER_ticks(), 0u);
    unsigned service = TIMER_servicecount();
    const int64_t ms = GetTickCount();
    TIMER_testAdvance(7);
    EXPECT_EQ(TIMER_ticks(), 7u);
    EXPECT_EQ(TIMER_servicecount(), service + 7);
    // The millisecond clock moves only with the ticks, 10 ms each.
    EXPECT_EQ(GetTickCount(), ms + 70);
    TIMER_wait(3);
    EXPECT_EQ(GetTickCount(), ms + 100);
}

TEST_F(Timer, FrequenciesAcceptedRefusedAndReplaced)
{
    EXPECT_EQ(TIMER_init(0), 100);
    EXPECT_EQ(TIMER_init(1000), 1000);
    EXPECT_EQ(TIMER_frequency(), 1000);
    EXPECT_EQ(TIMER_init(1), 1);
    EXPECT_TRUE(aborts.empty());

    // Above 1000 a tick is shorter than the schedule's millisecond.
    EXPECT_EQ(TIMER_init(1001), 0);
    ASSERT_EQ(aborts.size(), 1u);
    EXPECT_EQ(aborts[0], "TIMER_init - MULTIMEDIA TIMER CANNOT SUPPORT THIS FREQUENCY.\n");
    EXPECT_EQ(TIMER_frequency(), 0);
    EXPECT_EQ(TIMER_rate(), 100); // what tick-based waits count with now

    // Outside 1..10000: reported, then 100 is used.
    aborts.clear();
    EXPECT_EQ(TIMER_init(-5), 100);
    EXPECT_EQ(TIMER_init(10001), 100);
    EXPECT_EQ(aborts, (std::vector<std::string>{"TIMER_init - BAD TIMER FREQUENCY SPECIFIED -5\n",
                                                "TIMER_init - BAD TIMER FREQUENCY SPECIFIED 10001\n"}));

    // A fresh start counts user ticks from 0 again; the service counter goes on.
    TIMER_testAdvance(3);
    unsigned service = TIMER_servicecount();
    EXPECT_EQ(TIMER_init(0), 100);
    EXPECT_EQ(TIMER_ticks(), 0u);
    EXPECT_EQ(TIMER_servicecount(), service);
}

TEST_F(Timer, PollRunsEachServiceOncePerTick)
{
    POLL_add(serviceA, 0, 0);
    POLL_add(serviceB, 0, 0);
    TIMER_testAdvance(1);
    EXPECT_EQ(POLL_run(9), 5); // results or-ed
    EXPECT_EQ(POLL_run(9), 0); // same tick: nothing runs
    EXPECT_EQ(pollCalls.size(), 2u);
    TIMER_testAdvance(1);
    EXPECT_EQ(POLL_run(2), 5);
    EXPECT_EQ(pollCalls, (std::vector<PollCall>{{'A', 9, 1, 1}, {'B', 9, 1, 1}, {'A', 2, 1, 2}, {'B', 2, 1, 2}}));
}

TEST_F(Timer, LateServiceGetsItsLatenessAndRunsOnePeriodAfterTheLateRun)
{
    POLL_add(serviceA, 100, 0);
    auto runEachTick = [](int n) {
        for (int i = 0; i < n; i++) {
            TIMER_testAdvance(1);
            POLL_run(0);
        }
    };
    runEachTick(1); // the next tick: tick 1
    runEachTick(100); // tick 101
    ASSERT_EQ(pollCalls.size(), 2u);
    EXPECT_EQ(pollCalls[0], (PollCall{'A', 0, 1, 1}));
    EXPECT_EQ(pollCalls[1], (PollCall{'A', 0, 0, 101}));

    // Nobody polls for a while: due at 201, run at 204.
    TIMER_testAdvance(103);
    POLL_run(0);
    ASSERT_EQ(pollCalls.size(), 3u);
    EXPECT_EQ(pollCalls[2], (PollCall{'A', 0, 3, 204}));
    runEachTick(99);
    EXPECT_EQ(pollCalls.size(), 3u);
    runEachTick(1);
    ASSERT_EQ(pollCalls.size(), 4u);
    EXPECT_EQ(pollCalls[3], (PollCall{'A', 0, 0, 304}));
}

TEST_F(Timer, AddingARegisteredServiceMovesIt)
{
    POLL_add(serviceA, 10, 50);
    POLL_add(serviceA, 10, 5);
    for (int i = 0; i < 60; i++) {
        TIMER_testAdvance(1);
        POLL_run(0);
    }
    // One slot: runs at 5, 15, ..., 55. A second slot would run at 50 too.
    std::vector<unsigned> ticks;
    for (auto &c : pollCalls)
        ticks.push_back(c.tick);
    EXPECT_EQ(ticks, (std::vector<unsigned>{5, 15, 25, 35, 45, 55}));

    POLL_remove(serviceA);
    TIMER_testAdvance(20);
    POLL_run(0);
    EXPECT_EQ(pollCalls.size(), 6u);
}

TEST_F(Timer, ServiceTableHoldsSixteen)
{
    static int runs[17];
    // Seventeen distinct services; the last finds no slot.
    static const POLL_function services[17] = {
#define S(i) [](int, int) { runs[i]++; return 0; }
        S(0), S(1), S(2), S(3), S(4), S(5), S(6), S(7), S(8), S(9), S(10), S(11), S(12), S(13), S(14), S(15), S(16),
#undef S
    };
    for (auto f : services)
        POLL_add(f, 0, 0);
    TIMER_testAdvance(1);
    POLL_run(0);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(runs[i], 1) << i;
    EXPECT_EQ(runs[16], 0);
    // A freed slot takes the next registration.
    POLL_remove(services[3]);
    POLL_add(services[16], 0, 0);
    TIMER_testAdvance(1);
    POLL_run(0);
    EXPECT_EQ(runs[3], 1);
    EXPECT_EQ(runs[16], 1);
    for (auto f : services)
        POLL_remove(f);
}

// A service that waits: the other services run during its wait, it never
// runs inside itself.
int waitingDepth = 0, waitingMaxDepth = 0;
int waitingService(int, int)
{
    pollCalls.push_back({'W', 0, 0, TIMER_ticks()});
    waitingMaxDepth = std::max(waitingMaxDepth, ++waitingDepth);
    TIMER_wait(3);
    --waitingDepth;
    return 0;
}

TEST_F(Timer, WaitingServiceDoesNotRunInsideItself)
{
    POLL_add(waitingService, 0, 0);
    POLL_add(serviceA, 0, 0);
    TIMER_testAdvance(1);
    POLL_run(0);
    POLL_remove(waitingService);
    EXPECT_EQ(waitingMaxDepth, 1);
    // W runs at tick 1 and waits three ticks; A runs in each tick of the
    // wait, and once more when the outer run reaches its slot after W.
    std::string order;
    for (auto &c : pollCalls)
        order += c.name + std::to_string(c.tick) + " ";
    EXPECT_EQ(order, "W1 A2 A3 A4 ");
}

TEST_F(Timer, WaitReturnsItsOvershoot)
{
    EXPECT_EQ(TIMER_wait(0), 0);
    EXPECT_EQ(TIMER_ticks(), 0u);
    EXPECT_EQ(TIMER_wait(5), 0);
    EXPECT_EQ(TIMER_ticks(), 5u);

    // A service that lets four ticks pass at once makes the wait end late.
    POLL_function jump = [](int, int) {
        TIMER_testAdvance(4);
        return 0;
    };
    POLL_add(jump, 0, 0);
    EXPECT_EQ(TIMER_wait(2), 2);
    EXPECT_EQ(TIMER_ticks(), 9u);
    POLL_remove(jump);
}

TEST_F(Timer, RunTicksStopsAtTheFirstResult)
{
    static int calls = 0;
    POLL_function f = [](int, int) { return ++calls == 3 ? 42 : 0; };
    POLL_add(f, 0, 0);
    EXPECT_EQ(POLL_runticks(10), 42);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(POLL_runticks(0), 0);
    POLL_remove(f);
    unsigned before = TIMER_ticks();
    EXPECT_EQ(POLL_runticks(10), 0);
    EXPECT_EQ(TIMER_ticks(), before + 10);
}

TEST_F(Timer, TickCallbacksRunInSlotOrderOnEveryTick)
{
    TIMER_addcallback(callback2);
    TIMER_addcallback(callback1);
    TIMER_addcallback(callback2); // present: no second slot
    TIMER_testAdvance(2);
    EXPECT_EQ(tickCalls, (std::vector<std::string>{"2@1", "1@1", "2@2", "1@2"}));

    // Removing empties the slot; the next add takes the first empty one.
    tickCalls.clear();
    TIMER_removecallback(callback2);
    TIMER_testAdvance(1);
    TIMER_addcallback(callback2);
    TIMER_testAdvance(1);
    EXPECT_EQ(tickCalls, (std::vector<std::string>{"1@3", "2@4", "1@4"}));
}

TEST_F(Timer, CallbackTableHoldsEight)
{
    static int runs[9];
    static const TIMER_callback fs[9] = {
#define C(i) [] { runs[i]++; }
        C(0), C(1), C(2), C(3), C(4), C(5), C(6), C(7), C(8),
#undef C
    };
    for (auto f : fs)
        TIMER_addcallback(f);
    TIMER_testAdvance(1);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(runs[i], 1) << i;
    EXPECT_EQ(runs[8], 0);
    for (auto f : fs)
        TIMER_removecallback(f);
    TIMER_testAdvance(1);
    EXPECT_EQ(runs[0], 1);
}

TEST(TimerSchedule, DueTimesFollowTheExactPeriod)
{
    // 60 a second: 16.666 ms a tick, whole milliseconds each step, the
    // fraction carried so that the steps add up.
    TIMER_schedule s{65536000u / 60, 0, 0, 0};
    std::vector<int64_t> dues;
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(TIMER_step(&s, 0), s.due);
        dues.push_back(s.due);
    }
    EXPECT_EQ(dues, (std::vector<int64_t>{16, 33, 49, 66, 83, 99}));
    for (int i = 6; i < 600; i++)
        TIMER_step(&s, 0);
    EXPECT_EQ(s.due, 9999); // ten seconds less the period's truncation
    EXPECT_EQ(s.resyncs, 0);

    // 100 a second: exactly 10 ms, no fraction.
    TIMER_schedule h{65536000u / 100, 0, 1000, 0};
    EXPECT_EQ(TIMER_step(&h, 1003), 7);
    EXPECT_EQ(h.due, 1010);
    EXPECT_EQ(h.fraction, 0u);
}

TEST(TimerSchedule, LateScheduleCatchesUpOrStartsAgain)
{
    // Half a second behind: the ticks come a millisecond apart until the
    // schedule has caught up, and none is dropped.
    TIMER_schedule s{655360, 0, 0, 0};
    EXPECT_EQ(TIMER_step(&s, 500), 1);
    EXPECT_EQ(s.due, 10);
    for (int i = 0; i < 48; i++)
        EXPECT_EQ(TIMER_step(&s, 500), 1);
    EXPECT_EQ(s.due, 490);
    EXPECT_EQ(TIMER_step(&s, 500), 1); // due 500: not ahead yet
    EXPECT_EQ(TIMER_step(&s, 500), 10);
    EXPECT_EQ(s.resyncs, 0);

    // Exactly a second behind still catches up; more starts again from now.
    TIMER_schedule t{655360, 0, 0, 0};
    EXPECT_EQ(TIMER_step(&t, 1010), 1);
    EXPECT_EQ(t.due, 10);
    EXPECT_EQ(t.resyncs, 0);
    TIMER_schedule u{655360, 0, 0, 0};
    EXPECT_EQ(TIMER_step(&u, 1011), 1);
    EXPECT_EQ(u.due, 1012);
    EXPECT_EQ(u.resyncs, 1);
    EXPECT_EQ(TIMER_step(&u, 1012), 10);
}

// ---- secondary timer ----

std::string lowCalls;
void lowA() { lowCalls += 'a'; }
void lowB() { lowCalls += 'b'; }
void lowC() { lowCalls += 'c'; }
void lowSelfRemoving()
{
    lowCalls += 's';
    LOWTIMER_remove(lowSelfRemoving);
}

TEST_F(Timer, SecondaryTimerKeepsOrderWhenOneIsRemoved)
{
    lowCalls.clear();
    LOWTIMER_add(lowA);
    LOWTIMER_add(lowB);
    LOWTIMER_add(lowC);
    LOWTIMER_add(lowA);
    EXPECT_EQ(LOWTIMER_count(), 3);
    TIMER_testAdvance(1);
    LOWTIMER_remove(lowA);
    TIMER_testAdvance(1);
    EXPECT_EQ(lowCalls, "abcbc");
    EXPECT_EQ(LOWTIMER_count(), 2);

    lowCalls.clear();
    LOWTIMER_remove(lowC);
    LOWTIMER_add(lowA);
    TIMER_testAdvance(1);
    EXPECT_EQ(lowCalls, "ba");
    LOWTIMER_remove(lowA);
    LOWTIMER_remove(lowB);
    EXPECT_EQ(LOWTIMER_count(), 0);
    TIMER_testAdvance(1);
    EXPECT_EQ(lowCalls, "ba");
}

TEST_F(Timer, SecondaryTimerFunctionMayRemoveItself)
{
    lowCalls.clear();
    LOWTIMER_add(lowA);
    LOWTIMER_add(lowSelfRemoving);
    TIMER_testAdvance(2);
    EXPECT_EQ(lowCalls, "asa");
    LOWTIMER_remove(lowA);
}

// ---- the real threads ----

std::atomic<int> realTicks{0};
void countTick() { realTicks++; }
std::atomic<int> realLow{0};
void countLow() { realLow++; }

TEST(TimerThread, CountsTicksAndRunsCallbacksAndServices)
{
    TIMER_testMode(0);
    ASSERT_EQ(TIMER_init(0), 100);
    EXPECT_EQ(TIMER_frequency(), 100);
    realTicks = 0;
    TIMER_addcallback(countTick);
    LOWTIMER_add(countLow);
    static std::atomic<int> polled{0};
    POLL_function service = [](int, int) {
        polled++;
        return 0;
    };
    POLL_add(service, 0, 0);

    unsigned start = TIMER_ticks();
    EXPECT_GE(TIMER_wait(5), 0);
    EXPECT_GE(TIMER_ticks() - start, 5u);
    // The callbacks and services run on the tick thread, which a loaded
    // machine may run a little behind the count.
    for (int i = 0; i < 1000 && (realTicks.load() < 5 || polled.load() < 1); i++)
        TIMER_wait(1);
    EXPECT_GE(realTicks.load(), 5);
    EXPECT_GE(polled.load(), 1);
    // The secondary timer is woken on the same ticks, on its own thread
    // (which a loaded machine may run late).
    for (int i = 0; i < 1000 && realLow.load() == 0; i++)
        TIMER_wait(1);
    EXPECT_GE(realLow.load(), 1);

    TIMER_removecallback(countTick);
    int seen = realTicks.load();
    TIMER_wait(2);
    EXPECT_EQ(realTicks.load(), seen); // removed: never called again
    LOWTIMER_remove(countLow);
    POLL_remove(service);

    TIMER_shutdown();
    EXPECT_EQ(TIMER_frequency(), 0);
    EXPECT_EQ(TIMER_rate(), 100);
    TIMER_shutdown(); // twice is harmless
    // Restartable.
    ASSERT_EQ(TIMER_init(50), 50);
    EXPECT_EQ(TIMER_ticks() >= 1u, true); // the start waits for the first tick
    TIMER_shutdown();
}

// A test's hold: while held, the tick thread counts nothing (however many
// ticks it is woken for); released, the count goes on; removed, the
// function is asked no more.
TEST(TimerThread, AHoldStopsTheCountUntilItIsReleased)
{
    ASSERT_EQ(TIMER_init(1000), 1000);
    static std::atomic<int> asked{0};
    static std::atomic<bool> holding{true};
    asked = 0;
    holding = true;
    TIMER_testHold([] {
        asked++;
        return holding.load() ? 1 : 0;
    });
    // Once it has been asked, a tick counted before it was set is over.
    for (int i = 0; i < 100000 && asked.load() < 1; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const unsigned held = TIMER_ticks();
    for (int i = 0; i < 100000 && asked.load() < 50; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GE(asked.load(), 50);
    EXPECT_EQ(TIMER_ticks(), held);
    holding = false;
    EXPECT_GE(TIMER_wait(3), 0);
    EXPECT_GE(TIMER_ticks(), held + 3);
    TIMER_testHold(nullptr);
    const int seen = asked.load();
    TIMER_wait(2);
    EXPECT_EQ(asked.load(), seen);
    TIMER_shutdown();
}

} // namespace
