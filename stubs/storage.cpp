// Placeholder: the storage-job sequencer. Not built yet; does nothing and
// queues nothing.
#include "frontend/storage.h"

void STORAGE_reset() {}
void STORAGE_step() {}
int STORAGE_addJob(FEScreen *, int, STORAGE_Callback, int) { return 0; }
int STORAGE_addLoadJob(FEScreen *, int, STORAGE_Callback) { return 0; }
