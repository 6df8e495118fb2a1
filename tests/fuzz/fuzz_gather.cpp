// Gather messages of every kind, truncated and unterminated, straight into
// the gather's filter of a hosting session and of a joined player, over a
// provider of our own that only counts what would be sent.
#include "cmn/net.h"
#include "cmn/netgathr.h"
#include "pc/socket.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// Running sum of what the callbacks are given; adding the bytes forces them to be read.
uint32_t sent;
int same(void *, const uint8_t *a, const uint8_t *b) { return SOCKET_sameaddress(a, b); }
int sendTo(void *, const uint8_t *, int kind, const void *data, int length)
{
    const auto *p = static_cast<const uint8_t *>(data);
    sent += (uint32_t)kind;
    for (int i = 0; i < length; i++)
        sent += p[i];
    return length;
}
int none(void *) { return 0; }
// Kind zero with length zero tells the caller nothing is waiting, so messages enter only through
// the filter call.
int noneReceive(void *, uint8_t *, int *kind, void *, int)
{
    *kind = 0;
    return 0;
}
void noDiscard(void *, const uint8_t *, int) {}
int one(void *) { return 1; }
int oneText(void *, const char *) { return 1; }

const NetProvider provider = {"FAKE", {7},  nullptr, nullptr,     nullptr,   nullptr, nullptr,
                              oneText, one,  oneText, one,         nullptr,   nullptr, same,
                              nullptr, one,  none,    sendTo,      noneReceive, noDiscard, nullptr};
int handle;

// The answer follows the first characters of the name and id text plus the index, so the input can
// have players both accepted and refused.
int accepts(NetSession *, const NetPlayerInfo *p, int index, int)
{
    return (p->name[0] + p->idtext[0] + index) & 1;
}
int events(NetSession *, const uint8_t *address) { return address[7] & 1; }
void messages(NetSession *, const void *data, int length)
{
    if (length > 0)
        sent += static_cast<const uint8_t *>(data)[length - 1];
}

// Clears the session before filling it in, so nothing carries over from an earlier input. The
// server address matches a sender byte whose low three and top three bits are clear.
void setUp(NetSession *s)
{
    *s = NetSession{};
    s->ops = &NETGATHER_ops;
    s->provider = &provider;
    s->handle = &handle;
    s->active = 1;
    s->eventcallback = events;
    s->messagecallback = messages;
    SOCKET_makeaddress(s->serveraddress, 0x7F000001, 2048);
}

} // namespace

// Two sessions live through the whole input, one hosting and one joined, and each message goes to
// one of them. State built by earlier messages therefore meets later ones.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    NetSession hostSession, player;
    setUp(&hostSession);
    setUp(&player);
    NetGameInfo info{};
    // The low four bits give a limit of 0 to 15, zero included; bit 16 sets the password.
    info.maxplayers = data[0] & 15;
    NET_hostgame(&hostSession, &info, (data[0] & 16) ? "pass" : nullptr, accepts);
    player.liveness = NETGATHER_LIVENESS;
    // Messages: sender byte, kind byte, length byte, body.
    size_t at = 1;
    while (at + 3 <= size) {
        uint8_t sender = data[at];
        int kind = data[at + 1];
        size_t length = data[at + 2];
        at += 3;
        // A length beyond the input is cut to what remains, so the last message may be short.
        if (length > size - at)
            length = size - at;
        // The body has its own block of the stated length, so a read past the message leaves the
        // block instead of running into the next one.
        std::unique_ptr<uint8_t[]> body(new uint8_t[length ? length : 1]);
        if (length)
            std::memcpy(body.get(), data + at, length);
        at += length;
        uint8_t from[NET_ADDRESS];
        SOCKET_makeaddress(from, 0x7F000001 + (sender & 7), 2048 + (sender >> 5));
        int refused = 0;
        // Bit 8 of the sender picks the session. Sender 0x2A goes to the player, from base address
        // plus 2 and port 2049.
        NETGATHER_filter((sender & 8) ? &player : &hostSession, from, kind, body.get(), (int)length, &refused);
        if (sender == 0xFF)
            NETGATHER_tick();
    }
    NET_leavegame(&hostSession);
    NET_leavegame(&player);
    return 0;
}
