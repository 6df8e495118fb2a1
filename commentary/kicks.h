// Kick and possession analysis.
#pragma once

// A kick made (kind from the event's byte 8).
void AIAUD_onKick(int kicker, int kind);
// A special trap.
void AIAUD_noteTrap();
// A new ball holder; 1 when something was said.
int AIAUD_onPossessionChange(int holder);
// At every period start.
void AIAUD_resetAnalysis();
