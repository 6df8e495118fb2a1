// The one-two plan.
#pragma once

void WALLPASS_reset();
