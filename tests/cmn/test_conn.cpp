// The connection core and the layer stack: the open and closed lists, the
// service tick's registration, the sending entry points and the layers'
// order, over a protocol that records what reaches it and over the link
// layer on in-memory links.
#include "cmn/conn.h"
#include "cmn/layer.h"
#include "cmn/llpacket.h"
#include "cmn/memlink.h"
#include "cmn/modem.h"
#include "cmn/packet.h"
#include "cmn/unrely.h"
#include "pc/lowtimer.h"
#include "pc/serial.h"
#include "pc/sys.h"
#include "pc/tapipkt.h"
#include "pc/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// ---- a protocol that records what reaches it ----

struct Sent {
    std::vector<uint8_t> bytes;
    // Kept whole, with the flag bits above CONN_LENGTHMASK, so the tests can check that flags
    // reach the protocol unchanged.
    uint32_t lengthword;
};
// Both logs are shared by the tests here, so a test must clear what it means to count; the Layers
// fixture does that before it opens its record.
std::vector<Sent> sent;
std::vector<std::string> trace;

// With a null record this only answers a size, 1000 plus the payload, so a payload of 30 gives
// 1030 and nothing is opened.
int recOpen(ConnRec *record, const ConnDeviceOps *, int maxpayload, int)
{
    if (!record)
        return 1000 + maxpayload;
    CONN_setopen(record, 1);
    // Any non-null address will do as state. Nothing is allocated for it, so recClose has nothing
    // to free.
    record->state = &sent;
    return 1;
}
int recSend(ConnRec *, const void *data, uint32_t lengthword)
{
    auto *p = static_cast<const uint8_t *>(data);
    // The length must be masked out before it is used as a count: 6 | CONN_UNSEQUENCED copies 6
    // bytes. The bytes are copied because the data need not outlive the call.
    sent.push_back({std::vector<uint8_t>(p, p + (lengthword & CONN_LENGTHMASK)), lengthword});
    trace.push_back("protocol");
    // Neither 0 nor 1, so a test that sees 7 knows the answer came from the protocol and was
    // passed back up unchanged.
    return 7;
}
int recClose(ConnRec *record)
{
    CONN_setopen(record, 0);
    return 1;
}
const ConnProtocolOps recordingProtocol = {CONN_KIND_PACKET, recOpen, recSend, nullptr, nullptr, recClose};

// The end of the receiving path. Its 1 is what LAYER_receive returns when no layer stops the
// packet.
int received(ConnRec *, const void *data, int length)
{
    trace.push_back("callback:" + std::string(static_cast<const char *>(data), (size_t)length));
    return 1;
}

class Layers : public ::testing::Test {
protected:
    ConnRec record{};
    void SetUp() override
    {
        sent.clear();
        trace.clear();
        ASSERT_EQ(CONN_open(&record, &recordingProtocol, nullptr, 100, 4), 1);
        // Set after the open, this replaces the default callback, which would answer 0 and record
        // nothing.
        record.receive = received;
    }
    void TearDown() override { CONN_close(&record); }
};

TEST_F(Layers, WithoutLayersPacketsPassUnchanged)
{
    static const char text[] = "abcdef";
    EXPECT_EQ(CONN_sendpacket(&record, text, 6 | CONN_UNSEQUENCED), 7);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].lengthword, 6u | CONN_UNSEQUENCED);
    EXPECT_EQ(std::string(sent[0].bytes.begin(), sent[0].bytes.end()), "abcdef");
    EXPECT_EQ(LAYER_receive(&record, "xyz", 3), 1);
    EXPECT_EQ(trace.back(), "callback:xyz");
}

TEST_F(Layers, SeveralPiecesReachTheProtocolAsOneBuffer)
{
    uint8_t a[10], b[20];
    for (int i = 0; i < 10; i++)
        a[i] = (uint8_t)i;
    for (int i = 0; i < 20; i++)
        b[i] = (uint8_t)(100 + i);
    // Only the second piece carries the flag, yet the joined packet must carry it too: the lengths
    // add up to 30 and the flags are merged into the one length word.
    LayerPiece pieces[2] = {{0, 10, a}, {CONN_UNSEQUENCED, 20, b}};
    EXPECT_EQ(LAYER_send(&record, 2, pieces), 7);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].lengthword, 30u | CONN_UNSEQUENCED);
    ASSERT_EQ(sent[0].bytes.size(), 30u);
    EXPECT_EQ(0, std::memcmp(sent[0].bytes.data(), a, 10));
    EXPECT_EQ(0, std::memcmp(sent[0].bytes.data() + 10, b, 20));
}

// A layer that notes its name and passes on, adding a header piece on the
// way down.
struct Named {
    const char *name;
    // When false the layer ends the run itself, answering 42 for a send and 43 for a receive, two
    // values nothing else here returns.
    bool passOn;
    char header;
};
int namedSend(ConnRec *record, void *data, int count, LayerPiece *pieces, LayerList *list)
{
    auto *n = static_cast<Named *>(data);
    trace.push_back(std::string("send:") + n->name);
    if (!n->passOn)
        return 42;
    // Moves the pieces up by one, last first, so that none is overwritten before it has been
    // copied. The array must have room for one entry more than count.
    for (int i = count; i > 0; i--)
        pieces[i] = pieces[i - 1];
    // The piece points into the Named itself, so that object must live until the send has
    // returned.
    pieces[0] = {0, 1, &n->header};
    return LAYER_sendnext(record, count + 1, pieces, list);
}
int namedReceive(ConnRec *record, void *data, int count, LayerPiece *pieces, LayerList *list)
{
    auto *n = static_cast<Named *>(data);
    trace.push_back(std::string("receive:") + n->name);
    if (!n->passOn)
        return 43;
    // Strips the header byte this layer's peer put in front.
    pieces[0].data = static_cast<const uint8_t *>(pieces[0].data) + 1;
    // Only the pointer and the length change, the bytes stay where they are. The first piece must
    // hold at least one byte: "baxy" becomes "axy" after B and "xy" after A.
    pieces[0].length--;
    return LAYER_receivenext(record, count, pieces, list);
}

TEST_F(Layers, LayersRunInStackOrder)
{
    Named a{"A", true, 'a'}, b{"B", true, 'b'};
    // The layer added first sees a send first and a received packet last. So "xy" grows to "axy"
    // in A and "baxy" in B, and the receiving side undoes the headers in the opposite order.
    ASSERT_EQ(LAYER_add(&record, namedSend, namedReceive, &a), 1);
    ASSERT_EQ(LAYER_add(&record, namedSend, namedReceive, &b), 1);
    EXPECT_EQ(CONN_sendpacket(&record, "xy", 2), 7);
    EXPECT_EQ(trace, (std::vector<std::string>{"send:A", "send:B", "protocol"}));
    ASSERT_EQ(sent.size(), 1u);
    // B, nearest the protocol, put its header in front of A's.
    EXPECT_EQ(std::string(sent[0].bytes.begin(), sent[0].bytes.end()), "baxy");
    trace.clear();
    EXPECT_EQ(LAYER_receive(&record, "baxy", 4), 1);
    EXPECT_EQ(trace, (std::vector<std::string>{"receive:B", "receive:A", "callback:xy"}));
}

TEST_F(Layers, ALayerThatStopsEndsTheRunWithItsResult)
{
    Named a{"A", true, 'a'}, b{"B", false, 'b'};
    ASSERT_EQ(LAYER_add(&record, namedSend, namedReceive, &a), 1);
    ASSERT_EQ(LAYER_add(&record, namedSend, namedReceive, &b), 1);
    // A passes the packet to B, which answers 42 without calling on. That result travels back
    // through A and out of CONN_sendpacket, and the protocol sees nothing.
    EXPECT_EQ(CONN_sendpacket(&record, "xy", 2), 42);
    EXPECT_TRUE(sent.empty());
    trace.clear();
    // Receiving starts at B, so A and the callback are never reached.
    EXPECT_EQ(LAYER_receive(&record, "baxy", 4), 43);
    EXPECT_EQ(trace, (std::vector<std::string>{"receive:B"}));
}

TEST(Conn, NullRecordAnswersTheStateSize)
{
    EXPECT_EQ(CONN_open(nullptr, &recordingProtocol, nullptr, 30, 4), 1030);
    // Asking for a size must register nothing: neither the polled count nor the open list may
    // change.
    EXPECT_EQ(CONN_polledcount(), 0);
    EXPECT_EQ(CONN_openlistcount(), 0);
    MEMLINK_pair *pair = MEMLINK_create(MEMLINK_PACKETS, 1);
    EXPECT_EQ(CONN_open(nullptr, &LLPACKET_ops, MEMLINK_ops(pair), 250, 4), 4580);
    MEMLINK_destroy(pair);
    // The session sizes its comm buffers from what the serial and modem
    // openers report for the packet layer (byte streams).
    EXPECT_EQ(CONN_openserial(nullptr, 250, 4), 176 + 15 * 272 + 512);
    EXPECT_EQ(CONN_openmodem(nullptr, 250, 4), 176 + 15 * 272 + 512);
    EXPECT_EQ(CONN_opentapi(nullptr, 250, 0), 36 + 508);
}

TEST(Conn, DeviceOpenersFillTheIntervalsFromTheTimerRate)
{
    TIMER_testMode(1); // rate 100
    ConnRec serial{}, modem{};
    // A value set before the open must survive it; the intervals left at zero are the ones filled
    // in.
    serial.retransmit = 9;
    // The bad port makes both opens fail with 0, but the device type, intervals and protocol are
    // filled in before that and can still be checked.
    serial.device.serial.port = modem.device.serial.port = -1; // no such port
    EXPECT_EQ(CONN_openserial(&serial, 250, 4), 0);
    EXPECT_EQ(serial.devicetype, CONN_DEVICE_SERIAL);
    EXPECT_EQ(serial.keepalive, 6);
    EXPECT_EQ(serial.resendrequest, 10);
    EXPECT_EQ(serial.retransmit, 9);
    EXPECT_EQ(serial.protocol, &PACKET_ops);
    // The last argument picks the protocol: 0 gives UNRELY_ops here, while the 4 above gave
    // PACKET_ops.
    EXPECT_EQ(CONN_openmodem(&modem, 250, 0), 0);
    EXPECT_EQ(modem.devicetype, CONN_DEVICE_MODEM);
    EXPECT_EQ(modem.resendrequest, 25);
    EXPECT_EQ(modem.retransmit, 25);
    EXPECT_EQ(modem.protocol, &UNRELY_ops);
    // A failed open must leave no record polled and no service tick registered.
    EXPECT_EQ(CONN_polledcount(), 0);
    EXPECT_EQ(LOWTIMER_count(), 0);
    TIMER_testMode(0);
}

TEST(Conn, DefaultsAndTheLengthWord)
{
    ConnRec record{};
    sent.clear();
    ASSERT_EQ(CONN_open(&record, &recordingProtocol, nullptr, 10, 4), 1);
    EXPECT_EQ(record.keepalive, 2);
    EXPECT_EQ(record.resendrequest, 4);
    EXPECT_EQ(record.retransmit, 6);
    // The open replaces null callbacks with defaults that answer 0, so they can be called without
    // a null test.
    ASSERT_TRUE(record.aborttest && record.timeout && record.receive && record.disconnect);
    EXPECT_EQ(record.aborttest(&record), 0);
    EXPECT_EQ(record.timeout(&record), 0);
    EXPECT_EQ(record.receive(&record, "x", 1), 0);
    EXPECT_EQ(CONN_cansend(&record), -1); // the protocol cannot tell
    // Bits above the length pass through untouched, while recSend still copies just the 3 bytes.
    EXPECT_EQ(CONN_sendpacket(&record, "abc", 3 | 0x12000000u), 7);
    EXPECT_EQ(sent.back().lengthword, 3u | 0x12000000u);
    EXPECT_EQ(CONN_close(&record), 1);
    // Once closed, the record refuses the send with 0 instead of the protocol's 7, and
    // CONN_cansend turns from -1 to 0.
    EXPECT_EQ(CONN_sendpacket(&record, "abc", 3), 0);
    EXPECT_EQ(CONN_cansend(&record), 0);
    EXPECT_EQ(CONN_sendpacket(nullptr, "abc", 3), 0);
    EXPECT_EQ(CONN_close(nullptr), 0);
}

TEST(Conn, GlobalLockIsRecursiveAndShared)
{
    SYS_globallock(1);
    // The same thread takes the lock twice. A lock that is not recursive would hang here.
    SYS_globallock(1);
    std::atomic<bool> entered{false};
    std::thread other([&] {
        SYS_globallock(1);
        entered = true;
        SYS_globallock(0);
    });
    // Gives back one of the two holds, so the other thread must still be waiting.
    SYS_globallock(0);
    EXPECT_FALSE(entered.load()); // still held once
    // The last hold has to go before the join, or the other thread could never finish and the join
    // would wait forever.
    SYS_globallock(0);
    other.join();
    EXPECT_TRUE(entered.load());
}

// ---- the lists and the service tick, over the link layer ----

std::atomic<int> disconnects[2];
// The device type serves as an index here, so a record using this callback must have 0 or 1 in it.
// The fixture gives a 0 and b 1.
void onDisconnect(ConnRec *record) { disconnects[record->devicetype]++; }

class Lifecycle : public ::testing::Test {
protected:
    MEMLINK_pair *pair = nullptr;
    ConnRec a{}, b{};
    void SetUp() override
    {
        // Comes before the opens, so that the tests drive the ticks themselves with
        // TIMER_testAdvance.
        TIMER_testMode(1);
        disconnects[0] = disconnects[1] = 0;
        pair = MEMLINK_create(MEMLINK_PACKETS, 7);
        a.devicetype = 0;
        b.devicetype = 1;
        // Set before the open, which fills in only callbacks that are null.
        a.disconnect = b.disconnect = onDisconnect;
        ASSERT_EQ(MEMLINK_openboth(pair, &a, &b, &LLPACKET_ops, 30, 4), 1);
        // The openers' device type is not touched by CONN_open.
        ASSERT_EQ(a.devicetype, 0);
    }
    void TearDown() override
    {
        // A test may have closed these already; a second close just answers 0. The records are
        // closed before the pair they were opened on is destroyed.
        CONN_close(&a);
        CONN_close(&b);
        MEMLINK_destroy(pair);
        TIMER_testMode(0);
    }
};

TEST_F(Lifecycle, TwoRecordsRegisterTheServiceTickOnce)
{
    EXPECT_EQ(CONN_polledcount(), 2);
    EXPECT_EQ(LOWTIMER_count(), 1);
    EXPECT_EQ(CONN_openlistcount(), 2);
    EXPECT_EQ(CONN_close(&a), 1);
    // The tick is shared, so closing one record must leave it registered for the other. It goes
    // with the last one.
    EXPECT_EQ(LOWTIMER_count(), 1);
    EXPECT_EQ(CONN_polledcount(), 1);
    EXPECT_EQ(CONN_close(&b), 1);
    EXPECT_EQ(LOWTIMER_count(), 0);
    EXPECT_EQ(CONN_polledcount(), 0);
    EXPECT_EQ(CONN_openlistcount(), 0);
    EXPECT_EQ(CONN_closedlistcount(), 0);
    // The peer heard the goodbye: b dropped before its own close.
    EXPECT_EQ(disconnects[1].load(), 1);
    EXPECT_EQ(disconnects[0].load(), 0);
}

TEST_F(Lifecycle, ADroppedRecordRefusesSendsAndIsFreedByClose)
{
    MEMLINK_pullcable(pair, 1);
    // One tick is enough for both ends to notice the lost link, and each callback runs once.
    TIMER_testAdvance(1);
    EXPECT_EQ(disconnects[0].load(), 1);
    EXPECT_EQ(disconnects[1].load(), 1);
    // A dropped record is moved to the closed list, not released; its owner still has to call
    // CONN_close.
    EXPECT_EQ(CONN_closedlistcount(), 2);
    EXPECT_EQ(CONN_sendpacket(&a, "abc", 3), 0);
    EXPECT_EQ(CONN_cansend(&a), 0);
    // Still counted until closed.
    EXPECT_EQ(LOWTIMER_count(), 1);
    EXPECT_EQ(CONN_close(&a), 1);
    EXPECT_EQ(CONN_close(&a), 0);
    EXPECT_EQ(CONN_close(&b), 1);
    EXPECT_EQ(LOWTIMER_count(), 0);
    // Further ticks must not touch closed records, so the counts stay at 1.
    TIMER_testAdvance(5);
    EXPECT_EQ(disconnects[0].load(), 1);
    EXPECT_EQ(disconnects[1].load(), 1);
}

TEST_F(Lifecycle, CloseAllEmptiesBothLists)
{
    MEMLINK_stall(pair, 0, 1);
    MEMLINK_pullcable(pair, 1);
    TIMER_testAdvance(1); // both dropped
    ConnRec c{}, d{};
    MEMLINK_pair *other = MEMLINK_create(MEMLINK_PACKETS, 8);
    // A second, live pair puts two records on each list, so CONN_closeall has to clear both kinds.
    ASSERT_EQ(MEMLINK_openboth(other, &c, &d, &LLPACKET_ops, 30, 4), 1);
    EXPECT_EQ(CONN_openlistcount(), 2);
    EXPECT_EQ(CONN_closedlistcount(), 2);
    CONN_closeall();
    EXPECT_EQ(CONN_openlistcount(), 0);
    EXPECT_EQ(CONN_closedlistcount(), 0);
    EXPECT_EQ(LOWTIMER_count(), 0);
    // One record from each list is checked: a had been dropped, c was still open, and both must
    // have lost their state.
    EXPECT_EQ(a.state, nullptr);
    EXPECT_EQ(c.state, nullptr);
    MEMLINK_destroy(other);
}

} // namespace
