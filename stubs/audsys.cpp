// Placeholder: the game's audio manager. Not built yet; does nothing.
#include "sound/audsys.h"

void AUDSYS_init(int) {}
void AUDSYS_shutdown() {}
void AUDSYS_initOptions() {}
void AUDSYS_update() {}
void AUDSYS_startMatch() {}
void AUDSYS_endMatch() {}
void AUDSYS_pause() {}
void AUDSYS_resume() {}
void AUDSYS_muteAll() {}
void AUDSYS_restoreVolumes() {}
