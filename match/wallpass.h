// The one-two plan.
#pragma once

void WALLPASS_reset();
// The plan word: 1 once the runner has set off on the planned run, 0 to
// call the run off.
void WALLPASS_setPlanWord(int word);
