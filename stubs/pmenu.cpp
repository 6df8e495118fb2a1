// Placeholder: the pause pages and their hotkeys. Not built yet: no page is
// registered and the hotkeys do nothing.
#include "presentation/pmenu.h"

void PMENU_cameraHotkey(int) {}
void PMENU_menuHotkey(int) {}
void PMENU_dropMachine(int) {}
int PMENU_getCoachFlag() { return 0; }
void PMENU_registerPause() {}
void PMENU_registerMain() {}
void PMENU_registerCustom() {}
void PMENU_registerOverlays() {}
void PMENU_registerReplay() {}
void PMENU_registerMatch() {}
void PMENU_registerScore() {}
void PMENU_registerEnd() {}
void PMENU_registerScene() {}
void PMENU_registerObject() {}
void PMENU_registerSetPiece() {}
void PMENU_registerNumber() {}
void PMENU_registerCoach() {}
void PMENU_registerComm() {}
void PMENU_registerGold() {}
void PMENU_registerSave() {}
