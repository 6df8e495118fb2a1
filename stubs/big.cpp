// Placeholder: bIG archives: the directory of an archive image held in memory. Not built yet; does nothing.
#include "cmn/big.h"

int BIG_count(const void *) { return 0; }
void * BIG_entrybyindex(void *, int) { return nullptr; }
int BIG_lastsize = 0;
