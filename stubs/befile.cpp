// Placeholder: the match data-file table: groups of files loaded and unloaded together. Not built yet; does nothing.
#include "shell/befile.h"

void BEFILE_useDefaultTable() {}
int BEFILE_loadGroup(int) { return 1; }
void BEFILE_unloadGroup(int) {}
void BEFILE_unloadAll() {}
void * BEFILE_getData(int) { return nullptr; }
