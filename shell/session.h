// In-match flow: session requests, pause screens, pause replay and the match hooks.
#pragma once

void SESSION_clearNetMessage();
void SESSION_initAI();
void SESSION_purgeAI();
void SESSION_initReplay(int bytes);
void SESSION_purgeReplay();
void SESSION_registerCutScenes();
void SESSION_unregisterCutScenes();
void SESSION_registerPauseScreens();
void SESSION_start(int restart);
void SESSION_initControllers();
void SESSION_purgePopups();
void SESSION_setExitCode(int code);
int SESSION_isLeaving();
int SESSION_matchCompleted();
