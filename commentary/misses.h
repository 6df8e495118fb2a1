// Missed shots, woodwork follow-ups, throw-ins and corners.
#pragma once

void AIAUD_onThrowInAwarded();
// Timer: the corner remark.
int AIAUD_cornerLine();
void AIAUD_onGoalKickAwarded();
