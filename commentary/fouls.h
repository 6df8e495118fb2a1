// Tackles, fouls and cards.
#pragma once

// A tackle, card, booking or play-state event.
void AIAUD_recordFoulEvent(int event, const void *payload);
