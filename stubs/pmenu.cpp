// Placeholder: the pause pages that act on the match (replay, camera
// adjustment, highlight saving, coach advice, set-piece practice). Not built
// yet: their registrars register nothing and the coach flag is 0. The camera
// hotkeys work.
#include "presentation/pmenu.h"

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

int PMENU_getCoachFlag() { return 0; }
void PMENU_registerCustom() {}
void PMENU_registerReplay() {}
void PMENU_registerScene() {}
void PMENU_registerObject() {}
void PMENU_registerSetPiece() {}
void PMENU_registerNumber() {}
void PMENU_registerCoach() {}
void PMENU_registerSave() {}
