/*
 * Provides a NetProvider table for IPv4 datagram sockets and the few steps the socket layer does
 * not do itself. UDP_open makes a descriptor that may broadcast and hands it with the wildcard
 * address to SOCKET_create; the DgramSocket from there is the handle that the thin wrappers cast
 * back and pass on to the SOCKET functions. UDP_parseaddress and UDP_formataddress convert between
 * text and the layer's address bytes, asking a replaceable look-up function for names. The look-up
 * function and the local address text are shared by all handles. NET_registerudp offers the table
 * only when the machine has an address.
 */
#include "pc/udp.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "cmn/netdgram.h"
#include "cmn/netgathr.h"
#include "pc/dialup.h"
#include "pc/socket.h"

namespace {

constexpr int LARGEST_DATAGRAM = 8192;

char localText[DIALUP_ADDRESSTEXT];

// The address is written in host byte order, and only on success.
int systemLookup(const char *name, uint32_t *ipv4)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0 || !found)
        return 0;
    int ok = 0;
    for (addrinfo *a = found; a && !ok; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
            *ipv4 = ntohl(reinterpret_cast<const sockaddr_in *>(a->ai_addr)->sin_addr.s_addr);
            ok = 1;
        }
    }
    // getaddrinfo allocates the list, so it is released whether or not an IPv4 entry turned up.
    freeaddrinfo(found);
    return ok;
}

// Stays non-null, because UDP_setlookup puts systemLookup in place of a null; UDP_parseaddress
// calls it without a check.
UDP_lookupfunction lookup = systemLookup;

DgramSocket *socketOf(void *handle) { return static_cast<DgramSocket *>(handle); }

int udpClose(void *handle) { return SOCKET_destroy(socketOf(handle)); }
int udpLocalport(void *handle) { return SOCKET_localport(socketOf(handle)); }
// Fills table slots for which UDP has no work, and reports success.
int nothing(void *) { return 1; }
int nothingText(void *, const char *) { return 1; }
int udpSame(void *, const uint8_t *a, const uint8_t *b) { return SOCKET_sameaddress(a, b); }
int udpLocaladdress(void *handle, uint8_t *address)
{
    SOCKET_localaddress(socketOf(handle), address);
    return handle != nullptr;
}
int udpSendidle(void *handle) { return SOCKET_sendidle(socketOf(handle)); }
int udpReceived(void *handle) { return SOCKET_received(socketOf(handle)); }
int udpSend(void *handle, const uint8_t *address, int kind, const void *data, int length)
{
    return SOCKET_send(socketOf(handle), address, kind, data, length);
}
int udpReceive(void *handle, uint8_t *address, int *kind, void *buffer, int size)
{
    return SOCKET_receive(socketOf(handle), address, kind, buffer, size);
}
void udpDiscard(void *handle, const uint8_t *address, int kind) { SOCKET_discard(socketOf(handle), address, kind); }
void udpSetword(void *handle, intptr_t value) { SOCKET_setword(socketOf(handle), value); }

// A port text of 1..65535.
bool parsePort(const char *text, int *port)
{
    if (!*text)
        return false;
    long v = 0;
    for (const char *p = text; *p; p++) {
        if (*p < '0' || *p > '9')
            return false;
        v = v * 10 + (*p - '0');
        // Checked at each digit, so v stays at or below 655359 and cannot overflow however long
        // the text is.
        if (v > 65535)
            return false;
    }
    // A written port of 0 is refused, since 0 means "use the handle's port" in UDP_parseaddress.
    if (v == 0)
        return false;
    *port = (int)v;
    return true;
}

} // namespace

// The entries are matched to the fields by position. Several share a signature, so two swapped
// ones would still compile.
const NetProvider UDP_provider = {
    "UDP",
    {0x5B, 0x1E, 0x6A, 0x20, 0x3C, 0x41, 0x4D, 0x1B, 0x9A, 0x73, 0x0E, 0x55, 0xC2, 0x18, 0x77, 0x04},
    UDP_init,
    UDP_shutdown,
    UDP_open,
    udpClose,
    udpLocalport,
    nothingText,
    nothing,
    UDP_search,
    nothing,
    UDP_parseaddress,
    UDP_formataddress,
    udpSame,
    udpLocaladdress,
    udpSendidle,
    udpReceived,
    udpSend,
    udpReceive,
    udpDiscard,
    udpSetword,
};

int UDP_init()
{
    DIALUP_localaddress(localText);
    return LARGEST_DATAGRAM;
}

void UDP_shutdown() {}

const char *UDP_localaddresstext() { return localText; }

void *UDP_open(int port, NetSession *session, NET_arrival hook)
{
    if (port < 0 || port > 65535)
        return nullptr;
    // SOCK_CLOEXEC keeps the descriptor from being inherited by programs started with exec.
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    int on = 1;
    // No SO_REUSEADDR: a second game on the same port fails to bind rather
    // than silently sharing the first one's datagrams.
    if (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        close(fd);
        return nullptr;
    }
    sockaddr_in any{};
    any.sin_family = AF_INET;
    // Port 0 passes the check above; binding to it makes the system pick a free port.
    any.sin_port = htons((uint16_t)port);
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    return SOCKET_create(session, hook, fd, 0, (int)sizeof any, &any);
}

int UDP_search(void *handle, const char *idtext)
{
    if (!idtext)
        return 0;
    // Longer text is cut, so that the terminating zero still fits into the buffer.
    int n = (int)strnlen(idtext, SOCKET_DATAGRAM - 2);
    char text[SOCKET_DATAGRAM];
    std::memcpy(text, idtext, (size_t)n);
    text[n] = 0;
    return SOCKET_send(socketOf(handle), nullptr, NET_KIND_SEARCH, text, n + 1) > 0;
}

int UDP_parseaddress(void *handle, const char *text, int port, uint8_t *address)
{
    if (!text || !address || !*text)
        return 0;
    // Text that does not fit with its zero is refused, not cut, as a shortened name could be
    // another host.
    size_t n = strnlen(text, NET_ADDRESSTEXT);
    if (n >= NET_ADDRESSTEXT)
        return 0;
    char host[NET_ADDRESSTEXT];
    std::memcpy(host, text, n + 1);
    // "host:6000" leaves "host" with n = 4 and port 6000, which overrides the port passed in.
    if (char *colon = std::strrchr(host, ':')) {
        if (!parsePort(colon + 1, &port))
            return 0;
        *colon = 0;
        n = (size_t)(colon - host);
    }
    // Tested after the port is cut off, so ":6000" and "host.:6000" fail too.
    if (n == 0 || host[n - 1] == '.')
        return 0;
    in_addr a{};
    uint32_t ip = 0;
    if (inet_pton(AF_INET, host, &a) == 1)
        ip = ntohl(a.s_addr);
    else if (!lookup(host, &ip))
        return 0;
    // The handle is used only here, when neither the text nor the caller named a port.
    if (port == 0)
        port = SOCKET_localport(socketOf(handle));
    SOCKET_makeaddress(address, ip, port);
    return 1;
}

// The text buffer must hold NET_ADDRESSTEXT bytes; port may be null.
int UDP_formataddress(void *, const uint8_t *address, char *text, int *port)
{
    if (!address || !text)
        return 0;
    in_addr a{};
    a.s_addr = htonl(SOCKET_addressip(address));
    if (!inet_ntop(AF_INET, &a, text, NET_ADDRESSTEXT))
        return 0;
    if (port)
        *port = SOCKET_addressport(address);
    return 1;
}

void UDP_setlookup(UDP_lookupfunction function) { lookup = function ? function : systemLookup; }

const uint8_t *NET_registerudp(const char *name)
{
    if (!DIALUP_haveaddress())
        return nullptr;
    return NET_register(&UDP_provider, &NETGATHER_ops, name);
}
