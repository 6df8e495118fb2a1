// Set-piece plays: the team routine a set piece may run. No routine is ever
// started, so the routine state stays idle: the step's update does nothing
// and both questions answer false.
#pragma once

// Every simulation step; 0 while no routine runs.
int SETPLAY_update();
// Stops and releases the prepared team routine (simulation end).
void SETPLAY_reset();
// Cancels the routine in progress (the rules change the match flow).
void SETPLAY_stop();
// Whether a routine runs, and whether it runs and drives its players now.
bool SETPLAY_isRunning();
bool SETPLAY_isRunningActive();
