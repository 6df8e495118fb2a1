// Several machines in one process play in lock-step over lossy in-memory
// links: a thread per machine, each with its own session, the real timer at
// its highest rate. Nothing here asserts a time; the runs are bounded by
// their tick counts (and give up, failing, if a machine is stuck).
#include "netplay/netplay.h"
#include "tests/netplay/lobbyops.h"

#include "cmn/config.h"
#include "cmn/llpacket.h"
#include "cmn/memlink.h"
#include "cmn/net.h"
#include "pc/socket.h"
#include "pc/tcp.h"
#include "pc/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// One end of a link, handed to the session as its lobby session.
struct LinkEnd {
    MEMLINK_pair *pair;
    int end;
};

// The session passes its lobby pointer through without looking inside, so a LinkEnd can travel in
// its place and is cast back here. A link end that cannot be attached gives 0, which means no
// connection.
int openEnd(ConnRec *record, int maxpayload, int flags, NetSession *lobby)
{
    auto *e = reinterpret_cast<LinkEnd *>(lobby);
    if (!MEMLINK_attach(e->pair, e->end, record))
        return 0;
    return CONN_open(record, &LLPACKET_ops, MEMLINK_ops(e->pair), maxpayload, flags);
}

const NetplayLobbyOps linkLobby = testlobby::with(openEnd);

// A rendezvous of the machine threads.
class Meeting {
public:
    explicit Meeting(int n) : n_(n) {}
    void meet()
    {
        // The last thread to arrive starts the next round and wakes the others. Each waits for the
        // round number it saw to change and not for the count, which is already back at 0. That
        // also covers false wake-ups and a thread that is slow to wake while others are in the
        // next round.
        std::unique_lock<std::mutex> lock(m_);
        int round = round_;
        if (++count_ == n_) {
            count_ = 0;
            round_++;
            cv_.notify_all();
            return;
        }
        cv_.wait(lock, [&] { return round_ != round; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    int n_, count_ = 0, round_ = 0;
};

// Any machine can work out what another one sent, so no record has to be passed around for
// checking. For machine 1 at tick 2 the first byte is 71 + 26 + 0 + 1 = 98. The sum is cut to a
// byte.
Bytes recordOf(int machine, int tick)
{
    Bytes r(NETPLAY_RECORD_BYTES);
    for (int i = 0; i < NETPLAY_RECORD_BYTES; i++)
        r[(size_t)i] = (uint8_t)(machine * 71 + tick * 13 + i * 5 + 1);
    return r;
}

// Lock-step: queue a record, keep at most 8 ahead of the ticks read, and
// hand every tick read to onTick(its number, the packet). Bounded: a machine
// that hears nothing for a long while gives up (stuck). The ticks read.
template <class Op, class OnTick>
int exchange(Op op, int machineIndex, int ticks, std::atomic<bool> &stuck, OnTick onTick)
{
    int sent = 0, read = 0, idle = 0;
    uint8_t tick[NETPLAY_TICK_BYTES];
    while (read < ticks && !stuck) {
        bool progress = false;
        if (sent < ticks && sent - read < 8) {
            Bytes r = recordOf(machineIndex, sent);
            // Only a record that was accepted counts as sent; a refused one is built again and
            // offered on the next pass, so none is skipped.
            if (op(NETPLAY_OP_SEND_INPUT, r.data(), (int)r.size())) {
                sent++;
                progress = true;
            }
        }
        if (op(NETPLAY_OP_READ_TICK, tick, 0) == NETPLAY_KIND_TICK) {
            onTick(read, tick);
            read++;
            progress = true;
        }
        if (!progress) {
            // Only unbroken silence counts, as any progress sets idle back to 0. With 200
            // microseconds a pass the limit is at least 120 seconds. The flag is shared, so one
            // machine giving up ends the loop of every other one too.
            if (++idle > 600000)
                stuck = true;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        } else {
            idle = 0;
        }
    }
    return read;
}

// What one machine's thread finds out. Each thread writes only its own entry and the main thread
// reads them after joining, so no lock is needed.
struct Machine {
    NetplaySession *session = nullptr;
    std::vector<LinkEnd *> ends; // the host: one per client; a client: its one
    uint64_t hash = 1469598103934665603ull;
    int ticks = 0;
    int badSlots = 0;
    int badLength = 0;
    int barrier = 0;
    int machineIndex = -1;
    Bytes bigBlock;
    int blockResult = 0;
};

struct Game {
    int type;
    int machines;
    int ticks;
    int bigBlock; // bytes the host broadcasts at the end (0: none)
    bool lossy;
};

void play(const Game &g)
{
    ASSERT_EQ(TIMER_init(1000), 1000);
    // 5% drop (or none), 2% duplication, 2% reordering.
    const MEMLINK_faults faults{g.lossy ? 50 : 0, 20, 20, 0, 1, 0, 0};
    std::vector<MEMLINK_pair *> pairs;
    // Sized once and never grown, because the sessions keep pointers into it. Each client uses two
    // neighbours, the host's end first: with three machines, client 1 has 0 and 1 and client 2 has
    // 2 and 3.
    std::vector<LinkEnd> ends((size_t)(2 * (g.machines - 1)));
    std::vector<Machine> m((size_t)g.machines);
    for (int c = 1; c < g.machines; c++) {
        // Each link has its own seed, 977 and 1954 for two clients, so the links do not lose the
        // same packets.
        MEMLINK_pair *pair = MEMLINK_create(MEMLINK_PACKETS, (uint32_t)(c * 977));
        MEMLINK_setfaults(pair, 0, &faults);
        MEMLINK_setfaults(pair, 1, &faults);
        pairs.push_back(pair);
        LinkEnd *hostEnd = &ends[(size_t)(2 * (c - 1))];
        LinkEnd *clientEnd = &ends[(size_t)(2 * (c - 1) + 1)];
        *hostEnd = {pair, 0};
        *clientEnd = {pair, 1};
        m[0].ends.push_back(hostEnd);
        m[(size_t)c].ends.push_back(clientEnd);
    }
    for (Machine &x : m) {
        x.session = NETPLAY_createSession();
        ASSERT_NE(x.session, nullptr);
        NETPLAY_setLobbyOps(x.session, &linkLobby);
    }
    Meeting meeting(g.machines);
    std::atomic<bool> stuck{false};
    auto run = [&](int i) {
        Machine &me = m[(size_t)i];
        NetplaySession *s = me.session;
        auto op = [s](int n, void *b = nullptr, int a = 0) { return NETPLAY_serviceOn(s, n, b, a); };
        op(NETPLAY_OP_START);
        op(NETPLAY_OP_SET_TYPE, nullptr, g.type);
        op(NETPLAY_OP_CONNECT);
        NETPLAY_setOriginator(s, i == 0);
        if (i == 0)
            NETPLAY_setState(s, 3);
        // The host adds its ends in the order of the clients, and the index check at the end
        // relies on it: client 1 must come out as machine 1.
        for (LinkEnd *e : me.ends)
            NETPLAY_addMachine(s, reinterpret_cast<NetSession *>(e), nullptr);
        // Nobody connects until every machine has added its ends. The second meeting makes sure
        // that no machine asks for its index or enters the barrier while another is still
        // connecting.
        meeting.meet();
        NETPLAY_connectPending(s);
        meeting.meet();
        me.machineIndex = op(NETPLAY_OP_MACHINE);
        me.barrier = op(NETPLAY_OP_BARRIER);
        me.ticks = exchange(op, me.machineIndex, g.ticks, stuck, [&](int t, const uint8_t *tick) {
            // In host mode a tick has room for eight records of 30 bytes and says 240; in peer
            // mode its length byte stays at one record, 30.
            int length = g.type == NETPLAY_LAN ? 240 : 30;
            me.badLength += tick[3] != length;
            for (int j = 0; j < g.machines; j++)
                me.badSlots += std::memcmp(tick + 5 + j * 30, recordOf(j, t).data(), 30) != 0;
            // The hash depends on the order of the bytes and starts after the five header bytes,
            // so it covers what the machines must agree on. Two machines that differ in a single
            // tick end up with different values.
            for (int b = 5; b < NETPLAY_TICK_BYTES; b++)
                me.hash = (me.hash ^ tick[b]) * 1099511628211ull;
        });
        // All ticks are read everywhere before the big block starts, so the two do not mix.
        meeting.meet();
        if (g.bigBlock) {
            if (i == 0) {
                Bytes block((size_t)g.bigBlock);
                // The pattern depends on the position, so a part that is lost, repeated or put in
                // the wrong place shows up.
                for (size_t k = 0; k < block.size(); k++)
                    block[k] = (uint8_t)(k * 2654435761u >> 13);
                me.bigBlock = block;
                me.blockResult = op(NETPLAY_OP_BROADCAST, block.data(), (int)block.size());
            } else {
                me.bigBlock.assign((size_t)g.bigBlock, 0);
                me.blockResult = op(NETPLAY_OP_WAIT_BROADCAST, me.bigBlock.data(), g.bigBlock);
            }
        }
        // No machine closes before all have finished; one that left early would cut off another
        // still waiting for its data.
        meeting.meet();
        op(NETPLAY_OP_CLOSE);
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < g.machines; i++)
        threads.emplace_back(run, i);
    for (std::thread &t : threads)
        t.join();
    // The sessions go before the links, because their connections still use them. All of this
    // comes before the checks, so a failed ASSERT leaves nothing running.
    for (Machine &x : m)
        NETPLAY_destroySession(x.session);
    for (MEMLINK_pair *p : pairs)
        MEMLINK_destroy(p);
    TIMER_shutdown();

    ASSERT_FALSE(stuck) << "a machine heard nothing for a long while";
    std::vector<int> indexes;
    for (int i = 0; i < g.machines; i++) {
        SCOPED_TRACE(testing::Message() << "machine " << i);
        indexes.push_back(m[(size_t)i].machineIndex);
        EXPECT_EQ(m[(size_t)i].barrier, 1);
        EXPECT_EQ(m[(size_t)i].ticks, g.ticks);
        EXPECT_EQ(m[(size_t)i].badSlots, 0);
        EXPECT_EQ(m[(size_t)i].badLength, 0);
        // The slots were already compared with the expected records. This also compares the rest
        // of the data area, the unused slots, between the machines.
        EXPECT_EQ(m[(size_t)i].hash, m[0].hash);
        if (g.bigBlock) {
            EXPECT_EQ(m[(size_t)i].blockResult, 1);
            EXPECT_TRUE(m[(size_t)i].bigBlock == m[0].bigBlock) << "the big block arrived intact";
        }
    }
    std::vector<int> expected;
    for (int i = 0; i < g.machines; i++)
        expected.push_back(i);
    EXPECT_EQ(indexes, expected);
}

TEST(NetGame, ThreeMachinesHostModeOverLossyLinks) { play({NETPLAY_LAN, 3, 3000, 0, true}); }

TEST(NetGame, TwoMachinesPeerModeOverLossyLinks) { play({NETPLAY_INTERNET, 2, 3000, 0, true}); }

// The largest block the game sends (a highlight file) to two clients.
TEST(NetGame, AHighlightFileArrivesIntact) { play({NETPLAY_LAN, 3, 50, 397645, false}); }

// ---- over TCP streams ----

// One machine's TCP/IP session, handed to its network session as the lobby
// session: the host's takes the next connection it accepted, the client's
// connects to the host's port.
struct TcpEnd {
    NetSession session; // first: the lobby session is the end
    uint8_t peer[NET_ADDRESS];
};

// The address goes into the record before the connection is opened, since that is where
// NET_openconn finds whom to connect to. The host's own stays all zero.
int openTcpEnd(ConnRec *record, int maxpayload, int flags, NetSession *lobby)
{
    auto *e = reinterpret_cast<TcpEnd *>(lobby);
    std::memcpy(record->device.net.peer, e->peer, NET_ADDRESS);
    return NET_openconn(record, maxpayload, flags, &e->session);
}

const NetplayLobbyOps tcpLobby = testlobby::with(openTcpEnd);

TEST(NetGame, TwoMachinesOverTcpStreams)
{
    ASSERT_EQ(TIMER_init(1000), 1000);
    static char configBlock[4096];
    CONFIG_init(32, configBlock, sizeof configBlock);
    // Both ends run on this machine, so the loopback address is all they need. It is set before
    // the sessions are opened and put back at the end.
    CONFIG_setint("NET_LOOPBACK_ADDRESS", 1);
    const uint8_t *guid = NET_registertcp(nullptr);
    ASSERT_NE(guid, nullptr);
    TcpEnd ends[2] = {};
    for (TcpEnd &e : ends)
        ASSERT_EQ(NET_opensession(&e.session, nullptr, nullptr, guid, 0, nullptr, nullptr), TCP_LARGEST);
    SOCKET_makeaddress(ends[1].peer, 0x7F000001, NET_localport(&ends[0].session));
    const int ticks = 1000;
    NetplaySession *sessions[2];
    std::vector<uint8_t> streams[2];
    int indexes[2] = {-1, -1};
    std::atomic<bool> stuck{false};
    Meeting meeting(2);
    for (NetplaySession *&s : sessions) {
        s = NETPLAY_createSession();
        ASSERT_NE(s, nullptr);
        NETPLAY_setLobbyOps(s, &tcpLobby);
    }
    auto run = [&](int i) {
        NetplaySession *s = sessions[i];
        auto op = [s](int n, void *b = nullptr, int a = 0) { return NETPLAY_serviceOn(s, n, b, a); };
        op(NETPLAY_OP_START);
        op(NETPLAY_OP_SET_TYPE, nullptr, NETPLAY_INTERNET);
        op(NETPLAY_OP_CONNECT);
        NETPLAY_setOriginator(s, i == 0);
        if (i == 0)
            NETPLAY_setState(s, 3);
        NETPLAY_addMachine(s, &ends[i].session, nullptr);
        meeting.meet();
        NETPLAY_connectPending(s);
        meeting.meet();
        indexes[i] = op(NETPLAY_OP_MACHINE);
        op(NETPLAY_OP_BARRIER);
        // Keeps two records of 30 bytes from each tick, one for each machine, and leaves the
        // header out.
        exchange(op, indexes[i], ticks, stuck, [&](int, const uint8_t *tick) {
            streams[i].insert(streams[i].end(), tick + 5, tick + 5 + 60);
        });
        meeting.meet();
        op(NETPLAY_OP_CLOSE);
    };
    std::thread host(run, 0), client(run, 1);
    host.join();
    client.join();
    // The network sessions go first, then the TCP sessions below them, then the registration and
    // the timer.
    for (NetplaySession *s : sessions)
        NETPLAY_destroySession(s);
    for (TcpEnd &e : ends)
        NET_closesession(&e.session);
    NET_unregisterall();
    CONFIG_setint("NET_LOOPBACK_ADDRESS", 0);
    TIMER_shutdown();

    ASSERT_FALSE(stuck) << "a machine heard nothing for a long while";
    EXPECT_EQ(indexes[0], 0);
    EXPECT_EQ(indexes[1], 1);
    // The length has to be right before the loop below, which would otherwise read past the end of
    // a shorter stream.
    ASSERT_EQ(streams[0].size(), (size_t)ticks * 60);
    EXPECT_TRUE(streams[0] == streams[1]) << "both machines read the same ticks";
    // Every tick holds both machines' records of that tick.
    for (int t = 0; t < ticks; t++)
        for (int m = 0; m < 2; m++)
            ASSERT_EQ(std::memcmp(streams[0].data() + t * 60 + m * 30, recordOf(m, t).data(), 30), 0) << t;
}

} // namespace
