// Asynchronous file requests.
#include "cmn/asyncfile.h"

#include "cmn/abort.h"
#include "cmn/filesys.h"
#include "cmn/mem.h"
#include "pc/lock.h"
#include "pc/thread.h"
#include "pc/timer.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Runs each file request as a chain of queued file system ops, one in flight at a time. A load
// opens, sizes, reads in pieces and closes; a load into a caller's buffer skips the sizing; a
// range read only reads. As each op completes, step takes its result and issues the next, until
// finish marks the request done and calls its callback. Requests live in a fixed table under one
// lock, and a finished one keeps its block until it is released or cancelled.
enum Kind { LOAD, LOADAT, READ };
enum Stage { OPENING, SIZING, READING, CLOSING };

struct Request {
    ASYNCFILE_handle handle; // the slot alone while free
    int next;                // free-list link
    int bytesDone;
    // Set once ASYNCFILE_release has claimed the block; from then on only that call may free it.
    int released;
    int cancelled;
    int kind;
    int stage;
    int allocFlags;          // for the buffer of a whole-file load
    void *buffer;            // start of the buffer (caller's, or owned)
    int owned;               // the buffer was allocated by the request
    ASYNCFILE_callback callback;
    // Keeps the old op's handle until the next one replaces it, so it is 0 only before the chain
    // starts and after it ends. That is what "done" is tested by.
    FILE_ophandle op;        // op in flight, 0 when none
    int file;
    int position;
    int remaining;           // bytes still to read
    int piece;               // bytes asked of the read in flight
    uint8_t *write;
};

Request *g_blocks = nullptr;
int g_count = 0;
int g_freeHead = -1, g_freeTail = -1;
LOCK_object *g_lock = nullptr;
// Goes up in steps of 256, which leaves the low byte of a handle for the slot: serial 512 and slot
// 3 make handle 515. It starts at 256 so that no live handle can equal a bare slot number.
uint32_t g_serial = 256;

enum : uint32_t { SERIAL_LIMIT = 0x80000000u };

struct Guard {
    Guard() { LOCK_enter(g_lock); }
    ~Guard() { LOCK_leave(g_lock); }
    Guard(const Guard &) = delete;
    Guard &operator=(const Guard &) = delete;
};

// The block of a handle, or NULL when the handle is unknown. Under the lock.
Request *lookup(ASYNCFILE_handle handle)
{
    if (!g_blocks || handle < 256)
        return nullptr;
    // The slot alone is not enough: the whole handle must match, or an old handle would reach
    // whichever request has the block now.
    int slot = handle & 0xFF;
    if (slot >= g_count || g_blocks[slot].handle != handle)
        return nullptr;
    return &g_blocks[slot];
}

// Under the lock.
void freeBlock(Request &r, bool freeBuffer)
{
    int slot = (int)(&r - g_blocks);
    // Only a buffer the request allocated is freed here, never the caller's.
    if (freeBuffer && r.owned && r.buffer)
        MEM_free(r.buffer);
    r.buffer = nullptr;
    r.owned = 0;
    r.handle = slot; // every copy of the old handle is now unknown
    r.op = 0;
    r.callback = nullptr;
    r.next = -1;
    // Freed blocks join at the tail and are taken from the head, so a slot rests as long as
    // possible before it is used again.
    if (g_freeTail >= 0)
        g_blocks[g_freeTail].next = slot;
    else
        g_freeHead = slot;
    g_freeTail = slot;
}

// Takes the block at the head of the free list, gives it a new handle and clears what the last
// request left. Returns null, after reporting the message, when the table is missing or full.
Request *takeBlock(const char *message)
{
    if (!g_blocks) {
        ABORT_callback("%s", message);
        return nullptr;
    }
    Guard guard;
    if (g_freeHead < 0) {
        ABORT_callback("%s", message);
        return nullptr;
    }
    int slot = g_freeHead;
    Request &r = g_blocks[slot];
    g_freeHead = r.next;
    if (g_freeHead < 0)
        g_freeTail = -1;
    r.handle = (ASYNCFILE_handle)(g_serial | (uint32_t)slot);
    g_serial += 256;
    // Wraps before the top bit would be set, so a handle stays positive as a signed number.
    if (g_serial >= SERIAL_LIMIT)
        g_serial = 256;
    r.next = -1;
    r.bytesDone = 0;
    r.released = 0;
    r.cancelled = 0;
    r.callback = nullptr;
    r.op = 0;
    r.buffer = nullptr;
    r.owned = 0;
    r.allocFlags = 0;
    r.file = 0;
    r.position = 0;
    r.remaining = 0;
    r.piece = 0;
    r.write = nullptr;
    return &r;
}

const char *failMessage(const Request &r, int stage)
{
    switch (stage) {
    case OPENING:
        return r.kind == LOAD ? "ASYNCFILE_load - unable to initiate file open\n"
                              : "ASYNCFILE_loadat - unable to initiate file open\n";
    case SIZING:
        return "ASYNCFILE_load - unable to initiate file size get\n";
    case READING:
        return r.kind == READ ? "ASYNCFILE_read - unable to initiate file read\n"
                              : "ASYNCFILE_load[at] - unable to initiate file read\n";
    default:
        return "ASYNCFILE_load[at] - unable to initiate file close\n";
    }
}

void step(FILE_ophandle op, int status, intptr_t user);
void finish(Request &r);

// Queues the request's next op and installs the step callback. The request
// lock is never held here: the file system may call the callback while it
// holds its own device lock.
bool issue(Request &r, int stage, int priority, const char *name = nullptr)
{
    int slot = (int)(&r - g_blocks);
    FILE_ophandle h = 0;
    switch (stage) {
    case OPENING:
        h = FILESYS_queueopen(name, FILE_MODE_READ, priority, slot);
        break;
    case SIZING:
        h = FILESYS_queuesize(r.file, priority, slot);
        break;
    case READING:
        // A read never asks for more than is left, so it cannot run past the buffer's known size.
        r.piece = std::min(r.remaining, (int)ASYNCFILE_PIECE);
        h = FILESYS_queueread(r.file, r.position, r.write, r.piece, priority, slot);
        break;
    case CLOSING:
        h = FILESYS_queueclose(r.file, priority, slot);
        break;
    }
    if (!h) {
        ABORT_callback("%s", failMessage(r, stage));
        return false;
    }
    {
        // Stage and op must be in place before the callback is installed, since step may run at
        // once and reads the stage. After the install the request may already have moved on, so it
        // is not touched again.
        Guard guard;
        r.stage = stage;
        r.op = h;
    }
    FILESYS_callbackop(h, step);
    return true;
}

// Ends the chain: closes the file of a load, or finishes a range read.
void endChain(Request &r)
{
    // A range read leaves the file open, as it belongs to the caller. If the close cannot be
    // queued the request still finishes, so nobody waits for it for ever.
    if (r.kind == READ || !r.file || !issue(r, CLOSING, ASYNCFILE_PRIORITY))
        finish(r);
}

// Clearing op and fetching the callback under one lock settles who calls it: this function if it
// was installed by now, ASYNCFILE_setcallback if it comes later. The call is made outside the
// lock, so the callback may release its own request.
void finish(Request &r)
{
    ASYNCFILE_callback callback = nullptr;
    ASYNCFILE_handle handle = 0;
    {
        Guard guard;
        r.op = 0;
        // A cancelled request has no one left to collect it and is freed here without a callback,
        // unless a release is waiting and will free it.
        if (r.cancelled && !r.released) {
            freeBlock(r, true);
            return;
        }
        callback = r.callback;
        handle = r.handle;
    }
    if (callback)
        callback(handle);
}

void step(FILE_ophandle op, int, intptr_t user)
{
    Request &r = g_blocks[user];
    int result = FILESYS_completeop(op);
    int stage, cancelled;
    {
        Guard guard;
        stage = r.stage;
        cancelled = r.cancelled;
    }
    switch (stage) {
    case OPENING:
        // A failed open gives 0: there is nothing to close, and the request finishes with no
        // bytes.
        r.file = result;
        if (!result)
            finish(r);
        else if (cancelled)
            endChain(r);
        else if (r.kind == LOAD) {
            if (!issue(r, SIZING, ASYNCFILE_PRIORITY))
                endChain(r);
        } else if (!issue(r, READING, ASYNCFILE_PRIORITY))
            endChain(r);
        break;
    case SIZING: {
        if (cancelled) {
            endChain(r);
            break;
        }
        // Read no more than the size found now: a file that grows meanwhile
        // must not run past its buffer.
        int size = std::max(result, 0);
        // An empty file still gets one byte, so its release yields a buffer with a count of 0,
        // unlike a failed open.
        void *buffer = MEM_alloc("ASYNCFILEBUF", std::max(size, 1), r.allocFlags);
        if (!buffer) {
            endChain(r);
            break;
        }
        {
            Guard guard;
            r.buffer = buffer;
            r.owned = 1;
        }
        r.write = static_cast<uint8_t *>(buffer);
        r.remaining = size;
        if (size == 0 || !issue(r, READING, ASYNCFILE_PRIORITY))
            endChain(r);
        break;
    }
    case READING: {
        // A negative result counts as no bytes, and so ends the chain below.
        int n = std::clamp(result, 0, r.piece);
        {
            // The count is locked because other threads may collect it; the fields below belong to
            // the chain alone.
            Guard guard;
            r.bytesDone += n;
        }
        r.write += n;
        r.position += n;
        r.remaining -= n;
        // A piece that is not full means the end of the file, an error or the last part of the
        // range. With no maximum given, a file that is an exact number of pieces long takes one
        // more read, which brings nothing and ends the chain.
        if (n < ASYNCFILE_PIECE || r.remaining <= 0 || cancelled || !issue(r, READING, ASYNCFILE_PRIORITY))
            endChain(r);
        break;
    }
    default:
        finish(r);
        break;
    }
}

} // namespace

void ASYNCFILE_init(int count, int flags)
{
    if (g_blocks || g_lock) {
        ABORT_callback("ASYNCFILE_init - already initialized\n");
        return;
    }
    if (count > ASYNCFILE_MAXREQUESTS) {
        ABORT_callback("ASYNCFILE_init - too many async requests specified (max 256)\n");
        return;
    }
    // A count of zero or less still makes one block.
    count = std::max(count, 1);
    auto *blocks = static_cast<Request *>(MEM_alloc("ASYNCFILE", (int)sizeof(Request) * count, flags));
    if (!blocks)
        return;
    std::memset(static_cast<void *>(blocks), 0, sizeof(Request) * (size_t)count);
    g_lock = LOCK_create();
    // Must be set before the loop, because freeBlock works out a slot from its distance to
    // g_blocks. The loop then links the slots in rising order.
    g_blocks = blocks;
    g_count = count;
    g_freeHead = g_freeTail = -1;
    LOCK_enter(g_lock);
    for (int i = 0; i < count; i++)
        freeBlock(blocks[i], false);
    LOCK_leave(g_lock);
}

int ASYNCFILE_initialised() { return g_blocks != nullptr; }

// Cancels every live request, then waits until no op is left on a running device before freeing
// the table, because step still uses the blocks until its chain ends.
void ASYNCFILE_shutdown()
{
    if (!g_blocks)
        return;
    for (int i = 0; i < g_count; i++) {
        ASYNCFILE_handle h;
        {
            Guard guard;
            h = g_blocks[i].handle;
        }
        if (h >= 256)
            ASYNCFILE_cancel(h);
    }
    bool main = THREAD_iscurrent(nullptr);
    for (;;) {
        bool busy = false;
        {
            Guard guard;
            // The low bits of an op handle give its device. An op on a device that is not running
            // is not waited for, as it would never end.
            for (int i = 0; i < g_count && !busy; i++)
                busy = g_blocks[i].op != 0 && FILESYS_initialised() &&
                       FILESYS_devicerunning(g_blocks[i].op & (FILESYS_DEVICES - 1));
        }
        if (!busy)
            break;
        // The main thread goes on serving its polled services while it waits.
        if (main)
            POLL_run(0);
        THREAD_sleep(0);
    }
    MEM_free(g_blocks);
    g_blocks = nullptr;
    g_count = 0;
    g_freeHead = g_freeTail = -1;
    LOCK_destroy(g_lock);
    g_lock = nullptr;
}

ASYNCFILE_handle ASYNCFILE_load(const char *name, int flags)
{
    Request *r = takeBlock("ASYNCFILE_load - out of async request blocks\n");
    if (!r)
        return 0;
    r->kind = LOAD;
    r->allocFlags = flags;
    // Copied before the first op is queued, as the chain may run on another thread from then on.
    ASYNCFILE_handle handle = r->handle;
    if (!issue(*r, OPENING, ASYNCFILE_FIRSTPRIORITY, name ? name : ""))
        return 0;
    return handle;
}

ASYNCFILE_handle ASYNCFILE_loadat(const char *name, void *buffer, int maximum)
{
    Request *r = takeBlock("ASYNCFILE_loadat - out of async request blocks\n");
    if (!r)
        return 0;
    r->kind = LOADAT;
    r->buffer = buffer;
    r->write = static_cast<uint8_t *>(buffer);
    // With no maximum the read goes on to the end of the file, so the caller's buffer must hold
    // all of it.
    r->remaining = maximum > 0 ? maximum : INT_MAX;
    ASYNCFILE_handle handle = r->handle;
    if (!issue(*r, OPENING, ASYNCFILE_FIRSTPRIORITY, name ? name : ""))
        return 0;
    return handle;
}

ASYNCFILE_handle ASYNCFILE_read(int file, int position, void *buffer, int count)
{
    Request *r = takeBlock("ASYNCFILE_read - out of async request blocks\n");
    if (!r)
        return 0;
    r->kind = READ;
    r->file = file;
    r->position = position;
    r->buffer = buffer;
    r->write = static_cast<uint8_t *>(buffer);
    r->remaining = std::max(count, 0);
    ASYNCFILE_handle handle = r->handle;
    // An empty range queues no op and is done at once, yet its handle must still be released.
    if (r->remaining == 0) {
        finish(*r);
        return handle;
    }
    if (!issue(*r, READING, ASYNCFILE_FIRSTPRIORITY))
        return 0;
    return handle;
}

void ASYNCFILE_setcallback(ASYNCFILE_handle handle, ASYNCFILE_callback function)
{
    if (!g_blocks) {
        ABORT_callback("ASYNCFILE_setcallback - unknown request handle\n");
        return;
    }
    bool now = false;
    {
        Guard guard;
        Request *r = lookup(handle);
        if (!r) {
            ABORT_callback("ASYNCFILE_setcallback - unknown request handle\n");
            return;
        }
        if (r->callback) {
            ABORT_callback("ASYNCFILE_setcallback - callback already installed\n");
            return;
        }
        r->callback = function;
        // With no op left the chain is over and finish will not call the function, so it is called
        // from here, outside the lock.
        now = r->op == 0;
    }
    if (now && function)
        function(handle);
}

// Gives -1 for an unknown handle, 0 while the chain runs and 1 once it has ended, even if it
// failed; the byte count from the release tells how much was read.
int ASYNCFILE_done(ASYNCFILE_handle handle)
{
    if (!g_blocks)
        return -1;
    Guard guard;
    Request *r = lookup(handle);
    if (!r)
        return -1;
    return r->op == 0 ? 1 : 0;
}

// Waits for the chain to end, then hands over the buffer and frees the block. A buffer from
// ASYNCFILE_load belongs to the caller from then on. Gives -1, with both outputs cleared, when the
// request is unknown, cancelled or already released.
int ASYNCFILE_release(ASYNCFILE_handle handle, void **buffer, int *bytes)
{
    if (buffer)
        *buffer = nullptr;
    if (bytes)
        *bytes = 0;
    if (!g_blocks)
        return -1;
    Request *r;
    FILE_ophandle last = 0;
    LOCK_enter(g_lock);
    r = lookup(handle);
    if (!r || r->cancelled) {
        LOCK_leave(g_lock);
        return -1;
    }
    if (r->released) {
        LOCK_leave(g_lock);
        ABORT_callback("ASYNCFILE_release - release called more than once for this request\n");
        return -1;
    }
    // Set before the wait, so that neither finish nor a cancel frees the block while the lock is
    // let go in the loop.
    r->released = 1;
    while (r->op) {
        FILE_ophandle op = r->op;
        LOCK_leave(g_lock);
        // A finished op waits in the completed list until its callback has
        // taken it: yield to the device thread meanwhile.
        if (op == last || FILESYS_waitop(op) == -3)
            THREAD_sleep(0);
        last = op;
        LOCK_enter(g_lock);
    }
    // Read again after the wait, since a cancel may have come in meanwhile; the buffer is then
    // freed instead of handed over.
    bool cancelled = r->cancelled;
    if (!cancelled) {
        if (buffer)
            *buffer = r->buffer;
        if (bytes)
            *bytes = r->bytesDone;
    }
    freeBlock(*r, cancelled);
    LOCK_leave(g_lock);
    return cancelled ? -1 : 1;
}

int ASYNCFILE_cancel(ASYNCFILE_handle handle)
{
    if (!g_blocks)
        return -1;
    FILE_ophandle op;
    {
        Guard guard;
        Request *r = lookup(handle);
        if (!r || r->cancelled)
            return -1;
        r->cancelled = 1;
        op = r->op;
        // The chain has ended, so no step will come to free the block; it goes now, unless a
        // release is about to do it.
        if (!op) {
            if (!r->released)
                freeBlock(*r, true);
            return 1;
        }
    }
    // Called without the lock, because the file system may run step from here, and step takes it.
    // The block itself is freed when the chain ends.
    FILESYS_cancelop(op);
    return 1;
}

int ASYNCFILE_freeblocks()
{
    if (!g_blocks)
        return 0;
    Guard guard;
    int n = 0;
    for (int i = g_freeHead; i >= 0; i = g_blocks[i].next)
        n++;
    return n;
}

void ASYNCFILE_setserial(uint32_t serial)
{
    // Drops the slot byte and keeps the serial in range: 0x1234 becomes 0x1200, while 0x12 would
    // give 0 and so becomes 256.
    serial &= ~0xFFu;
    g_serial = serial == 0 || serial >= SERIAL_LIMIT ? 256 : serial;
}
