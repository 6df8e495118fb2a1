// Rain (render/berrain.cpp): the streaks in front of the camera and the
// rain's fog. The build, frame and free steps are in render/bersteps.h.
#pragma once

enum { BER_RAIN_STREAKS = 65 };

// Streak i back into the view: class 0 anywhere, 1..4 from the side it
// left by (below, right, above, left), 5 too near, 6 a side at random.
void BER_respawnStreak(int i, int regionClass);
// Streaks respawned since the rain was set up.
int BER_getRainRespawns();
// Streaks drawn by the last frame.
int BER_getRainDrawn();
// The fog switch (0 once the driver refused fog).
int BER_isRainFogOn();
int BER_getRainExtraPasses();
