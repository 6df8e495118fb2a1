// Empty steps of the drawing pieces not drawn yet (see render/bersteps.h).
#include "render/bersteps.h"

// Boards, ball and flags.


// Stadium, sky, crowd and pitch.
void BER_buildStadium() {}
void BER_updateStadium() {}
void BER_buildStadiumObjects() {}
void BER_updateStadiumObjects() {}
void BER_freeStadiumObjects() {}
void BER_nameStadiumFiles() {}
void BER_nameSlopeFile() {}

// Transitions.
void BER_initTransitions() {}
void BER_drawTransition() {}
void BER_endFade() {}

// Rain.
void BER_initRain() {}
void BER_drawRain() {}
void BER_freeRain() {}
void BER_clearRainFog() {}

// Lens flares.
void BER_drawFlares() {}

int BER_getCoverShadow() { return 0; }
