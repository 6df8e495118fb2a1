// Datagram sockets: one socket shared by a network session's gather
// messages and its datagram connections. Every datagram starts with a kind
// byte that tells them apart (cmn/net.h lists the kinds).
//
// A socket object has 8 receive and 8 send buffers and allocates nothing
// after it is made. A receive thread waits for datagrams (polling the socket
// 25 ms at a time, so that it sees its stop flag), puts each at the head of
// the received list and calls the arrival hook with the sender's address; a
// send thread sends the send queue oldest first. When all 8 receive buffers
// hold unread datagrams, the oldest is lost to the next arrival; when all 8
// send buffers are queued, SOCKET_send refuses.
//
// Addresses are the providers' 20-byte form (cmn/net.h): IPv4 family 2
// (little-endian), the port high byte first, the four address bytes, zeros.
//
// A fault injector (for tests and tools only) can drop, duplicate, reorder,
// delay, truncate or stall what a socket sends, from a seeded generator.
#pragma once

#include <cstdint>

struct DgramSocket;
struct NetSession;

enum {
    SOCKET_BUFFERS = 8,
    SOCKET_DATAGRAM = 282, // kind byte and data
    SOCKET_ADDRESS = 20,
};

// Called on the receive thread for every datagram queued.
typedef void (*SOCKET_arrival)(NetSession *session, const uint8_t *sender);

// Takes an unbound datagram socket (fd) of the address kind (0 IPv4), binds
// it to bindaddress (a sockaddr of addresslength bytes) and reads the bound
// address back. With a session the receive and send threads start; without
// one (a probe) none does. The object, or NULL (the socket is then closed).
DgramSocket *SOCKET_create(NetSession *session, SOCKET_arrival hook, int fd, int addresskind, int addresslength,
                           const void *bindaddress);
// Stops both threads, waits for them, closes the socket and frees the object.
int SOCKET_destroy(DgramSocket *object);

int SOCKET_localport(DgramSocket *object);
void SOCKET_localaddress(DgramSocket *object, uint8_t *address);
// 1 when the send queue is empty.
int SOCKET_sendidle(DgramSocket *object);
// Received datagrams waiting.
int SOCKET_received(DgramSocket *object);
// Queues kind and data (address NULL: broadcast on the local port). The
// length, or 0 when no send buffer is free or the datagram is too long.
int SOCKET_send(DgramSocket *object, const uint8_t *address, int kind, const void *data, int length);
// Takes the most recently received datagram that is either of another kind
// than *kind, or of that kind from *address (NULL: from anyone). Writes the
// sender's address (when address is given) and the kind, copies at most
// size data bytes and returns their count. None: *kind 0, result 0.
int SOCKET_receive(DgramSocket *object, uint8_t *address, int *kind, void *buffer, int size);
// Frees every received datagram of the kind (from the address, when given).
void SOCKET_discard(DgramSocket *object, const uint8_t *address, int kind);
void SOCKET_setword(DgramSocket *object, intptr_t value);
intptr_t SOCKET_word(DgramSocket *object);

// IPv4 addresses equal, and ports equal when both are non-zero.
int SOCKET_sameaddress(const uint8_t *a, const uint8_t *b);
// The provider form of an IPv4 address (host byte order) and port.
void SOCKET_makeaddress(uint8_t *address, uint32_t ipv4, int port);
uint32_t SOCKET_addressip(const uint8_t *address);
int SOCKET_addressport(const uint8_t *address);

// ---- fault injection (tools and tests) ----

// Thousandths of the datagrams sent.
struct SOCKET_faults {
    int drop;
    int duplicate;
    int reorder;  // sent after the next datagram
    int delay;
    int delayms;  // how long a delayed datagram waits (at least 1)
    int truncate; // loses a random part of its tail (the kind stays)
};
struct SOCKET_counts {
    uint32_t sent;
    uint32_t dropped;
    uint32_t duplicated;
    uint32_t reordered;
    uint32_t delayed;
    uint32_t truncated;
    uint32_t stalled;
    uint32_t received;
    uint32_t overwritten; // unread datagrams lost to newer ones
};
// NULL: no faults. seed picks the sequence.
void SOCKET_setfaults(DgramSocket *object, const SOCKET_faults *faults, uint32_t seed);
// The faults every socket created afterwards starts with (NULL: none); each
// socket's sequence is picked from seed and its local port.
void SOCKET_setdefaultfaults(const SOCKET_faults *faults, uint32_t seed);
// 1: nothing is sent (the datagrams are lost); 0: sent again.
void SOCKET_stall(DgramSocket *object, int on);
SOCKET_counts SOCKET_counters(DgramSocket *object);
// Test hook: 1 holds the send thread before it takes anything from the
// queue; 0 lets it go on.
void SOCKET_holdsend(DgramSocket *object, int on);
// Parses "drop=5,dup=2,reorder=2,delay=3,truncate=1" (percentages, and
// delayms=N); 1, or 0 for a text it does not understand.
int SOCKET_parsefaults(const char *text, SOCKET_faults *faults);
