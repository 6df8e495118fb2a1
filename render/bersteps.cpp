// Empty steps of the drawing pieces not drawn yet (see render/bersteps.h).
#include "render/bersteps.h"

// Match HUD.
void BER_loadPopupTextures() {}
void BER_freePopupTextures() {}
void BER_drawPopupLayer() {}
void BER_initReplayMark() {}
void BER_drawReplayMark() {}
void BER_initClockPanel() {}
void BER_drawClockPanel() {}
void BER_initRadar() {}
void BER_drawRadar() {}
void BER_drawAttractCaption() {}

// Boards, ball and flags.


// Stadium, sky, crowd and pitch.
void BER_buildStadium() {}
void BER_updateStadium() {}
void BER_buildStadiumObjects() {}
void BER_updateStadiumObjects() {}
void BER_freeStadiumObjects() {}
void BER_nameStadiumFiles() {}
void BER_nameSlopeFile() {}

// Indicators and trails.
void BER_initIndicators() {}
void BER_freeIndicators() {}
void BER_initKickArrow() {}
void BER_updateKickArrow() {}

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
