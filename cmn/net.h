// Network sessions of the comm library: a provider and its session layer
// bound for the caller, and connections opened over them.
//
// A provider (the UDP datagram provider, pc/udp.h; IPX and TCP/IP register
// when the system has them) reaches other machines through a handle (a
// socket object). A session layer runs on top: the network gather
// (cmn/netgathr.h) for datagram providers, which hosts, finds and joins
// games. A NetSession binds one provider and its session layer for the
// caller; connections (ConnRec) are opened over a session with
// NET_openconn, and over a datagram provider their device is the datagram
// connection device (cmn/netdgram.h).
//
// Provider addresses are 20 bytes. IPv4: family 2 (16 bits, little-endian),
// the port (high byte first), the four address bytes, then zeros.
#pragma once

#include <cstdint>

#include "cmn/conn.h"

enum {
    NET_ADDRESS = 20,
    NET_ADDRESSTEXT = 64, // formatted addresses and the local address text
    NET_PROVIDERS = 16,
    NET_PAYLOAD = 250, // what the gather's sessions carry
};

// Datagram kinds (the first byte of every datagram).
enum {
    NET_KIND_KEEPALIVE = 42,   // '*'
    NET_KIND_USER = 60,        // '<'
    NET_KIND_DATA = 61,        // '=' connection data
    NET_KIND_REFUSED = 33,     // '!' connection refused
    NET_KIND_HELLO = 113,      // 'q' a connection before the peer is heard
    NET_KIND_JOIN = 106,       // 'j'
    NET_KIND_JOINANSWER = 97,  // 'a'
    NET_KIND_INFOREQUEST = 114, // 'r'
    NET_KIND_SEARCH = 119,     // 'w'
    NET_KIND_INFO = 100,       // 'd'
    NET_KIND_PLAYERREQUEST = 103, // 'g'
    NET_KIND_PLAYER = 112,     // 'p'
    NET_KIND_NOPLAYER = 63,    // '?'
    NET_KIND_BYE = 98,         // 'b'
    NET_KIND_KICKED = 75,      // 'K'
};

struct NetSession;
struct NetGameServer;

// A player as a network session reports him (92 bytes, sent as is): the
// provider's address form, the name (at most 25 UTF-16 characters in
// network encoding, zero-padded) and the id text (at most 19 characters).
struct NetPlayerInfo {
    uint8_t address[20];
    char16_t name[26];
    char idtext[20];
};
static_assert(sizeof(NetPlayerInfo) == 92);
enum { NET_PLAYERBYTES = 92, NET_GAMEINFOBYTES = 52 };

// A game's description (52 bytes): the name (32 bytes, read by callers as
// 16 UTF-16 characters), then values that travel with it and mean nothing
// to the library, and the maximum number of players (0: 32).
struct NetGameInfo {
    uint8_t name[32];
    uint8_t callerbytes[4];
    uint16_t value16[2];
    int32_t value32[2];
    int32_t maxplayers;
};
static_assert(sizeof(NetGameInfo) == 52);

// The wire forms, field by field (big-endian integers). The readers put a
// terminator inside every text field.
void NET_writeplayer(const NetPlayerInfo *player, uint8_t *out);
void NET_readplayer(const uint8_t *in, NetPlayerInfo *player);
void NET_writegameinfo(const NetGameInfo *info, uint8_t *out);
void NET_readgameinfo(const uint8_t *in, NetGameInfo *info);

// Called on the provider's receive thread for every datagram.
typedef void (*NET_arrival)(NetSession *session, const uint8_t *sender);

struct NetProvider {
    const char *name;
    uint8_t guid[16];
    int (*init)(); // the largest datagram, 0 on failure
    void (*shutdown)();
    void *(*open)(int port, NetSession *session, NET_arrival hook);
    int (*close)(void *handle);
    int (*localport)(void *handle);
    int (*advertise)(void *handle, const char *idtext);
    int (*stopadvertise)(void *handle);
    int (*search)(void *handle, const char *idtext);
    int (*stopsearch)(void *handle);
    // text into address; port 0 means the handle's local port.
    int (*parseaddress)(void *handle, const char *text, int port, uint8_t *address);
    // address into text (NET_ADDRESSTEXT characters) and *port.
    int (*formataddress)(void *handle, const uint8_t *address, char *text, int *port);
    int (*sameaddress)(void *handle, const uint8_t *a, const uint8_t *b);
    int (*localaddress)(void *handle, uint8_t *address);
    int (*sendidle)(void *handle);
    int (*received)(void *handle);
    // address NULL: broadcast. The length, or 0 when not taken.
    int (*send)(void *handle, const uint8_t *address, int kind, const void *data, int length);
    int (*receive)(void *handle, uint8_t *address, int *kind, void *buffer, int size);
    void (*discard)(void *handle, const uint8_t *address, int kind);
    void (*setword)(void *handle, intptr_t value);
};

// Callbacks of a session's caller.
typedef int (*NET_eventcallback)(NetSession *session, const uint8_t *address);
typedef void (*NET_messagecallback)(NetSession *session, const void *data, int length);
typedef int (*NET_gamecallback)(NetSession *session, const NetGameInfo *info, int players, const uint8_t *address);
typedef int (*NET_playercallback)(NetSession *session, const NetPlayerInfo *player, int index, int host);
typedef int (*NET_acceptcallback)(NetSession *session, const NetPlayerInfo *player, int index, int zero);
typedef int (*NET_providerfunction)(const uint8_t *guid, const char *name, int largest, int zero);

struct NetSessionOps {
    int32_t kind; // 0 network gather, 1 TCP session layer
    int (*providerfilter)(NET_providerfunction function, intptr_t a, int b, int c);
    int (*open)(NetSession *session, const uint8_t *sessionguid, const uint8_t *providerguid, int port,
                const char16_t *name, const char *idtext);
    int (*close)(NetSession *session);
    int (*findgames)(NetSession *session, NET_gamecallback callback, int ticks, int value);
    int (*joingame)(NetSession *session, const uint8_t *address, const char *password);
    int (*getgameinfo)(NetSession *session, const uint8_t *address, NetGameInfo *info);
    int (*hostgame)(NetSession *session, NetGameInfo *info, const char *password, NET_acceptcallback accept);
    int (*setgameinfo)(NetSession *session, const NetGameInfo *info);
    int (*endhost)(NetSession *session, int freeflag);
    int (*reopengame)(NetSession *session);
    int (*leavegame)(NetSession *session);
    int (*enumplayers)(NetSession *session, const uint8_t *address, NET_playercallback callback);
    int (*killplayer)(NetSession *session, const uint8_t *address);
    int (*openconn)(NetSession *session, ConnRec *record, int maxpayload, int flags);
    int (*reserved)(NetSession *session);
    // Acts on one received datagram; 1 for connection data (kind 61), and
    // *refused set for a refusal (kind 33).
    int (*filter)(NetSession *session, const uint8_t *sender, int kind, const void *body, int length, int *refused);
    int (*setmessagecallback)(NetSession *session, NET_messagecallback callback);
    int (*broadcast)(NetSession *session, const void *data, int length);
};

// A network session, owned and cleared by the caller.
struct NetSession {
    NetSession *link;
    intptr_t userword; // kept by NET_opensession
    const NetSessionOps *ops;
    const NetProvider *provider;
    void *handle;
    NET_eventcallback eventcallback;
    NET_messagecallback messagecallback;
    NetGameServer *server; // the hosted game, or none
    void *request;         // the gather request waiting for an answer, or none
    uint8_t serveraddress[20];
    NetPlayerInfo local;
    uint8_t guid[16];
    int32_t active;
    int32_t keepalive; // ticks (read and written under the gather's lock)
    int32_t liveness;  // ticks; non-zero while joined to a game
    int32_t openconns; // open datagram connections (the connection table's lock)
};

// ---- providers ----

// Registers a provider with its session layer (once); name replaces the
// provider's when given. The provider's GUID, or NULL when not usable.
const uint8_t *NET_register(const NetProvider *provider, const NetSessionOps *ops, const char *name);
// The UDP provider (pc/udp.h): registered when the machine has a usable
// network address. IPX: this system has no IPX stack (NULL).
const uint8_t *NET_registerudp(const char *name);
const uint8_t *NET_registeripx(const char *name);
const uint8_t *NET_registertcp(const char *name);
// For tests: forgets every registration (sessions must be closed).
void NET_unregisterall();

// For each registered provider: its layer's filter, or function(GUID, name,
// 250, 0) when c is at most 32; stops at the first 0. The last result.
int NET_enumproviders(NET_providerfunction function, intptr_t a, int b, int c);

// ---- sessions ----

// The session layer's open result (the largest payload), or 0 when no
// provider answered. A session already open is closed first.
int NET_opensession(NetSession *session, NET_eventcallback eventcallback, const uint8_t *sessionguid,
                    const uint8_t *providerguid, int port, const char16_t *name, const char *idtext);
// The session layer's close result; 0 for a session that is not open.
int NET_closesession(NetSession *session);
// 1 while the session is on the open list.
int NET_isopen(NetSession *session);

// Opens a connection over a network session: with a record, its connection
// state is cleared, the session stored and the zero intervals filled
// ((rate+59)/60 keep-alive and resend request, (rate+49)/50 retransmit)
// before the session layer opens it. The peer's address must be in the
// record's device part. 1 or 0; with a null record, the state size.
int NET_openconn(ConnRec *record, int maxpayload, int flags, NetSession *session);

// Session-layer calls (0 when the layer has no such operation).
int NET_findgames(NetSession *session, NET_gamecallback callback, int ticks, int value);
int NET_joingame(NetSession *session, const uint8_t *address, const char *password);
int NET_getgameinfo(NetSession *session, const uint8_t *address, NetGameInfo *info);
int NET_hostgame(NetSession *session, NetGameInfo *info, const char *password, NET_acceptcallback accept);
int NET_setgameinfo(NetSession *session, const NetGameInfo *info);
int NET_endhost(NetSession *session, int freeflag);
int NET_reopengame(NetSession *session);
// 1 for a session that is not open.
int NET_leavegame(NetSession *session);
int NET_enumplayers(NetSession *session, const uint8_t *address, NET_playercallback callback);
int NET_killplayer(NetSession *session, const uint8_t *address);
int NET_reserved(NetSession *session);
int NET_setmessagecallback(NetSession *session, NET_messagecallback callback);
int NET_broadcast(NetSession *session, const void *data, int length);

// Provider calls on the session's handle (0 when the provider has none).
int NET_localport(NetSession *session);
int NET_parseaddress(NetSession *session, const char *text, int port, uint8_t *address);
int NET_formataddress(NetSession *session, const uint8_t *address, char *text, int *port);
int NET_sameaddress(NetSession *session, const uint8_t *a, const uint8_t *b);
int NET_setprovideroption(NetSession *session, intptr_t value);
