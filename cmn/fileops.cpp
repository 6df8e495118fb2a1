// Whole-file operations and packed loading.
#include "cmn/fileops.h"

#include "cmn/abort.h"
#include "cmn/big.h"
#include "cmn/filesys.h"
#include "cmn/mem.h"
#include "cmn/unpack.h"
#include "pc/file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Blocks from g_allocate go back through g_release, so the two must stay a matching pair. Swapping
// them while loaded buffers are still held would pass those buffers to the new release function.
FILE_allocfunction g_allocate = MEM_alloc;
FILE_freefunction g_release = MEM_free;

// Accepts NULL, so the failure paths below can release a block without knowing whether its
// allocation succeeded.
void release(void *block)
{
    if (block)
        g_release(block);
}

// Lets one code path serve both forms of an operation: the silent form passes false and gets just
// the failure result. A NULL name is printed as an empty string.
void report(bool reporting, const char *format, const char *name)
{
    if (reporting)
        ABORT_callback(format, name ? name : "");
}

// One step more urgent than the section's own priority, since smaller numbers run first: 100 gives
// 99, 1 gives 0, and 0 stays 0. Ops at 99 pass the section's limit and sort ahead of other
// callers' ops queued at 100.
int inner(int priority) { return priority > 0 ? priority - 1 : 0; }

// Runs the worker on the calling thread while the device named by the path holds back less urgent
// ops. The argument structs can therefore live on the caller's stack: the call returns after the
// worker is through with them.
int atomic(FILESYS_atomicfunction worker, const char *name, void *args)
{
    // Starts the file system with default sizes on first use, so whole-file calls need no set-up
    // call before them.
    if (!FILESYS_initialised())
        FILESYS_init(0, 0, 0);
    return FILESYS_atomic(worker, FILESYS_pathdevice(name), FILE_PRIORITY, args);
}

// ------------------------------------------------------------------ workers

struct SizeArgs {
    const char *name;
    bool report;
};

// Returns 0 both for an empty file and for one that cannot be opened; in the reporting form the
// message tells them apart.
int FILE_size(int priority, void *a)
{
    auto *args = static_cast<SizeArgs *>(a);
    int file = 0;
    if (!FILESYS_open(args->name, FILE_MODE_READ, priority, &file)) {
        report(args->report, "FILE_size - unable to open file %s\n", args->name);
        return 0;
    }
    int size = FILESYS_size(file, inner(priority));
    FILESYS_close(file, inner(priority));
    return size;
}

struct LoadArgs {
    const char *name;
    bool report;
    int flags;
    void *buffer; // out
    // Taken from the read's result, not from the file's size, so it tells how much of the buffer
    // is filled.
    int size;     // out: bytes read
};

// Opens at the section's priority and does the rest one step more urgent. The result travels in
// args: buffer is set at the very end, once the file is closed again.
int FILE_loadsized(int priority, void *a)
{
    auto *args = static_cast<LoadArgs *>(a);
    // Cleared before anything can fail, so that an early return leaves no buffer and a size of 0.
    args->buffer = nullptr;
    args->size = 0;
    int file = 0;
    if (!FILESYS_open(args->name, FILE_MODE_READ, priority, &file)) {
        report(args->report, "FILE_load - unable to open file %s\n", args->name);
        return 0;
    }
    int size = FILESYS_size(file, inner(priority));
    // The allocator is asked even when the size is 0. An empty file thus counts as loaded if the
    // allocator returns a block for it, and the read below is skipped.
    void *buffer = g_allocate(args->name, size, args->flags);
    if (!buffer) {
        report(args->report, "FILE_load - unable to reserve memory for file %s\n", args->name);
        FILESYS_close(file, inner(priority));
        return 0;
    }
    args->size = size > 0 ? FILESYS_read(file, 0, buffer, size, inner(priority)) : 0;
    FILESYS_close(file, inner(priority));
    args->buffer = buffer;
    return 1;
}

int FILE_load(int priority, void *a) { return FILE_loadsized(priority, a); }

struct SaveArgs {
    const char *name;
    const void *buffer;
    int size;
    bool report;
};

// Writes, flushes, closes and then renames, in that order. Each failure after the open leads to
// one exit that removes the temporary file and leaves the target as it was.
int FILE_save(int priority, void *a)
{
    auto *args = static_cast<SaveArgs *>(a);
    // The new contents go to a temporary file beside the target, which
    // replaces the target only once it is complete and on the disk.
    std::string temporary = std::string(args->name) + ".~save";
    int file = 0;
    // A negative size fails before the open is tried, so no temporary file is created for it.
    if (args->size < 0 ||
        !FILESYS_open(temporary.c_str(), FILE_MODE_CREATE | FILE_MODE_TRUNCATE, priority, &file)) {
        report(args->report, "FILE_save - unable to open file %s\n", args->name);
        return 0;
    }
    // A size of 0 skips the write and compares equal below, which saves an empty file.
    int written = args->size > 0 ? FILESYS_write(file, 0, args->buffer, args->size, inner(priority)) : 0;
    // Must come before the rename: otherwise the target's name could point at contents that have
    // not yet reached the disk.
    bool flushed = flushfile(file) != 0;
    // The close is done whatever the write and flush returned, so a failed save does not keep the
    // handle open.
    bool closed = FILESYS_close(file, inner(priority)) != 0;
    // The tests run from left to right, so the rename is tried just when the write was complete
    // and both the flush and the close succeeded.
    if (written != args->size || !flushed || !closed || !renamefile(temporary.c_str(), args->name)) {
        FILESYS_delete(temporary.c_str(), inner(priority));
        report(args->report, "FILE_save - failure writing to file %s\n", args->name);
        return 0;
    }
    return 1;
}

struct IntoArgs {
    const char *name;
    void *buffer;
    int maximum; // 0 or less: the whole file
};

// Has no message in either form. A result of 0 may mean a missing file, an empty one or a read
// that got nothing.
int FILE_loadintoworker(int priority, void *a)
{
    auto *args = static_cast<IntoArgs *>(a);
    int file = 0;
    if (!FILESYS_open(args->name, FILE_MODE_READ, priority, &file))
        return 0;
    int size = FILESYS_size(file, inner(priority));
    // A positive maximum caps the read: a file of 5000 bytes with a maximum of 4096 reads 4096.
    // With 0 or less the buffer must have room for the whole file.
    if (args->maximum > 0 && size > args->maximum)
        size = args->maximum;
    int got = 0;
    if (size > 0)
        got = FILESYS_read(file, 0, args->buffer, size, inner(priority));
    FILESYS_close(file, inner(priority));
    return got;
}

struct PrefixArgs {
    const char *name;
    bool report;
};

// Looks at the start of the file alone, so it costs one short read however large the file is.
int FILE_unpacksizeworker(int priority, void *a)
{
    auto *args = static_cast<PrefixArgs *>(a);
    int file = 0;
    if (!FILESYS_open(args->name, FILE_MODE_READ, priority, &file)) {
        report(args->report, "FILE_unpacksize - unable to open file %s\n", args->name);
        return 0;
    }
    uint8_t prefix[FILE_PACKPREFIX];
    // A file shorter than the prefix gives a smaller count: 40 bytes give 40. That count is passed
    // on, so the uninitialised rest of the array is not taken for file data.
    int got = FILESYS_read(file, 0, prefix, sizeof prefix, inner(priority));
    FILESYS_close(file, inner(priority));
    size_t size = UNPACK_size(prefix, (size_t)got);
    // A size that does not fit an int is given as 0, the same answer as for a file that is not
    // packed.
    return size > INT32_MAX ? 0 : (int)size;
}

struct BigArgs {
    const char *name;
    bool report;
    int flags;
    void *buffer;
    int size;
};

// Reads a first guess of up to FILE_BIGPREFIX bytes, asks it for the true header size, and reads
// again if the guess was too short. A file that is no archive gives NULL without a message; failed
// opens and allocations do report.
int FILE_loadbigworker(int priority, void *a)
{
    auto *args = static_cast<BigArgs *>(a);
    args->buffer = nullptr;
    args->size = 0;
    int file = 0;
    if (!FILESYS_open(args->name, FILE_MODE_READ, priority, &file)) {
        report(args->report, "FILE_load - unable to open file %s\n", args->name);
        return 0;
    }
    int fileSize = FILESYS_size(file, inner(priority));
    // An empty file makes n 0, which skips the allocation and its message and ends in the NULL
    // result.
    int n = std::min(fileSize, (int)FILE_BIGPREFIX);
    void *buffer = n > 0 ? g_allocate(args->name, n, args->flags) : nullptr;
    if (n > 0 && !buffer)
        report(args->report, "FILE_load - unable to reserve memory for file %s\n", args->name);
    if (buffer && FILESYS_read(file, 0, buffer, n, inner(priority)) == n) {
        // Identification is not tried on fewer than 6 bytes; such a file counts as no archive.
        int form = n >= 6 ? BIG_identify(buffer) : BIG_FORM_NONE;
        uint32_t header = form ? (uint32_t)BIG_headersize(buffer) : 0;
        // The smallest header that each form can have; a smaller stated size marks the file as
        // damaged.
        uint32_t minimum = form == BIG_FORM_C0FB ? 6 : 16;
        // The stated size is checked against the file's before it is used as an allocation and
        // read size. The last test refuses a BIGF file of which fewer than 16 bytes are held.
        if (!form || header < minimum || header > (uint32_t)fileSize || (form == BIG_FORM_BIGF && n < 16)) {
            release(buffer);
            buffer = nullptr;
        } else if (header > (uint32_t)n) {
            // The first block goes back before the larger one is requested, so both need not fit
            // at once. With a header of 5000 bytes, the 2704 already read are dropped and all 5000
            // are read from position 0. A header of 1200 keeps the 2704.
            release(buffer);
            buffer = g_allocate(args->name, (int)header, args->flags);
            if (!buffer)
                report(args->report, "FILE_load - unable to reserve memory for file %s\n", args->name);
            else if (FILESYS_read(file, 0, buffer, (int)header, inner(priority)) != (int)header) {
                release(buffer);
                buffer = nullptr;
            } else {
                n = (int)header;
            }
        }
    } else {
        release(buffer);
        buffer = nullptr;
    }
    FILESYS_close(file, inner(priority));
    args->buffer = buffer;
    args->size = buffer ? n : 0;
    return buffer != nullptr;
}

struct ListArgs {
    int count;
    const char *const *names;
    void **buffers;
    int flags;
    bool report;
};

// The loads enter atomic sections of their own at the same priority as this one. That is allowed
// because the limit refuses just less urgent sections, and it needs a device lock that the same
// thread can take twice.
int FILE_loadlistworker(int, void *a)
{
    auto *args = static_cast<ListArgs *>(a);
    bool all = true;
    for (int i = 0; i < args->count; i++) {
        args->buffers[i] = args->report ? FILE_loadalloc(args->names[i], args->flags)
                                        : FILE_tryloadalloc(args->names[i], args->flags);
        // The loop goes on after a failure, so that each buffers[i] has been set, to a block or
        // NULL, before the clean-up reads it. If the second of three names fails, the first and
        // third are freed again.
        all = all && args->buffers[i];
    }
    if (!all) {
        for (int i = 0; i < args->count; i++) {
            release(args->buffers[i]);
            args->buffers[i] = nullptr;
        }
    }
    return all ? 1 : 0;
}

// --------------------------------------------------------------- the forms

int getsize(const char *name, bool reporting)
{
    SizeArgs args{name, reporting};
    return atomic(FILE_size, name, &args);
}

void *loadallocsize(const char *name, int *size, int flags, bool reporting)
{
    LoadArgs args{name, reporting, flags, nullptr, 0};
    atomic(FILE_load, name, &args);
    // On failure *size is left as it was, so callers set it beforehand or test the buffer first.
    if (size && args.buffer)
        *size = args.size;
    return args.buffer;
}

int savebuffer(const char *name, const void *buffer, int size, bool reporting)
{
    SaveArgs args{name, buffer, size, reporting};
    return atomic(FILE_save, name, &args);
}

// Loads the file, and if it is packed, unpacks it into a second block and frees the first. The
// caller gets one block, to be given back with FILE_free.
void *loadpackdata(const char *name, int flags, bool reporting)
{
    int size = 0;
    void *loaded = loadallocsize(name, &size, flags, reporting);
    if (!loaded)
        return nullptr;
    size_t unpacked = size > 0 ? UNPACK_size(loaded, (size_t)size) : 0;
    if (unpacked == 0)
        return loaded; // not packed: as loaded
    if (unpacked > INT32_MAX) {
        release(loaded);
        report(reporting, "FILE_loadpack - unable to unpack file %s\n", name);
        return nullptr;
    }
    // The packed bytes move to the other end of the heap, so that the
    // unpacked block and the free space stay in one piece.
    void *packed = g_allocate(name, size, flags ^ MEM_FLAG_HIGH);
    // If there is no room for the copy, unpacking goes on from the block as it was loaded; the
    // move helps the heap layout and is not needed for the result.
    if (packed) {
        std::memcpy(packed, loaded, (size_t)size);
        release(loaded);
    } else {
        packed = loaded;
    }
    void *out = g_allocate(name, (int)unpacked, flags);
    if (!out || UNPACK_data(packed, (size_t)size, out, unpacked) == 0) {
        release(out);
        release(packed);
        report(reporting, "FILE_loadpack - unable to unpack file %s\n", name);
        return nullptr;
    }
    release(packed);
    return out;
}

// Works in temporary blocks, so the caller's buffer is not touched until the data is complete. The
// load is silent in both forms; the reporting form reports a failed unpack.
int loadpackinto(const char *name, void *buffer, int maximum, bool reporting)
{
    if (!buffer)
        return 0;
    int size = 0;
    void *loaded = loadallocsize(name, &size, MEM_FLAG_HIGH, false);
    if (!loaded)
        return 0;
    size_t unpacked = size > 0 ? UNPACK_size(loaded, (size_t)size) : 0;
    if (unpacked > 0) {
        // A size too large for the allocator's int takes the same exit as a failed allocation.
        void *out = unpacked <= (size_t)INT32_MAX ? g_allocate(name, (int)unpacked, MEM_FLAG_HIGH) : nullptr;
        if (!out || UNPACK_data(loaded, (size_t)size, out, unpacked) == 0) {
            release(out);
            release(loaded);
            report(reporting, "FILE_loadpackat - unable to unpack file %s\n", name);
            return 0;
        }
        release(loaded);
        // From here on, loaded and size describe the unpacked data, so packed and plain files
        // share the copy and the release below.
        loaded = out;
        size = (int)unpacked;
    }
    // Cut to the maximum; nothing is written past it.
    const int count = maximum > 0 && size > maximum ? maximum : size;
    // With 5000 bytes of data, a maximum of 4096 copies 4096 and a maximum of 0 copies all 5000.
    if (count > 0)
        std::memcpy(buffer, loaded, (size_t)count);
    release(loaded);
    return count;
}

int packedsize(const char *name, bool reporting)
{
    PrefixArgs args{name, reporting};
    return atomic(FILE_unpacksizeworker, name, &args);
}

int loadlist(int count, const char *const *names, void **buffers, int flags, bool reporting)
{
    // Also protects names[0] below, which picks the device for the section.
    if (count <= 0 || !names || !buffers)
        return 0;
    ListArgs args{count, names, buffers, flags, reporting};
    return atomic(FILE_loadlistworker, names[0], &args);
}

void *loadbig(const char *name, int flags, int *size, bool reporting)
{
    BigArgs args{name, reporting, flags, nullptr, 0};
    atomic(FILE_loadbigworker, name, &args);
    // Written on failure too, as 0, unlike the size of loadallocsize.
    if (size)
        *size = args.size;
    return args.buffer;
}

} // namespace

// A NULL argument puts back the default for that half, so passing NULL twice restores MEM_alloc
// and MEM_free.
void FILESYS_setallocator(FILE_allocfunction allocate, FILE_freefunction release)
{
    g_allocate = allocate ? allocate : MEM_alloc;
    g_release = release ? release : MEM_free;
}

void FILE_free(void *block) { release(block); }

// One op is enough here, so there is no atomic section, and the file system is started by hand.
int FILE_exists(const char *name)
{
    if (!FILESYS_initialised())
        FILESYS_init(0, 0, 0);
    return FILESYS_exists(name, FILE_PRIORITY);
}

int FILE_getsize(const char *name) { return getsize(name, true); }
int FILE_trygetsize(const char *name) { return getsize(name, false); }

void *FILE_loadalloc(const char *name, int flags) { return loadallocsize(name, nullptr, flags, true); }
void *FILE_tryloadalloc(const char *name, int flags) { return loadallocsize(name, nullptr, flags, false); }
void *FILE_loadallocsize(const char *name, int *size, int flags) { return loadallocsize(name, size, flags, true); }
void *FILE_tryloadallocsize(const char *name, int *size, int flags)
{
    return loadallocsize(name, size, flags, false);
}

int FILE_savebuffer(const char *name, const void *buffer, int size) { return savebuffer(name, buffer, size, true); }
int FILE_trysavebuffer(const char *name, const void *buffer, int size)
{
    return savebuffer(name, buffer, size, false);
}

void *FILE_loadpack(const char *name, int flags) { return loadpackdata(name, flags, true); }
void *FILE_loadpackdata(const char *name, int flags) { return loadpackdata(name, flags, false); }

int FILE_loadpackat(const char *name, void *buffer, int maximum)
{
    return loadpackinto(name, buffer, maximum, true);
}
int FILE_loadpackinto(const char *name, void *buffer, int maximum)
{
    return loadpackinto(name, buffer, maximum, false);
}

int FILE_unpacksize(const char *name) { return packedsize(name, true); }
int FILE_packedsize(const char *name) { return packedsize(name, false); }

// Refuses a NULL buffer before the file is opened.
int FILE_loadinto(const char *name, void *buffer, int maximum)
{
    if (!buffer)
        return 0;
    IntoArgs args{name, buffer, maximum};
    return atomic(FILE_loadintoworker, name, &args);
}
// The same call as FILE_loadinto, since that one reports nothing itself.
int FILE_tryloadinto(const char *name, void *buffer, int maximum) { return FILE_loadinto(name, buffer, maximum); }

int FILE_loadlist(int count, const char *const *names, void **buffers, int flags)
{
    return loadlist(count, names, buffers, flags, true);
}
int FILE_tryloadlist(int count, const char *const *names, void **buffers, int flags)
{
    return loadlist(count, names, buffers, flags, false);
}

void *FILE_loadbig(const char *name, int flags, int *size) { return loadbig(name, flags, size, true); }
void *FILE_tryloadbig(const char *name, int flags, int *size) { return loadbig(name, flags, size, false); }
