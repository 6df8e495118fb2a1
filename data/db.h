// The football database heap.
#pragma once

void DB_initHeap();
void DB_purgeHeap();
