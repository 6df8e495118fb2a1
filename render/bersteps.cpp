// Empty steps of the drawing pieces not drawn yet (see render/bersteps.h).
#include "render/bersteps.h"
#include "render/berstadium.h"

// Boards, ball and flags.


// Stadium objects.
void BER_buildStadiumObjects() {}
void BER_updateStadiumObjects() {}
void BER_freeStadiumObjects() { BER_freeStadium(); }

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
