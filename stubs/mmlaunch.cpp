// Placeholder: the match-up launcher's reports. Not built yet: nothing is
// reported and a finished launch only goes back to state 0.
#include "netplay/mmlaunch.h"

void MMLAUNCH_reportStart() {}
void MMLAUNCH_reportProgress() {}
void MMLAUNCH_reportEnd(const void *) {}
void MMLAUNCH_finish()
{
    if (MMLAUNCH_getState() != MMLAUNCH_NONE)
        MMLAUNCH_setState(MMLAUNCH_NONE);
}
