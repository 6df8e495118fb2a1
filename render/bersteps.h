// The renderer's drawing pieces that the frame calls in its fixed orders
// (render/ber.cpp); each piece lives in its own file.
#pragma once

// Match HUD.
void BER_loadPopupTextures();
void BER_freePopupTextures();
void BER_drawPopupLayer();
void BER_initReplayMark();
void BER_drawReplayMark();
void BER_initClockPanel();
void BER_drawClockPanel();
void BER_initRadar();
void BER_drawRadar();
void BER_drawAttractCaption();

// Boards, ball and flags.


// Stadium, sky, crowd and pitch.
void BER_buildStadium();
void BER_updateStadium();
void BER_buildStadiumObjects();
void BER_updateStadiumObjects();
void BER_freeStadiumObjects();
void BER_nameStadiumFiles();
void BER_nameSlopeFile();

// Player models.
void BER_buildPlayers();
void BER_freePlayers();
void BER_drawPlayers();
void BER_nameKitFiles();

// Indicators and trails.
void BER_initIndicators();
void BER_freeIndicators();
void BER_initKickArrow();
void BER_updateKickArrow();

// Transitions.
void BER_initTransitions();
void BER_drawTransition();
void BER_endFade();

// Trophy.
void BER_buildTrophy();
void BER_showTrophy();
void BER_nameTrophyFiles();

// Rain.
void BER_initRain();
void BER_drawRain();
void BER_freeRain();
void BER_clearRainFog();

// Lens flares.
void BER_drawFlares();

// Day, clear weather: the lights' shadow maps cover the pitch.
int BER_getCoverShadow();
