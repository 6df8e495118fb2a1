// Two sessions in one process joined by a serial cable: two
// pseudo-terminals relayed to each other. Operation 7 leaves the link to
// each session's keep-alive thread, operation 2 settles which machine is 0,
// and the two then play input ticks in step. Bounded by tick counts and a
// generous deadline; nothing asserts a time.
#include "netplay/netplay.h"

#include "cmn/config.h"
#include "cmn/conn.h"
#include "cmn/modem.h"
#include "pc/serial.h"
#include "pc/timer.h"
#include "tests/pc/pty.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Builds a record that each player can recompute from the machine and tick alone, so the receiver
// needs no copy of what was sent. Machine 1, tick 2, byte 3 gives 71 + 26 + 15 + 1 = 113. Larger
// sums wrap at 256, but swapped machines or neighbouring ticks still differ in every byte.
Bytes recordOf(int machine, int tick)
{
    Bytes r(NETPLAY_RECORD_BYTES);
    for (int i = 0; i < NETPLAY_RECORD_BYTES; i++)
        r[(size_t)i] = (uint8_t)(machine * 71 + tick * 13 + i * 5 + 1);
    return r;
}

// In these tests the state reads 1 while a connect is pending, 2 once linked, and 0 after a close
// or a failed handshake.
int stateOf(NetplaySession *s)
{
    NetplayStats st{};
    NETPLAY_stats(s, &st);
    return st.state;
}

// The relay is declared after the terminals and so is destroyed before them: its thread uses their
// master descriptors until it is joined.
class NetSerial : public ::testing::Test {
protected:
    ptytest::Pty pty[2];
    NetplaySession *session[2] = {nullptr, nullptr};

    void SetUp() override
    {
        ASSERT_EQ(TIMER_init(1000), 1000);
        static char configBlock[8192];
        CONFIG_init(64, configBlock, sizeof configBlock);
        for (int i = 0; i < 2; i++) {
            ASSERT_TRUE(pty[i].open());
            char key[32];
            // Device keys and port numbers count from one: session 0 takes port 1, which is
            // SERIAL_DEVICE_1 and the first terminal.
            std::snprintf(key, sizeof key, "SERIAL_DEVICE_%d", i + 1);
            ASSERT_EQ(CONFIG_settext(key, pty[i].path.c_str()), 1);
        }
        // With damage and loss both 0 the relay passes each byte unchanged, so a bad record cannot
        // be blamed on line noise.
        relay = std::make_unique<ptytest::Relay>(pty[0].master, pty[1].master, 0, 0, 1);
        for (int i = 0; i < 2; i++) {
            session[i] = NETPLAY_createSession();
            ASSERT_NE(session[i], nullptr);
            NetplaySession *s = session[i];
            ASSERT_EQ(NETPLAY_serviceOn(s, NETPLAY_OP_START, nullptr, 0), 1);
            NETPLAY_serviceOn(s, NETPLAY_OP_SET_TYPE, nullptr, NETPLAY_SERIAL);
            ASSERT_EQ(NETPLAY_serviceOn(s, NETPLAY_OP_SERIAL_PORT, nullptr, i + 1), 1);
        }
    }
    // Runs even when an assertion in SetUp failed, hence the null check. The sessions go first,
    // while the relay and terminals they talk through still exist.
    void TearDown() override
    {
        for (NetplaySession *s : session)
            if (s)
                NETPLAY_destroySession(s);
        relay.reset();
        SERIAL_shutdown();
        MODEM_setrate(0);
        CONFIG_settext("SERIAL_DEVICE_1", "");
        CONFIG_settext("SERIAL_DEVICE_2", "");
        TIMER_shutdown();
    }
    // Operation 7 on both, and the wait for both links.
    void link()
    {
        // A result of 1 means only that connecting has begun; the link itself comes up later,
        // which is why the state is then polled.
        for (NetplaySession *s : session)
            ASSERT_EQ(NETPLAY_serviceOn(s, NETPLAY_OP_CONNECT, nullptr, 0), 1);
        for (NetplaySession *s : session)
            EXPECT_EQ(stateOf(s), 1);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        // Leaves as soon as both sessions are linked or the deadline passes. The separate
        // assertions afterwards show which side failed to link.
        while ((stateOf(session[0]) != 2 || stateOf(session[1]) != 2) && std::chrono::steady_clock::now() < deadline)
            TIMER_wait(10);
        ASSERT_EQ(stateOf(session[0]), 2);
        ASSERT_EQ(stateOf(session[1]), 2);
    }
    // Operation 2 on both at once.
    void handshake(int result[2])
    {
        // The second session needs a thread of its own so that both ends take part in the exchange
        // together. The join makes result[1] ready before the caller reads it.
        std::thread other([&] { result[1] = NETPLAY_serviceOn(session[1], NETPLAY_OP_HANDSHAKE, nullptr, 0); });
        result[0] = NETPLAY_serviceOn(session[0], NETPLAY_OP_HANDSHAKE, nullptr, 0);
        other.join();
    }
    std::unique_ptr<ptytest::Relay> relay;
};

TEST_F(NetSerial, TheLargerHandshakeValueHostsAndTheTwoPlayInStep)
{
    // Session 1 holds the larger value, 500 against 100, so it must become machine 0 and host
    // although it is second in the array.
    NETPLAY_setHandshakeValue(session[0], 1, 100);
    NETPLAY_setHandshakeValue(session[1], 1, 500);
    link();
    int result[2];
    handshake(result);
    ASSERT_EQ(result[0], 1);
    ASSERT_EQ(result[1], 1);
    int index[2];
    for (int i = 0; i < 2; i++)
        index[i] = NETPLAY_serviceOn(session[i], NETPLAY_OP_MACHINE, nullptr, 0);
    EXPECT_EQ(index[1], 0);
    EXPECT_EQ(index[0], 1);
    EXPECT_EQ(NETPLAY_serviceOn(session[1], NETPLAY_OP_IS_HOST, nullptr, 0), 1);

    const int ticks = 1000;
    // Both hashes start from the same value, so they end equal when both sides received the same
    // bytes in the same order.
    uint64_t hash[2] = {1469598103934665603ull, 1469598103934665603ull};
    int played[2] = {0, 0}, badSlots[2] = {0, 0};
    // Shared by both players: when one gives up, the other leaves its loop too and the join cannot
    // hang on it.
    std::atomic<bool> stuck{false};
    auto play = [&](int i) {
        NetplaySession *s = session[i];
        int sent = 0, idle = 0;
        uint8_t tick[NETPLAY_TICK_BYTES];
        while (played[i] < ticks && !stuck) {
            bool progress = false;
            // Keeps at most 8 records sent but not yet played. With nothing played, ticks 0 to 7
            // go out and the ninth waits until tick 0 has been read.
            if (sent < ticks && sent - played[i] < 8) {
                Bytes r = recordOf(index[i], sent);
                // A refused send leaves the count alone, so the same record is offered again on
                // the next pass.
                if (NETPLAY_serviceOn(s, NETPLAY_OP_SEND_INPUT, r.data(), (int)r.size())) {
                    sent++;
                    progress = true;
                }
            }
            if (NETPLAY_serviceOn(s, NETPLAY_OP_READ_TICK, tick, 0) == NETPLAY_KIND_TICK) {
                progress = true;
                // Slots lie in machine order after the first 5 bytes: machine 0 at bytes 5 to 34,
                // machine 1 at 35 to 64. Comparing with the record for the current played count
                // also exposes a skipped or repeated tick.
                for (int j = 0; j < 2; j++)
                    badSlots[i] += std::memcmp(tick + 5 + j * 30, recordOf(j, played[i]).data(), 30) != 0;
                for (int b = 5; b < NETPLAY_TICK_BYTES; b++)
                    hash[i] = (hash[i] ^ tick[b]) * 1099511628211ull;
                played[i]++;
            }
            if (!progress) {
                // Counts passes in a row without a send or a read. 600000 sleeps of at least 200
                // microseconds make two minutes or more, and any progress starts the count again.
                if (++idle > 600000)
                    stuck = true;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            } else {
                idle = 0;
            }
        }
    };
    std::thread other(play, 1);
    play(0);
    other.join();
    ASSERT_FALSE(stuck) << "a machine heard nothing for a long while";
    EXPECT_EQ(played[0], ticks);
    EXPECT_EQ(played[1], ticks);
    EXPECT_EQ(badSlots[0], 0);
    EXPECT_EQ(badSlots[1], 0);
    EXPECT_EQ(hash[0], hash[1]);
    for (NetplaySession *s : session)
        EXPECT_EQ(NETPLAY_serviceOn(s, NETPLAY_OP_CLOSE, nullptr, 0), 1);
}

TEST_F(NetSerial, EqualHandshakeValuesGiveBothIndexOneAndTheBarrierFails)
{
    // With 7 on both sides neither value is larger, so neither session becomes machine 0.
    NETPLAY_setHandshakeValue(session[0], 1, 7);
    NETPLAY_setHandshakeValue(session[1], 1, 7);
    link();
    int result[2];
    handshake(result);
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(result[i], 0);
        EXPECT_EQ(NETPLAY_serviceOn(session[i], NETPLAY_OP_MACHINE, nullptr, 0), 1);
        // Tests the one bit, as other errors may be recorded beside it.
        EXPECT_NE(NETPLAY_serviceOn(session[i], NETPLAY_OP_ERRORS, nullptr, 0) & NETPLAY_ERR_ABORTED, 0);
        EXPECT_EQ(stateOf(session[i]), 0);
    }
}

TEST_F(NetSerial, ModemSettingsAndLines)
{
    NetplaySession *s = session[0];
    // Sixty characters is the longest number accepted: 61 is refused, and the same text one
    // shorter passes.
    std::string longNumber(61, '5');
    EXPECT_EQ(NETPLAY_serviceOn(s, NETPLAY_OP_MODEM, longNumber.data(), 0), 0);
    longNumber.pop_back();
    EXPECT_EQ(NETPLAY_serviceOn(s, NETPLAY_OP_MODEM, longNumber.data(), 0), 1);
    EXPECT_EQ(NETPLAY_isOriginator(s), 1);
    EXPECT_EQ(NETPLAY_serviceOn(s, NETPLAY_OP_MODEM, nullptr, 0), 1);
    EXPECT_EQ(NETPLAY_isOriginator(s), 0); // no number: answer
    EXPECT_EQ(NETPLAY_serviceOn(s, NETPLAY_OP_MODEM_LINE, nullptr, 0), 0);
    // With no telephony a modem session connects to nothing, and the
    // program goes on.
    NETPLAY_serviceOn(s, NETPLAY_OP_SET_TYPE, nullptr, NETPLAY_MODEM);
    EXPECT_EQ(NETPLAY_serviceOn(s, NETPLAY_OP_CONNECT, nullptr, 0), 0);
    TIMER_wait(1500);
    // The failed connect still leaves the session in state 1, and it stays there until the close
    // brings it to 0.
    EXPECT_EQ(stateOf(s), 1);
    EXPECT_EQ(NETPLAY_serviceOn(s, NETPLAY_OP_CLOSE, nullptr, 0), 1);
    EXPECT_EQ(stateOf(s), 0);
}

} // namespace
