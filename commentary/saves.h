// Goalkeeper save analysis.
#pragma once

#include <cstdint>

void AIAUD_onKeeperSave(int32_t w0, int32_t w3, int32_t w4, int32_t w5);
