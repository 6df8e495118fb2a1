// The top menu: friendly match, match select, options and extras; load,
// quit and the web link on the command bar. Left alone long enough it plays
// the logo video.
#include "frontend/feres.h"
#include "frontend/fenet.h"
#include "frontend/fescr.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/feglue.h"
#include "frontend/framework/fenav.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/msgbox.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"
#include "frontend/screens/topmenu.h"
#include "frontend/widgets/fehelp.h"

namespace {

// Drives the top menu through one screen procedure. Commands on its objects switch screens, open
// the quit box or the web link, while the tick branch watches the idle time and starts the logo
// video. Branches that break go on to the default screen procedure, and those that return 1 keep
// the message from it. Entering the screen resets the game mode and clears this flag, which the
// first button sets before it leaves.
int cameFromTopMenu;

bool is(const FEObject *o, const char *id) { return o && o->id == FEUTIL_strToId(id); }

bool isMenuButton(const FEObject *o)
{
    return is(o, "BTN1") || is(o, "BTN2") || is(o, "BTN3") || is(o, "BTN4");
}

void command(FEScreen *s, FEObject *o)
{
    if (is(o, "BTN1")) {
        FE_setGameMode(2);
        FE_clearFocusMemory(SCR_FTEAM);
        cameFromTopMenu = 1;
        FE_gotoScreen(SCR_FTEAM, 0);
    } else if (is(o, "BTN2")) {
        FE_gotoScreen(SCR_MATCHSEL, 0);
    } else if (is(o, "BTN3")) {
        FE_gotoScreen(SCR_OPTIONS, 0);
    } else if (is(o, "BTN4")) {
        FE_gotoScreen(SCR_INSIDEOV, 0);
    } else if (is(o, "DFLT") || is(o, "LOAD")) {
        FE_setGameMode(18);
        FE_gotoScreen(SCR_LOAD, 0);
    } else if (is(o, "EXIT")) {
        MSGBOX_openQuitConfirm(s, FESCR_BOX_QUIT, nullptr);
    } else if (is(o, "MOVI")) {
        char file[] = "duzuver.izi";
        FENET_service(FENET_OP_WEB_LINK, file, 1);
    }
}

intptr_t FESCR_topmenu_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        FE_setGameMode(0);
        cameFromTopMenu = 0;
        FEHELP_resetAnimations();
        FEHELP_hideHelpBar(s);
        FEHELP_freeTitleText();
        FERES_callHook(0);
        break;
    case FEMSG_TICK:
        // The time runs from the last input: a difference of 30000 still waits, 30001 starts the
        // video. An overlay holds the video back but does not restart the count here.
        if (!FE_hasOverlay() && FE_getTicks() - FE_getLastInputTick() >= FESCR_TOPMENU_IDLE_UNITS) {
            FE_setGameMode(1);
            FESCR_fevideo_start(0);
            // Skips the tween and timer updates and the default procedure for this tick, since the
            // video has been started.
            return 1;
        }
        FEHELP_updateTweens();
        FEHELP_updateTimers();
        break;
    case FEMSG_FORWARD:
    case FEMSG_BACK:
    case FEMSG_ACTIVATE:
        // Kept from the default procedure; this menu changes screens through FEMSG_COMMAND.
        return 1;
    case FEMSG_ANSWER:
        // Another box's answer, or any answer but 1, is taken without effect.
        if ((int)p1 == FESCR_BOX_QUIT && (int)p2 == 1)
            FE_setExitCode(1);
        return 1;
    case FEMSG_KEYCODE:
        FE_handleNetKey(s, (int)p2);
        return 1;
    case FEMSG_FOCUSED:
        // Focus on the command bar objects leaves the help bar as it is.
        if (isMenuButton(reinterpret_cast<FEObject *>(p1)))
            FEHELP_showHelpBar(s, reinterpret_cast<FEObject *>(p1));
        break;
    case FEMSG_UNFOCUSED:
        FEHELP_hideHelpBar(s);
        break;
    case FEMSG_COMMAND:
        command(s, reinterpret_cast<FEObject *>(p1));
        return 1;
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

} // namespace

int FESCR_topmenu_cameFrom() { return cameFromTopMenu; }

void FESCR_topmenu_register() { FE_registerScreen(SCR_TOPMENU, FESCR_topmenu_proc, 26); }
