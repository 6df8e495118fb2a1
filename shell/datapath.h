// Data paths, file access and start-up messages.
#pragma once

void DATAPATH_init();
void DATAPATH_disable();
void *DATAPATH_loadFile(const char *name, int flags);
void *DATAPATH_loadFileSize(const char *name, int flags, int *outSize);
void DATAPATH_freeFile(void *buffer);
int DATAPATH_fileExists(const char *name);
void *DATAPATH_hookLoad(const char *name, int flags);
void *DATAPATH_hookLoadUnpack(const char *name, int flags);
int DATAPATH_hookLoadInto(const char *name, void *destination);
int DATAPATH_hookLoadUnpackInto(const char *name, void *destination);
int DATAPATH_hookExists(const char *name);
int DATAPATH_hookSize(const char *name);
void DATAPATH_asyncReset();
int DATAPATH_asyncLoad(const char *name, int ignored, void (*done)(void *buffer, int handle), int *handle);
int DATAPATH_asyncCancel(int handle);
int GAME_messageBox(const char *title, const char *text, int buttons, int kind);
const char *GAME_startupMessage(int index, int language);
// Loading-time checkpoint: with "CD_TIMING_ON", prints the time since the
// previous checkpoint with the text.
void TIMING_checkpoint(const char *text);
