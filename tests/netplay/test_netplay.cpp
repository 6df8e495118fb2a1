// The network play session on one machine: offline ticks, the operations'
// edge cases, the pacing, and the packets a session sends and takes, seen
// from a scripted peer at the other end of an in-memory link (the timer in
// its test mode, everything on this thread).
#include "netplay/netplay.h"
#include "tests/netplay/lobbyops.h"

#include "cmn/bytes.h"
#include "cmn/llpacket.h"
#include "cmn/memlink.h"
#include "data/text.h"
#include "netplay/infoblk.h"
#include "pc/timer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// ---- a scripted peer ----

struct Peer {
    ConnRec rec; // first: the receive callback finds the peer from it
    MEMLINK_pair *pair;
    std::vector<Bytes> got; // every message, as it came
    int index;              // the sender index it writes
    int assign;             // the index it hands out for control 1 (acting as host)
    bool answerReady;       // answers every ready with a ready
    bool answerBarrier;     // answers every barrier message with the same sequence
};

// Builds a packet as it goes over the link. Byte 0 holds the sender in bits 0 to 2, the kind in
// bits 3 to 5 and the phase in the top two; sender 1, kind 7, phase 2 gives 1 + 56 + 128 = 185.
// Bytes 1 and 2 are the frame stamp, left at 0, byte 3 is the length and the data starts at 5. A
// length byte given by the caller may disagree with the data, to try out the receiver.
Bytes packet(int sender, int kind, int phase, std::initializer_list<uint8_t> data, int lengthByte = -1)
{
    Bytes p(5 + data.size(), 0);
    p[0] = (uint8_t)(sender | kind << 3 | phase << 6);
    p[3] = (uint8_t)(lengthByte >= 0 ? lengthByte : (int)data.size());
    std::copy(data.begin(), data.end(), p.begin() + 5);
    return p;
}

// A control message has its code in byte 5 and a 32-bit value, lowest byte first, in bytes 6 to 9.
// The length byte is always 7 here.
Bytes control(int sender, int code, uint32_t value)
{
    return packet(sender, NETPLAY_KIND_CONTROL, 0,
                  {(uint8_t)code, (uint8_t)value, (uint8_t)(value >> 8), (uint8_t)(value >> 16), (uint8_t)(value >> 24)},
                  7);
}

// A packet the link refuses fails the test, but ASSERT leaves only this function, so the caller
// goes on.
void peerSend(Peer *peer, const Bytes &p) { ASSERT_TRUE(CONN_sendpacket(&peer->rec, p.data(), (uint32_t)p.size())); }

// The message is kept as it came, so that tests can check its real size, while the answers are
// worked out from a copy filled up with zeros. A control with value 0 may arrive without its value
// bytes, and the copy makes them readable. Answering from inside the callback lets a session that
// waits in a join or a barrier go on, as everything runs on one thread.
int peerReceive(ConnRec *record, const void *data, int length)
{
    auto *peer = reinterpret_cast<Peer *>(record);
    const auto *raw = static_cast<const uint8_t *>(data);
    peer->got.emplace_back(raw, raw + length);
    // Trailing zero bytes do not travel: put them back.
    uint8_t b[NETPLAY_TICK_BYTES] = {};
    std::memcpy(b, raw, (size_t)std::min(length, NETPLAY_TICK_BYTES));
    if (((b[0] >> 3) & 7) == NETPLAY_KIND_CONTROL) {
        uint32_t value = bytes::getLE32(b + 6);
        if (b[5] == NETPLAY_CTRL_INDEX && peer->assign)
            peerSend(peer, control(peer->index, NETPLAY_CTRL_INDEX, (uint32_t)peer->assign));
        if (b[5] == NETPLAY_CTRL_READY && peer->answerReady)
            peerSend(peer, control(peer->index, NETPLAY_CTRL_READY, 0));
        if (b[5] == NETPLAY_CTRL_BARRIER && peer->answerBarrier)
            peerSend(peer, control(peer->index, NETPLAY_CTRL_BARRIER, value));
    }
    return 1;
}

// The peer the next connection opens against.
Peer *nextPeer;

// Opens both ends of the link at once: the session's record and the peer's. The peer's record is
// cleared and given its callback first, so that even the first message is caught. Without a peer
// the connection fails with 0.
int openAgainstPeer(ConnRec *record, int maxpayload, int flags, NetSession *)
{
    Peer *peer = nextPeer;
    if (!peer)
        return 0;
    peer->rec = ConnRec{};
    peer->rec.receive = peerReceive;
    return MEMLINK_openboth(peer->pair, record, &peer->rec, &LLPACKET_ops, maxpayload, flags);
}

const NetplayLobbyOps peerLobby = testlobby::with(openAgainstPeer);

// The events the handler was told, and its answers.
struct Event {
    int event, value;
};
std::vector<Event> events;
int stayAnswer;
int phaseAnswer;
// Stands in for the game. Questions about the phase are answered but not written down, so the
// tests can count the other events exactly; what is neither a phase nor a stay question gets 1.
int recordingHandler(int event, int, int value)
{
    if (event != NETPLAY_EVENT_PHASE)
        events.push_back({event, value});
    if (event == NETPLAY_EVENT_PHASE)
        return phaseAnswer;
    if (event == NETPLAY_EVENT_STAY)
        return stayAnswer;
    return 1;
}

// One session under test with scripted peers, all on this thread. The timer is in its test mode,
// so time passes only when a test advances it or the session waits, and each run goes the same
// way.
class Session : public ::testing::Test {
protected:
    NetplaySession *s = nullptr;
    std::vector<Peer *> peers;

    void SetUp() override
    {
        TIMER_testMode(1);
        events.clear();
        stayAnswer = 0;
        phaseAnswer = 0;
        s = NETPLAY_createSession();
        ASSERT_NE(s, nullptr);
        NETPLAY_setLobbyOps(s, &peerLobby);
        ASSERT_EQ(op(NETPLAY_OP_START), 1);
        // Set after the start, and with it the events of the session land in `events`.
        op(NETPLAY_OP_SET_HANDLER, reinterpret_cast<void *>(recordingHandler));
    }
    void TearDown() override
    {
        // The session goes first, because it holds the other end of each link. Then each peer
        // closes its record before the link under it is destroyed.
        NETPLAY_destroySession(s);
        for (Peer *p : peers) {
            CONN_close(&p->rec);
            MEMLINK_destroy(p->pair);
            delete p;
        }
        nextPeer = nullptr;
        TIMER_testMode(0);
    }
    int op(int n, void *buffer = nullptr, int argument = 0) { return NETPLAY_serviceOn(s, n, buffer, argument); }
    // A new peer answers nothing until its flags are set, and it stays in `peers` until TearDown,
    // even when a test has closed its game.
    Peer *newPeer(int index, uint32_t seed = 1)
    {
        auto *p = new Peer{};
        p->pair = MEMLINK_create(MEMLINK_PACKETS, seed);
        p->index = index;
        peers.push_back(p);
        return p;
    }
    // This machine hosts a local-network game and each peer joins it.
    void host(int clients)
    {
        op(NETPLAY_OP_SET_TYPE, nullptr, NETPLAY_LAN);
        ASSERT_EQ(op(NETPLAY_OP_CONNECT), 1);
        NETPLAY_setOriginator(s, 1);
        NETPLAY_setState(s, 3);
        // Each peer is added and connected before the next one is made, since nextPeer holds only
        // one. So peers[0] becomes machine 1 and peers[1] machine 2 in a fresh test.
        for (int i = 0; i < clients; i++) {
            nextPeer = newPeer(i + 1);
            ASSERT_NE(NETPLAY_addMachine(s, nullptr, nullptr), nullptr);
            NETPLAY_connectPending(s);
        }
        ASSERT_EQ(op(NETPLAY_OP_ACTIVE_COUNT), clients);
    }
    // This machine joins a game whose host (the peer) hands out `index`.
    Peer *join(int type, int index)
    {
        op(NETPLAY_OP_SET_TYPE, nullptr, type);
        EXPECT_EQ(op(NETPLAY_OP_CONNECT), 1);
        NETPLAY_setOriginator(s, 0);
        Peer *hostPeer = newPeer(0);
        // The answers have to be set before NETPLAY_connectPending, which waits for the index
        // inside the call. A peer that stayed silent would let it run into its deadline.
        hostPeer->assign = index;
        hostPeer->answerReady = true;
        hostPeer->answerBarrier = true;
        nextPeer = hostPeer;
        EXPECT_NE(NETPLAY_addMachine(s, nullptr, nullptr), nullptr);
        NETPLAY_connectPending(s);
        return hostPeer;
    }
    // Six ticks by default, for a packet to cross the link and pass through the session's queues.
    void settle(int ticks = 6) { TIMER_testAdvance(ticks); }
    NetplayStats stats()
    {
        NetplayStats st;
        NETPLAY_stats(s, &st);
        return st;
    }
    static std::vector<Bytes> ofKind(const Peer *p, int kind)
    {
        std::vector<Bytes> out;
        for (const Bytes &m : p->got)
            if (((m[0] >> 3) & 7) == kind)
                out.push_back(m);
        return out;
    }
    static std::vector<uint32_t> controls(const Peer *p, int code)
    {
        std::vector<uint32_t> out;
        // Works on a copy filled up with zeros, because a value whose upper bytes are 0 arrives
        // shortened. A value of 0 is then read as 0 and not from past the end.
        for (Bytes m : ofKind(p, NETPLAY_KIND_CONTROL)) {
            m.resize(NETPLAY_TICK_BYTES, 0);
            if (m[5] == code)
                out.push_back(bytes::getLE32(m.data() + 6));
        }
        return out;
    }
};

// A pattern that differs with the seed, so a record that comes back can be told from its
// neighbours. record(3) starts with 3 * 31 + 1 = 94.
Bytes record(int seed, int length = NETPLAY_RECORD_BYTES)
{
    Bytes r((size_t)length);
    for (int i = 0; i < length; i++)
        r[(size_t)i] = (uint8_t)(seed * 31 + i * 7 + 1);
    return r;
}

// ---- offline ----

TEST_F(Session, OfflineTheOwnRecordComesBackAfterTwoPumpRuns)
{
    Bytes r = record(3);
    ASSERT_EQ(op(NETPLAY_OP_SEND_INPUT, r.data(), (int)r.size()), 1);
    uint8_t tick[NETPLAY_TICK_BYTES];
    EXPECT_EQ(op(NETPLAY_OP_READ_TICK, tick), 0);
    settle(1);
    EXPECT_EQ(op(NETPLAY_OP_READ_TICK, tick), 0) << "after one run the record waits on the own queue";
    settle(1);
    ASSERT_EQ(op(NETPLAY_OP_READ_TICK, tick), NETPLAY_KIND_TICK);
    EXPECT_EQ(tick[0] & 7, 0);           // from machine 0
    EXPECT_EQ(tick[3], NETPLAY_RECORD_BYTES); // the record length offline
    EXPECT_EQ(Bytes(tick + 5, tick + 35), r);
    // The other seven slots are cleared, 7 * 30 bytes and the 5 left over to the end of the
    // packet.
    EXPECT_EQ(Bytes(tick + 35, tick + 250), Bytes(215, 0));
    EXPECT_EQ(op(NETPLAY_OP_MACHINE), 0);
    EXPECT_EQ(op(NETPLAY_OP_IS_HOST), 1);
    EXPECT_EQ(op(NETPLAY_OP_MACHINE_COUNT), 1);
    EXPECT_EQ(op(NETPLAY_OP_IN_GAME, nullptr, 0), 1);
    EXPECT_EQ(op(NETPLAY_OP_IN_GAME, nullptr, 1), 0);
}

TEST_F(Session, OfflineRecordsKeepUpWithTheFastestStepRate)
{
    // One record a tick for 500 ticks: every one comes back, in order, and
    // nothing piles up in the session.
    uint8_t tick[NETPLAY_TICK_BYTES];
    // Counts the ticks that came back and is also the number of the record expected next, so a
    // lost or repeated record fails at once.
    int read = 0;
    for (int t = 0; t < 500; t++) {
        Bytes r = record(t);
        ASSERT_EQ(op(NETPLAY_OP_SEND_INPUT, r.data(), (int)r.size()), 1);
        settle(1);
        while (op(NETPLAY_OP_READ_TICK, tick) == NETPLAY_KIND_TICK) {
            ASSERT_EQ(Bytes(tick + 5, tick + 35), record(read));
            read++;
        }
    }
    // A record needs two runs to come back, so up to two of the 500 may still be on their way when
    // the loop ends.
    EXPECT_GE(read, 498);
    EXPECT_EQ(op(NETPLAY_OP_ERRORS), 0);
}

TEST_F(Session, OperationEdgeCases)
{
    // Start twice: the second call only sets the input-enable flag.
    op(NETPLAY_OP_SET_INPUT, nullptr, 0);
    EXPECT_EQ(op(NETPLAY_OP_START), 1);
    NETPLAY_setState(s, 3);
    // The hold only shows when the session runs and input is enabled, so an answer of 1 proves
    // that the second start enabled input. The state is put back to 0 for the checks that follow.
    NETPLAY_setHold(s, 5);
    EXPECT_EQ(op(NETPLAY_OP_HOLD_CLOCK), 1) << "input is enabled again";
    NETPLAY_setState(s, 0);
    // Unknown operations answer 1.
    EXPECT_EQ(op(5), 1);
    EXPECT_EQ(op(48), 1);
    EXPECT_EQ(op(-1), 1);
    // Records longer than 30 bytes are refused; so is everything while busy.
    Bytes big = record(1, 31);
    EXPECT_EQ(op(NETPLAY_OP_SEND_INPUT, big.data(), 31), 0);
    // An empty record is refused like one that is too long; lengths from 1 to 30 are the ones
    // taken.
    EXPECT_EQ(op(NETPLAY_OP_SEND_INPUT, big.data(), 0), 0);
    // Argument 0 makes the session busy and 1 frees it again. The same 30 bytes are refused and
    // then accepted, so only the flag can be the reason.
    op(NETPLAY_OP_BUSY, nullptr, 0);
    EXPECT_EQ(op(NETPLAY_OP_SEND_INPUT, big.data(), 30), 0);
    EXPECT_EQ(op(NETPLAY_OP_SEND_TOKEN, nullptr, 7), 0);
    op(NETPLAY_OP_BUSY, nullptr, 1);
    EXPECT_EQ(op(NETPLAY_OP_SEND_INPUT, big.data(), 30), 1);
    // Not running: the barrier flushes and answers 0; blocks are refused.
    EXPECT_EQ(op(NETPLAY_OP_BARRIER), 0);
    // The record accepted just above was still waiting to go out; the barrier threw it away
    // although it answered 0.
    EXPECT_EQ(stats().outgoing, 0);
    EXPECT_EQ(op(NETPLAY_OP_SHARE, big.data(), 30), 0);
    EXPECT_EQ(op(NETPLAY_OP_BROADCAST, big.data(), 30), 0);
    // Connect while running returns 1 and changes nothing else.
    NETPLAY_setState(s, 3);
    EXPECT_EQ(op(NETPLAY_OP_CONNECT), 1);
    EXPECT_EQ(op(NETPLAY_OP_IS_OPEN), 1);
    EXPECT_EQ(op(NETPLAY_OP_IS_RUNNING), 1);
    // A barrier with no active machine gives up at once.
    EXPECT_EQ(op(NETPLAY_OP_BARRIER), 0);
    EXPECT_EQ(stats().ownBarrier, 1);
}

TEST_F(Session, AllElementsInUse)
{
    Bytes r = record(1);
    // The timer is not advanced, so nothing queued is ever handed on and the pool runs dry. Tokens
    // draw on the same pool and are refused as well.
    int queued = 0;
    while (op(NETPLAY_OP_SEND_INPUT, r.data(), 30))
        queued++;
    EXPECT_EQ(queued, NETPLAY_ELEMENTS);
    EXPECT_EQ(op(NETPLAY_OP_ERRORS), (int)NETPLAY_ERR_NOELEMENT);
    EXPECT_EQ(op(NETPLAY_OP_SEND_TOKEN, nullptr, 9), 0);
}

TEST_F(Session, HoldCounter)
{
    NETPLAY_setState(s, 3);
    // A hold of n holds the clock for n - 1 questions: 5 gives 4 and 1 gives none. Asking ten
    // times shows that it then stops by itself, and 0 does not run below zero.
    struct Case {
        int hold, held;
    } cases[] = {{5, 4}, {1, 0}, {2, 1}, {0, 0}};
    for (const Case &c : cases) {
        NETPLAY_setHold(s, c.hold);
        int held = 0;
        for (int i = 0; i < 10; i++)
            held += op(NETPLAY_OP_HOLD_CLOCK);
        EXPECT_EQ(held, c.held) << "hold " << c.hold;
    }
    // Input disabled: nothing is held.
    op(NETPLAY_OP_SET_INPUT, nullptr, 0);
    NETPLAY_setHold(s, 5);
    EXPECT_EQ(op(NETPLAY_OP_HOLD_CLOCK), 0);
}

TEST_F(Session, OfflineTicksLeftUnreadHoldTheClock)
{
    Bytes r = record(1);
    // Each pass leaves one finished tick unread, since two runs are enough to make it. Five hold
    // the clock and four do not, as reading a single one below shows.
    for (int i = 0; i < 5; i++) {
        op(NETPLAY_OP_SEND_INPUT, r.data(), 30);
        settle(2);
    }
    EXPECT_EQ(op(NETPLAY_OP_HOLD_CLOCK), 1) << "five ticks wait unread";
    uint8_t tick[NETPLAY_TICK_BYTES];
    op(NETPLAY_OP_READ_TICK, tick);
    EXPECT_EQ(op(NETPLAY_OP_HOLD_CLOCK), 0);
}

TEST_F(Session, FrameStamp)
{
    // The stamp takes counter | check << 8 whenever the counter is a multiple of 10.
    for (int i = 0; i < 12; i++)
        op(NETPLAY_OP_STAMP, nullptr, 0x40 + i);
    Bytes r = record(1);
    op(NETPLAY_OP_SEND_INPUT, r.data(), 30);
    settle(2);
    uint8_t tick[NETPLAY_TICK_BYTES];
    ASSERT_EQ(op(NETPLAY_OP_READ_TICK, tick), NETPLAY_KIND_TICK);
    EXPECT_EQ(bytes::getLE16(tick + 1), 10 | 0x49 << 8);
}

TEST_F(Session, NameAndPlayerTable)
{
    char16_t name[26] = u"Keeper Number One";
    op(NETPLAY_OP_SET_NAME, name);
    uint8_t entry[NETPLAY_ENTRY_BYTES];
    ASSERT_EQ(op(NETPLAY_OP_OWN_ENTRY, entry), 1);
    // The name is stored with two bytes to a character, low byte first, so its second letter is at
    // byte 2. The id text starts at byte 50, after the name field.
    EXPECT_EQ(entry[0], 'K');
    EXPECT_EQ(entry[2], 'e');
    EXPECT_GE(std::strlen(reinterpret_cast<char *>(entry + 50)), 4u);
    uint8_t table[8 * NETPLAY_ENTRY_BYTES];
    op(NETPLAY_OP_PLAYER_TABLE, table);
    // This machine is number 0 while offline, so its own entry is the first of the table.
    EXPECT_EQ(0, std::memcmp(table, entry, NETPLAY_ENTRY_BYTES));
}

// ---- with a peer ----

TEST_F(Session, JoinerTakesItsIndexFromTheHost)
{
    Peer *hostPeer = join(NETPLAY_LAN, 3);
    EXPECT_EQ(op(NETPLAY_OP_IS_RUNNING), 1);
    EXPECT_EQ(op(NETPLAY_OP_MACHINE), 3);
    EXPECT_EQ(op(NETPLAY_OP_IS_HOST), 0);
    // ASSERT, because the next line reads the first element and would reach into an empty list.
    ASSERT_FALSE(controls(hostPeer, NETPLAY_CTRL_INDEX).empty());
    EXPECT_EQ(controls(hostPeer, NETPLAY_CTRL_INDEX)[0], 0u) << "the joiner names the host's index on its side";
    // A value outside 1..7 is not taken.
    for (uint32_t bad : {0u, 8u, 200u}) {
        peerSend(hostPeer, control(0, NETPLAY_CTRL_INDEX, bad));
        settle();
        EXPECT_EQ(op(NETPLAY_OP_MACHINE), 3) << bad;
    }
}

TEST_F(Session, JoinFailsWhenTheIndexNeverComes)
{
    op(NETPLAY_OP_SET_TYPE, nullptr, NETPLAY_LAN);
    op(NETPLAY_OP_CONNECT);
    NETPLAY_setOriginator(s, 0);
    // A peer without any flag set takes the connection but never answers, which is how a host that
    // hangs looks to the joiner.
    Peer *silent = newPeer(0);
    nextPeer = silent;
    NETPLAY_addMachine(s, nullptr, nullptr);
    // Returns only when the deadline has passed. The wait moves the test timer on by itself, so
    // nothing is advanced here.
    NETPLAY_connectPending(s);
    EXPECT_EQ(op(NETPLAY_OP_IS_RUNNING), 0);
    EXPECT_EQ(op(NETPLAY_OP_ACTIVE_COUNT), 0);
    // Control 1 went out every 20 ticks until the deadline of 500.
    size_t sent = controls(silent, NETPLAY_CTRL_INDEX).size();
    // 500 ticks at one message every 20 make about 25. The range leaves room for how the first and
    // the last one fall, but rules out a message on every tick or a single one.
    EXPECT_GE(sent, 20u);
    EXPECT_LE(sent, 26u);
}

TEST_F(Session, BarrierSequencesRunOneToThirtyOneThenOne)
{
    Peer *hostPeer = join(NETPLAY_INTERNET, 1);
    // 33 barriers are enough to go round once: the 31st carries 31, the 32nd carries 1 again and
    // the 33rd carries 2. Sequence 0 is never sent.
    for (int i = 0; i < 33; i++)
        ASSERT_EQ(op(NETPLAY_OP_BARRIER), 1) << "barrier " << i;
    std::vector<uint32_t> seqs = controls(hostPeer, NETPLAY_CTRL_BARRIER);
    std::vector<uint32_t> expected;
    for (int i = 0; i < 33; i++)
        expected.push_back((uint32_t)(i % 31 + 1));
    EXPECT_EQ(seqs, expected);
    // Every barrier ends with the handshake: three readies from the client.
    EXPECT_EQ(controls(hostPeer, NETPLAY_CTRL_READY).size(), 33u * 3);
    op(NETPLAY_OP_RESET_BARRIER);
    ASSERT_EQ(op(NETPLAY_OP_BARRIER), 1);
    // The last barrier before the reset had carried 2, so without it this one would carry 3. The
    // reset puts the sequence back to 1 and the next barrier counts on from there.
    EXPECT_EQ(controls(hostPeer, NETPLAY_CTRL_BARRIER).back(), 2u);
}

TEST_F(Session, PacketsFromThePeerTable)
{
    Peer *hostPeer = join(NETPLAY_INTERNET, 1);
    settle();
    // This machine's own record waits in each case, so a valid input record from the peer
    // completes a tick. A tick packet is taken as a tick by itself, even when only its header byte
    // arrived. What is of another phase, too long or of an unknown kind is dropped without an
    // error.
    struct Case {
        const char *what;
        Bytes msg;
        int ticks; // ticks read afterwards (this machine's record waits too)
    } cases[] = {
        {"input record", packet(0, NETPLAY_KIND_INPUT, 0, {1, 2, 3}), 1},
        {"input record of another phase", packet(0, NETPLAY_KIND_INPUT, 2, {1, 2, 3}), 0},
        {"input record longer than 30", packet(0, NETPLAY_KIND_INPUT, 0, {1}, 31), 0},
        {"tick", packet(0, NETPLAY_KIND_TICK, 0, {9}), 1},
        {"kind 0", packet(0, 0, 0, {9}), 0},
        {"kind 2", packet(0, 2, 0, {9}), 0},
        {"length byte 255", packet(0, NETPLAY_KIND_TICK, 0, {1, 2}, 255), 1},
        {"header byte only", Bytes{(uint8_t)(NETPLAY_KIND_TICK << 3)}, 1},
        {"unknown control", control(0, 99, 1), 0},
    };
    Bytes own = record(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Without it, an own record that found no partner in one case would make a tick with the
        // peer's record of the next.
        ASSERT_EQ(op(NETPLAY_OP_BARRIER), 1); // empties every queue
        op(NETPLAY_OP_SEND_INPUT, own.data(), 30);
        peerSend(hostPeer, c.msg);
        settle();
        int ticks = 0;
        uint8_t tick[NETPLAY_TICK_BYTES];
        while (op(NETPLAY_OP_READ_TICK, tick) == NETPLAY_KIND_TICK) {
            // The length byte of 255 has to be cut down to the room for data, or a reader going by
            // it would run past the tick.
            EXPECT_LE(tick[3], NETPLAY_DATA_BYTES);
            ticks++;
        }
        EXPECT_EQ(ticks, c.ticks);
        EXPECT_EQ(op(NETPLAY_OP_ERRORS), 0);
    }
    // Control 3 carrying the own index: a duplicate index. The sequences stay.
    int own1 = stats().ownBarrier;
    // This machine joined as number 1, so a barrier message from sender 1 claims its own index.
    peerSend(hostPeer, control(1, NETPLAY_CTRL_BARRIER, 17));
    settle();
    EXPECT_EQ(op(NETPLAY_OP_ERRORS), (int)NETPLAY_ERR_ABORTED);
    EXPECT_EQ(stats().ownBarrier, own1);
    EXPECT_EQ(op(NETPLAY_OP_BARRIER), 0) << "the abort check ends the wait";
}

TEST_F(Session, TrailingZerosStayHome)
{
    Peer *hostPeer = join(NETPLAY_INTERNET, 1);
    settle();
    // Drops the messages of the join, so that only what follows is counted.
    hostPeer->got.clear();
    Bytes r(30, 0);
    r[0] = 7;
    r[9] = 9; // then 20 zero bytes
    op(NETPLAY_OP_SEND_INPUT, r.data(), 30);
    Bytes zeros(30, 0);
    op(NETPLAY_OP_SEND_INPUT, zeros.data(), 30);
    settle();
    std::vector<Bytes> inputs = ofKind(hostPeer, NETPLAY_KIND_INPUT);
    ASSERT_EQ(inputs.size(), 2u);
    // The last byte that is not zero is at position 9, so ten data bytes travel after the five of
    // the header. The length byte still says 30, from which the receiver can tell how many zeros
    // to put back.
    EXPECT_EQ(inputs[0].size(), 5u + 10u);
    EXPECT_EQ(inputs[0][3], 30);
    EXPECT_EQ(inputs[1].size(), 5u + 1u) << "an all-zero record still sends one byte";
    // Peer mode with input enabled: the record also waits on the own queue
    // and, with the peer's record, makes a tick here.
    peerSend(hostPeer, packet(0, NETPLAY_KIND_INPUT, 0, {5, 0, 6}, 30));
    settle();
    uint8_t tick[NETPLAY_TICK_BYTES];
    ASSERT_EQ(op(NETPLAY_OP_READ_TICK, tick), NETPLAY_KIND_TICK);
    EXPECT_EQ(tick[3], 30);
    EXPECT_EQ(tick[5], 5);
    EXPECT_EQ(tick[7], 6);
    // Slots follow the machine index: the peer is machine 0 and fills bytes 5 to 34, this machine
    // is number 1 and fills 35 to 64. The record is the first of the two queued; the one of zeros
    // still waits for a partner.
    EXPECT_EQ(Bytes(tick + 35, tick + 65), r);
}

TEST_F(Session, TokensInOrder)
{
    Peer *hostPeer = join(NETPLAY_INTERNET, 1);
    settle();
    auto token = [](uint32_t v) {
        return packet(0, NETPLAY_KIND_TOKEN, 0, {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)});
    };
    // The peer's token is let in before the own one is sent, which fixes the order they are
    // expected in.
    peerSend(hostPeer, token(0x1234));
    settle();
    ASSERT_EQ(op(NETPLAY_OP_SEND_TOKEN, nullptr, 0x99), 1);
    settle();
    uint8_t tick[NETPLAY_TICK_BYTES];
    // Neither read gives a tick, but the reads are what bring the tokens to where they can be
    // peeked at and taken, so they cannot be left out.
    EXPECT_EQ(op(NETPLAY_OP_READ_TICK, tick), 0);
    EXPECT_EQ(op(NETPLAY_OP_READ_TICK, tick), 0);
    EXPECT_EQ(op(NETPLAY_OP_PEEK_TOKEN), 0x1234);
    EXPECT_EQ(op(NETPLAY_OP_TAKE_TOKEN, nullptr, 0x99), 0) << "another value leaves the token first in line";
    EXPECT_EQ(op(NETPLAY_OP_TAKE_TOKEN, nullptr, 0x1234), 0x1234);
    EXPECT_EQ(op(NETPLAY_OP_TAKE_TOKEN, nullptr, 0x99), 0x99);
    EXPECT_EQ(op(NETPLAY_OP_PEEK_TOKEN), 0);
    // Only the own token went out; the one from the peer is not sent back to it in peer mode.
    EXPECT_EQ(ofKind(hostPeer, NETPLAY_KIND_TOKEN).size(), 1u);
}

TEST_F(Session, BlocksGoOutAsTheSplitSays)
{
    Peer *hostPeer = join(NETPLAY_INTERNET, 1);
    settle();
    // Up to 245 bytes, all that fits after the header, go as one packet of phase 3. A longer block
    // has a packet of phase 0 in front and then one for every 245 bytes begun, the last with phase
    // 2: 246 and 490 need two of them, 491 needs three.
    struct Case {
        int length;
        std::vector<int> phases;
    } cases[] = {
        {245, {3}},
        {246, {0, 1, 2}},
        {490, {0, 1, 2}},
        {491, {0, 1, 1, 2}},
    };
    for (const Case &c : cases) {
        hostPeer->got.clear();
        Bytes block((size_t)c.length);
        for (int i = 0; i < c.length; i++)
            block[(size_t)i] = (uint8_t)(i * 7 + 3);
        ASSERT_EQ(op(NETPLAY_OP_BROADCAST, block.data(), c.length), 1);
        settle();
        std::vector<int> phases;
        InfoBlock *progress = nullptr;
        InfoBlock *done = nullptr;
        for (const Bytes &m : ofKind(hostPeer, NETPLAY_KIND_BROADCAST)) {
            phases.push_back(m[0] >> 6);
            // Puts back the zeros that did not travel, so that the part can be read for the full
            // length its length byte gives.
            Bytes full(250, 0);
            std::copy(m.begin(), m.end(), full.begin());
            if (InfoBlock *b = INFOBLK_receive(&progress, 0, 1, m[0] >> 6, full.data() + 5, full[3]))
                done = b;
        }
        EXPECT_EQ(phases, c.phases) << c.length;
        ASSERT_NE(done, nullptr);
        Bytes out((size_t)c.length);
        // Taking copies the data out but does not release the block, which is why it is freed
        // afterwards.
        EXPECT_EQ(INFOBLK_take(done, out.data(), c.length), c.length);
        EXPECT_EQ(out, block);
        INFOBLK_free(done);
    }
}

TEST_F(Session, BlocksFromThePeerAndTheirCapacity)
{
    Peer *hostPeer = join(NETPLAY_INTERNET, 1);
    settle();
    Bytes block(600);
    for (size_t i = 0; i < block.size(); i++)
        block[i] = (uint8_t)(i ^ 0x5A);
    // The splitter passes one pointer through to its callback, so the peer and the packet kind
    // travel together. The kind is changed further down to send the same block as a shared one.
    std::pair<Peer *, int> ctx{hostPeer, NETPLAY_KIND_BROADCAST};
    // Sends each part as a packet from machine 0 and lets one tick pass, so that the parts go over
    // the link one after the other and do not fill its queue. It captures nothing, because it is
    // handed over as a plain function pointer.
    auto emit = [](void *c, int phase, const uint8_t *data, int length) {
        auto *args = static_cast<std::pair<Peer *, int> *>(c);
        Bytes p(5 + (size_t)length, 0);
        p[0] = (uint8_t)(args->second << 3 | phase << 6);
        p[3] = (uint8_t)length;
        std::memcpy(p.data() + 5, data, (size_t)length);
        peerSend(args->first, p);
        TIMER_testAdvance(1);
    };
    // A buffer one byte short takes nothing; the block is dropped.
    INFOBLK_split(block.data(), (int)block.size(), emit, &ctx);
    settle();
    Bytes out(600);
    EXPECT_EQ(op(NETPLAY_OP_TAKE_BROADCAST, out.data(), 599), 0);
    EXPECT_EQ(op(NETPLAY_OP_TAKE_BROADCAST, out.data(), 600), 0) << "dropped";
    INFOBLK_split(block.data(), (int)block.size(), emit, &ctx);
    settle();
    EXPECT_EQ(op(NETPLAY_OP_WAIT_BROADCAST, out.data(), 600), 1);
    EXPECT_EQ(out, block);
    // A shared block (kind 6) from the peer: taken once, not relayed in peer mode.
    ctx.second = NETPLAY_KIND_SHARED;
    hostPeer->got.clear();
    INFOBLK_split(block.data(), (int)block.size(), emit, &ctx);
    settle();
    // The buffer still holds the same block from the broadcast. Cleared, it can match again only
    // if the shared block is really copied into it.
    std::fill(out.begin(), out.end(), 0);
    EXPECT_EQ(op(NETPLAY_OP_TAKE_SHARED, out.data(), 600), 1);
    EXPECT_EQ(out, block);
    EXPECT_EQ(op(NETPLAY_OP_TAKE_SHARED, out.data(), 600), 0);
    // Our own shared block: a copy here, and it goes to the peer.
    Bytes mine(100, 0x33);
    ASSERT_EQ(op(NETPLAY_OP_SHARE, mine.data(), 100), 1);
    settle();
    Bytes back(100);
    EXPECT_EQ(op(NETPLAY_OP_TAKE_SHARED, back.data(), 100), 1);
    EXPECT_EQ(back, mine);
    // The peer's shared block is not in this count: `got` was emptied before it came, and only the
    // own one was sent out since.
    EXPECT_EQ(ofKind(hostPeer, NETPLAY_KIND_SHARED).size(), 1u);
}

TEST_F(Session, PingAndPause)
{
    Peer *hostPeer = join(NETPLAY_INTERNET, 1);
    settle();
    // Control 5 is answered with control 6 to the asker only.
    peerSend(hostPeer, control(0, NETPLAY_CTRL_PING, 4321));
    settle();
    // The value comes back unchanged, so the asker can tell which of its questions was answered.
    EXPECT_EQ(controls(hostPeer, NETPLAY_CTRL_PONG), std::vector<uint32_t>{4321});
    peerSend(hostPeer, control(0, NETPLAY_CTRL_PAUSE, 1));
    settle();
    EXPECT_EQ(op(NETPLAY_OP_REMOTE_PAUSE), 1);
    // A pause from the other machine stops this machine's clock as well, so no more records are
    // made while it lasts.
    EXPECT_EQ(op(NETPLAY_OP_HOLD_CLOCK), 1);
    peerSend(hostPeer, control(0, NETPLAY_CTRL_PAUSE, 0));
    settle();
    EXPECT_EQ(op(NETPLAY_OP_REMOTE_PAUSE), 0);
}

TEST_F(Session, HostLosesItsClients)
{
    // The handler's answer decides what happens when the last client has gone. With 1 the session
    // stays in state 3 without an error; with 0 it ends in state 0 and reports the loss.
    struct Case {
        int stay;
        int state;
        uint32_t errors;
    } cases[] = {{1, 3, 0}, {0, 0, NETPLAY_ERR_LOST}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stay);
        events.clear();
        stayAnswer = c.stay;
        host(2);
        EXPECT_EQ(op(NETPLAY_OP_MACHINE), 0);
        // Counted from the end, because the peers of the first case are still in the list when the
        // second one runs. This is machine 1.
        MEMLINK_pullcable(peers[peers.size() - 2]->pair, 1);
        settle(3);
        // With another client still there the loss is only told; the question whether to stay is
        // not asked.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].event, NETPLAY_EVENT_LEFT);
        EXPECT_EQ(events[0].value, 1);
        EXPECT_EQ(op(NETPLAY_OP_ACTIVE_COUNT), 1);
        EXPECT_EQ(op(NETPLAY_OP_ERRORS), 0);
        MEMLINK_pullcable(peers.back()->pair, 1);
        settle(3);
        // Now the last client is lost: the handler is first asked whether to stay and then told
        // that machine 2 has left. With the event from before that makes three.
        ASSERT_EQ(events.size(), 3u);
        EXPECT_EQ(events[1].event, NETPLAY_EVENT_STAY);
        EXPECT_EQ(events[2].event, NETPLAY_EVENT_LEFT);
        EXPECT_EQ(events[2].value, 2);
        EXPECT_EQ(stats().state, c.state);
        EXPECT_EQ((uint32_t)op(NETPLAY_OP_ERRORS), c.errors);
        // After the disconnect self is machine 0 and the free records 1..7.
        op(NETPLAY_OP_CLOSE);
        NetplayStats st = stats();
        EXPECT_EQ(st.freeCount, 7);
        for (int i = 0; i < NETPLAY_MACHINES; i++)
            EXPECT_EQ(st.indexes[i], i);
    }
}

int acceptAnswer;
int acceptingHandler(int event, int, int)
{
    // Writes down each event, the phase questions too, and gives the answer under test only to the
    // accept question.
    events.push_back({event, 0});
    return event == NETPLAY_EVENT_ACCEPT ? acceptAnswer : 0;
}

TEST_F(Session, AcceptAsksTheHandlerExceptForInternetGames)
{
    op(NETPLAY_OP_SET_HANDLER, reinterpret_cast<void *>(acceptingHandler));
    NetPlayerInfo player{};
    player.address[0] = 9;
    // The last case sets the answer to 0 and the machine is taken all the same, which shows that
    // in an Internet game the handler has no say.
    struct Case {
        int type, answer, taken;
        bool asked;
    } cases[] = {
        {NETPLAY_LAN, 0, 0, true},
        {NETPLAY_LAN, 1, 1, true},
        {NETPLAY_INTERNET, 0, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " answer " << c.answer);
        events.clear();
        acceptAnswer = c.answer;
        op(NETPLAY_OP_SET_TYPE, nullptr, c.type);
        NETPLAY_setOriginator(s, 1);
        EXPECT_EQ(NETPLAY_acceptMachine(s, nullptr, &player), c.taken);
        EXPECT_EQ(op(NETPLAY_OP_JOINING_COUNT), c.taken);
        // The question has to be the first event, so nothing else may be told about a machine
        // before it is accepted.
        EXPECT_EQ(!events.empty() && events[0].event == NETPLAY_EVENT_ACCEPT, c.asked);
        op(NETPLAY_OP_CLOSE); // the joining machine is released
        EXPECT_EQ(op(NETPLAY_OP_JOINING_COUNT), 0);
    }
    // Seven records at most: the eighth machine finds none.
    op(NETPLAY_OP_SET_TYPE, nullptr, NETPLAY_INTERNET);
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(NETPLAY_acceptMachine(s, nullptr, &player), 1);
    EXPECT_EQ(NETPLAY_acceptMachine(s, nullptr, &player), 0);
    op(NETPLAY_OP_CLOSE);
}

TEST_F(Session, JoinerRenumbersAfterDisconnect)
{
    // While joined, this machine is number 5. The close has to undo that, or the next game would
    // start with the indexes mixed up.
    join(NETPLAY_LAN, 5);
    EXPECT_EQ(op(NETPLAY_OP_MACHINE), 5);
    op(NETPLAY_OP_CLOSE);
    EXPECT_EQ(op(NETPLAY_OP_IS_RUNNING), 0);
    NetplayStats st = stats();
    EXPECT_EQ(st.freeCount, 7);
    for (int i = 0; i < NETPLAY_MACHINES; i++)
        EXPECT_EQ(st.indexes[i], i);
}

TEST_F(Session, HostRelaysTokensAndMergesEveryMachine)
{
    host(2);
    Peer *a = peers[0];
    Peer *b = peers[1];
    settle();
    // Tokens from a client go to every client and stay here too.
    peerSend(a, packet(1, NETPLAY_KIND_TOKEN, 0, {0x77}, 4));
    settle();
    // The sender gets its own token back as well, so each machine sees the tokens in the order the
    // host passed them on.
    EXPECT_EQ(ofKind(a, NETPLAY_KIND_TOKEN).size(), 1u);
    EXPECT_EQ(ofKind(b, NETPLAY_KIND_TOKEN).size(), 1u);
    uint8_t tick[NETPLAY_TICK_BYTES];
    // There is no tick yet, but reading is what brings the token forward for the next line.
    EXPECT_EQ(op(NETPLAY_OP_READ_TICK, tick), 0);
    EXPECT_EQ(op(NETPLAY_OP_TAKE_TOKEN, nullptr, 0x77), 0x77);
    // A tick waits for every machine's record; then all get it, length 240.
    Bytes own = record(0);
    op(NETPLAY_OP_SEND_INPUT, own.data(), 30);
    peerSend(a, packet(1, NETPLAY_KIND_INPUT, 0, {0xA1}, 30));
    settle();
    EXPECT_EQ(op(NETPLAY_OP_READ_TICK, tick), 0) << "machine 2 has not sent";
    // The header's sender field is not believed: the record is machine 2's.
    peerSend(b, packet(5, NETPLAY_KIND_INPUT, 0, {0xB2}, 30));
    settle();
    ASSERT_EQ(op(NETPLAY_OP_READ_TICK, tick), NETPLAY_KIND_TICK);
    EXPECT_EQ(tick[3], 240);
    EXPECT_EQ(Bytes(tick + 5, tick + 35), own);
    EXPECT_EQ(tick[35], 0xA1);
    // Slot 2 starts at 5 + 2 * 30 = 65. The packet claimed sender 5, whose slot would start at
    // 155, so the host went by the connection it came in on.
    EXPECT_EQ(tick[65], 0xB2);
    ASSERT_EQ(ofKind(a, NETPLAY_KIND_TICK).size(), 1u);
    ASSERT_EQ(ofKind(b, NETPLAY_KIND_TICK).size(), 1u);
    // The first client gets the second one's record inside the merged tick; in host mode the
    // clients never send to each other.
    EXPECT_EQ(ofKind(a, NETPLAY_KIND_TICK)[0][65], 0xB2);
    EXPECT_EQ(op(NETPLAY_OP_MACHINE_COUNT), 3);
}

TEST_F(Session, SyncCheckOnTheHost)
{
    host(1);
    Peer *a = peers[0];
    settle();
    for (int i = 0; i < 10; i++)
        op(NETPLAY_OP_STAMP, nullptr, 0x10);
    op(NETPLAY_OP_STAMP, nullptr, 0x10); // stamp now 10 | 0x10 << 8
    Bytes own = record(0);
    Bytes theirs = packet(1, NETPLAY_KIND_INPUT, 0, {1}, 30);
    // Bytes 1 and 2 carry the sender's stamp, here frame 10 with check value 0x11. The host has
    // 0x10 for the same frame, so the two machines have drifted apart.
    theirs[1] = 10;
    theirs[2] = 0x11; // another check value for the same frame
    peerSend(a, theirs);
    settle(2);
    // The client's record is already waiting, so the own one completes the tick, and with it the
    // two stamps are compared.
    op(NETPLAY_OP_SEND_INPUT, own.data(), 30);
    settle(3);
    EXPECT_EQ(op(NETPLAY_OP_ERRORS), (int)NETPLAY_ERR_DESYNC);
    // Looks through all events, since others may have been told before this one.
    bool told = false;
    for (const Event &e : events)
        told = told || e.event == NETPLAY_EVENT_DESYNC;
    EXPECT_TRUE(told);
}

// A peer that stalls (nothing gets through, the link's window fills) holds
// the clock for the own records that wait to go out as well: they stay far
// fewer than the 26 stamp frames that would let the sync check compare
// different frames once the peer comes back.
TEST_F(Session, AStalledPeerHoldsTheClockForRecordsWaitingToGoOut)
{
    Peer *hostPeer = join(NETPLAY_INTERNET, 1);
    settle();
    // The rates are in thousandths, so 1000 drops every packet. It is set for both ends, so the
    // peer's acknowledgements are lost as well and the window cannot move on.
    const MEMLINK_faults cut{1000, 0, 0, 0, 1, 0, 0};
    MEMLINK_setfaults(hostPeer->pair, 0, &cut);
    MEMLINK_setfaults(hostPeer->pair, 1, &cut);
    // The step clock's part: a record on every tick the clock is not held.
    Bytes own = record(3);
    int sent = 0;
    // Runs for 1,200 ticks. A clock that is never held would queue up to 1,200 records, or run out
    // of elements; held in time, fewer than 100 are made.
    for (int t = 0; t < 1200; t++) {
        if (!op(NETPLAY_OP_HOLD_CLOCK) && op(NETPLAY_OP_SEND_INPUT, own.data(), 30))
            sent++;
        settle(1);
    }
    // The link has to be still up, or the low count could come from a session that had simply
    // ended.
    ASSERT_TRUE(op(NETPLAY_OP_IS_RUNNING)) << "the link is still up";
    EXPECT_GT(stats().outgoing, 0) << "records wait to go out";
    EXPECT_LT(sent, 100);
}

} // namespace

// ---- the name exchange ----

namespace names {

// A name block as a peer might send it.
Bytes block(uint32_t tag, uint32_t count, int entries, uint8_t fill)
{
    // A tag and a count, four bytes each, and then the entries, all filled with one letter. The
    // fill leaves no zero byte, so neither the names nor the id texts have an end of their own.
    // The count is written as given and need not match the entries.
    Bytes b(8 + (size_t)entries * NETPLAY_ENTRY_BYTES, fill);
    bytes::putLE32(b.data(), tag);
    bytes::putLE32(b.data() + 4, count);
    return b;
}

// Sends a block in parts as the host would, as machine 0 and with one tick between the parts.
void sendBlock(Peer *peer, const Bytes &b)
{
    auto emit = [](void *c, int phase, const uint8_t *data, int length) {
        Bytes p(5 + (size_t)length, 0);
        p[0] = (uint8_t)(NETPLAY_KIND_BROADCAST << 3 | phase << 6);
        p[3] = (uint8_t)length;
        std::memcpy(p.data() + 5, data, (size_t)length);
        peerSend(static_cast<Peer *>(c), p);
        TIMER_testAdvance(1);
    };
    INFOBLK_split(b.data(), (int)b.size(), emit, peer);
}

// The blocks of kind 7 the peer got, put together.
std::vector<Bytes> broadcasts(const Peer *p)
{
    // Puts the parts together with the same code that the session uses to receive. Each one is
    // filled up with zeros first, as its trailing zeros did not travel.
    std::vector<Bytes> out;
    InfoBlock *progress = nullptr;
    for (Bytes m : p->got) {
        if (((m[0] >> 3) & 7) != NETPLAY_KIND_BROADCAST)
            continue;
        m.resize(NETPLAY_TICK_BYTES, 0);
        if (InfoBlock *b = INFOBLK_receive(&progress, 0, 1, m[0] >> 6, m.data() + 5, m[3])) {
            out.emplace_back(b->data, b->data + b->total);
            INFOBLK_free(b);
        }
    }
    // A block whose end never came is still held here and would otherwise be lost.
    if (progress)
        INFOBLK_free(progress);
    return out;
}

} // namespace names

TEST_F(Session, HostListsItselfFirstAndTheJoinersAHundredTicksAfterTheyConnect)
{
    char16_t name[26] = u"Hostess";
    op(NETPLAY_OP_SET_NAME, name);
    op(NETPLAY_OP_SET_TYPE, nullptr, NETPLAY_LAN);
    ASSERT_EQ(op(NETPLAY_OP_CONNECT), 1);
    NETPLAY_setOriginator(s, 1);
    NETPLAY_setState(s, 3);
    // The wait of 0 makes the list due at once, so the first call below already sends it.
    NETPLAY_namesDueIn(s, 0); // as hosting does
    uint8_t list[NETPLAY_NAMES_TABLE_BYTES];
    int count = -1;
    ASSERT_EQ(NETPLAY_exchangeNamesOn(s, list, &count), 1) << "due at once after hosting";
    EXPECT_EQ(count, 1);
    EXPECT_EQ(list[0], 'H');
    // With the host alone in the game the other seven entries have to be cleared, not left as they
    // were in the caller's buffer.
    EXPECT_EQ(Bytes(list + NETPLAY_ENTRY_BYTES, list + sizeof list), Bytes(sizeof list - NETPLAY_ENTRY_BYTES, 0));
    EXPECT_EQ(NETPLAY_exchangeNamesOn(s, list, &count), 0) << "sent once";

    // A joiner comes in: its name (network encoding on the lobby's record)
    // goes out 100 ticks later, not before.
    nextPeer = newPeer(1);
    NetPlayerInfo player{};
    char16_t joinerName[26] = u"Joiner";
    TEXT_encodeNetString(joinerName, 25);
    std::memcpy(player.name, joinerName, sizeof joinerName);
    // The 20 characters fill the field and leave no room for an end. The list has to put one in,
    // at the cost of the last character: the X is missing in the check below.
    std::memcpy(player.idtext, "1234567890123456789X", 20); // no end of its own
    ASSERT_NE(NETPLAY_addMachine(s, nullptr, &player), nullptr);
    // NETPLAY_connectPending is not called in this test, yet the joiner is active after this call,
    // which also starts the 100 ticks.
    ASSERT_EQ(NETPLAY_exchangeNamesOn(s, list, &count), 0) << "the connect makes it due 100 ticks on";
    ASSERT_EQ(op(NETPLAY_OP_ACTIVE_COUNT), 1);
    // Stops two ticks short of the hundred, so that a list sent too early would show.
    settle(98);
    EXPECT_EQ(NETPLAY_exchangeNamesOn(s, list, &count), 0);
    settle(2);
    ASSERT_EQ(NETPLAY_exchangeNamesOn(s, list, &count), 1);
    EXPECT_EQ(count, 2);
    const uint8_t *second = list + NETPLAY_ENTRY_BYTES;
    EXPECT_EQ(second[0], 'J');
    EXPECT_EQ(second[2], 'o');
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(second + 50)), "1234567890123456789");
    settle();
    std::vector<Bytes> got = names::broadcasts(peers[0]);
    // The list of the host alone went out before this peer was there, so it sees just the one with
    // both names.
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].size(), (size_t)NETPLAY_NAMES_LAN_BYTES);
    EXPECT_EQ(bytes::getLE32(got[0].data()), NETPLAY_NAMES_TAG);
    EXPECT_EQ(bytes::getLE32(got[0].data() + 4), 2u);
    // After the tag and the count, eight bytes, come the same two entries of 70 bytes that the
    // host itself was given.
    EXPECT_EQ(Bytes(got[0].begin() + 8, got[0].begin() + 8 + 140), Bytes(list, list + 140));
}

TEST_F(Session, ClientTakesTheHostsListAndDistrustsItsCount)
{
    Peer *hostPeer = join(NETPLAY_INTERNET, 1);
    settle();
    struct Case {
        const char *what;
        Bytes block;
        int result, count;
    };
    Bytes half = names::block(NETPLAY_NAMES_TAG, 1, 1, 'd');
    // Eight bytes of header and 32 of an entry that needs 70. The block is accepted, but no whole
    // entry is in it and the count comes out as 0.
    half.resize(40);
    // The count reported is the smallest of three: what the block claims, the eight there is room
    // for, and the whole entries that really came. A claim of 5 with two entries gives 2. A block
    // with another tag is refused and the caller's count stays at -1.
    const Case cases[] = {
        {"peer mode, two entries", names::block(NETPLAY_NAMES_TAG, 2, 2, 'a'), 1, 2},
        {"a count past the eight entries", names::block(NETPLAY_NAMES_TAG, 0xFFFFFFFF, 8, 'b'), 1, 8},
        {"a count past the entries sent", names::block(NETPLAY_NAMES_TAG, 5, 2, 'c'), 1, 2},
        {"half an entry", half, 1, 0},
        {"another tag", names::block(0x656D616E, 2, 2, 'e'), 0, -1},
    };
    for (const Case &c : cases) {
        names::sendBlock(hostPeer, c.block);
        settle();
        uint8_t list[NETPLAY_NAMES_TABLE_BYTES];
        // Filled with a value that none of the blocks use, so a byte the exchange failed to write
        // cannot pass for a zero or a name.
        std::memset(list, 0xEE, sizeof list);
        int count = -1;
        ASSERT_EQ(NETPLAY_exchangeNamesOn(s, list, &count), c.result) << c.what;
        EXPECT_EQ(count, c.count) << c.what;
        if (c.result != 1)
            continue;
        for (int i = 0; i < NETPLAY_MACHINES; i++) {
            const uint8_t *e = list + i * NETPLAY_ENTRY_BYTES;
            if (i < c.count) {
                EXPECT_EQ(e[0], c.block[8]) << c.what;
                // The names came without an end, so the last character of the name field and the
                // last byte of the id text have to be set to zero here. Otherwise a reader would
                // run on into the next field or entry.
                EXPECT_EQ(e[48] | e[49], 0) << c.what << ": the name ends inside its field";
                EXPECT_EQ(e[69], 0) << c.what << ": the id text ends inside its field";
            } else {
                EXPECT_EQ(Bytes(e, e + NETPLAY_ENTRY_BYTES), Bytes(NETPLAY_ENTRY_BYTES, 0)) << c.what << " " << i;
            }
        }
    }
    uint8_t list[NETPLAY_NAMES_TABLE_BYTES];
    // The count may be left out by passing null. The refused block is gone too and does not come
    // up again.
    EXPECT_EQ(NETPLAY_exchangeNamesOn(s, list, nullptr), 0) << "nothing left";
}
