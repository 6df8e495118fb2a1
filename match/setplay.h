// Set-piece plays.
#pragma once

void SETPLAY_update();
