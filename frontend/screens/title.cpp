// The title: the blinking prompt; a key leads to the top menu, and left
// alone the title starts the attract match.
#include "cmn/config.h"
#include "frontend/feres.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/screens/entry.h"
#include "frontend/screens/scrnames.h"
#include "frontend/screens/teampick.h"
#include "frontend/widgets/fewidgets.h"

namespace {

// Runs the title screen as a small timer machine driven by the tick message. Entering the screen
// sets the start tick and the blink deadline, and each tick then compares the clock with both: one
// toggles the prompt, the other starts a match between a picked pair and goes to its loading
// screen. A key message leads to the top menu instead.
enum { TEXT_PROMPT = 1112, MSG_PROMPT_KEY = 39 };

int startTick;
int blinkDeadline;
int blinkShown;
int attractUnits = FESCR_ATTRACT_UNITS;

FEObject *prompt(FEScreen *s) { return FEOBJ_find(s, FEUTIL_strToId("PRES")); }

intptr_t FESCR_title_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        attractUnits = CONFIG_exists("SUPER_SOAK") && CONFIG_getint("SUPER_SOAK") ? FESCR_ATTRACT_SOAK_UNITS
                                                                                   : FESCR_ATTRACT_UNITS;
        FERES_callHook(0);
        startTick = blinkDeadline = FE_getTicks();
        blinkShown = 0;
        FE_setTransitionSounds(2);
        if (FEObject *o = prompt(s))
            FEOBJ_send(o, FETEXT_MSG_SETID, 0, TEXT_PROMPT);
        return 1;
    case FEMSG_TICK: {
        const int now = FE_getTicks();
        // The deadline equals the start tick on entry, so the first tick already shows the prompt.
        // Each toggle then picks the length of the phase it begins.
        if (now - blinkDeadline >= 0) {
            blinkShown = !blinkShown;
            blinkDeadline = now + (blinkShown ? FESCR_BLINK_SHOWN : FESCR_BLINK_HIDDEN);
            if (FEObject *o = prompt(s))
                FEOBJ_send(o, blinkShown ? FEMSG_SHOW : FEMSG_HIDE, 0, 0);
        }
        if ((unsigned)(now - startTick) > (unsigned)attractUnits) {
            FE_setGameMode(1);
            FESCR_pickAttractPair();
            FESCR_startOneOffMatch(0);
            FE_gotoScreen(SCR_FLOAD, 0);
            return 1;
        }
        break;
    }
    case FEMSG_KEYUP:
    case FEMSG_FORWARD:
    case FEMSG_KEYCODE:
    case MSG_PROMPT_KEY:
        FE_gotoScreen(SCR_TOPMENU, 0);
        return 1;
    // The press is swallowed and the release acts, so one keystroke changes the screen once.
    case FEMSG_LEAVE:
    case FEMSG_KEYDOWN:
        return 1;
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

} // namespace

int FESCR_title_attractUnits() { return attractUnits; }

void FESCR_title_register() { FE_registerScreen(SCR_TITLE, FESCR_title_proc, 13); }
