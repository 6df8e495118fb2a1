// The file layer: a table of open files over the system's file calls,
// addressed by small negative handles.
//
// It opens disk files with a chosen access and creation mode, optionally
// mapped into memory, and memory files: a byte range already in memory (a
// member of a mapped archive) that is then read like a file. Reads and writes
// move one transfer unit (16,384 bytes) per system call or memory copy; a
// read can be stopped between pieces from another thread (stopread). Every
// file belongs to a drive number, and the calls on files of one drive are
// serialised by that drive's lock. On this system every disk file is on one
// drive, FILE_DISKDRIVE ("C").
//
// Names are the program's Windows-style names; they are converted and found
// whatever their letter case (pc/path.h).
//
// Every call sets the calling thread's last error (FILE_lasterror): 0 at the
// start, the system's errno value on failure, FILE_EINVALIDHANDLE for a
// handle that is not open.
//
// The handle of slot i is ~i (-1 for slot 0, -2 for slot 1, ...); 0 is never
// a valid handle.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>

// Open flags.
enum {
    FILEOPEN_READ = 0x1,         // read access
    FILEOPEN_WRITE = 0x2,        // write access
    FILEOPEN_SHAREREAD = 0x4,    // others may read (advisory here: files are always shared)
    FILEOPEN_SHAREWRITE = 0x8,   // others may write (advisory here)
    FILEOPEN_CREATE = 0x10,      // with TRUNCATE: create or empty; alone: create new, fail when it exists
    FILEOPEN_TRUNCATE = 0x20,    // alone: empty an existing file, fail when there is none
    FILEOPEN_NOBUFFER = 0x100,   // no caching wanted (a hint to the system)
    FILEOPEN_SEQUENTIAL = 0x200, // sequential-scan hint
    FILEOPEN_WRITETHROUGH = 0x400,
    FILEOPEN_MAPPED = 0x800, // map the whole file (read-only, or read-write with WRITE)
};

enum {
    FILE_DEFAULTSLOTS = 64,
    FILE_TRANSFERUNIT = 16384,
    FILE_DRIVES = 32,
    FILE_DISKDRIVE = 3, // the one disk: every disk path is on drive "C"
    FILE_EINVALIDHANDLE = EBADF,
    FILE_DIRECTORYSIZE = 512,
};

// The calling thread's last error (0 after a call that succeeded).
int FILE_lasterror();
void FILE_setlasterror(int error);

// Creates the table of count slots (0: 64), whole pages of slots; an
// existing table is freed first. Returns 1, 0 when no memory.
int initfiletable(int count);
// Closes every open file and frees the table and the drive locks.
void freefiletable();
// 1 while a table exists.
int filetableexists();
// Slots of the table (0 without one).
int filetableslots();

// Opens a disk file. hint: transfer unit wanted (0: 16,384; otherwise
// rounded up to whole 4096-byte blocks). The out handle is set when the file
// opened (also when only its mapping failed, in which case the file is closed
// again and the handle cleared). Returns 1 when opened (and mapped when asked).
int openfile(const char *name, int flags, int hint, int *handle);
// A memory file over size bytes at bytes, of the given drive; unit 0 means
// 16,384. Returns 1, or 0 with the out handle 0 when no slot is free.
int openmemfile(const void *bytes, int64_t size, int drive, int unit, int *handle);

// Reads or writes from the file's position; returns the bytes moved. A read
// stops at the end of the file, a write to a mapped or memory file at its
// end; a write to a plain file past its end grows it. A failing system call
// makes the call return 0.
int readfile(int handle, void *buffer, int count);
int writefile(int handle, const void *buffer, int count);
// Moves the position, clamped to [0, size]. 1, or 0 for a bad handle.
int seekfile(int handle, int64_t position);
// The current position (-1 for a bad handle).
int64_t filepos(int handle);
// Unmaps and closes; the slot becomes free. 1, or 0 for a bad handle.
int closefile(int handle);
// Each output is written when given. 1, or 0 for a bad handle.
int fileinfo(int handle, int *flags, int *unit, int64_t *size);
// Base of a mapped or memory file (NULL for a plain file or a bad handle).
void *filebase(int handle);
// The file's drive number (0 with FILE_EINVALIDHANDLE for a bad handle).
int filedrive(int handle);
// Clears the reading flag and returns its previous value: a read running
// on another thread stops after its current piece.
int stopread(int handle);
// Sets the size of a plain file open for writing (mapped files are refused).
// 1 when done.
int truncatefile(int handle, int64_t size);
// Closes every memory file whose bytes lie inside [base, base + size), so
// that none outlives the mapping it points into. Returns how many.
int closememfiles(const void *base, int64_t size);
// Writes the file's data through to the disk. 1 when done.
int flushfile(int handle);
// Renames a file over another (replacing it at once, never leaving neither)
// and writes the directory through. The target is found whatever its letter
// case. 1 when done.
int renamefile(const char *from, const char *to);
// Nonzero when the file was deleted.
int deletefile(const char *name);

// Drive locks: the lock every call on a file of that drive holds.
void lockdrive(int drive);
void unlockdrive(int drive);

// The process's current directory. setdirectory stops the program through
// the abort path when it cannot change to the path. getdirectory writes the
// directory into a buffer of FILE_DIRECTORYSIZE bytes (at most 510
// characters) and stops the program when it cannot.
void setdirectory(const char *path);
void getdirectory(char *buffer);
void FILESYS_setdirectory(const char *path);
void FILESYS_getdirectory(char *buffer);

// The full path of an existing file with the spelling it has on disk
// (whatever the letter case of the name). 1 when found, else 0 with the
// buffer emptied.
int FILESYS_fullpath(const char *name, char *buffer, size_t size);

// Drive of a path: 0 for an "archive|member" name, else the disk ('C', 3).
int pathdriveletter(const char *path);
int pathdrivenumber(const char *path);

// Free bytes on the disk holding the path (for the user's files), 0 when the
// system cannot tell. The 32-bit form saturates at 0xFFFFFFFF, so a large
// disk never looks full.
uint64_t FILESYS_freespace64(const char *path);
uint32_t FILESYS_freespace(const char *path);
