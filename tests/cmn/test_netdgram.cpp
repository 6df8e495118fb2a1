// Datagram sockets, the UDP provider, network sessions and datagram
// connections over real sockets on 127.0.0.1: a lossy stream between two
// sessions in one process, refusals, and the edge cases of the socket's
// buffers, the address texts and the session registry.
#include "cmn/config.h"
#include "cmn/conn.h"
#include "cmn/llpacket.h"
#include "cmn/net.h"
#include "cmn/netdgram.h"
#include "cmn/netgathr.h"
#include "pc/dialup.h"
#include "pc/socket.h"
#include "pc/thread.h"
#include "pc/timer.h"
#include "tests/netlocal.h"
#include "pc/udp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using netlocal::eventually;
using netlocal::freePort;
using netlocal::LOCALHOST;

// The fixture's open() gives this same identifier to each session it opens, so sessions in a test
// differ by port and callback, not by identifier.
const uint8_t kSessionGuid[16] = {0xE0, 0x2B, 0x16, 0x4C, 0x9B, 0xF7, 0xD4, 0x11,
                                  0x89, 0xC5, 0x00, 0xB0, 0xD0, 0x20, 0xDC, 0xB9};

// A bare socket object on 127.0.0.1 with threads (the session only tags it).
NetSession tagSession;
std::atomic<int> arrivals{0};
void countArrival(NetSession *, const uint8_t *) { arrivals++; }

// The descriptor is not bound here: the address goes to SOCKET_create together with it. Sockets
// made this way do not pass through NET_opensession, so the test that opens them must call
// SOCKET_destroy itself.
DgramSocket *openSocket(int port, SOCKET_arrival hook = countArrival)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    a.sin_addr.s_addr = htonl(LOCALHOST);
    return SOCKET_create(&tagSession, hook, fd, 0, (int)sizeof a, &a);
}

// Fixture for tests that need the UDP provider. Set-up starts the local network and registers the
// provider before a session can be opened by its guid; tear-down closes connections first and
// stops the network last.
class Net : public ::testing::Test {
protected:
    void SetUp() override
    {
        netlocal::start();
        ASSERT_NE(NET_registerudp(nullptr), nullptr);
        // CONNpackettimeout is a global that outlives the test, so the old value is kept here and
        // put back in TearDown.
        savedTimeout = CONNpackettimeout;
        CONNpackettimeout = 20000; // slow sanitizer builds must not time out
        arrivals = 0;
    }
    void TearDown() override
    {
        CONN_closeall();
        CONNpackettimeout = savedTimeout;
        netlocal::stop();
    }
    int open(NetSession *s, int port, NET_eventcallback callback = nullptr)
    {
        return NET_opensession(s, callback, kSessionGuid, UDP_provider.guid, port, u"player", "id");
    }
    int32_t savedTimeout = 0;
    // Sessions outlive the test body: the tear-down closes what is open.
    NetSession a{}, b{}, third{};
};

// ---- a stream between two sessions ----

std::mutex deliveredLock;
std::vector<std::vector<uint8_t>> delivered;
std::atomic<int> disconnects{0};

// Copies the packet under the lock, because the test thread polls and reads the list while packets
// are still arriving.
int receiveB(ConnRec *, const void *data, int length)
{
    std::lock_guard<std::mutex> l(deliveredLock);
    auto *p = static_cast<const uint8_t *>(data);
    delivered.emplace_back(p, p + length);
    return 1;
}
int receiveA(ConnRec *, const void *, int) { return 1; }
// Both ends share this counter, so a count of 0 shows that neither end was told of a disconnect.
void onDisconnect(ConnRec *) { disconnects++; }
// Takes deliveredLock itself. A caller already holding the lock would deadlock, since std::mutex
// is not recursive.
size_t deliveredCount()
{
    std::lock_guard<std::mutex> l(deliveredLock);
    return delivered.size();
}

std::atomic<int> hellos{0};
int countHello(NetSession *, const uint8_t *)
{
    hellos++;
    return 1;
}

// Byte j of packet i is (i * 31 + j * 7) mod 256, so packet 1 starts 31, 38, 45. As 31 is odd, any
// 256 consecutive packets all differ, and a lost, repeated or swapped neighbour shows up in the
// comparison. Packets i and i + 256 are equal.
std::vector<uint8_t> packetOf(uint32_t i)
{
    std::vector<uint8_t> p(30);
    for (size_t j = 0; j < p.size(); j++)
        p[j] = (uint8_t)(i * 31 + j * 7);
    return p;
}

TEST_F(Net, LinkOverLossySocketsCarriesTenThousandPacketsInOrderAndEndsOnlyOnThePeersRefusal)
{
    int portA = freePort(), portB = freePort();
    ASSERT_EQ(open(&a, portA), NET_PAYLOAD);
    ASSERT_EQ(open(&b, portB, countHello), NET_PAYLOAD);
    ASSERT_EQ(open(&third, freePort()), NET_PAYLOAD);
    EXPECT_EQ(NET_localport(&a), portA);
    // B hosts, so that its session is asked about every hello.
    NetGameInfo info{};
    info.maxplayers = 2;
    ASSERT_EQ(NET_hostgame(&b, &info, nullptr, nullptr), 1);

    // These are file-level variables shared by several tests, so what an earlier test left in them
    // must be cleared before the callbacks run.
    delivered.clear();
    disconnects = 0;
    hellos = 0;
    ConnRec ra{}, rb{};
    SOCKET_makeaddress(ra.device.net.peer, LOCALHOST, portB);
    SOCKET_makeaddress(rb.device.net.peer, LOCALHOST, portA);
    ra.receive = receiveA;
    rb.receive = receiveB;
    ra.disconnect = rb.disconnect = onDisconnect;
    // Starts at -1 so that an open still in progress differs from one that failed with 0. The open
    // runs on its own thread because it waits for the peer, which this thread opens only later.
    std::atomic<int> openedA{-1};
    std::thread opener([&] { openedA = NET_openconn(&ra, 250, 4, &a); });
    // A says hello until it hears from B.
    ASSERT_TRUE(eventually([] { return hellos.load() >= 2; }));
    // B opens only after two hellos have arrived, which proves that A repeats its hello while
    // nobody answers.
    ASSERT_EQ(NET_openconn(&rb, 250, 4, &b), 1);
    opener.join();
    ASSERT_EQ(openedA.load(), 1);
    EXPECT_EQ(NETDGRAM_count(), 2);
    EXPECT_EQ(a.openconns, 1);

    // The faults begin only after both ends are open, so they strike the stream and not the
    // opening.
    SOCKET_faults faults{50, 20, 20, 0, 0, 0};
    SOCKET_setfaults(static_cast<DgramSocket *>(a.handle), &faults, 5);
    SOCKET_setfaults(static_cast<DgramSocket *>(b.handle), &faults, 6);
    const uint32_t count = 10000;
    uint32_t next = 0;
    // Sends until CONN_sendpacket refuses, then sleeps and offers the same packet again, since
    // next moves on only after an accepted send. The round limit turns a stalled stream into a
    // failed assertion below instead of an endless loop.
    for (int round = 0; round < 200000 && deliveredCount() < count; round++) {
        while (next < count) {
            std::vector<uint8_t> p = packetOf(next);
            if (!CONN_sendpacket(&ra, p.data(), (uint32_t)p.size()))
                break;
            next++;
        }
        THREAD_sleep(1);
    }
    {
        // The lock is held for the whole comparison because receiveB could still append. The exact
        // size rules out duplicates, and the index-by-index check rules out loss and wrong order.
        std::lock_guard<std::mutex> l(deliveredLock);
        ASSERT_EQ(delivered.size(), count);
        for (uint32_t i = 0; i < count; i++)
            ASSERT_EQ(delivered[i], packetOf(i)) << "packet " << i;
    }
    EXPECT_EQ(NETDGRAM_state(&ra), 1);
    EXPECT_EQ(NETDGRAM_state(&rb), 1);
    // Once both ends are confirmed no more hellos go out.
    int hellosAfter = hellos.load();
    SOCKET_counts c = SOCKET_counters(static_cast<DgramSocket *>(a.handle));
    // Without these lower bounds the test would also pass on a socket that never lost, repeated or
    // reordered anything.
    EXPECT_GT(c.dropped, 250u);
    EXPECT_GT(c.duplicated, 80u);
    EXPECT_GT(c.reordered, 80u);
    // Faults go off before the refusals below: each is sent just once, and a dropped one would
    // spoil what the test concludes from it.
    SOCKET_setfaults(static_cast<DgramSocket *>(a.handle), nullptr, 0);
    SOCKET_setfaults(static_cast<DgramSocket *>(b.handle), nullptr, 0);

    // A refusal from a third machine means nothing to the connection.
    uint8_t toB[NET_ADDRESS];
    SOCKET_makeaddress(toB, LOCALHOST, portB);
    // SOCKET_send gives back the payload length, so 0 is the expected answer for an empty payload.
    ASSERT_EQ(SOCKET_send(static_cast<DgramSocket *>(third.handle), toB, NET_KIND_REFUSED, nullptr, 0), 0);
    // That nothing happens cannot be waited for with eventually(), so a fixed pause gives the
    // refusal time to arrive.
    THREAD_sleep(50);
    EXPECT_TRUE(CONN_isopen(&rb));
    EXPECT_EQ(NETDGRAM_state(&rb), 1);
    EXPECT_EQ(disconnects.load(), 0);
    EXPECT_EQ(hellos.load(), hellosAfter);
    // The same from the peer ends it.
    SOCKET_send(static_cast<DgramSocket *>(a.handle), toB, NET_KIND_REFUSED, nullptr, 0);
    EXPECT_TRUE(eventually([&] { return !CONN_isopen(&rb); }));
    EXPECT_EQ(NETDGRAM_state(&rb), 0);
    // The refusal has already ended rb, yet closing it still returns 1. Only after both closes is
    // the connection count expected to be 0.
    EXPECT_EQ(CONN_close(&rb), 1);
    EXPECT_EQ(CONN_close(&ra), 1);
    EXPECT_EQ(NETDGRAM_count(), 0);
    EXPECT_EQ(NET_closesession(&a), 1);
    EXPECT_EQ(NET_closesession(&b), 1);
    EXPECT_EQ(NET_closesession(&third), 1);
    EXPECT_EQ(NET_closesession(&a), 0);
}

TEST_F(Net, DataFromAMachineWithoutAConnectionReachesNone)
{
    int portA = freePort(), portB = freePort();
    NetSession &stranger = third;
    ASSERT_TRUE(open(&a, portA));
    ASSERT_TRUE(open(&b, portB));
    ASSERT_TRUE(open(&stranger, freePort()));
    delivered.clear();
    ConnRec ra{}, rb{};
    SOCKET_makeaddress(ra.device.net.peer, LOCALHOST, portB);
    SOCKET_makeaddress(rb.device.net.peer, LOCALHOST, portA);
    rb.receive = receiveB;
    ra.receive = receiveA;
    std::atomic<int> openedA{-1};
    std::thread opener([&] { openedA = NET_openconn(&ra, 250, 4, &a); });
    // No wait for hellos here: whichever end starts first, each open completes once the other side
    // answers.
    ASSERT_EQ(NET_openconn(&rb, 250, 4, &b), 1);
    opener.join();
    ASSERT_EQ(openedA.load(), 1);
    // A well-formed link frame carrying one packet, from the stranger.
    uint8_t frame[9] = {0, 0, 0, 1, 7, 3, 'x', 'y', 'z'};
    uint8_t toB[NET_ADDRESS];
    SOCKET_makeaddress(toB, LOCALHOST, portB);
    auto *strangerSocket = static_cast<DgramSocket *>(stranger.handle);
    // Five frames stay within the socket's eight send buffers, so they can all be queued even if
    // the send thread has not yet run.
    for (int i = 0; i < 5; i++)
        SOCKET_send(strangerSocket, toB, NET_KIND_DATA, frame, sizeof frame);
    EXPECT_TRUE(eventually([&] { return SOCKET_counters(strangerSocket).sent >= 5; }));
    THREAD_sleep(50);
    EXPECT_EQ(deliveredCount(), 0u);
    EXPECT_TRUE(CONN_isopen(&rb));
    // The link layer's own counter is checked as well as the callback's list, so a frame that got
    // as far as the link would also be noticed.
    LLPACKET_stats s{};
    ASSERT_EQ(LLPACKET_getstats(&rb, &s), 1);
    EXPECT_EQ(s.delivered, 0u);
    CONN_close(&ra);
    CONN_close(&rb);
}

// ---- the socket's buffers ----

TEST_F(Net, SocketBufferEdges)
{
    int portA = freePort(), portB = freePort(), portC = freePort();
    // These locals are bare sockets and hide the fixture's sessions a and b.
    DgramSocket *a = openSocket(portA), *b = openSocket(portB), *c = openSocket(portC);
    ASSERT_TRUE(a && b && c);
    uint8_t toA[NET_ADDRESS], toC[NET_ADDRESS];
    SOCKET_makeaddress(toA, LOCALHOST, portA);
    SOCKET_makeaddress(toC, LOCALHOST, portC);

    // A ninth send while the send thread is held finds no free buffer.
    SOCKET_holdsend(b, 1);
    // Sends the first byte of i, which on a little-endian machine is its low byte. The payloads
    // are thus 0 to 7 and show the arrival order when read back.
    for (int i = 0; i < SOCKET_BUFFERS; i++)
        EXPECT_EQ(SOCKET_send(b, toA, 42, &i, 1), 1) << i;
    EXPECT_EQ(SOCKET_send(b, toA, 42, "9", 1), 0);
    EXPECT_FALSE(SOCKET_sendidle(b));
    SOCKET_holdsend(b, 0);
    ASSERT_TRUE(eventually([&] { return SOCKET_received(a) == SOCKET_BUFFERS; }));

    // A ninth arrival with eight unread replaces the oldest.
    SOCKET_send(b, toA, 42, "\x08", 1);
    // Waits on the running total, 8 + 1 = 9, because the number of unread datagrams stays at eight
    // when one is replaced.
    ASSERT_TRUE(eventually([&] { return SOCKET_counters(a).received == 9; }));
    EXPECT_EQ(SOCKET_received(a), SOCKET_BUFFERS);
    EXPECT_EQ(SOCKET_counters(a).overwritten, 1u);
    std::vector<int> order;
    // Kind 0 on entry asks for any kind, and kind still 0 afterwards means the queue is empty. It
    // must therefore be reset on each pass.
    for (;;) {
        int kind = 0;
        uint8_t byte = 0xFF;
        SOCKET_receive(a, nullptr, &kind, &byte, 1);
        if (!kind)
            break;
        order.push_back(byte);
    }
    EXPECT_EQ(order, (std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1})); // newest first; 0 was lost

    // Asked for kind 61 from A, a newer kind-42 datagram from B comes first.
    SOCKET_send(a, toC, 61, "A", 1);
    ASSERT_TRUE(eventually([&] { return SOCKET_received(c) == 1; }));
    SOCKET_send(b, toC, 42, "B", 1);
    ASSERT_TRUE(eventually([&] { return SOCKET_received(c) == 2; }));
    uint8_t from[NET_ADDRESS];
    // The address and the kind go both ways: they name what is wanted and come back as what was
    // found. Both are set again before the second receive, because the first overwrote them with
    // B's address and 42.
    std::memcpy(from, toA, NET_ADDRESS);
    int kind = 61;
    char text = 0;
    EXPECT_EQ(SOCKET_receive(c, from, &kind, &text, 1), 1);
    EXPECT_EQ(kind, 42);
    EXPECT_EQ(text, 'B');
    EXPECT_EQ(SOCKET_addressport(from), portB);
    std::memcpy(from, toA, NET_ADDRESS);
    kind = 61;
    EXPECT_EQ(SOCKET_receive(c, from, &kind, &text, 1), 1);
    EXPECT_EQ(kind, 61);
    EXPECT_EQ(text, 'A');
    // Kind 0 and empty datagrams are never queued.
    int raw = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons((uint16_t)portC);
    to.sin_addr.s_addr = htonl(LOCALHOST);
    sendto(raw, "\0x", 2, 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    sendto(raw, "", 0, 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    // '*' is 42, a lone kind byte with no payload, and that is queued. Sent last, it marks the
    // point by which the two before it would have arrived.
    sendto(raw, "*", 1, 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    ASSERT_TRUE(eventually([&] { return SOCKET_received(c) == 1; }));
    close(raw);
    SOCKET_destroy(a);
    SOCKET_destroy(b);
    SOCKET_destroy(c);
}

int lookups = 0;
int fakeLookup(const char *name, uint32_t *ip)
{
    lookups++;
    if (std::strcmp(name, "host.example") != 0)
        return 0;
    *ip = 0x0A000005;
    return 1;
}

TEST_F(Net, AddressTexts)
{
    UDP_setlookup(fakeLookup);
    struct Case {
        const char *text;
        int port;
        int ok;
        uint32_t ip;
        int expectPort;
        int lookups;
    } cases[] = {
        {"10.0.0.", 2048, 0, 0, 0, 0},       // ends in "."
        {"", 2048, 0, 0, 0, 0},
        {nullptr, 2048, 0, 0, 0, 0},
        {"127.0.0.1:40000", 2048, 1, LOCALHOST, 40000, 0},
        {"127.0.0.1", 2048, 1, LOCALHOST, 2048, 0},
        {"127.0.0.1", 0, 1, LOCALHOST, 0, 0}, // no handle: no local port
        {"127.0.0.1:0", 2048, 0, 0, 0, 0},
        {"127.0.0.1:70000", 2048, 0, 0, 0, 0},
        {"127.0.0.1:", 2048, 0, 0, 0, 0},
        {"10.0.0.:5", 2048, 0, 0, 0, 0},
        {"host.example", 2048, 1, 0x0A000005, 2048, 1},
        {"host.example:9", 2048, 1, 0x0A000005, 9, 1},
        {"nowhere", 2048, 0, 0, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(none)");
        lookups = 0;
        uint8_t address[NET_ADDRESS];
        // The fill makes any byte the parser leaves unwritten fail the zero checks below.
        std::memset(address, 0xAA, sizeof address);
        // The port passed in counts only when the text has none: "host.example" gives 2048,
        // "host.example:9" gives 9. Malformed numeric texts must fail without a lookup, while
        // "nowhere" costs one.
        ASSERT_EQ(UDP_parseaddress(nullptr, c.text, c.port, address), c.ok);
        EXPECT_EQ(lookups, c.lookups);
        if (!c.ok)
            continue;
        EXPECT_EQ(SOCKET_addressip(address), c.ip);
        EXPECT_EQ(SOCKET_addressport(address), c.expectPort);
        EXPECT_EQ(address[0], 2); // family 2, little-endian
        EXPECT_EQ(address[1], 0);
        for (int i = 8; i < NET_ADDRESS; i++)
            EXPECT_EQ(address[i], 0);
        char text[NET_ADDRESSTEXT];
        int port = -1;
        ASSERT_EQ(UDP_formataddress(nullptr, address, text, &port), 1);
        EXPECT_EQ(port, c.expectPort);
    }
    UDP_setlookup(nullptr);
    uint8_t a[NET_ADDRESS], b[NET_ADDRESS];
    SOCKET_makeaddress(a, LOCALHOST, 5);
    SOCKET_makeaddress(b, LOCALHOST, 0);
    EXPECT_TRUE(SOCKET_sameaddress(a, b)); // a port of 0 matches any
    SOCKET_makeaddress(b, LOCALHOST, 6);
    EXPECT_FALSE(SOCKET_sameaddress(a, b));
    SOCKET_makeaddress(b, LOCALHOST + 1, 5);
    EXPECT_FALSE(SOCKET_sameaddress(a, b));
}

// ---- sessions ----

TEST_F(Net, SessionRegistryEdges)
{
    NetSession &s = a;
    uint8_t unknown[16] = {1, 2, 3};
    EXPECT_EQ(NET_opensession(&s, nullptr, kSessionGuid, unknown, freePort(), u"x", "y"), 0);
    EXPECT_EQ(NET_isopen(&s), 0);
    EXPECT_EQ(NET_leavegame(&s), 1); // not open
    EXPECT_EQ(NET_closesession(&s), 0);
    // Opening an open session closes it first: the same port binds again.
    int port = freePort();
    // Set before the first open to show that neither opening nor the implied close in between
    // wipes the caller's word.
    s.userword = 77;
    ASSERT_EQ(open(&s, port), NET_PAYLOAD);
    ASSERT_EQ(open(&s, port), NET_PAYLOAD);
    EXPECT_EQ(s.userword, 77);
    EXPECT_EQ(NET_localport(&s), port);
    // A second session cannot share the port.
    EXPECT_EQ(open(&b, port), 0);
    // The providers are listed while c is at most 32.
    static int listed;
    listed = 0;
    auto list = [](const uint8_t *guid, const char *name, int largest, int) {
        listed += std::memcmp(guid, UDP_provider.guid, 16) == 0 && std::strcmp(name, "UDP") == 0 && largest == 250;
        return 1;
    };
    // Both calls return 1, but only the one with 32 reaches the callback, hence listed is 1 and
    // not 2. The counter is static because a lambda with captures could not be passed as a plain
    // function pointer.
    EXPECT_EQ(NET_enumproviders(list, 0, 0, 32), 1);
    EXPECT_EQ(NET_enumproviders(list, 0, 0, 33), 1);
    EXPECT_EQ(listed, 1);
    // The intervals of a connection over a session.
    ConnRec r{};
    r.retransmit = 9;
    SOCKET_makeaddress(r.device.net.peer, LOCALHOST, 1);
    r.aborttest = [](ConnRec *) { return 1; };
    EXPECT_EQ(NET_openconn(&r, 250, 4, &s), 0); // gave up at once
    // The intervals are filled in even though the open failed. Those left at 0 become 1000 / 60
    // rounded up, which is 17; retransmit was preset to 9 and is kept.
    EXPECT_EQ(r.keepalive, (1000 + 59) / 60);
    EXPECT_EQ(r.resendrequest, (1000 + 59) / 60);
    EXPECT_EQ(r.retransmit, 9);
    EXPECT_EQ(r.devicetype, CONN_DEVICE_DATAGRAM);
    EXPECT_EQ(NETDGRAM_count(), 0);
    // The link layer's state size: the device's smallest payload (173) raises m.
    EXPECT_EQ(NET_openconn(nullptr, 30, 4, &s), 244 + 15 * 196 + 256);
    EXPECT_EQ(NET_closesession(&s), 1);
}

TEST_F(Net, TooManyConnectionsAbort)
{
    // The threadsafe style runs the child by starting the test program afresh instead of
    // continuing in a bare fork, which matters where sockets have threads of their own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            NetSession s{};
            open(&s, freePort());
            static ConnRec records[NETDGRAM_CONNECTIONS + 1];
            for (int i = 0; i <= NETDGRAM_CONNECTIONS; i++) {
                // The session is put in the record by hand because the open goes straight to
                // NETDGRAM_ops, not through NET_openconn. The loop runs one past
                // NETDGRAM_CONNECTIONS, and that last open must exit with 70 before exit(0) is
                // reached.
                records[i].device.net.session = &s;
                SOCKET_makeaddress(records[i].device.net.peer, LOCALHOST, 1000 + i);
                NETDGRAM_ops.open(&records[i], nullptr);
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(70), "net_connect - Too many open connections");
}

TEST(NetRecords, ReadersTerminateEveryText)
{
    uint8_t wire[NET_PLAYERBYTES];
    // No byte of the input is 0, so any terminator found afterwards was put there by the reader.
    std::memset(wire, 'A', sizeof wire);
    NetPlayerInfo p;
    NET_readplayer(wire, &p);
    EXPECT_EQ(p.name[25], 0);
    EXPECT_EQ(p.idtext[19], 0);
    EXPECT_EQ(std::strlen(p.idtext), 19u);
    uint8_t back[NET_PLAYERBYTES];
    NET_writeplayer(&p, back);
    EXPECT_EQ(std::memcmp(back, wire, 20), 0);
    uint8_t info[NET_GAMEINFOBYTES];
    for (int i = 0; i < NET_GAMEINFOBYTES; i++)
        info[i] = (uint8_t)(i + 1);
    NetGameInfo g;
    NET_readgameinfo(info, &g);
    EXPECT_EQ(g.name[30], 0);
    EXPECT_EQ(g.name[31], 0);
    // Each input byte is its offset plus one, so a value reveals where it was read and in which
    // order: 0x2526 is offsets 36 and 37, 0x31323334 is offsets 48 to 51, both big-endian.
    EXPECT_EQ(g.value16[0], 0x2526);
    EXPECT_EQ(g.maxplayers, 0x31323334);
    uint8_t out[NET_GAMEINFOBYTES];
    NET_writegameinfo(&g, out);
    // Only the 20 bytes from offset 32 are compared, because the terminators the reader forces
    // into the name change what is written before them.
    EXPECT_EQ(std::memcmp(out + 32, info + 32, 20), 0);
}

TEST(Dialup, LocalAddressIsADottedText)
{
    char text[DIALUP_ADDRESSTEXT];
    if (!DIALUP_localaddress(text))
        GTEST_SKIP() << "no IPv4 interface";
    in_addr a{};
    // inet_pton returns 1 only for a complete dotted IPv4 text, so a cut-off or unterminated
    // address would fail here.
    EXPECT_EQ(inet_pton(AF_INET, text, &a), 1) << text;
    EXPECT_EQ(DIALUP_autodial(0), -1);
    EXPECT_EQ(DIALUP_bindras(), 0);
}

} // namespace
