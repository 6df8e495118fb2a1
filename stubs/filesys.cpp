// Placeholder: file system: devices, worker threads and queued operations. Not built yet; does nothing.
#include "cmn/filesys.h"

int FILESYS_init(int, int, int) { return 1; }
void FILESYS_shutdown() {}
