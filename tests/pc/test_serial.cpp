// The serial driver and the direct cable on pseudo-terminals: ring sizes,
// line rates, whole streams both ways, ports that cannot be had, a modem
// where a cable was expected, and the packet layer between two cables
// joined by a relay that damages and loses bytes.
#include "pc/serial.h"

#include "cmn/config.h"
#include "cmn/conn.h"
#include "cmn/modem.h"
#include "cmn/packet.h"
#include "pc/thread.h"
#include "pc/timer.h"
#include "tests/pc/pty.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Gives each test a fresh timer and configuration, and undoes afterwards what tests leave in
// globals: open connections, ports, the packet timeout and device paths.
class Serial : public ::testing::Test {
protected:
    void SetUp() override
    {
        TIMER_init(1000);
        // Static, so the block outlives SetUp: route and TearDown still write configuration
        // entries after it returns.
        static char configBlock[8192];
        CONFIG_init(64, configBlock, sizeof configBlock);
        savedTimeout = CONNpackettimeout;
        CONNpackettimeout = 20000;
    }
    void TearDown() override
    {
        // Connections go first, while the ports beneath them still exist; the timer goes last.
        CONN_closeall();
        SERIAL_shutdown();
        SERIAL_setlineops(nullptr);
        CONNpackettimeout = savedTimeout;
        MODEM_setrate(0);
        // Overwrites the device entry of each port, so that a terminal path set by route does not
        // reach the next test.
        for (int i = 0; i < SERIAL_PORTS; i++) {
            char key[32];
            std::snprintf(key, sizeof key, "SERIAL_DEVICE_%d", i);
            CONFIG_settext(key, "");
        }
        TIMER_shutdown();
    }
    // Port n opens this terminal.
    void route(int port, const ptytest::Pty &pty)
    {
        char key[32];
        std::snprintf(key, sizeof key, "SERIAL_DEVICE_%d", port);
        ASSERT_EQ(CONFIG_settext(key, pty.path.c_str()), 1);
    }
    int32_t savedTimeout = 0;
};

TEST_F(Serial, RingsRatesAndPorts)
{
    ptytest::Pty pty;
    ASSERT_TRUE(pty.open());
    route(3, pty);
    SERIAL_open(3);
    ASSERT_EQ(SERIAL_valid(3), 1);
    // The port has the terminal open by now. Closed any earlier, this would leave the terminal
    // with no open slave end.
    pty.closeSlave();
    // Small numbers are codes (9 gives 9600, 15 gives 230400) and larger ones are rates taken as
    // they stand. Code 0 is a real rate, 300, and code 4 gives the same 2000 as the plain number.
    struct Rate {
        int baud, rate;
    } rates[] = {{9, 9600}, {0, 300}, {15, 230400}, {38400, 38400}, {2000, 2000}, {4, 2000}};
    for (const Rate &r : rates) {
        EXPECT_EQ(SERIAL_baudrate(r.baud), r.rate);
        ASSERT_EQ(SERIAL_configure(3, r.baud, 0, 0, 3), 1) << r.baud;
        EXPECT_EQ(SERIAL_getrate(3), r.rate) << r.baud;
    }
    // All or nothing against as much as fits.
    Bytes big(600, 0x55);
    // The transmit ring holds 512 bytes. A write of 513 is refused whole and queues nothing, while
    // SERIAL_queue takes 512 of the 600 offered and reports that.
    EXPECT_EQ(SERIAL_write(3, 513, big.data()), 0);
    EXPECT_EQ(SERIAL_txqueued(3), 0);
    EXPECT_EQ(SERIAL_queue(3, 600, big.data()), 512);
    Bytes out;
    // One take may bring only part of the 512 bytes, so the pieces are collected. An empty one
    // fails the test instead of looping on.
    while (out.size() < 512) {
        Bytes got = pty.take(512, 30000);
        ASSERT_FALSE(got.empty());
        out.insert(out.end(), got.begin(), got.end());
    }
    EXPECT_EQ(out, Bytes(512, 0x55));
    // Peek leaves what it copies.
    pty.put("hello");
    while (SERIAL_rxcount(3) < 5)
        THREAD_sleep(1);
    char text[8] = {0};
    EXPECT_EQ(SERIAL_peek(3, 5, text), 5);
    // Five bytes wait, so asking for six or nothing gives 0 and takes none of them. The timed read
    // then returns the five it has.
    EXPECT_EQ(SERIAL_readif(3, 6, text), 0);
    EXPECT_EQ(SERIAL_readtimeout(3, 6, text, 20), 5);
    EXPECT_STREQ(text, "hello");
    // A path that is not there, or not a terminal, leaves the port invalid.
    CONFIG_settext("SERIAL_DEVICE_5", "/nonexistent/tty");
    SERIAL_open(5);
    EXPECT_EQ(SERIAL_valid(5), 0);
    CONFIG_settext("SERIAL_DEVICE_6", "/dev/null");
    SERIAL_open(6);
    EXPECT_EQ(SERIAL_valid(6), 0);
    ConnRec cable{};
    cable.device.serial.port = 5;
    EXPECT_EQ(SERIALDEV_open(&cable, nullptr), 0);
    // Port numbers end at 15; 16 and -1 lie just outside and are answered with 0.
    EXPECT_EQ(SERIAL_valid(16), 0);
    EXPECT_EQ(SERIAL_valid(-1), 0);
    SERIAL_close(3);
    EXPECT_EQ(SERIAL_valid(3), 0);
}

TEST_F(Serial, AttachPicksTheHighestFreePort)
{
    ptytest::Pty p1, p2;
    ASSERT_TRUE(p1.open());
    ASSERT_TRUE(p2.open());
    // Each port gets a duplicate, so p1.slave remains open to be duplicated again for s3.
    int s1 = dup(p1.slave), s2 = dup(p2.slave);
    EXPECT_EQ(SERIAL_attach(-1, s1), 15);
    EXPECT_EQ(SERIAL_attach(-1, s2), 14);
    EXPECT_EQ(SERIAL_attach(14, s2), -1); // taken
    SERIAL_close(15);
    int s3 = dup(p1.slave);
    EXPECT_EQ(SERIAL_attach(-1, s3), 15);
}

TEST_F(Serial, HundredKilobytesEachWayWrapTheRingsWithoutLoss)
{
    ptytest::Pty pty;
    ASSERT_TRUE(pty.open());
    route(2, pty);
    SERIAL_open(2);
    ASSERT_EQ(SERIAL_valid(2), 1);
    pty.closeSlave();
    ASSERT_EQ(SERIAL_configure(2, 14, 0, 0, 3), 1);
    const size_t total = 100 * 1024;
    Bytes down(total), up(total);
    // Adding i / 251 keeps the down pattern from repeating every 256 bytes: byte 0 is 0 but byte
    // 256 is 1. A lost or doubled block therefore shows in the comparison.
    for (size_t i = 0; i < total; i++) {
        down[i] = (uint8_t)(i * 7 + i / 251);
        up[i] = (uint8_t)(i * 13 + 5);
    }
    // The test side writes and reads the master on a thread of its own.
    Bytes fromPort;
    std::thread other([&] {
        size_t sent = 0;
        while (sent < total || fromPort.size() < total) {
            if (sent < total) {
                // A write may take fewer bytes than offered or fail, so only a positive count
                // moves sent on.
                ssize_t w = ::write(pty.master, down.data() + sent, std::min<size_t>(777, total - sent));
                if (w > 0)
                    sent += (size_t)w;
            }
            uint8_t buffer[1024];
            ssize_t r = ::read(pty.master, buffer, sizeof buffer);
            if (r > 0)
                fromPort.insert(fromPort.end(), buffer, buffer + r);
            if (r <= 0)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    Bytes received;
    size_t queued = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((received.size() < total || queued < total) && std::chrono::steady_clock::now() < deadline) {
        // The ring may accept only part of a piece, and queued advances by what it took. Since 333
        // does not divide 512, pieces meet the ring's end at changing places.
        if (queued < total)
            queued += (size_t)SERIAL_queue(2, (int)std::min<size_t>(333, total - queued), up.data() + queued);
        uint8_t buffer[700];
        int n = SERIAL_read(2, sizeof buffer, buffer);
        received.insert(received.end(), buffer, buffer + n);
        if (n == 0)
            THREAD_sleep(0);
    }
    // fromPort belongs to the other thread until this join; only then can it be compared without a
    // lock.
    other.join();
    EXPECT_EQ(received, down);
    EXPECT_EQ(fromPort, up);
}

TEST_F(Serial, TheCableRefusesAPortWhereAModemAnswers)
{
    ptytest::Pty pty;
    ASSERT_TRUE(pty.open());
    route(7, pty);
    ptytest::Modem modem(pty.master);
    ptytest::LineHold hold(modem, pty, 7);
    ConnRec cable{};
    cable.device.serial.port = 7;
    cable.device.serial.baud = 9;
    cable.device.serial.databits = 3;
    // The open fails because the modem answers the AT sent to it, and the port is left closed.
    EXPECT_EQ(SERIALDEV_open(&cable, nullptr), 0);
    EXPECT_EQ(SERIAL_valid(7), 0);
    EXPECT_TRUE(modem.saw("AT"));
}

// ---- the packet layer between two cables ----

struct Delivery {
    // Held by receiveAt while it appends, and by the test while it counts or compares.
    std::mutex lock;
    std::vector<Bytes> packets;
};
Delivery delivered[2];

int receiveAt(int end, const void *data, int length)
{
    std::lock_guard<std::mutex> l(delivered[end].lock);
    auto *p = static_cast<const uint8_t *>(data);
    delivered[end].packets.emplace_back(p, p + length);
    return 1;
}
// The receive callback gets no end number, so each end has a function that supplies its own.
int receiveA(ConnRec *, const void *data, int length) { return receiveAt(0, data, length); }
int receiveB(ConnRec *, const void *data, int length) { return receiveAt(1, data, length); }

// Builds packet i from its number alone, so the receiving check can rebuild it. Lengths run from 1
// to 250, never empty: packet 36 has 1 + 252 % 250 = 3 bytes.
Bytes packetOf(uint32_t i)
{
    Bytes p(1 + i * 7 % 250);
    for (size_t j = 0; j < p.size(); j++)
        p[j] = (uint8_t)(i * 31 + j * 7);
    return p;
}

TEST_F(Serial, PacketsOverTwoCablesWithDamagedAndLostBytesArriveOnceInOrder)
{
    ptytest::Pty pa, pb;
    ASSERT_TRUE(pa.open());
    ASSERT_TRUE(pb.open());
    route(0, pa);
    route(1, pb);
    // One byte in 2,000 damaged, one in 5,000 lost.
    ptytest::Relay relay(pa.master, pb.master, 500, 200, 77);
    for (auto &d : delivered)
        d.packets.clear();
    ConnRec a{}, b{};
    a.device.serial.port = 0;
    b.device.serial.port = 1;
    for (ConnRec *r : {&a, &b}) {
        r->device.serial.baud = 14;
        r->device.serial.databits = 3;
        // Quicker repairs than a real line's tenth of a second, so that the
        // few hundred damaged frames cost seconds, not minutes.
        r->retransmit = 20;
        r->resendrequest = 10;
    }
    a.receive = receiveA;
    b.receive = receiveB;
    // Static, so the lambda below can read it without a capture; it is therefore reset on every
    // run.
    static std::atomic<bool> giveUp;
    giveUp = false;
    a.aborttest = b.aborttest = [](ConnRec *) { return giveUp ? 1 : 0; };
    std::atomic<int> openedA{0};
    std::thread opener([&] { openedA = CONN_openserial(&a, 250, 4); });
    int openedB = CONN_openserial(&b, 250, 4);
    // Lets the abort test break off the other end's open, so that the join is not left waiting for
    // it.
    if (!openedB)
        giveUp = true;
    // Joined before any ASSERT, since a failing one returns, and destroying a thread not yet
    // joined ends the program.
    opener.join();
    pa.closeSlave();
    pb.closeSlave();
    ASSERT_EQ(openedA.load(), 1);
    ASSERT_EQ(openedB, 1);
    EXPECT_EQ(a.devicetype, CONN_DEVICE_SERIAL);

    const uint32_t count = 5000;
    uint32_t next = 0;
    auto arrived = [] {
        std::lock_guard<std::mutex> l(delivered[1].lock);
        return delivered[1].packets.size();
    };
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    while (arrived() < count && std::chrono::steady_clock::now() < deadline) {
        while (next < count) {
            Bytes p = packetOf(next);
            // A refused packet leaves next unchanged, so the same one is built and offered again
            // after the wait.
            if (!CONN_sendpacket(&a, p.data(), (uint32_t)p.size()))
                break;
            next++;
        }
        TIMER_wait(1);
    }
    {
        std::lock_guard<std::mutex> l(delivered[1].lock);
        // The exact count exposes duplicates as well as losses, and keeps the indexing below
        // within the vector.
        ASSERT_EQ(delivered[1].packets.size(), count);
        for (uint32_t i = 0; i < count; i++)
            ASSERT_EQ(delivered[1].packets[i], packetOf(i)) << "packet " << i;
    }
    // Without these the test could pass on a clean line, with no repair ever needed.
    EXPECT_GT(relay.damaged(), 0u);
    EXPECT_GT(relay.dropped(), 0u);
    EXPECT_EQ(CONN_close(&a), 1);
    EXPECT_EQ(CONN_close(&b), 1);
}

} // namespace
