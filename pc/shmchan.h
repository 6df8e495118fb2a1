// Named shared memory between two processes of the same user: an object of
// a fixed size created by its owner (only the owner creates it, exclusively,
// readable and writable by the user alone) and opened by a client. While
// the owner has it, the owner holds an exclusive flock on the object itself
// (whatever runtime directory each game was given); an object whose lock
// nobody holds was left by an owner that died, and is taken over.
//
// The words are little-endian 32-bit values read with acquire loads and
// written with release stores, so that a word written after others is seen
// only with them.
#pragma once

#include <cstdint>

enum { SHMCHAN_NAME = 64 };

struct ShmChannel {
    uint8_t *base; // the mapping, null when closed
    int size;
    int lockfd;    // the owner's locked descriptor, -1 for a client
    char name[SHMCHAN_NAME];
};

// Creates the object as its owner: 1 created (or a stale one taken over),
// 0 it exists and its owner lives, -1 any other failure (a name that is no
// "/name" of at most 62 characters, no room).
int SHMCHAN_create(ShmChannel *c, const char *name, int size);
// Opens an existing object as a client: 1, or 0 when there is none (or it is
// smaller than size).
int SHMCHAN_open(ShmChannel *c, const char *name, int size);
// Unmaps; the owner also removes the object's name and lets its lock go.
void SHMCHAN_close(ShmChannel *c);
// 1 while an owner holds the object's lock.
int SHMCHAN_isowned(const char *name);

uint32_t SHMCHAN_load(const ShmChannel *c, int offset);
void SHMCHAN_store(ShmChannel *c, int offset, uint32_t value);
