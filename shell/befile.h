// The match data-file table: groups of files loaded and unloaded together.
#pragma once

void BEFILE_useDefaultTable();
int BEFILE_loadGroup(int group);
void BEFILE_unloadGroup(int group);
void BEFILE_unloadAll();
void *BEFILE_getData(int entry);
