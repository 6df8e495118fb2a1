// Goal analysis.
#pragma once

#include <cstdint>

void AIAUD_onGoal(int32_t scorer, int32_t keeper);
