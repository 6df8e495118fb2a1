/*
 * Moves bytes between terminal devices and per-port rings on one background thread, and offers a
 * direct cable connection on top of that. Callers work on the rings under a single mutex and then
 * signal an eventfd, which gets the thread out of poll to do the device reads and writes. The
 * thread starts when a port is attached and none is running, and ends itself once the last slot is
 * empty. Closing takes both sides: the caller marks the port, the thread closes the descriptor and
 * clears the slot, and the caller then frees the record. The cable functions pass a connection
 * record's port number to the same driver calls.
 */
#include "pc/serial.h"

// The kernel's own terminal records, for rates without a named speed; the
// C library's <termios.h> is not included alongside them.
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "cmn/config.h"
#include "cmn/mem.h"
#include "cmn/modem.h"
#include "pc/sys.h"
#include "pc/thread.h"
#include "pc/timer.h"

namespace {

// What the I/O thread is asked to do with a port. SERVICE is reset to NONE on the thread's next
// pass; CLOSE stays until the slot is emptied.
enum Command { NONE = 0, SERVICE = 1, CLOSE = 4 };

// One attached port. In both rings the position stays in 0..511 and the count in 0..512, and the
// next free byte is at (position + count) % 512. Keeping a count tells a full ring from an empty
// one, which two positions alone could not.
struct SerialPort {
    int command;
    int fd;
    // receive ring
    int readpos; // the oldest byte not read
    int received;
    uint8_t rx[SERIAL_RING];
    // transmit ring
    int writepos; // the oldest byte not written
    int queued;
    uint8_t tx[SERIAL_RING];
};

const int RATES[16] = {300, 600, 1200, 1800, 2000, 2400, 3600, 4800, 7200, 9600, 14400, 19200, 28800, 57600, 115200, 230400};

std::mutex lock;              // the table and every port record
SerialPort *ports[SERIAL_PORTS];
// Counts the filled slots, including ports that are closing but not yet cleared by the thread. At
// 0 the thread ends.
int attached = 0;
// Made by SERIAL_attach before it starts the thread and closed by the thread as it ends; -1 in
// between.
int wake = -1;                // wakes the I/O thread
THREAD_record thread{};
bool threadRunning = false;
bool exitHandler = false;
// Null selects DEVICE_LINES, see lines().
const SerialLineOps *lineOps = nullptr;

// Adds one to the eventfd's counter, which makes poll return. Several signals before the thread
// looks merge into one wake-up, which is enough because each pass serves the attached ports in
// turn.
void wakeThread()
{
    if (wake >= 0) {
        uint64_t one = 1;
        ssize_t r = write(wake, &one, sizeof one);
        (void)r;
    }
}

SerialPort *portOf(int port) { return port >= 0 && port < SERIAL_PORTS ? ports[port] : nullptr; }

// Leaves a pending CLOSE in place; overwriting it would leave SERIAL_close waiting for a slot that
// is not emptied. The lock must be held.
void post(SerialPort *p, int command)
{
    if (p->command != CLOSE)
        p->command = command;
    wakeThread();
}

// Moves bytes between the port and its rings until the device would block
// (lock held).
void pump(SerialPort *p)
{
    while (p->received < SERIAL_RING) {
        int at = (p->readpos + p->received) % SERIAL_RING;
        // The free space may wrap, so each read takes one unbroken stretch. With readpos 500 and 4
        // bytes received, at is 504 and room is 8; the next round starts at 0 with room for 500.
        int room = at >= p->readpos ? SERIAL_RING - at : p->readpos - at;
        if (room > SERIAL_RING - p->received)
            room = SERIAL_RING - p->received;
        ssize_t n = read(p->fd, p->rx + at, (size_t)room);
        // Stops on 0 as well as on an error: with VMIN and VTIME at 0 a terminal read returns 0
        // when nothing has arrived.
        if (n <= 0)
            break;
        p->received += (int)n;
    }
    while (p->queued > 0) {
        int chunk = SERIAL_RING - p->writepos;
        if (chunk > p->queued)
            chunk = p->queued;
        ssize_t n = write(p->fd, p->tx + p->writepos, (size_t)chunk);
        // Bytes the device did not take stay queued for a later pass.
        if (n <= 0)
            break;
        p->writepos = (p->writepos + (int)n) % SERIAL_RING;
        p->queued -= (int)n;
    }
}

void ioThread()
{
    // Each pass builds the poll list under the lock, waits without it, then takes it again to
    // serve the ports. Holding it during poll would stall callers for up to 50 ms.
    for (;;) {
        pollfd fds[SERIAL_PORTS + 1];
        int n = 0;
        {
            std::lock_guard<std::mutex> l(lock);
            // Tested and acted on under one lock, so SERIAL_attach sees either a running thread or
            // threadRunning false with wake already closed.
            if (attached == 0) {
                close(wake);
                wake = -1;
                threadRunning = false;
                return;
            }
            fds[n] = {wake, POLLIN, 0};
            n++;
            for (int i = 0; i < SERIAL_PORTS; i++) {
                SerialPort *p = ports[i];
                if (!p || p->command == CLOSE)
                    continue;
                short events = 0;
                // A full ring does not ask for POLLIN; otherwise waiting input would make poll
                // return at once, over and over, with no room to read into.
                if (p->received < SERIAL_RING)
                    events |= POLLIN;
                if (p->queued > 0)
                    events |= POLLOUT;
                fds[n] = {p->fd, events, 0};
                n++;
            }
        }
        // A slot being closed or a ring with work wakes it; so does time,
        // as the last resort of a device that never says it is ready.
        poll(fds, (nfds_t)n, 50);
        uint64_t drained;
        // Empties the counter so that the next poll can sleep. The eventfd is non-blocking, so the
        // loop ends when nothing is left.
        while (read(wake, &drained, sizeof drained) > 0) {
        }
        std::lock_guard<std::mutex> l(lock);
        for (int i = 0; i < SERIAL_PORTS; i++) {
            SerialPort *p = ports[i];
            if (!p)
                continue;
            if (p->command == CLOSE) {
                // Bytes still in the device's buffers are dropped, and so are those left in the
                // transmit ring, since a closing port is not pumped again.
                ioctl(p->fd, TCFLSH, TCIOFLUSH);
                close(p->fd);
                p->fd = -1;
                ports[i] = nullptr; // the closer frees the record
                attached--;
                continue;
            }
            // Cleared before pumping and under the lock, so a request posted after this pass stays
            // for the next one. The poll results are not looked at: the descriptors do not block,
            // so trying each port costs little.
            p->command = NONE;
            pump(p);
        }
    }
}

int speedTermios(int fd, termios2 *t) { return ioctl(fd, TCGETS2, t); }

// A device that refuses the query, such as a pseudo-terminal, reads as having no carrier.
int defaultCarrier(int, int fd)
{
    int bits = 0;
    if (ioctl(fd, TIOCMGET, &bits) != 0)
        return 0;
    return (bits & TIOCM_CAR) ? 1 : 0;
}

void defaultDtr(int, int fd, int on)
{
    int bit = TIOCM_DTR;
    ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bit);
}

const SerialLineOps DEVICE_LINES = {defaultCarrier, defaultDtr};

const SerialLineOps *lines() { return lineOps ? lineOps : &DEVICE_LINES; }

// Waits one short moment for the I/O thread (bytes to arrive or leave).
void yieldAWhile() { THREAD_sleep(1); }

} // namespace

// Values 0 to 15 pick from the table and others pass through: 9 gives 9600, and so does 9600
// itself. Negative values come back unchanged and are refused by SERIAL_configure.
int SERIAL_baudrate(int baud) { return baud >= 0 && baud < 16 ? RATES[baud] : baud; }

// The operations are called with the driver's lock held, so they must not call back into SERIAL_
// functions that take it. The table is kept by pointer and has to outlive its use.
void SERIAL_setlineops(const SerialLineOps *ops)
{
    std::lock_guard<std::mutex> l(lock);
    lineOps = ops;
}

void SERIAL_open(int port)
{
    if (port < 0 || port >= SERIAL_PORTS || SERIAL_valid(port))
        return;
    char key[32];
    std::snprintf(key, sizeof key, "SERIAL_DEVICE_%d", port);
    char path[256];
    const char *configured = CONFIG_exists(key) ? CONFIG_getstring(key) : nullptr;
    if (configured && *configured)
        std::snprintf(path, sizeof path, "%s", configured);
    else
        std::snprintf(path, sizeof path, "/dev/ttyS%d", port);
    // O_NOCTTY keeps the line from becoming the controlling terminal, O_NONBLOCK keeps open from
    // waiting for carrier, and O_CLOEXEC keeps child programs from inheriting the descriptor.
    int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    termios2 t;
    if (speedTermios(fd, &t) != 0 || ioctl(fd, TIOCEXCL) != 0) { // not a terminal, or taken
        close(fd);
        return;
    }
    // A failed attach has not taken the descriptor, so it is closed here. This also happens when
    // the old port is still closing and holds the slot.
    if (SERIAL_attach(port, fd) < 0)
        close(fd);
}

int SERIAL_attach(int port, int fd)
{
    if (fd < 0 || port < -1 || port >= SERIAL_PORTS)
        return -1;
    std::unique_lock<std::mutex> l(lock);
    if (port == -1) {
        for (int i = SERIAL_PORTS - 1; i >= 0; i--) {
            if (!ports[i]) {
                port = i;
                break;
            }
        }
        if (port == -1)
            return -1;
    } else if (ports[port]) {
        return -1;
    }
    // The I/O thread reads and writes with the lock held, so a blocking descriptor on one port
    // would stop the others and their callers.
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
        return -1;
    auto *p = static_cast<SerialPort *>(MEM_alloc("serialbuf", (int)sizeof(SerialPort), 0));
    if (!p)
        return -1;
    std::memset(p, 0, sizeof *p);
    p->fd = fd;
    p->command = SERVICE;
    // The eventfd is made before the port enters the table, so a failure here has just the record
    // to free.
    if (!threadRunning) {
        wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (wake < 0) {
            MEM_free(p);
            return -1;
        }
    }
    ports[port] = p;
    attached++;
    if (!threadRunning) {
        // A thread that ended on its own is waited for before the next.
        if (thread.handle) {
            // The ending thread takes the lock itself, so it is released while waiting.
            l.unlock();
            THREAD_wait(&thread, 0);
            l.lock();
        }
        thread = THREAD_record{};
        threadRunning = true;
        if (!THREAD_create(ioThread, 0, THREAD_HIGHEST, 0, &thread)) {
            threadRunning = false;
            ports[port] = nullptr;
            attached--;
            close(wake);
            wake = -1;
            MEM_free(p);
            return -1;
        }
        if (!exitHandler) {
            exitHandler = true;
            SYS_atexit(SERIAL_shutdown);
        }
    }
    wakeThread();
    return port;
}

int SERIAL_valid(int port)
{
    std::lock_guard<std::mutex> l(lock);
    SerialPort *p = portOf(port);
    return p && p->command != CLOSE ? 1 : 0;
}

int SERIAL_configure(int port, int baud, int parity, int stopbits, int databits)
{
    std::lock_guard<std::mutex> l(lock);
    SerialPort *p = portOf(port);
    if (!p)
        return 0;
    termios2 t;
    if (speedTermios(p->fd, &t) != 0)
        return 0;
    // Binary: no parity checks, no XON/XOFF either way, no character
    // replacement or stripping, no break or error handling.
    t.c_iflag &= ~(unsigned)(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY |
                             INPCK | IGNPAR | IUCLC | IMAXBEL);
    t.c_oflag &= ~(unsigned)OPOST;
    t.c_lflag &= ~(unsigned)(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~(unsigned)(CSIZE | PARENB | PARODD | CSTOPB | CBAUD);
    static const unsigned sizes[4] = {CS5, CS6, CS7, CS8};
    t.c_cflag |= sizes[databits >= 0 && databits <= 3 ? databits : 3] | CREAD;
    if (parity == 1)
        t.c_cflag |= PARENB | PARODD;
    else if (parity == 3)
        t.c_cflag |= PARENB;
    if (stopbits == 1)
        t.c_cflag |= CSTOPB;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    // Any rate through the arbitrary-rate form.
    int rate = SERIAL_baudrate(baud);
    // Checked before TCSETS2, so a refused rate leaves the port's settings as they were.
    if (rate <= 0)
        return 0;
    // BOTHER makes the kernel take the rate from c_ispeed and c_ospeed instead of a named speed.
    // The copy shifted by IBSHIFT does the same for input.
    t.c_cflag |= BOTHER;
    t.c_cflag &= ~(unsigned)(CBAUD << IBSHIFT);
    t.c_cflag |= BOTHER << IBSHIFT;
    t.c_ispeed = t.c_ospeed = (speed_t)rate;
    return ioctl(p->fd, TCSETS2, &t) == 0 ? 1 : 0;
}

int SERIAL_getrate(int port)
{
    std::lock_guard<std::mutex> l(lock);
    SerialPort *p = portOf(port);
    termios2 t;
    if (!p || speedTermios(p->fd, &t) != 0)
        return 0;
    return (int)t.c_ospeed;
}

namespace {

// Takes what fits, with the lock held by the caller: with 500 bytes queued, a count of 20 stores
// 12 and returns 12. Bytes past the end of the array go on at its start.
int queueLocked(SerialPort *p, int count, const void *data)
{
    int n = SERIAL_RING - p->queued;
    if (n > count)
        n = count;
    const auto *src = static_cast<const uint8_t *>(data);
    for (int i = 0; i < n; i++)
        p->tx[(p->writepos + p->queued + i) % SERIAL_RING] = src[i];
    p->queued += n;
    post(p, SERVICE);
    return n;
}

} // namespace

int SERIAL_queue(int port, int count, const void *data)
{
    if (count <= 0 || !data)
        return 0;
    std::lock_guard<std::mutex> l(lock);
    SerialPort *p = portOf(port);
    return p && p->command != CLOSE ? queueLocked(p, count, data) : 0;
}

int SERIAL_write(int port, int count, const void *data)
{
    if (count <= 0 || !data)
        return 0;
    std::lock_guard<std::mutex> l(lock);
    SerialPort *p = portOf(port);
    // The room is tested under the same lock that queueLocked runs under, so nothing can fill the
    // ring in between and split the write.
    if (!p || p->command == CLOSE || SERIAL_RING - p->queued < count)
        return 0;
    return queueLocked(p, count, data);
}

int SERIAL_writewait(int port, int count, const void *data, int ticks)
{
    uint32_t until = TIMER_ticks() + (uint32_t)(ticks > 0 ? ticks : 0);
    // The signed difference keeps the comparison right when the 32-bit tick counter wraps: from
    // 0xFFFFFFF0 with 32 ticks, until is 0x10 and the difference starts at -32. A count above 512
    // can never fit, so it waits out the ticks and gives 0.
    while (SERIAL_txroom(port) < count && (int32_t)(TIMER_ticks() - until) < 0)
        yieldAWhile();
    return SERIAL_write(port, count, data);
}

int SERIAL_txroom(int port)
{
    std::lock_guard<std::mutex> l(lock);
    SerialPort *p = portOf(port);
    return p ? SERIAL_RING - p->queued : 0;
}

int SERIAL_txqueued(int port)
{
    std::lock_guard<std::mutex> l(lock);
    SerialPort *p = portOf(port);
    return p ? p->queued : 0;
}

int SERIAL_rxcount(int port)
{
    std::lock_guard<std::mutex> l(lock);
    SerialPort *p = portOf(port);
    return p ? p->received : 0;
}

namespace {

// Shared by peek and read. It copies at most what has been received and returns that number, so a
// short result is normal.
int copyOut(int port, int count, void *buffer, bool consume)
{
    if (count <= 0 || !buffer)
        return 0;
    std::lock_guard<std::mutex> l(lock);
    SerialPort *p = portOf(port);
    if (!p)
        return 0;
    int n = p->received < count ? p->received : count;
    auto *out = static_cast<uint8_t *>(buffer);
    for (int i = 0; i < n; i++)
        out[i] = p->rx[(p->readpos + i) % SERIAL_RING];
    if (consume) {
        p->readpos = (p->readpos + n) % SERIAL_RING;
        p->received -= n;
        // If the ring was full, the thread had stopped polling for input; waking it makes it look
        // at the new room.
        post(p, SERVICE);
    }
    return n;
}

} // namespace

int SERIAL_peek(int port, int count, void *buffer) { return copyOut(port, count, buffer, false); }

int SERIAL_read(int port, int count, void *buffer) { return copyOut(port, count, buffer, true); }

int SERIAL_readall(int port, int count, void *buffer)
{
    // The ring cannot hold more than 512 bytes, so waiting for a larger count would not end. The
    // wait also ends when the port closes, and the result can then be short.
    if (count > SERIAL_RING)
        count = SERIAL_RING;
    while (SERIAL_valid(port) && SERIAL_rxcount(port) < count)
        yieldAWhile();
    return SERIAL_read(port, count, buffer);
}

int SERIAL_readif(int port, int count, void *buffer)
{
    return SERIAL_rxcount(port) >= count ? SERIAL_read(port, count, buffer) : 0;
}

int SERIAL_readtimeout(int port, int count, void *buffer, int ticks)
{
    uint32_t until = TIMER_ticks() + (uint32_t)(ticks > 0 ? ticks : 0);
    while (SERIAL_valid(port) && SERIAL_rxcount(port) < count && (int32_t)(TIMER_ticks() - until) < 0)
        yieldAWhile();
    return SERIAL_read(port, count, buffer);
}

// The I/O thread works under the same lock, so a purge here is complete
// when it returns.
void SERIAL_purgerx(int port)
{
    std::lock_guard<std::mutex> l(lock);
    SerialPort *p = portOf(port);
    if (!p || p->command == CLOSE)
        return;
    ioctl(p->fd, TCFLSH, TCIFLUSH);
    p->received = 0;
    p->readpos = 0;
    // Wakes the thread because a ring that was full is empty now and can take input again.
    post(p, SERVICE);
}

void SERIAL_purgetx(int port)
{
    std::lock_guard<std::mutex> l(lock);
    SerialPort *p = portOf(port);
    if (!p || p->command == CLOSE)
        return;
    ioctl(p->fd, TCFLSH, TCOFLUSH);
    p->queued = 0;
    p->writepos = 0;
}

void SERIAL_setdtr(int port)
{
    std::lock_guard<std::mutex> l(lock);
    if (SerialPort *p = portOf(port))
        lines()->dtr(port, p->fd, 1);
}

void SERIAL_cleardtr(int port)
{
    std::lock_guard<std::mutex> l(lock);
    if (SerialPort *p = portOf(port))
        lines()->dtr(port, p->fd, 0);
}

int SERIAL_carrier(int port)
{
    std::lock_guard<std::mutex> l(lock);
    SerialPort *p = portOf(port);
    return p ? lines()->carrier(port, p->fd) : 0;
}

// Returns once the thread has let go of the port, so the caller must not hold the lock. A port
// that is not attached or is already closing is left alone.
void SERIAL_close(int port)
{
    SerialPort *p;
    {
        std::lock_guard<std::mutex> l(lock);
        p = portOf(port);
        if (!p || p->command == CLOSE)
            return;
        p->command = CLOSE;
        wakeThread();
    }
    for (;;) {
        {
            // The record may be freed only after the thread has cleared the slot, as until then it
            // may still be using it.
            std::lock_guard<std::mutex> l(lock);
            if (ports[port] != p)
                break;
        }
        THREAD_sleep(1);
    }
    MEM_free(p);
    bool last;
    {
        std::lock_guard<std::mutex> l(lock);
        last = attached == 0;
    }
    if (last) {
        THREAD_wait(&thread, 0);
        std::lock_guard<std::mutex> l(lock);
        // Another caller may have attached a port and started a new thread meanwhile; its record
        // must not be wiped.
        if (!threadRunning)
            thread = THREAD_record{};
    }
}

void SERIAL_shutdown()
{
    for (int i = 0; i < SERIAL_PORTS; i++)
        SERIAL_close(i);
}

// ---- the direct cable ----

namespace {

int cablePort(ConnRec *record) { return record->device.serial.port; }

int cableService(ConnRec *record)
{
    // The hook runs without the driver's lock, so it can read from the port itself.
    ConnReceiveHook hook = record->devicehook;
    if (hook && SERIAL_rxcount(cablePort(record)) > 0)
        hook(record);
    return record->device.serial.connected;
}

int cableWriteroom(ConnRec *record) { return SERIAL_txroom(cablePort(record)); }
int cableReadcount(ConnRec *record) { return SERIAL_rxcount(cablePort(record)); }
int cableRead(ConnRec *record, void *buffer, int maximum)
{
    int n = SERIAL_read(cablePort(record), maximum, buffer);
    return n < 0 ? -n : n;
}
int cableWrite(ConnRec *record, const void *data, int length) { return SERIAL_write(cablePort(record), length, data); }

} // namespace

const ConnDeviceOps SERIALDEV_ops = {SERIALDEV_open, SERIALDEV_close, cableService, cableWriteroom,
                                     cableReadcount, cableRead,       cableWrite,   {0, 0, 0}};

int SERIALDEV_open(ConnRec *record, ConnReceiveHook hook)
{
    if (!record)
        return 0;
    ConnSerialPart &s = record->device.serial;
    // Kept in the record, so that one process can hold two cables.
    record->devicehook = hook;
    s.connected = 0;
    MODEM_abort = 0;
    SERIAL_open(s.port);
    if (!SERIAL_valid(s.port))
        return 0;
    SERIAL_configure(s.port, s.baud, s.parity, s.stopbits, s.databits);
    // Clears both rings and the device's buffers, so that bytes from before the opening do not
    // reach the modem check or the connection.
    SERIAL_purgerx(s.port);
    SERIAL_purgetx(s.port);
    if (MODEM_escape(s.port)) {
        // A modem answers here: this is no cable.
        SERIAL_close(s.port);
        return 0;
    }
    s.connected = 1;
    return 1;
}

int SERIALDEV_close(ConnRec *record)
{
    if (!record)
        return 0;
    SERIAL_close(record->device.serial.port);
    record->device.serial.connected = 0;
    return 1;
}
