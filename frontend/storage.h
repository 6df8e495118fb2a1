// The storage-job sequencer of the save and load screens.
#pragma once

void STORAGE_reset();
// One step of the storage-job state machine, once per front-end tick.
void STORAGE_step();
