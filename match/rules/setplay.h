// Set-piece plays.
#pragma once

void SETPLAY_update();
// Stops and releases the prepared team routine.
void SETPLAY_reset();
