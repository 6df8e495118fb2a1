/*
 * Runs connection records over serial, modem and tapi devices: an opener picks a protocol table,
 * fills in unset timings and callbacks, and hands the record to that protocol, through which sends
 * and closes then go. A live record sits on the open list; a drop moves it to the closed list,
 * where it stays until it is closed. Separately, a count of records with a polled protocol decides
 * whether CONN_service is registered with the secondary timer. The lists must be set up before
 * use, so the openers and the list-adding calls run CONN_init on demand.
 */
#include "cmn/conn.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "cmn/layer.h"
#include "cmn/list.h"
#include "cmn/modem.h"
#include "cmn/packet.h"
#include "cmn/unrely.h"
#include "pc/lowtimer.h"
#include "pc/serial.h"
#include "pc/sys.h"
#include "pc/tapipkt.h"
#include "pc/thread.h"
#include "pc/timer.h"

int32_t CONNpackettimeout = 400;

namespace {

// Read by the connections' threads, set under the global lock.
std::atomic<bool> initialised{false};
// Records are chained through their own link field, so a record must stay in memory while it is on
// either list.
LIST_header openList;
LIST_header closedList;
// Open records whose protocol is polled, and the service tick registered
// for them, under a lock of their own: the timer thread runs the tick with
// the timer's lock held and takes the global lock in the devices, so the
// tick is never registered with the global lock held.
int polledCount = 0;
std::mutex polledLock;

int returnZero(ConnRec *) { return 0; }
void ignoreDisconnect(ConnRec *) {}
int refusePacket(ConnRec *, const void *, int) { return 0; }

// One more or one fewer polled connection: the first registers the service
// tick with the secondary timer, the last removes it.
void countPolled(int change)
{
    // Held across the registration as well, so the count and the registered tick cannot disagree.
    std::lock_guard<std::mutex> hold(polledLock);
    if (change > 0) {
        if (polledCount++ == 0)
            LOWTIMER_add(CONN_service);
    } else if (polledCount > 0) {
        if (--polledCount == 0)
            LOWTIMER_remove(CONN_service);
    }
}

// The device openers' common part.
int openDevice(ConnRec *record, const ConnDeviceOps *device, int type, int resend, int retransmit, int maxpayload,
               int flags)
{
    // Only the low 8 bits choose: flags 0x100 gives UNRELY_ops, 0x101 gives PACKET_ops.
    const ConnProtocolOps *protocol = (flags & 0xFF) ? &PACKET_ops : &UNRELY_ops;
    if (record) {
        int rate = TIMER_rate();
        if (!record->keepalive)
            record->keepalive = (uint16_t)(rate / 16);
        // A divisor of the timer rate: at a rate of 60, serial's 10 gives 6 and the modem's 4
        // gives 15. A quotient of 0 still counts as unset, and CONN_open then puts in its own
        // default.
        if (!record->resendrequest)
            record->resendrequest = (uint16_t)(rate / resend);
        if (!record->retransmit)
            record->retransmit = (uint16_t)(rate / retransmit);
        record->devicetype = (int16_t)type;
    }
    return CONN_open(record, protocol, device, maxpayload, flags);
}

} // namespace

void CONN_init()
{
    SYS_globallock(1);
    if (!initialised) {
        LIST_init(&openList, nullptr, 0);
        LIST_init(&closedList, nullptr, 0);
        SYS_atexit(CONN_shutdown);
        // Set last, because other functions test the flag without the global lock and then use the
        // lists.
        initialised = true;
    }
    SYS_globallock(0);
}

void CONN_shutdown()
{
    if (!initialised)
        return;
    // Must come before the lists are freed, since closing a record takes it off them.
    CONN_closeall();
    LIST_free(&openList);
    LIST_free(&closedList);
    initialised = false;
}

void CONN_closeall()
{
    if (!initialised)
        return;
    // The loop ends only if every pass takes a record off: a nonzero close must have done so
    // itself, and after a 0 it is removed here.
    while (auto *record = static_cast<ConnRec *>(LIST_find(&openList, nullptr, 0))) {
        if (!CONN_close(record))
            LIST_remove(&openList, record); // a record no protocol can close
    }
    while (auto *record = static_cast<ConnRec *>(LIST_find(&closedList, nullptr, 0))) {
        if (!CONN_close(record))
            LIST_remove(&closedList, record);
    }
}

int CONN_open(ConnRec *record, const ConnProtocolOps *protocol, const ConnDeviceOps *device, int maxpayload,
              int flags)
{
    if (!initialised)
        CONN_init();
    if (!protocol || !protocol->open)
        return 0;
    bool polled = protocol->service != nullptr;
    if (record) {
        // Zero means unset, so a caller cannot ask for an interval of 0.
        if (!record->keepalive)
            record->keepalive = 2;
        if (!record->resendrequest)
            record->resendrequest = 4;
        if (!record->retransmit)
            record->retransmit = 6;
        if (!record->aborttest)
            record->aborttest = returnZero;
        if (!record->disconnect)
            record->disconnect = ignoreDisconnect;
        if (!record->timeout)
            record->timeout = returnZero;
        if (!record->receive)
            record->receive = refusePacket;
        record->protocol = protocol;
        // Counted before the open, so the service tick already runs while an open waits for its
        // peer; a failed open takes the count back below.
        if (polled)
            countPolled(1);
        record->layers = nullptr;
    }
    int result = protocol->open(record, device, maxpayload, flags);
    if (record && polled && !result)
        countPolled(-1);
    return result;
}

int CONN_sendpacket(ConnRec *record, const void *data, uint32_t lengthword)
{
    if (!record || !CONN_isopen(record))
        return 0;
    LayerPiece piece{lengthword & CONN_FLAGMASK, lengthword & CONN_LENGTHMASK, data};
    return LAYER_send(record, 1, &piece);
}

int CONN_cansend(ConnRec *record)
{
    if (!record || !CONN_isopen(record) || !record->protocol)
        return 0;
    // Nonzero, so a protocol without a test of its own reads as ready to send.
    if (!record->protocol->cansend)
        return -1;
    return record->protocol->cansend(record);
}

int CONN_close(ConnRec *record)
{
    if (!record || !record->state || !record->protocol || !record->protocol->close)
        return 0;
    // Read before the close, so the count below does not depend on what the close leaves in the
    // record.
    const ConnProtocolOps *protocol = record->protocol;
    int result = protocol->close(record);
    // Matches the count made in CONN_open. A dropped record stays counted until this point.
    if (result && protocol->service)
        countPolled(-1);
    if (record->layers)
        LAYER_free(record);
    if (SYS_ismainthread())
        POLL_run(0);
    return result;
}

void CONN_service()
{
    if (!initialised)
        return;
    // A record may drop (and leave the list) inside its own service: the
    // next one is read first.
    LIST_lock(&openList);
    // A drop inside a service takes this same list lock again on the same thread, so the lock has
    // to be re-entrant.
    auto *record = static_cast<ConnRec *>(openList.head);
    while (record) {
        ConnRec *next = record->link;
        if (CONN_isopen(record) && record->protocol && record->protocol->service)
            record->protocol->service(record);
        record = next;
    }
    LIST_unlock(&openList);
}

int CONN_openserial(ConnRec *record, int maxpayload, int flags)
{
    return openDevice(record, &SERIALDEV_ops, CONN_DEVICE_SERIAL, 10, 10, maxpayload, flags);
}

int CONN_openmodem(ConnRec *record, int maxpayload, int flags)
{
    return openDevice(record, &MODEMDEV_ops, CONN_DEVICE_MODEM, 4, 4, maxpayload, flags);
}

int CONN_opentapi(ConnRec *record, int maxpayload, int flags)
{
    return openDevice(record, &TAPIDEV_ops, CONN_DEVICE_TAPI, 4, 4, maxpayload, flags);
}

// Pairs with the release store in CONN_setopen: a thread that sees the new value also sees what
// was written before it.
int CONN_isopen(const ConnRec *record) { return __atomic_load_n(&record->open, __ATOMIC_ACQUIRE); }

void CONN_setopen(ConnRec *record, int value) { __atomic_store_n(&record->open, value, __ATOMIC_RELEASE); }

void CONN_addopen(ConnRec *record)
{
    if (!initialised)
        CONN_init();
    LIST_append(&openList, record);
}

int CONN_removeopen(ConnRec *record) { return initialised ? LIST_remove(&openList, record) : 0; }

int CONN_onopenlist(ConnRec *record) { return initialised && LIST_indexof(&openList, record) >= 0; }

void CONN_addclosed(ConnRec *record)
{
    if (!initialised)
        CONN_init();
    LIST_append(&closedList, record);
}

int CONN_removeclosed(ConnRec *record) { return initialised ? LIST_remove(&closedList, record) : 0; }

void CONN_drop(ConnRec *record, const ConnDeviceOps *device)
{
    if (!initialised)
        return;
    LIST_lock(&openList);
    // The removal decides who handles the drop: a second drop, or one that comes after a close has
    // unlinked the record, finds nothing and does nothing, so disconnect is not run twice.
    if (LIST_remove(&openList, record)) {
        CONN_setopen(record, 0);
        if (device && device->close)
            device->close(record);
        // Runs with the open list locked and the record on neither list, so the callback must not
        // wait for a thread that needs that list.
        if (record->disconnect)
            record->disconnect(record);
        LIST_append(&closedList, record);
    }
    LIST_unlock(&openList);
}

// The record must already be marked open, or the wait ends at once with 0. There is no time limit
// here: it lasts until the peer is heard, the wait is abandoned or the open mark is cleared.
int CONN_waitpeer(ConnRec *record, const ConnDeviceOps *device, int (*heard)(ConnRec *), void (*rearm)(ConnRec *))
{
    CONN_addopen(record);
    bool abandoned = false;
    while (!heard(record) && !abandoned && CONN_isopen(record)) {
        // Negative only on the main thread; on other threads the abort test or a cleared open mark
        // has to end the wait.
        abandoned = CONN_waitticks(1) < 0;
        if (!abandoned && record->aborttest && record->aborttest(record))
            abandoned = true;
        rearm(record);
    }
    if (abandoned || !CONN_isopen(record)) {
        CONN_setopen(record, 0);
        device->close(record);
        return 0;
    }
    return 1;
}

int CONN_closeprotocol(ConnRec *record, const ConnDeviceOps *device, int (*goodbye)(ConnRec *))
{
    if (CONN_removeopen(record)) {
        CONN_setopen(record, 0);
        // At most four goodbyes, one tick apart, ending early once one succeeds or the device's
        // service returns 0. With the pause after it, the longest wait is 4 + 3 = 7 ticks.
        for (int attempt = 0; attempt < 4 && device->service(record); attempt++) {
            if (goodbye(record))
                break;
            CONN_waitticks(1);
        }
        CONN_waitticks(3);
        device->close(record);
        CONN_addclosed(record);
    }
    // Reached both by a record closed just above and by one dropped earlier, whose device
    // CONN_drop has already closed. A record on neither list gives 0.
    return CONN_removeclosed(record);
}

void CONN_lockopen(int enter)
{
    if (!initialised)
        CONN_init();
    if (enter)
        LIST_lock(&openList);
    else
        LIST_unlock(&openList);
}

// Walk on from here through link only between CONN_lockopen(1) and CONN_lockopen(0).
ConnRec *CONN_firstopen() { return initialised ? static_cast<ConnRec *>(openList.head) : nullptr; }

int CONN_waitticks(int ticks)
{
    if (ticks <= 0)
        return 0;
    // The main thread keeps polling while it waits and passes on a negative result; other threads
    // just sleep.
    if (SYS_ismainthread()) {
        int r = POLL_runticks(ticks);
        return r < 0 ? r : 0;
    }
    THREAD_sleepticks(ticks);
    return 0;
}

int CONN_polledcount()
{
    std::lock_guard<std::mutex> hold(polledLock);
    return polledCount;
}

int CONN_openlistcount() { return initialised ? LIST_count(&openList) : 0; }

int CONN_closedlistcount() { return initialised ? LIST_count(&closedList) : 0; }
