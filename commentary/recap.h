// The score recap after a goal.
#pragma once

// Each frame: the recap once it is due.
void AIAUD_scoreRecap();
