// The link layer: its arithmetic with exact values, its state sizes, and
// streams of packets over in-memory links that lose, repeat and reorder
// datagrams on purpose.
#include "cmn/bytes.h"
#include "cmn/conn.h"
#include "cmn/llpacket.h"
#include "cmn/memlink.h"
#include "pc/lowtimer.h"
#include "pc/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// ---- arithmetic ----

TEST(LinkArithmetic, RoundTripTimeOut)
{
    int32_t smoothed = 0, variation = 0;
    EXPECT_EQ(LLPACKET_rttsample(&smoothed, &variation, 10, 100), 55);
    EXPECT_EQ(smoothed, 80);
    EXPECT_EQ(variation, 20);
    EXPECT_EQ(LLPACKET_rttsample(&smoothed, &variation, 20, 100), 67);
    smoothed = variation = 0;
    EXPECT_EQ(LLPACKET_rttsample(&smoothed, &variation, 1, 100), 5); // the lowest time-out
    smoothed = variation = 0;
    EXPECT_EQ(LLPACKET_rttsample(&smoothed, &variation, 100000, 100), 6000); // the highest
    int t = 300;
    std::vector<int> doubled;
    for (int i = 0; i < 6; i++)
        doubled.push_back(t = LLPACKET_backoff(t, 100));
    EXPECT_EQ(doubled, (std::vector<int>{600, 1200, 2400, 4800, 6000, 6000}));
}

TEST(LinkArithmetic, SequencesWrapAfter0xFFFB)
{
    EXPECT_EQ(LLPACKET_nextseq(0xFFFA), 0xFFFBu);
    EXPECT_EQ(LLPACKET_nextseq(0xFFFB), 0u);
    EXPECT_EQ(LLPACKET_copyseq(5, 2), 3u);
    EXPECT_EQ(LLPACKET_copyseq(1, 2), 0xFFFBu);
    EXPECT_EQ(LLPACKET_copyseq(0, 1), 0xFFFBu);
    EXPECT_EQ(LLPACKET_copyseq(1, 3), 0xFFFAu);
    // Packets outstanding: nothing after a fresh open, one or none at the wrap.
    EXPECT_EQ(LLPACKET_outstanding(1, 0), 0u);
    EXPECT_EQ(LLPACKET_outstanding(8, 0), 7u);
    EXPECT_EQ(LLPACKET_outstanding(0, 0xFFFA), 1u);
    EXPECT_EQ(LLPACKET_outstanding(0, 0xFFFB), 0u);
    EXPECT_EQ(LLPACKET_outstanding(3, 0xFFFB), 3u);
}

TEST(LinkArithmetic, StateSizesHoldEveryFrame)
{
    MEMLINK_pair *packets = MEMLINK_create(MEMLINK_PACKETS, 1);
    const ConnDeviceOps *ops = MEMLINK_ops(packets);
    EXPECT_EQ(LLPACKET_open(nullptr, ops, 250, 4), 4580);
    for (int m = 6; m <= 250; m++) {
        int f = (m + 23) & ~3;
        ASSERT_GE(f, LLPACKET_BUFHEADER + 6 + m) << "m " << m;
        ASSERT_EQ(LLPACKET_open(nullptr, ops, m, 4), 244 + 15 * f + 256) << "m " << m;
    }
    EXPECT_EQ(LLPACKET_open(nullptr, ops, 0, 4), LLPACKET_open(nullptr, ops, 6, 4));
    EXPECT_EQ(LLPACKET_open(nullptr, ops, 1000, 4), 4580); // at most 250 bytes a packet
    EXPECT_EQ(LLPACKET_open(nullptr, ops, 250, 0x4004), 4580); // only the low 5 bits count
    EXPECT_EQ(LLPACKET_open(nullptr, ops, 30, 0), 0);
    // A datagram service's smallest payload raises m.
    MEMLINK_setparams(packets, {258, 173, 1});
    EXPECT_EQ(LLPACKET_open(nullptr, ops, 30, 4), 244 + 15 * 196 + 256);
    MEMLINK_destroy(packets);
}

// ---- streams over in-memory links ----

struct Delivery {
    std::mutex lock;
    std::vector<std::vector<uint8_t>> packets;
    std::vector<std::vector<uint8_t>> unsequenced;
    int refuse = 0; // refuse this many offers
};
Delivery deliveries[2];

int receiveAt(int end, const void *data, int length, bool unsequenced)
{
    Delivery &d = deliveries[end];
    std::lock_guard<std::mutex> l(d.lock);
    if (d.refuse > 0) {
        d.refuse--;
        return 0;
    }
    auto *p = static_cast<const uint8_t *>(data);
    (unsequenced ? d.unsequenced : d.packets).emplace_back(p, p + length);
    return 1;
}
// Unsequenced test packets start with 0xEE.
int receiveA(ConnRec *, const void *data, int length)
{
    return receiveAt(0, data, length, length && *static_cast<const uint8_t *>(data) == 0xEE);
}
int receiveB(ConnRec *, const void *data, int length)
{
    return receiveAt(1, data, length, length && *static_cast<const uint8_t *>(data) == 0xEE);
}

std::atomic<int> dropped[2];
void disconnectA(ConnRec *) { dropped[0]++; }
void disconnectB(ConnRec *) { dropped[1]++; }

// Packet i of a stream: its length and bytes (never starting with 0xEE).
std::vector<uint8_t> packetOf(uint32_t i, int length)
{
    std::vector<uint8_t> p((size_t)length);
    for (int j = 0; j < length; j++)
        p[(size_t)j] = (uint8_t)((i * 31 + (uint32_t)j * 7) % 200);
    return p;
}

class Link : public ::testing::Test {
protected:
    MEMLINK_pair *pair = nullptr;
    ConnRec a{}, b{};
    bool testMode = true;

    void SetUp() override
    {
        for (auto &d : deliveries) {
            d.packets.clear();
            d.unsequenced.clear();
            d.refuse = 0;
        }
        dropped[0] = dropped[1] = 0;
    }
    void open(uint32_t seed, int maxpayload = 250, int rate = 0)
    {
        testMode = rate == 0;
        CONNpackettimeout = 1500; // as the network play session sets it
        if (testMode)
            TIMER_testMode(1);
        else
            TIMER_init(rate);
        pair = MEMLINK_create(MEMLINK_PACKETS, seed);
        a.receive = receiveA;
        b.receive = receiveB;
        a.disconnect = disconnectA;
        b.disconnect = disconnectB;
        ASSERT_EQ(MEMLINK_openboth(pair, &a, &b, &LLPACKET_ops, maxpayload, 4), 1);
    }
    void TearDown() override
    {
        CONN_close(&a);
        CONN_close(&b);
        MEMLINK_destroy(pair);
        CONNpackettimeout = 400;
        if (testMode)
            TIMER_testMode(0);
        else
            TIMER_shutdown();
    }
    void tick(int n = 1)
    {
        if (testMode)
            TIMER_testAdvance(n);
        else
            TIMER_wait(n);
    }
    LLPACKET_stats stats(ConnRec *r)
    {
        LLPACKET_stats s{};
        EXPECT_EQ(LLPACKET_getstats(r, &s), 1);
        return s;
    }
    // Sends count packets from a to b (lengths from lengthOf) and runs the
    // ticks until all have arrived or the tick budget is spent.
    // Sends count packets from a to b (and, both ways, as many from b to a),
    // lengths from lengthOf, and runs the ticks until all have arrived or
    // the tick budget is spent.
    template <class LengthOf> void stream(uint32_t count, LengthOf lengthOf, int budget, bool bothWays = false)
    {
        uint32_t next[2] = {0, bothWays ? 0 : count};
        ConnRec *from[2] = {&a, &b};
        for (int ticks = 0; ticks < budget; ticks++) {
            for (int e = 0; e < 2; e++) {
                while (next[e] < count) {
                    std::vector<uint8_t> p = packetOf(next[e], lengthOf(next[e]));
                    if (!CONN_sendpacket(from[e], p.data(), (uint32_t)p.size()))
                        break;
                    next[e]++;
                }
            }
            if (arrived(1) >= count && (!bothWays || arrived(0) >= count))
                break;
            tick();
        }
    }
    size_t arrived(int end)
    {
        std::lock_guard<std::mutex> l(deliveries[end].lock);
        return deliveries[end].packets.size();
    }
    template <class LengthOf> void expectStream(uint32_t count, LengthOf lengthOf, int end = 1)
    {
        std::lock_guard<std::mutex> l(deliveries[end].lock);
        ASSERT_EQ(deliveries[end].packets.size(), count);
        for (uint32_t i = 0; i < count; i++)
            ASSERT_EQ(deliveries[end].packets[i], packetOf(i, lengthOf(i))) << "packet " << i;
    }
};

TEST_F(Link, WindowAndBuffersOfFlags4)
{
    open(1);
    LLPACKET_stats s = stats(&a);
    EXPECT_EQ(s.freesend, 7);
    EXPECT_EQ(s.freeslots, 7);
    EXPECT_EQ(CONN_cansend(&a), 7);
    tick(2);
    EXPECT_EQ(stats(&b).peerwindow, 7u); // a's window byte while nothing waits
    EXPECT_EQ(stats(&a).peerwindow, 7u);
    // Eight sends without an acknowledgement: the eighth is refused.
    MEMLINK_stall(pair, 1, 1);
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(CONN_sendpacket(&a, "abc", 3), 1);
    EXPECT_EQ(CONN_sendpacket(&a, "abc", 3), 0);
    EXPECT_EQ(CONN_cansend(&a), 0);
}

TEST_F(Link, LossyStreamOfControllerRecordsArrivesOnceInOrder)
{
    open(11);
    MEMLINK_faults faults{100, 20, 20, 0, 0, 0, 0};
    MEMLINK_setfaults(pair, 0, &faults);
    MEMLINK_setfaults(pair, 1, &faults);
    auto thirty = [](uint32_t) { return 30; };
    stream(10000, thirty, 200000);
    expectStream(10000, thirty);
    LLPACKET_stats s = stats(&b);
    LLPACKET_stats sa = stats(&a);
    EXPECT_EQ(s.delivered, 10000u);
    EXPECT_GT(s.fromcopies, 0u);
    EXPECT_GT(s.fromcopies, sa.retransmissions);
    MEMLINK_counts c = MEMLINK_counters(pair, 0);
    EXPECT_GT(c.dropped, 500u);
    EXPECT_GT(c.duplicated, 100u);
    EXPECT_GT(c.reordered, 100u);
}

TEST_F(Link, LossyStreamOfEverySizeArrivesOnceInOrder)
{
    open(12);
    MEMLINK_faults faults{100, 20, 20, 0, 0, 0, 0};
    MEMLINK_setfaults(pair, 0, &faults);
    MEMLINK_setfaults(pair, 1, &faults);
    auto sized = [](uint32_t i) { return (int)(1 + i % 250); };
    stream(10000, sized, 10000000);
    expectStream(10000, sized);
    EXPECT_GT(stats(&a).retransmissions, 0u);
}

TEST_F(Link, DelayedDatagramsAndRefusedDeliveries)
{
    open(13);
    MEMLINK_faults faults{0, 0, 0, 300, 4, 0, 0};
    MEMLINK_setfaults(pair, 0, &faults);
    deliveries[1].refuse = 20; // the receiver cannot take packets for a while
    auto sized = [](uint32_t i) { return (int)(1 + i % 40); };
    stream(500, sized, 20000);
    expectStream(500, sized);
}

TEST_F(Link, FullSizeFramesForEveryRemainder)
{
    for (int m : {6, 7, 8, 9, 10, 249, 250}) {
        SCOPED_TRACE(m);
        open((uint32_t)m, m);
        ASSERT_EQ(stats(&a).maxpayload, m);
        MEMLINK_faults faults{200, 0, 0, 0, 0, 0, 0};
        MEMLINK_setfaults(pair, 0, &faults);
        auto full = [m](uint32_t i) { return i % 3 ? m : 1; };
        stream(300, full, 2000000);
        expectStream(300, full);
        // A packet above m is refused.
        std::vector<uint8_t> big((size_t)m + 1, 1);
        EXPECT_EQ(CONN_sendpacket(&a, big.data(), (uint32_t)big.size()), 0);
        TearDown();
        SetUp();
    }
    open(99); // for TearDown
}

TEST_F(Link, SendingGoesOnAcrossTheWrap)
{
    open(14);
    ASSERT_EQ(LLPACKET_testsequence(&a, 0xFFF0), 1);
    ASSERT_EQ(LLPACKET_testsequence(&b, 0xFFF0), 1);
    MEMLINK_faults faults{100, 0, 20, 0, 0, 0, 0};
    MEMLINK_setfaults(pair, 0, &faults);
    auto thirty = [](uint32_t) { return 30; };
    stream(200, thirty, 20000);
    expectStream(200, thirty);
    LLPACKET_stats s = stats(&a);
    EXPECT_EQ(s.nextsend, (0xFFF0u + 200) % 65532);
}

TEST_F(Link, UnsequencedPacketsGoUpAtOnce)
{
    open(15);
    uint8_t p[5] = {0xEE, 1, 2, 3, 4};
    EXPECT_EQ(CONN_sendpacket(&a, p, 5 | CONN_UNSEQUENCED), 1);
    tick();
    std::lock_guard<std::mutex> l(deliveries[1].lock);
    ASSERT_EQ(deliveries[1].unsequenced.size(), 1u);
    EXPECT_EQ(deliveries[1].unsequenced[0], std::vector<uint8_t>(p, p + 5));
    EXPECT_TRUE(deliveries[1].packets.empty());
}

// Datagrams written straight into b's queue, as a hostile peer would.
std::vector<uint8_t> datagram(uint16_t ack, uint16_t seq, uint8_t window, std::vector<uint8_t> payload,
                              std::vector<uint8_t> tail = {})
{
    std::vector<uint8_t> d(6);
    bytes::putBE16(d.data(), ack);
    bytes::putBE16(d.data() + 2, seq);
    d[4] = window;
    d[5] = (uint8_t)payload.size();
    d.insert(d.end(), payload.begin(), payload.end());
    d.insert(d.end(), tail.begin(), tail.end());
    return d;
}

TEST_F(Link, HostileDatagramsAreIgnored)
{
    open(16, 30);
    MEMLINK_stall(pair, 0, 1); // only the injected datagrams reach b
    tick(3);
    LLPACKET_stats before = stats(&b);
    // L above m (the rest of the datagram is long enough for it).
    std::vector<uint8_t> big = datagram(0, 1, 7, std::vector<uint8_t>(31, 5));
    MEMLINK_inject(pair, 1, big.data(), (int)big.size());
    // L beyond the datagram.
    std::vector<uint8_t> cut = datagram(0, 1, 7, std::vector<uint8_t>(10, 5));
    cut.resize(12);
    MEMLINK_inject(pair, 1, cut.data(), (int)cut.size());
    // Five bytes.
    MEMLINK_inject(pair, 1, big.data(), 5);
    // A copy longer than m, and a copy running past the datagram.
    std::vector<uint8_t> copies = datagram(0, 9, 7, {1}, {40, 2});
    copies.resize(copies.size() + 40, 3);
    MEMLINK_inject(pair, 1, copies.data(), (int)copies.size());
    std::vector<uint8_t> past = datagram(0, 9, 7, {1}, {20, 2, 1, 2, 3});
    MEMLINK_inject(pair, 1, past.data(), (int)past.size());
    tick(2);
    LLPACKET_stats after = stats(&b);
    EXPECT_EQ(after.delivered, before.delivered);
    EXPECT_EQ(after.fromcopies, before.fromcopies);
    EXPECT_EQ(after.bytesreceived, before.bytesreceived + (uint32_t)copies.size() + (uint32_t)past.size() + 56);
    EXPECT_EQ(after.outsidewindow, before.outsidewindow + 2); // sequence 9 awaits no slot
    std::lock_guard<std::mutex> l(deliveries[1].lock);
    EXPECT_TRUE(deliveries[1].packets.empty());
}

TEST_F(Link, ACopyFillsTheGapOfALostDatagram)
{
    open(17, 30);
    MEMLINK_stall(pair, 0, 1);
    tick(3);
    // Packet 2 with packet 1 as its copy (back distance 1): both arrive.
    std::vector<uint8_t> d = datagram(0, 2, 7, {22, 22}, {3, 1, 11, 11, 11});
    MEMLINK_inject(pair, 1, d.data(), (int)d.size());
    tick(1);
    LLPACKET_stats s = stats(&b);
    EXPECT_EQ(s.fromcopies, 1u);
    EXPECT_EQ(s.delivered, 2u);
    EXPECT_EQ(s.lastinorder, 2u);
    std::lock_guard<std::mutex> l(deliveries[1].lock);
    ASSERT_EQ(deliveries[1].packets.size(), 2u);
    EXPECT_EQ(deliveries[1].packets[0], (std::vector<uint8_t>{11, 11, 11}));
    EXPECT_EQ(deliveries[1].packets[1], (std::vector<uint8_t>{22, 22}));
}

TEST_F(Link, AcknowledgementsOfUnsentPacketsAreIgnored)
{
    open(18, 30);
    MEMLINK_stall(pair, 0, 1); // a's packets never reach b
    MEMLINK_stall(pair, 1, 1); // and b's own acknowledgements never reach a
    ASSERT_EQ(CONN_sendpacket(&a, "abc", 3), 1);
    ASSERT_EQ(CONN_sendpacket(&a, "abc", 3), 1);
    for (uint16_t ack : {3, 100, 0xFFFA, 0xFFFF}) {
        std::vector<uint8_t> d = datagram(ack, LLPACKET_ACKONLY, 7, {});
        MEMLINK_inject(pair, 0, d.data(), (int)d.size());
    }
    tick(1);
    LLPACKET_stats s = stats(&a);
    EXPECT_EQ(s.lastacked, 0u);
    EXPECT_EQ(s.freesend, 5);
    std::vector<uint8_t> d = datagram(1, LLPACKET_ACKONLY, 7, {});
    MEMLINK_inject(pair, 0, d.data(), (int)d.size());
    tick(1);
    s = stats(&a);
    EXPECT_EQ(s.lastacked, 1u);
    EXPECT_EQ(s.freesend, 6);
}

TEST_F(Link, RetransmissionDoublesTheTimeOutAndASampleFreeAckLeavesIt)
{
    open(19, 30);
    EXPECT_EQ(stats(&a).timeout, 300);
    MEMLINK_stall(pair, 0, 1);
    ASSERT_EQ(CONN_sendpacket(&a, "abc", 3), 1);
    tick(299);
    EXPECT_EQ(stats(&a).retransmissions, 0u);
    MEMLINK_stall(pair, 0, 0);
    tick(2);
    EXPECT_EQ(stats(&a).retransmissions, 1u);
    EXPECT_EQ(stats(&a).timeout, 600);
    tick(100);
    // Acknowledged, but only as a retransmitted packet: no sample.
    LLPACKET_stats s = stats(&a);
    EXPECT_EQ(s.lastacked, 1u);
    EXPECT_EQ(s.timeout, 600);
    EXPECT_EQ(s.smoothed, 0);
    EXPECT_EQ(s.timer, -1);
    // A fresh packet gives a sample: the time-out follows it.
    ASSERT_EQ(CONN_sendpacket(&a, "abc", 3), 1);
    tick(100);
    s = stats(&a);
    EXPECT_EQ(s.lastacked, 2u);
    EXPECT_GT(s.smoothed, 0);
    EXPECT_LT(s.timeout, 600);
}

TEST_F(Link, AStalledPeerTimesOut)
{
    open(20, 30);
    CONNpackettimeout = 50;
    tick(5);
    MEMLINK_stall(pair, 1, 1); // a hears nothing more from b
    tick(1);                   // what was under way arrives
    std::vector<uint8_t> last = datagram(0, LLPACKET_ACKONLY, 7, {});
    MEMLINK_inject(pair, 0, last.data(), (int)last.size());
    tick(1); // the last datagram a hears
    EXPECT_EQ(stats(&a).inactivity, 50);
    int ticks = 0;
    while (dropped[0].load() == 0 && ticks < 1000) {
        tick(1);
        ticks++;
    }
    EXPECT_EQ(ticks, 50);
    EXPECT_EQ(dropped[0].load(), 1);
    EXPECT_EQ(CONN_isopen(&a), 0);
    tick(10);
    EXPECT_EQ(dropped[0].load(), 1);
}

TEST_F(Link, APulledCableDropsBothAtTheNextTick)
{
    open(21, 30);
    MEMLINK_pullcable(pair, 1);
    tick(1);
    EXPECT_EQ(dropped[0].load(), 1);
    EXPECT_EQ(dropped[1].load(), 1);
    tick(5);
    EXPECT_EQ(dropped[0].load(), 1);
    EXPECT_EQ(dropped[1].load(), 1);
}

TEST_F(Link, TheOpenWaitsForThePeerAndCanBeAbandoned)
{
    TIMER_testMode(1);
    testMode = true;
    pair = MEMLINK_create(MEMLINK_PACKETS, 22);
    MEMLINK_attach(pair, 0, &a);
    static int calls;
    calls = 0;
    a.aborttest = [](ConnRec *) { return ++calls >= 30 ? 1 : 0; };
    EXPECT_EQ(CONN_open(&a, &LLPACKET_ops, MEMLINK_ops(pair), 30, 4), 0);
    EXPECT_EQ(calls, 30);
    EXPECT_EQ(TIMER_ticks(), 30u);
    EXPECT_EQ(a.state, nullptr);
    EXPECT_EQ(CONN_openlistcount(), 0);
    EXPECT_EQ(CONN_closedlistcount(), 0);
    EXPECT_EQ(LOWTIMER_count(), 0);
    // While it waited, it called out once a second.
    EXPECT_GE(MEMLINK_pending(pair, 1), 1);
}

TEST_F(Link, ACallerSuppliedStateIsKept)
{
    TIMER_testMode(1);
    testMode = true;
    pair = MEMLINK_create(MEMLINK_PACKETS, 23);
    std::vector<uint8_t> blockA(4580, 0xCD), blockB(4580, 0xCD);
    a.state = blockA.data();
    b.state = blockB.data();
    ASSERT_EQ(MEMLINK_openboth(pair, &a, &b, &LLPACKET_ops, 250, 4), 1);
    EXPECT_EQ(a.state, blockA.data());
    ASSERT_EQ(CONN_sendpacket(&a, "abc", 3), 1);
    tick(60);
    EXPECT_EQ(stats(&b).delivered, 1u);
    EXPECT_EQ(CONN_close(&a), 1);
    EXPECT_EQ(a.state, blockA.data()); // the caller's block stays
    EXPECT_EQ(CONN_close(&a), 0);
    EXPECT_EQ(CONN_close(&b), 1);
    a.state = b.state = nullptr;
}

// The real timer and threads: the secondary timer services the links while
// this thread sends, both ways as a game does. Also the run for
// ThreadSanitizer.
TEST_F(Link, LossyStreamsWithTheRealTimer)
{
    open(24, 250, 1000);
    CONNpackettimeout = 15000; // at 1000 ticks a second
    MEMLINK_faults faults{100, 20, 20, 0, 0, 0, 0};
    MEMLINK_setfaults(pair, 0, &faults);
    MEMLINK_setfaults(pair, 1, &faults);
    auto thirty = [](uint32_t) { return 30; };
    stream(2000, thirty, 600000, true);
    expectStream(2000, thirty, 1);
    expectStream(2000, thirty, 0);
    EXPECT_EQ(dropped[0].load() + dropped[1].load(), 0);
}

} // namespace
