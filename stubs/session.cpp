// Placeholder: in-match flow: session requests, pause screens, pause replay and the match hooks. Not built yet; does nothing.
#include "shell/session.h"

void SESSION_clearNetMessage() {}
void SESSION_initAI() {}
void SESSION_purgeAI() {}
void SESSION_initReplay(int) {}
void SESSION_purgeReplay() {}
void SESSION_registerCutScenes() {}
void SESSION_unregisterCutScenes() {}
void SESSION_registerPauseScreens() {}
void SESSION_start(int) {}
void SESSION_initControllers() {}
void SESSION_purgePopups() {}
void SESSION_setExitCode(int) {}
int SESSION_isLeaving() { return 0; }
int SESSION_matchCompleted() { return 1; }
