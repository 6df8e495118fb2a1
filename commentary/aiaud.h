// Commentary and match audio.
#pragma once

void AIAUD_update();
// Subscribes the commentary director's listeners to the game event bus (part
// of the match listeners).
void AIAUD_subscribe();
// Crowd levels and the opening line at the first period start.
void AIAUD_startPeriodAmbience();
// The commentary's per-match reset.
void AIAUD_startMatch();
// Forgets the breakaway in progress.
void AIAUD_resetBreakaway();
