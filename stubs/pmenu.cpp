// Placeholder: the pause pages. Not built yet: no page is registered and the
// menu hotkeys do nothing. The camera hotkeys work.
#include "presentation/pmenu.h"

#include "frontend/framework/fe.h"
#include "presentation/camera.h"
#include "shell/options.h"

void PMENU_cameraHotkey(int code)
{
    if (code >= 14 && code <= 21) {
        CAMERA_selectView(code - 14, 0);
        OPTIONS_setCamera(OPTIONS_getCurrent(), code - 14);
    } else if (code == 22) {
        GameOptions *o = OPTIONS_getCurrent();
        OPTIONS_setFixedClock(o, !OPTIONS_getFixedClock(o));
    }
}

// Without the pause pages, back is the screen stack's previous screen.
void PMENU_goBack() { FE_gotoPrevScreen(); }
int PMENU_hasPages() { return 0; }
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
