// The referee.
#pragma once

// Restart kinds of REFEREE_findRestartPosition.
enum { RESTART_SPOT_PENALTY_OWN_SIDE = 6 };

// Writes the ball's restartSpot for a restart type.
void REFEREE_findRestartPosition(int type);

// The referee's animation actor, or -1 when there is none.
int REFEREE_getActor();
// Creates and frees the referee's actor and rules block.
void REFEREE_init();
void REFEREE_purge();
// The referee to the centre at the match start.
void REFEREE_startMatch();
// Clears the rules state for a period of that kind and places the referee.
void REFEREE_startPeriod(int periodKind);
