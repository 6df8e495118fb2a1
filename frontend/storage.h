// The storage-job sequencer of the save and load screens.
#pragma once

struct FEScreen;

typedef void (*STORAGE_Callback)(int result);

void STORAGE_reset();
// One step of the storage-job state machine, once per front-end tick.
void STORAGE_step();
// Queues a save job (types 3..19) for the owner screen; returns 1 when queued.
int STORAGE_addJob(FEScreen *owner, int type, STORAGE_Callback callback, int confirm);
// Queues a load job (type 20 settings, 21 quietly when no file exists).
int STORAGE_addLoadJob(FEScreen *owner, int type, STORAGE_Callback callback);
