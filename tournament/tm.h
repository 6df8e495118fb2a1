// The tournament manager's heap.
#pragma once

void TM_initHeap();
void TM_purgeHeap();
