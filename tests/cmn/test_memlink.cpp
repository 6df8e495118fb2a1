// In-memory links: both kinds of pair, each fault, and the seeded
// repetition of a faulty run.
#include "cmn/memlink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The hooks receive no context beyond the record, so the counts are global, one per end. Each new
// Ends resets them, so a test that reads them should have just one Ends alive.
int hookCalls[2];
void hookA(ConnRec *) { hookCalls[0]++; }
void hookB(ConnRec *) { hookCalls[1]++; }

struct Ends {
    MEMLINK_pair *pair;
    const ConnDeviceOps *ops;
    ConnRec a{}, b{};
    explicit Ends(int kind, uint32_t seed = 1)
    {
        pair = MEMLINK_create(kind, seed);
        ops = MEMLINK_ops(pair);
        // Attaching has to come before open: the operations find their end through the record and
        // return 0 for one that no pair knows.
        MEMLINK_attach(pair, 0, &a);
        MEMLINK_attach(pair, 1, &b);
        hookCalls[0] = hookCalls[1] = 0;
        ops->open(&a, hookA);
        ops->open(&b, hookB);
    }
    ~Ends() { MEMLINK_destroy(pair); }
    int write(ConnRec *r, const std::string &s) { return ops->write(r, s.data(), (int)s.size()); }
    // max must not exceed the 512-byte buffer. That is ample for a datagram of at most 258 bytes,
    // and an idle link gives an empty string.
    std::string read(ConnRec *r, int max = 512)
    {
        char buf[512];
        int n = ops->read(r, buf, max);
        return std::string(buf, (size_t)n);
    }
};

TEST(Memlink, ParameterWords)
{
    Ends stream(MEMLINK_STREAM), packets(MEMLINK_PACKETS);
    EXPECT_EQ(stream.ops->params.framing, 0);
    EXPECT_EQ(stream.ops->params.largestdatagram, 0);
    EXPECT_EQ(packets.ops->params.framing, 1);
    EXPECT_EQ(packets.ops->params.largestdatagram, 258);
    EXPECT_EQ(packets.ops->params.smallestpayload, 0);
    ConnRec stranger{};
    EXPECT_EQ(stream.ops->open(&stranger, hookA), 0);
    EXPECT_EQ(stream.ops->write(&stranger, "x", 1), 0);
}

TEST(Memlink, StreamsJoinWritesAndPacketsKeepThem)
{
    Ends s(MEMLINK_STREAM);
    EXPECT_EQ(s.write(&s.a, "hello "), 6);
    EXPECT_EQ(s.write(&s.a, "world"), 5);
    EXPECT_EQ(s.ops->readcount(&s.b), 11);
    // A stream keeps no write boundaries, so 8 bytes take all of the first write and two of the
    // second.
    EXPECT_EQ(s.read(&s.b, 8), "hello wo");
    EXPECT_EQ(s.read(&s.b), "rld");
    EXPECT_EQ(s.read(&s.b), "");

    Ends p(MEMLINK_PACKETS);
    EXPECT_EQ(p.write(&p.b, "one"), 3);
    EXPECT_EQ(p.write(&p.b, "two!"), 4);
    // For packets this is the number of waiting datagrams times the largest size, 516 here, and
    // not the 7 bytes actually waiting.
    EXPECT_EQ(p.ops->readcount(&p.a), 2 * 258);
    EXPECT_EQ(p.read(&p.a, 2), "on"); // a short read loses the rest of the datagram
    EXPECT_EQ(p.read(&p.a), "two!");
    EXPECT_EQ(p.ops->readcount(&p.a), 0);
    // One byte over the limit of 258: the datagram is refused whole, not cut.
    std::string tooLong(259, 'x');
    EXPECT_EQ(p.write(&p.b, tooLong), 0);
}

TEST(Memlink, ServiceCallsTheHookOnlyWhenSomethingWaits)
{
    Ends p(MEMLINK_PACKETS);
    // The result 1 means that the link is up; it says nothing about waiting data.
    EXPECT_EQ(p.ops->service(&p.b), 1);
    EXPECT_EQ(hookCalls[1], 0);
    p.write(&p.a, "x");
    EXPECT_EQ(p.ops->service(&p.b), 1);
    EXPECT_EQ(hookCalls[1], 1);
    EXPECT_EQ(hookCalls[0], 0);
}

TEST(Memlink, DelayHoldsDatagramsAndLetsOthersPass)
{
    Ends p(MEMLINK_PACKETS);
    // Rates are per thousand, so 1000 delays every datagram. The 3 after it is how many service
    // calls at the receiving end the datagram is held for.
    MEMLINK_faults delayAll{0, 0, 0, 1000, 3, 0, 0};
    MEMLINK_setfaults(p.pair, 0, &delayAll);
    p.write(&p.a, "late");
    // A null pointer turns the faults off for later writes, but the datagram already held stays
    // held.
    MEMLINK_setfaults(p.pair, 0, nullptr);
    p.write(&p.a, "early");
    EXPECT_EQ(p.read(&p.b), "early");
    EXPECT_EQ(p.read(&p.b), "");
    // Reads do not advance the delay. Two service calls are still too few, and the third releases
    // the datagram.
    for (int i = 0; i < 2; i++)
        p.ops->service(&p.b);
    EXPECT_EQ(p.read(&p.b), "");
    p.ops->service(&p.b);
    EXPECT_EQ(p.read(&p.b), "late");
    EXPECT_EQ(MEMLINK_counters(p.pair, 0).delayed, 1u);
}

TEST(Memlink, EveryFaultHappensAtItsRate)
{
    struct Case {
        MEMLINK_faults faults;
        // A pointer to member lets one loop check a different counter for each fault.
        uint32_t MEMLINK_counts::*counter;
    };
    const Case cases[] = {
        {{100, 0, 0, 0, 0, 0, 0}, &MEMLINK_counts::dropped},
        {{0, 100, 0, 0, 0, 0, 0}, &MEMLINK_counts::duplicated},
        {{0, 0, 100, 0, 0, 0, 0}, &MEMLINK_counts::reordered},
        {{0, 0, 0, 0, 0, 100, 0}, &MEMLINK_counts::truncated},
        {{0, 0, 0, 0, 0, 0, 100}, &MEMLINK_counts::corrupted},
    };
    for (const Case &c : cases) {
        Ends s(MEMLINK_STREAM, 5);
        MEMLINK_setfaults(s.pair, 0, &c.faults);
        for (int i = 0; i < 2000; i++) {
            // The sender sees a full write even when the data is dropped or damaged.
            ASSERT_EQ(s.write(&s.a, "0123456789"), 10);
            if (i % 10 == 9)
                s.read(&s.b);
        }
        uint32_t n = MEMLINK_counters(s.pair, 0).*c.counter;
        // 2000 writes at 100 per thousand give 200 on average with a deviation of about 13, so the
        // limits lie some six deviations away.
        EXPECT_GT(n, 120u);
        EXPECT_LT(n, 280u);
    }
    // Packet pairs never corrupt: their service checks the bytes below us.
    Ends p(MEMLINK_PACKETS, 5);
    MEMLINK_faults corrupt{0, 0, 0, 0, 0, 0, 1000};
    MEMLINK_setfaults(p.pair, 0, &corrupt);
    p.write(&p.a, "intact");
    EXPECT_EQ(p.read(&p.b), "intact");
}

TEST(Memlink, ReorderSwapsNeighbours)
{
    Ends p(MEMLINK_PACKETS, 3);
    // Sent before the fault is set, so that a datagram is already waiting for the second one to
    // overtake.
    p.write(&p.a, "first");
    MEMLINK_faults swap{0, 0, 1000, 0, 0, 0, 0};
    MEMLINK_setfaults(p.pair, 0, &swap);
    p.write(&p.a, "second");
    EXPECT_EQ(p.read(&p.b), "second");
    EXPECT_EQ(p.read(&p.b), "first");
}

TEST(Memlink, TheSameSeedGivesTheSameRun)
{
    // All text received is joined into one string, so any difference in which packets were lost,
    // doubled, swapped, cut or corrupted shows in the comparison.
    auto run = [](uint32_t seed) {
        Ends s(MEMLINK_STREAM, seed);
        MEMLINK_faults f{100, 50, 50, 0, 0, 50, 50};
        MEMLINK_setfaults(s.pair, 0, &f);
        std::string out;
        for (int i = 0; i < 300; i++) {
            s.write(&s.a, "packet " + std::to_string(i) + ";");
            out += s.read(&s.b);
        }
        return out;
    };
    EXPECT_EQ(run(9), run(9));
    EXPECT_NE(run(9), run(10));
}

TEST(Memlink, StallAndPulledCable)
{
    Ends p(MEMLINK_PACKETS);
    // Stalling end 0 swallows what it sends but leaves the other direction working, and both ends
    // still count as connected.
    MEMLINK_stall(p.pair, 0, 1);
    EXPECT_EQ(p.write(&p.a, "lost"), 4); // taken, never delivered
    EXPECT_EQ(p.write(&p.b, "back"), 4);
    EXPECT_EQ(p.ops->service(&p.a), 1); // still connected
    EXPECT_EQ(p.ops->service(&p.b), 1);
    EXPECT_EQ(p.read(&p.b), "");
    EXPECT_EQ(p.read(&p.a), "back");
    EXPECT_EQ(MEMLINK_counters(p.pair, 0).stalled, 1u);
    MEMLINK_stall(p.pair, 0, 0);
    // Pulling the cable at one end disconnects both, and lifting the stall beforehand shows that
    // the refusals come from the cable.
    MEMLINK_pullcable(p.pair, 1);
    EXPECT_EQ(p.ops->service(&p.a), 0);
    EXPECT_EQ(p.ops->service(&p.b), 0);
    EXPECT_EQ(p.write(&p.a, "gone"), 0);
    EXPECT_EQ(p.ops->writeroom(&p.a), 0);
    // Even a newly attached record cannot open the pair again.
    ConnRec late{};
    MEMLINK_attach(p.pair, 0, &late);
    EXPECT_EQ(p.ops->open(&late, hookA), 0);
}

TEST(Memlink, AFullStreamRefusesWholeWrites)
{
    Ends s(MEMLINK_STREAM);
    std::string block(1000, 'z');
    int taken = 0;
    while (s.write(&s.a, block) == 1000)
        taken++;
    // The stream holds 65536 bytes: 65 blocks make 65000, and the 66th does not fit into the
    // remaining 536, so none of it is taken.
    EXPECT_EQ(taken, 65);
    EXPECT_EQ(s.ops->writeroom(&s.a), 65536 - 65000);
    // Pending bytes are counted at the receiving end, hence end 1 for data written by a.
    EXPECT_EQ(MEMLINK_pending(s.pair, 1), 65000);
}

} // namespace
