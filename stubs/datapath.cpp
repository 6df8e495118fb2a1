// Placeholder: data paths, file access and start-up messages. Not built yet; does nothing.
#include "shell/datapath.h"

// Loads answer null or 0 and the existence and size queries 0, so to callers no file is there. An
// asynchronous load answers -1 and neither calls its callback nor writes through its last pointer.
void DATAPATH_init() {}
void DATAPATH_disable() {}
void * DATAPATH_loadFile(const char *, int) { return nullptr; }
void *DATAPATH_loadFileSize(const char *, int, int *outSize)
{
    // Clears the size so that a caller reading it after the failed load finds 0; null is accepted
    // when no size is wanted.
    if (outSize)
        *outSize = 0;
    return nullptr;
}
void DATAPATH_freeFile(void *) {}
int DATAPATH_fileExists(const char *) { return 0; }
void * DATAPATH_hookLoad(const char *, int) { return nullptr; }
void * DATAPATH_hookLoadUnpack(const char *, int) { return nullptr; }
int DATAPATH_hookLoadInto(const char *, void *) { return 0; }
int DATAPATH_hookLoadUnpackInto(const char *, void *) { return 0; }
int DATAPATH_hookExists(const char *) { return 0; }
int DATAPATH_hookSize(const char *) { return 0; }
void DATAPATH_asyncReset() {}
int DATAPATH_asyncLoad(const char *, int, void (*)(void *buffer, int handle), int *) { return -1; }
int DATAPATH_asyncCancel(int) { return -1; }
int GAME_messageBox(const char *, const char *, int, int) { return 0; }
const char * GAME_startupMessage(int, int) { return ""; }
void TIMING_checkpoint(const char *) {}
