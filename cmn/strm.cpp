// Streaming reader.
#include "cmn/strm.h"

#include "cmn/bytes.h"
#include "cmn/filesys.h"
#include "cmn/fileops.h"
#include "pc/lock.h"
#include "pc/thread.h"
#include "pc/timer.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

enum { KIND_FILE = 0, KIND_MEMORY = 1 };
enum { OP_NONE = 0, OP_OPEN = 1, OP_CLOSE = 2, OP_READ = 3 };
enum { GUARD = 64 };
const int32_t OP_ISSUING = -1; // an op is being queued: its handle follows

std::atomic<uint32_t> g_serial{256};

struct Locked {
    STRM_stream *s;
    explicit Locked(STRM_stream *stream) : s(stream) { LOCK_enter(s->lock); }
    ~Locked() { LOCK_leave(s->lock); }
    Locked(const Locked &) = delete;
    Locked &operator=(const Locked &) = delete;
};

uint8_t *at(STRM_stream *s, uint32_t offset) { return reinterpret_cast<uint8_t *>(s) + offset; }
uint32_t tagAt(STRM_stream *s, uint32_t pos) { return bytes::getLE32(at(s, pos)); }
uint32_t wordAt(STRM_stream *s, uint32_t pos) { return bytes::getLE32(at(s, pos) + 4); }
void setTag(STRM_stream *s, uint32_t pos, uint32_t tag) { bytes::putLE32(at(s, pos), tag); }
void setWord(STRM_stream *s, uint32_t pos, uint32_t word) { bytes::putLE32(at(s, pos) + 4, word); }
uint32_t sizeOf(uint32_t word) { return word & 0xFFFFFF; }

STRM_request *request(STRM_stream *s, int i) { return reinterpret_cast<STRM_request *>(at(s, s->requests)) + i; }
STRM_channel *channel(STRM_stream *s, int i) { return reinterpret_cast<STRM_channel *>(at(s, s->channels)) + i; }
STRM_substream *sub(STRM_stream *s, int n) { return reinterpret_cast<STRM_substream *>(at(s, s->substreams)) + (n - 1); }

STRM_stream *streamOf(STRM_substream *h)
{
    if (!h)
        return nullptr;
    auto *s = reinterpret_cast<STRM_stream *>(reinterpret_cast<uint8_t *>(h) - h->streamOffset);
    return s->magic == STRM_MAGIC ? s : nullptr;
}

bool aligned(STRM_stream *s, uint32_t pos) { return ((reinterpret_cast<uintptr_t>(s) + pos) & 63) == 0; }
uint32_t alignPos(STRM_stream *s, uint32_t pos)
{
    uintptr_t a = reinterpret_cast<uintptr_t>(s) + pos;
    return pos + (uint32_t)(((a + 63) & ~(uintptr_t)63) - a);
}

// The largest chunk that can ever be completed in the ring: it must fit
// beside a full read and the guards.
int maxChunk(STRM_stream *s) { return (int)(s->ringEnd - s->ringStart) - STRM_PIECE - 3 * GUARD; }

// What to do once the lock is left: file ops are never queued under the
// stream lock (the file system may call back while holding its own).
struct Action {
    int kind = OP_NONE; // OP_OPEN, OP_CLOSE, OP_READ
    int priority = 0;
    int32_t raise = 0;  // op to re-queue at the urgent priority
};

void perform(STRM_stream *s, const Action &a);
Action fillRing(STRM_stream *s, int priority);
Action startNext(STRM_stream *s, int priority);

// Under the lock: the urgent flag follows the buffered bytes. Returns the
// op to raise when the stream has just become urgent.
int32_t updateUrgent(STRM_stream *s)
{
    int urgent = s->buffered < s->lowWater ? 1 : 0;
    if (urgent == s->urgent)
        return 0;
    s->urgent = urgent;
    return urgent && s->op > 0 ? s->op : 0;
}

void freeRequest(STRM_stream *s, int i)
{
    STRM_request *r = request(s, i);
    if (r->older >= 0)
        request(s, r->older)->newer = r->newer;
    else if (s->oldest == i)
        s->oldest = r->newer;
    if (r->newer >= 0)
        request(s, r->newer)->older = r->older;
    else if (s->newest == i)
        s->newest = r->older;
    if (s->current == i)
        s->current = -1;
    r->state = STRM_FREE;
    r->older = -1;
    r->newer = (int16_t)s->freeList;
    s->freeList = i;
}

// Under the lock: frees the oldest requests whose data has all been
// released (the read pointer has reached the next request's data).
void freeReleased(STRM_stream *s)
{
    while (s->oldest >= 0 && s->oldest != s->current) {
        STRM_request *old = request(s, s->oldest);
        if (old->newer < 0)
            break;
        STRM_request *next = request(s, old->newer);
        if (next->state == STRM_QUEUED || next->dataStart != s->readPos)
            break;
        freeRequest(s, s->oldest);
    }
}

// Under the lock: moves the read pointer over released chunks and wrap
// markers.
void skipReleased(STRM_stream *s)
{
    for (;;) {
        freeReleased(s);
        if (s->readPos == s->routePos)
            return;
        uint32_t tag = tagAt(s, s->readPos);
        if (tag == STRM_TAG_WRAP)
            s->readPos = s->ringBase;
        else if (tag == STRM_TAG_CONSUMED)
            s->readPos += sizeOf(wordAt(s, s->readPos));
        else
            return;
    }
}

// Under the lock: the chunk header at pos, following a wrap marker.
uint32_t follow(STRM_stream *s, uint32_t pos)
{
    if (pos != s->routePos && tagAt(s, pos) == STRM_TAG_WRAP)
        return s->ringBase;
    return pos;
}

// Under the lock: the first chunk of sub-stream n after the one at pos that
// no consumer has taken yet, 0 when none is routed.
uint32_t nextOf(STRM_stream *s, uint32_t pos, int n)
{
    for (uint32_t p = follow(s, pos + sizeOf(wordAt(s, pos))); p != s->routePos;
         p = follow(s, p + sizeOf(wordAt(s, p)))) {
        if (tagAt(s, p) != STRM_TAG_CONSUMED && (int)(wordAt(s, p) >> 24) == n)
            return p;
    }
    return 0;
}

// Under the lock: a routed chunk leaves the counts (taken == it was handed
// to a consumer, and only the stream counts it).
void dropChunk(STRM_stream *s, uint32_t pos, int32_t &raise)
{
    uint32_t word = wordAt(s, pos);
    int n = (int)(word >> 24);
    int size = (int)sizeOf(word);
    if (n >= 1 && n <= (int)s->substreamCount) {
        STRM_substream *ss = sub(s, n);
        ss->buffered -= size;
        if (ss->next == pos) // its next chunk goes: the one after it follows
            ss->next = ss->buffered > 0 ? nextOf(s, pos, n) : 0;
    }
    s->buffered -= size;
    setTag(s, pos, STRM_TAG_CONSUMED);
    setWord(s, pos, (uint32_t)size);
    if (int32_t op = updateUrgent(s))
        raise = op;
}

// Under the lock: drops the routed chunks in [from, to) that no consumer
// holds. Chunks a consumer holds stay until it releases them.
void dropRegion(STRM_stream *s, uint32_t from, uint32_t to, int32_t &raise)
{
    uint32_t p = from;
    while (p != to && p != s->routePos) {
        if (tagAt(s, p) == STRM_TAG_WRAP) {
            p = s->ringBase;
            continue;
        }
        uint32_t word = wordAt(s, p);
        if (tagAt(s, p) != STRM_TAG_CONSUMED && (word >> 24) != 0)
            dropChunk(s, p, raise);
        p += sizeOf(word);
    }
}

// Under the lock: routes the complete chunks between the routing and the
// fill pointer. Returns 1 when the request's end tag was routed, -1 when a
// chunk header was bad (the request's data ends there), else 0.
int route(STRM_stream *s, STRM_request *r, int32_t &raise)
{
    while ((int64_t)s->fillPos - (int64_t)s->routePos >= 8) {
        uint32_t pos = s->routePos;
        uint32_t tag = tagAt(s, pos);
        uint32_t word = wordAt(s, pos);
        if ((word & 0xFF000000u) || word < 8 || (int64_t)word > maxChunk(s))
            return -1;
        if ((int64_t)pos + word > s->fillPos)
            return 0;
        uint32_t size = word;
        bool end = r->endTag != 0 && tag == r->endTag;
        if (end)
            size = alignPos(s, pos + size) - pos;
        int target = 0;
        if (tag != STRM_TAG_WRAP && tag != STRM_TAG_CONSUMED) {
            for (uint32_t c = 0; c < s->channelCount; c++) {
                STRM_channel *ch = channel(s, (int)c);
                if ((tag & ch->mask) == ch->value) {
                    target = ch->target;
                    break;
                }
            }
        }
        if (target >= 1 && target <= (int)s->substreamCount) {
            setWord(s, pos, size | ((uint32_t)target << 24));
            STRM_substream *ss = sub(s, target);
            if (ss->buffered == 0)
                ss->next = pos;
            ss->buffered += (int)size;
            s->buffered += (int)size;
            if (int32_t op = updateUrgent(s))
                raise = op;
        } else {
            setTag(s, pos, STRM_TAG_CONSUMED);
            setWord(s, pos, size);
        }
        s->routePos = pos + size;
        if (end)
            return 1;
    }
    return 0;
}

// Under the lock: the request's data has ended (or it was cancelled).
Action endRequest(STRM_stream *s, STRM_request *r)
{
    if (r->state == STRM_REQREADING)
        r->state = STRM_READ;
    return startNext(s, s->urgentPriority);
}

// Under the lock: bytes arrived at the fill pointer. ended: the source has
// no more.
Action arrived(STRM_stream *s, int n, bool ended)
{
    Action a;
    STRM_request *r = s->current >= 0 ? request(s, s->current) : nullptr;
    if (!r)
        return a;
    s->fillPos += (uint32_t)n;
    s->position += n;
    if (r->state == STRM_CANCELLED)
        return endRequest(s, r);
    int routed = route(s, r, a.raise);
    Action next = routed != 0 || ended ? endRequest(s, r) : fillRing(s, s->urgentPriority);
    next.raise = next.raise ? next.raise : a.raise;
    return next;
}

// Under the lock: makes room and reads into the ring (memory requests are
// copied at once).
Action fillRing(STRM_stream *s, int priority)
{
    Action a;
    for (;;) {
        skipReleased(s);
        STRM_request *r = s->current >= 0 ? request(s, s->current) : nullptr;
        if (!r || r->state != STRM_REQREADING)
            return r ? endRequest(s, r) : a;
        int64_t room;
        if (s->fillPos < s->readPos) {
            room = (int64_t)s->readPos - s->fillPos - GUARD - 1;
        } else {
            room = (int64_t)s->ringEnd - s->fillPos - GUARD;
            if (room < STRM_PIECE) {
                // Wrap: the bytes of an incomplete chunk move to the base.
                uint32_t moved = s->fillPos - s->routePos;
                uint32_t base = s->ringStart;
                if (r->kind == KIND_FILE)
                    base += (64 - (uint32_t)((reinterpret_cast<uintptr_t>(s) + s->ringStart + moved) & 63)) & 63;
                if (s->readPos == s->routePos) {
                    // Nothing is held: the whole ring is free, and no marker
                    // is needed (nobody walks the old lap).
                    if (r->dataStart == s->routePos)
                        r->dataStart = base;
                    std::memmove(at(s, base), at(s, s->routePos), moved);
                    s->ringBase = s->readPos = s->routePos = base;
                    s->fillPos = base + moved;
                    room = (int64_t)s->ringEnd - s->fillPos - GUARD;
                } else if ((int64_t)base + moved + GUARD + 1 <= (int64_t)s->readPos) {
                    std::memmove(at(s, base), at(s, s->routePos), moved);
                    setTag(s, s->routePos, STRM_TAG_WRAP);
                    setWord(s, s->routePos, 8);
                    s->ringBase = base;
                    s->routePos = base;
                    s->fillPos = base + moved;
                    room = (int64_t)s->readPos - s->fillPos - GUARD - 1;
                } else {
                    room = -1;
                }
            }
        }
        if (room < STRM_PIECE) {
            if (s->buffered == 0) {
                // Nothing will ever be released: the chunk in the ring can
                // never be completed. Its request's data ends here.
                s->fillPos = s->routePos;
                return endRequest(s, r);
            }
            s->state = STRM_WAITING;
            return a;
        }
        s->state = STRM_READING;
        if (r->kind == KIND_MEMORY) {
            int left = r->start - s->position;
            int n = (int)std::min<int64_t>(room, left);
            std::memcpy(at(s, s->fillPos), r->memory + s->position, (size_t)n);
            s->fillPos += (uint32_t)n;
            s->position += n;
            int routed = route(s, r, a.raise);
            if (routed != 0 || s->position >= r->start)
                return endRequest(s, r);
            continue;
        }
        a.kind = OP_READ;
        a.priority = priority;
        return a;
    }
}

// Under the lock: the current request is done with; starts the next one.
Action startNext(STRM_stream *s, int priority)
{
    Action a;
    int i = s->current;
    if (i >= 0 && request(s, i)->state != STRM_QUEUED)
        i = request(s, i)->newer;
    else if (i < 0) {
        i = s->oldest;
        while (i >= 0 && request(s, i)->state != STRM_QUEUED)
            i = request(s, i)->newer;
    }
    if (i < 0) {
        s->state = STRM_IDLE;
        return a;
    }
    STRM_request *r = request(s, i);
    s->current = i;
    r->state = STRM_REQREADING;
    s->state = STRM_READING;
    // Bytes read beyond the last complete chunk are dropped, and the new
    // data starts on a 64-byte boundary: a filler chunk covers the gap.
    s->fillPos = s->routePos;
    if (!aligned(s, s->routePos)) {
        uint32_t gap = alignPos(s, s->routePos) - s->routePos;
        if (gap < 8)
            gap += 64;
        bool fits = s->routePos < s->readPos ? s->routePos + gap + GUARD + 1 <= s->readPos
                                              : s->routePos + gap + GUARD <= s->ringEnd;
        if (fits) {
            setTag(s, s->routePos, STRM_TAG_CONSUMED);
            setWord(s, s->routePos, gap);
            s->routePos += gap;
            s->fillPos = s->routePos;
        }
    }
    r->dataStart = s->routePos;
    if (r->kind == KIND_MEMORY) {
        s->position = 0;
        return fillRing(s, priority);
    }
    s->position = r->start;
    if (s->file && std::strcmp(s->fileName, r->name) == 0)
        return fillRing(s, priority);
    std::memcpy(s->fileName, r->name, sizeof s->fileName);
    a.kind = s->file ? OP_CLOSE : OP_OPEN;
    a.priority = s->file ? s->urgentPriority : priority;
    return a;
}

void opDone(FILE_ophandle op, int status, intptr_t user);

void perform(STRM_stream *s, const Action &a)
{
    if (a.raise > 0)
        FILESYS_setoppriority(a.raise, s->urgentPriority);
    if (a.kind == OP_NONE)
        return;
    int32_t file, position;
    uint32_t fill;
    char name[STRM_NAMESIZE];
    {
        Locked lock(s);
        s->op = OP_ISSUING;
        s->opKind = a.kind;
        file = s->file;
        position = s->position;
        fill = s->fillPos;
        std::memcpy(name, s->fileName, sizeof name);
        s->readSize = STRM_PIECE;
    }
    FILE_ophandle h = 0;
    intptr_t user = reinterpret_cast<intptr_t>(s);
    switch (a.kind) {
    case OP_OPEN:
        h = FILESYS_queueopen(name, FILE_MODE_READ, a.priority, user);
        break;
    case OP_CLOSE:
        h = FILESYS_queueclose(file, a.priority, user);
        break;
    case OP_READ:
        h = FILESYS_queueread(file, position, at(s, fill), STRM_PIECE, a.priority, user);
        break;
    }
    if (!h) {
        // No op to be had: the request's data ends; the stream goes on with
        // the next request only when one is queued later.
        Locked lock(s);
        s->op = 0;
        if (a.kind == OP_CLOSE)
            s->file = 0;
        if (s->current >= 0 && request(s, s->current)->state == STRM_REQREADING)
            request(s, s->current)->state = STRM_READ;
        s->state = STRM_IDLE;
        return;
    }
    {
        Locked lock(s);
        s->op = h;
    }
    FILESYS_callbackop(h, opDone);
}

void opDone(FILE_ophandle op, int, intptr_t user)
{
    auto *s = reinterpret_cast<STRM_stream *>(user);
    int result = FILESYS_completeop(op);
    Action a;
    {
        Locked lock(s);
        int kind = s->opKind;
        s->op = 0;
        s->opKind = OP_NONE;
        STRM_request *r = s->current >= 0 ? request(s, s->current) : nullptr;
        switch (kind) {
        case OP_OPEN:
            s->file = result;
            if (!result) {
                // A file that cannot be opened ends its request.
                s->fileName[0] = 0;
                a = r ? endRequest(s, r) : startNext(s, s->urgentPriority);
            } else if (!r || r->state != STRM_REQREADING)
                a = startNext(s, s->urgentPriority);
            else
                a = fillRing(s, s->urgentPriority);
            break;
        case OP_CLOSE:
            s->file = 0;
            if (!r || r->state != STRM_REQREADING)
                a = startNext(s, s->urgentPriority);
            else {
                a.kind = OP_OPEN;
                a.priority = s->urgentPriority;
            }
            break;
        case OP_READ: {
            int n = std::clamp(result, 0, (int)s->readSize);
            a = arrived(s, n, n < s->readSize);
            break;
        }
        default:
            break;
        }
        // The next op is as good as in flight: a destroy waiting on this
        // stream must not take its lock away before it is queued.
        if (a.kind != OP_NONE)
            s->op = OP_ISSUING;
    }
    perform(s, a);
}

int32_t queueRequest(STRM_substream *handle, int kind, const char *name, const void *data, int startOrSize,
                     uint32_t endTag)
{
    STRM_stream *s = streamOf(handle);
    if (!s)
        return 0;
    Action a;
    int32_t id;
    {
        Locked lock(s);
        // On an idle stream whose data has all been released, the finished
        // requests are no longer needed.
        skipReleased(s);
        if (s->state == STRM_IDLE && s->op == 0 && s->readPos == s->routePos) {
            while (s->oldest >= 0 && request(s, s->oldest)->state != STRM_QUEUED)
                freeRequest(s, s->oldest);
        }
        int i = s->freeList;
        if (i < 0)
            return 0;
        STRM_request *r = request(s, i);
        s->freeList = r->newer;
        uint32_t serial = g_serial.fetch_add(256);
        if (serial == 0)
            serial = g_serial.fetch_add(256);
        id = (int32_t)(serial | (uint32_t)i);
        std::memset(static_cast<void *>(r), 0, sizeof *r);
        r->id = id;
        r->kind = (uint8_t)kind;
        r->state = STRM_QUEUED;
        if (name) {
            std::strncpy(r->name, name, STRM_NAMESIZE - 1);
            r->name[STRM_NAMESIZE - 1] = 0;
        }
        r->memory = static_cast<const uint8_t *>(data);
        r->start = startOrSize;
        r->endTag = endTag;
        r->older = (int16_t)s->newest;
        r->newer = -1;
        if (s->newest >= 0)
            request(s, s->newest)->newer = (int16_t)i;
        else
            s->oldest = i;
        s->newest = i;
        if (s->state == STRM_IDLE)
            a = startNext(s, kind == KIND_MEMORY ? 0 : s->urgent ? s->urgentPriority : s->normalPriority);
    }
    perform(s, a);
    return id;
}

// Size of a memory image up to and including the first chunk with the end
// tag (the walk stops at a bad header).
int memorySize(const uint8_t *data, uint32_t endTag)
{
    int64_t pos = 0;
    for (;;) {
        uint32_t tag = bytes::getLE32(data + pos);
        uint32_t size = bytes::getLE32(data + pos + 4);
        if (size < 8 || size >= STRM_MAXCHUNK || pos + size > 0x7FFFFFFF)
            return (int)pos;
        pos += size;
        if (tag == endTag)
            return (int)pos;
    }
}

} // namespace

int STRM_blocksize(int requests, int channels, int substreams)
{
    return requests * STRM_REQUESTBYTES + channels * STRM_CHANNELBYTES + substreams * STRM_SUBSTREAMBYTES +
           STRM_STREAMBYTES + 64;
}

STRM_substream *STRM_create(int requests, int channels, int substreams, void *block, int blockBytes)
{
    if (!block || requests < 2 || requests > 256 || channels < 1 || channels > 16 || substreams < 1 ||
        substreams > channels)
        return nullptr;
    int64_t tables = STRM_STREAMBYTES + (int64_t)requests * STRM_REQUESTBYTES +
                     (int64_t)channels * STRM_CHANNELBYTES + (int64_t)substreams * STRM_SUBSTREAMBYTES;
    uintptr_t base = reinterpret_cast<uintptr_t>(block);
    uintptr_t ring = (base + (uintptr_t)tables + 64) & ~(uintptr_t)63;
    if (blockBytes < tables || (int64_t)(base + (uintptr_t)blockBytes) - (int64_t)ring < STRM_MINRING)
        return nullptr;
    auto *s = static_cast<STRM_stream *>(block);
    std::memset(block, 0, (size_t)tables);
    s->lock = LOCK_create();
    if (!s->lock)
        return nullptr;
    s->requests = STRM_STREAMBYTES;
    s->requestCount = (uint32_t)requests;
    s->channels = s->requests + (uint32_t)requests * STRM_REQUESTBYTES;
    s->channelCount = (uint32_t)channels;
    s->substreams = s->channels + (uint32_t)channels * STRM_CHANNELBYTES;
    s->substreamCount = (uint32_t)substreams;
    s->ringStart = (uint32_t)(ring - base);
    // The end is kept on a 64-byte boundary, so that a request's data, which
    // starts on one, always leaves room for a wrap marker.
    s->ringEnd = (uint32_t)(((base + (uintptr_t)blockBytes) & ~(uintptr_t)63) - base);
    s->ringBase = s->readPos = s->routePos = s->fillPos = s->ringStart;
    s->state = STRM_IDLE;
    s->normalPriority = STRM_NORMALPRIORITY;
    s->urgentPriority = STRM_URGENTPRIORITY;
    s->oldest = s->current = s->newest = -1;
    s->freeList = -1;
    for (int i = requests - 1; i >= 0; i--) {
        STRM_request *r = request(s, i);
        r->older = -1;
        r->newer = (int16_t)s->freeList;
        s->freeList = i;
    }
    for (int i = 0; i < channels; i++)
        *channel(s, i) = {0, 0, 1};
    for (int n = 1; n <= substreams; n++) {
        STRM_substream *ss = sub(s, n);
        ss->streamOffset = (uint32_t)(reinterpret_cast<uint8_t *>(ss) - reinterpret_cast<uint8_t *>(s));
        ss->number = n;
    }
    s->magic = STRM_MAGIC;
    return sub(s, 1);
}

void STRM_destroy(STRM_substream *handle)
{
    STRM_stream *s = streamOf(handle);
    if (!s)
        return;
    STRM_stop(handle);
    bool main = THREAD_iscurrent(nullptr);
    for (;;) {
        int32_t op;
        {
            Locked lock(s);
            op = s->op;
        }
        if (!op || (op > 0 && !FILESYS_devicerunning(op & (FILESYS_DEVICES - 1))))
            break;
        if (main)
            POLL_run(0);
        THREAD_sleep(0);
    }
    s->magic = 0;
    LOCK_destroy(s->lock);
    s->lock = nullptr;
    if (s->file && FILESYS_initialised())
        FILESYS_close(s->file, FILE_PRIORITY);
    s->file = 0;
}

void STRM_setchannel(STRM_substream *handle, int n, uint32_t mask, uint32_t value, int target)
{
    STRM_stream *s = streamOf(handle);
    if (!s)
        return;
    Locked lock(s);
    if (s->state != STRM_IDLE || n < 1 || n > (int)s->channelCount)
        return;
    if (!(target == -1 || target == -2 || (target >= 1 && target <= (int)s->substreamCount)))
        return;
    if (n == (int)s->channelCount && (mask != 0 || value != 0))
        return;
    *channel(s, n - 1) = {mask, value, target};
}

STRM_substream *STRM_getsubstream(STRM_substream *handle, int n)
{
    STRM_stream *s = streamOf(handle);
    if (!s || n < 1 || n > (int)s->substreamCount)
        return nullptr;
    return sub(s, n);
}

void STRM_setlowwater(STRM_substream *handle, int bytes)
{
    STRM_stream *s = streamOf(handle);
    if (!s)
        return;
    Action a;
    {
        Locked lock(s);
        s->lowWater = bytes;
        a.raise = updateUrgent(s);
    }
    perform(s, a);
}

int32_t STRM_queuefile(STRM_substream *handle, const char *name, int start, uint32_t endTag)
{
    if (!name || std::strlen(name) >= STRM_NAMESIZE)
        return 0;
    return queueRequest(handle, KIND_FILE, name, nullptr, std::max(start, 0), endTag);
}

int32_t STRM_queuememory(STRM_substream *handle, const void *data, int size, uint32_t endTag)
{
    if (!data || size < 0)
        return 0;
    if (size == 0)
        size = memorySize(static_cast<const uint8_t *>(data), endTag);
    return queueRequest(handle, KIND_MEMORY, nullptr, data, size, endTag);
}

void STRM_cancel(STRM_substream *handle, int32_t id)
{
    STRM_stream *s = streamOf(handle);
    if (!s)
        return;
    Action a;
    {
        Locked lock(s);
        int i = id & 0xFF;
        if (i >= (int)s->requestCount)
            return;
        STRM_request *r = request(s, i);
        if (r->id != id || r->state == STRM_FREE || r->state == STRM_CANCELLED)
            return;
        if (r->state == STRM_QUEUED) {
            freeRequest(s, i);
            return;
        }
        // Its data runs from its start (the read pointer for the oldest) to
        // the next request's start, or the routing pointer.
        uint32_t from = s->oldest == i ? s->readPos : r->dataStart;
        uint32_t to = s->routePos;
        if (r->newer >= 0 && request(s, r->newer)->state != STRM_QUEUED)
            to = request(s, r->newer)->dataStart;
        r->state = STRM_CANCELLED;
        dropRegion(s, from, to, a.raise);
        if (s->state == STRM_WAITING && s->op == 0) {
            Action b = fillRing(s, s->urgent ? s->urgentPriority : s->normalPriority);
            b.raise = b.raise ? b.raise : a.raise;
            a = b;
        }
    }
    perform(s, a);
}

void STRM_stop(STRM_substream *handle)
{
    STRM_stream *s = streamOf(handle);
    if (!s)
        return;
    Action a;
    Locked lock(s);
    // Queued requests go, newest first; the current one is cancelled and the
    // ones before it are freed.
    while (s->newest >= 0 && request(s, s->newest)->state == STRM_QUEUED)
        freeRequest(s, s->newest);
    if (s->current >= 0) {
        while (s->oldest >= 0 && s->oldest != s->current)
            freeRequest(s, s->oldest);
        STRM_request *r = request(s, s->current);
        if (r->state == STRM_REQREADING || r->state == STRM_READ)
            r->state = STRM_CANCELLED;
    }
    dropRegion(s, s->readPos, s->routePos, a.raise);
    skipReleased(s);
    if (s->state == STRM_WAITING && s->op == 0)
        s->state = STRM_IDLE;
}

void *STRM_nextchunk(STRM_substream *ss)
{
    STRM_stream *s = streamOf(ss);
    if (!s)
        return nullptr;
    Locked lock(s);
    if (ss->buffered <= 0 || !ss->next)
        return nullptr;
    uint32_t pos = ss->next;
    uint32_t size = sizeOf(wordAt(s, pos));
    setWord(s, pos, size);
    ss->buffered -= (int)size;
    ss->next = ss->buffered > 0 ? nextOf(s, pos, ss->number) : 0;
    return at(s, pos);
}

void STRM_release(STRM_substream *handle, void *chunk)
{
    STRM_stream *s = streamOf(handle);
    if (!s || !chunk)
        return;
    Action a;
    {
        Locked lock(s);
        uint8_t *c = static_cast<uint8_t *>(chunk);
        if (c < at(s, s->ringStart) || c >= at(s, s->ringEnd))
            return;
        uint32_t pos = (uint32_t)(c - reinterpret_cast<uint8_t *>(s));
        // Only a chunk handed out and still held: walk the buffered chunks
        // to make sure the pointer is one of them.
        bool found = false;
        for (uint32_t p = follow(s, s->readPos); p != s->routePos; p = follow(s, p + sizeOf(wordAt(s, p)))) {
            if (p == pos) {
                found = true;
                break;
            }
        }
        uint32_t tag = found ? tagAt(s, pos) : STRM_TAG_CONSUMED;
        if (tag == STRM_TAG_CONSUMED || tag == STRM_TAG_WRAP || (wordAt(s, pos) >> 24) != 0)
            return;
        dropChunk(s, pos, a.raise);
        if (s->state == STRM_WAITING && s->op == 0) {
            Action b = fillRing(s, s->urgent ? s->urgentPriority : s->normalPriority);
            b.raise = b.raise ? b.raise : a.raise;
            a = b;
        }
    }
    perform(s, a);
}

int STRM_available(STRM_substream *ss)
{
    STRM_stream *s = streamOf(ss);
    if (!s)
        return 0;
    Locked lock(s);
    return ss->buffered;
}

int STRM_state(STRM_substream *handle)
{
    STRM_stream *s = streamOf(handle);
    if (!s)
        return 0;
    Locked lock(s);
    return s->state;
}

int STRM_finished(STRM_substream *ss)
{
    STRM_stream *s = streamOf(ss);
    if (!s)
        return 0;
    Locked lock(s);
    return s->state == STRM_IDLE && s->op == 0 && ss->buffered == 0 ? 1 : 0;
}

int STRM_ringsize(STRM_substream *handle)
{
    STRM_stream *s = streamOf(handle);
    return s ? (int)(s->ringEnd - s->ringStart) : 0;
}

int STRM_buffered(STRM_substream *handle)
{
    STRM_stream *s = streamOf(handle);
    if (!s)
        return 0;
    Locked lock(s);
    return s->buffered;
}
