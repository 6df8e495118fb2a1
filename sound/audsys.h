// The game's audio manager.
#pragma once

void AUDSYS_init(int heapBytes);
void AUDSYS_shutdown();
void AUDSYS_initOptions();
