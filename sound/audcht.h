// Crowd chants.
#pragma once

// Stops the crowd chant (the flag: paused rather than ended).
void AUDCHT_stop(int pause);
