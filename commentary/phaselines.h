// Kick-off, time checks, added time, substitutions, shoot-out, offside and
// replay lines.
#pragma once

// Timer: the substitution remark.
int AIAUD_substitutionLine();
// Timer: the period announcement.
int AIAUD_periodLine();
void AIAUD_onAddedTime();
void AIAUD_onKickoffTaker();
void AIAUD_onPenaltyTaker(int player);
// The corner-taker step.
void AIAUD_onCornerTaker(const void *payload);
void AIAUD_onAutoReplay();
void AIAUD_onSubstitution(int player);
void AIAUD_onOffside();
// Each frame.
void AIAUD_timeCheck();
