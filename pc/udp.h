// The UDP provider: datagram sockets (pc/socket.h) bound to a port on every
// local address, games found by a broadcast search, addresses written as
// host names or dotted IPv4 texts.
#pragma once

#include <cstdint>

#include "cmn/net.h"

extern const NetProvider UDP_provider;

// Starts the provider: the largest datagram (8192), and the local address
// text is computed.
int UDP_init();
void UDP_shutdown();
// A socket bound to any address and the port, with broadcasts allowed; NULL
// when the port is taken or no socket can be made.
void *UDP_open(int port, NetSession *session, NET_arrival hook);
// Broadcasts a search (kind 119): the text and its terminating zero.
int UDP_search(void *handle, const char *idtext);
// Fails for no text, an empty one or one ending in "."; a dotted address is
// taken as it is, anything else is looked up by name (the first IPv4
// address). A text ending in ":PORT" names its own port; otherwise the
// given port, or the handle's local port when that is 0.
int UDP_parseaddress(void *handle, const char *text, int port, uint8_t *address);
int UDP_formataddress(void *handle, const uint8_t *address, char *text, int *port);
// The local address text of the last init.
const char *UDP_localaddresstext();

// Name look-ups go through this function (tests and fuzzing put their own
// in; NULL restores the system's): 1 and the address in host byte order.
typedef int (*UDP_lookupfunction)(const char *name, uint32_t *ipv4);
void UDP_setlookup(UDP_lookupfunction function);
