// Missed shots, woodwork follow-ups, throw-ins and corners.
#pragma once

// A goal kick given: the entry for misses.
void AIAUD_onGoalKickAwarded();
// The miss of a shooter: its class, the main line and the remarks.
void AIAUD_missRemarks(int shooter);
// The follow-up after the shooter hit the frame.
void AIAUD_nearMissRemarks(int shooter);
void AIAUD_onThrowInAwarded();
// Timer: the corner remark (90 ticks after the corner is given).
int AIAUD_cornerLine();
