/*
 * Listens on a session's port and serves that session's TCP connections from one thread.
 * TCPIP_sessionopen starts the listener through TCPIP_open, and TCPIP_sessionclose stops it. Each
 * pass of serviceThread settles the accepted socket that waits, polls the listening socket and the
 * open records, and then calls the receive, flush and drop functions of pc/tcp.cpp. An accepted
 * socket passes through a single slot under the global lock: acceptOne fills it, and TCPIP_claim
 * or checkPending empties it.
 */
#include "pc/tcpip.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <new>

#include "cmn/bytes.h"
#include "cmn/mem.h"
#include "pc/dialup.h"
#include "pc/socket.h"
#include "pc/sys.h"
#include "pc/tcp.h"
#include "pc/thread.h"
#include "pc/timer.h"
#include "pc/udp.h"

namespace {

struct TcpListener {
    int port;
    // Its handle stays 0 until a thread was started, which is how TCPIP_close knows whether there
    // is one to wait for.
    THREAD_record thread;
    int fd;
    // The accepted socket waiting to be claimed (-1: none), its peer
    // address and its claim deadline; under the global lock.
    int pending;
    uint8_t pendingAddress[NET_ADDRESS];
    uint32_t deadline;
    NetSession *session;
    std::atomic<int> stop;
    // Set by the service thread itself; TCPIP_open waits for it before handing the listener out.
    std::atomic<int> running;
    // A function pointer kept as an integer, so that tcpSetword can change it while the service
    // thread reads it; 0 means no call.
    std::atomic<intptr_t> writeReady; // void (*)(NetSession *)
};

int starts = 0; // under the global lock
char localText[DIALUP_ADDRESSTEXT];

TcpListener *listenerOf(void *handle) { return static_cast<TcpListener *>(handle); }

void toProvider(uint8_t *address, const sockaddr_in &a)
{
    // The address arrives in network byte order and is passed on in host order.
    SOCKET_makeaddress(address, ntohl(a.sin_addr.s_addr), ntohs(a.sin_port));
}

void waitAWhile()
{
    if (SYS_ismainthread())
        POLL_run(0);
    THREAD_sleep(1);
}

// Step 1: the accepted socket waiting to be claimed is asked about, and
// closed when refused or when its time is up.
void checkPending(TcpListener *l)
{
    // Works on a copy, so that the global lock is not held while the session's callback runs.
    SYS_globallock(1);
    int fd = l->pending;
    uint8_t address[NET_ADDRESS];
    std::memcpy(address, l->pendingAddress, NET_ADDRESS);
    // The signed difference survives the tick counter's wrap: with deadline 10, tick 0xFFFFFFFA
    // gives -16 (in time) and tick 12 gives 2 (late).
    bool late = fd >= 0 && (int32_t)(TIMER_ticks() - l->deadline) > 0;
    SYS_globallock(0);
    if (fd < 0)
        return;
    NetSession *s = l->session;
    // Only an answer of 0 refuses. Without a session or callback the socket just waits for a claim
    // or its deadline, and a late one is closed without asking.
    bool refused = !late && s && s->eventcallback && s->eventcallback(s, address) == 0;
    if (!late && !refused)
        return;
    // The slot is filled by this thread alone, so if it still holds the same number, it is still
    // the same socket.
    SYS_globallock(1);
    // Claimed meanwhile: it is the record's now.
    if (l->pending == fd) {
        l->pending = -1;
        close(fd);
    }
    SYS_globallock(0);
}

// Step 4: a new connection is accepted.
bool acceptOne(TcpListener *l)
{
    sockaddr_in from{};
    socklen_t length = sizeof from;
    int fd = accept4(l->fd, reinterpret_cast<sockaddr *>(&from), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    // These errors pass or concern one connection only, so the listener goes on. Any other error
    // returns false and ends the service thread.
    if (fd < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED ||
               errno == EPROTO || errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM;
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    SYS_globallock(1);
    // The slot is empty here, because the listening socket is polled only while nothing is
    // pending.
    l->pending = fd;
    toProvider(l->pendingAddress, from);
    bytes::putLE16(l->pendingAddress, 0); // family 0: not yet a connection's
    // At a rate of 100 the deadline lies 400 ticks ahead.
    l->deadline = TIMER_ticks() + 4u * (uint32_t)TIMER_rate();
    SYS_globallock(0);
    return true;
}

void serviceThread(void *argument)
{
    auto *l = static_cast<TcpListener *>(argument);
    l->running = 1;
    pollfd fds[1 + TCPIP_CONNECTIONS];
    // Runs parallel to fds; the listening socket's place holds null.
    ConnRec *records[1 + TCPIP_CONNECTIONS];
    while (!l->stop.load()) {
        checkPending(l);
        int n = 0;
        SYS_globallock(1);
        const bool waiting = l->pending >= 0;
        SYS_globallock(0);
        // While a socket waits for its claim the listening socket is left out of the poll, so
        // further connections stay in the backlog.
        if (!waiting) {
            fds[n] = {l->fd, POLLIN, 0};
            records[n++] = nullptr;
        } else {
            THREAD_sleep(1);
        }
        // Index of the first record: 1 when the listening socket is polled, 0 while an accepted
        // one waits.
        const int first = n;
        CONN_lockopen(1);
        for (ConnRec *r = CONN_firstopen(); r && n < first + TCPIP_CONNECTIONS; r = r->link) {
            // The open list is shared with other protocols and sessions, so only this session's
            // TCP records with a socket are taken.
            if (!r->protocol || r->protocol->kind != CONN_KIND_TCP || r->device.net.session != l->session ||
                TCP_socket(r) < 0)
                continue;
            // After a refused frame its bytes are still readable and poll would return at once,
            // over and over; a hang-up is watched for even then.
            short events = TCP_refusedNow(r) ? POLLRDHUP : POLLIN | POLLRDHUP;
            // Asked for only when bytes wait: an idle socket is usually writable and would end
            // each poll immediately.
            if (TCP_pending(r) > 0)
                events |= POLLOUT;
            fds[n] = {TCP_socket(r), events, 0};
            records[n++] = r;
        }
        CONN_lockopen(0);
        // Happens only while an accepted socket waits and the session has no open connection.
        if (n == 0) {
            THREAD_sleep(TCPIP_WAITMS);
            continue;
        }
        // A timeout or an interrupted poll starts a new pass, which looks at stop and at the
        // waiting socket again.
        if (poll(fds, (nfds_t)n, TCPIP_WAITMS) <= 0)
            continue;
        if (first == 1 && (fds[0].revents & POLLIN) && !acceptOne(l))
            break;
        void (*ready)(NetSession *) = reinterpret_cast<void (*)(NetSession *)>(l->writeReady.load());
        // The records are served under the open list's lock: one closed
        // meanwhile has left the list (and may be gone).
        CONN_lockopen(1);
        for (int i = first; i < n; i++) {
            ConnRec *r = records[i];
            const short got = fds[i].revents;
            // The list test comes before the record is touched, since r may be stale. The
            // descriptor test catches a record that was reopened on another socket meanwhile.
            if (!got || !CONN_onopenlist(r) || TCP_socket(r) != fds[i].fd)
                continue;
            bool broken = (got & (POLLERR | POLLNVAL)) != 0;
            // A hang-up is read as well, so whole frames that arrived before the end are still
            // delivered before the drop.
            if (!broken && (got & (POLLIN | POLLHUP | POLLRDHUP)))
                broken = !TCP_receive(r);
            // The stream has ended: what is left of a frame never comes.
            if (got & (POLLHUP | POLLRDHUP))
                broken = true;
            if (!broken && (got & POLLOUT)) {
                int idle = 0;
                broken = !TCP_flush(r, &idle);
                // The session is told only when the last waiting byte has gone out; the call is
                // made with the open list locked.
                if (!broken && idle && ready)
                    ready(l->session);
            }
            if (broken)
                TCP_drop(r);
        }
        CONN_lockopen(0);
    }
    l->running = 0;
}

int tcpLocalport(void *handle) { return handle ? listenerOf(handle)->port : 0; }
int none(void *) { return 0; }
int noneText(void *, const char *) { return 0; }
int tcpParse(void *handle, const char *text, int port, uint8_t *address)
{
    // A port of 0 is replaced by the listener's own port, or stays 0 without a listener.
    return UDP_parseaddress(nullptr, text, port ? port : tcpLocalport(handle), address);
}
int tcpFormat(void *handle, const uint8_t *address, char *text, int *port)
{
    return UDP_formataddress(handle, address, text, port);
}
// Compares family, port and address together, so the same machine on another port is a different
// address.
int tcpSame(void *, const uint8_t *a, const uint8_t *b) { return a && b && std::memcmp(a, b, 16) == 0; }
int tcpLocaladdress(void *handle, uint8_t *address)
{
    if (!handle || !address)
        return 0;
    sockaddr_in a{};
    socklen_t length = sizeof a;
    if (getsockname(listenerOf(handle)->fd, reinterpret_cast<sockaddr *>(&a), &length) != 0)
        return 0;
    toProvider(address, a);
    return 1;
}
void tcpSetword(void *handle, intptr_t value)
{
    if (handle)
        listenerOf(handle)->writeReady = value;
}

int alwaysOne(NET_providerfunction, intptr_t, int, int) { return 1; }
int tcpOpenconn(NetSession *session, ConnRec *record, int maxpayload, int flags)
{
    return CONN_opentcp(session, record, maxpayload, flags);
}
int tcpMessagecallback(NetSession *, NET_messagecallback) { return 1; }

} // namespace

const NetProvider TCPIP_provider = {
    "TCP/IP",
    {0x7C, 0x21, 0x93, 0x4E, 0x0B, 0xD5, 0x4A, 0x62, 0x8F, 0x31, 0xA6, 0x5D, 0x19, 0xE0, 0x44, 0xB7},
    TCPIP_init,
    TCPIP_shutdown,
    TCPIP_open,
    TCPIP_close,
    tcpLocalport,
    noneText,
    none,
    noneText,
    none,
    tcpParse,
    tcpFormat,
    tcpSame,
    tcpLocaladdress,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    tcpSetword,
};

const NetSessionOps TCPIP_sessionops = {
    1,       alwaysOne, TCPIP_sessionopen, TCPIP_sessionclose, nullptr, nullptr, nullptr,
    nullptr, nullptr,   nullptr,           nullptr,            nullptr, nullptr, nullptr,
    tcpOpenconn, nullptr, nullptr,         tcpMessagecallback, nullptr,
};

int TCPIP_init()
{
    // Opened only to see whether the system offers TCP; without it the address text is not
    // computed, but the start is still counted.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
        close(fd);
        DIALUP_localaddress(localText);
    }
    SYS_globallock(1);
    starts++;
    SYS_globallock(0);
    return TCP_LARGEST;
}

void TCPIP_shutdown()
{
    SYS_globallock(1);
    if (starts > 0)
        starts--;
    SYS_globallock(0);
}

void *TCPIP_open(int port, NetSession *session, NET_arrival)
{
    if (port < 0 || port > 65535)
        return nullptr;
    void *memory = MEM_alloc("socket", (int)sizeof(TcpListener), 0);
    if (!memory)
        return nullptr;
    // The memory comes raw from MEM_alloc, so the object is constructed in place and destroyed by
    // hand in TCPIP_close.
    auto *l = new (memory) TcpListener{};
    // Set before anything can fail: TCPIP_close closes values of 0 and above, and a zeroed field
    // would name descriptor 0.
    l->fd = -1;
    l->pending = -1;
    l->session = session;
    bool ok = false;
    l->fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (l->fd >= 0) {
        int on = 1;
        // A restarted game binds its port despite old connections.
        setsockopt(l->fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = htons((uint16_t)port);
        any.sin_addr.s_addr = htonl(INADDR_ANY);
        sockaddr_in bound{};
        socklen_t length = sizeof bound;
        // The first failing step ends the chain. getsockname comes after bind because for port 0
        // the system has chosen the number only then.
        ok = bind(l->fd, reinterpret_cast<sockaddr *>(&any), sizeof any) == 0 &&
             getsockname(l->fd, reinterpret_cast<sockaddr *>(&bound), &length) == 0 &&
             listen(l->fd, TCPIP_BACKLOG) == 0;
        l->port = ntohs(bound.sin_port);
    }
    ok = ok && THREAD_createarg(serviceThread, l, 0, THREAD_HIGHEST, -1, &l->thread) != 0;
    if (ok) {
        // The second test ends the wait if the thread finishes before its running flag is seen.
        while (!l->running.load() && !THREAD_isdone(&l->thread))
            waitAWhile();
        ok = l->running.load() != 0;
    }
    if (!ok) {
        // TCPIP_close copes with a half-built listener: no thread, no socket, or both.
        TCPIP_close(l);
        return nullptr;
    }
    return l;
}

int TCPIP_close(void *handle)
{
    auto *l = listenerOf(handle);
    if (!l)
        return 0;
    // The thread uses the listener and its sockets until it ends, so it has to be done before they
    // are closed and freed.
    if (l->thread.handle) {
        l->stop = 1;
        while (!THREAD_isdone(&l->thread))
            waitAWhile();
    }
    // An accepted socket nobody claimed still belongs to the listener; a claimed one is its
    // record's.
    if (l->pending >= 0)
        close(l->pending);
    if (l->fd >= 0)
        close(l->fd);
    l->~TcpListener();
    MEM_free(l);
    return 1;
}

int TCPIP_claim(void *handle, uint8_t *address)
{
    auto *l = listenerOf(handle);
    if (!l)
        return -1;
    // Reading and emptying the slot under one lock gives the socket to a single claimer and keeps
    // checkPending from closing it afterwards.
    SYS_globallock(1);
    int fd = l->pending;
    if (fd >= 0) {
        if (address) {
            std::memcpy(address, l->pendingAddress, NET_ADDRESS);
            bytes::putLE16(address, 2); // an IPv4 address again
        }
        l->pending = -1;
    }
    SYS_globallock(0);
    return fd;
}

int TCPIP_sessionopen(NetSession *s, const uint8_t *sessionguid, const uint8_t *providerguid, int port,
                      const char16_t *name, const char *idtext)
{
    if (!providerguid || std::memcmp(providerguid, TCPIP_provider.guid, 16) != 0)
        return 0;
    CONN_init();
    if (!TCPIP_init())
        return 0;
    s->handle = TCPIP_open(port, s, nullptr);
    if (!s->handle) {
        // Takes back the start counted by TCPIP_init.
        TCPIP_shutdown();
        return 0;
    }
    tcpLocaladdress(s->handle, s->local.address);
    if (sessionguid)
        std::memcpy(s->guid, sessionguid, 16);
    if (name)
        for (int i = 0; i < 25 && name[i]; i++)
            s->local.name[i] = name[i];
    if (idtext) {
        // Cut to 19 characters; strncpy writes no terminator when the text is that long, so the
        // next line does.
        std::strncpy(s->local.idtext, idtext, 19);
        s->local.idtext[19] = 0;
    }
    // Stored last with release order: a thread that reads active with acquire order and sees 1
    // also sees the handle, address and names.
    __atomic_store_n(&s->active, 1, __ATOMIC_RELEASE);
    return TCP_LARGEST;
}

int TCPIP_sessionclose(NetSession *s)
{
    if (!s || !s->handle)
        return 1;
    // Returns after the service thread has ended, so it makes no more callbacks for this session
    // when the fields below are cleared.
    TCPIP_close(s->handle);
    __atomic_store_n(&s->active, 0, __ATOMIC_RELEASE);
    s->handle = nullptr;
    TCPIP_shutdown();
    return 1;
}

const uint8_t *NET_registertcp(const char *name)
{
    if (!DIALUP_haveaddress())
        return nullptr;
    return NET_register(&TCPIP_provider, &TCPIP_sessionops, name);
}
