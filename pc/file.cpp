// The file layer over POSIX files and mappings.
#include "pc/file.h"

#include "cmn/abort.h"
#include "pc/lock.h"
#include "pc/path.h"
#include "pc/sys.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <new>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

namespace {

// One open file. A disk file has fd >= 0, and a base as well when it is mapped; a memory file has
// fd -1 and a base that it does not own. closeSlot and closememfiles tell the kinds apart by fd.
struct Slot {
    uint8_t inUse;
    uint8_t drive;
    // Atomic because stopread clears it without the drive lock, while readfile holds that lock and
    // tests the flag between pieces.
    std::atomic<uint8_t> reading;
    int fd;    // -1 for a memory file
    int flags; // FILEOPEN_*; MAPPED only while mapped
    // The most bytes that one system call or one copy moves.
    int unit;
    uint8_t *base; // mapping or memory file bytes; NULL for a plain file
    // The length for munmap and msync; it stays 0 for a memory file, whose bytes are not unmapped
    // here.
    size_t mapLength;
    // Kept here and not in the descriptor: pread and pwrite are given the offset and leave the
    // descriptor's own position alone.
    int64_t position;
    int64_t size;
};

// Per thread, so a call on one thread does not overwrite the error that another is about to read.
thread_local int t_lastError = 0;

std::mutex g_setup; // creating and freeing the table
Slot *g_slots = nullptr;
int g_count = 0;
size_t g_bytes = 0;
// Guards the claiming of slots and the making of drive locks. It may be taken while a drive lock
// is held, but no drive lock is entered while it is held; the reverse order could deadlock.
LOCK_object *g_tableLock = nullptr;
LOCK_object *g_driveLocks[FILE_DRIVES];

void fail(int error) { t_lastError = error; }

// The allocator gets the size by pointer and may raise it, so the slot count comes from the size
// it hands back. With 48-byte slots, 64 of them ask for 3072 bytes, and one 4096-byte page then
// gives 85.
bool createTable(int count)
{
    if (count <= 0)
        count = FILE_DEFAULTSLOTS;
    size_t bytes = (size_t)count * sizeof(Slot);
    void *memory = SYS_pagealloc(&bytes);
    if (!memory)
        return false;
    g_count = (int)(bytes / sizeof(Slot));
    g_slots = static_cast<Slot *>(memory);
    for (int i = 0; i < g_count; i++) {
        // The pages are raw memory, so each slot is constructed in place before its atomic is
        // used. fd starts at -1 because 0 is a valid descriptor.
        Slot *s = new (&g_slots[i]) Slot{};
        s->fd = -1;
    }
    g_bytes = bytes;
    g_tableLock = LOCK_create();
    for (LOCK_object *&l : g_driveLocks)
        l = nullptr;
    return g_tableLock != nullptr;
}

void closeSlot(Slot *s)
{
    // A memory file has a base but no descriptor; its bytes belong to the caller and must not be
    // unmapped.
    if (s->base && s->fd >= 0 && s->mapLength)
        munmap(s->base, s->mapLength);
    if (s->fd >= 0)
        close(s->fd);
    s->fd = -1;
    s->base = nullptr;
    s->mapLength = 0;
    s->flags = 0;
    s->inUse = 0;
}

// The caller holds g_setup. No drive lock is taken, so no other thread may still be inside a file
// call when the table goes.
void destroyTable()
{
    if (!g_slots)
        return;
    for (int i = 0; i < g_count; i++) {
        if (g_slots[i].inUse)
            closeSlot(&g_slots[i]);
        g_slots[i].~Slot();
    }
    for (LOCK_object *&l : g_driveLocks) {
        LOCK_destroy(l);
        l = nullptr;
    }
    LOCK_destroy(g_tableLock);
    g_tableLock = nullptr;
    SYS_pagefree(g_slots, g_bytes);
    g_slots = nullptr;
    g_count = 0;
    g_bytes = 0;
}

// The check and the creation share one lock, so that two first calls on different threads build
// one table between them.
bool ensureTable()
{
    std::lock_guard<std::mutex> guard(g_setup);
    return g_slots || createTable(0);
}

// The slot of an open handle, or NULL with the invalid-handle error.
Slot *slotOf(int handle)
{
    // ~ turns the handle back into the index: -1 is slot 0, -3 is slot 2. 0 and positive handles
    // fail the sign test before they are used as an index.
    if (handle < 0 && g_slots) {
        int i = ~handle;
        if (i < g_count && g_slots[i].inUse)
            return &g_slots[i];
    }
    fail(FILE_EINVALIDHANDLE);
    return nullptr;
}

// Claims the lowest free slot and resets its fields under the table lock, so two threads cannot
// get the same one. Returns -1 when the table is full. A closed file's handle value can therefore
// come back for a later file.
int takeSlot()
{
    LOCK_enter(g_tableLock);
    int found = -1;
    for (int i = 0; i < g_count; i++) {
        if (!g_slots[i].inUse) {
            Slot *s = &g_slots[i];
            s->inUse = 1;
            s->drive = 0;
            s->reading = 0;
            s->fd = -1;
            s->flags = 0;
            s->unit = FILE_TRANSFERUNIT;
            s->base = nullptr;
            s->mapLength = 0;
            s->position = 0;
            s->size = 0;
            found = i;
            break;
        }
    }
    LOCK_leave(g_tableLock);
    return found;
}

// Gives back a slot whose open failed before it owned a descriptor or a mapping; a slot that owns
// something goes through closeSlot.
void freeSlot(Slot *s)
{
    LOCK_enter(g_tableLock);
    s->inUse = 0;
    LOCK_leave(g_tableLock);
}

// Makes a drive's lock on first use. The mask brings any number into 0 to 31, so drive 35 shares
// lock 3. The table lock is released before the caller enters the returned lock.
LOCK_object *driveLock(int drive)
{
    drive &= FILE_DRIVES - 1;
    LOCK_enter(g_tableLock);
    if (!g_driveLocks[drive])
        g_driveLocks[drive] = LOCK_create();
    LOCK_object *l = g_driveLocks[drive];
    LOCK_leave(g_tableLock);
    return l;
}

// Holds a drive's lock for a scope, so that the early returns of the file calls release it too.
struct DriveGuard {
    LOCK_object *lock;
    explicit DriveGuard(int drive) : lock(driveLock(drive)) { LOCK_enter(lock); }
    ~DriveGuard() { LOCK_leave(lock); }
};

// The pause between retries of a read or write, so that a repeated EAGAIN does not spin the
// processor.
void sleepMillisecond()
{
    struct timespec ts = {0, 1000000};
    nanosleep(&ts, nullptr);
}

bool retryable(int e) { return e == EINTR || e == EAGAIN; }

} // namespace

int FILE_lasterror() { return t_lastError; }
void FILE_setlasterror(int error) { t_lastError = error; }

// Handles from the old table are dead after this, though the same numbers are given out again for
// new files.
int initfiletable(int count)
{
    std::lock_guard<std::mutex> guard(g_setup);
    destroyTable();
    return createTable(count) ? 1 : 0;
}

void freefiletable()
{
    std::lock_guard<std::mutex> guard(g_setup);
    destroyTable();
}

int filetableexists() { return g_slots ? 1 : 0; }
int filetableslots() { return g_count; }

int openfile(const char *name, int flags, int hint, int *handle)
{
    if (handle)
        *handle = 0;
    t_lastError = 0;
    if (!ensureTable()) {
        fail(ENOMEM);
        return 0;
    }
    // The slot is claimed before the file is opened, so each failure from here on has to give it
    // back.
    int index = takeSlot();
    if (index < 0) {
        fail(EMFILE);
        return 0;
    }
    Slot *s = &g_slots[index];
    s->flags = flags;
    s->drive = (uint8_t)pathdrivenumber(name);
    DriveGuard guard(s->drive);

    char path[PATH_MAX_NAME];
    // The result is not tested here: an empty path turns into ENOENT at the open below.
    PATH_find(name, path, sizeof path, (flags & FILEOPEN_CREATE) != 0);
    int oflags = O_CLOEXEC;
    bool write = (flags & FILEOPEN_WRITE) != 0;
    // A shared writable mapping needs a descriptor that can also read, so MAPPED with WRITE opens
    // read-write even without READ.
    if (write)
        oflags |= ((flags & FILEOPEN_READ) || (flags & FILEOPEN_MAPPED)) ? O_RDWR : O_WRONLY;
    else
        oflags |= O_RDONLY;
    int create = flags & (FILEOPEN_CREATE | FILEOPEN_TRUNCATE);
    if (create == (FILEOPEN_CREATE | FILEOPEN_TRUNCATE))
        oflags |= O_CREAT | O_TRUNC;
    else if (create == FILEOPEN_CREATE)
        oflags |= O_CREAT | O_EXCL;
    else if (create == FILEOPEN_TRUNCATE)
        oflags |= O_TRUNC;
    // With O_DSYNC a write returns once its data has reached the device.
    if (flags & FILEOPEN_WRITETHROUGH)
        oflags |= O_DSYNC;

    // Opened without waiting: a FIFO or a device could otherwise hold the
    // open (and the device thread) until someone writes to it. Only regular
    // files are files here; the waiting is switched back on for them.
    int fd = path[0] ? ::open(path, oflags | O_NONBLOCK, 0666) : (errno = ENOENT, -1);
    if (fd < 0) {
        fail(errno);
        freeSlot(s);
        return 0;
    }
    struct stat st;
    // Checked on the descriptor and not on the name, so the answer is about the very file that was
    // opened.
    int statted = fstat(fd, &st);
    if (statted != 0 || !S_ISREG(st.st_mode)) {
        // The error is picked before close(), which may change errno.
        int e = statted != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        close(fd);
        fail(e);
        freeSlot(s);
        return 0;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    s->fd = fd;
    s->size = st.st_size;
    // Rounds up to whole blocks: 5000 gives (5000 + 4095) / 4096 = 2 blocks, so 8192. The sum is
    // done in 64 bits so that a large hint does not overflow.
    if (hint > 0)
        s->unit = (int)(((int64_t)hint + 4095) / 4096 * 4096);
    if (flags & FILEOPEN_SEQUENTIAL)
        posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    if (flags & FILEOPEN_NOBUFFER)
        posix_fadvise(fd, 0, 0, POSIX_FADV_NOREUSE);

    if (flags & FILEOPEN_MAPPED) {
        void *view = MAP_FAILED;
        // mmap refuses a length of 0, so an empty file gets its EINVAL here without the call.
        if (s->size > 0 && (uint64_t)s->size <= SIZE_MAX)
            view = mmap(nullptr, (size_t)s->size, PROT_READ | (write ? PROT_WRITE : 0), MAP_SHARED, fd, 0);
        else
            errno = s->size == 0 ? EINVAL : EFBIG;
        if (view == MAP_FAILED) {
            // A file that was asked for mapped and is not is no use to the
            // caller: close it and give no handle.
            int e = errno;
            closeSlot(s);
            fail(e);
            return 0;
        }
        s->base = static_cast<uint8_t *>(view);
        s->mapLength = (size_t)s->size;
    }
    if (handle)
        *handle = ~index;
    return 1;
}

// The bytes are not copied: they must stay valid until the file is closed, by closefile or by
// closememfiles over their range.
int openmemfile(const void *bytes, int64_t size, int drive, int unit, int *handle)
{
    if (handle)
        *handle = 0;
    t_lastError = 0;
    if (!ensureTable()) {
        fail(ENOMEM);
        return 0;
    }
    int index = takeSlot();
    if (index < 0) {
        fail(EMFILE);
        return 0;
    }
    Slot *s = &g_slots[index];
    s->drive = (uint8_t)(drive & (FILE_DRIVES - 1));
    s->fd = -1;
    // MAPPED without WRITE makes writefile refuse the file, which is why the const can be cast
    // away below.
    s->flags = FILEOPEN_MAPPED;
    s->unit = unit > 0 ? unit : FILE_TRANSFERUNIT;
    s->base = static_cast<uint8_t *>(const_cast<void *>(bytes));
    s->size = size < 0 ? 0 : size;
    s->position = 0;
    if (handle)
        *handle = ~index;
    return 1;
}

// Moves the data in pieces of at most one unit under the drive lock: with the default unit, 40,000
// bytes go as 16,384, 16,384 and 7,232. The stop flag is tested before each piece, so a stopped
// read returns what it has moved so far.
int readfile(int handle, void *buffer, int count)
{
    t_lastError = 0;
    Slot *s = slotOf(handle);
    if (!s)
        return 0;
    DriveGuard guard(s->drive);
    // Keeps the remaining length from going negative.
    if (s->position > s->size)
        s->position = s->size;
    int64_t left = s->size - s->position;
    int64_t want = std::min<int64_t>(count < 0 ? 0 : count, left);
    auto *out = static_cast<uint8_t *>(buffer);
    int total = 0;
    s->reading = 1;
    while (want > 0 && s->reading) {
        int piece = (int)std::min<int64_t>(want, s->unit);
        int got;
        if (s->base) {
            std::memcpy(out, s->base + s->position, (size_t)piece);
            got = piece;
            sched_yield();
        } else {
            ssize_t n;
            // An interrupted or not-ready call is repeated after a millisecond; other errors end
            // the read.
            while ((n = pread(s->fd, out, (size_t)piece, s->position)) < 0 && retryable(errno))
                sleepMillisecond();
            if (n < 0) {
                fail(errno);
                // Pieces already read stay in the buffer and the position stays past them,
                // although the result is 0.
                s->reading = 0;
                return 0;
            }
            got = (int)n;
        }
        s->position = std::min(s->position + got, s->size);
        out += got;
        total += got;
        want -= got;
        // A short piece means that the file ends earlier than the recorded size, so asking again
        // would bring nothing.
        if (got < piece)
            break;
    }
    s->reading = 0;
    return total;
}

// Works like readfile, piece by piece under the drive lock, but has no stop flag.
int writefile(int handle, const void *buffer, int count)
{
    t_lastError = 0;
    Slot *s = slotOf(handle);
    if (!s)
        return 0;
    if (!(s->flags & FILEOPEN_WRITE)) {
        fail(EBADF); // not open for writing (memory files never are)
        return 0;
    }
    DriveGuard guard(s->drive);
    int64_t want = count < 0 ? 0 : count;
    if (s->base) // a mapping cannot grow
        want = std::min<int64_t>(want, s->size - s->position);
    const auto *in = static_cast<const uint8_t *>(buffer);
    int total = 0;
    while (want > 0) {
        int piece = (int)std::min<int64_t>(want, s->unit);
        int put;
        if (s->base) {
            std::memcpy(s->base + s->position, in, (size_t)piece);
            put = piece;
            sched_yield();
        } else {
            ssize_t n;
            while ((n = pwrite(s->fd, in, (size_t)piece, s->position)) < 0 && retryable(errno))
                sleepMillisecond();
            if (n < 0) {
                fail(errno);
                return 0;
            }
            put = (int)n;
        }
        s->position += put;
        // A plain file grows with the write, and the recorded size follows so that reads and seeks
        // can reach the new bytes.
        if (s->position > s->size)
            s->size = s->position;
        in += put;
        total += put;
        want -= put;
        // A short write, as on a full disk, ends the loop; the caller sees it as a count below the
        // one asked for.
        if (put < piece)
            break;
    }
    return total;
}

int seekfile(int handle, int64_t position)
{
    t_lastError = 0;
    Slot *s = slotOf(handle);
    if (!s)
        return 0;
    DriveGuard guard(s->drive);
    // The clamp means that a seek cannot leave a hole: in a 100-byte file, 500 becomes 100 and -5
    // becomes 0.
    s->position = std::clamp<int64_t>(position, 0, s->size);
    return 1;
}

int64_t filepos(int handle)
{
    t_lastError = 0;
    Slot *s = slotOf(handle);
    return s ? s->position : -1;
}

int closefile(int handle)
{
    t_lastError = 0;
    Slot *s = slotOf(handle);
    if (!s)
        return 0;
    {
        // The drive lock waits for a transfer running on this drive, whose mapping or descriptor
        // would otherwise vanish under it. The table lock then covers the change that takeSlot
        // looks at.
        DriveGuard guard(s->drive);
        LOCK_enter(g_tableLock);
        closeSlot(s);
        LOCK_leave(g_tableLock);
    }
    return 1;
}

int fileinfo(int handle, int *flags, int *unit, int64_t *size)
{
    t_lastError = 0;
    Slot *s = slotOf(handle);
    if (!s)
        return 0;
    if (flags)
        *flags = s->flags;
    if (unit)
        *unit = s->unit;
    if (size)
        *size = s->size;
    return 1;
}

void *filebase(int handle)
{
    t_lastError = 0;
    Slot *s = slotOf(handle);
    return s ? s->base : nullptr;
}

int filedrive(int handle)
{
    t_lastError = 0;
    Slot *s = slotOf(handle);
    return s ? s->drive : 0;
}

// Takes no drive lock on purpose: the running read holds it to its end, so waiting for it would
// make the stop useless.
int stopread(int handle)
{
    t_lastError = 0;
    Slot *s = slotOf(handle);
    return s ? s->reading.exchange(0) : 0;
}

int truncatefile(int handle, int64_t size)
{
    t_lastError = 0;
    Slot *s = slotOf(handle);
    if (!s)
        return 0;
    // The order of the tests picks the error: mapped or memory files give EPERM, then a negative
    // size EINVAL, then a file not open for writing EBADF.
    if (s->base || !(s->flags & FILEOPEN_WRITE) || size < 0) {
        fail(s->base ? EPERM : size < 0 ? EINVAL : EBADF);
        return 0;
    }
    DriveGuard guard(s->drive);
    if (ftruncate(s->fd, size) != 0) {
        fail(errno);
        return 0;
    }
    s->size = size;
    if (s->position > size)
        s->position = size;
    return 1;
}

int closememfiles(const void *base, int64_t size)
{
    if (!g_slots || !base || size <= 0)
        return 0;
    const uint8_t *lo = static_cast<const uint8_t *>(base), *hi = lo + size;
    int closed = 0;
    LOCK_enter(g_tableLock);
    for (int i = 0; i < g_count; i++) {
        Slot *s = &g_slots[i];
        // fd < 0 leaves mapped disk files alone. The range test looks at a file's first byte, and
        // one that starts exactly at hi is kept.
        if (s->inUse && s->fd < 0 && s->base >= lo && s->base < hi) {
            closeSlot(s);
            closed++;
        }
    }
    LOCK_leave(g_tableLock);
    return closed;
}

int flushfile(int handle)
{
    t_lastError = 0;
    Slot *s = slotOf(handle);
    if (!s)
        return 0;
    DriveGuard guard(s->drive);
    // Written pages of a mapping are pushed out by msync, and MS_SYNC waits until that is done; a
    // plain file uses fsync.
    int ok = s->base ? msync(s->base, s->mapLength, MS_SYNC) : fsync(s->fd);
    if (ok != 0) {
        fail(errno);
        return 0;
    }
    return 1;
}

int renamefile(const char *from, const char *to)
{
    t_lastError = 0;
    char source[PATH_MAX_NAME], target[PATH_MAX_NAME];
    if (!PATH_find(from, source, sizeof source, 0)) {
        fail(ENOENT);
        return 0;
    }
    if (!PATH_find(to, target, sizeof target, 1)) {
        fail(ENOENT);
        return 0;
    }
    if (rename(source, target) != 0) {
        fail(errno);
        return 0;
    }
    // The new directory entry reaches the disk too.
    std::string dir = target;
    // The directory is what stands before the last slash: "save/a.dat" gives "save", "/a.dat"
    // gives "/", and "a.dat" gives ".".
    size_t slash = dir.find_last_of('/');
    dir = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failure here does not change the result, since the rename has already happened.
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
    return 1;
}

int deletefile(const char *name)
{
    t_lastError = 0;
    char path[PATH_MAX_NAME];
    if (!PATH_find(name, path, sizeof path, 0)) {
        fail(ENOENT);
        return 0;
    }
    if (unlink(path) != 0) {
        fail(errno);
        return 0;
    }
    return 1;
}

// Creates the table if need be, so the lock can be taken before any file is open. Each call needs
// an unlockdrive with the same drive, and the table must not be rebuilt in between.
void lockdrive(int drive)
{
    if (ensureTable())
        LOCK_enter(driveLock(drive));
}

void unlockdrive(int drive)
{
    if (g_slots)
        LOCK_leave(driveLock(drive));
}

void setdirectory(const char *path)
{
    t_lastError = 0;
    char found[PATH_MAX_NAME];
    PATH_find(path, found, sizeof found, 0);
    if (!found[0] || chdir(found) != 0) {
        // With an empty path chdir was not called, so errno says nothing and ENOENT is used.
        fail(found[0] ? errno : ENOENT);
        ABORT_callback("setdirectory - FAILED ON '%s'\n", path ? path : "");
    }
}

void getdirectory(char *buffer)
{
    t_lastError = 0;
    char text[4096];
    text[0] = 0;
    // 510 characters and the terminator fit the caller's 512 bytes with one to spare.
    if (!getcwd(text, sizeof text) || std::strlen(text) > FILE_DIRECTORYSIZE - 2) {
        fail(errno ? errno : ENAMETOOLONG);
        buffer[0] = 0;
        ABORT_callback("getdirectory - FAILED TO FETCH, OR WAS TOO LONG (%d CHAR).\n", (int)std::strlen(text));
        return;
    }
    std::strcpy(buffer, text);
}

void FILESYS_setdirectory(const char *path) { setdirectory(path); }
void FILESYS_getdirectory(char *buffer) { getdirectory(buffer); }

int FILESYS_fullpath(const char *name, char *buffer, size_t size)
{
    t_lastError = 0;
    char found[PATH_MAX_NAME];
    // realpath allocates its result when given null, hence the free below, which accepts null as
    // well.
    char *full = PATH_find(name, found, sizeof found, 0) ? realpath(found, nullptr) : nullptr;
    // Strictly less, to leave room for the terminator: a path of 9 characters needs a size of 10.
    bool fits = full && std::strlen(full) < size;
    if (buffer && size)
        std::strcpy(buffer, fits ? full : "");
    std::free(full);
    if (!fits)
        fail(full ? ENAMETOOLONG : ENOENT);
    return fits && buffer ? 1 : 0;
}

// A '|' marks an archive member, which is on no disk; anything else, null included, gives 'A' + 3
// - 1 = 'C'.
int pathdriveletter(const char *path)
{
    if (path && std::strchr(path, '|'))
        return 0;
    return 'A' + FILE_DISKDRIVE - 1;
}

int pathdrivenumber(const char *path)
{
    // 'A' is 65, so 'C' (67) becomes 3; letter 0 stays drive 0.
    int letter = pathdriveletter(path);
    return letter ? letter - 64 : 0;
}

uint64_t FILESYS_freespace64(const char *path)
{
    t_lastError = 0;
    char found[PATH_MAX_NAME];
    // A null or empty path asks about the current directory.
    PATH_find(path && *path ? path : ".", found, sizeof found, 0);
    struct statvfs st;
    if (!found[0] || statvfs(found, &st) != 0) {
        fail(found[0] ? errno : ENOENT);
        return 0;
    }
    uint64_t bytes;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize. A product too large
    // for 64 bits is reported as the largest value, not wrapped to a small one.
    if (__builtin_mul_overflow((uint64_t)st.f_bavail, (uint64_t)st.f_frsize, &bytes))
        return UINT64_MAX;
    return bytes;
}

uint32_t FILESYS_freespace(const char *path)
{
    uint64_t bytes = FILESYS_freespace64(path);
    return bytes > UINT32_MAX ? UINT32_MAX : (uint32_t)bytes;
}
