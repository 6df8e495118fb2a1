// The network gather: the session layer of the datagram providers. One
// machine hosts a game under a game id text made from the session GUID;
// others find it with a search, read its description, join it (with an
// optional password), list its players and leave it. Membership is kept
// alive with keep-alive messages, and datagram connections are opened
// between members.
//
// Everything travels as datagrams whose first byte is a message kind
// (cmn/net.h); the integers of the bodies are big-endian. Requests that
// wait for an answer carry an id, are sent again every retry interval and
// are given up after two seconds of ticks.
//
// Threads: messages are handled on the provider's receive thread, the tick
// (keep-alives and liveness) on the secondary timer, the calls on the
// caller's thread; one lock guards the gather's state. Callbacks (accept,
// event, game, player, message) run with that lock held and must not call
// the gather.
#pragma once

#include <cstdint>

#include "cmn/net.h"

extern const NetSessionOps NETGATHER_ops;

enum {
    NETGATHER_LIVENESS = 450, // ticks a member stays without being heard
    NETGATHER_KEEPALIVE = 100,
    NETGATHER_IDTEXT = 48,
    NETGATHER_PASSWORD = 16,
};

// The hosted game.
struct NetGatherPlayer {
    NetPlayerInfo player; // with the address he was seen from
    int32_t liveness;
    int32_t slot;
};
struct NetGameServer {
    NetSession *session;
    int32_t closed; // not advertised
    char idtext[NETGATHER_IDTEXT];
    char password[NETGATHER_PASSWORD]; // empty: none
    NetGameInfo info;
    uint32_t mask; // slot i in use (i below maximum - 1)
    NET_acceptcallback accept;
    NetGatherPlayer players[1]; // maximum - 1 of them
};

// The game id text of a session GUID (16 bytes, the first three fields
// little-endian) into text (at least 48 characters).
void NETGATHER_idtext(const uint8_t *guid, char *text);

int NETGATHER_open(NetSession *session, const uint8_t *sessionguid, const uint8_t *providerguid, int port,
                   const char16_t *name, const char *idtext);
int NETGATHER_close(NetSession *session);
// Opens a connection to the peer in the record's device part: low byte of
// the flags 0 the unreliable layer, else bit 0x4000 the packet layer, else
// the link layer; the device is the datagram connection device.
int NETGATHER_openconn(NetSession *session, ConnRec *record, int maxpayload, int flags);
int NETGATHER_filter(NetSession *session, const uint8_t *sender, int kind, const void *body, int length,
                     int *refused);
// Once per tick of the secondary timer, for every gather session.
void NETGATHER_tick();
// Read under the gather's lock, for callers on other threads than the
// receive thread and the timer that change them: the session's liveness
// (non-zero while joined to a game or hosting one) and the slots in use of
// its hosted game (0 when it hosts none).
int NETGATHER_liveness(NetSession *session);
uint32_t NETGATHER_hostmask(NetSession *session);

// Ticks between resends of a request ((rate + 9) / 10 once a session opens;
// a value set before stays).
extern int32_t NETGATHER_retryinterval;
