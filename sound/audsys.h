// The game's audio manager.
#pragma once

void AUDSYS_init(int heapBytes);
void AUDSYS_shutdown();
void AUDSYS_initOptions();
// The audio manager's service, once per drawn match frame.
void AUDSYS_update();
// The in-match audio: start and shutdown, paused while a pause page is up.
void AUDSYS_startMatch();
void AUDSYS_endMatch();
void AUDSYS_pause();
void AUDSYS_resume();
// Silences every sound while the program is in the background, and puts the
// volumes back.
void AUDSYS_muteAll();
void AUDSYS_restoreVolumes();
