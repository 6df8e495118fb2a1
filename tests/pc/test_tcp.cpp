// TCP stream connections and the TCP/IP provider on 127.0.0.1: frames on
// the wire, a send that waits for an earlier one, peers that misbehave or
// die, refused attempts, and the listener's accepted connections.
#include "pc/tcp.h"
#include "pc/tcpip.h"

#include "cmn/bytes.h"
#include "cmn/net.h"
#include "pc/socket.h"
#include "pc/sys.h"
#include "tests/netlocal.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <thread>
#include <vector>

namespace {

using netlocal::eventually;
using netlocal::LOCALHOST;

// The port is taken in host order. Port 0 passes through unchanged, so that bind picks a free
// port, as rawListen uses it.
sockaddr_in local(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    a.sin_addr.s_addr = htonl(LOCALHOST);
    return a;
}

// A blocking client socket connected to 127.0.0.1:port; -1 when refused.
int rawConnect(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = local(port);
    // The connect completes in the kernel's handshake, so it succeeds even before the listener's
    // side calls accept. A refused socket is closed here, so the caller gets either an open
    // descriptor that it must close or -1 with nothing left open.
    if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A listening socket on 127.0.0.1 (receive buffer as given, 0: the
// system's) and its port.
int rawListen(int *port, int receiveBuffer = 0)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The size is set before listen because accepted sockets inherit it from the listening one.
    if (receiveBuffer)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in a = local(0);
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    // From here the kernel completes connections into the backlog. The tests rely on it: one
    // thread first connects to this port and only then calls accept.
    listen(fd, 8);
    // The address was bound with port 0, so the port the system chose has to be read back.
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n);
    *port = ntohs(a.sin_port);
    return fd;
}

// For a client this is the port the system gave it, which is also the peer port the listener sees.
// The tests use it to tell which accepted connection belongs to which client.
int localPortOf(int fd)
{
    sockaddr_in a{};
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n);
    return ntohs(a.sin_port);
}

// Waits (bounded) until fd has something to read or has ended; what recv
// then says (0: the peer closed).
ssize_t readSome(int fd, void *buffer, size_t size)
{
    pollfd p{fd, POLLIN, 0};
    // A timeout or a failed poll gives -2, so it can't be mistaken for recv's 0 (closed) or -1
    // (error, such as a reset). The ten seconds must stay above the four that an unclaimed
    // connection is kept.
    if (poll(&p, 1, 10000) <= 0)
        return -2;
    return recv(fd, buffer, size, 0);
}

// The count includes the entries "." and ".." and the descriptor that opendir itself holds. That
// surplus is the same on each call, so only the difference between two counts means something.
int openDescriptors()
{
    int n = 0;
    if (DIR *d = opendir("/proc/self/fd")) {
        while (readdir(d))
            n++;
        closedir(d);
    }
    return n;
}

// What records saw.
struct Seen {
    // The counters are atomic because the callbacks can run on the service thread while the test
    // polls them. One Seen serves all records of a test, so the counts are sums over its
    // connections.
    std::atomic<int> packets{0};
    std::atomic<int> bytes{0};
    std::atomic<int> disconnects{0};
    std::vector<uint8_t> last;
};

// A record with its observer first, so that the callbacks find it.
struct Record {
    // This must stay the first member: the callbacks get a ConnRec pointer and cast it to Record,
    // which holds only while both start at the same address.
    ConnRec rec{};
    Seen *seen = nullptr;
    std::atomic<int> abortCalls{0};
    int abortAfter = 0; // the abort test fires at this call (0: never)
};

int onReceive(ConnRec *r, const void *data, int length)
{
    auto *x = reinterpret_cast<Record *>(r);
    // The bytes are stored before packets is raised. The vector has no lock of its own, so a test
    // may read it only after it has seen the new packet count.
    x->seen->last.assign(static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + length);
    x->seen->bytes += length;
    x->seen->packets++;
    return 1;
}
void onDisconnect(ConnRec *r) { reinterpret_cast<Record *>(r)->seen->disconnects++; }
int onAbortTest(ConnRec *r)
{
    auto *x = reinterpret_cast<Record *>(r);
    // With abortAfter 8, calls 1 to 7 return 0 and the eighth and later ones return 1. Calls are
    // counted even when the test never fires.
    int n = ++x->abortCalls;
    return x->abortAfter && n >= x->abortAfter;
}

// The session's answer about an accepted connection, and the ports asked.
std::atomic<int> eventAnswer{1};
// Guarded by askedMutex, since onEvent appends to it while the test reads.
std::vector<int> askedPorts;
std::mutex askedMutex;
int onEvent(NetSession *, const uint8_t *address)
{
    std::lock_guard<std::mutex> guard(askedMutex);
    // The port is in bytes 2 and 3 of the address, high byte first. A question repeated for the
    // same port adds no entry, so the list shows the order of connections and not how often each
    // was asked about.
    const int port = bytes::getBE16(address + 2);
    if (askedPorts.empty() || askedPorts.back() != port)
        askedPorts.push_back(port);
    return eventAnswer.load();
}

// Opens a listening session for each test and owns the records made by newRecord. Tests set up a
// record's peer address through connectTo or takeAccepted, and TearDown closes whatever they leave
// open.
class TcpTest : public ::testing::Test {
protected:
    NetSession session{};
    Seen seen;
    std::vector<Record *> records;

    void SetUp() override
    {
        // A send to a vanished peer must not raise a signal that ends the
        // process: the default disposition stays.
        std::signal(SIGPIPE, SIG_DFL);
        netlocal::start();
        eventAnswer = 1;
        // The list and the answer are reset before NET_opensession hands onEvent to the provider,
        // so nothing from an earlier test is left when the first question comes.
        askedPorts.clear();
        const uint8_t *guid = NET_registertcp(nullptr);
        ASSERT_NE(guid, nullptr);
        ASSERT_EQ(NET_opensession(&session, onEvent, nullptr, guid, 0, u"tcp", "tcp"), TCP_LARGEST);
    }
    void TearDown() override
    {
        // Each record is closed before it is deleted, because the callbacks reach the Record
        // through its rec. The session and the local network go only after their connections.
        for (Record *r : records) {
            CONN_close(&r->rec);
            delete r;
        }
        NET_closesession(&session);
        netlocal::stop();
    }
    Record *newRecord(int abortAfter = 0)
    {
        // Records live on the heap because the connection code holds their address while the
        // vector grows. The fixture deletes them, so a test must not.
        auto *r = new Record;
        r->seen = &seen;
        r->abortAfter = abortAfter;
        r->rec.receive = onReceive;
        r->rec.disconnect = onDisconnect;
        r->rec.aborttest = onAbortTest;
        records.push_back(r);
        return r;
    }
    // A connection to 127.0.0.1:port: 1 or 0.
    int connectTo(Record *r, int port)
    {
        // The address must be in the record before the open, which reads its target from there.
        SOCKET_makeaddress(r->rec.device.net.peer, LOCALHOST, port);
        return NET_openconn(&r->rec, 1024, 0, &session);
    }
    // Takes the next connection the listener accepted: 1 or 0.
    int takeAccepted(Record *r)
    {
        // A peer address of zeros asks for an accepted connection instead of a new one. The open
        // then fills in the client's address. The wait ends early only through the abort test, so
        // callers pass newRecord a limit.
        std::memset(r->rec.device.net.peer, 0, sizeof r->rec.device.net.peer);
        return NET_openconn(&r->rec, 1024, 0, &session);
    }
};

TEST_F(TcpTest, AListenerOnPortZeroReportsItsPort)
{
    const int port = NET_localport(&session);
    ASSERT_GT(port, 0);
    int client = rawConnect(port);
    ASSERT_GE(client, 0);
    // The limit of 20000 abort tests makes a connection that never arrives fail the test instead
    // of hanging it.
    Record *r = newRecord(20000);
    ASSERT_EQ(takeAccepted(r), 1);
    EXPECT_EQ(bytes::getBE16(r->rec.device.net.peer + 2), localPortOf(client));
    close(client);
}

TEST_F(TcpTest, FramesOnTheWireBothWays)
{
    int port = 0;
    int server = rawListen(&port);
    Record *r = newRecord();
    ASSERT_EQ(connectTo(r, port), 1);
    int peer = accept(server, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    uint8_t packet[250];
    for (int i = 0; i < 250; i++)
        packet[i] = (uint8_t)(i * 3 + 1);
    ASSERT_EQ(CONN_sendpacket(&r->rec, packet, sizeof packet), 1);
    // The buffer is larger than the 252 bytes expected (2 of length, 250 of payload), so surplus
    // bytes that arrive with the frame show up in got.
    uint8_t wire[300];
    size_t got = 0;
    while (got < 252) {
        ssize_t n = readSome(peer, wire + got, sizeof wire - got);
        ASSERT_GT(n, 0);
        got += (size_t)n;
    }
    EXPECT_EQ(got, 252u);
    EXPECT_EQ(wire[0], 0x00);
    // 250 is 0x00FA: the length goes high byte first and does not count its own two bytes.
    EXPECT_EQ(wire[1], 0xFA);
    EXPECT_EQ(std::memcmp(wire + 2, packet, sizeof packet), 0);
    // The other way, in two pieces: the frame is passed up once, whole.
    const uint8_t frame[] = {0x00, 0x05, 'h', 'e', 'l', 'l', 'o'};
    // The first piece holds the length and the "h" only. The pause gives the receiver time to pass
    // up a partial frame, which the check for 0 packets would catch.
    send(peer, frame, 3, 0);
    THREAD_sleep(30);
    EXPECT_EQ(seen.packets.load(), 0);
    send(peer, frame + 3, 4, 0);
    ASSERT_TRUE(eventually([&] { return seen.packets.load() == 1; }));
    EXPECT_EQ(std::string(seen.last.begin(), seen.last.end()), "hello");
    close(peer);
    ASSERT_TRUE(eventually([&] { return seen.disconnects.load() == 1; }));
    EXPECT_FALSE(CONN_isopen(&r->rec));
    close(server);
}

// A socket that takes only the first 100 bytes of a frame.
long partSend(int fd, const void *data, unsigned long length, int flags)
{
    // Reporting fewer bytes than asked leaves the rest of the frame pending in the connection.
    return send(fd, data, length < 100 ? length : 100, flags);
}

TEST_F(TcpTest, ASecondSendWaitsWhileTheFirstIsPending)
{
    int port = 0;
    int server = rawListen(&port);
    Record *r = newRecord();
    ASSERT_EQ(connectTo(r, port), 1);
    int peer = accept(server, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    std::vector<uint8_t> first(1000), second(300, 0xEE);
    for (size_t i = 0; i < first.size(); i++)
        first[i] = (uint8_t)(i * 7);
    // The global lock keeps the service thread from finishing the frame
    // before the second send is tried.
    SYS_globallock(1);
    TCP_setsend(partSend);
    const int taken = CONN_sendpacket(&r->rec, first.data(), (uint32_t)first.size());
    // The normal send is back before the lock is released, so the service thread can finish the
    // frame without the limit of 100.
    TCP_setsend(nullptr);
    const int pending = TCP_pending(&r->rec);
    const int again = CONN_sendpacket(&r->rec, second.data(), (uint32_t)second.size());
    const int cansend = CONN_cansend(&r->rec);
    SYS_globallock(0);
    EXPECT_EQ(taken, 1);
    // The frame is 1002 bytes with its length, and partSend took 100 of them. The second send is
    // then refused whole: it returns 0 and must add nothing to the stream.
    EXPECT_EQ(pending, 902);
    EXPECT_EQ(again, 0);
    EXPECT_EQ(cansend, 0);
    // The service thread sends the rest; then the second frame goes.
    ASSERT_TRUE(eventually([&] { return CONN_cansend(&r->rec) == 1; }));
    ASSERT_EQ(CONN_sendpacket(&r->rec, second.data(), (uint32_t)second.size()), 1);
    std::vector<uint8_t> all;
    uint8_t chunk[4096];
    // The frames take 1002 and 302 bytes, so the second length stands at offset 1002 and its
    // payload at 1004. A total other than 1304 would mean that the refused send left bytes behind.
    while (all.size() < 1002 + 302) {
        ssize_t n = readSome(peer, chunk, sizeof chunk);
        ASSERT_GT(n, 0);
        all.insert(all.end(), chunk, chunk + n);
    }
    ASSERT_EQ(all.size(), 1304u);
    EXPECT_EQ(bytes::getBE16(all.data()), 1000);
    EXPECT_EQ(std::memcmp(all.data() + 2, first.data(), 1000), 0);
    EXPECT_EQ(bytes::getBE16(all.data() + 1002), 300);
    EXPECT_EQ(std::memcmp(all.data() + 1004, second.data(), 300), 0);
    close(peer);
    close(server);
}

TEST_F(TcpTest, BadPeersAreDisconnectedOnce)
{
    // The first case announces 0x07D0, or 2000 bytes, and the connection must end on the length
    // alone. The second announces 64 bytes and delivers 2.
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        bool reset; // the peer dies: its connection is reset
    } cases[] = {
        {"a length above the largest payload", {0x07, 0xD0, 1, 2, 3}, false},
        {"the peer dies in the middle of a frame", {0x00, 0x40, 1, 2}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        seen.disconnects = 0;
        int port = 0;
        int server = rawListen(&port);
        Record *r = newRecord();
        ASSERT_EQ(connectTo(r, port), 1);
        int peer = accept(server, nullptr, nullptr);
        send(peer, c.bytes.data(), c.bytes.size(), 0);
        if (c.reset) {
            // Lingering with a time of zero makes close send a reset instead of an orderly end.
            linger hard{1, 0};
            setsockopt(peer, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            close(peer);
            peer = -1;
            // Sends into the dead connection raise no signal.
            uint8_t packet[64] = {};
            for (int i = 0; i < 50; i++) {
                CONN_sendpacket(&r->rec, packet, sizeof packet);
                THREAD_sleep(1);
            }
        }
        ASSERT_TRUE(eventually([&] { return seen.disconnects.load() >= 1; }));
        // The pause leaves time for a second disconnect callback, which the exact count would
        // show.
        THREAD_sleep(50);
        EXPECT_EQ(seen.disconnects.load(), 1);
        EXPECT_EQ(seen.packets.load(), 0);
        EXPECT_FALSE(CONN_isopen(&r->rec));
        if (peer >= 0)
            close(peer);
        close(server);
    }
}

TEST_F(TcpTest, ARefusedConnectionIsTriedAgainUntilTheAbortTestFires)
{
    int port = 0;
    close(rawListen(&port)); // nobody listens there any more
    // Counted after the listener is closed and the session is open, so only sockets from the
    // attempts can change it.
    const int before = openDescriptors();
    Record *r = newRecord(8);
    EXPECT_EQ(connectTo(r, port), 0);
    EXPECT_GE(r->abortCalls.load(), 8) << "every refusal was tried again";
    EXPECT_EQ(openDescriptors(), before) << "every socket tried was closed";
}

TEST_F(TcpTest, AcceptedConnectionsWaitToBeClaimedOneAtATime)
{
    const int port = NET_localport(&session);
    int a = rawConnect(port);
    int b = rawConnect(port);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ASSERT_TRUE(eventually([&] {
        std::lock_guard<std::mutex> guard(askedMutex);
        return !askedPorts.empty();
    }));
    // The second client is connected already, so this pause would let a listener that takes both
    // ask about it too.
    THREAD_sleep(100);
    {
        std::lock_guard<std::mutex> guard(askedMutex);
        EXPECT_EQ(askedPorts, std::vector<int>{localPortOf(a)}) << "the second waits in the backlog";
    }
    Record *first = newRecord(20000), *second = newRecord(20000);
    // Claiming the first connection frees the listener to take the second from the backlog, so the
    // order of connecting decides which record gets which client.
    ASSERT_EQ(takeAccepted(first), 1);
    ASSERT_EQ(takeAccepted(second), 1);
    EXPECT_EQ(bytes::getBE16(first->rec.device.net.peer + 2), localPortOf(a));
    EXPECT_EQ(bytes::getBE16(second->rec.device.net.peer + 2), localPortOf(b));
    close(a);
    close(b);
}

TEST_F(TcpTest, AcceptedConnectionsNobodyWantsAreClosed)
{
    struct Case {
        const char *what;
        int answer;
    } cases[] = {{"refused by the event callback", 0}, {"never claimed (4 seconds)", 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        eventAnswer = c.answer;
        int client = rawConnect(NET_localport(&session));
        ASSERT_GE(client, 0);
        char byte;
        // A result of 0 is an orderly close. The refused client gets it after the answer, the
        // unclaimed one when its time is up.
        EXPECT_EQ(readSome(client, &byte, 1), 0) << "closed by the listener";
        close(client);
        // No record ever sees it.
        Record *r = newRecord(30);
        EXPECT_EQ(takeAccepted(r), 0);
    }
}

TEST_F(TcpTest, SixtyFourConnectionsAreServed)
{
    const int port = NET_localport(&session);
    std::vector<int> clients;
    // One connection more than the provider serves. Each is claimed before the next connects, and
    // even the last open succeeds.
    for (int i = 0; i < TCPIP_CONNECTIONS + 1; i++) {
        int c = rawConnect(port);
        ASSERT_GE(c, 0);
        clients.push_back(c);
        Record *r = newRecord(20000);
        ASSERT_EQ(takeAccepted(r), 1);
    }
    const uint8_t frame[] = {0x00, 0x01, 0x2A};
    for (int c : clients)
        send(c, frame, sizeof frame, 0);
    ASSERT_TRUE(eventually([&] { return seen.packets.load() >= TCPIP_CONNECTIONS; }));
    // All clients sent a frame, so the pause gives the one beyond the limit time to arrive if it
    // were served.
    THREAD_sleep(200);
    EXPECT_EQ(seen.packets.load(), TCPIP_CONNECTIONS);
    for (int c : clients)
        close(c);
}

} // namespace
