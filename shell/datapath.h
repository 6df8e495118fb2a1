// Data paths and file access.
#pragma once

// Loads a whole file found through the data paths. *outSize receives its
// length. NULL when it cannot be loaded.
void *DATAPATH_loadFileSize(const char *name, int flags, int *outSize);
// Frees what DATAPATH_loadFileSize returned; NULL accepted.
void DATAPATH_freeFile(void *p);
