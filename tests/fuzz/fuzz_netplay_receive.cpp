// Arbitrary game packets of every kind and phase, from the machines of a
// running game, to a host (two clients) and to a client, between runs of the
// pump and the operations that take what arrived.
// fuzz-runs: 1000
#include "cmn/llpacket.h"
#include "cmn/memlink.h"
#include "netplay/netplay.h"
#include "pc/timer.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct Peer {
    ConnRec rec;
    MEMLINK_pair *pair;
    uint32_t index; // the client's index that this peer hands out as a host
};

Peer peers[3];
Peer *nextPeer;

int peerReceive(ConnRec *record, const void *data, int length)
{
    auto *peer = reinterpret_cast<Peer *>(record);
    const auto *b = static_cast<const uint8_t *>(data);
    // Acting as the client's host: the index it asks for.
    if (peer->index && length >= 6 && ((b[0] >> 3) & 7) == NETPLAY_KIND_CONTROL && b[5] == NETPLAY_CTRL_INDEX) {
        uint8_t reply[10] = {(uint8_t)(NETPLAY_KIND_CONTROL << 3), 0, 0, 7, 0, NETPLAY_CTRL_INDEX,
                             (uint8_t)peer->index};
        CONN_sendpacket(record, reply, sizeof reply);
    }
    return 1;
}

int openAgainstPeer(ConnRec *record, int maxpayload, int flags, NetSession *)
{
    Peer *peer = nextPeer;
    peer->rec = ConnRec{};
    peer->rec.receive = peerReceive;
    return MEMLINK_openboth(peer->pair, record, &peer->rec, &LLPACKET_ops, maxpayload, flags);
}

int yes(NetplaySession *) { return 1; }
void nothing(NetplaySession *) {}
int none(NetplaySession *, void *) { return 0; }
void noAddress(NetplaySession *, void *) {}
void noServers(NetplaySession *, const void *, int) {}
const NetplayLobbyOps lobby = {yes, nothing, yes, nothing, none, noAddress, noServers, openAgainstPeer};

NetplaySession *host;
NetplaySession *client;

NetplaySession *start(int originator, int clients)
{
    NetplaySession *s = NETPLAY_createSession();
    NETPLAY_setLobbyOps(s, &lobby);
    NETPLAY_serviceOn(s, NETPLAY_OP_START, nullptr, 0);
    NETPLAY_serviceOn(s, NETPLAY_OP_SET_TYPE, nullptr, NETPLAY_LAN);
    NETPLAY_serviceOn(s, NETPLAY_OP_CONNECT, nullptr, 0);
    NETPLAY_setOriginator(s, originator);
    if (originator)
        NETPLAY_setState(s, 3);
    static int used = 0;
    for (int i = 0; i < clients; i++) {
        nextPeer = &peers[used++];
        NETPLAY_addMachine(s, nullptr, nullptr);
        NETPLAY_connectPending(s);
    }
    return s;
}

void drain(NetplaySession *s, int capacity)
{
    static std::vector<uint8_t> buffer(600 * 1024);
    uint8_t tick[NETPLAY_TICK_BYTES];
    for (int i = 0; i < 64 && NETPLAY_serviceOn(s, NETPLAY_OP_READ_TICK, tick, 0); i++) {
    }
    while (int token = NETPLAY_serviceOn(s, NETPLAY_OP_PEEK_TOKEN, nullptr, 0))
        NETPLAY_serviceOn(s, NETPLAY_OP_TAKE_TOKEN, nullptr, token);
    // Blocks go into a buffer of exactly the given capacity.
    std::vector<uint8_t> exact((size_t)capacity);
    while (NETPLAY_serviceOn(s, NETPLAY_OP_TAKE_BROADCAST, exact.data(), capacity)) {
    }
    while (NETPLAY_serviceOn(s, NETPLAY_OP_TAKE_SHARED, buffer.data(), (int)buffer.size())) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!host) {
        TIMER_testMode(1);
        for (uint32_t i = 0; i < 3; i++) {
            peers[i].pair = MEMLINK_create(MEMLINK_PACKETS, i + 1);
            peers[i].index = i == 2 ? 2 : 0;
        }
        host = start(1, 2);
        client = start(0, 1);
        // A game that did not form would test nothing.
        if (!NETPLAY_connection(host, 1) || !NETPLAY_connection(host, 2) || !NETPLAY_connection(client, 0) ||
            NETPLAY_serviceOn(client, NETPLAY_OP_MACHINE, nullptr, 0) != 2)
            __builtin_trap();
    }
    size_t at = 0;
    int chunk = 0;
    while (at + 2 <= size) {
        int control = data[at];
        size_t length = data[at + 1];
        at += 2;
        if (length > size - at)
            length = size - at;
        NetplaySession *s = (control & 1) ? client : host;
        int index = (control & 1) ? 0 : 1 + ((control >> 1) & 1);
        if (ConnRec *conn = NETPLAY_connection(s, index)) {
            // An exact copy: the sanitizers see any read past the message.
            std::vector<uint8_t> msg(data + at, data + at + length);
            NETPLAY_receive(conn, msg.empty() ? nullptr : msg.data(), (int)length);
        }
        at += length;
        if (++chunk % 4 == 0 || (control & 0x80)) {
            TIMER_testAdvance(1);
            drain(host, 1 + (control >> 2) * 997);
            drain(client, 1 + (control >> 2) * 1499);
        }
    }
    TIMER_testAdvance(2);
    drain(host, INT32_C(512) * 1024);
    drain(client, INT32_C(512) * 1024);
    return 0;
}
