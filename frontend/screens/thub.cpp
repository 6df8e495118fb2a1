// "thub", the training hub: the way to the training team select, and back
// to the match select.
#include "frontend/screens/tm.h"

#include "frontend/framework/fe.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/screens/custedit.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"

// Handles the training hub's messages: the button "BTN1" leads on to the training team select,
// while "IBAC" and the back key both return to the match select. Key codes go to the network key
// handler. Forward and the focus messages are answered here without effect, so the default
// procedure sees only what no case has returned for, unknown buttons included.
intptr_t FESCR_thub_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_KEYCODE:
        FE_handleNetKey(s, (int)p2);
        return 1;
    case FEMSG_COMMAND: {
        FEObject *o = reinterpret_cast<FEObject *>(p1);
        if (CUSTEDIT_isObject(o, "BTN1")) {
            FE_gotoScreen(SCR_TTEAM, 0);
            return 1;
        }
        if (CUSTEDIT_isObject(o, "IBAC")) {
            FE_gotoScreen(SCR_MATCHSEL, 0);
            return 1;
        }
        break;
    }
    case FEMSG_BACK:
        FE_gotoScreen(SCR_MATCHSEL, 0);
        return 1;
    case FEMSG_FORWARD:
    case FEMSG_FOCUSED:
    case FEMSG_UNFOCUSED:
        return 1;
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

void FESCR_thub_register() { FE_registerScreen(SCR_THUB, FESCR_thub_proc, 7); }
