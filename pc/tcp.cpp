/*
 * Carries packets over non-blocking TCP sockets, each packet framed by a two-byte length. A record
 * gets its state block from prepare, then a socket claimed from the listener, connected by
 * tryConnect or handed to TCP_attach, and goes on the open list last. TCP_send writes a frame at
 * once and leaves what the socket did not take to TCP_flush; no new frame is taken until that rest
 * is gone. TCP_receive only peeks until a frame is complete and consumes it after the layer above
 * has accepted it.
 */
#include "pc/tcp.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "cmn/abort.h"
#include "cmn/bytes.h"
#include "cmn/layer.h"
#include "cmn/mem.h"
#include "cmn/net.h"
#include "pc/sys.h"
#include "pc/tcpip.h"
#include "pc/thread.h"
#include "pc/timer.h"

namespace {

// The protocol's working block; the frame (length prefix and payload)
// follows it.
struct TcpState {
    uint8_t allocated;    // allocated here, freed at close
    uint8_t refused;      // the last frame offered was refused ...
    uint16_t refusedTick; // ... at this tick (low 16 bits)
    // Payload limit in both directions: TCP_send rejects more, and TCP_receive treats a longer
    // announced length as a broken stream.
    uint16_t largest;
    uint16_t pending; // bytes of the current frame still to send
    // Offset of the first unsent byte, counted from the length prefix; it has a meaning only while
    // pending is above 0.
    uint16_t position;
};
// The block is 10 bytes, so block and prefix take 12 of the 16 extra bytes and a frame of the
// largest payload fits behind them.
static_assert(sizeof(TcpState) + 2 <= TCP_STATEEXTRA);

uint8_t *frameOf(TcpState *s) { return reinterpret_cast<uint8_t *>(s) + sizeof(TcpState); }

TcpState *stateOf(ConnRec *record) { return static_cast<TcpState *>(record->state); }

// 0, negative values and values above 1024 give 1024, so 512 stays 512 and 4000 becomes 1024. The
// result fits the 16-bit fields and the length prefix.
int largestFor(int maxpayload) { return maxpayload <= 0 || maxpayload > TCP_LARGEST ? TCP_LARGEST : maxpayload; }

// The device part's socket word.
int socketOf(const ConnRec *record) { return record->device.net.state; }
void setSocket(ConnRec *record, int fd) { record->device.net.state = fd; }

// The wait of every try: the polled services on the main thread (a
// negative result gives up), the record's abort test, then 1000/rate ms.
bool keepTrying(ConnRec *record)
{
    if (SYS_ismainthread()) {
        if (POLL_run(0) < 0)
            return false;
    } else {
        // Even a sleep of 0 ms passes the kill test in pc/thread.cpp, so a killed thread can end
        // here.
        THREAD_sleep(0);
    }
    if (record->aborttest && record->aborttest(record))
        return false;
    return true;
}

// At a rate of 100 this is 10 ms; a rate of 0 or less is taken as 100, which also avoids dividing
// by zero.
void waitBetweenTries() { THREAD_sleep(1000 / (TIMER_rate() > 0 ? TIMER_rate() : 100)); }

sockaddr_in toSockaddr(const uint8_t *address)
{
    // The port is in bytes 2 and 3 and the IPv4 address in bytes 4 to 7, high byte first; the
    // family in bytes 0 and 1 is not looked at.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)bytes::getBE16(address + 2));
    a.sin_addr.s_addr = htonl(bytes::getBE32(address + 4));
    return a;
}

// A socket that cannot connect: the network's or the peer's refusal and a
// time-out are tried again; these end the attempt.
bool fatalConnectError(int e)
{
    switch (e) {
    case EFAULT:
    case EINVAL:
    case EAFNOSUPPORT:
    case EADDRINUSE:
    case EADDRNOTAVAIL:
    case ENETDOWN:
    case EISCONN:
    case EHOSTDOWN:
    case EHOSTUNREACH:
        return true;
    default:
        return false;
    }
}

// For a connect that fails after it was under way the default is reversed: only these three are
// tried again, while fatalConnectError lets unlisted errors be retried.
bool retriedError(int e) { return e == ENETUNREACH || e == ETIMEDOUT || e == ECONNREFUSED; }

// One try: 1 connected, 0 try again, -1 give up.
int tryConnect(ConnRec *record)
{
    // Each try takes a new socket, because the state of a socket after a failed connect is
    // unspecified. Being non-blocking, it lets the loop below keep running the abort test.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Port 0 on any interface: the system chooses the local end.
    sockaddr_in any{};
    any.sin_family = AF_INET;
    int on = 1;
    if (bind(fd, reinterpret_cast<sockaddr *>(&any), sizeof any) != 0 ||
        setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0 ||
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) {
        close(fd);
        return -1;
    }
    sockaddr_in peer = toSockaddr(record->device.net.peer);
    if (connect(fd, reinterpret_cast<sockaddr *>(&peer), sizeof peer) == 0) {
        setSocket(record, fd);
        return 1;
    }
    // Saved at once, since the later calls, close among them, may overwrite errno.
    int e = errno;
    if (e == EINPROGRESS) {
        for (;;) {
            pollfd p{fd, POLLOUT, 0};
            // A timeout of 0 only looks; the waiting is done by waitBetweenTries, so services and
            // abort test get their turn between looks. An interrupted poll counts as not ready
            // yet.
            int r = poll(&p, 1, 0);
            if (r < 0 && errno != EINTR) {
                close(fd);
                return -1;
            }
            if (r > 0) {
                // A socket also becomes writable when its connect has failed, so only SO_ERROR
                // tells success from failure.
                int error = 0;
                socklen_t length = sizeof error;
                if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                    error = errno;
                if (error == 0) {
                    setSocket(record, fd);
                    return 1;
                }
                close(fd);
                return retriedError(error) ? 0 : -1;
            }
            if (!keepTrying(record)) {
                close(fd);
                return -1;
            }
            waitBetweenTries();
        }
    }
    close(fd);
    // On loopback a closed port refuses at once: the refusal is retried
    // like one that came later.
    if (e == ECONNREFUSED || e == ENETUNREACH)
        return 0;
    return fatalConnectError(e) ? -1 : 0;
}

long systemSend(int fd, const void *data, unsigned long length, int flags) { return send(fd, data, length, flags); }
// Atomic, as TCP_setsend may swap it while the sending thread and the service thread load it.
std::atomic<TCP_sendfunction> sendFunction{systemSend};

// Conditions that pass by themselves: the connection is kept and the same bytes are tried again
// later.
bool wouldBlock(int e) { return e == EAGAIN || e == EWOULDBLOCK || e == ENOBUFS || e == EINTR; }

// The device part TCP_drop closes: the socket.
int closeSocket(ConnRec *record)
{
    int fd = socketOf(record);
    if (fd >= 0) {
        close(fd);
        // With the word at -1 a second call closes nothing; the number may belong to another
        // descriptor by then.
        setSocket(record, -1);
    }
    return 1;
}

const ConnDeviceOps socketDevice = {nullptr, closeSocket, nullptr, nullptr, nullptr, nullptr, nullptr, {0, 0, 0}};

} // namespace

const ConnProtocolOps TCP_ops = {CONN_KIND_TCP, TCP_open, TCP_send, TCP_cansend, nullptr, TCP_close};

int CONN_opentcp(NetSession *session, ConnRec *record, int maxpayload, int flags)
{
    if (record) {
        record->devicetype = CONN_DEVICE_TCP;
        // Must be set before CONN_open: TCP_open finds the listener through it, and the service
        // thread picks its records by it.
        record->device.net.session = session;
    }
    return CONN_open(record, &TCP_ops, nullptr, maxpayload, flags);
}

namespace {

// The record's state block, or one allocated here; cleared.
TcpState *prepare(ConnRec *record, int largest)
{
    // A block the caller brought must have room for largest + TCP_STATEEXTRA bytes; its size
    // cannot be checked here.
    auto *s = stateOf(record);
    bool allocated = false;
    if (!s) {
        s = static_cast<TcpState *>(MEM_alloc("TCPDATA", largest + TCP_STATEEXTRA, 0));
        if (!s)
            return nullptr;
        allocated = true;
        record->state = s;
    }
    // Clears the block only, not the frame area, whose bytes mean nothing while pending is 0. The
    // allocated flag is wiped too and so is set again afterwards.
    std::memset(s, 0, sizeof *s);
    s->allocated = allocated ? 1 : 0;
    s->largest = (uint16_t)largest;
    CONN_setopen(record, 0);
    setSocket(record, -1);
    return s;
}

void release(ConnRec *record)
{
    auto *s = stateOf(record);
    // A block the caller brought stays attached to the record.
    if (s && s->allocated) {
        MEM_free(s);
        record->state = nullptr;
    }
}

void opened(ConnRec *record)
{
    // The socket must be in place before this: once on the open list, the record can be served by
    // the service thread at its next pass.
    CONN_setopen(record, 1);
    CONN_addopen(record);
}

} // namespace

int TCP_attach(ConnRec *record, int fd, int maxpayload)
{
    // prepare comes last in the test, so bad arguments allocate nothing. On failure the descriptor
    // is not closed and remains the caller's.
    if (!record || fd < 0 || !record->receive || !prepare(record, largestFor(maxpayload)))
        return 0;
    record->protocol = &TCP_ops;
    record->devicetype = CONN_DEVICE_TCP;
    setSocket(record, fd);
    opened(record);
    return 1;
}

int TCP_open(ConnRec *record, const ConnDeviceOps *, int maxpayload, int)
{
    // A null record only asks for the state size: a maximum payload of 500 gives 516.
    const int largest = largestFor(maxpayload);
    if (!record)
        return largest + TCP_STATEEXTRA;
    if (!prepare(record, largest))
        return 0;
    bool connected = false;
    NetSession *session = record->device.net.session;
    if (bytes::getLE16(record->device.net.peer) == 0) {
        // Listen mode: the next accepted socket nobody has claimed.
        while (!connected) {
            if (!keepTrying(record))
                break;
            // Looked at anew in each round, so a session without a listener simply keeps the
            // record waiting until the abort test ends it.
            if (session && session->handle) {
                // The claim also writes the peer's address into the record, with family 2 in place
                // of 0.
                int fd = TCPIP_claim(session->handle, record->device.net.peer);
                if (fd >= 0) {
                    setSocket(record, fd);
                    connected = true;
                    break;
                }
            }
            waitBetweenTries();
        }
    } else {
        for (;;) {
            if (!keepTrying(record))
                break;
            int r = tryConnect(record);
            if (r > 0)
                connected = true;
            if (r != 0)
                break;
            waitBetweenTries();
        }
    }
    if (!connected) {
        release(record);
        return 0;
    }
    opened(record);
    return 1;
}

int TCP_send(ConnRec *record, const void *data, uint32_t lengthword)
{
    auto *s = stateOf(record);
    if (!s)
        return 0;
    const int length = (int)(lengthword & CONN_LENGTHMASK);
    // The check protects the frame area, which has room for largest bytes of payload.
    if (length > s->largest) {
        ABORT_callback("CONN_send - PACKET TOO LONG, MAXIMUM SIZE = %d (TCP).\n", (int)s->largest);
        return 0;
    }
    SYS_globallock(1);
    int result = 0;
    const int fd = socketOf(record);
    // Building a new frame now would overwrite the unsent bytes of the earlier one.
    if (s->pending == 0 && fd >= 0) {
        uint8_t *frame = frameOf(s);
        bytes::putBE16(frame, (uint16_t)length);
        if (length > 0)
            std::memcpy(frame + 2, data, (size_t)length);
        const ssize_t n = sendFunction.load()(fd, frame, (unsigned long)length + 2, MSG_NOSIGNAL | MSG_DONTWAIT);
        // Nothing was taken and nothing is kept, so the caller must offer the whole packet again.
        if (n < 0 && wouldBlock(errno)) {
            result = 0;
        } else {
            // A broken socket takes the frame to nowhere: the service
            // thread drops the connection.
            if (n > 0 && n < length + 2) {
                // A payload of 100 makes a frame of 102 bytes; if the socket takes 40, position
                // becomes 40 and pending 62.
                s->position = (uint16_t)n;
                s->pending = (uint16_t)(length + 2 - n);
            }
            result = 1;
        }
    }
    SYS_globallock(0);
    return result;
}

int TCP_cansend(ConnRec *record)
{
    auto *s = stateOf(record);
    if (!s)
        return 0;
    SYS_globallock(1);
    int idle = s->pending == 0;
    SYS_globallock(0);
    return idle;
}

int TCP_close(ConnRec *record)
{
    // Whoever takes the record off the open list closes the socket. If the service thread dropped
    // it earlier, only the closed-list step below is left.
    if (CONN_removeopen(record)) {
        const int fd = socketOf(record);
        if (fd >= 0) {
            shutdown(fd, SHUT_RDWR);
            THREAD_sleep(1);
            close(fd);
        }
        setSocket(record, -1);
        CONN_setopen(record, 0);
        CONN_addclosed(record);
    }
    // A record on neither list was closed before or never opened, and its state block is left
    // alone.
    if (!CONN_removeclosed(record))
        return 0;
    release(record);
    return 1;
}

void TCP_setsend(TCP_sendfunction function) { sendFunction = function ? function : systemSend; }

int TCP_socket(const ConnRec *record) { return socketOf(record); }

int TCP_pending(ConnRec *record)
{
    auto *s = stateOf(record);
    if (!s)
        return 0;
    SYS_globallock(1);
    int n = s->pending;
    SYS_globallock(0);
    return n;
}

int TCP_refusedNow(ConnRec *record)
{
    auto *s = stateOf(record);
    // Both ticks are cut to 16 bits before comparing: tick 70000 is held as 4464.
    return s && s->refused && s->refusedTick == (uint16_t)TIMER_ticks();
}

int TCP_receive(ConnRec *record)
{
    auto *s = stateOf(record);
    const int fd = socketOf(record);
    if (!s || fd < 0)
        return 0;
    s->refused = 0;
    uint8_t frame[2 + TCP_LARGEST];
    for (;;) {
        // Peeking leaves the bytes in the socket, so a half-arrived frame needs no buffer of its
        // own between calls.
        ssize_t n = recv(fd, frame, 2, MSG_PEEK | MSG_DONTWAIT);
        if (n == 0)
            return 0; // end of stream
        if (n < 0)
            return wouldBlock(errno) ? 1 : 0;
        if (n < 2)
            return 1;
        const int length = bytes::getBE16(frame);
        // Tested before the second recv because a prefix can announce 65535 bytes while the buffer
        // holds 1026. With a wrong length the next frame's start is unknown, so the stream is
        // given up.
        if (length > s->largest)
            return 0;
        n = recv(fd, frame, (size_t)length + 2, MSG_PEEK | MSG_DONTWAIT);
        if (n == 0)
            return 0;
        if (n < 0)
            return wouldBlock(errno) ? 1 : 0;
        if (n < length + 2)
            return 1; // the rest of the frame is on its way
        if (!LAYER_receive(record, frame + 2, length)) {
            // Refused: it stays on the socket and is offered again later.
            s->refused = 1;
            s->refusedTick = (uint16_t)TIMER_ticks();
            return 1;
        }
        // Removes exactly the bytes peeked before. They are known to be there, so a shorter read
        // counts as a broken connection.
        n = recv(fd, frame, (size_t)length + 2, MSG_DONTWAIT);
        if (n != length + 2)
            return 0;
    }
}

int TCP_flush(ConnRec *record, int *idle)
{
    auto *s = stateOf(record);
    const int fd = socketOf(record);
    if (idle)
        *idle = 0;
    if (!s || fd < 0)
        return 0;
    SYS_globallock(1);
    int result = 1;
    if (s->pending > 0) {
        const ssize_t n = sendFunction.load()(fd, frameOf(s) + s->position, s->pending, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && !wouldBlock(errno)) {
            // The rest of the frame is discarded, as the connection is about to be dropped.
            s->pending = 0;
            result = 0;
        } else if (n > 0) {
            // From position 40 and pending 62, a send of 50 leads to 90 and 12. A socket that
            // takes nothing changes neither, and the result stays 1.
            s->position = (uint16_t)(s->position + n);
            s->pending = (uint16_t)(s->pending - n);
        }
    }
    if (idle)
        *idle = result && s->pending == 0;
    SYS_globallock(0);
    return result;
}

void TCP_drop(ConnRec *record) { CONN_drop(record, &socketDevice); }
