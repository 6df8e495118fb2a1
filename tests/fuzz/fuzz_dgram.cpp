// Arbitrary datagrams from arbitrary senders into a network session over a
// provider of our own (no sockets): through the arrival hook with and
// without an open datagram connection, through the connection's read, and
// so through the gather's handling of every message kind, as a host and as
// a joined player.
// fuzz-runs: 20000
#include "cmn/net.h"
#include "cmn/netdgram.h"
#include "cmn/netgathr.h"
#include "pc/socket.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

namespace {

// A datagram waiting in the queue. The entry point makes one from each input record, the
// provider's receive hands it out and removes it, and discard drops it unread. The first byte is
// the kind and is never zero, because receive reports kind zero for nothing found.
struct Datagram {
    uint8_t from[NET_ADDRESS];
    std::vector<uint8_t> bytes; // kind and data, in a block of its exact size
};
std::deque<Datagram> queue;
uint32_t touched;

int same(void *, const uint8_t *a, const uint8_t *b) { return SOCKET_sameaddress(a, b); }
int received(void *) { return (int)queue.size(); }
int idle(void *) { return 1; }
// Sums every byte, so that a length longer than the caller's data is actually read.
int sendTo(void *, const uint8_t *, int, const void *data, int length)
{
    const auto *p = static_cast<const uint8_t *>(data);
    for (int i = 0; i < length; i++)
        touched += p[i];
    return length;
}
// On entry kind and address say what the caller waits for. The newest entry is taken first, and
// one is passed over only if it has the asked kind but another sender; other kinds come from
// anyone. A datagram of just a kind byte returns 0 like an empty queue, but with kind set.
int receive(void *, uint8_t *address, int *kind, void *buffer, int size)
{
    int asked = *kind;
    *kind = 0;
    for (auto it = queue.rbegin(); it != queue.rend(); ++it) {
        if (it->bytes[0] != asked || SOCKET_sameaddress(it->from, address)) {
            *kind = it->bytes[0];
            std::memcpy(address, it->from, NET_ADDRESS);
            int n = (int)it->bytes.size() - 1;
            if (n > size)
                n = size;
            // The bytes are copied out before the erase destroys them. For a reverse iterator,
            // next(it).base() is the forward iterator to the same element.
            std::vector<uint8_t> data(it->bytes.begin() + 1, it->bytes.begin() + 1 + n);
            queue.erase(std::next(it).base());
            if (n > 0)
                std::memcpy(buffer, data.data(), (size_t)n);
            return n;
        }
    }
    return 0;
}
// A null address matches all senders of that kind.
void discard(void *, const uint8_t *address, int kind)
{
    for (auto it = queue.begin(); it != queue.end();)
        it = it->bytes[0] == kind && (!address || SOCKET_sameaddress(it->from, address)) ? queue.erase(it) : it + 1;
}
int one(void *) { return 1; }
int oneText(void *, const char *) { return 1; }

const NetProvider provider = {"FAKE", {9},    nullptr, nullptr, nullptr, nullptr, nullptr, oneText, one,
                              oneText, one,  nullptr, nullptr, same,    nullptr, idle,    received, sendTo,
                              receive, discard, nullptr};

int handle;
int accepts(NetSession *, const NetPlayerInfo *p, int, int)
{
    touched += p->idtext[0] + (uint32_t)p->name[0];
    return touched & 1;
}
int events(NetSession *, const uint8_t *address) { return address[5] & 1; }
void messages(NetSession *, const void *data, int length)
{
    if (length > 0)
        touched += static_cast<const uint8_t *>(data)[length - 1];
}

// Ends because each datagram received leaves the queue. It also serves as the connection's
// callback when that is opened.
void readAll(ConnRec *record)
{
    uint8_t buffer[256];
    while (NETDGRAM_read(record, buffer, sizeof buffer) > 0)
        touched += buffer[0];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // Bits of the mode: 1 hosts, 2 sets a password, 4 opens the connection, 8 ticks after each
    // record, and the high four give the player limit less one. So 0x35 hosts up to 4 players
    // without a password, with the connection open.
    uint8_t mode = data[0];
    NetSession s{};
    s.ops = &NETGATHER_ops;
    s.provider = &provider;
    s.handle = &handle;
    s.active = 1;
    s.eventcallback = events;
    s.messagecallback = messages;
    SOCKET_makeaddress(s.serveraddress, 0x7F000001, 100);
    if (mode & 1) {
        NetGameInfo info{};
        info.maxplayers = 1 + (mode >> 4);
        NET_hostgame(&s, &info, (mode & 2) ? "secret" : nullptr, accepts);
    } else {
        // The joined player is set up by hand, with no join exchange.
        s.liveness = NETGATHER_LIVENESS;
    }
    ConnRec record{};
    record.device.net.session = &s;
    SOCKET_makeaddress(record.device.net.peer, 0x7F000001, 100);
    if (mode & 4)
        NETDGRAM_ops.open(&record, readAll);
    // Datagrams: a length byte, a sender byte, then the datagram.
    size_t at = 1;
    while (at + 2 <= size) {
        size_t length = data[at];
        uint8_t sender = data[at + 1];
        at += 2;
        if (length > size - at)
            length = size - at;
        if (length > 0) {
            Datagram d;
            // Sender 0x52 adds 2 to the base address and 1 to port 100, and its bit 0x10 selects
            // the direct read. With the low two and top two bits clear, the sender equals the
            // server and the peer.
            SOCKET_makeaddress(d.from, 0x7F000001 + (sender & 3), 100 + (sender >> 6));
            d.bytes.assign(data + at, data + at + length);
            if (d.bytes[0] != 0)
                queue.push_back(std::move(d));
            uint8_t from[NET_ADDRESS];
            SOCKET_makeaddress(from, 0x7F000001 + (sender & 3), 100 + (sender >> 6));
            // Keeps at most 8 waiting, dropping the oldest.
            if (queue.size() > 8)
                queue.pop_front();
            if (sender & 0x10)
                readAll(&record);
            else
                NETDGRAM_arrival(&s, from);
        }
        at += length;
        if (mode & 8)
            NETGATHER_tick();
    }
    NETDGRAM_close(&record);
    // The queue is global, so leftovers would otherwise reach the next input.
    queue.clear();
    NET_leavegame(&s);
    return 0;
}
