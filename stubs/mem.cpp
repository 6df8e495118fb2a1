// Placeholder for the memory manager: plain allocations, no heaps.
#include "cmn/mem.h"

#include <cstdlib>

void *MEM_alloc(const char *, int size, int) { return size < 0 ? nullptr : std::calloc(1, size ? size : 1); }
int MEM_free(void *p) { std::free(p); return 1; }
int MEM_init(int bytes) { return bytes; }
int MEM_killheap(int) { return 0; }
uint64_t MEM_physical() { return 0; }
unsigned short MEM_crc16(const void *, int) { return 0; }
