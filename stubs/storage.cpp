// Placeholder: the storage-job sequencer. Not built yet; does nothing.
#include "frontend/storage.h"

void STORAGE_reset() {}
void STORAGE_step() {}
