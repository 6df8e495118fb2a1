/*
 * Picks one IPv4 address of this machine from its interface list and writes it as text. The scan
 * fills three candidates in one pass, a ppp link, another interface and loopback, and takes the
 * first of these that was found. The test for a usable network works on that text: it turns away
 * loopback unless a config setting allows it, then tries to create a TCP socket. The dialling
 * calls return constants.
 */
#include "pc/dialup.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "cmn/config.h"

namespace {

bool reserved(uint32_t ip) { return (ip >> 24) == 127 || (ip >> 24) == 0; }

void dotted(uint32_t ip, char *buffer)
{
    in_addr a{};
    a.s_addr = htonl(ip);
    if (!inet_ntop(AF_INET, &a, buffer, DIALUP_ADDRESSTEXT))
        buffer[0] = 0;
}

} // namespace

int DIALUP_autodial(int) { return -1; }

int DIALUP_bindras() { return 0; }

void DIALUP_unbindras() {}

int DIALUP_localaddress(char *buffer)
{
    if (!buffer)
        return 0;
    buffer[0] = 0;
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return 0;
    // 0 means not found yet; no real candidate can be 0, since reserved() filters out 0.x.x.x.
    uint32_t dialup = 0, other = 0, loopback = 0;
    for (ifaddrs *i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP))
            continue;
        uint32_t ip = ntohl(reinterpret_cast<const sockaddr_in *>(i->ifa_addr)->sin_addr.s_addr);
        if (reserved(ip)) {
            if ((ip >> 24) == 127 && !loopback)
                loopback = ip;
            continue;
        }
        // The first ppp address wins; a second ppp link falls to the branch below and may become
        // other.
        if (!dialup && i->ifa_name && std::strncmp(i->ifa_name, "ppp", 3) == 0)
            dialup = ip;
        else if (!other)
            other = ip;
    }
    freeifaddrs(list);
    uint32_t chosen = dialup ? dialup : other ? other : loopback;
    if (!chosen)
        return 0;
    dotted(chosen, buffer);
    return buffer[0] != 0;
}

int DIALUP_haveaddress()
{
    char text[DIALUP_ADDRESSTEXT];
    if (!DIALUP_localaddress(text))
        return 0;
    bool loopbackAllowed = CONFIG_getint("NET_LOOPBACK_ADDRESS") != 0;
    if ((std::strncmp(text, "127.", 4) == 0 || std::strncmp(text, "0.", 2) == 0) && !loopbackAllowed)
        return 0;
    // The socket is a probe, never connected and closed at once.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    close(fd);
    return 1;
}
