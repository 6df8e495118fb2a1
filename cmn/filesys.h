// File system: devices, worker threads and queued operations.
//
// All file access goes through queued operations addressed to a device:
// device 0 serves "archive|member" names, every disk path is on the disk
// device (FILE_DISKDRIVE). Each device has a worker thread that runs its
// pending operations one at a time, the lowest priority number first and, at
// equal priority, in the order they were queued. A caller waits for an
// operation (FILESYS_waitop) or installs a callback, and then completes it
// (FILESYS_completeop) exactly once; the synchronous wrappers
// (FILESYS_open, FILESYS_read, ...) do all three.
//
// FILESYS_atomic runs a function as one step of a device: while it runs,
// only operations at least as urgent as its priority run on that device.
//
// Archives are mounted: mapped whole, checked, and searched when a name
// opened for reading is not on disk; "archive|member" opens a member of the
// archive mounted under that name and never touches the disk.
//
// Callbacks run on the device's worker thread (or on the installing thread
// when the operation had already finished). A callback may queue and
// complete ops, but never waits for an op of its own device: that device's
// thread is the one running it.
#pragma once

#include <cstddef>
#include <cstdint>

// Bits 0-4: device; bits 5-28: the device's sequence number (never 0). 0 is
// no operation.
typedef int32_t FILE_ophandle;

// status: 1 done, -2 failed, -1 cancelled.
typedef void (*FILE_opcallback)(FILE_ophandle op, int status, intptr_t user);

enum {
    FILEOP_OPEN = 0,
    FILEOP_CLOSE = 1,
    FILEOP_READ = 2,
    FILEOP_WRITE = 3,
    FILEOP_SIZE = 4,
    FILEOP_SETSIZE = 5,
    FILEOP_EXISTS = 6,
    FILEOP_DELETE = 7,
    FILEOP_MARKER = 8,
    FILEOP_MOUNT = 9,
    FILEOP_UNMOUNT = 10,
};

// Open modes.
enum {
    FILE_MODE_READ = 1,      // read-only (mounted archives searched); without it: read and write
    FILE_MODE_CREATE = 2,    // create new (fails when it exists)
    FILE_MODE_TRUNCATE = 4,  // empty an existing file (fails when missing); with CREATE: create or empty
    FILE_MODE_MAP = 8,       // map the file into memory
    FILE_MODE_UNBUFFERED = 16,
    FILE_MODE_SEQUENTIAL = 32,
};

// Op flags.
enum {
    FILE_OPFLAG_OWNSNAME = 1,
    FILE_OPFLAG_CANCELLED = 2,
    FILE_OPFLAG_HASCALLBACK = 4,
    FILE_OPFLAG_CALLED = 8,
};

// Op status bytes, and what FILESYS_opstatus makes of them.
enum {
    FILE_STATUS_PENDING = 0,
    FILE_STATUS_DONE = 1,
    FILE_STATUS_FAILED = 254,
    FILE_STATUS_CANCELLED = 255,
};

enum {
    FILESYS_DEVICES = 32,
    FILESYS_PIECE = 8192,        // bytes per op of FILESYS_read and FILESYS_write
    FILESYS_OPBYTES = 48,        // the pool counts ops as 48-byte pieces of whole pages
    FILESYS_DEFAULTOPS = 64,
    FILESYS_NAMESIZE = 1024,     // longest archive file name kept by a mount
    FILESYS_DEVICETHREADPRIORITY = 1,
};

// An operation. Free ops are in the pool with handle 0.
struct FILE_op {
    FILE_op *next;            // pool, pending or completed list
    void *arg3;               // name copy, buffer or mount record
    intptr_t user;            // for the callback
    FILE_opcallback callback; // or none
    FILE_ophandle handle;
    int32_t type;
    uint32_t flags;  // FILE_OPFLAG_*
    int32_t error;   // system error of a failure
    uint8_t status;  // FILE_STATUS_*
    uint8_t priority;
    uint8_t executed; // the device thread ran the op's work
    uint8_t reserved;
    int32_t file;    // file handle worked on or opened
    int32_t arg1;    // open mode, position, or a size or existence result
    int32_t arg2;    // byte count (asked, then moved) or a new size
};
static_assert(sizeof(FILE_op) == 64);

// A mounted archive.
struct FILESYS_mountrec {
    FILESYS_mountrec *next;
    int32_t id;     // -1, -2, ...
    int32_t device; // device of the archive's path
    int32_t file;   // its file handle
    uint8_t *base;  // mapped bytes
    int64_t size;
    char name[FILESYS_NAMESIZE];
};

typedef int (*FILESYS_atomicfunction)(int priority, void *argument);
typedef FILE_ophandle (*FILESYS_queuetransfer)(int file, int position, void *buffer, int count, int priority,
                                               intptr_t user);

// Set-up. FILESYS_init(handles, flags, ops): the file table with handles
// slots (64 when 0), a pool of ops (64 when 0, counted in 48-byte pieces of
// whole pages: 64 gives 85); flags is not read. Returns 1; does nothing more
// when already running. Registers FILESYS_shutdown as an exit handler.
int FILESYS_init(int handles, int flags, int ops);
// Closes every mounted archive, stops the device threads (queued ops are
// dropped) and frees everything.
void FILESYS_shutdown();
// 1 while initialised.
int FILESYS_initialised();
// Starts a device's worker thread when it is not running. 1 when running.
int FILE_startdevice(int device);
// 1 while the device's worker runs.
int FILESYS_devicerunning(int device);
// Ops in the pool now, and in all.
int FILESYS_freeops();
int FILESYS_totalops();

// Test seam: the next sequence number a device hands out (started when
// needed).
void FILESYS_setsequence(int device, uint32_t next);

// Device of a name: 0 for "archive|member", the disk device otherwise.
int FILESYS_pathdevice(const char *name);
// priority * 2^24 + sequence.
uint32_t FILE_opkey(void *op, intptr_t keydata);

// Queueing; each returns the op handle, 0 when no op could be had.
FILE_ophandle FILESYS_queueopen(const char *name, int mode, int priority, intptr_t user);
FILE_ophandle FILESYS_queueexists(const char *name, int priority, intptr_t user);
FILE_ophandle FILESYS_queuedelete(const char *name, int priority, intptr_t user);
FILE_ophandle FILESYS_queueclose(int file, int priority, intptr_t user);
FILE_ophandle FILESYS_queuesize(int file, int priority, intptr_t user);
FILE_ophandle FILESYS_queuesetsize(int file, int size, int priority, intptr_t user);
FILE_ophandle FILESYS_queueread(int file, int position, void *buffer, int count, int priority, intptr_t user);
FILE_ophandle FILESYS_queuewrite(int file, int position, void *buffer, int count, int priority, intptr_t user);
FILE_ophandle FILESYS_queuemount(const char *name, int flags, int priority, intptr_t user);
FILE_ophandle FILESYS_queueunmount(int mountid, int priority, intptr_t user);
FILE_ophandle FILESYS_queuemarker(int device, int priority, intptr_t user);
FILE_op *FILE_allocateop(int type, int priority, intptr_t user, int device);
FILE_ophandle FILE_queueop(FILE_op *op);

// Results and control.
// 1 done, 0 pending or running, -1 cancelled, -2 failed, -3 unknown.
int FILESYS_opstatus(FILE_ophandle op);
// The status once the op has finished; -3 for 0 or a device not running.
int FILESYS_waitop(FILE_ophandle op);
// The type's result; the op goes back to the pool.
int FILESYS_completeop(FILE_ophandle op);
void FILESYS_callbackop(FILE_ophandle op, FILE_opcallback function);
void FILESYS_cancelop(FILE_ophandle op);
void FILESYS_setoppriority(FILE_ophandle op, int priority);
int FILESYS_operror(FILE_ophandle op);
int FILESYS_opdevice(FILE_ophandle op);
intptr_t FILESYS_opuser(FILE_ophandle op);

// Synchronous wrappers (0 when the op could not be queued).
int FILESYS_open(const char *name, int mode, int priority, int *file);
int FILESYS_close(int file, int priority);
int FILESYS_size(int file, int priority);
int FILESYS_setsize(int file, int size, int priority);
int FILESYS_exists(const char *name, int priority);
int FILESYS_delete(const char *name, int priority);
int FILESYS_mount(const char *name, int flags, int priority, int *mountid);
int FILESYS_unmount(int mountid, int priority);
int FILESYS_read(int file, int position, void *buffer, int count, int priority);
int FILESYS_write(int file, int position, const void *buffer, int count, int priority);
// Moves count bytes in ops of at most 8192 bytes; returns the total moved.
int FILESYS_transfer(int file, int position, void *buffer, int count, int priority, FILESYS_queuetransfer queue);

// Runs function(priority, argument) on the calling thread as an atomic
// section of the device; returns its result (0 when refused).
int FILESYS_atomic(FILESYS_atomicfunction function, int device, int priority, void *argument);
