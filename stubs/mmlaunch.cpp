// Placeholder: the match-up launcher channel. Not built yet: no launcher is
// ever found; the state is only kept.
#include "netplay/mmlaunch.h"

namespace {
int state;
}

void MMLAUNCH_init() {}
void MMLAUNCH_shutdown() {}
int MMLAUNCH_getState() { return state; }
void MMLAUNCH_setState(int value) { state = value; }
void MMLAUNCH_reportStart() {}
void MMLAUNCH_reportProgress() {}
void MMLAUNCH_reportEnd(const void *) {}
void MMLAUNCH_finish() {}
