// Placeholder for the data paths: no file can be loaded yet.
#include "shell/datapath.h"

void *DATAPATH_loadFileSize(const char *, int, int *outSize)
{
    if (outSize)
        *outSize = 0;
    return nullptr;
}

void DATAPATH_freeFile(void *) {}
