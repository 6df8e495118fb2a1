// Memory manager: tagged blocks in numbered heaps.
#pragma once

#include <cstdint>

// Allocates a block of at least size bytes in heap (flags & 15); the tag is a
// short text naming the owner. NULL when nothing fits.
void *MEM_alloc(const char *tag, int size, int flags);
// Gives a block back; NULL is accepted. Returns 1.
int MEM_free(void *p);
// Creates heap 0 "RAM" over a block of the given size. Returns its span, 0 on failure.
int MEM_init(int bytes);
// Forgets heap index & 15. Returns 1, or 0 when the slot was empty.
int MEM_killheap(int index);
// Total physical memory in bytes.
uint64_t MEM_physical();
// The one 16-bit CRC: reflected polynomial 0xA001, start 0xFBEA, no final inversion.
unsigned short MEM_crc16(const void *data, int length);
