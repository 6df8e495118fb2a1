// The referee.
#pragma once

// Restart kinds of REFEREE_findRestartPosition.
enum { RESTART_SPOT_PENALTY_OWN_SIDE = 6 };

// Writes the ball's restartSpot for a restart type.
void REFEREE_findRestartPosition(int type);

// The referee's animation actor, or -1 when there is none.
int REFEREE_getActor();
