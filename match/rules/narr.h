// The match narrative tracker.
#pragma once

void NARR_frame();
// Subscribes the tracker's listeners to the game event bus (part of the
// match listeners).
void NARR_subscribe();
void NARR_reset();
