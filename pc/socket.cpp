/*
 * Moves datagrams between a session's callers and an IPv4 socket, using fixed buffers that
 * circulate between lists. SOCKET_send fills a buffer from freeSend and queues it; the send thread
 * passes it through transmit, where the configured faults may drop, shorten, copy or hold it, and
 * then gives it back. The receive thread fills buffers from freeReceive and puts them on received,
 * where SOCKET_receive and SOCKET_discard take them out again. A buffer off the lists belongs to
 * the thread that took it. faultLock guards the fault settings, the random state and the counters.
 */
#include "pc/socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string_view>

#include "cmn/bytes.h"
#include "cmn/list.h"
#include "cmn/mem.h"
#include "pc/sys.h"
#include "pc/thread.h"

namespace {

constexpr int RECEIVE_WAIT_MS = 25;
constexpr int HELD = 16;           // datagrams the injector holds back at once
constexpr int REORDER_WAIT_MS = 5; // a reordered datagram's longest wait for a successor

// The link chains a buffer into one list at a time. data begins with the kind byte and length
// counts it, so a payload of 100 bytes has length 101.
struct DgramBuffer {
    DgramBuffer *link;
    uint8_t address[SOCKET_ADDRESS];
    int32_t broadcast;
    uint8_t data[SOCKET_DATAGRAM];
    int32_t length;
};

// A datagram the injector holds back: copied, so that its buffer is free.
struct Held {
    bool used;
    bool afterNext; // reordered: goes out after the next datagram
    int64_t due;    // steady clock, milliseconds
    uint8_t address[SOCKET_ADDRESS];
    bool broadcast;
    uint8_t data[SOCKET_DATAGRAM];
    int length;
};

// The steady clock does not jump when the system time is set, so due times computed from it stay
// valid.
int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

struct DgramSocket {
    NetSession *session;
    int fd;
    int addresskind;
    uint8_t localaddress[SOCKET_ADDRESS];
    // Host byte order, read back after the bind; sendNow also uses it as the destination port of
    // broadcasts.
    int localport;
    std::atomic<intptr_t> userword;
    SOCKET_arrival hook;
    std::atomic<int> running;
    // Each thread sets its flag on entry and clears it on exit; SOCKET_create waits for both flags
    // before it hands out the object.
    std::atomic<int> receiveRunning;
    std::atomic<int> sendRunning;
    std::atomic<int> holdSend;
    THREAD_handle wake;
    THREAD_record receiveThread;
    THREAD_record sendThread;
    // New entries are pushed at the head of received and sendQueue, so the tail is the oldest in
    // both.
    LIST_header freeReceive;
    LIST_header received;
    LIST_header freeSend;
    LIST_header sendQueue;
    DgramBuffer receiveBuffers[SOCKET_BUFFERS];
    DgramBuffer sendBuffers[SOCKET_BUFFERS];
    // The injector: changed under faultLock (the send thread reads it there).
    LIST_header faultLock; // its lock only
    SOCKET_faults faults;
    uint32_t random;
    std::atomic<int> stalled;
    SOCKET_counts counts;
    // Used by the send thread alone, which is why transmit and releaseDue may touch it outside
    // faultLock.
    Held held[HELD];
};

namespace {

// One xorshift step. A nonzero state never becomes zero, but a zero state would stay zero forever,
// so whoever sets random must keep it nonzero. Call it with faultLock held.
uint32_t nextRandom(DgramSocket *o)
{
    uint32_t x = o->random;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    o->random = x;
    return x;
}

// With perMille 50, remainders 0 to 49 of 1000 hit. A rate of 0 draws no number, so switching one
// fault on shifts the sequence the others see.
bool chance(DgramSocket *o, int perMille) { return perMille > 0 && (int)(nextRandom(o) % 1000) < perMille; }

void toProvider(uint8_t *address, const sockaddr_in &sa)
{
    std::memset(address, 0, SOCKET_ADDRESS);
    bytes::putLE16(address, (uint16_t)sa.sin_family);
    bytes::putBE16(address + 2, ntohs(sa.sin_port));
    bytes::putBE32(address + 4, ntohl(sa.sin_addr.s_addr));
}

// The stored family is not looked at: the result is IPv4 whatever the first two bytes hold.
sockaddr_in fromProvider(const uint8_t *address)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(bytes::getBE16(address + 2));
    sa.sin_addr.s_addr = htonl(bytes::getBE32(address + 4));
    return sa;
}

void sendNow(DgramSocket *o, const uint8_t *address, bool broadcast, const uint8_t *data, int length)
{
    sockaddr_in to = broadcast ? sockaddr_in{} : fromProvider(address);
    if (broadcast) {
        to.sin_family = AF_INET;
        to.sin_port = htons((uint16_t)o->localport);
        to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    }
    SYS_globallock(1);
    ssize_t r = sendto(o->fd, data, (size_t)length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    SYS_globallock(0);
    (void)r; // a datagram that cannot go is lost, as on the wire
}

// When every slot is taken the result is null, and transmit then sends the datagram at once
// instead of holding it.
Held *freeHeld(DgramSocket *o)
{
    for (Held &h : o->held)
        if (!h.used)
            return &h;
    return nullptr;
}

void holdBack(Held *h, const DgramBuffer *b, bool afterNext, int64_t due)
{
    h->used = true;
    h->afterNext = afterNext;
    h->due = due;
    std::memcpy(h->address, b->address, SOCKET_ADDRESS);
    h->broadcast = b->broadcast != 0;
    std::memcpy(h->data, b->data, (size_t)b->length);
    h->length = b->length;
}

// The slot is freed only after the send, because the data is sent straight out of it.
void sendHeld(DgramSocket *o, Held &h)
{
    sendNow(o, h.address, h.broadcast, h.data, h.length);
    h.used = false;
}

// One datagram through the injector.
void transmit(DgramSocket *o, DgramBuffer *b)
{
    // All random draws and counter changes for this datagram happen under the lock, so
    // SOCKET_setfaults cannot change rates or seed halfway. The sends come after the unlock, so a
    // slow sendto does not block SOCKET_counters.
    LIST_lock(&o->faultLock);
    o->counts.sent++;
    const SOCKET_faults f = o->faults;
    if (o->stalled.load()) {
        o->counts.stalled++;
        LIST_unlock(&o->faultLock);
        return;
    }
    if (chance(o, f.drop)) {
        o->counts.dropped++;
        LIST_unlock(&o->faultLock);
        return;
    }
    // Keeps at least the kind byte and loses at least one byte: for length 10 the new length is 1
    // plus 0 to 8. This comes before duplicating and holding, so every copy is cut alike.
    if (b->length > 1 && chance(o, f.truncate)) {
        o->counts.truncated++;
        b->length = 1 + (int)(nextRandom(o) % (uint32_t)(b->length - 1));
    }
    // Counts the copies to send now; a held one is subtracted below. Duplicated and delayed gives
    // one now and one later; delayed alone gives 0 now.
    int copies = 1;
    if (chance(o, f.duplicate)) {
        o->counts.duplicated++;
        copies = 2;
    }
    int64_t now = nowMs();
    Held *h = nullptr;
    // Reorder is tried first. If it misses or finds no free slot, delay gets its turn, so a
    // datagram is held for one reason at most.
    if (chance(o, f.reorder) && (h = freeHeld(o))) {
        o->counts.reordered++;
        holdBack(h, b, true, now + REORDER_WAIT_MS);
        copies--;
    } else if (chance(o, f.delay) && (h = freeHeld(o))) {
        o->counts.delayed++;
        holdBack(h, b, false, now + (f.delayms > 0 ? f.delayms : 1));
        copies--;
    }
    LIST_unlock(&o->faultLock);
    // With copies 0 nothing is sent, so datagrams waiting to be overtaken keep waiting for one
    // that really goes out, or for their due time. The check against h keeps a duplicated
    // datagram's own held copy from following it at once.
    for (int i = 0; i < copies; i++)
        sendNow(o, b->address, b->broadcast != 0, b->data, b->length);
    if (copies > 0) {
        // What was held to be overtaken goes out now, behind this one.
        for (Held &x : o->held)
            if (x.used && x.afterNext && &x != h)
                sendHeld(o, x);
    }
}

// Sends held datagrams that are due; the milliseconds to the next one (-1: none).
int releaseDue(DgramSocket *o)
{
    // The time is read once for the whole pass. With now 105 and held datagrams due at 100 and
    // 120, the first goes out and the result is 15.
    int64_t now = nowMs();
    int64_t next = -1;
    for (Held &h : o->held) {
        if (!h.used)
            continue;
        if (h.due <= now)
            sendHeld(o, h);
        else if (next < 0 || h.due - now < next)
            next = h.due - now;
    }
    return (int)next;
}

void sendThread(void *argument)
{
    auto *o = static_cast<DgramSocket *>(argument);
    o->sendRunning = 1;
    int wait = -1;
    while (o->running.load()) {
        // While sending is held the wait is only 1 ms, so holdSend is soon looked at again.
        // Otherwise it is the time to the next held datagram, or -1 when there is none.
        THREAD_waitmany(1, &o->wake, o->holdSend.load() ? 1 : wait);
        if (!o->running.load())
            break;
        // Empties the whole queue on each wake-up, since several sends may have been queued before
        // this thread ran. The buffer goes back to freeSend only after transmit, which has by then
        // sent or copied its contents.
        while (!o->holdSend.load()) {
            auto *b = static_cast<DgramBuffer *>(LIST_poptail(&o->sendQueue));
            if (!b)
                break;
            transmit(o, b);
            LIST_push(&o->freeSend, b);
        }
        wait = releaseDue(o);
    }
    o->sendRunning = 0;
}

void receiveThread(void *argument)
{
    auto *o = static_cast<DgramSocket *>(argument);
    o->receiveRunning = 1;
    while (o->running.load()) {
        pollfd p{o->fd, POLLIN, 0};
        int r = poll(&p, 1, RECEIVE_WAIT_MS);
        if (r <= 0 || !(p.revents & POLLIN))
            continue;
        auto *b = static_cast<DgramBuffer *>(LIST_pop(&o->freeReceive));
        if (!b) {
            b = static_cast<DgramBuffer *>(LIST_poptail(&o->received)); // the oldest is lost
            // Both lists can be empty while callers hold the buffers; the datagram then stays in
            // the system's socket queue for the next round.
            if (!b)
                continue;
            LIST_lock(&o->faultLock);
            o->counts.overwritten++;
            LIST_unlock(&o->faultLock);
        }
        sockaddr_in from{};
        socklen_t fromlength = sizeof from;
        ssize_t n = recvfrom(o->fd, b->data, SOCKET_DATAGRAM, MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&from),
                             &fromlength);
        // Kind 0 is refused because SOCKET_receive reports "nothing found" as kind 0. A rejected
        // datagram's buffer goes straight back to the free list.
        if (n <= 0 || b->data[0] == 0 || fromlength != sizeof from || from.sin_family != AF_INET) {
            LIST_push(&o->freeReceive, b);
            continue;
        }
        b->length = (int32_t)n;
        toProvider(b->address, from);
        LIST_lock(&o->faultLock);
        o->counts.received++;
        LIST_unlock(&o->faultLock);
        LIST_push(&o->received, b);
        if (o->hook)
            o->hook(o->session, b->address);
    }
    o->receiveRunning = 0;
}

// Releases the lists only; the buffers on them are arrays inside the object and go with it.
void freeLists(DgramSocket *o)
{
    LIST_free(&o->freeReceive);
    LIST_free(&o->received);
    LIST_free(&o->freeSend);
    LIST_free(&o->sendQueue);
    LIST_free(&o->faultLock);
}

// An address restricts only the asked kind. Asked for kind 5 from A, it accepts kind 5 from A and
// kind 3 from anyone, but not kind 5 from B.
bool matches(const DgramBuffer *b, const uint8_t *address, int kind)
{
    return b->data[0] != kind || !address || SOCKET_sameaddress(b->address, address);
}

} // namespace

namespace {
// The faults every socket created from now on starts with (a tool's
// injector); none by default.
std::mutex defaultFaultsMutex;
// Read and written under defaultFaultsMutex; sockets that already exist keep what they have.
SOCKET_faults defaultFaults;
uint32_t defaultFaultSeed;
bool defaultFaultsSet;
} // namespace

void SOCKET_setdefaultfaults(const SOCKET_faults *faults, uint32_t seed)
{
    std::lock_guard<std::mutex> guard(defaultFaultsMutex);
    defaultFaultsSet = faults != nullptr;
    defaultFaults = faults ? *faults : SOCKET_faults{};
    defaultFaultSeed = seed;
}

// Owns fd from the call on: each failure path closes it, so the caller must not use it after a
// null result.
DgramSocket *SOCKET_create(NetSession *session, SOCKET_arrival hook, int fd, int addresskind, int addresslength,
                           const void *bindaddress)
{
    if (fd < 0)
        return nullptr;
    void *memory = MEM_alloc("socket", (int)sizeof(DgramSocket), 0);
    if (!memory) {
        close(fd);
        return nullptr;
    }
    // The empty parentheses zero the whole object first, so faults are off, held slots are free,
    // and the thread handles and wake read as unset until they are filled in.
    auto *o = new (memory) DgramSocket();
    o->fd = fd;
    o->session = session;
    o->hook = hook;
    o->addresskind = addresskind;
    o->random = 1;
    bool ok = LIST_init(&o->freeReceive, nullptr, 0) && LIST_init(&o->received, nullptr, 0) &&
              LIST_init(&o->freeSend, nullptr, 0) && LIST_init(&o->sendQueue, nullptr, 0) &&
              LIST_init(&o->faultLock, nullptr, 0);
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    // Reading the address back yields the port the system chose when bindaddress asks for port 0.
    ok = ok && addresskind == 0 && addresslength == (int)sizeof(sockaddr_in) &&
         bind(fd, static_cast<const sockaddr *>(bindaddress), (socklen_t)addresslength) == 0 &&
         getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &length) == 0 && (int)length == addresslength;
    if (!ok) {
        close(fd);
        freeLists(o);
        MEM_free(o);
        return nullptr;
    }
    toProvider(o->localaddress, bound);
    o->localport = ntohs(bound.sin_port);
    {
        std::lock_guard<std::mutex> guard(defaultFaultsMutex);
        // Adding the port gives sockets of one process different but repeatable sequences: seed 7
        // on port 5000 uses 5007.
        if (defaultFaultsSet)
            SOCKET_setfaults(o, &defaultFaults, defaultFaultSeed + (uint32_t)o->localport);
    }
    for (DgramBuffer &b : o->receiveBuffers)
        LIST_append(&o->freeReceive, &b);
    for (DgramBuffer &b : o->sendBuffers)
        LIST_append(&o->freeSend, &b);
    // Without a session there is no wake event and no thread, so nothing would empty the send
    // queue; the checks of wake elsewhere cover this case.
    if (session) {
        o->wake = THREAD_newevent();
        // Must be set before the threads start, since their loops end as soon as they read 0.
        o->running = 1;
        bool started = o->wake && THREAD_createarg(receiveThread, o, 0, THREAD_HIGHEST, -1, &o->receiveThread) &&
                       THREAD_createarg(sendThread, o, 0, THREAD_HIGHEST, -1, &o->sendThread);
        if (!started) {
            // Copes with a half-started object: it waits only for threads that have a handle, and
            // closes fd too.
            SOCKET_destroy(o);
            return nullptr;
        }
        while (!o->receiveRunning.load() || !o->sendRunning.load()) {
            if (THREAD_isdone(&o->receiveThread) || THREAD_isdone(&o->sendThread))
                break;
            THREAD_sleep(1);
        }
    }
    return o;
}

int SOCKET_destroy(DgramSocket *o)
{
    if (!o)
        return 0;
    // The flag goes down before the event is set, so the woken send thread sees it and leaves.
    // Datagrams still queued then are not sent.
    o->running = 0;
    if (o->wake)
        THREAD_setevent(o->wake);
    if (o->receiveThread.handle)
        THREAD_wait(&o->receiveThread, 0);
    if (o->sendThread.handle)
        THREAD_wait(&o->sendThread, 0);
    if (o->wake)
        THREAD_closehandle(o->wake);
    // Closed only after both waits, because the threads use fd until they end. A failing close is
    // reported, but the object is still freed and the result is still 1.
    if (close(o->fd) != 0)
        std::fputs("Yag! bad socket?\n", stderr);
    freeLists(o);
    MEM_free(o);
    return 1;
}

int SOCKET_localport(DgramSocket *o) { return o ? o->localport : 0; }

void SOCKET_localaddress(DgramSocket *o, uint8_t *address)
{
    if (o && address)
        std::memcpy(address, o->localaddress, SOCKET_ADDRESS);
}

// Looks at the queue alone: a datagram the send thread has already taken, or one held by the
// injector, is not counted.
int SOCKET_sendidle(DgramSocket *o) { return o && LIST_count(&o->sendQueue) == 0; }

int SOCKET_received(DgramSocket *o) { return o ? LIST_count(&o->received) : 0; }

int SOCKET_send(DgramSocket *o, const uint8_t *address, int kind, const void *data, int length)
{
    // Room for the kind byte limits the payload to 281 bytes; kind must fit that byte and not be
    // 0.
    if (!o || length < 0 || length > SOCKET_DATAGRAM - 1 || (length > 0 && !data) || kind <= 0 || kind > 255)
        return 0;
    auto *b = static_cast<DgramBuffer *>(LIST_pop(&o->freeSend));
    if (!b)
        return 0;
    b->data[0] = (uint8_t)kind;
    if (length > 0)
        std::memcpy(b->data + 1, data, (size_t)length);
    b->length = length + 1;
    b->broadcast = address == nullptr;
    if (address)
        std::memcpy(b->address, address, SOCKET_ADDRESS);
    else
        std::memset(b->address, 0, SOCKET_ADDRESS);
    // Queued before the event is set, so the woken thread finds it.
    LIST_push(&o->sendQueue, b);
    if (o->wake)
        THREAD_setevent(o->wake);
    return length;
}

int SOCKET_receive(DgramSocket *o, uint8_t *address, int *kind, void *buffer, int size)
{
    // kind and address are both filter and result, so the asked kind is saved before it is
    // cleared, and address is overwritten only after the search.
    int asked = kind ? *kind : 0;
    if (kind)
        *kind = 0;
    if (!o)
        return 0;
    DgramBuffer *found = nullptr;
    LIST_lock(&o->received);
    for (auto *b = static_cast<DgramBuffer *>(o->received.head); b; b = b->link) {
        if (matches(b, address, asked)) {
            found = b;
            break;
        }
    }
    // Once unlinked under the lock the buffer is on no list, so the receive thread cannot reuse it
    // while it is copied below.
    if (found)
        LIST_removeunlocked(&o->received, found);
    LIST_unlock(&o->received);
    if (!found)
        return 0;
    if (address)
        std::memcpy(address, found->address, SOCKET_ADDRESS);
    if (kind)
        *kind = found->data[0];
    // The kind byte is not part of the count. With 100 payload bytes and size 64, 64 are copied
    // and the other 36 are lost.
    int n = found->length - 1;
    if (n > size)
        n = size;
    if (n < 0)
        n = 0;
    if (n > 0 && buffer)
        std::memcpy(buffer, found->data + 1, (size_t)n);
    LIST_push(&o->freeReceive, found);
    // Without a buffer the datagram is still consumed, and its kind and sender are still reported.
    return buffer ? n : 0;
}

void SOCKET_discard(DgramSocket *o, const uint8_t *address, int kind)
{
    if (!o)
        return;
    LIST_lock(&o->received);
    auto *b = static_cast<DgramBuffer *>(o->received.head);
    while (b) {
        // Saved first, because pushing the buffer onto the free list overwrites its link.
        DgramBuffer *next = b->link;
        if (b->data[0] == kind && (!address || SOCKET_sameaddress(b->address, address))) {
            LIST_removeunlocked(&o->received, b);
            LIST_push(&o->freeReceive, b);
        }
        b = next;
    }
    LIST_unlock(&o->received);
}

void SOCKET_setword(DgramSocket *o, intptr_t value)
{
    if (o)
        o->userword = value;
}

intptr_t SOCKET_word(DgramSocket *o) { return o ? o->userword.load() : 0; }

int SOCKET_sameaddress(const uint8_t *a, const uint8_t *b)
{
    if (!a || !b || bytes::getBE32(a + 4) != bytes::getBE32(b + 4))
        return 0;
    int pa = bytes::getBE16(a + 2), pb = bytes::getBE16(b + 2);
    // Port 0 is a wildcard: the same host with ports 5000 and 0 matches, with 5000 and 5001 it
    // does not.
    return pa == 0 || pb == 0 || pa == pb;
}

void SOCKET_makeaddress(uint8_t *address, uint32_t ipv4, int port)
{
    std::memset(address, 0, SOCKET_ADDRESS);
    bytes::putLE16(address, AF_INET);
    bytes::putBE16(address + 2, (uint16_t)port);
    bytes::putBE32(address + 4, ipv4);
}

uint32_t SOCKET_addressip(const uint8_t *address) { return bytes::getBE32(address + 4); }

int SOCKET_addressport(const uint8_t *address) { return bytes::getBE16(address + 2); }

void SOCKET_setfaults(DgramSocket *o, const SOCKET_faults *faults, uint32_t seed)
{
    if (!o)
        return;
    LIST_lock(&o->faultLock);
    o->faults = faults ? *faults : SOCKET_faults{};
    // Spreads neighbouring seeds apart. The mapping is one to one in 32 bits, so exactly one seed
    // gives 0, which is replaced by 1 because the generator cannot leave 0.
    o->random = seed * 2654435761u + 0x9E3779B9u;
    if (!o->random)
        o->random = 1;
    LIST_unlock(&o->faultLock);
}

void SOCKET_stall(DgramSocket *o, int on)
{
    if (o)
        o->stalled = on ? 1 : 0;
}

SOCKET_counts SOCKET_counters(DgramSocket *o)
{
    SOCKET_counts c{};
    if (o) {
        // Copied under the lock, so the values belong to the same moment.
        LIST_lock(&o->faultLock);
        c = o->counts;
        LIST_unlock(&o->faultLock);
    }
    return c;
}

void SOCKET_holdsend(DgramSocket *o, int on)
{
    if (!o)
        return;
    o->holdSend = on ? 1 : 0;
    // Ends the send thread's wait early, so that the backlog goes out without delay.
    if (!on && o->wake)
        THREAD_setevent(o->wake);
}

int SOCKET_parsefaults(const char *text, SOCKET_faults *faults)
{
    if (!text || !faults)
        return 0;
    // Filled separately and copied out only at the end, so a refused text leaves the caller's
    // struct unchanged. An empty text is accepted and means no faults.
    SOCKET_faults f{};
    f.delayms = 20;
    const char *p = text;
    while (*p) {
        const char *eq = std::strchr(p, '=');
        if (!eq)
            return 0;
        std::string_view name(p, (size_t)(eq - p));
        char *end = nullptr;
        long v = std::strtol(eq + 1, &end, 10);
        if (end == eq + 1 || v < 0 || v > 100000 || (*end && *end != ','))
            return 0;
        // Percent to thousandths: 5 becomes 50, and anything above 100 counts as 100 percent.
        // delayms uses v itself, up to 100000.
        int perMille = (int)(v > 100 ? 1000 : v * 10);
        if (name == "drop")
            f.drop = perMille;
        else if (name == "dup")
            f.duplicate = perMille;
        else if (name == "reorder")
            f.reorder = perMille;
        else if (name == "delay")
            f.delay = perMille;
        else if (name == "truncate")
            f.truncate = perMille;
        else if (name == "delayms")
            f.delayms = (int)(v > 0 ? v : 1);
        else
            return 0;
        // Steps over the comma; a trailing one is accepted, since the loop then meets the end of
        // the text.
        p = *end ? end + 1 : end;
    }
    *faults = f;
    return 1;
}
