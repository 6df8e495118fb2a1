// Placeholder: the match-up launcher channel. Not built yet; does nothing.
#include "netplay/mmlaunch.h"

void MMLAUNCH_init() {}
void MMLAUNCH_shutdown() {}
int MMLAUNCH_getState() { return 0; }
void MMLAUNCH_setState(int) {}
void MMLAUNCH_reportStart() {}
void MMLAUNCH_reportProgress() {}
void MMLAUNCH_reportEnd(const void *) {}
void MMLAUNCH_finish() {}
