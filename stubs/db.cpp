// Placeholder: the football database heap. Not built yet; does nothing.
#include "data/db.h"

void DB_initHeap() {}
void DB_purgeHeap() {}
