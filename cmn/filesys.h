// File system: devices, worker threads and queued operations.
#pragma once

int FILESYS_init(int handles, int flags, int ops);
void FILESYS_shutdown();
