// The game's audio manager.
#pragma once

void AUDSYS_init(int heapBytes);
void AUDSYS_shutdown();
void AUDSYS_initOptions();
// The audio manager's service, once per drawn match frame.
void AUDSYS_update();
