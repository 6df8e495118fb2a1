// The TCP/IP provider: machines reached by address over TCP streams
// (pc/tcp.h). Its handle is a listener: a socket listening on the session's
// port and one service thread that accepts incoming connections, reads the
// frames of every open TCP connection of its session, finishes partial
// sends and drops broken connections. Its session layer hosts and finds no
// games: a connection is opened to an address, or in listen mode takes the
// next connection the listener accepted.
//
// An accepted connection waits, one at a time, until a listen-mode record
// claims it; meanwhile the session's event callback is asked about it on
// every pass (0 closes it), and one nobody claims within 4 seconds is
// closed. Further connections wait in the system's backlog.
#pragma once

#include <cstdint>

#include "cmn/net.h"

enum {
    TCPIP_CONNECTIONS = 64, // TCP connections one service thread serves
    TCPIP_BACKLOG = 5,
    TCPIP_WAITMS = 25,
};

extern const NetProvider TCPIP_provider;
extern const NetSessionOps TCPIP_sessionops;

// The largest payload (1024); the local address text is computed.
int TCPIP_init();
void TCPIP_shutdown();
// A listener on the port (0: one the system chooses) with its service
// thread running; NULL on failure.
void *TCPIP_open(int port, NetSession *session, NET_arrival hook);
int TCPIP_close(void *listener);
// Takes the accepted connection that waits to be claimed: its socket (and
// its peer address into address), or -1 when none waits.
int TCPIP_claim(void *listener, uint8_t *address);

// The session layer.
int TCPIP_sessionopen(NetSession *session, const uint8_t *sessionguid, const uint8_t *providerguid, int port,
                      const char16_t *name, const char *idtext);
int TCPIP_sessionclose(NetSession *session);
