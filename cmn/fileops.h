// Whole-file operations and packed loading: does a file exist, how large is
// it, load it whole, save a buffer as a file, load a file that may be packed.
//
// Each load or save runs as one atomic section of the file's device at
// priority 100 (its inner ops at 99), so that the file is opened, sized, read
// and closed without less urgent ops running in between. The operations come
// in pairs: a reporting form that stops the program through the abort path
// with a message naming the file, and a silent form ("try") that returns 0 or
// NULL. Names may be disk paths, members of mounted archives, or
// "archive|member".
//
// Saving writes a temporary file beside the target, writes it through to the
// disk and renames it over the target: the old file stays whole until the
// new one is complete.
//
// Loads into a caller's buffer take that buffer's capacity and fail, copying
// nothing, when the data is larger.
#pragma once

#include <cstddef>

enum {
    FILE_PRIORITY = 100,    // whole-file operations; their inner ops run at 99
    FILE_BIGPREFIX = 2704,  // bytes FILE_loadbig reads before it knows the header size
    FILE_PACKPREFIX = 128,  // bytes FILE_packedsize reads for the pack header
};

// The loader's allocator (default: MEM_alloc and MEM_free). Loaded buffers
// are allocated with the file's name as tag and the caller's flags.
typedef void *(*FILE_allocfunction)(const char *tag, int size, int flags);
typedef int (*FILE_freefunction)(void *block);
void FILESYS_setallocator(FILE_allocfunction allocate, FILE_freefunction release);
// Gives a buffer back through the loader's allocator.
void FILE_free(void *block);

// 1 when the name can be opened for reading (disk or mounted archive).
int FILE_exists(const char *name);

// Size in bytes; 0 when the file cannot be opened.
int FILE_getsize(const char *name);
int FILE_trygetsize(const char *name);

// A new buffer holding the whole file, or NULL.
void *FILE_loadalloc(const char *name, int flags);
void *FILE_tryloadalloc(const char *name, int flags);
// The same; *size gets the bytes loaded (valid only with a buffer).
void *FILE_loadallocsize(const char *name, int *size, int flags);
void *FILE_tryloadallocsize(const char *name, int *size, int flags);

// Saves size bytes as the file. 1 when all were written and the file
// replaced, else 0 (the old file, if any, is then untouched).
int FILE_savebuffer(const char *name, const void *buffer, int size);
int FILE_trysavebuffer(const char *name, const void *buffer, int size);

// A new buffer holding the file, unpacked when it was packed; NULL on
// failure. An empty or unpacked file comes back in the buffer it was
// loaded into.
void *FILE_loadpack(const char *name, int flags);
void *FILE_loadpackdata(const char *name, int flags);

// The file, unpacked when packed, copied into buffer: at most maximum bytes
// (the buffer's capacity), the first ones of a longer file; a maximum of 0
// or less copies all of it (the caller's buffer must hold the whole file).
// Returns the bytes copied; 0 when it cannot be loaded or unpacked.
int FILE_loadpackat(const char *name, void *buffer, int maximum);
int FILE_loadpackinto(const char *name, void *buffer, int maximum);

// Unpacked size of a packed file from its first 128 bytes; 0 when it is not
// packed or cannot be read.
int FILE_unpacksize(const char *name);
int FILE_packedsize(const char *name);

// The file read into buffer: at most maximum bytes (the buffer's capacity),
// all of it when maximum is 0 or less. Returns the bytes read, 0 when it
// cannot be read.
int FILE_loadinto(const char *name, void *buffer, int maximum);
int FILE_tryloadinto(const char *name, void *buffer, int maximum);

// Loads every name into buffers[i] in one atomic section of the first
// name's device. 1 when all loaded; otherwise 0 with every buffer freed and
// NULL.
int FILE_loadlist(int count, const char *const *names, void **buffers, int flags);
int FILE_tryloadlist(int count, const char *const *names, void **buffers, int flags);

// An archive's header and directory: a buffer holding at least its header
// size (the first 2704 bytes, or the whole header when it is larger). NULL
// for a file that is not an archive or whose header runs past its end.
// *size (when given) gets the bytes held.
void *FILE_loadbig(const char *name, int flags, int *size = nullptr);
void *FILE_tryloadbig(const char *name, int flags, int *size = nullptr);
