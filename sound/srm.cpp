// The stream request manager.
#include "sound/srm.h"

#include "cmn/asyncfile.h"
#include "cmn/filesys.h"
#include "cmn/list.h"
#include "cmn/mem.h"
#include "pc/timer.h"
#include "sound/library/snd.h"
#include "sound/library/sndstream.h"

#include <cstring>
#include <initializer_list>

namespace {

// Set as the last step of SRM_init and cleared as the last step of SRM_shutdown. While it is false
// the lists and packets do not exist, so the entry points that touch them return early.
bool started = false;
SrmRequest *packets = nullptr;
// A packet sits in at most one of these lists at a time. It goes from free to pending, then to the
// stream or file list, and back to free through complete().
LIST_header freeList, pendingList, streamList, fileList;
SrmStreamSlot slots[SRM_SLOTS];
// A stack of the unused slots: the entries below slotTop are free, and the next one handed out is
// slotStack[slotTop - 1].
SrmStreamSlot *slotStack[SRM_SLOTS];
int slotTop = 0;

int type(const SrmRequest *r) { return r->kind & 0x7F; }
// Only stream requests carry a slot. Reads leave it null, so every change to a slot's counters has
// to be guarded by this test.
bool isStream(const SrmRequest *r) { return type(r) == SRM_PLAYFILE || type(r) == SRM_PLAYMEMORY; }

// The difference is taken unsigned and then read as signed, so the test survives a wrap of the
// tick counter. With a deadline of 0x10 and ticks at 0xFFFFFFF8 the difference is -0x18, so the
// request has not expired; at 0x10 it is 0 and it has.
bool expired(const SrmRequest *r) { return (int32_t)(TIMER_ticks() - (uint32_t)r->deadline) >= 0; }

// Stores the final status; the packet goes to the free list's tail, so it
// is reused only after every packet ahead of it and its status stays
// readable until then.
void complete(SrmRequest *r, int status)
{
    r->status = status;
    LIST_append(&freeList, r);
}

// Under the pending list's lock: before the first packet of a greater
// priority, so that equal priorities keep their order of arrival.
void insertPending(SrmRequest *r)
{
    // The list is emptied into an array and rebuilt in order with the new packet in its place. For
    // example, a 3 added to 1, 3, 3, 5 lands just before the 5. The lock is held throughout, so
    // nobody else sees the half-built list.
    LIST_lock(&pendingList);
    SrmRequest *held[SRM_PACKETS];
    int n = 0;
    while (void *p = LIST_pop(&pendingList))
        if (n < SRM_PACKETS)
            held[n++] = static_cast<SrmRequest *>(p);
    bool placed = false;
    for (int i = 0; i < n; i++) {
        if (!placed && held[i]->priority > r->priority) {
            LIST_append(&pendingList, r);
            placed = true;
        }
        LIST_append(&pendingList, held[i]);
    }
    // No waiting packet has a greater priority value, or the list was empty, so the new one goes
    // last.
    if (!placed)
        LIST_append(&pendingList, r);
    LIST_unlock(&pendingList);
}

// Copies the caller's request into a packet from the free list and queues it. The returned pointer
// is what callers use to poll or cancel. Null means the manager is not started or every packet is
// in use.
SrmRequest *submit(const SrmRequest &request)
{
    if (!started)
        return nullptr;
    SrmRequest *r = static_cast<SrmRequest *>(LIST_pop(&freeList));
    if (!r)
        return nullptr;
    *r = request;
    r->link = nullptr;
    r->status = SRM_STATUS_PENDING;
    if (isStream(r))
        r->slot->pending++;
    insertPending(r);
    r->handle = -1;
    // The request arrives with a timeout relative to now; from here on the field holds an absolute
    // tick count. A timeout of 0 is therefore already due at the next admission pass.
    r->deadline = (int32_t)(TIMER_ticks() + (uint32_t)request.deadline);
    return r;
}

// A copy of the name, or false when it does not fit (never truncated).
bool copyName(char *to, const char *name)
{
    if (!name)
        return false;
    // The terminator needs a byte too, so the longest name accepted has SRM_NAMESIZE - 1
    // characters.
    size_t n = strnlen(name, SRM_NAMESIZE);
    if (n >= SRM_NAMESIZE)
        return false;
    std::memcpy(to, name, n);
    to[n] = 0;
    return true;
}

// ---- play handlers ----------------------------------------------------------

int playFile(SrmRequest *r) { return SND_queuefile(r->slot->stream, 100, r->fileName, r->offset); }
int playMemory(SrmRequest *r) { return SND_queuememory(r->slot->stream, 100, r->buffer, r->offset); }
int replaceFile(SrmRequest *r)
{
    SND_stopstream(r->slot->stream);
    return playFile(r);
}
int replaceMemory(SrmRequest *r)
{
    SND_stopstream(r->slot->stream);
    return playMemory(r);
}

// By type + 2 x the stop bit.
int (*const playHandlers[4])(SrmRequest *) = {playFile, playMemory, replaceFile, replaceMemory};

// ---- active requests ----------------------------------------------------------

void stepStream(SrmRequest *r)
{
    switch (r->phase) {
    case 0: {
        // The index relies on the two stream kinds having the values 0 and 1; the stop bit then
        // picks the second pair of handlers.
        int h = playHandlers[type(r) + ((r->kind & SRM_STOPFIRST) ? 2 : 0)](r);
        r->handle = h;
        if (h < 0) {
            r->status = SRM_STATUS_FAILED;
            r->phase = 2;
        } else {
            r->status = SRM_STATUS_ACTIVE;
            r->phase = 1;
        }
        break;
    }
    case 1: {
        int32_t st[4];
        SND_lock();
        int e = SND_getitemstatus(r->handle, st);
        SND_unlock();
        if (e < 0) {
            r->status = SRM_STATUS_FAILED;
            r->phase = 2;
        } else if (st[0] == SND_ITEM_GONE) {
            r->status = SRM_STATUS_DONE;
            r->phase = 2;
        }
        break;
    }
    default:
        // The place in the stream is given back only here. If an item is seen gone in update N,
        // inFlight drops in N+1 after that update's admission, so a request waiting for room is
        // admitted in N+2.
        r->slot->inFlight--;
        LIST_remove(&streamList, r);
        complete(r, r->status);
        break;
    }
}

// Only SRM_READFILE opens a file of its own; SRM_LOADFILE works by name. Clearing the handle makes
// a second call harmless.
void closeFile(SrmRequest *r)
{
    if (type(r) == SRM_READFILE && r->fileHandle) {
        FILESYS_close(r->fileHandle, 100);
        r->fileHandle = 0;
    }
}

void stepFile(SrmRequest *r)
{
    switch (r->phase) {
    case 0: {
        int h = 0;
        if (type(r) == SRM_LOADFILE) {
            h = ASYNCFILE_loadat(r->fileName, r->buffer, r->length);
        } else {
            int file = 0;
            if (FILESYS_open(r->fileName, 1, 100, &file) && file) {
                r->fileHandle = file;
                h = ASYNCFILE_read(file, r->offset, r->buffer, r->length);
            }
        }
        // Every failed start is stored as -1, so that phase 2 and abortRequest know there is no
        // asynchronous operation to release or cancel.
        r->handle = h > 0 ? h : -1;
        if (h <= 0) {
            r->status = SRM_STATUS_FAILED;
            r->phase = 2;
        } else {
            r->status = SRM_STATUS_ACTIVE;
            r->phase = 1;
        }
        break;
    }
    case 1: {
        int d = ASYNCFILE_done(r->handle);
        if (d < 0) {
            r->status = SRM_STATUS_FAILED;
            r->phase = 2;
        } else if (d > 0) {
            r->status = SRM_STATUS_DONE;
            r->phase = 2;
        }
        break;
    }
    default: {
        if (r->handle > 0) {
            void *buffer = nullptr;
            int bytes = 0;
            // A read that brought less than asked (the file is shorter, or
            // could not be opened) has failed.
            if (ASYNCFILE_release(r->handle, &buffer, &bytes) < 0 || !buffer ||
                (type(r) == SRM_READFILE && bytes != r->length))
                r->status = SRM_STATUS_FAILED;
        }
        closeFile(r);
        LIST_remove(&fileList, r);
        complete(r, r->status);
        break;
    }
    }
}

// Cancels an admitted request that is already out of its list.
void abortRequest(SrmRequest *r)
{
    if (isStream(r)) {
        r->slot->inFlight--;
        // The stop applies to the stream as a whole, not to this request's item alone.
        if (r->slot->stream >= 0)
            SND_stopstream(r->slot->stream);
    } else {
        // The read is cancelled before its file is closed, since it works on that file handle.
        if (r->handle > 0)
            ASYNCFILE_cancel(r->handle);
        closeFile(r);
    }
    complete(r, SRM_STATUS_CANCELLED);
}

bool cancelPending(SrmRequest *r)
{
    // The removal doubles as the membership test: it fails when the packet has already been
    // admitted or completed, and then no counter is touched.
    if (!LIST_remove(&pendingList, r))
        return false;
    if (isStream(r))
        r->slot->pending--;
    complete(r, SRM_STATUS_CANCELLED);
    return true;
}

bool cancelActive(SrmRequest *r)
{
    LIST_header *list = isStream(r) ? &streamList : &fileList;
    if (!LIST_remove(list, r))
        return false;
    abortRequest(r);
    return true;
}

} // namespace

// Returns 1 only when this call started the manager. A second call returns 0 and leaves the
// running state alone.
int SRM_init()
{
    if (started)
        return 0;
    packets = static_cast<SrmRequest *>(MEM_alloc("Aud:SRMreqpkt", (int)sizeof(SrmRequest) * SRM_PACKETS, 0));
    if (!packets)
        return 0;
    if (!LIST_init(&freeList, nullptr, 0) || !LIST_init(&pendingList, nullptr, 0) ||
        !LIST_init(&streamList, nullptr, 0) || !LIST_init(&fileList, nullptr, 0)) {
        LIST_free(&freeList);
        LIST_free(&pendingList);
        LIST_free(&streamList);
        LIST_free(&fileList);
        MEM_free(packets);
        packets = nullptr;
        return 0;
    }
    for (int i = 0; i < SRM_SLOTS; i++) {
        std::memset(&slots[i], 0, sizeof slots[i]);
        slots[i].stream = -1;
        slotStack[i] = &slots[i];
    }
    slotTop = SRM_SLOTS;
    std::memset(packets, 0, sizeof(SrmRequest) * SRM_PACKETS);
    for (int i = 0; i < SRM_PACKETS; i++)
        LIST_append(&freeList, &packets[i]);
    started = true;
    return 1;
}

void SRM_shutdown()
{
    if (!started)
        return;
    // This must come before the lists are freed, because each cancelled packet is appended to the
    // free list.
    SRM_cancelAll();
    LIST_free(&freeList);
    LIST_free(&pendingList);
    LIST_free(&streamList);
    LIST_free(&fileList);
    MEM_free(packets);
    packets = nullptr;
    started = false;
}

void SRM_update()
{
    if (!started)
        return;
    // 1. Admission, in priority order.
    LIST_lock(&pendingList);
    SrmRequest *r = static_cast<SrmRequest *>(LIST_item(&pendingList, 0));
    while (r) {
        // The successor is read first, because moving or completing the packet puts it in another
        // list and changes its link.
        SrmRequest *next = r->link;
        // Deadlines are checked only here, while a request is pending. Once admitted, it runs for
        // as long as it needs.
        if (expired(r)) {
            LIST_removeunlocked(&pendingList, r);
            if (isStream(r))
                r->slot->pending--;
            complete(r, SRM_STATUS_EXPIRED);
        } else if (isStream(r)) {
            // A request whose stream is full stays pending without holding up those behind it,
            // which may be for other streams or plain reads.
            if (r->slot->inFlight < r->slot->capacity) {
                r->slot->inFlight++;
                r->slot->pending--;
                r->phase = 0;
                LIST_removeunlocked(&pendingList, r);
                LIST_append(&streamList, r);
            }
        } else {
            r->phase = 0;
            LIST_removeunlocked(&pendingList, r);
            LIST_append(&fileList, r);
        }
        r = next;
    }
    LIST_unlock(&pendingList);
    // 2. One phase of every stream request.
    r = static_cast<SrmRequest *>(LIST_item(&streamList, 0));
    while (r) {
        SrmRequest *next = r->link;
        stepStream(r);
        r = next;
    }
    // 3. One phase of the first read.
    if (SrmRequest *f = static_cast<SrmRequest *>(LIST_item(&fileList, 0)))
        stepFile(f);
}

void SRM_cancelAll()
{
    if (!started)
        return;
    // Packets are popped before they are cancelled, as abortRequest expects them to be out of
    // their list.
    while (SrmRequest *r = static_cast<SrmRequest *>(LIST_pop(&pendingList))) {
        if (isStream(r))
            r->slot->pending--;
        complete(r, SRM_STATUS_CANCELLED);
    }
    while (SrmRequest *r = static_cast<SrmRequest *>(LIST_pop(&fileList)))
        abortRequest(r);
    while (SrmRequest *r = static_cast<SrmRequest *>(LIST_pop(&streamList)))
        abortRequest(r);
}

SrmStreamSlot *SRM_openStream(const SndParams *params, int items, int bufferBytes)
{
    if (!started || slotTop == 0 || items < 1 || items > 126 || bufferBytes < 0)
        return nullptr;
    SrmStreamSlot *s = slotStack[slotTop - 1];
    // The block count grows with the buffer and is at least 6: 17410 bytes give 10 + 6 = 16
    // blocks. The total size is summed in 64 bits so that a large buffer is refused rather than
    // wrapping.
    int blocks = bufferBytes / 1741 + 6;
    int64_t size = (int64_t)bufferBytes + SND_streamsizeown(items + 1, blocks);
    if (size > 0x7FFFFFFF)
        return nullptr;
    void *block = MEM_alloc("Aud:sndstr", (int)size, 0);
    if (!block)
        return nullptr;
    SndParams defaults;
    if (!params) {
        SND_initparams(&defaults);
        params = &defaults;
    }
    int stream = SND_openstream(params, items, blocks, block, (int)size);
    if (stream < 0) {
        MEM_free(block);
        return nullptr;
    }
    // The slot leaves the stack only once the stream is open, so the earlier failure paths have at
    // most the memory block to undo.
    slotTop--;
    s->stream = stream;
    s->capacity = items;
    s->inFlight = 0;
    s->pending = 0;
    s->block = block;
    s->blockSize = (int32_t)size;
    return s;
}

// The stream is closed before its block is freed, since it was opened on that memory. A null slot
// is ignored, as is any call when all slots are already back on the stack.
void SRM_closeStream(SrmStreamSlot *slot)
{
    if (!started || !slot || slotTop >= SRM_SLOTS)
        return;
    if (slot->stream >= 0)
        SND_closestream(slot->stream);
    slot->stream = -1;
    MEM_free(slot->block);
    slot->block = nullptr;
    slotStack[slotTop++] = slot;
}

SrmRequest *SRM_requestStream(SrmStreamSlot *slot, const char *fileName, int offset, int priority, int timeout,
                              int stopFirst)
{
    if (!started || !slot || slot->stream < 0)
        return nullptr;
    SrmRequest r;
    std::memset(&r, 0, sizeof r);
    if (!copyName(r.fileName, fileName))
        return nullptr;
    r.slot = slot;
    r.offset = offset;
    r.priority = priority;
    // Only a stopFirst of exactly 1 sets the stop bit; any other value queues behind what is
    // playing.
    r.kind = (uint8_t)(SRM_PLAYFILE | (stopFirst == 1 ? SRM_STOPFIRST : 0));
    r.deadline = timeout;
    return submit(r);
}

// The data go straight into the caller's buffer, which must stay valid until the request has
// ended. Lower priority values are served first. Note that timeout comes before priority here, the
// reverse of SRM_requestStream.
SrmRequest *SRM_requestRead(const char *fileName, int offset, void *buffer, int length, int timeout, int priority)
{
    if (!started || !buffer || length < 0)
        return nullptr;
    SrmRequest r;
    std::memset(&r, 0, sizeof r);
    if (!copyName(r.fileName, fileName))
        return nullptr;
    r.offset = offset;
    r.buffer = buffer;
    r.length = length;
    r.priority = priority;
    r.kind = SRM_READFILE;
    r.deadline = timeout;
    return submit(r);
}

int SRM_getStatus(const SrmRequest *request) { return request ? request->status : 0; }

// Tries the pending list, then the active ones. Returns 0 when the packet is in neither, for
// instance because it has already completed.
int SRM_cancel(SrmRequest *request)
{
    if (!started || !request)
        return 0;
    if (cancelPending(request))
        return 1;
    return cancelActive(request) ? 1 : 0;
}

void SRM_cancelStream(int streamHandle)
{
    if (!started)
        return;
    for (LIST_header *list : {&pendingList, &streamList}) {
        // Each pass takes out one match under the lock, completes it after unlocking, and starts
        // again from the head, so no link is followed across the unlocked stretch.
        for (;;) {
            SrmRequest *hit = nullptr;
            LIST_lock(list);
            for (SrmRequest *r = static_cast<SrmRequest *>(LIST_item(list, 0)); r; r = r->link)
                if (isStream(r) && r->slot && r->slot->stream == streamHandle) {
                    hit = r;
                    break;
                }
            if (hit)
                LIST_removeunlocked(list, hit);
            LIST_unlock(list);
            if (!hit)
                break;
            if (list == &pendingList)
                hit->slot->pending--;
            else
                hit->slot->inFlight--;
            complete(hit, SRM_STATUS_CANCELLED);
        }
    }
}

// Counts the requests still waiting plus those admitted and not yet retired.
int SRM_getOutstanding(const SrmStreamSlot *slot) { return slot ? slot->pending + slot->inFlight : 0; }

int SRM_activeItems(const SrmStreamSlot *slot, int32_t *items, int max)
{
    if (!started || !slot)
        return 0;
    int n = 0;
    LIST_lock(&streamList);
    for (SrmRequest *r = static_cast<SrmRequest *>(LIST_item(&streamList, 0)); r && n < max; r = r->link)
        if (r->slot == slot && r->handle >= 0)
            items[n++] = r->handle;
    LIST_unlock(&streamList);
    return n;
}
