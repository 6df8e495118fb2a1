/*
 * Carries packets over a device as frames of six header bytes and a payload, and keeps sequenced
 * ones reliable and in order through a sliding window. A send takes a free buffer, numbers and
 * writes it, and leaves it on the sent list until an acknowledgement covers it. The device's
 * receive hook parses incoming bytes into slots keyed by sequence, then passes up the frames that
 * are next in turn. The service call, made once a tick, does the resends, keep-alives and
 * time-outs. Acknowledgements have no frame of their own: every frame written carries the latest
 * one.
 */
#include "cmn/packet.h"

#include <cstring>

#include "cmn/abort.h"
#include "cmn/bytes.h"
#include "cmn/layer.h"
#include "cmn/mem.h"
#include "cmn/offlist.h"
#include "pc/lock.h"

const ConnProtocolOps PACKET_ops = {CONN_KIND_PACKET, PACKET_open, PACKET_send, PACKET_cansend, PACKET_service,
                                    PACKET_close};

namespace {

// PACKET_service lowers inactivity by one a call and acts on exactly zero, so a start this high
// keeps the time-out callback out of the way while the open is still waiting.
constexpr int32_t WAITING = 1000000000; // inactivity while the open waits
constexpr uint8_t SYNC = 0xFE;
// The codes share a byte with the sequence numbers, so they must stay above 127, the highest 7-bit
// sequence.
constexpr uint8_t UNSEQUENCED = 252;
constexpr uint8_t KEEPALIVE = 251;
constexpr uint8_t DISCONNECT = 255;
constexpr int HEADER = 6;
constexpr int FIXED = 176;     // the state's fixed part
constexpr int BUFHEADER = 12;  // a buffer's bytes before its frame
constexpr int LARGEST = 255;   // the length byte's reach on a byte stream
constexpr int DATAGRAM_LARGEST = 250; // what a 256-byte receive area holds

// A send buffer or a receive slot: the header, then room for one frame.
struct Buffer {
    // Offset of the next buffer from the start of the state, not a pointer; 0 ends the list, which
    // works because offset 0 is the state itself.
    uint32_t link;
    uint32_t key;      // its sequence, or the sequence a free slot awaits
    // A sent buffer is due for resending at 0 or below; a slot holds back a new resend request
    // while this is above 0.
    int32_t countdown; // ticks to a resend, or to the next resend request
};
static_assert(sizeof(Buffer) == BUFHEADER);

// The receive side (the receive area, the ready list, the skipped count)
// changes under readyLock; the send side (sequences, acknowledgements, the
// send buffers, the slot list and the keep-alive) under sentLock. A receive
// may take sentLock inside readyLock; a send never takes readyLock.
struct PacketState {
    const ConnDeviceOps *device;
    LOCK_object *readyLock;
    LOCK_object *sentLock;
    int32_t maxpayload;
    // Set when the open allocated the block itself; only then may close or a failed open free it.
    int32_t allocated;
    // Set by parse on the first frame with a good CRC, whatever its kind; the open polls it
    // through its wait callback.
    int32_t peerheard; // atomic
    int32_t peerclosed; // atomic: the peer said goodbye; the next service drops the link
    // 0 after a frame was stored, until PACKET_receive has looked once for a gap in front of it.
    int32_t ackcheckdone;
    int32_t live;
    // One spare buffer in which writeControl builds its frames, so that control traffic works even
    // when the send window is full.
    uint32_t frameBuffer; // offsets into the block
    uint32_t receiveArea;
    uint32_t receiveSize;
    // Bytes at the start of the receive area left over from earlier stream reads, usually the
    // front of an incomplete frame.
    uint32_t fill;
    uint32_t skippedReads;
    int32_t keepalive;
    // nextSend is the number the next sequenced frame gets; the unacknowledged ones lie above
    // lastAcked and below nextSend. All counters are full 32-bit values, of which only the low 7
    // bits travel.
    uint32_t nextSend;
    uint32_t lastAcked;
    // How many resends the latest stalled tick was allowed; an advancing acknowledgement sets it
    // back to 0.
    uint32_t budget;
    uint32_t nextExpected;
    // The number the next recycled slot will await. Awaited and ready keys together span
    // nextExpected up to nextSlotKey - 1.
    uint32_t nextSlotKey;
    int32_t inactivity; // atomic
    OffsetList freeBuffers;
    OffsetList sent;
    OffsetList slots;
    OffsetList ready;
};
static_assert(sizeof(PacketState) <= FIXED);

uint8_t *base(PacketState *st) { return reinterpret_cast<uint8_t *>(st); }
Buffer *bufferAt(PacketState *st, uint32_t at) { return at ? reinterpret_cast<Buffer *>(base(st) + at) : nullptr; }
uint8_t *frameOf(Buffer *b) { return reinterpret_cast<uint8_t *>(b) + BUFHEADER; }
Buffer *next(PacketState *st, Buffer *b) { return bufferAt(st, b->link); }

int32_t loadInt(const int32_t *p) { return __atomic_load_n(p, __ATOMIC_ACQUIRE); }
void storeInt(int32_t *p, int32_t v) { __atomic_store_n(p, v, __ATOMIC_RELEASE); }

PacketState *stateOf(ConnRec *record) { return record ? static_cast<PacketState *>(record->state) : nullptr; }

struct Sizes {
    int m, w, f, area, total;
};

// Works out the block's layout and fails on a null device or a window exponent outside 2 to 8. For
// maxpayload 100 and n = 4 on a byte stream: w = 16 / 2 - 1 = 7, f = 123 & ~3 = 120, total = 176 +
// 15 * 120 + 512 = 2488.
bool sizesFor(const ConnDeviceOps *device, int maxpayload, int flags, Sizes *s)
{
    if (!device)
        return false;
    int n = flags & 0xFF;
    if (n < 2 || n > 8) // at least one buffer; at most 127 in a 7-bit sequence
        return false;
    int m = maxpayload;
    if (m < 6)
        m = 6;
    if (m < device->params.smallestpayload)
        m = device->params.smallestpayload;
    // The length byte holds 8 bits, and a datagram's frame must fit the
    // 256-byte receive area.
    int largest = device->params.framing ? DATAGRAM_LARGEST : LARGEST;
    if (m > largest)
        m = largest;
    s->m = m;
    s->w = (1 << n) / 2 - 1;
    // Room for the 12-byte buffer header, the 6-byte frame header and the payload, rounded to a
    // multiple of 4 so that each Buffer's 32-bit fields stay aligned.
    s->f = (m + 23) & ~3;
    s->area = device->params.framing ? 256 : 512;
    s->total = FIXED + (2 * s->w + 1) * s->f + s->area;
    return true;
}

} // namespace

// Puts s into the counter's block of 128 and moves on one block if that falls behind the counter.
// With counter 126, s = 126 gives 126, while s = 3 first gives 3 and then 131.
uint32_t PACKET_extend(uint32_t s, uint32_t counter)
{
    uint32_t r = (counter & ~127u) | (s & 127u);
    return r < counter ? r + 128 : r;
}

namespace {

// ---- sending (sentLock held) ----

// Writes a frame of L payload bytes: the acknowledgement of now, the CRC,
// and the keep-alive starts again. True when the device took it all.
bool writeFrame(ConnRec *record, PacketState *st, uint8_t *frame)
{
    int length = frame[1];
    // Acknowledges the last frame passed up in order, not the last one received. A resent frame
    // goes through here too, so it carries a current acknowledgement rather than the one from its
    // first sending.
    frame[3] = (uint8_t)((st->nextExpected - 1) & 127);
    // The CRC covers its own field as zeros; parse feeds two zero bytes at the same place to get
    // the same value.
    frame[4] = frame[5] = 0;
    bytes::putBE16(frame + 4, MEM_crc16(frame, HEADER + length));
    st->keepalive = record->keepalive;
    return st->device->write(record, frame, HEADER + length) == HEADER + length;
}

// Sends a frame without payload: KEEPALIVE, DISCONNECT, or a code up to 127 that asks for that
// sequence again. The shared frame buffer means sentLock must be held.
bool writeControl(ConnRec *record, PacketState *st, uint8_t code)
{
    uint8_t *frame = frameOf(bufferAt(st, st->frameBuffer));
    frame[0] = SYNC;
    frame[1] = 0;
    frame[2] = code;
    return writeFrame(record, st, frame);
}

// Takes an acknowledgement as covering everything up to it. With lastAcked 126 and nextSend 131, a
// = 2 extends to 130 and frees buffers 127 to 130. A late a = 125 extends to 253, which was not
// sent yet, and is ignored.
void processAck(PacketState *st, uint8_t a)
{
    if (a > 127)
        return;
    uint32_t x = PACKET_extend(a, st->lastAcked);
    if (x < st->nextSend && x > st->lastAcked) {
        st->lastAcked = x;
        st->budget = 0;
    }
    // The sent list is in sequence order because PACKET_send appends under the lock that numbers
    // the frames, so the first key beyond lastAcked ends the search.
    while (Buffer *b = bufferAt(st, st->sent.head)) {
        if (b->key > st->lastAcked)
            break;
        offlist::push(base(st), &st->freeBuffers, offlist::pop(base(st), &st->sent));
    }
}

void processResendRequest(ConnRec *record, PacketState *st, uint8_t s)
{
    Buffer *b = bufferAt(st, st->sent.head);
    if (!b)
        return;
    // Counted from the oldest unacknowledged frame, since that is the lowest sequence that can
    // still be resent.
    uint32_t x = PACKET_extend(s, b->key);
    for (; b; b = next(st, b)) {
        if (b->key == x) {
            // Does not write here but makes the frame due at the next service. A frame sent
            // recently is left alone, as it may still be under way: with retransmit 20 a countdown
            // of 15 stays, while 10 becomes 0.
            if (b->countdown < record->retransmit / 2 + 1)
                b->countdown = 0;
            return;
        }
    }
}

// ---- receiving (readyLock held) ----

struct ReadResult {
    int fresh;
    bool skipped;
};

// Stores a sequenced frame in the slot awaiting it, when there is one, and
// puts the slot on the ready list in sequence order.
bool store(PacketState *st, const uint8_t *frame)
{
    int length = frame[1];
    LOCK_enter(st->sentLock);
    // An old duplicate extends past the window and finds no slot: when 6 is expected, sequence 5
    // becomes 133, and even a window of 127 awaits only up to 132. A duplicate of a frame still on
    // the ready list finds none either, as its slot has left the slot list.
    uint32_t seq = PACKET_extend(frame[2], st->nextExpected);
    uint32_t previous = 0;
    Buffer *slot = nullptr;
    for (Buffer *b = bufferAt(st, st->slots.head); b; b = next(st, b)) {
        if (b->key == seq) {
            slot = b;
            break;
        }
        previous = (uint32_t)(reinterpret_cast<uint8_t *>(b) - base(st));
    }
    uint32_t at = slot ? (uint32_t)(reinterpret_cast<uint8_t *>(slot) - base(st)) : 0;
    if (slot)
        offlist::unlinkAfter(base(st), &st->slots, previous, at);
    LOCK_leave(st->sentLock);
    if (!slot)
        return false;
    // The slot is on neither list now and the caller holds readyLock, so the copy needs no
    // sentLock. The length fits because parse has checked it against maxpayload.
    std::memcpy(frameOf(slot), frame, (size_t)(HEADER + length));
    slot->countdown = 0;
    // Finds the last ready frame with a lower sequence; 0 means the new one goes to the front.
    uint32_t after = 0;
    for (Buffer *b = bufferAt(st, st->ready.head); b && b->key < seq; b = next(st, b))
        after = (uint32_t)(reinterpret_cast<uint8_t *>(b) - base(st));
    offlist::insertAfter(base(st), &st->ready, after, at);
    st->ackcheckdone = 0;
    return true;
}

// Parses one frame at the start of b (n bytes); returns the bytes consumed.
int parse(ConnRec *record, PacketState *st, const uint8_t *b, int n, bool stream, ReadResult *out)
{
    // On a stream, junk before a sync byte is passed over; a datagram must start with the sync
    // byte or is dropped whole.
    int sync = 0;
    if (stream) {
        while (sync < n && b[sync] != SYNC)
            sync++;
    } else if (n > 0 && b[0] != SYNC) {
        sync = n;
    }
    if (sync > 0)
        out->skipped = true;
    if (sync >= n)
        return n;
    // The frame is incomplete. Only the junk before it counts as consumed, so with none the result
    // is 0, which tells readOnce to keep the bytes and wait for more.
    if (n - sync < HEADER)
        return sync;
    const uint8_t *frame = b + sync;
    int length = frame[1];
    // No valid frame is this long, so this sync byte was a false one. If the length byte is itself
    // a sync value, only one byte is passed over, because the real frame may start there.
    if (length > st->maxpayload)
        return sync + (length == SYNC ? 1 : 2);
    if (n - sync < HEADER + length)
        return sync;
    static const uint8_t zeros[2] = {0, 0};
    uint16_t crc = MEM_crc16more(MEM_crc16more(MEM_crc16(frame, 4), zeros, 2), frame + HEADER, length);
    // The length can't be relied on after a CRC mismatch, so the search resumes three bytes on
    // instead of past the claimed end, and a frame starting further in is still found.
    if (crc != bytes::getBE16(frame + 4))
        return sync + 3;
    int consumed = sync + HEADER + length;
    if (CONN_isopen(record))
        storeInt(&st->inactivity, CONNpackettimeout);
    LOCK_enter(st->sentLock);
    // Every frame with a good CRC acknowledges, before its code is looked at; a keep-alive has
    // done all its work by this point.
    processAck(st, frame[3]);
    LOCK_leave(st->sentLock);
    storeInt(&st->peerheard, 1);
    uint8_t code = frame[2];
    if (length > 0 && code <= 127) {
        if (store(st, frame))
            out->fresh++;
    } else if (length > 0 && code == UNSEQUENCED) {
        // The upper layer gets a copy, not a pointer into the receive area. Its answer is not
        // looked at: an unsequenced payload is offered once.
        uint8_t payload[LARGEST];
        std::memcpy(payload, frame + HEADER, (size_t)length);
        LAYER_receive(record, payload, length);
    } else if (length == 0 && code <= 127) {
        LOCK_enter(st->sentLock);
        processResendRequest(record, st, code);
        LOCK_leave(st->sentLock);
    } else if (length == 0 && code == DISCONNECT) {
        // Only noted here, because the link is dropped from PACKET_service and not from inside a
        // receive.
        storeInt(&st->peerclosed, 1);
    }
    return consumed;
}

// One read from the device.
void readOnce(ConnRec *record, PacketState *st, ReadResult *out)
{
    uint8_t *area = base(st) + st->receiveArea;
    bool stream = !st->device->params.framing;
    if (!stream) {
        // One read is taken as one frame, and anything behind that frame is ignored. Nothing is
        // carried over, so fill stays unused for such devices.
        int n = st->device->read(record, area, (int)st->receiveSize);
        if (n > 0)
            parse(record, st, area, n, false, out);
        return;
    }
    int n = st->device->read(record, area + st->fill, (int)(st->receiveSize - st->fill));
    if (n <= 0)
        return;
    st->fill += (uint32_t)n;
    uint32_t at = 0;
    while (at < st->fill && CONN_isopen(record) && !loadInt(&st->peerclosed)) {
        int used = parse(record, st, area + at, (int)(st->fill - at), true, out);
        // Zero means an incomplete frame; without this the loop would spin on the same bytes.
        if (used <= 0)
            break;
        at += (uint32_t)used;
    }
    if (at >= st->fill || loadInt(&st->peerclosed)) {
        st->fill = 0;
    } else if (at > 0) {
        // Moves the incomplete frame to the front, so the next read continues right behind it with
        // as much room as possible.
        std::memmove(area, area + at, st->fill - at);
        st->fill -= at;
    }
}

// Passes the frames that are next in sequence up; a refused one stays.
void deliver(ConnRec *record, PacketState *st)
{
    while (Buffer *slot = bufferAt(st, st->ready.head)) {
        if (slot->key != st->nextExpected)
            break;
        const uint8_t *frame = frameOf(slot);
        // On refusal nextExpected stays put, so the frame is not acknowledged and the next
        // PACKET_receive offers it again. That holds the peer's window back until the upper layer
        // catches up.
        if (!LAYER_receive(record, frame + HEADER, frame[1]))
            break;
        uint32_t at = offlist::pop(base(st), &st->ready);
        LOCK_enter(st->sentLock);
        // The slot now awaits the next number beyond the window: with seven slots, the one that
        // held frame 1 awaits 8. As this is the highest key so far, appending keeps the slot list
        // in ascending order.
        slot->key = st->nextSlotKey++;
        st->nextExpected++;
        slot->countdown = 0;
        offlist::append(base(st), &st->slots, at);
        LOCK_leave(st->sentLock);
    }
}

void releaseLocks(PacketState *st)
{
    // Cleared so that later calls on a state block the caller owns return early instead of using
    // destroyed locks.
    st->live = 0;
    LOCK_destroy(st->readyLock);
    LOCK_destroy(st->sentLock);
    st->readyLock = st->sentLock = nullptr;
}

} // namespace

int PACKET_open(ConnRec *record, const ConnDeviceOps *device, int maxpayload, int flags)
{
    Sizes sz;
    if (!sizesFor(device, maxpayload, flags, &sz))
        return 0;
    if (!record)
        return sz.total;
    // PACKET_service subtracts before it compares with zero, so a count started from 0 would go
    // straight to -1 and miss the time-out.
    if (CONNpackettimeout == 0) {
        ABORT_callback("CONNpackettimeout - MUST BE NONZERO\n");
        return 0;
    }
    // A state block already in the record is used as it is, so it must have at least the size that
    // a call with a null record returns.
    bool allocated = record->state == nullptr;
    auto *st = static_cast<PacketState *>(allocated ? MEM_alloc("PKTBUF", sz.total, 0) : record->state);
    if (!st)
        return 0;
    std::memset(st, 0, (size_t)sz.total);
    st->readyLock = LOCK_create();
    st->sentLock = LOCK_create();
    if (!st->readyLock || !st->sentLock) {
        LOCK_destroy(st->readyLock);
        LOCK_destroy(st->sentLock);
        if (allocated)
            MEM_free(st);
        return 0;
    }
    st->live = 1;
    st->device = device;
    st->allocated = allocated;
    st->maxpayload = sz.m;
    st->ackcheckdone = 1;
    // Both ends start by sending and expecting sequence 1, which leaves an acknowledgement of 0 to
    // mean that nothing has arrived yet.
    st->nextSend = 1;
    st->lastAcked = 0;
    st->nextExpected = 1;
    // Lays the block out as w send buffers, w receive slots, the control frame buffer and the
    // receive area, matching the total from sizesFor.
    uint32_t at = FIXED;
    for (int i = 0; i < sz.w; i++, at += (uint32_t)sz.f)
        offlist::append(base(st), &st->freeBuffers, at);
    for (int i = 0; i < sz.w; i++, at += (uint32_t)sz.f) {
        bufferAt(st, at)->key = (uint32_t)(i + 1);
        offlist::append(base(st), &st->slots, at);
    }
    st->nextSlotKey = (uint32_t)sz.w + 1;
    st->frameBuffer = at;
    at += (uint32_t)sz.f;
    st->receiveArea = at;
    st->receiveSize = (uint32_t)sz.area;
    // Must be set before the device opens, because PACKET_receive, handed to it as the hook, finds
    // the state through the record.
    record->state = st;

    record->link = nullptr;
    CONN_setopen(record, 0);
    // The owner's disconnect function is replaced by one that does nothing during the wait and put
    // back afterwards, so a failed open reports only through its result.
    void (*disconnect)(ConnRec *) = record->disconnect;
    record->disconnect = [](ConnRec *) {};

    bool opened = false;
    if (device->open(record, PACKET_receive)) {
        storeInt(&st->inactivity, WAITING);
        CONN_setopen(record, 1);
        opened = CONN_waitpeer(
            record, device, [](ConnRec *r) { return loadInt(&stateOf(r)->peerheard); },
            [](ConnRec *r) { storeInt(&stateOf(r)->inactivity, WAITING); });
    }
    record->disconnect = disconnect;
    if (opened) {
        storeInt(&st->inactivity, CONNpackettimeout);
        return 1;
    }
    CONN_removeopen(record);
    CONN_removeclosed(record);
    releaseLocks(st);
    if (allocated) {
        MEM_free(st);
        record->state = nullptr;
    }
    return 0;
}

int PACKET_send(ConnRec *record, const void *data, uint32_t lengthword)
{
    PacketState *st = stateOf(record);
    if (!st || !st->live || !CONN_isopen(record))
        return 0;
    int length = (int)(lengthword & CONN_LENGTHMASK);
    if (length > st->maxpayload || (length > 0 && !data))
        return 0;
    if (length == 0)
        return 1; // nothing to carry (a frame of length 0 is a control frame)
    // Built on the stack and written once: it takes no window buffer and is not resent, so the
    // result is simply whether the device took it.
    if (lengthword & CONN_UNSEQUENCED) {
        uint8_t frame[HEADER + LARGEST];
        frame[0] = SYNC;
        frame[1] = (uint8_t)length;
        frame[2] = UNSEQUENCED;
        std::memcpy(frame + HEADER, data, (size_t)length);
        LOCK_enter(st->sentLock);
        bool written = writeFrame(record, st, frame);
        LOCK_leave(st->sentLock);
        return written ? 1 : 0;
    }
    LOCK_enter(st->sentLock);
    uint32_t at = offlist::pop(base(st), &st->freeBuffers);
    if (!at) {
        LOCK_leave(st->sentLock);
        return 0; // the window is full
    }
    Buffer *b = bufferAt(st, at);
    b->key = st->nextSend++;
    b->countdown = -1;
    uint8_t *frame = frameOf(b);
    frame[0] = SYNC;
    frame[1] = (uint8_t)length;
    frame[2] = (uint8_t)(b->key & 127);
    std::memcpy(frame + HEADER, data, (size_t)length);
    // A failed write still counts as sent from the caller's view: countdown 0 makes the frame due
    // at the next service.
    b->countdown = writeFrame(record, st, frame) ? record->retransmit : 0;
    offlist::append(base(st), &st->sent, at);
    LOCK_leave(st->sentLock);
    return 1;
}

int PACKET_cansend(ConnRec *record)
{
    PacketState *st = stateOf(record);
    if (!st || !st->live)
        return 0;
    LOCK_enter(st->sentLock);
    bool free = st->freeBuffers.count > 0;
    LOCK_leave(st->sentLock);
    // Asks for room for the largest frame, so a yes holds for a payload of any permitted length,
    // though another sender may take the buffer first.
    return free && st->device->writeroom(record) >= st->maxpayload + HEADER ? 1 : 0;
}

void PACKET_receive(ConnRec *record)
{
    PacketState *st = stateOf(record);
    if (!st || !st->live || !CONN_isopen(record))
        return;
    LOCK_enter(st->readyLock);
    ReadResult r{0, false};
    bool skipped = false;
    // The body runs at least once even with nothing to read, which gives frames the upper layer
    // refused earlier another chance.
    do {
        r.fresh = 0;
        r.skipped = false;
        if (st->device->readcount(record) > 0)
            readOnce(record, st, &r);
        skipped = skipped || r.skipped;
        if (r.skipped)
            st->skippedReads++;
        deliver(record, st);
    } while (r.fresh > 0 && CONN_isopen(record) && !loadInt(&st->peerclosed) && st->device->readcount(record) > 0);
    // Ask for a missing frame: once after a frame was stored out of order,
    // and whenever bytes had to be skipped.
    bool gap = false;
    if (!st->ackcheckdone) {
        Buffer *first = bufferAt(st, st->ready.head);
        // If 5 is expected and the first ready frame is 6, then 5 is missing. When the first ready
        // frame is the expected one, it was merely refused and nothing is asked for.
        gap = first && first->key != st->nextExpected;
        st->ackcheckdone = 1;
    }
    if ((gap || skipped) && !loadInt(&st->peerclosed)) {
        LOCK_enter(st->sentLock);
        // The slot list is in ascending order, so its head awaits the lowest sequence not yet
        // received. Its countdown spaces the requests out; if the write fails it stays at 0 and
        // the next occasion tries again.
        if (Buffer *slot = bufferAt(st, st->slots.head)) {
            if (slot->countdown > 0) {
                slot->countdown--;
            } else if (writeControl(record, st, (uint8_t)(slot->key & 127))) {
                slot->countdown = record->resendrequest;
            }
        }
        LOCK_leave(st->sentLock);
    }
    LOCK_leave(st->readyLock);
}

int PACKET_service(ConnRec *record)
{
    PacketState *st = stateOf(record);
    if (!st || !st->live)
        return 1;
    bool timedOut = false;
    // The test is for exactly zero, so the callback runs once when the count runs out and not on
    // every later tick.
    if (__atomic_sub_fetch(&st->inactivity, 1, __ATOMIC_ACQ_REL) == 0) {
        // The time-out callback decides: 0 drops the link, anything else
        // keeps it and the silence is counted again from now.
        int keep = record->timeout ? record->timeout(record) : 0;
        if (keep)
            storeInt(&st->inactivity, CONNpackettimeout);
        else
            timedOut = true;
    }
    // The order matters: after a time-out the device is not serviced any more, and peerclosed is
    // read last so that a goodbye noted by then takes effect in this call.
    if (timedOut || !CONN_isopen(record) || !st->device->service(record) || loadInt(&st->peerclosed)) {
        // Nothing of st is read after the drop.
        CONN_drop(record, st->device);
        return 1;
    }
    LOCK_enter(st->sentLock);
    // Resends after a stall: one in the first tick that has any due, two
    // in the next, and so on until an acknowledgement advances.
    bool due = false;
    for (Buffer *b = bufferAt(st, st->sent.head); b; b = next(st, b)) {
        if (b->countdown > 0)
            b->countdown--;
        due = due || b->countdown <= 0;
    }
    if (due) {
        uint32_t allowance = ++st->budget;
        for (Buffer *b = bufferAt(st, st->sent.head); b && allowance; b = next(st, b)) {
            if (b->countdown > 0)
                continue;
            // The frame's countdown stays at 0 or below, so it is due again next tick.
            if (!writeFrame(record, st, frameOf(b)))
                break; // the device is full: no more this tick
            b->countdown = record->retransmit;
            allowance--;
        }
    }
    // Any frame written restarts the count, so this fires only on a quiet link: with a keepalive
    // of 3, on the fourth tick without a write. It is also how a side with nothing to send gets
    // its acknowledgements across.
    if (st->keepalive-- <= 0)
        writeControl(record, st, KEEPALIVE);
    LOCK_leave(st->sentLock);
    return 1;
}

int PACKET_close(ConnRec *record)
{
    PacketState *st = stateOf(record);
    if (!st || !st->live)
        return 0;
    int closed = CONN_closeprotocol(record, st->device, [](ConnRec *r) {
        PacketState *state = stateOf(r);
        LOCK_enter(state->sentLock);
        bool written = writeControl(r, state, DISCONNECT);
        LOCK_leave(state->sentLock);
        return written ? 1 : 0;
    });
    // The state stays live and untouched, so the close can be called again.
    if (!closed)
        return 0;
    releaseLocks(st);
    if (st->allocated) {
        MEM_free(st);
        record->state = nullptr;
    }
    return 1;
}

int PACKET_getstats(ConnRec *record, PACKET_stats *out)
{
    PacketState *st = stateOf(record);
    if (!st || !st->live || !out)
        return 0;
    // Both locks, readyLock first as in PACKET_receive, so that the numbers belong to one moment
    // and the two can't deadlock.
    LOCK_enter(st->readyLock);
    LOCK_enter(st->sentLock);
    *out = PACKET_stats{st->maxpayload,
                        (int32_t)st->freeBuffers.count,
                        (int32_t)st->sent.count,
                        (int32_t)st->slots.count,
                        (int32_t)st->ready.count,
                        st->nextSend,
                        st->lastAcked,
                        st->nextExpected,
                        st->skippedReads,
                        loadInt(&st->inactivity)};
    LOCK_leave(st->sentLock);
    LOCK_leave(st->readyLock);
    return 1;
}

int PACKET_testsequence(ConnRec *record, uint32_t first)
{
    PacketState *st = stateOf(record);
    // Zero is refused because lastAcked becomes first - 1 and would wrap to the top of the range.
    if (!st || !st->live || first == 0)
        return 0;
    LOCK_enter(st->readyLock);
    LOCK_enter(st->sentLock);
    bool idle = st->sent.count == 0 && st->ready.count == 0;
    if (idle) {
        st->nextSend = first;
        st->lastAcked = first - 1;
        st->nextExpected = first;
        uint32_t key = first;
        // With the ready list empty every slot is on this list, so they get first, first + 1 and
        // so on in list order. The peer has to be moved to the same number, or its frames will
        // match no slot.
        for (Buffer *b = bufferAt(st, st->slots.head); b; b = next(st, b))
            b->key = key++;
        st->nextSlotKey = key;
    }
    LOCK_leave(st->sentLock);
    LOCK_leave(st->readyLock);
    return idle ? 1 : 0;
}
