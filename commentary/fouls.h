// Tackles, fouls and cards.
#pragma once

// A tackle, card, booking or play-state event.
void AIAUD_recordFoulEvent(int event, const void *payload);
// A cut-scene's cues: the commentary on the pending card decision, and on
// a sending-off.
void AIAUD_sayCardDecision();
void AIAUD_saySendingOff();
