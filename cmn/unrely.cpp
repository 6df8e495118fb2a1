/*
 * Carries packets over a device without acknowledging or repeating them. UNRELY_send puts a packet
 * in a frame of sync byte, length, 16-bit check and payload; the device is handed UNRELY_receive,
 * which checks frames with parse and passes payloads to LAYER_receive. UNRELY_service counts down
 * the link timeout and the keep-alive. The receiving side leaves word in two atomic flags:
 * peerheard ends the wait in UNRELY_open, and peerclosed makes the service drop the link. The
 * state is live from UNRELY_open to UNRELY_close; outside that the other calls do no work.
 */
#include "cmn/unrely.h"

#include <cstring>

#include "cmn/abort.h"
#include "cmn/bytes.h"
#include "cmn/layer.h"
#include "cmn/mem.h"
#include "pc/lock.h"

const ConnProtocolOps UNRELY_ops = {CONN_KIND_UNRELIABLE, UNRELY_open, UNRELY_send, UNRELY_cansend, UNRELY_service,
                                    UNRELY_close};

namespace {

constexpr int32_t WAITING = 1000000000; // the open word while the open waits
constexpr uint8_t SYNC = 0xFE;
constexpr uint8_t DISCONNECT = 255;
constexpr int HEADER = 4;
constexpr int FIXED = 36;
constexpr int LARGEST = 254;          // 255 in the length byte means disconnect
constexpr int DATAGRAM_LARGEST = 250; // what a 254-byte receive area holds

// The state: this fixed part, then the receive area.
struct UnrelyState {
    const ConnDeviceOps *device;
    LOCK_object *lock;    // the receive area
    int32_t keepalive;    // touched by the sender and the service: atomic
    int16_t maxpayload;
    int16_t receiveSize;
    int16_t fill;
    uint8_t allocated;
    // A state supplied by the caller stays in record->state after close, so a state pointer alone
    // does not prove an open link.
    uint8_t live;
    uint8_t peerheard;    // atomic
    uint8_t peerclosed;   // atomic: the next service drops the link
};
// The receive area begins FIXED bytes in, so a larger state would overlap it.
static_assert(sizeof(UnrelyState) <= FIXED);

uint8_t *areaOf(UnrelyState *st) { return reinterpret_cast<uint8_t *>(st) + FIXED; }
UnrelyState *stateOf(ConnRec *record) { return record ? static_cast<UnrelyState *>(record->state) : nullptr; }
void storeInt(int32_t *p, int32_t v) { __atomic_store_n(p, v, __ATOMIC_RELEASE); }
bool flag(const uint8_t *p) { return __atomic_load_n(p, __ATOMIC_ACQUIRE) != 0; }
void raise(uint8_t *p) { __atomic_store_n(p, (uint8_t)1, __ATOMIC_RELEASE); }

int largestFor(const ConnDeviceOps *device) { return device->params.framing ? DATAGRAM_LARGEST : LARGEST; }

int payloadFor(const ConnDeviceOps *device, int maxpayload)
{
    // The lower bounds come first and the cap last, so the cap wins: 2 becomes at least 6, and 300
    // becomes 250 on a framing device.
    int m = maxpayload;
    if (m < 6)
        m = 6;
    if (m < device->params.smallestpayload)
        m = device->params.smallestpayload;
    int largest = largestFor(device);
    return m > largest ? largest : m;
}

// On a stream an unfinished frame is shorter than 4 + 254 = 258 bytes, so 508 leaves room for the
// next read.
int areaFor(const ConnDeviceOps *device) { return device->params.framing ? 254 : 508; }

// Writes a frame when the device has room for all of it; the keep-alive
// starts again. True when written.
bool writeFrame(ConnRec *record, UnrelyState *st, uint8_t *frame, int payload)
{
    int size = HEADER + payload;
    if (st->device->writeroom(record) < size)
        return false;
    // The check is taken with its own field at 0; parse feeds two zeros in that place to get the
    // same value.
    frame[2] = frame[3] = 0;
    bytes::putBE16(frame + 2, MEM_crc16(frame, size));
    if (st->device->write(record, frame, size) != size)
        return false;
    storeInt(&st->keepalive, record->keepalive);
    return true;
}

bool writeControl(ConnRec *record, UnrelyState *st, uint8_t length)
{
    uint8_t frame[HEADER] = {SYNC, length, 0, 0};
    return writeFrame(record, st, frame, 0);
}

// Parses one frame at the start of b; returns the bytes consumed.
int parse(ConnRec *record, UnrelyState *st, const uint8_t *b, int n, bool stream)
{
    // A result of 0 means the frame is unfinished and must stay in the area. A datagram has to
    // start with the sync byte or is dropped whole; on a stream the bytes before it are skipped.
    int sync = 0;
    if (stream) {
        while (sync < n && b[sync] != SYNC)
            sync++;
    } else if (n > 0 && b[0] != SYNC) {
        sync = n;
    }
    if (sync >= n)
        return n;
    if (n - sync < HEADER)
        return sync;
    const uint8_t *frame = b + sync;
    static const uint8_t zeros[2] = {0, 0};
    int length = frame[1];
    if (length == DISCONNECT) {
        uint16_t crc = MEM_crc16more(MEM_crc16(frame, 2), zeros, 2);
        if (crc == bytes::getBE16(frame + 2)) {
            raise(&st->peerclosed);
            return sync + HEADER;
        }
        return sync + 2;
    }
    // A length byte of 0xFE may itself be the true start, so just one byte is skipped then: with a
    // maxpayload of 250, FE FE 05 is tried again from the second FE.
    if (length > st->maxpayload)
        return sync + (length == SYNC ? 1 : 2);
    if (n - sync < HEADER + length)
        return sync;
    uint16_t crc = MEM_crc16more(MEM_crc16more(MEM_crc16(frame, 2), zeros, 2), frame + HEADER, length);
    // Only sync and length are skipped, since a real frame may begin inside the bytes this one
    // seemed to cover.
    if (crc != bytes::getBE16(frame + 2))
        return sync + 2;
    if (CONN_isopen(record)) {
        raise(&st->peerheard);
        if (CONN_isopen(record))
            CONN_setopen(record, CONNpackettimeout);
        if (length > 0) {
            // The layer gets a copy, so changes made there do not reach the receive area.
            uint8_t payload[LARGEST];
            std::memcpy(payload, frame + HEADER, (size_t)length);
            LAYER_receive(record, payload, length);
        }
    }
    return sync + HEADER + length;
}

} // namespace

// With no record it only returns the bytes a caller must supply to provide record->state itself.
// The device is needed even then, as its framing decides the size.
int UNRELY_open(ConnRec *record, const ConnDeviceOps *device, int maxpayload, int)
{
    if (!device)
        return 0;
    int area = areaFor(device);
    if (!record)
        return FIXED + area;
    if (CONNpackettimeout == 0) {
        ABORT_callback("CONNpackettimeout - MUST BE NONZERO\n");
        return 0;
    }
    int total = FIXED + area;
    bool allocated = record->state == nullptr;
    auto *st = static_cast<UnrelyState *>(allocated ? MEM_alloc("PKTBUF", total, 0) : record->state);
    if (!st)
        return 0;
    std::memset(st, 0, (size_t)total);
    st->lock = LOCK_create();
    if (!st->lock) {
        if (allocated)
            MEM_free(st);
        return 0;
    }
    st->live = 1;
    st->device = device;
    st->allocated = allocated;
    st->maxpayload = (int16_t)payloadFor(device, maxpayload);
    st->receiveSize = (int16_t)area;
    st->keepalive = record->keepalive;
    record->state = st;

    record->link = nullptr;
    CONN_setopen(record, 0);
    void (*disconnect)(ConnRec *) = record->disconnect;
    // Silenced while the open is under way and put back whatever the outcome.
    record->disconnect = [](ConnRec *) {};

    bool opened = false;
    if (device->open(record, UNRELY_receive)) {
        CONN_setopen(record, WAITING);
        opened = CONN_waitpeer(
            record, device, [](ConnRec *r) { return flag(&stateOf(r)->peerheard) ? 1 : 0; },
            [](ConnRec *r) {
                // parse sets the normal timeout once a frame arrives; until then the count is
                // topped up so that it does not run out.
                if (!flag(&stateOf(r)->peerheard) && CONN_isopen(r))
                    CONN_setopen(r, WAITING);
            });
    }
    record->disconnect = disconnect;
    if (opened) {
        CONN_setopen(record, CONNpackettimeout);
        return 1;
    }
    CONN_removeopen(record);
    CONN_removeclosed(record);
    st->live = 0;
    LOCK_destroy(st->lock);
    st->lock = nullptr;
    if (allocated) {
        MEM_free(st);
        record->state = nullptr;
    }
    return 0;
}

int UNRELY_send(ConnRec *record, const void *data, uint32_t lengthword)
{
    UnrelyState *st = stateOf(record);
    if (!st || !st->live || !CONN_isopen(record))
        return 0;
    int length = (int)(lengthword & CONN_LENGTHMASK);
    // Above the largest payload the length byte would lie (255 is the
    // disconnect): such a packet is refused rather than sent garbled.
    if (length > st->maxpayload || (length > 0 && !data))
        return 0;
    if (length == 0)
        return 1; // a frame of length 0 is a keep-alive: nothing to carry
    uint8_t frame[HEADER + LARGEST];
    frame[0] = SYNC;
    frame[1] = (uint8_t)length;
    std::memcpy(frame + HEADER, data, (size_t)length);
    // A frame the device has no room for is dropped and the send still returns 1. UNRELY_cansend
    // tells beforehand whether the largest frame fits.
    writeFrame(record, st, frame, length);
    return 1;
}

int UNRELY_cansend(ConnRec *record)
{
    UnrelyState *st = stateOf(record);
    if (!st || !st->live)
        return 0;
    return st->device->writeroom(record) >= st->maxpayload + HEADER ? 1 : 0;
}

void UNRELY_receive(ConnRec *record)
{
    UnrelyState *st = stateOf(record);
    if (!st || !st->live || !CONN_isopen(record))
        return;
    // Guards the area and fill. LAYER_receive is called from parse with this lock held.
    LOCK_enter(st->lock);
    if (st->device->readcount(record) > 0) {
        uint8_t *area = areaOf(st);
        if (st->device->params.framing) {
            int n = st->device->read(record, area, st->receiveSize);
            if (n > 0)
                parse(record, st, area, n, false);
        } else {
            int n = st->device->read(record, area + st->fill, st->receiveSize - st->fill);
            if (n > 0) {
                st->fill = (int16_t)(st->fill + n);
                int at = 0;
                while (at < st->fill && CONN_isopen(record) && !flag(&st->peerclosed)) {
                    int used = parse(record, st, area + at, st->fill - at, true);
                    if (used <= 0)
                        break;
                    at += used;
                }
                if (at >= st->fill || flag(&st->peerclosed)) {
                    st->fill = 0;
                } else if (at > 0) {
                    // Brings the unfinished frame to the front for the next read to extend: with
                    // fill 300 and at 258, 42 bytes move.
                    std::memmove(area, area + at, (size_t)(st->fill - at));
                    st->fill = (int16_t)(st->fill - at);
                }
            }
        }
    }
    LOCK_leave(st->lock);
}

int UNRELY_service(ConnRec *record)
{
    UnrelyState *st = stateOf(record);
    if (!st || !st->live)
        return 1;
    int32_t left = __atomic_sub_fetch(&record->open, 1, __ATOMIC_ACQ_REL);
    // At 0 the timeout callback may grant further calls; without one the link is dropped below.
    if (left == 0) {
        left = record->timeout ? record->timeout(record) : 0;
        CONN_setopen(record, left);
    }
    if (left <= 0 || !st->device->service(record) || flag(&st->peerclosed)) {
        CONN_drop(record, st->device);
        return 1;
    }
    // The old value is tested, so a count of 3 lets three calls pass and the fourth sends. A
    // written frame restarts the count; without room it stays below 0 and the next call tries
    // again.
    if (__atomic_fetch_sub(&st->keepalive, 1, __ATOMIC_ACQ_REL) <= 0)
        writeControl(record, st, 0);
    return 1;
}

int UNRELY_close(ConnRec *record)
{
    UnrelyState *st = stateOf(record);
    if (!st || !st->live)
        return 0;
    // When this returns 0 the state stays live, so close can be called again.
    if (!CONN_closeprotocol(record, st->device,
                            [](ConnRec *r) { return writeControl(r, stateOf(r), DISCONNECT) ? 1 : 0; }))
        return 0;
    st->live = 0;
    LOCK_destroy(st->lock);
    st->lock = nullptr;
    if (st->allocated) {
        MEM_free(st);
        record->state = nullptr;
    }
    return 1;
}
