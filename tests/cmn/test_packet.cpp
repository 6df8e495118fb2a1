// The packet layer and the unreliable layer: their frames, sizes and
// sequence arithmetic with exact values, streams over in-memory byte
// streams that damage and lose bytes, and each protocol against a scripted
// peer that writes frames by hand.
#include "cmn/bytes.h"
#include "cmn/conn.h"
#include "cmn/mem.h"
#include "cmn/memlink.h"
#include "cmn/packet.h"
#include "cmn/unrely.h"
#include "pc/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// ---- frames written by hand ----

Bytes packetFrame(uint8_t code, uint8_t ack, const Bytes &payload)
{
    Bytes f{0xFE, (uint8_t)payload.size(), code, ack, 0, 0};
    f.insert(f.end(), payload.begin(), payload.end());
    bytes::putBE16(f.data() + 4, MEM_crc16(f.data(), (int)f.size()));
    return f;
}

Bytes unrelyFrame(uint8_t length, const Bytes &payload)
{
    Bytes f{0xFE, length, 0, 0};
    f.insert(f.end(), payload.begin(), payload.end());
    bytes::putBE16(f.data() + 2, MEM_crc16(f.data(), (int)f.size()));
    return f;
}

// Splits what a packet-layer peer wrote into frames (valid ones only).
std::vector<Bytes> packetFrames(const Bytes &stream)
{
    std::vector<Bytes> out;
    size_t at = 0;
    while (at + 6 <= stream.size()) {
        if (stream[at] != 0xFE) {
            at++;
            continue;
        }
        size_t size = 6 + stream[at + 1];
        if (at + size > stream.size())
            break;
        out.emplace_back(stream.begin() + (long)at, stream.begin() + (long)(at + size));
        at += size;
    }
    return out;
}

TEST(PacketLayer, SequenceExtensionAndStateSizes)
{
    struct Case {
        uint32_t s, counter, extended;
    } cases[] = {{1, 130, 257}, {5, 130, 133}, {2, 130, 130}, {0, 0, 0}, {127, 0, 127}, {0, 1, 128}, {0, 128, 128}};
    for (const Case &c : cases)
        EXPECT_EQ(PACKET_extend(c.s, c.counter), c.extended) << c.s << " against " << c.counter;

    MEMLINK_pair *stream = MEMLINK_create(MEMLINK_STREAM, 1);
    MEMLINK_pair *packets = MEMLINK_create(MEMLINK_PACKETS, 1);
    const ConnDeviceOps *s = MEMLINK_ops(stream);
    const ConnDeviceOps *p = MEMLINK_ops(packets);
    // m 250, window 7, buffers of 272 bytes.
    EXPECT_EQ(PACKET_open(nullptr, s, 250, 4), 176 + 15 * 272 + 512);
    EXPECT_EQ(PACKET_open(nullptr, p, 250, 4), 176 + 15 * 272 + 256);
    EXPECT_EQ(PACKET_open(nullptr, s, 0, 4), 176 + 15 * 28 + 512);     // at least 6 bytes
    EXPECT_EQ(PACKET_open(nullptr, s, 1000, 4), 176 + 15 * 276 + 512); // the length byte's 255
    EXPECT_EQ(PACKET_open(nullptr, p, 1000, 4), 176 + 15 * 272 + 256); // a 256-byte area's 250
    EXPECT_EQ(PACKET_open(nullptr, s, 30, 8), 176 + 255 * 52 + 512);   // window 127
    EXPECT_EQ(PACKET_open(nullptr, s, 30, 1), 0);
    EXPECT_EQ(PACKET_open(nullptr, s, 30, 9), 0);
    EXPECT_EQ(UNRELY_open(nullptr, s, 250, 0), 36 + 508);
    EXPECT_EQ(UNRELY_open(nullptr, p, 250, 0), 36 + 254);
    // The openers ask for the packet layer with a non-zero low byte.
    EXPECT_EQ(CONN_openserial(nullptr, 250, 4), 176 + 15 * 272 + 512);
    EXPECT_EQ(CONN_openmodem(nullptr, 250, 0), 36 + 508);
    MEMLINK_destroy(stream);
    MEMLINK_destroy(packets);
}

// ---- deliveries ----

struct Delivery {
    std::mutex lock;
    std::vector<Bytes> packets;
    int refuse = 0;
};
Delivery deliveries[2];
std::atomic<int> dropped[2];

int receiveAt(int end, const void *data, int length)
{
    Delivery &d = deliveries[end];
    std::lock_guard<std::mutex> l(d.lock);
    if (d.refuse > 0) {
        d.refuse--;
        return 0;
    }
    auto *p = static_cast<const uint8_t *>(data);
    d.packets.emplace_back(p, p + length);
    return 1;
}
int receiveA(ConnRec *, const void *data, int length) { return receiveAt(0, data, length); }
int receiveB(ConnRec *, const void *data, int length) { return receiveAt(1, data, length); }
void disconnectA(ConnRec *) { dropped[0]++; }
void disconnectB(ConnRec *) { dropped[1]++; }

Bytes packetOf(uint32_t i, int length)
{
    Bytes p((size_t)length);
    for (int j = 0; j < length; j++)
        p[(size_t)j] = (uint8_t)((i * 31 + (uint32_t)j * 7) % 251);
    return p;
}

class Protocols : public ::testing::Test {
protected:
    MEMLINK_pair *pair = nullptr;
    ConnRec a{}, b{};
    ConnRec raw{}; // a scripted peer on end 0

    void SetUp() override
    {
        for (auto &d : deliveries) {
            std::lock_guard<std::mutex> l(d.lock);
            d.packets.clear();
            d.refuse = 0;
        }
        dropped[0] = dropped[1] = 0;
        CONNpackettimeout = 1500;
        TIMER_testMode(1);
        a.receive = receiveA;
        b.receive = receiveB;
        a.disconnect = disconnectA;
        b.disconnect = disconnectB;
    }
    void TearDown() override
    {
        CONN_close(&a);
        CONN_close(&b);
        if (pair)
            MEMLINK_destroy(pair);
        pair = nullptr;
        CONNpackettimeout = 400;
        TIMER_testMode(0);
    }
    void tick(int n = 1) { TIMER_testAdvance(n); }

    // Both ends open over a byte stream.
    void openBoth(const ConnProtocolOps *protocol, uint32_t seed, int maxpayload = 250)
    {
        pair = MEMLINK_create(MEMLINK_STREAM, seed);
        ASSERT_EQ(MEMLINK_openboth(pair, &a, &b, protocol, maxpayload, 4), 1);
    }

    // b opens against the scripted peer, which says hello with `hello`.
    static Bytes hello;
    static ConnRec *helloFrom;
    static MEMLINK_pair *helloPair;
    void openAgainstScript(const ConnProtocolOps *protocol, int maxpayload, const Bytes &greeting,
                           const ConnDeviceOps *ops = nullptr)
    {
        if (!pair)
            pair = MEMLINK_create(MEMLINK_STREAM, 5);
        MEMLINK_attach(pair, 0, &raw);
        MEMLINK_attach(pair, 1, &b);
        hello = greeting;
        helloFrom = &raw;
        helloPair = pair;
        b.aborttest = [](ConnRec *) {
            MEMLINK_ops(helloPair)->write(helloFrom, hello.data(), (int)hello.size());
            return 0;
        };
        ASSERT_EQ(CONN_open(&b, protocol, ops ? ops : MEMLINK_ops(pair), maxpayload, 4), 1);
        b.aborttest = nullptr;
        written(); // what b said while it opened
    }
    void put(const Bytes &bytes) { MEMLINK_ops(pair)->write(&raw, bytes.data(), (int)bytes.size()); }
    // Everything b wrote since the last look.
    Bytes written()
    {
        Bytes out;
        uint8_t buffer[1024];
        while (int n = MEMLINK_ops(pair)->read(&raw, buffer, sizeof buffer))
            out.insert(out.end(), buffer, buffer + n);
        return out;
    }
    std::vector<Bytes> arrived(int end)
    {
        std::lock_guard<std::mutex> l(deliveries[end].lock);
        return deliveries[end].packets;
    }
    PACKET_stats stats(ConnRec *r)
    {
        PACKET_stats s{};
        EXPECT_EQ(PACKET_getstats(r, &s), 1);
        return s;
    }
    // Sends count packets from a to b and runs ticks until all arrived.
    template <class LengthOf> void stream(uint32_t count, LengthOf lengthOf, int budget)
    {
        uint32_t next = 0;
        for (int ticks = 0; ticks < budget && arrived(1).size() < count; ticks++) {
            while (next < count) {
                Bytes p = packetOf(next, lengthOf(next));
                if (!CONN_sendpacket(&a, p.data(), (uint32_t)p.size()))
                    break;
                next++;
            }
            tick();
        }
    }
    template <class LengthOf> void expectStream(uint32_t count, LengthOf lengthOf)
    {
        std::vector<Bytes> got = arrived(1);
        ASSERT_EQ(got.size(), count);
        for (uint32_t i = 0; i < count; i++)
            ASSERT_EQ(got[i], packetOf(i, lengthOf(i))) << "packet " << i;
    }
};
Bytes Protocols::hello;
ConnRec *Protocols::helloFrom;
MEMLINK_pair *Protocols::helloPair;

TEST_F(Protocols, DamagedAndLostBytesStillGiveEveryPacketOnceInOrder)
{
    openBoth(&PACKET_ops, 31);
    // Per write: one in 20 loses bytes, one in 20 has a byte changed, one in
    // 50 is dropped whole; both ways, so acknowledgements suffer too.
    MEMLINK_faults faults{20, 0, 0, 0, 0, 50, 50};
    MEMLINK_setfaults(pair, 0, &faults);
    MEMLINK_setfaults(pair, 1, &faults);
    auto sized = [](uint32_t i) { return (int)(1 + i * 7 % 250); };
    stream(5000, sized, 2000000);
    expectStream(5000, sized);
    MEMLINK_counts c = MEMLINK_counters(pair, 0);
    EXPECT_GT(c.corrupted, 100u);
    EXPECT_GT(c.truncated, 100u);
    EXPECT_GT(stats(&b).skippedreads, 0u);
}

TEST_F(Protocols, TheWindowOfFlags4HoldsSevenAndAKeepAliveFreesThem)
{
    openAgainstScript(&PACKET_ops, 30, packetFrame(251, 0, {}));
    EXPECT_EQ(stats(&b).freesend, 7);
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(CONN_sendpacket(&b, "abc", 3), 1);
    EXPECT_EQ(CONN_sendpacket(&b, "abc", 3), 0);
    EXPECT_EQ(CONN_cansend(&b), 0);
    std::vector<Bytes> frames = packetFrames(written());
    ASSERT_EQ(frames.size(), 7u);
    EXPECT_EQ(frames[6][2], 7); // sequences 1..7
    // A keep-alive carrying the acknowledgement of 5 frees five buffers.
    put(packetFrame(251, 5, {}));
    tick();
    PACKET_stats s = stats(&b);
    EXPECT_EQ(s.lastacked, 5u);
    EXPECT_EQ(s.freesend, 5);
    EXPECT_EQ(CONN_cansend(&b), 1);
    // An acknowledgement of something never sent changes nothing.
    put(packetFrame(251, 100, {}));
    tick();
    EXPECT_EQ(stats(&b).lastacked, 5u);
}

TEST_F(Protocols, AnOutOfOrderFrameAsksOnceForTheMissingOneWhichReleasesBoth)
{
    openAgainstScript(&PACKET_ops, 30, packetFrame(251, 0, {}));
    put(packetFrame(2, 0, {'B'}));
    tick();
    EXPECT_TRUE(arrived(1).empty());
    std::vector<Bytes> frames = packetFrames(written());
    int requests = 0;
    for (const Bytes &f : frames)
        if (f[1] == 0 && f[2] == 1)
            requests++;
    EXPECT_EQ(requests, 1);
    // More silence: the check runs once per stored frame, no second request.
    tick(3);
    for (const Bytes &f : packetFrames(written()))
        EXPECT_FALSE(f[1] == 0 && f[2] == 1);
    put(packetFrame(1, 0, {'A'}));
    tick();
    EXPECT_EQ(arrived(1), (std::vector<Bytes>{{'A'}, {'B'}}));
    EXPECT_EQ(stats(&b).nextexpected, 3u);
    // The acknowledgement b now sends is 2.
    tick(20);
    frames = packetFrames(written());
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back()[3], 2);
}

TEST_F(Protocols, ARefusedPacketIsOfferedAgainAtTheNextReceive)
{
    openAgainstScript(&PACKET_ops, 30, packetFrame(251, 0, {}));
    deliveries[1].refuse = 1;
    put(packetFrame(1, 0, {'A'}));
    tick();
    EXPECT_TRUE(arrived(1).empty());
    EXPECT_EQ(stats(&b).ready, 1);
    put(packetFrame(251, 0, {}));
    tick();
    EXPECT_EQ(arrived(1), (std::vector<Bytes>{{'A'}}));
}

TEST_F(Protocols, DamagedInputIsSkippedAndTheNextFrameStillArrives)
{
    openAgainstScript(&PACKET_ops, 30, packetFrame(251, 0, {}));
    struct Case {
        const char *what;
        Bytes before;
    } cases[] = {
        // A length above m: only the sync and the length byte go, no wait
        // for a body that never comes.
        {"length above m", {0xFE, 200}},
        {"length byte 0xFE", {0xFE, 0xFE}},
        // A bad CRC: three bytes go, then the next sync is found.
        {"bad CRC", [] {
             Bytes f = packetFrame(252, 0, {'x', 'y'});
             f[7] ^= 1;
             return f;
         }()},
        {"noise", {1, 2, 3, 0xFD}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = c.before;
        Bytes good = packetFrame(252, 0, {(uint8_t)('a' + n)});
        bytes.insert(bytes.end(), good.begin(), good.end());
        put(bytes);
        tick();
        ASSERT_EQ(arrived(1).size(), (size_t)n + 1);
        EXPECT_EQ(arrived(1).back(), Bytes{(uint8_t)('a' + n)});
        n++;
    }
    EXPECT_GE(stats(&b).skippedreads, 2u);
}

TEST_F(Protocols, TheBurstAfterAStallGrowsByOneATick)
{
    openAgainstScript(&PACKET_ops, 30, packetFrame(251, 0, {}));
    for (int i = 0; i < 5; i++)
        ASSERT_EQ(CONN_sendpacket(&b, "abc", 3), 1);
    written();
    // Nothing is acknowledged: the retransmit interval runs out for all
    // five in the same tick.
    std::vector<int> resent;
    for (int t = 0; t < b.retransmit + 3; t++) {
        tick();
        int n = 0;
        for (const Bytes &f : packetFrames(written()))
            if (f[1] == 3)
                n++;
        resent.push_back(n);
    }
    std::vector<int> expected((size_t)b.retransmit - 1, 0);
    expected.insert(expected.end(), {1, 2, 2, 0});
    EXPECT_EQ(resent, expected);
    // An acknowledgement that advances starts the count again.
    put(packetFrame(251, 1, {}));
    tick();
    EXPECT_EQ(stats(&b).freesend, 3);
}

TEST_F(Protocols, APeerSayingGoodbyeDropsTheConnection)
{
    openAgainstScript(&PACKET_ops, 30, packetFrame(251, 0, {}));
    put(packetFrame(255, 0, {}));
    tick();
    EXPECT_EQ(dropped[1].load(), 1);
    EXPECT_EQ(CONN_isopen(&b), 0);
    EXPECT_EQ(CONN_sendpacket(&b, "abc", 3), 0);
}

TEST_F(Protocols, TheOpenWaitsUntilThePeerIsHeardOrTheAbortTestFires)
{
    pair = MEMLINK_create(MEMLINK_STREAM, 6);
    MEMLINK_attach(pair, 0, &raw);
    MEMLINK_attach(pair, 1, &b);
    static int calls;
    calls = 0;
    b.aborttest = [](ConnRec *) { return ++calls >= 40 ? 1 : 0; };
    EXPECT_EQ(CONN_open(&b, &PACKET_ops, MEMLINK_ops(pair), 30, 4), 0);
    EXPECT_EQ(calls, 40);
    EXPECT_EQ(b.state, nullptr);
    EXPECT_EQ(CONN_openlistcount(), 0);
    // It called out with keep-alives while it waited.
    std::vector<Bytes> frames = packetFrames(written());
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0][2], 251);
    b.aborttest = nullptr;
}

TEST_F(Protocols, PayloadsAboveTheLargestAreRefused)
{
    openBoth(&PACKET_ops, 7, 1000);
    EXPECT_EQ(stats(&a).maxpayload, 255);
    Bytes big(256, 1), largest(255, 2);
    EXPECT_EQ(CONN_sendpacket(&a, big.data(), (uint32_t)big.size()), 0);
    EXPECT_EQ(CONN_sendpacket(&a, largest.data(), (uint32_t)largest.size()), 1);
    EXPECT_EQ(CONN_sendpacket(&a, largest.data(), (uint32_t)largest.size() | CONN_UNSEQUENCED), 1);
    tick(5);
    EXPECT_EQ(arrived(1), (std::vector<Bytes>{largest, largest}));
}

TEST_F(Protocols, SequencesWrapWithoutLoss)
{
    openBoth(&PACKET_ops, 8, 30);
    ASSERT_EQ(PACKET_testsequence(&a, 120), 1);
    ASSERT_EQ(PACKET_testsequence(&b, 120), 1);
    MEMLINK_faults faults{50, 0, 0, 0, 0, 0, 0};
    MEMLINK_setfaults(pair, 0, &faults);
    auto ten = [](uint32_t) { return 10; };
    stream(300, ten, 100000);
    expectStream(300, ten);
    EXPECT_EQ(stats(&a).nextsend, 420u);
}

// ---- the unreliable layer ----

TEST_F(Protocols, UnreliableFramesAndTheirEnds)
{
    openAgainstScript(&UNRELY_ops, 250, unrelyFrame(0, {}));
    Bytes p(250, 9);
    EXPECT_EQ(CONN_sendpacket(&b, p.data(), (uint32_t)p.size()), 1);
    Bytes w = written();
    ASSERT_EQ(w.size(), 254u);
    EXPECT_EQ(w, unrelyFrame(250, p));
    // A bad CRC skips two bytes and the next frame is found.
    Bytes bad = unrelyFrame(3, {1, 2, 3});
    bad[5] ^= 0x40;
    Bytes good = unrelyFrame(2, {7, 7});
    bad.insert(bad.end(), good.begin(), good.end());
    put(bad);
    tick();
    EXPECT_EQ(arrived(1), (std::vector<Bytes>{{7, 7}}));
    // A refused packet is lost.
    deliveries[1].refuse = 1;
    put(unrelyFrame(1, {5}));
    tick();
    put(unrelyFrame(1, {6}));
    tick();
    EXPECT_EQ(arrived(1), (std::vector<Bytes>{{7, 7}, {6}}));
    // Above 250 (this device's largest) or above 254 never goes out.
    Bytes big(251, 1);
    EXPECT_EQ(CONN_sendpacket(&b, big.data(), (uint32_t)big.size()), 0);
    // A disconnect frame ends the connection at once.
    put(unrelyFrame(255, {}));
    tick();
    EXPECT_EQ(dropped[1].load(), 1);
}

TEST_F(Protocols, AnUnreliableSendToABusyDeviceIsLostButReported)
{
    pair = MEMLINK_create(MEMLINK_STREAM, 9);
    static ConnDeviceOps ops;
    static int (*room)(ConnRec *);
    static std::atomic<bool> busy;
    ops = *MEMLINK_ops(pair);
    room = ops.writeroom;
    busy = false;
    ops.writeroom = [](ConnRec *r) { return busy ? 0 : room(r); };
    openAgainstScript(&UNRELY_ops, 100, unrelyFrame(0, {}), &ops);
    Bytes p(100, 3);
    busy = true;
    EXPECT_EQ(CONN_cansend(&b), 0);
    EXPECT_EQ(CONN_sendpacket(&b, p.data(), (uint32_t)p.size()), 1);
    EXPECT_TRUE(written().empty());
    busy = false;
    EXPECT_EQ(CONN_sendpacket(&b, p.data(), (uint32_t)p.size()), 1);
    EXPECT_EQ(written(), unrelyFrame(100, p));
}

TEST_F(Protocols, UnreliableStreamLosesDamagedPacketsAndKeepsTheRestIntact)
{
    openBoth(&UNRELY_ops, 11, 60);
    MEMLINK_faults faults{0, 0, 0, 0, 0, 0, 100};
    MEMLINK_setfaults(pair, 0, &faults);
    auto sized = [](uint32_t i) { return (int)(1 + i % 60); };
    uint32_t sent = 0;
    for (int t = 0; t < 2000 && sent < 1000; t++) {
        while (sent < 1000 && CONN_cansend(&a)) {
            Bytes p = packetOf(sent, sized(sent));
            ASSERT_EQ(CONN_sendpacket(&a, p.data(), (uint32_t)p.size()), 1);
            sent++;
        }
        tick();
    }
    tick(200); // the byte stream is read 508 bytes a tick
    std::vector<Bytes> got = arrived(1);
    EXPECT_GT(got.size(), 800u);
    EXPECT_LT(got.size(), 1000u);
    // Every packet that arrived is one that was sent, intact, in order.
    uint32_t i = 0;
    for (const Bytes &p : got) {
        while (i < 1000 && p != packetOf(i, sized(i)))
            i++;
        ASSERT_LT(i, 1000u);
        i++;
    }
}

} // namespace
