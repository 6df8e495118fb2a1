// File system: devices, worker threads and queued operations.
#include "cmn/filesys.h"

#include "cmn/abort.h"
#include "cmn/big.h"
#include "cmn/list.h"
#include "cmn/mem.h"
#include "pc/file.h"
#include "pc/lock.h"
#include "pc/path.h"
#include "pc/sys.h"
#include "pc/thread.h"
#include "pc/timer.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

struct Device {
    // Set and cleared by the device thread itself, and read without a lock. Seeing 1 means that
    // the lists, events and lock below have been set up.
    std::atomic<int> running{0};
    THREAD_record thread{};
    // The op being executed is in neither list, so this pointer is what keeps it findable by
    // handle. Guarded by the pending list's lock.
    FILE_op *runningOp = nullptr;
    LIST_header pending{};
    LIST_header completed{}; // shares the pending list's lock
    THREAD_handle wake = 0;  // auto-reset
    THREAD_handle done = 0;  // manual-reset
    LOCK_object *atomicLock = nullptr;
    // Guarded by the pending list's lock; kept to 24 bits and never 0.
    uint32_t nextSequence = 1;
    // Ops with a larger priority number than this stay queued. Priorities are clamped to 255, so
    // the value 255 holds nothing back.
    std::atomic<int> minPriority{255};
};

Device g_devices[FILESYS_DEVICES];
// Free ops. Its lock also makes sure that two threads do not start the same device.
LIST_header g_pool{};
FILE_op *g_ops = nullptr;
size_t g_opBytes = 0;
int g_opCount = 0;
// Kept in mounting order, which is the search order for plain names. A record joins when its mount
// op is completed with FILESYS_completeop, not when the device thread has opened the archive.
LIST_header g_mounts{};
LOCK_object *g_mountIdLock = nullptr;
// Ids count down from -1 and skip 0, which stands for no mount.
int g_nextMountId = -1;
std::atomic<int> g_shutdown{0};
std::atomic<int> g_initialised{0};

enum Where { NOWHERE, RUNNING, PENDING, COMPLETED };

// The device number sits in the low bits of a handle. The mask works as long as FILESYS_DEVICES is
// a power of two and no more than the 32 that the 5-bit field can hold.
int deviceOf(FILE_ophandle h) { return h & (FILESYS_DEVICES - 1); }

// The public status: 1 done, -1 cancelled, -2 failed, 0 not finished. FILESYS_opstatus adds -3 for
// a handle it cannot find.
int statusValue(const FILE_op *op)
{
    switch (op->status) {
    case FILE_STATUS_DONE:
        return 1;
    case FILE_STATUS_FAILED:
        return -2;
    case FILE_STATUS_CANCELLED:
        return -1;
    default:
        return 0;
    }
}

int hasHandle(void *item, intptr_t h) { return static_cast<FILE_op *>(item)->handle == (FILE_ophandle)h; }

// The op with that handle; the caller holds the device's list lock.
FILE_op *findOp(Device &dev, FILE_ophandle h, Where &where)
{
    where = NOWHERE;
    // Pooled ops have their handle cleared, and 0 also means that no op was queued, so it must not
    // match anything.
    if (h == 0)
        return nullptr;
    if (dev.runningOp && dev.runningOp->handle == h) {
        where = RUNNING;
        return dev.runningOp;
    }
    if (auto *op = static_cast<FILE_op *>(LIST_find(&dev.pending, hasHandle, h))) {
        where = PENDING;
        return op;
    }
    if (auto *op = static_cast<FILE_op *>(LIST_find(&dev.completed, hasHandle, h))) {
        where = COMPLETED;
        return op;
    }
    return nullptr;
}

// --------------------------------------------------------------- opening

bool sameArchive(const char *mounted, const char *archive)
{
    char a[PATH_MAX_NAME], b[PATH_MAX_NAME];
    // Both names are brought to native form first, so that two spellings with the same native form
    // match. A name that cannot be converted matches nothing.
    return PATH_native(mounted, a, sizeof a) && PATH_native(archive, b, sizeof b) && std::strcmp(a, b) == 0;
}

// A member of a mounted archive as a memory file, or 0.
int openInArchive(FILESYS_mountrec *rec, const char *member)
{
    // The record keeps a raw pointer into the mapped archive; it is used just while the file still
    // reports that same base.
    if (filebase(rec->file) != rec->base)
        return 0; // the archive's bytes are gone
    uint32_t offset = 0, size = 0;
    // The directory's numbers are checked against the archive's size by subtraction, which cannot
    // overflow. In an archive of 1000 bytes, an entry at 900 with size 200 fails because 200 is
    // more than the 100 left.
    if (!BIG_findentry(rec->base, member, 0, &offset, &size) || offset == 0 || offset > rec->size ||
        size > rec->size - offset)
        return 0;
    int h = 0;
    // The memory file points into the mapping and copies nothing, so it depends on the archive
    // staying mapped. This is why unmounting closes the memory files first.
    openmemfile(rec->base + offset, size, rec->device, 0, &h);
    return h;
}

// Opens a name on a device thread: "archive|member" only in the archive
// mounted under that name; any other name on disk and then, when allowed,
// in every mounted archive in the order of mounting.
int openNamed(const char *name, int flags, bool search)
{
    const char *bar = std::strchr(name, '|');
    char archive[FILESYS_NAMESIZE];
    const char *member = name;
    if (bar) {
        size_t n = (size_t)(bar - name);
        // The copy needs room for its closing zero, so an archive part of exactly FILESYS_NAMESIZE
        // characters is already too long.
        if (n >= sizeof archive) {
            FILE_setlasterror(ENAMETOOLONG);
            return 0;
        }
        std::memcpy(archive, name, n);
        archive[n] = 0;
        member = bar + 1;
    } else {
        int h = 0;
        if (openfile(name, flags, 0, &h))
            return h;
        if (h)
            closefile(h);
    }
    // Opens for writing stop here. For a plain name, the error left by openfile stands.
    if (!search) {
        if (bar)
            FILE_setlasterror(EACCES); // archive members are read-only
        return 0;
    }
    int h = 0;
    // Held for the whole search, so that no record can be taken out of the list while its archive
    // is being read.
    LIST_lock(&g_mounts);
    for (auto *rec = static_cast<FILESYS_mountrec *>(g_mounts.head); rec; rec = rec->next) {
        if (bar) {
            if (!sameArchive(rec->name, archive))
                continue;
            // The first archive with that name decides: if the member is not in it, the search
            // ends.
            h = openInArchive(rec, member);
            break;
        }
        if ((h = openInArchive(rec, member)) != 0)
            break;
    }
    LIST_unlock(&g_mounts);
    FILE_setlasterror(h ? 0 : ENOENT);
    return h;
}

int layerFlags(int mode)
{
    // FILE_MODE_READ wins over the other access modes: with it, create and truncate are ignored.
    // Without it the file is opened for both reading and writing.
    int flags = (mode & FILE_MODE_READ) ? FILEOPEN_READ | FILEOPEN_SHAREREAD : FILEOPEN_READ | FILEOPEN_WRITE;
    if (!(mode & FILE_MODE_READ)) {
        if (mode & FILE_MODE_CREATE)
            flags |= FILEOPEN_CREATE;
        if (mode & FILE_MODE_TRUNCATE)
            flags |= FILEOPEN_TRUNCATE;
    }
    if (mode & FILE_MODE_MAP)
        flags |= FILEOPEN_MAPPED;
    if (mode & FILE_MODE_UNBUFFERED)
        flags |= FILEOPEN_NOBUFFER;
    if (mode & FILE_MODE_SEQUENTIAL)
        flags |= FILEOPEN_SEQUENTIAL;
    return flags;
}

// ------------------------------------------------------------- execution

void finish(FILE_op *op, bool ok)
{
    op->status = ok ? FILE_STATUS_DONE : FILE_STATUS_FAILED;
    // A failed op gets a nonzero error, with EIO filling in when the file layer recorded none.
    if (!ok)
        op->error = FILE_lasterror() ? FILE_lasterror() : EIO;
}

// Runs on the device thread without the list lock, so other threads can queue, cancel and query
// ops during slow disk work. Results go back into the op's own fields, where FILESYS_completeop
// picks them up.
void execute(FILE_op *op)
{
    const char *name = static_cast<const char *>(op->arg3);
    // Lets FILESYS_completeop tell a transfer that ran from one cancelled in the queue.
    op->executed = 1;
    switch (op->type) {
    case FILEOP_OPEN:
        op->file = openNamed(name, layerFlags(op->arg1), (op->arg1 & FILE_MODE_READ) != 0);
        finish(op, op->file != 0);
        break;
    case FILEOP_CLOSE:
    // A close does nothing here: the file is closed by FILESYS_completeop. The op holds a place in
    // the queue, and a marker likewise shows when the queue has got that far.
    case FILEOP_MARKER:
        finish(op, true);
        break;
    case FILEOP_READ:
    case FILEOP_WRITE: {
        int n = 0;
        if (seekfile(op->file, op->arg1))
            n = op->type == FILEOP_READ ? readfile(op->file, op->arg3, op->arg2)
                                        : writefile(op->file, op->arg3, op->arg2);
        int error = FILE_lasterror();
        // The field went in as the requested count and comes out as the count moved. A short
        // transfer without an error is still a success, as when a read meets the end of the file.
        op->arg2 = n;
        finish(op, error == 0);
        break;
    }
    case FILEOP_SIZE: {
        int64_t size = 0;
        bool ok = fileinfo(op->file, nullptr, nullptr, &size) != 0;
        // Sizes are ints in this interface, so a file of 3 GB is given as 2147483647.
        op->arg1 = (int32_t)std::min<int64_t>(size, INT32_MAX);
        finish(op, ok);
        break;
    }
    case FILEOP_SETSIZE:
        finish(op, truncatefile(op->file, op->arg2) != 0);
        break;
    case FILEOP_EXISTS: {
        int h = openNamed(name, FILEOPEN_READ | FILEOPEN_SHAREREAD, true);
        op->arg1 = h ? 1 : 0;
        if (h)
            closefile(h);
        // Not finding the file is an answer and no failure, so the op succeeds either way and arg1
        // holds the result.
        finish(op, true);
        break;
    }
    case FILEOP_DELETE:
        finish(op, deletefile(name) != 0);
        break;
    case FILEOP_MOUNT: {
        auto *rec = static_cast<FILESYS_mountrec *>(op->arg3);
        rec->file = openNamed(rec->name, FILEOPEN_READ | FILEOPEN_SHAREREAD | FILEOPEN_MAPPED, true);
        bool ok = false;
        if (rec->file) {
            int flags = 0;
            fileinfo(rec->file, &flags, nullptr, &rec->size);
            rec->base = static_cast<uint8_t *>(filebase(rec->file));
            // Members are served straight from memory, so a file that could not be mapped is
            // refused even if its contents are sound. The file stays in the record, and
            // FILESYS_completeop closes it.
            ok = (flags & FILEOPEN_MAPPED) && rec->base && BIG_validate(rec->base, (size_t)rec->size);
            if (!ok)
                FILE_setlasterror(EINVAL); // not a sound archive
        }
        finish(op, ok);
        break;
    }
    case FILEOP_UNMOUNT:
        // Set beforehand so that finish has an error to store if the record is no longer in the
        // list.
        FILE_setlasterror(ENOENT);
        finish(op, LIST_remove(&g_mounts, op->arg3) != 0);
        break;
    default:
        ABORT_callback("FILE_devicethread - UNKNOWN TYPE OF OPERATION %d.\n", op->type);
        FILE_setlasterror(EINVAL);
        finish(op, false);
        break;
    }
}

// Takes the first op, runs it unlocked, then files it as completed and calls its callback. The op
// is moved under the lock each time, so a search by handle finds it as pending, running or
// completed, with no gap between.
void deviceThread(void *argument)
{
    Device &dev = g_devices[(intptr_t)argument];
    dev.running = 1;
    THREAD_setevent(dev.done);
    // Tested between ops, so a shutdown lets the current op finish and leaves the queued ones to
    // dropOps.
    while (!g_shutdown) {
        LIST_lock(&dev.pending);
        auto *op = static_cast<FILE_op *>(LIST_pop(&dev.pending));
        // Keys sort by priority first, so if the first op is held back, those behind it would be
        // too. An op at exactly the limit still runs: in a section at 100, one at 100 passes and
        // one at 101 waits.
        if (op && op->priority > dev.minPriority) {
            LIST_insert(&dev.pending, op); // wait for the atomic section to end
            op = nullptr;
        }
        dev.runningOp = op;
        // The flags are only read under the lock: others change them meanwhile.
        bool cancelled = op && (op->flags & FILE_OPFLAG_CANCELLED);
        LIST_unlock(&dev.pending);
        if (!op) {
            THREAD_waitevent(dev.wake);
            continue;
        }
        if (!cancelled)
            execute(op);

        LIST_lock(&dev.pending);
        // Read again, because a cancel may have come during execution. It overrides a success, so
        // the op reports -1 even if its work was done.
        if (op->flags & FILE_OPFLAG_CANCELLED)
            op->status = FILE_STATUS_CANCELLED;
        LIST_push(&dev.completed, op);
        dev.runningOp = nullptr;
        FILE_opcallback callback = nullptr;
        if (op->flags & FILE_OPFLAG_HASCALLBACK) {
            callback = op->callback;
            op->flags |= FILE_OPFLAG_CALLED;
        }
        // Copied while the lock is held: once it is released, another thread may complete the op
        // and send it back to the pool.
        FILE_ophandle h = op->handle;
        int status = statusValue(op);
        intptr_t user = op->user;
        LIST_unlock(&dev.pending);
        if (callback)
            callback(h, status, user);
        THREAD_setevent(dev.done);
    }
    // The last thing the thread does with the device; shutdown waits for it before it joins the
    // thread and tears down the lists.
    dev.running = 0;
}

// Queued ops run later on another thread, so each keeps its own copy and the caller's string may
// go away. NULL becomes an empty name.
char *copyName(const char *name)
{
    if (!name)
        name = "";
    size_t n = std::strlen(name);
    char *copy = new char[n + 1];
    std::memcpy(copy, name, n + 1);
    return copy;
}

// The op's handle is cleared before it joins the pool, so a stale handle cannot match it.
void releaseOp(FILE_op *op)
{
    if (op->flags & FILE_OPFLAG_OWNSNAME)
        delete[] static_cast<char *>(op->arg3);
    op->arg3 = nullptr;
    op->handle = 0;
    op->flags = 0;
    LIST_push(&g_pool, op);
}

// Ops dropped at shutdown: their name copies and mount records go too.
void dropOps(LIST_header *list)
{
    while (auto *op = static_cast<FILE_op *>(LIST_pop(list))) {
        if (op->type == FILEOP_MOUNT && op->arg3) {
            auto *rec = static_cast<FILESYS_mountrec *>(op->arg3);
            // A record in the mount list belongs to that list. One that is not was never handed
            // over by FILESYS_completeop, so it is closed and deleted here.
            if (LIST_indexof(&g_mounts, rec) < 0) {
                if (rec->file)
                    closefile(rec->file);
                delete rec;
            }
        }
        releaseOp(op);
    }
}

FILE_ophandle queueNamed(int type, const char *name, int mode, int priority, intptr_t user)
{
    FILE_op *op = FILE_allocateop(type, priority, user, FILESYS_pathdevice(name));
    if (!op)
        return 0;
    op->arg3 = copyName(name);
    // Tells releaseOp to delete arg3. For reads and writes arg3 is the caller's buffer and must
    // not carry this flag.
    op->flags |= FILE_OPFLAG_OWNSNAME;
    op->arg1 = mode;
    return FILE_queueop(op);
}

FILE_ophandle queueOnFile(int type, int file, int position, void *buffer, int count, int priority, intptr_t user)
{
    FILE_op *op = FILE_allocateop(type, priority, user, filedrive(file));
    if (!op)
        return 0;
    op->file = file;
    op->arg1 = position;
    op->arg2 = count;
    op->arg3 = buffer;
    return FILE_queueop(op);
}

// Queues, waits and claims in one go. A handle of 0, from an op that could not be queued, gives 0.
int runOp(FILE_ophandle h)
{
    if (!h)
        return 0;
    FILESYS_waitop(h);
    return FILESYS_completeop(h);
}

struct Transfer {
    int file;
    int position;
    uint8_t *buffer;
    int remaining;
    // Size of the piece in flight. A transfer that moves less than this has met an end or a limit,
    // and the chain stops.
    int piece;
    int priority;
    FILESYS_queuetransfer queue;
    std::atomic<int> total{0};
    // The op that the waiting caller should follow, or 0 once the chain is over.
    std::atomic<FILE_ophandle> inFlight{0};
};

// Callback that claims the finished piece and queues the next one. It works on the Transfer in the
// stack frame of FILESYS_transfer, whose address travels as the op's user value.
void transferStep(FILE_ophandle h, int status, intptr_t user)
{
    auto *t = reinterpret_cast<Transfer *>(user);
    int n = FILESYS_completeop(h);
    if (status == 1) {
        t->position += n;
        t->buffer += n;
        t->total += n;
        t->remaining -= n;
        if (n == t->piece && t->remaining > 0) {
            int piece = std::min(t->remaining, (int)FILESYS_PIECE);
            FILE_ophandle next = t->queue(t->file, t->position, t->buffer, piece, t->priority, user);
            if (next) {
                t->piece = piece;
                // Stored before the callback is attached: if the new op is already finished,
                // FILESYS_callbackop runs this function at once, and storing afterwards would
                // overwrite its newer value.
                t->inFlight = next;
                FILESYS_callbackop(next, transferStep);
                return;
            }
        }
    }
    // Must be the last access to the Transfer, because the waiting caller may return as soon as it
    // sees 0.
    t->inFlight = 0;
}

} // namespace

// ------------------------------------------------------------------ set-up

int FILESYS_init(int handles, int, int ops)
{
    if (g_initialised)
        return 1;
    THREAD_init(0);
    initfiletable(handles);
    if (ops <= 0)
        ops = FILESYS_DEFAULTOPS;
    size_t page = MEM_pagesize();
    // Rounds the pool up to whole pages so that no part of the last page is wasted. If an op took
    // 64 bytes and a page 4096, 100 ops would need 6400 bytes, be rounded to 8192 and give 128
    // ops.
    size_t pieces = ((size_t)ops * FILESYS_OPBYTES + page - 1) / page * page / FILESYS_OPBYTES;
    g_opBytes = pieces * sizeof(FILE_op);
    g_ops = static_cast<FILE_op *>(MEM_pagealloc(&g_opBytes));
    if (!g_ops) {
        ABORT_callback("FILESYS_init - UNABLE TO ALLOCATE FILE OPERATIONS.\n");
        return 0;
    }
    g_opCount = (int)pieces;
    LIST_init(&g_pool, nullptr, 0);
    for (int i = 0; i < g_opCount; i++) {
        std::memset(&g_ops[i], 0, sizeof(FILE_op));
        LIST_append(&g_pool, &g_ops[i]);
    }
    LIST_init(&g_mounts, nullptr, 0);
    // Device threads are not started here; FILE_startdevice does that when a device gets its first
    // op or atomic section.
    for (Device &dev : g_devices) {
        dev.running = 0;
        dev.thread = THREAD_record{};
        dev.runningOp = nullptr;
        dev.wake = dev.done = 0;
        dev.atomicLock = nullptr;
        dev.nextSequence = 1;
        dev.minPriority = 255;
    }
    g_mountIdLock = LOCK_create();
    g_nextMountId = -1;
    g_shutdown = 0;
    g_initialised = 1;
    SYS_atexit(FILESYS_shutdown);
    return 1;
}

void FILESYS_shutdown()
{
    if (!g_initialised)
        return;
    while (auto *rec = static_cast<FILESYS_mountrec *>(LIST_pop(&g_mounts))) {
        // Memory files that point into the archive go before the archive's own file, whose closing
        // ends the mapping.
        closememfiles(rec->base, rec->size);
        closefile(rec->file);
        delete rec;
    }
    g_shutdown = 1;
    for (Device &dev : g_devices) {
        if (!dev.wake)
            continue;
        while (dev.running) {
            // Repeated in a loop because the event resets itself and the thread may still be busy
            // with an op when the first signal comes.
            THREAD_setevent(dev.wake);
            THREAD_sleep(0);
        }
        THREAD_wait(&dev.thread, 0);
        // Done after the thread has ended, when nothing else moves ops, and before the pool is
        // freed, because dropped ops are pushed back onto it.
        dropOps(&dev.pending);
        dropOps(&dev.completed);
        if (dev.runningOp)
            releaseOp(dev.runningOp);
        dev.runningOp = nullptr;
        THREAD_closehandle(dev.wake);
        THREAD_closehandle(dev.done);
        dev.wake = dev.done = 0;
        // Freed before the pending list, whose lock it shares.
        LIST_free(&dev.completed);
        LIST_free(&dev.pending);
        LOCK_destroy(dev.atomicLock);
        dev.atomicLock = nullptr;
    }
    LIST_free(&g_pool);
    MEM_pagefree(g_ops, g_opBytes);
    g_ops = nullptr;
    g_opCount = 0;
    LIST_free(&g_mounts);
    LOCK_destroy(g_mountIdLock);
    g_mountIdLock = nullptr;
    // Comes after the steps above that still close files through this table.
    freefiletable();
    g_initialised = 0;
    SYS_removeatexit(FILESYS_shutdown);
}

int FILESYS_initialised() { return g_initialised; }

// Starts the device's thread on first use and returns once it is running. Later calls find running
// set and return without taking a lock.
int FILE_startdevice(int device)
{
    if (!g_initialised || device < 0 || device >= FILESYS_DEVICES)
        return 0;
    Device &dev = g_devices[device];
    if (dev.running)
        return 1;
    int ok = 1;
    LIST_lock(&g_pool);
    // Tested again under the lock, because another thread may have started the device between the
    // first test and here.
    if (!dev.running) {
        dev.runningOp = nullptr;
        LIST_init(&dev.pending, FILE_opkey, 0);
        LIST_initshared(&dev.completed, nullptr, 0, &dev.pending);
        dev.wake = THREAD_newevent();
        dev.done = THREAD_newmanualevent();
        dev.atomicLock = LOCK_create();
        dev.nextSequence = 1;
        dev.minPriority = 255;
        if (!THREAD_createarg(deviceThread, (void *)(intptr_t)device, 0, FILESYS_DEVICETHREADPRIORITY, 0,
                              &dev.thread)) {
            THREAD_closehandle(dev.wake);
            THREAD_closehandle(dev.done);
            dev.wake = dev.done = 0;
            LIST_free(&dev.completed);
            LIST_free(&dev.pending);
            LOCK_destroy(dev.atomicLock);
            dev.atomicLock = nullptr;
            ok = 0;
        } else {
            // The lock is kept until the thread reports itself, so a second caller cannot see a
            // half-started device and create another thread.
            while (!dev.running)
                THREAD_waitmany(1, &dev.done, 10);
        }
    }
    LIST_unlock(&g_pool);
    // Reported after the unlock, so that the abort path does not run with the pool locked.
    if (!ok)
        ABORT_callback("FILE_startdevice - FAILED TO START THREAD FOR FILE SYSTEM DEVICE.\n");
    return ok;
}

int FILESYS_devicerunning(int device)
{
    return device >= 0 && device < FILESYS_DEVICES && g_devices[device].running ? 1 : 0;
}

void FILESYS_setsequence(int device, uint32_t next)
{
    if (!FILE_startdevice(device))
        return;
    Device &dev = g_devices[device];
    LIST_lock(&dev.pending);
    dev.nextSequence = next & 0xFFFFFFu;
    // Sequence 0 on device 0 would make the handle 0, which means no op. So 0x1000000 is masked to
    // 0 and becomes 1.
    if (dev.nextSequence == 0)
        dev.nextSequence = 1;
    LIST_unlock(&dev.pending);
}

int FILESYS_freeops() { return g_initialised ? LIST_count(&g_pool) : 0; }
int FILESYS_totalops() { return g_opCount; }

int FILESYS_pathdevice(const char *name) { return pathdrivenumber(name); }

// Priority in the top 8 bits, sequence below, so equal priorities are ordered by sequence number.
// Priority 100 with sequence 5 gives 0x64000005, which sorts after 0x63000006 for a later op at
// 99.
uint32_t FILE_opkey(void *item, intptr_t)
{
    auto *op = static_cast<FILE_op *>(item);
    return ((uint32_t)op->priority << 24) | (((uint32_t)op->handle >> 5) & 0xFFFFFFu);
}

// --------------------------------------------------------------- queueing

FILE_op *FILE_allocateop(int type, int priority, intptr_t user, int device)
{
    if (!g_initialised)
        return nullptr;
    if (device < 0 || device >= FILESYS_DEVICES) {
        ABORT_callback("FILE_queueop - ATTEMPT TO QUEUE FILEOP ON NON-EXISTANT DEVICE.\n");
        return nullptr;
    }
    auto *op = static_cast<FILE_op *>(LIST_pop(&g_pool));
    if (!op) {
        ABORT_callback("FILE_allocateop - NO FREE OPS LEFT TO ALLOCATE.\n");
        return nullptr;
    }
    if (!FILE_startdevice(device)) {
        // The op was taken before the device was started, so it has to go back or the pool would
        // shrink.
        LIST_push(&g_pool, op);
        return nullptr;
    }
    std::memset(op, 0, sizeof *op);
    op->type = type;
    op->priority = (uint8_t)std::clamp(priority, 0, 255);
    op->user = user;
    Device &dev = g_devices[device];
    LIST_lock(&dev.pending);
    uint32_t sequence = dev.nextSequence;
    dev.nextSequence = (sequence + 1) & 0xFFFFFFu;
    if (dev.nextSequence == 0)
        dev.nextSequence = 1;
    LIST_unlock(&dev.pending);
    // Five low bits for the device and 24 above for the sequence, which keeps handles positive.
    // Sequence 3 on device 5 gives 3 * 32 + 5 = 101.
    op->handle = (FILE_ophandle)(((uint32_t)sequence << 5) | (uint32_t)device);
    return op;
}

// Takes over the op in either case: it is queued, or on failure returned to the pool.
FILE_ophandle FILE_queueop(FILE_op *op)
{
    if (!op)
        return 0;
    Device &dev = g_devices[deviceOf(op->handle)];
    if (!dev.running) {
        ABORT_callback("FILE_queueop - ATTEMPT TO QUEUE FILEOP ON NON-EXISTANT DEVICE.\n");
        releaseOp(op);
        return 0;
    }
    // Read before the insert: afterwards the op may run, be completed and be reused before this
    // function returns.
    FILE_ophandle h = op->handle;
    LIST_insert(&dev.pending, op);
    THREAD_setevent(dev.wake);
    return h;
}

FILE_ophandle FILESYS_queueopen(const char *name, int mode, int priority, intptr_t user)
{
    return queueNamed(FILEOP_OPEN, name, mode, priority, user);
}

FILE_ophandle FILESYS_queueexists(const char *name, int priority, intptr_t user)
{
    return queueNamed(FILEOP_EXISTS, name, 0, priority, user);
}

FILE_ophandle FILESYS_queuedelete(const char *name, int priority, intptr_t user)
{
    return queueNamed(FILEOP_DELETE, name, 0, priority, user);
}

FILE_ophandle FILESYS_queueclose(int file, int priority, intptr_t user)
{
    return queueOnFile(FILEOP_CLOSE, file, 0, nullptr, 0, priority, user);
}

FILE_ophandle FILESYS_queuesize(int file, int priority, intptr_t user)
{
    return queueOnFile(FILEOP_SIZE, file, 0, nullptr, 0, priority, user);
}

FILE_ophandle FILESYS_queuesetsize(int file, int size, int priority, intptr_t user)
{
    return queueOnFile(FILEOP_SETSIZE, file, 0, nullptr, size, priority, user);
}

FILE_ophandle FILESYS_queueread(int file, int position, void *buffer, int count, int priority, intptr_t user)
{
    return queueOnFile(FILEOP_READ, file, position, buffer, count, priority, user);
}

FILE_ophandle FILESYS_queuewrite(int file, int position, void *buffer, int count, int priority, intptr_t user)
{
    return queueOnFile(FILEOP_WRITE, file, position, buffer, count, priority, user);
}

FILE_ophandle FILESYS_queuemount(const char *name, int, int priority, intptr_t user)
{
    if (!g_initialised)
        return 0;
    if (!name)
        name = "";
    size_t n = std::strlen(name);
    // A name that does not fit the record with its closing zero is refused without a message.
    if (n >= FILESYS_NAMESIZE)
        return 0;
    auto *rec = new FILESYS_mountrec{};
    std::memcpy(rec->name, name, n + 1);
    rec->device = FILESYS_pathdevice(name);
    FILE_op *op = FILE_allocateop(FILEOP_MOUNT, priority, user, rec->device);
    if (!op) {
        delete rec;
        return 0;
    }
    LOCK_enter(g_mountIdLock);
    // The id is fixed when the mount is queued, but the caller learns it from FILESYS_completeop
    // once the archive is in the list.
    rec->id = g_nextMountId--;
    if (g_nextMountId == 0)
        g_nextMountId = -1;
    LOCK_leave(g_mountIdLock);
    op->arg3 = rec;
    return FILE_queueop(op);
}

namespace {
int hasMountId(void *item, intptr_t id) { return static_cast<FILESYS_mountrec *>(item)->id == (int32_t)id; }
} // namespace

FILE_ophandle FILESYS_queueunmount(int mountid, int priority, intptr_t user)
{
    if (!g_initialised || mountid == 0)
        return 0;
    LIST_lock(&g_mounts);
    auto *rec = static_cast<FILESYS_mountrec *>(LIST_find(&g_mounts, hasMountId, mountid));
    // The op goes to the device that holds the archive's file, where execute takes the record off
    // the mount list.
    int device = rec ? filedrive(rec->file) : 0;
    LIST_unlock(&g_mounts);
    if (!rec)
        return 0;
    FILE_op *op = FILE_allocateop(FILEOP_UNMOUNT, priority, user, device);
    if (!op)
        return 0;
    op->arg3 = rec;
    return FILE_queueop(op);
}

FILE_ophandle FILESYS_queuemarker(int device, int priority, intptr_t user)
{
    FILE_op *op = FILE_allocateop(FILEOP_MARKER, priority, user, device);
    return op ? FILE_queueop(op) : 0;
}

// ------------------------------------------------------ results and control

int FILESYS_opstatus(FILE_ophandle h)
{
    if (h == 0 || !g_initialised)
        return -3;
    Device &dev = g_devices[deviceOf(h)];
    if (!dev.running)
        return -3;
    LIST_lock(&dev.pending);
    Where where;
    FILE_op *op = findOp(dev, h, where);
    // A running op gives 0 even if its status field is already set, because the device thread
    // writes that field without the lock.
    int status = !op ? -3 : where == COMPLETED ? statusValue(op) : 0;
    LIST_unlock(&dev.pending);
    return status;
}

// Waits until the op has finished or cannot be found, and leaves it in the completed list. If a
// callback claims the op meanwhile, the result is -3.
int FILESYS_waitop(FILE_ophandle h)
{
    if (h == 0 || !g_initialised)
        return -3;
    Device &dev = g_devices[deviceOf(h)];
    bool main = THREAD_iscurrent(nullptr);
    for (;;) {
        if (!dev.running)
            return -3;
        int status = FILESYS_opstatus(h);
        if (status != 0)
            return status;
        // The main thread runs the polled services at least every
        // millisecond meanwhile. Several threads may wait on one device; the
        // short limit also covers a signal that another waiter reset first.
        if (main)
            POLL_run(0);
        THREAD_waitmany(1, &dev.done, main ? 1 : 5);
        THREAD_resetevent(dev.done);
    }
}

// Takes a finished op's result and returns the op to the pool, so it must be called once per op.
// What the number means depends on the type: a file, a byte count, a mount id or 1 for success.
int FILESYS_completeop(FILE_ophandle h)
{
    FILE_op *op = nullptr;
    if (h && g_initialised) {
        Device &dev = g_devices[deviceOf(h)];
        if (dev.running) {
            LIST_lock(&dev.pending);
            // Searches the completed list alone, so claiming an op that is still queued or running
            // takes the abort path.
            op = static_cast<FILE_op *>(LIST_find(&dev.completed, hasHandle, h));
            if (op)
                LIST_remove(&dev.completed, op);
            LIST_unlock(&dev.pending);
        }
    }
    if (!op) {
        ABORT_callback("FILESYS_completeop - OPERATION NOT FOUND IN COMPLETED LIST.\n");
        return 0;
    }
    bool done = op->status == FILE_STATUS_DONE;
    int result = 0;
    switch (op->type) {
    case FILEOP_OPEN:
        if (done)
            result = op->file;
        else if (op->file)
            closefile(op->file); // opened for an op cancelled meanwhile
        break;
    case FILEOP_CLOSE:
        // This is where the file is closed, on the caller's thread. Cancelling skips close ops, so
        // a queued close cannot be lost that way.
        result = closefile(op->file);
        break;
    case FILEOP_READ:
    case FILEOP_WRITE:
        // In an op cancelled before it ran, arg2 still holds the requested count, which must not
        // pass for bytes moved.
        result = op->executed ? op->arg2 : 0;
        break;
    case FILEOP_SIZE:
        result = done ? op->arg1 : 0;
        break;
    case FILEOP_SETSIZE:
    case FILEOP_DELETE:
        result = done ? 1 : 0;
        break;
    case FILEOP_EXISTS:
        result = done ? op->arg1 : 0;
        break;
    case FILEOP_MOUNT: {
        auto *rec = static_cast<FILESYS_mountrec *>(op->arg3);
        if (done) {
            // From here on the archive takes part in name searches. A failed or cancelled mount
            // drops its record and file instead.
            LIST_append(&g_mounts, rec);
            result = rec->id;
        } else {
            if (rec->file)
                closefile(rec->file);
            delete rec;
        }
        break;
    }
    case FILEOP_UNMOUNT: {
        auto *rec = static_cast<FILESYS_mountrec *>(op->arg3);
        if (done && rec) {
            // Open members point into the mapping, so they are closed before the archive's file.
            closememfiles(rec->base, rec->size);
            closefile(rec->file);
            delete rec;
            result = 1;
        }
        break;
    }
    default:
        break;
    }
    releaseOp(op);
    return result;
}

// Attaches a callback to an op in whatever state it is. One that is pending or running is called
// later, from the device thread or from a cancel; a completed one is called right here.
void FILESYS_callbackop(FILE_ophandle h, FILE_opcallback function)
{
    if (!function) {
        ABORT_callback("FILESYS_callbackop - can not specify a NULL callback.\n");
        return;
    }
    Device *dev = h && g_initialised && g_devices[deviceOf(h)].running ? &g_devices[deviceOf(h)] : nullptr;
    if (dev) {
        LIST_lock(&dev->pending);
        Where where;
        if (FILE_op *op = findOp(*dev, h, where)) {
            op->callback = function;
            op->flags |= FILE_OPFLAG_HASCALLBACK;
            if (where == COMPLETED) {
                // Set before the call, because the callback may claim the op and send it back to
                // the pool. The list lock is held during the call, so a callback that uses this
                // device needs a lock its own thread can take again.
                op->flags |= FILE_OPFLAG_CALLED;
                function(h, statusValue(op), op->user);
            }
            LIST_unlock(&dev->pending);
            return;
        }
        LIST_unlock(&dev->pending);
    }
    ABORT_callback("FILESYS_callbackop - UNKNOWN FILEOP.\n");
}

// A pending op is moved straight to the completed list. A running one is marked, and the device
// thread turns the mark into the cancelled status when it is through.
void FILESYS_cancelop(FILE_ophandle h)
{
    if (!h || !g_initialised || !g_devices[deviceOf(h)].running)
        return;
    Device &dev = g_devices[deviceOf(h)];
    LIST_lock(&dev.pending);
    Where where;
    FILE_op *op = findOp(dev, h, where);
    // Finished ops are left alone, and so are these four types, which run to their end once
    // queued.
    if (!op || where == COMPLETED || op->type == FILEOP_CLOSE || op->type == FILEOP_SETSIZE ||
        op->type == FILEOP_DELETE || op->type == FILEOP_UNMOUNT) {
        LIST_unlock(&dev.pending);
        return;
    }
    op->flags |= FILE_OPFLAG_CANCELLED;
    if (where == RUNNING) {
        if (op->type == FILEOP_READ)
            stopread(op->file);
        LIST_unlock(&dev.pending);
        return;
    }
    LIST_remove(&dev.pending, op);
    op->status = FILE_STATUS_CANCELLED;
    LIST_push(&dev.completed, op);
    if (op->flags & FILE_OPFLAG_HASCALLBACK) {
        op->flags |= FILE_OPFLAG_CALLED;
        op->callback(h, -1, op->user);
    }
    LIST_unlock(&dev.pending);
    // No device thread handled this op, so the waiters are woken from here.
    THREAD_setevent(dev.done);
}

void FILESYS_setoppriority(FILE_ophandle h, int priority)
{
    if (!h || !g_initialised || !g_devices[deviceOf(h)].running)
        return;
    Device &dev = g_devices[deviceOf(h)];
    LIST_lock(&dev.pending);
    Where where;
    FILE_op *op = findOp(dev, h, where);
    if (op && where == PENDING) {
        // The priority is part of the sort key, so the op has to leave the list before the change
        // and be inserted again after it.
        LIST_remove(&dev.pending, op);
        op->priority = (uint8_t)std::clamp(priority, 0, 255);
        LIST_insert(&dev.pending, op);
    }
    LIST_unlock(&dev.pending);
    // The op may now pass the limit of an atomic section, and the thread could be asleep because
    // it was held back.
    THREAD_setevent(dev.wake);
}

namespace {
// Reads one value from an op under the list lock, so the op cannot be claimed and reused halfway.
// The caller's none value comes back when there is no such op.
template <typename T, typename Get> T readOp(FILE_ophandle h, T none, Get get)
{
    if (!h || !g_initialised || !g_devices[deviceOf(h)].running)
        return none;
    Device &dev = g_devices[deviceOf(h)];
    LIST_lock(&dev.pending);
    Where where;
    FILE_op *op = findOp(dev, h, where);
    T value = op ? get(op, where) : none;
    LIST_unlock(&dev.pending);
    return value;
}
} // namespace

int FILESYS_operror(FILE_ophandle h)
{
    // Known once the op has finished (a running op is still writing it).
    return readOp<int>(h, 0, [](FILE_op *op, Where where) { return where == COMPLETED ? (int)op->error : 0; });
}

int FILESYS_opdevice(FILE_ophandle h)
{
    return readOp<int>(h, 0, [](FILE_op *op, Where) { return deviceOf(op->handle); });
}

intptr_t FILESYS_opuser(FILE_ophandle h)
{
    return readOp<intptr_t>(h, 0, [](FILE_op *op, Where) { return op->user; });
}

// ----------------------------------------------------- synchronous wrappers

int FILESYS_open(const char *name, int mode, int priority, int *file)
{
    int h = runOp(FILESYS_queueopen(name, mode, priority, 0));
    if (file)
        *file = h;
    return h != 0;
}

// The result is that of closefile, which FILESYS_completeop calls on this thread.
int FILESYS_close(int file, int priority) { return runOp(FILESYS_queueclose(file, priority, 0)); }
int FILESYS_size(int file, int priority) { return runOp(FILESYS_queuesize(file, priority, 0)); }
int FILESYS_setsize(int file, int size, int priority) { return runOp(FILESYS_queuesetsize(file, size, priority, 0)); }
int FILESYS_exists(const char *name, int priority) { return runOp(FILESYS_queueexists(name, priority, 0)); }
int FILESYS_delete(const char *name, int priority) { return runOp(FILESYS_queuedelete(name, priority, 0)); }

int FILESYS_mount(const char *name, int flags, int priority, int *mountid)
{
    int id = runOp(FILESYS_queuemount(name, flags, priority, 0));
    if (mountid)
        *mountid = id;
    return id != 0;
}

int FILESYS_unmount(int mountid, int priority) { return runOp(FILESYS_queueunmount(mountid, priority, 0)); }

// Moves a large block as a chain of ops of at most FILESYS_PIECE bytes, so that more urgent ops
// can run between pieces. Returns the bytes moved, which is less than count when a piece fails or
// comes up short.
int FILESYS_transfer(int file, int position, void *buffer, int count, int priority, FILESYS_queuetransfer queue)
{
    if (count <= 0 || !queue)
        return 0;
    Transfer t;
    t.file = file;
    t.position = position;
    t.buffer = static_cast<uint8_t *>(buffer);
    t.remaining = count;
    t.piece = std::min(count, (int)FILESYS_PIECE);
    t.priority = priority;
    t.queue = queue;
    FILE_ophandle first = queue(file, position, buffer, t.piece, priority, reinterpret_cast<intptr_t>(&t));
    if (!first)
        return 0;
    int device = deviceOf(first);
    // Set before the callback is attached, since a piece that has already finished runs
    // transferStep at once.
    t.inFlight = first;
    FILESYS_callbackop(first, transferStep);
    // The callback may have claimed the op before the wait looks for it, so the wait's result is
    // ignored. A change of inFlight to the next handle or to 0 is what moves this loop on.
    for (;;) {
        FILE_ophandle h = t.inFlight;
        if (!h || !FILESYS_devicerunning(device))
            break;
        FILESYS_waitop(h);
    }
    return t.total;
}

int FILESYS_read(int file, int position, void *buffer, int count, int priority)
{
    return FILESYS_transfer(file, position, buffer, count, priority, FILESYS_queueread);
}

int FILESYS_write(int file, int position, const void *buffer, int count, int priority)
{
    return FILESYS_transfer(file, position, const_cast<void *>(buffer), count, priority, FILESYS_queuewrite);
}

// ------------------------------------------------------------ atomic sections

int FILESYS_atomic(FILESYS_atomicfunction function, int device, int priority, void *argument)
{
    if (!g_initialised) {
        ABORT_callback("FILESYS_atomic - FILE SYSTEM NOT INITIALIZED, CALL FILESYS_init().\n");
        return 0;
    }
    if (device < 0 || device >= FILESYS_DEVICES) {
        ABORT_callback("FILESYS_atomic - CALLED WITH ILLEGAL FILE DEVICE (%d).\n", device);
        return 0;
    }
    if (!FILE_startdevice(device))
        return 0;
    Device &dev = g_devices[device];
    LOCK_enter(dev.atomicLock);
    // 255 outside a section. Inside one at 100, a nested call at 100 or 99 is accepted and one at
    // 101 is refused.
    int current = dev.minPriority;
    if (current < priority) {
        LOCK_leave(dev.atomicLock);
        ABORT_callback("FILESYS_atomic - CALLED AT PRIORITY (%d) LOWER THAN CURRENT DEVICE PRIORITY (%d).\n", priority,
                       current);
        return 0;
    }
    dev.minPriority = priority;
    int result = function ? function(priority, argument) : 0;
    // Puts back the outer section's limit, or 255, and then wakes the thread, which may be
    // sleeping with held-back ops in its queue.
    dev.minPriority = current;
    THREAD_setevent(dev.wake);
    LOCK_leave(dev.atomicLock);
    return result;
}
