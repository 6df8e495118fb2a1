// netprobe: the datagram layer of network play, one machine at a time.
//   netprobe --register [--loopback]        is the UDP provider usable here?
//   netprobe --listen [--port P] [--wait-ms T]  waits for a game search
//   netprobe --search TEXT [--port P] [--times N]  broadcasts a game search
#include "cmn/config.h"
#include "cmn/net.h"
#include "pc/dialup.h"
#include "pc/socket.h"
#include "pc/thread.h"
#include "pc/timer.h"
#include "pc/udp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void usage(FILE *out)
{
    std::fputs("usage: netprobe --register [--loopback]\n"
               "       netprobe --listen [--port P] [--wait-ms T]\n"
               "       netprobe --search TEXT [--port P] [--times N]\n"
               "  --register   report whether the UDP provider registers on this machine\n"
               "               (it needs a network address outside 127/8 and 0/8)\n"
               "  --loopback   count a loopback address as usable (NET_LOOPBACK_ADDRESS)\n"
               "  --listen     open a datagram socket on the port and print the first game\n"
               "               search that arrives; exit 1 when none came within T ms (5000)\n"
               "  --search     broadcast a game search with the text N times (5), 100 ms apart\n"
               "  --port P     the UDP port (2048)\n",
               out);
}

// Polls the socket until a game search arrives or the time is used up. The result is 0 for a
// search heard, 1 for none and 2 when the port cannot be opened.
int listen(int port, int waitMs)
{
    NetSession tag{};
    DgramSocket *s = static_cast<DgramSocket *>(UDP_open(port, &tag, nullptr));
    if (!s) {
        std::fprintf(stderr, "netprobe: cannot open UDP port %d\n", port);
        return 2;
    }
    // The port is asked of the socket, not copied from the argument. The flush brings the line out
    // before the wait even when stdout is a pipe, so a script can tell when to start searching.
    std::printf("listening on port %d\n", SOCKET_localport(s));
    std::fflush(stdout);
    int result = 1;
    // Time is counted in polls of 5 ms and not read from a clock: 5000 ms allows 1001 polls, and 0
    // still allows one.
    for (int waited = 0; waited <= waitMs; waited += 5) {
        uint8_t from[SOCKET_ADDRESS];
        int kind = 0;
        char text[SOCKET_DATAGRAM];
        // One byte of the buffer is held back, so that the terminator fits even after a datagram
        // of full length.
        int n = SOCKET_receive(s, from, &kind, text, (int)sizeof text - 1);
        if (kind == NET_KIND_SEARCH) {
            text[n] = 0;
            char host[NET_ADDRESSTEXT];
            int p = 0;
            UDP_formataddress(nullptr, from, host, &p);
            std::printf("search from %s:%d \"%s\"\n", host, p, text);
            result = 0;
            break;
        }
        // Sleeps only when nothing was waiting. After a datagram of another kind the next poll
        // follows at once, so a queue of them is emptied without pauses.
        if (kind == 0)
            THREAD_sleep(5);
    }
    if (result)
        std::printf("no search heard\n");
    SOCKET_destroy(s);
    return result;
}

// Broadcasts carry no answer to wait for, so the same search is sent several times. The pause also
// follows the last one; five searches take about half a second before the socket is closed.
int search(const char *text, int port, int times)
{
    NetSession tag{};
    DgramSocket *s = static_cast<DgramSocket *>(UDP_open(port, &tag, nullptr));
    if (!s) {
        std::fprintf(stderr, "netprobe: cannot open UDP port %d\n", port);
        return 2;
    }
    for (int i = 0; i < times; i++) {
        UDP_search(s, text);
        THREAD_sleep(100);
    }
    std::printf("sent %d searches on port %d\n", times, port);
    SOCKET_destroy(s);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    std::string mode, text;
    int port = 2048, waitMs = 5000, times = 5;
    bool loopback = false;
    // Options may come in any order, and the last mode given wins. An option that needs a value
    // but stands last matches no branch and ends in the usage text.
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--register" || a == "--listen") {
            mode = a;
        } else if (a == "--search" && i + 1 < argc) {
            mode = a;
            text = argv[++i];
        } else if (a == "--loopback") {
            loopback = true;
        } else if (a == "--port" && i + 1 < argc) {
            port = std::atoi(argv[++i]);
        } else if (a == "--wait-ms" && i + 1 < argc) {
            waitMs = std::atoi(argv[++i]);
        } else if (a == "--times" && i + 1 < argc) {
            times = std::atoi(argv[++i]);
        } else {
            usage(stderr);
            return 2;
        }
    }
    if (mode.empty() || port < 0 || port > 65535) {
        usage(stderr);
        return 2;
    }
    if (mode == "--register") {
        // The configuration works inside this block, so it is static and outlives the calls that
        // read settings from it.
        static char configBlock[8192];
        CONFIG_init(64, configBlock, sizeof configBlock);
        // The loopback setting has to be made after CONFIG_init and before the address is looked
        // up and the provider registered, or it would come too late to count.
        if (loopback)
            CONFIG_setint("NET_LOOPBACK_ADDRESS", 1);
        char address[DIALUP_ADDRESSTEXT];
        // The address text is printed only when the lookup reports success, because the buffer
        // starts out unset.
        int found = DIALUP_localaddress(address);
        int have = DIALUP_haveaddress();
        const uint8_t *guid = NET_registerudp(nullptr);
        std::printf("local address %s\nhave address %d\nudp %s\n", found ? address : "(none)", have,
                    guid ? "registered" : "unusable");
        // Only the provider's registration decides the exit status; the two address lines help to
        // explain it.
        return guid ? 0 : 1;
    }
    if (mode == "--listen")
        return listen(port, waitMs);
    return search(text.c_str(), port, times);
}
