/*
 * Joins two connection records through memory instead of a real device: what one end writes waits
 * in a queue until the other end reads it, and set fault rates can lose, damage, delay, repeat or
 * swap writes on the way. The device functions receive only a record, so they look up its pair and
 * end in a process-wide binding table and then work under the pair's lock. A record must therefore
 * be attached before it is opened. Delays are counted in service calls of the reading end, not in
 * time, and fault decisions come from a seeded generator in each direction.
 */
#include "cmn/memlink.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "pc/lock.h"
#include "pc/thread.h"
#include "pc/timer.h"

namespace {

constexpr int LARGEST_DATAGRAM = 258;
constexpr int STREAM_ROOM = 64 * 1024; // bytes a stream holds before writes are refused
constexpr int DATAGRAM_ROOM = 1024;    // datagrams a packet queue holds

struct Item {
    std::vector<uint8_t> bytes;
    uint32_t due; // the reader's service count from which it may be read
    size_t used;  // bytes of a stream chunk already read
};

// One direction: what one end writes and the other reads.
struct Direction {
    std::deque<Item> queue;
    // Counts whole chunks, including the part of the front chunk already read: a 100-byte chunk
    // with 60 bytes read still counts 100 until it is removed.
    size_t queuedBytes = 0;
    MEMLINK_faults faults{};
    bool stalled = false;
    // Must never be 0, because the generator would then return 0 forever.
    uint32_t random = 1;
    MEMLINK_counts counts{};
};

struct End {
    ConnRec *record = nullptr;
    ConnReceiveHook hook = nullptr;
    bool opened = false;
    uint32_t services = 0; // device service calls: the clock of delays
};

} // namespace

struct MEMLINK_pair {
    int kind;
    ConnDeviceOps ops;
    LOCK_object *lock;
    bool pulled;
    End ends[2];
    Direction toward[2]; // toward[e]: written by the other end, read by end e
};

namespace {

// Bindings of records to pair ends.
struct Binding {
    ConnRec *record;
    MEMLINK_pair *pair;
    int end;
};
// The mutex and the table are never deleted, so they stay usable while static objects are
// destroyed at exit.
std::mutex &bindingMutex()
{
    static std::mutex *m = new std::mutex;
    return *m;
}
std::vector<Binding> &bindings()
{
    static std::vector<Binding> *b = new std::vector<Binding>;
    return *b;
}

// The binding lock is released on return, so the pair must not be destroyed while a device call is
// still using the result.
bool find(ConnRec *record, MEMLINK_pair **pair, int *end)
{
    std::lock_guard<std::mutex> l(bindingMutex());
    for (const Binding &b : bindings()) {
        if (b.record == record) {
            *pair = b.pair;
            *end = b.end;
            return true;
        }
    }
    return false;
}

// Xorshift step. A rate of 0 draws nothing in chance(), so switching one fault on or off also
// shifts the later decisions of that direction.
uint32_t nextRandom(Direction &d)
{
    uint32_t x = d.random;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    d.random = x;
    return x;
}

// True with the chance of perMille thousandths.
bool chance(Direction &d, int perMille) { return perMille > 0 && (int)(nextRandom(d) % 1000) < perMille; }

// The signed difference survives wrap-around of the count: now 2 and due 0xFFFFFFFF give 3, so the
// item is due.
bool isDue(const Item &item, uint32_t now) { return (int32_t)(now - item.due) >= 0; }

// Bytes (streams) or datagrams (packets) end `to` can read now.
int readable(MEMLINK_pair *pair, int to)
{
    Direction &d = pair->toward[to];
    uint32_t now = pair->ends[to].services;
    int n = 0;
    if (pair->kind == MEMLINK_STREAM) {
        // Stream bytes must stay in order, so a delayed chunk also hides the due chunks behind it.
        for (const Item &item : d.queue) {
            if (!isDue(item, now))
                break;
            n += (int)(item.bytes.size() - item.used);
        }
    } else {
        // Datagrams stand alone: a delayed one is skipped and later ones still count.
        for (const Item &item : d.queue)
            n += isDue(item, now) ? 1 : 0;
    }
    return n;
}

// Does not check for room, so a duplicated or injected item can take the queue past its limit.
void enqueue(Direction &d, Item item)
{
    d.queuedBytes += item.bytes.size();
    d.queue.push_back(std::move(item));
}

int deviceOpen(ConnRec *record, ConnReceiveHook hook)
{
    MEMLINK_pair *pair;
    int end;
    if (!find(record, &pair, &end))
        return 0;
    LOCK_enter(pair->lock);
    int ok = !pair->pulled;
    if (ok) {
        pair->ends[end].hook = hook;
        pair->ends[end].opened = true;
    }
    LOCK_leave(pair->lock);
    return ok;
}

// Throws away what was waiting for this end, but leaves what it wrote to the other end. The
// binding stays, so the record can be opened again.
int deviceClose(ConnRec *record)
{
    MEMLINK_pair *pair;
    int end;
    if (!find(record, &pair, &end))
        return 0;
    LOCK_enter(pair->lock);
    pair->ends[end].hook = nullptr;
    pair->ends[end].opened = false;
    pair->toward[end].queue.clear();
    pair->toward[end].queuedBytes = 0;
    LOCK_leave(pair->lock);
    return 1;
}

int deviceService(ConnRec *record)
{
    MEMLINK_pair *pair;
    int end;
    if (!find(record, &pair, &end))
        return 0;
    LOCK_enter(pair->lock);
    End &e = pair->ends[end];
    // The clock advances even with the cable pulled, so delays keep running out.
    e.services++;
    bool connected = !pair->pulled;
    ConnReceiveHook hook = connected && e.opened && readable(pair, end) > 0 ? e.hook : nullptr;
    LOCK_leave(pair->lock);
    // Called after the lock is released, so the hook can call the device functions without this
    // thread already holding the pair's lock.
    if (hook)
        hook(record);
    return connected ? 1 : 0;
}

// The caller holds the pair's lock. The stream count is capped at STREAM_ROOM, so an overfull
// queue gives 0 and not a negative room.
int writeRoom(MEMLINK_pair *pair, int to)
{
    const Direction &d = pair->toward[to];
    if (pair->kind == MEMLINK_STREAM)
        return STREAM_ROOM - (int)std::min<size_t>(d.queuedBytes, STREAM_ROOM);
    return (int)d.queue.size() < DATAGRAM_ROOM ? pair->ops.params.largestdatagram : 0;
}

int deviceWriteroom(ConnRec *record)
{
    MEMLINK_pair *pair;
    int end;
    if (!find(record, &pair, &end))
        return 0;
    LOCK_enter(pair->lock);
    int room = pair->pulled ? 0 : writeRoom(pair, 1 - end);
    LOCK_leave(pair->lock);
    return room;
}

int deviceReadcount(ConnRec *record)
{
    MEMLINK_pair *pair;
    int end;
    if (!find(record, &pair, &end))
        return 0;
    LOCK_enter(pair->lock);
    int n = readable(pair, end);
    // Turns the datagram count into a byte figure, not the sum of the real sizes: 3 waiting
    // datagrams at 258 give 774. The minimum of 1 keeps the result above 0 when the largest
    // datagram is set to 0.
    if (pair->kind == MEMLINK_PACKETS)
        n *= std::max<int>(1, pair->ops.params.largestdatagram);
    LOCK_leave(pair->lock);
    return n;
}

// A stream read joins chunks up to maximum; a packet read returns one datagram. The cable is not
// tested, so data queued before it was pulled can still be read.
int deviceRead(ConnRec *record, void *buffer, int maximum)
{
    MEMLINK_pair *pair;
    int end;
    if (!find(record, &pair, &end) || !buffer || maximum <= 0)
        return 0;
    auto *out = static_cast<uint8_t *>(buffer);
    LOCK_enter(pair->lock);
    Direction &d = pair->toward[end];
    uint32_t now = pair->ends[end].services;
    int copied = 0;
    if (pair->kind == MEMLINK_STREAM) {
        // With chunks of 10 and 20 bytes and a maximum of 15, the first is taken whole and
        // removed, and the second stays in front with used at 5.
        while (copied < maximum && !d.queue.empty() && isDue(d.queue.front(), now)) {
            Item &item = d.queue.front();
            size_t n = std::min(item.bytes.size() - item.used, (size_t)(maximum - copied));
            std::memcpy(out + copied, item.bytes.data() + item.used, n);
            item.used += n;
            copied += (int)n;
            if (item.used == item.bytes.size()) {
                d.queuedBytes -= item.bytes.size();
                d.queue.pop_front();
            }
        }
    } else {
        for (auto it = d.queue.begin(); it != d.queue.end(); ++it) {
            if (!isDue(*it, now))
                continue;
            // The part of a datagram beyond maximum is lost, because the whole item is erased
            // below.
            size_t n = std::min(it->bytes.size(), (size_t)maximum);
            std::memcpy(out, it->bytes.data(), n);
            copied = (int)n;
            d.queuedBytes -= it->bytes.size();
            d.queue.erase(it);
            break;
        }
    }
    if (copied)
        d.counts.reads++;
    LOCK_leave(pair->lock);
    return copied;
}

// Returns 0 only when the write is refused. A write lost to a stall or a fault still returns
// length, so the sender can't tell.
int deviceWrite(ConnRec *record, const void *data, int length)
{
    MEMLINK_pair *pair;
    int from;
    if (!find(record, &pair, &from) || !data || length <= 0)
        return 0;
    LOCK_enter(pair->lock);
    int to = 1 - from;
    Direction &d = pair->toward[to];
    // A write is taken whole or refused whole, never in part.
    if (pair->pulled || length > writeRoom(pair, to)) {
        LOCK_leave(pair->lock);
        return 0;
    }
    d.counts.writes++;
    d.counts.bytes += (uint32_t)length;
    const MEMLINK_faults &f = d.faults;
    if (d.stalled) {
        d.counts.stalled++;
    } else if (chance(d, f.drop)) {
        d.counts.dropped++;
    } else {
        // Due at the reader's present service count, so it can be read at once unless a delay is
        // added.
        Item item{std::vector<uint8_t>(static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + length),
                  pair->ends[to].services, 0};
        if (chance(d, f.truncate)) {
            // Leaves 0 to length - 1 bytes. A write cut to 0 counts as truncated but is not
            // queued.
            item.bytes.resize(nextRandom(d) % (uint32_t)length);
            d.counts.truncated++;
        }
        if (pair->kind == MEMLINK_STREAM && !item.bytes.empty() && chance(d, f.corrupt)) {
            // The XOR value lies between 1 and 255, so the chosen byte always changes.
            item.bytes[nextRandom(d) % item.bytes.size()] ^= (uint8_t)(1 + nextRandom(d) % 255);
            d.counts.corrupted++;
        }
        if (chance(d, f.delay)) {
            item.due += (uint32_t)std::max(1, f.delayticks);
            d.counts.delayed++;
        }
        bool duplicate = chance(d, f.duplicate);
        // Decided before anything is queued, while back() is still the previous write. A partly
        // read chunk must not be moved, or the new bytes would land in the middle of it.
        bool reorder = !d.queue.empty() && d.queue.back().used == 0 && chance(d, f.reorder);
        if (!item.bytes.empty()) {
            if (duplicate) {
                enqueue(d, item);
                d.counts.duplicated++;
            }
            enqueue(d, std::move(item));
            if (reorder) {
                // The new write overtakes the one queued before it.
                size_t n = d.queue.size();
                // With a duplicate the queue ends in old, new, new, so the old write is at n - 3;
                // without one it is at n - 2.
                std::swap(d.queue[n - 1], d.queue[n - 2 - (duplicate ? 1 : 0)]);
                d.counts.reordered++;
            }
        }
    }
    LOCK_leave(pair->lock);
    return length;
}

} // namespace

// Any kind other than MEMLINK_PACKETS makes a stream. Returns null when the lock can't be made;
// otherwise the caller releases the pair with MEMLINK_destroy.
MEMLINK_pair *MEMLINK_create(int kind, uint32_t seed)
{
    auto *pair = new MEMLINK_pair{};
    pair->lock = LOCK_create();
    if (!pair->lock) {
        delete pair;
        return nullptr;
    }
    pair->kind = kind == MEMLINK_PACKETS ? MEMLINK_PACKETS : MEMLINK_STREAM;
    pair->ops = {deviceOpen, deviceClose, deviceService, deviceWriteroom, deviceReadcount, deviceRead, deviceWrite,
                 {0, 0, 0}};
    if (pair->kind == MEMLINK_PACKETS)
        pair->ops.params = {LARGEST_DATAGRAM, 0, 1};
    for (int e = 0; e < 2; e++) {
        // The end number enters the seed, so the two directions draw different sequences that
        // repeat for the same seed.
        uint32_t s = seed * 2654435761u + 0x9E3779B9u * (uint32_t)(e + 1);
        pair->toward[e].random = s ? s : 1;
    }
    return pair;
}

// Bindings go first, so later device calls on the records find no pair and return 0. The records
// themselves are not closed.
void MEMLINK_destroy(MEMLINK_pair *pair)
{
    if (!pair)
        return;
    {
        std::lock_guard<std::mutex> l(bindingMutex());
        auto &b = bindings();
        b.erase(std::remove_if(b.begin(), b.end(), [pair](const Binding &x) { return x.pair == pair; }), b.end());
    }
    LOCK_destroy(pair->lock);
    delete pair;
}

const ConnDeviceOps *MEMLINK_ops(MEMLINK_pair *pair) { return pair ? &pair->ops : nullptr; }

// The pair must not be null. Device calls use the new largest datagram from then on.
void MEMLINK_setparams(MEMLINK_pair *pair, ConnDeviceParams params)
{
    LOCK_enter(pair->lock);
    pair->ops.params = params;
    LOCK_leave(pair->lock);
}

int MEMLINK_attach(MEMLINK_pair *pair, int end, ConnRec *record)
{
    if (!pair || !record || end < 0 || end > 1)
        return 0;
    // Keeps a record to one binding. It must come before the lock below, because MEMLINK_detach
    // takes the same non-recursive mutex.
    MEMLINK_detach(record);
    std::lock_guard<std::mutex> l(bindingMutex());
    bindings().push_back({record, pair, end});
    LOCK_enter(pair->lock);
    pair->ends[end].record = record;
    LOCK_leave(pair->lock);
    return 1;
}

// Removes only the binding; queued data and the end's hook stay in the pair.
void MEMLINK_detach(ConnRec *record)
{
    std::lock_guard<std::mutex> l(bindingMutex());
    auto &b = bindings();
    b.erase(std::remove_if(b.begin(), b.end(), [record](const Binding &x) { return x.record == record; }), b.end());
}

// Affects later writes by end from; items already queued keep their state. Null faults clear all
// rates.
void MEMLINK_setfaults(MEMLINK_pair *pair, int from, const MEMLINK_faults *faults)
{
    if (!pair || from < 0 || from > 1)
        return;
    LOCK_enter(pair->lock);
    pair->toward[1 - from].faults = faults ? *faults : MEMLINK_faults{};
    LOCK_leave(pair->lock);
}

// Writes made during a stall are accepted and discarded, so ending the stall does not bring them
// back.
void MEMLINK_stall(MEMLINK_pair *pair, int from, int on)
{
    if (!pair || from < 0 || from > 1)
        return;
    LOCK_enter(pair->lock);
    pair->toward[1 - from].stalled = on != 0;
    LOCK_leave(pair->lock);
}

// While pulled, opens and writes fail and service returns 0. Queued data is kept.
void MEMLINK_pullcable(MEMLINK_pair *pair, int pulled)
{
    if (!pair)
        return;
    LOCK_enter(pair->lock);
    pair->pulled = pulled != 0;
    LOCK_leave(pair->lock);
}

MEMLINK_counts MEMLINK_counters(MEMLINK_pair *pair, int from)
{
    if (!pair || from < 0 || from > 1)
        return {};
    LOCK_enter(pair->lock);
    MEMLINK_counts c = pair->toward[1 - from].counts;
    LOCK_leave(pair->lock);
    return c;
}

// Includes delayed items that can't be read yet and, for a stream, the read part of the front
// chunk.
int MEMLINK_pending(MEMLINK_pair *pair, int to)
{
    if (!pair || to < 0 || to > 1)
        return 0;
    LOCK_enter(pair->lock);
    const Direction &d = pair->toward[to];
    int n = pair->kind == MEMLINK_STREAM ? (int)d.queuedBytes : (int)d.queue.size();
    LOCK_leave(pair->lock);
    return n;
}

// Bypasses faults, room limits, the pulled cable and the counters; the data is due at once.
void MEMLINK_inject(MEMLINK_pair *pair, int to, const void *data, int length)
{
    if (!pair || to < 0 || to > 1 || !data || length <= 0)
        return;
    LOCK_enter(pair->lock);
    Direction &d = pair->toward[to];
    const auto *bytes = static_cast<const uint8_t *>(data);
    enqueue(d, Item{std::vector<uint8_t>(bytes, bytes + length), pair->ends[to].services, 0});
    LOCK_leave(pair->lock);
}

namespace {

// The open of both ends. One at a time.
struct BothOpen {
    std::mutex running;
    MEMLINK_pair *pair;
    ConnRec *records[2];
    int (*aborts[2])(ConnRec *);
    std::atomic<int> calls[2];
    const ConnProtocolOps *protocol;
    int maxpayload;
    int flags;
    int secondResult;
    bool secondTried;
};
BothOpen &both()
{
    static BothOpen *b = new BothOpen;
    return *b;
}

// Abort test of either end: the record's own, else a limit of ten seconds.
int limitedAbort(ConnRec *record)
{
    BothOpen &o = both();
    int i = record == o.records[0] ? 0 : 1;
    if (o.aborts[i])
        return o.aborts[i](record);
    // Counts calls, so the limit is ten seconds only when called once per tick. At a rate of 60,
    // call 601 is the first to abort.
    return o.calls[i].fetch_add(1) + 1 > 10 * TIMER_rate();
}

// In test mode: a's abort test opens b once, then a waits on.
int abortOpensSecond(ConnRec *record)
{
    BothOpen &o = both();
    if (!o.secondTried) {
        // Set before the open, so another call of this test during it does not open b twice.
        o.secondTried = true;
        o.secondResult = CONN_open(o.records[1], o.protocol, MEMLINK_ops(o.pair), o.maxpayload, o.flags);
    }
    // A failed open of b aborts a at once, as a would have no partner.
    return !o.secondResult || limitedAbort(record);
}

void openFirst(void *argument)
{
    BothOpen &o = both();
    *static_cast<int *>(argument) = CONN_open(o.records[0], o.protocol, MEMLINK_ops(o.pair), o.maxpayload, o.flags);
}

} // namespace

// Returns 1 only when both ends opened; otherwise an end that did open is closed again. The
// records stay attached either way.
int MEMLINK_openboth(MEMLINK_pair *pair, ConnRec *a, ConnRec *b, const ConnProtocolOps *protocol, int maxpayload,
                     int flags)
{
    if (!pair || !a || !b || !protocol)
        return 0;
    BothOpen &o = both();
    std::lock_guard<std::mutex> l(o.running);
    MEMLINK_attach(pair, 0, a);
    MEMLINK_attach(pair, 1, b);
    o.pair = pair;
    o.records[0] = a;
    o.records[1] = b;
    // Saved before the tests are replaced below; limitedAbort still calls a record's own test
    // through these.
    o.aborts[0] = a->aborttest;
    o.aborts[1] = b->aborttest;
    o.calls[0] = 0;
    o.calls[1] = 0;
    o.protocol = protocol;
    o.maxpayload = maxpayload;
    o.flags = flags;
    o.secondResult = 0;
    o.secondTried = false;
    b->aborttest = limitedAbort;
    int first = 0, second = 0;
    if (TIMER_testing()) {
        a->aborttest = abortOpensSecond;
        first = CONN_open(a, protocol, MEMLINK_ops(pair), maxpayload, flags);
        // Stays 0 when a's open never called its abort test, and the whole open then fails.
        second = o.secondResult;
    } else {
        a->aborttest = limitedAbort;
        THREAD_record thread{};
        if (THREAD_createarg(openFirst, &first, 0, THREAD_NORMAL, 0, &thread)) {
            second = CONN_open(b, protocol, MEMLINK_ops(pair), maxpayload, flags);
            // The thread writes to first in this stack frame, so it must end before first is read
            // and the abort tests are restored.
            THREAD_wait(&thread, 0);
        }
    }
    a->aborttest = o.aborts[0];
    b->aborttest = o.aborts[1];
    if (first && second)
        return 1;
    if (first)
        CONN_close(a);
    if (second)
        CONN_close(b);
    return 0;
}
