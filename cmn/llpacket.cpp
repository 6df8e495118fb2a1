/*
 * Implements a reliable, ordered link over a datagram device, keeping its state, buffers and
 * receive area in one block joined by offsets. Open sizes and lays out that block, then waits
 * until the peer is heard. A sequenced send moves a buffer from the free list to the sent list,
 * where it stays until an acknowledgement releases it. On the receive path a datagram is parsed,
 * its acknowledgement goes to the send side, its payload fills the slot keyed with that sequence,
 * and packets are passed up in order. Service counts down inactivity, retransmission and
 * acknowledgement timers, one step per call. Where both locks are needed, readyLock is taken
 * before sentLock.
 */
#include "cmn/llpacket.h"

#include <cstring>

#include "cmn/abort.h"
#include "cmn/bytes.h"
#include "cmn/layer.h"
#include "cmn/mem.h"
#include "pc/lock.h"
#include "pc/timer.h"

const ConnProtocolOps LLPACKET_ops = {CONN_KIND_PACKET, LLPACKET_open, LLPACKET_send, LLPACKET_cansend,
                                      LLPACKET_service, LLPACKET_close};

namespace {

// Service takes one off the inactivity count per call, so a value this large keeps the ordinary
// time-out from ending the wait for the peer.
constexpr int32_t WAITING = 1000000000; // inactivity while the open waits

// A list of buffers inside the state block: offsets from the block's start
// (0: none).
struct OffsetList {
    uint32_t head;
    uint32_t tail;
    // Must match the chain exactly: the count of slots is sent as the window byte, and the count
    // of freeBuffers is what cansend returns.
    uint32_t count;
};

// A buffer: the header, then one frame. Buffers start at multiples of 4
// inside the block.
#pragma pack(push, 2)
struct Buffer {
    // Offset of the next buffer, 0 at the end. Offset 0 is the block's own header, so it cannot be
    // mistaken for a buffer.
    uint32_t link;
    int32_t sendtime; // -1 when its last write failed
    uint16_t key;     // its sequence (send buffers, filled slots) or the one it awaits (free slots)
    uint16_t size;    // frame bytes
    uint8_t retransmitted;
};
#pragma pack(pop)
// The members take 13 bytes, padded to 14 under the 2-byte packing. With natural alignment the
// size would be 16 and the header would run into the frame.
static_assert(sizeof(Buffer) <= LLPACKET_BUFHEADER);

// The state's fixed part. The receive side (slots being filled, the
// out-of-order and ready lists, the receive area) is changed under
// readyLock; the send side (send buffers, sequences, acknowledgement,
// timers, the free slots) under sentLock. A receive may take sentLock
// inside readyLock; a send never takes readyLock.
struct LinkState {
    const ConnDeviceOps *device;
    LOCK_object *readyLock;
    LOCK_object *sentLock;
    int32_t maxpayload;
    // Set when open allocated the block itself; close then frees it. A block supplied by the
    // caller is left in place.
    int32_t allocated;
    int32_t peerheard; // atomic
    int32_t live;      // locks valid
    int32_t rate;
    uint32_t frameBuffer; // offsets
    uint32_t receiveArea;
    uint32_t receiveSize;
    int32_t inactivity; // atomic
    int32_t peerclosed; // atomic: the peer said goodbye; the next service drops the link
    // Service calls left before a bare acknowledgement is written. Zero or less means the next
    // service writes one.
    int32_t ackCountdown;
    // Service calls left before the oldest unacknowledged packet is retransmitted; -1 when nothing
    // is waiting, -2 when a buffer's write failed and must be tried again.
    int32_t timer;
    // Round-trip average times 8; 0 means no sample has been taken yet.
    int32_t smoothed;
    int32_t variation;
    int32_t timeout;
    uint32_t bytesReceived;
    uint32_t fromCopies;
    uint32_t outsideWindow;
    uint32_t retransmissions;
    uint32_t delivered;
    uint32_t openTime;
    // Window byte of the latest accepted datagram; send refuses once this many packets are
    // outstanding.
    uint32_t peerWindow;
    uint32_t nextSend;
    uint32_t lastAcked;
    uint32_t lastInOrder; // atomic: the send side writes it into every frame
    // In-order arrivals since a frame was last written in full; inOrder uses it to decide how long
    // an acknowledgement may wait.
    uint32_t sinceSend;
    // Key for the next slot that deliver hands back, so the slots' keys continue the sequence
    // without a gap.
    uint32_t nextSlotKey;
    OffsetList freeBuffers;
    OffsetList sent;
    OffsetList slots;
    OffsetList outOfOrder;
    OffsetList ready;
};
// The first buffer starts at LLPACKET_HEADER, so a larger fixed part would overlap it.
static_assert(sizeof(LinkState) <= LLPACKET_HEADER);

// ---- the block ----

uint8_t *base(LinkState *st) { return reinterpret_cast<uint8_t *>(st); }
Buffer *bufferAt(LinkState *st, uint32_t offset)
{
    return offset ? reinterpret_cast<Buffer *>(base(st) + offset) : nullptr;
}
// The inverse of bufferAt. Null maps to 0, which lets listTake empty a list by storing the offset
// of a null predecessor.
uint32_t offsetOf(LinkState *st, Buffer *b) { return b ? (uint32_t)(reinterpret_cast<uint8_t *>(b) - base(st)) : 0; }
uint8_t *frameOf(Buffer *b) { return reinterpret_cast<uint8_t *>(b) + LLPACKET_BUFHEADER; }

void listAppend(LinkState *st, OffsetList *list, Buffer *b)
{
    b->link = 0;
    uint32_t at = offsetOf(st, b);
    if (list->tail)
        bufferAt(st, list->tail)->link = at;
    else
        list->head = at;
    list->tail = at;
    list->count++;
}

// Adds at the front, so a buffer just freed is the next one that listPop hands out.
void listPush(LinkState *st, OffsetList *list, Buffer *b)
{
    uint32_t at = offsetOf(st, b);
    b->link = list->head;
    list->head = at;
    if (!list->tail)
        list->tail = at;
    list->count++;
}

Buffer *listPop(LinkState *st, OffsetList *list)
{
    Buffer *b = bufferAt(st, list->head);
    if (!b)
        return nullptr;
    list->head = b->link;
    // Without this the tail would still name the removed buffer, and the next append would link to
    // it and leave the head empty.
    if (!list->head)
        list->tail = 0;
    list->count--;
    b->link = 0;
    return b;
}

// Takes the buffer with this key off the list.
Buffer *listTake(LinkState *st, OffsetList *list, uint32_t key)
{
    Buffer *prev = nullptr;
    for (Buffer *b = bufferAt(st, list->head); b; prev = b, b = bufferAt(st, b->link)) {
        if (b->key != key)
            continue;
        if (prev)
            prev->link = b->link;
        else
            list->head = b->link;
        // When the removed buffer was the sole entry, prev is null and the tail becomes 0 along
        // with the head.
        if (list->tail == offsetOf(st, b))
            list->tail = offsetOf(st, prev);
        list->count--;
        b->link = 0;
        return b;
    }
    return nullptr;
}

// ---- sequences ----

uint32_t seqDistance(uint32_t from, uint32_t to) { return (to + LLPACKET_SEQUENCES - from) % LLPACKET_SEQUENCES; }

// Dropping the top bit keeps times non-negative, so -1 in sendtime can mark a failed write.
int32_t now31() { return (int32_t)(TIMER_ticks() & 0x7FFFFFFFu); }
// Subtracting modulo 2^31 gives the right age across a wrap: then = 0x7FFFFFFE and now = 3 give 5.
int32_t since(int32_t then) { return (int32_t)(((uint32_t)now31() - (uint32_t)then) & 0x7FFFFFFFu); }

// Acquire loads pair with the release stores below, for fields that are read without the lock
// their writer holds.
int32_t loadInt(const int32_t *p) { return __atomic_load_n(p, __ATOMIC_ACQUIRE); }
void storeInt(int32_t *p, int32_t v) { __atomic_store_n(p, v, __ATOMIC_RELEASE); }
uint32_t loadUnsigned(const uint32_t *p) { return __atomic_load_n(p, __ATOMIC_ACQUIRE); }
void storeUnsigned(uint32_t *p, uint32_t v) { __atomic_store_n(p, v, __ATOMIC_RELEASE); }

LinkState *stateOf(ConnRec *record) { return record ? static_cast<LinkState *>(record->state) : nullptr; }

// ---- sizing ----

struct Sizes {
    int m, d, f, area, total;
};

// Works out the block's layout; open uses the same figures for the size query and for the real
// open. Example: flags 4, payload 100 and a framing device give d = 8, f = 120, area = 256 and
// total = 244 + 15 * 120 + 256 = 2300.
bool sizesFor(const ConnDeviceOps *device, int maxpayload, int flags, Sizes *s)
{
    if (!device)
        return false;
    int n = flags & 31;
    if (n < 1 || n > 9) // the window byte counts at most 255 slots
        return false;
    int m = maxpayload;
    if (m < 6)
        m = 6;
    if (m < device->params.smallestpayload)
        m = device->params.smallestpayload;
    // Applied last, so the upper limit wins even over a device that asks for a larger smallest
    // payload.
    if (m > LLPACKET_MAXPAYLOAD)
        m = LLPACKET_MAXPAYLOAD;
    s->m = m;
    s->d = (1 << n) / 2;
    // A buffer needs 14 header bytes, 6 frame bytes and m payload bytes; adding 3 more and masking
    // rounds m + 20 up to a multiple of 4. For m = 101 that is 124.
    s->f = (m + 23) & ~3;
    s->area = device->params.framing ? 256 : 512;
    s->total = LLPACKET_HEADER + (2 * s->d - 1) * s->f + s->area;
    return true;
}

// ---- sending (sentLock held) ----

// Writes a frame: the acknowledgement and the window are those of now.
// True when the device took it all.
bool writeFrame(ConnRec *record, LinkState *st, uint8_t *frame, int size)
{
    // Stamping these bytes at write time means a stored frame that is sent again carries the
    // present acknowledgement and window, while its sequence and payload stay as built.
    bytes::putBE16(frame, (uint16_t)loadUnsigned(&st->lastInOrder));
    frame[4] = (uint8_t)st->slots.count;
    bool written = st->device->write(record, frame, size) == size;
    if (written) {
        // A complete frame of whatever kind acknowledges everything received so far, so the
        // separate acknowledgement is put off for a full rate of service calls. A failed write
        // leaves both fields alone.
        st->sinceSend = 0;
        st->ackCountdown = st->rate;
    }
    return written;
}

// Builds a six-byte frame with no payload in the block's shared frame buffer, so sentLock must be
// held from here until the write is done.
bool writeControl(ConnRec *record, LinkState *st, uint16_t code)
{
    uint8_t *frame = frameOf(bufferAt(st, st->frameBuffer));
    bytes::putBE16(frame + 2, code);
    frame[5] = 0;
    return writeFrame(record, st, frame, 6);
}

void recomputeTimer(LinkState *st, Buffer *justSent)
{
    if (justSent && justSent->sendtime == -1) {
        st->timer = -2;
        return;
    }
    // The -2 mark stays until service clears it. Otherwise an acknowledgement or a later
    // successful send would replace it with a normal countdown and the unwritten buffer would be
    // passed over.
    if (st->timer == -2)
        return;
    Buffer *oldest = bufferAt(st, st->sent.head);
    if (!oldest) {
        st->timer = -1;
        return;
    }
    if (oldest->sendtime == -1) {
        st->timer = -2;
        return;
    }
    int32_t t = st->timeout - since(oldest->sendtime);
    // Time left for the oldest packet: a time-out of 90 with 30 ticks gone gives 60. An overdue
    // packet gives 0, which makes the next service retransmit it.
    st->timer = t < 0 ? 0 : t;
}

void resend(ConnRec *record, LinkState *st, Buffer *b, bool retransmission)
{
    // Repeating a write that failed is not a retransmission: the device never took the whole
    // frame, so its round-trip time can still be measured later.
    if (retransmission) {
        b->retransmitted = 1;
        st->retransmissions++;
    }
    b->sendtime = writeFrame(record, st, frameOf(b), b->size) ? now31() : -1;
    recomputeTimer(st, b);
}

// ---- acknowledgements (sentLock held) ----

void processAck(LinkState *st, uint32_t a)
{
    // Values above the last sequence are control codes, not acknowledgements.
    if (a > LLPACKET_LASTSEQ)
        return;
    uint32_t reach = seqDistance(st->lastAcked, a);
    // Accepts an acknowledgement just for packets sent and not yet acknowledged. With lastAcked 10
    // and nextSend 14, the values 11 to 13 pass; 10 is a repeat and 14 has not been sent.
    if (reach == 0 || reach >= seqDistance(st->lastAcked, st->nextSend))
        return;
    uint32_t previous = st->lastAcked;
    st->lastAcked = a;
    int32_t sample = -1;
    while (Buffer *b = bufferAt(st, st->sent.head)) {
        // The sent list is in sequence order, so the first buffer beyond the acknowledged reach
        // ends the release. Distances are taken from the old lastAcked because the field has
        // already moved.
        uint32_t d = seqDistance(previous, b->key);
        if (d == 0 || d > reach)
            break;
        listPop(st, &st->sent);
        // An acknowledgement of a retransmitted packet could belong to either transmission, so its
        // time would mislead the average.
        if (!b->retransmitted && b->sendtime != -1) {
            int32_t t = since(b->sendtime);
            if (sample < 0 || t < sample)
                sample = t;
        }
        listPush(st, &st->freeBuffers, b);
    }
    // A sample of 0 is raised to 1, since a smoothed value of 0 stands for no sample yet.
    if (sample >= 0)
        st->timeout = LLPACKET_rttsample(&st->smoothed, &st->variation, sample < 1 ? 1 : sample, st->rate);
    recomputeTimer(st, nullptr);
}

// ---- receiving (readyLock held) ----

// How long an acknowledgement waits for more packets (or data to ride on).
// Never longer than the shortest retransmission time-out: a longer wait
// would swell every round-trip sample and so the time-out itself, and a
// lost packet would then stall a one-way stream for a second or more.
int32_t ackDelay(const LinkState *st) { return (st->rate + 19) / 20; }

// A packet that was not new (a repeat, or one beyond the window) or that
// arrived out of order means our acknowledgement went missing or the peer
// is guessing: answer at the next tick.
void ackSoon(LinkState *st)
{
    // The caller holds readyLock, and sentLock is taken inside it; the reverse order could
    // deadlock with a receive.
    LOCK_enter(st->sentLock);
    st->ackCountdown = -1;
    LOCK_leave(st->sentLock);
}

// The in-order step for a filled slot.
void inOrder(LinkState *st, Buffer *slot)
{
    uint32_t s = slot->key;
    uint32_t last = loadUnsigned(&st->lastInOrder);
    // A packet after a gap is parked with its slot. The slot has left the slots list, so a repeat
    // of that packet finds nothing to fill, and the advertised window is one smaller.
    if (s != LLPACKET_nextseq(last)) {
        listAppend(st, &st->outOfOrder, slot);
        ackSoon(st);
        return;
    }
    LOCK_enter(st->sentLock);
    // The first two in-order packets since our last frame may wait for ackDelay, 3 calls at a rate
    // of 60; the third asks for an acknowledgement at the next service.
    st->ackCountdown = st->sinceSend++ < 2 ? ackDelay(st) : -1;
    LOCK_leave(st->sentLock);
    // One arrival can release a run: if 5 fills the gap while 6 and 7 are parked, all three become
    // ready and lastInOrder ends at 7.
    while (slot) {
        storeUnsigned(&st->lastInOrder, slot->key);
        listAppend(st, &st->ready, slot);
        st->delivered++;
        slot = listTake(st, &st->outOfOrder, LLPACKET_nextseq(slot->key));
    }
}

// Fills the slot awaiting seq, when there is one, and puts it in order.
bool fill(LinkState *st, uint32_t seq, const uint8_t *payload, int length)
{
    // The slots list belongs to the send side because writeFrame reads its count. Once off the
    // list, the slot is covered by readyLock alone.
    LOCK_enter(st->sentLock);
    Buffer *slot = listTake(st, &st->slots, seq);
    LOCK_leave(st->sentLock);
    if (!slot)
        return false;
    uint8_t *frame = frameOf(slot);
    // The slot is stored in frame layout because deliver reads the length from byte 5 and the
    // payload from byte 6. The caller has checked that length is at most maxpayload, which a slot
    // can hold.
    std::memset(frame, 0, 6);
    bytes::putBE16(frame + 2, (uint16_t)seq);
    frame[5] = (uint8_t)length;
    std::memcpy(frame + 6, payload, (size_t)length);
    slot->size = (uint16_t)(6 + length);
    slot->sendtime = 0;
    slot->retransmitted = 0;
    inOrder(st, slot);
    return true;
}

enum ParseResult { PARSE_NOTHING, PARSE_NEW, PARSE_DISCONNECT };

// One datagram of n bytes in the receive area. Returns the new packets put
// in the slots, or -1 for a disconnect.
int parse(ConnRec *record, LinkState *st, int n)
{
    const uint8_t *b = base(st) + st->receiveArea;
    if (n <= 5)
        return 0;
    int length = b[5];
    // Truncated and oversized datagrams are dropped here, before they can touch the
    // acknowledgement, the window or the inactivity count.
    if (n < 6 + length || length > st->maxpayload)
        return 0;
    if (CONN_isopen(record))
        storeInt(&st->inactivity, CONNpackettimeout);
    st->bytesReceived += (uint32_t)n + 28;
    uint32_t seq = bytes::getBE16(b + 2);
    LOCK_enter(st->sentLock);
    processAck(st, bytes::getBE16(b));
    st->peerWindow = b[4];
    LOCK_leave(st->sentLock);
    // Open's wait polls this flag, so any well-formed datagram from the peer, even a bare
    // acknowledgement, can complete the open.
    storeInt(&st->peerheard, 1);
    int fresh = 0;
    if (length > 0 && seq <= LLPACKET_LASTSEQ) {
        if (fill(st, seq, b + 6, length))
            fresh++;
        else {
            st->outsideWindow++;
            ackSoon(st);
        }
        int at = 6 + length;
        // Walks at most two copies behind the payload. With a 20-byte payload the first copy's
        // length byte is at offset 26 and its back distance at 27.
        for (int copy = 0; copy < 2 && at + 2 <= n; copy++) {
            int copyLength = b[at];
            uint32_t back = b[at + 1];
            if (at + 2 + copyLength > n)
                break;
            // A copy of a packet that has already arrived finds no slot and is passed over without
            // counting as outside the window, since repeats are normal here.
            if (copyLength > 0 && copyLength <= st->maxpayload &&
                fill(st, LLPACKET_copyseq(seq, back), b + at + 2, copyLength)) {
                st->fromCopies++;
                fresh++;
            }
            at += 2 + copyLength;
        }
    } else if (length > 0 && seq == LLPACKET_UNSEQUENCED) {
        // Passed up at once, from a copy: the callback may read again.
        uint8_t payload[LLPACKET_MAXPAYLOAD];
        std::memcpy(payload, b + 6, (size_t)length);
        LAYER_receive(record, payload, length);
    } else if (length == 0 && seq == LLPACKET_DISCONNECT) {
        return -1;
    }
    return fresh;
}

// Passes ready packets up in order; a refused one stays first.
void deliver(ConnRec *record, LinkState *st)
{
    // A refused packet keeps its slot on the ready list. The slot is not offered again, so the
    // window we advertise shrinks while the layer above is not accepting.
    while (Buffer *slot = bufferAt(st, st->ready.head)) {
        const uint8_t *frame = frameOf(slot);
        if (!LAYER_receive(record, frame + 6, frame[5]))
            break;
        listPop(st, &st->ready);
        LOCK_enter(st->sentLock);
        // Giving the slot the next key moves the window on by one. With slots keyed 1 to 7 at
        // first, delivering packet 1 makes its slot await packet 8.
        slot->key = (uint16_t)st->nextSlotKey;
        st->nextSlotKey = LLPACKET_nextseq(st->nextSlotKey);
        listAppend(st, &st->slots, slot);
        LOCK_leave(st->sentLock);
    }
}

void releaseLocks(LinkState *st)
{
    // Cleared before the locks go, because several entry points test live before they enter a
    // lock.
    st->live = 0;
    LOCK_destroy(st->readyLock);
    LOCK_destroy(st->sentLock);
    st->readyLock = st->sentLock = nullptr;
}

} // namespace

// ---- arithmetic ----

uint32_t LLPACKET_nextseq(uint32_t s) { return s >= LLPACKET_LASTSEQ ? 0 : s + 1; }

uint32_t LLPACKET_copyseq(uint32_t seq, uint32_t back)
{
    uint32_t s = (uint16_t)(seq - back);
    return s > LLPACKET_LASTSEQ ? s - 4 : s;
}

uint32_t LLPACKET_outstanding(uint32_t next, uint32_t lastacked)
{
    // Adding two full cycles keeps the unsigned sum from going below zero. After a wrap, next 2
    // and lastacked 65530 give 3: packets 65531, 0 and 1.
    return (next + 2 * LLPACKET_SEQUENCES - lastacked - 1) % LLPACKET_SEQUENCES;
}

int LLPACKET_rttsample(int32_t *smoothed, int32_t *variation, int sample, int rate)
{
    if (*smoothed == 0) {
        *smoothed = sample * 8;
        *variation = sample * 2;
    } else {
        // Since smoothed holds 8 times the average, adding the whole error moves the average by an
        // eighth. After a first sample of 8 (64 and 16), a sample of 16 has error 8 and gives 72
        // and 20.
        int32_t err = sample - *smoothed / 8;
        *smoothed += err;
        *variation += (err < 0 ? -err : err) - *variation / 4;
    }
    // The average plus the variation, then raised by a quarter and by a half. A first sample of 8
    // at a rate of 60 gives 16 + 8 = 24, then 30, then 45 ticks.
    int32_t t = *variation + *smoothed / 8;
    t += t / 4;
    t += t / 2;
    int32_t lowest = (rate + 19) / 20;
    int32_t highest = 60 * rate;
    return t < lowest ? lowest : t > highest ? highest : t;
}

int LLPACKET_backoff(int timeout, int rate)
{
    int highest = 60 * rate;
    // Comparing with half the limit before doubling avoids overflow and caps the result: at a rate
    // of 60, 1700 becomes 3400 and 1800 or more becomes 3600.
    return timeout >= highest / 2 ? highest : timeout * 2;
}

// ---- the protocol ----

int LLPACKET_open(ConnRec *record, const ConnDeviceOps *device, int maxpayload, int flags)
{
    Sizes sz;
    if (!sizesFor(device, maxpayload, flags, &sz))
        return 0;
    // The size query ends before the framing test, so it also answers for a device that open
    // itself would refuse.
    if (!record)
        return sz.total;
    if (!device->params.framing) {
        ABORT_callback("packet -- attempt to read without Link Layer decoding. Implement a link layer for serial!\n");
        return 0;
    }
    // A non-null state is a block supplied by the caller, which must hold at least sz.total bytes
    // because all of them are cleared below.
    bool allocated = record->state == nullptr;
    auto *st = static_cast<LinkState *>(allocated ? MEM_alloc("PKTBUF", sz.total, 0) : record->state);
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
    st->rate = TIMER_rate();
    st->ackCountdown = -1;
    st->timer = -1;
    st->timeout = 3 * st->rate;
    st->peerWindow = (uint32_t)sz.m;
    st->nextSend = 1;
    st->lastAcked = 0;
    st->lastInOrder = 0;
    // Lays out the block in order: d - 1 send buffers, d - 1 receive slots, the frame buffer, then
    // the receive area. This must use the same terms as sizesFor.
    uint32_t at = LLPACKET_HEADER;
    for (int i = 0; i < sz.d - 1; i++, at += (uint32_t)sz.f)
        listAppend(st, &st->freeBuffers, bufferAt(st, at));
    for (int i = 0; i < sz.d - 1; i++, at += (uint32_t)sz.f) {
        Buffer *slot = bufferAt(st, at);
        // Keys start at 1 to match the first sequence the peer sends, its nextSend also being 1.
        slot->key = (uint16_t)(i + 1);
        listAppend(st, &st->slots, slot);
    }
    st->nextSlotKey = (uint32_t)sz.d;
    st->frameBuffer = at;
    at += (uint32_t)sz.f;
    st->receiveArea = at;
    st->receiveSize = (uint32_t)sz.area;
    record->state = st;

    record->link = nullptr;
    CONN_setopen(record, 0);
    void (*disconnect)(ConnRec *) = record->disconnect;
    // The caller's callback is replaced by an empty one for the length of the attempt, so a failed
    // open is reported through the return value. It is put back on both outcomes.
    record->disconnect = [](ConnRec *) {};
    // Service decrements first and then tests for exactly 0, so a starting count of 0 would step
    // to -1 and the time-out would not fire.
    if (CONNpackettimeout == 0)
        CONNpackettimeout = 1;

    bool opened = false;
    if (device->open(record, LLPACKET_receive)) {
        storeInt(&st->inactivity, WAITING);
        CONN_setopen(record, 1);
        // Once the record is open, parse sets the inactivity count to the ordinary time-out with
        // each accepted datagram; the second callback puts the long value back.
        opened = CONN_waitpeer(
            record, device, [](ConnRec *r) { return loadInt(&stateOf(r)->peerheard); },
            [](ConnRec *r) { storeInt(&stateOf(r)->inactivity, WAITING); });
    }
    record->disconnect = disconnect;
    if (opened) {
        storeInt(&st->inactivity, CONNpackettimeout);
        st->openTime = TIMER_ticks();
        // The peer may have opened before our end existed and have lost what
        // it sent then: answer at once, so that its open sees us.
        LOCK_enter(st->sentLock);
        st->ackCountdown = -1;
        LOCK_leave(st->sentLock);
        return 1;
    }
    // The record leaves the connection lists before its locks and block are released.
    CONN_removeopen(record);
    CONN_removeclosed(record);
    releaseLocks(st);
    if (allocated) {
        MEM_free(st);
        record->state = nullptr;
    }
    return 0;
}

int LLPACKET_send(ConnRec *record, const void *data, uint32_t lengthword)
{
    LinkState *st = stateOf(record);
    if (!st || !CONN_isopen(record))
        return 0;
    int length = (int)(lengthword & CONN_LENGTHMASK);
    if (length > st->maxpayload || (length > 0 && !data))
        return 0;
    if (length == 0)
        return 1; // nothing to carry
    if (lengthword & CONN_UNSEQUENCED) {
        // Unsequenced data is built on the stack because nothing keeps it for a repeat. That is
        // why this path returns the result of the write itself.
        uint8_t frame[6 + LLPACKET_MAXPAYLOAD];
        bytes::putBE16(frame + 2, LLPACKET_UNSEQUENCED);
        frame[5] = (uint8_t)length;
        std::memcpy(frame + 6, data, (size_t)length);
        LOCK_enter(st->sentLock);
        bool written = writeFrame(record, st, frame, 6 + length);
        LOCK_leave(st->sentLock);
        return written ? 1 : 0;
    }
    LOCK_enter(st->sentLock);
    // With the peer's window full the packet is refused, and a control frame is scheduled for the
    // next service.
    if (LLPACKET_outstanding(st->nextSend, st->lastAcked) >= st->peerWindow) {
        st->ackCountdown = -1;
        LOCK_leave(st->sentLock);
        return 0;
    }
    Buffer *b = listPop(st, &st->freeBuffers);
    if (!b) {
        LOCK_leave(st->sentLock);
        return 0;
    }
    uint32_t seq = st->nextSend;
    st->nextSend = LLPACKET_nextseq(seq);
    uint8_t *frame = frameOf(b);
    bytes::putBE16(frame + 2, (uint16_t)seq);
    frame[5] = (uint8_t)length;
    std::memcpy(frame + 6, data, (size_t)length);
    int size = 6 + length;
    // Copies of the two newest packets still unacknowledged, newest first,
    // while the frame stays within the largest payload.
    Buffer *newest[2] = {nullptr, nullptr};
    // The sent list runs from oldest to newest, so the walk ends with the newest packet in
    // newest[0] and the one before it in newest[1].
    for (Buffer *s = bufferAt(st, st->sent.head); s; s = bufferAt(st, s->link)) {
        newest[1] = newest[0];
        newest[0] = s;
    }
    for (Buffer *copy : newest) {
        if (!copy)
            break;
        const uint8_t *copyFrame = frameOf(copy);
        int copyLength = copyFrame[5];
        uint32_t back = seqDistance(copy->key, seq);
        // The limit covers the whole frame, header included. With maxpayload 100, 20 bytes of data
        // make 26; a 30-byte copy makes 58; a further 50-byte copy would make 110 and is left out.
        if (back > 255 || size + 2 + copyLength > st->maxpayload)
            break;
        frame[size] = (uint8_t)copyLength;
        frame[size + 1] = (uint8_t)back;
        std::memcpy(frame + size + 2, copyFrame + 6, (size_t)copyLength);
        size += 2 + copyLength;
    }
    b->key = (uint16_t)seq;
    b->size = (uint16_t)size;
    b->retransmitted = 0;
    // A failed write still counts as a successful send: the buffer joins the sent list marked -1,
    // and the timer value of -2 makes service write it again.
    b->sendtime = writeFrame(record, st, frame, size) ? now31() : -1;
    // Appended before the timer is worked out, because recomputeTimer reads the head of this list,
    // which may be this very buffer.
    listAppend(st, &st->sent, b);
    recomputeTimer(st, b);
    LOCK_leave(st->sentLock);
    return 1;
}

int LLPACKET_cansend(ConnRec *record)
{
    LinkState *st = stateOf(record);
    if (!st || !st->live)
        return 0;
    LOCK_enter(st->sentLock);
    int n = (int)st->freeBuffers.count;
    LOCK_leave(st->sentLock);
    return n;
}

namespace {

// Reads and delivers what the device holds; true when the peer said goodbye.
bool receiveWaiting(ConnRec *record, LinkState *st)
{
    bool disconnect = false;
    LOCK_enter(st->readyLock);
    // Delivering takes time and frees slots, so the device is read again until a pass brings no
    // new packet. readyLock is held throughout, as the passes share one receive area.
    for (;;) {
        int fresh = 0;
        while (!disconnect && st->device->readcount(record) > 0) {
            int n = st->device->read(record, base(st) + st->receiveArea, (int)st->receiveSize);
            if (n <= 0)
                break;
            int r = parse(record, st, n);
            if (r < 0)
                disconnect = true;
            else
                fresh += r;
        }
        deliver(record, st);
        if (!fresh || disconnect)
            break;
    }
    LOCK_leave(st->readyLock);
    return disconnect;
}

} // namespace

void LLPACKET_receive(ConnRec *record)
{
    LinkState *st = stateOf(record);
    if (!st || !st->live || !CONN_isopen(record))
        return;
    // The hook may run on a device's own thread, under the device's locks:
    // the drop (which takes the open list's lock) is left to the service.
    if (receiveWaiting(record, st))
        storeInt(&st->peerclosed, 1);
}

int LLPACKET_service(ConnRec *record)
{
    LinkState *st = stateOf(record);
    if (!st || !st->live)
        return 1;
    int32_t left = __atomic_sub_fetch(&st->inactivity, 1, __ATOMIC_ACQ_REL);
    // When the count runs out, the record's timeout callback may grant a new one; 0, or no
    // callback, drops the link below.
    if (left == 0) {
        left = record->timeout ? record->timeout(record) : 0;
        storeInt(&st->inactivity, left);
    }
    // The tests run in order and stop at the first that asks for a drop, so waiting datagrams are
    // read after the device has been serviced and not once the peer has said goodbye.
    if (left == 0 || !st->device->service(record) || loadInt(&st->peerclosed) ||
        (CONN_isopen(record) && receiveWaiting(record, st))) {
        CONN_drop(record, st->device);
        return 1;
    }
    if (!CONN_isopen(record))
        return 1;
    LOCK_enter(st->sentLock);
    if (st->timer == -2) {
        // Clears the -2 mark first, so that recomputeTimer inside resend can set a fresh value.
        st->timer = 0;
        int resent = 0;
        for (Buffer *b = bufferAt(st, st->sent.head); b && resent < 4; b = bufferAt(st, b->link)) {
            if (b->sendtime != -1)
                continue;
            resend(record, st, b, false);
            resent++;
            // The device has refused again, so further writes are left for a later service; resend
            // has already put the timer back to -2.
            if (b->sendtime == -1)
                break;
        }
        if (resent == 0)
            recomputeTimer(st, nullptr);
    } else if (st->timer >= 0) {
        if (--st->timer < 0) {
            if (Buffer *oldest = bufferAt(st, st->sent.head)) {
                // The time-out is doubled before the resend because resend derives the new
                // countdown from it. Just the oldest packet goes out; the peer may already have
                // parked the later ones.
                st->timeout = LLPACKET_backoff(st->timeout, st->rate);
                resend(record, st, oldest, true);
            } else {
                st->timer = -1;
            }
        }
    }
    if (st->ackCountdown-- <= 0) {
        writeControl(record, st, LLPACKET_ACKONLY);
        // Restarts the count even when the write failed; writeFrame does so just on success.
        st->ackCountdown = st->rate;
    }
    LOCK_leave(st->sentLock);
    return 1;
}

int LLPACKET_close(ConnRec *record)
{
    LinkState *st = stateOf(record);
    if (!st || !st->live)
        return 0;
    LOCK_enter(st->sentLock);
    // Unacknowledged packets are given up here, so none is retransmitted while the close is in
    // progress.
    while (Buffer *b = listPop(st, &st->sent))
        listPush(st, &st->freeBuffers, b);
    st->timer = -1;
    LOCK_leave(st->sentLock);
    int closed = CONN_closeprotocol(record, st->device, [](ConnRec *r) {
        LinkState *state = stateOf(r);
        LOCK_enter(state->sentLock);
        bool written = writeControl(r, state, LLPACKET_DISCONNECT);
        LOCK_leave(state->sentLock);
        return written ? 1 : 0;
    });
    // If the close does not go through, the locks and the block are kept and the link's state
    // remains usable.
    if (!closed)
        return 0;
    // Must come before the free, since it writes to the state block.
    releaseLocks(st);
    if (st->allocated) {
        MEM_free(st);
        record->state = nullptr;
    }
    return 1;
}

int LLPACKET_getstats(ConnRec *record, LLPACKET_stats *out)
{
    LinkState *st = stateOf(record);
    if (!st || !st->live || !out)
        return 0;
    // Both locks are held so that the figures from the two sides belong to the same moment.
    LOCK_enter(st->readyLock);
    LOCK_enter(st->sentLock);
    *out = LLPACKET_stats{st->bytesReceived,
                          st->fromCopies,
                          st->outsideWindow,
                          st->retransmissions,
                          st->delivered,
                          st->openTime,
                          st->timeout,
                          st->smoothed,
                          st->variation,
                          st->timer,
                          st->ackCountdown,
                          loadInt(&st->inactivity),
                          st->peerWindow,
                          st->nextSend,
                          st->lastAcked,
                          loadUnsigned(&st->lastInOrder),
                          (int32_t)st->freeBuffers.count,
                          (int32_t)st->slots.count,
                          st->maxpayload};
    LOCK_leave(st->sentLock);
    LOCK_leave(st->readyLock);
    return 1;
}

int LLPACKET_testsequence(ConnRec *record, uint32_t seq)
{
    LinkState *st = stateOf(record);
    if (!st || !st->live || seq > LLPACKET_LASTSEQ)
        return 0;
    LOCK_enter(st->readyLock);
    LOCK_enter(st->sentLock);
    // Renumbering while packets are unacknowledged, parked or undelivered would leave their
    // buffers with keys from the old range.
    bool idle = st->sent.count == 0 && st->outOfOrder.count == 0 && st->ready.count == 0;
    if (idle) {
        uint32_t before = LLPACKET_copyseq(seq, 1);
        st->nextSend = seq;
        st->lastAcked = before;
        storeUnsigned(&st->lastInOrder, before);
        uint32_t key = seq;
        // Gives the waiting slots consecutive keys from seq in list order, then leaves nextSlotKey
        // just after the last.
        for (Buffer *b = bufferAt(st, st->slots.head); b; b = bufferAt(st, b->link)) {
            b->key = (uint16_t)key;
            key = LLPACKET_nextseq(key);
        }
        st->nextSlotKey = key;
    }
    LOCK_leave(st->sentLock);
    LOCK_leave(st->readyLock);
    return idle ? 1 : 0;
}
