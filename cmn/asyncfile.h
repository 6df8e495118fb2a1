// Asynchronous file requests: file jobs that run in the background.
//
// A request chains queued file operations (cmn/filesys.h): open, size,
// reads of 8192 bytes and close, each op's completion issuing the next, on
// the file system's device threads. Three jobs: load a whole file into a new
// buffer (ASYNCFILE_load), load a file into the caller's buffer
// (ASYNCFILE_loadat), read a range of a file that is already open
// (ASYNCFILE_read). The caller polls the request (ASYNCFILE_done) or
// installs one callback, and then either releases it (taking the buffer and
// the bytes read) or cancels it. Every request must be released or cancelled;
// otherwise its block is never given back.
//
// A request's first op runs at priority 100, the ones that follow at 99.
//
// Handles: bits 0-7 the block's slot, bits 8-30 a serial from one
// process-wide counter that grows by 256 per request, starts at 256 and
// comes back to 256 when it would reach bit 31. A handle is therefore
// always a positive number; 0 means no request. A handle whose block has
// been released or cancelled is unknown from then on.
//
// Fatal misuse (no blocks left, a second callback, a second release, ops
// that cannot be queued) goes to the abort path with a message beginning
// with the reporting function's name.
#pragma once

#include <cstdint>

enum {
    ASYNCFILE_MAXREQUESTS = 256,
    ASYNCFILE_PIECE = 8192,
    ASYNCFILE_FIRSTPRIORITY = 100,
    ASYNCFILE_PRIORITY = 99,
};

typedef int32_t ASYNCFILE_handle;
// Called once the request has finished: on the device thread that completed
// its last op, or on the installing thread when it had already finished.
typedef int (*ASYNCFILE_callback)(ASYNCFILE_handle handle);

// Makes count request blocks (at most 256) with the given allocation flags.
void ASYNCFILE_init(int count, int flags);
// Cancels every request, waits until no op is in flight, frees the blocks.
void ASYNCFILE_shutdown();
// 1 between init and shutdown.
int ASYNCFILE_initialised();

// A whole file into a new buffer (allocated with the flags once its size is
// known). Handle, or 0 when the request could not start.
ASYNCFILE_handle ASYNCFILE_load(const char *name, int flags);
// At most maximum bytes of the file (the whole file when maximum <= 0) into
// the caller's buffer.
ASYNCFILE_handle ASYNCFILE_loadat(const char *name, void *buffer, int maximum);
// count bytes of an open file from position into buffer; the file stays open.
ASYNCFILE_handle ASYNCFILE_read(int file, int position, void *buffer, int count);

// Installs the completion callback; called at once when the request has
// already finished.
void ASYNCFILE_setcallback(ASYNCFILE_handle handle, ASYNCFILE_callback function);
// 1 finished, 0 busy, -1 unknown.
int ASYNCFILE_done(ASYNCFILE_handle handle);
// Waits for the request to finish, hands over the buffer and the bytes read
// (a failed open gives NULL and 0) and frees the block: 1. -1 for an
// unknown or cancelled request (the outputs, when given, are set to 0).
int ASYNCFILE_release(ASYNCFILE_handle handle, void **buffer, int *bytes);
// Cancels the request: its op in flight is cancelled, the file closed and
// the block freed (with a buffer the request allocated). 1, or -1 when
// unknown or already cancelled.
int ASYNCFILE_cancel(ASYNCFILE_handle handle);

// Blocks that are free now.
int ASYNCFILE_freeblocks();
// Test seam: the serial the next request takes (a multiple of 256).
void ASYNCFILE_setserial(uint32_t serial);
