// Placeholder: goal analysis. Not built yet; does nothing.
#include "commentary/goals.h"

void AIAUD_onGoal(int32_t, int32_t) {}
