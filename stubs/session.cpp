// Placeholder: in-match flow: session requests, pause screens, pause replay
// and the match hooks. Not built yet: the match is always in its playing
// state, no request is ever queued, the AI start-up and the match start
// reach the match simulation, and the match leave drops the event subscriptions.
#include "shell/session.h"

#include "match/aimatch.h"
#include "shell/event.h"
#include "shell/game.h"

void SESSION_clearNetMessage() {}
void SESSION_initAI() { AI_init(GAME_matchData(0), GAME_matchData(4), 0); }
void SESSION_purgeAI() { EVENT_reset(); }
void SESSION_initReplay(int) {}
void SESSION_purgeReplay() {}
void SESSION_registerCutScenes() {}
void SESSION_unregisterCutScenes() {}
void SESSION_registerPauseScreens() {}
void SESSION_start(int) { AI_startMatch(); }
void SESSION_initControllers() {}
void SESSION_purgePopups() {}

int SESSION_pollInput() { return 1; }
int SESSION_processRequests(int32_t) { return 0; }
void SESSION_pollNetwork() {}
void SESSION_updatePauseMenu(int32_t) {}
void SESSION_advanceReplay(int32_t) {}
int SESSION_isPlaying() { return 1; }
int SESSION_isPauseMenuOpen() { return 0; }
int SESSION_isReplayShowing() { return 0; }
int SESSION_isInstantReplay() { return 0; }
void SESSION_resetState() {}
int SESSION_isSimulationHeld() { return 0; }
void SESSION_clearSkipEnabled() {}
void SESSION_checkSideSelect() {}
int32_t SESSION_getReplaySpeed() { return 65536; }
