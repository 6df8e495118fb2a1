// The extras screen: the extra videos, the publisher's web link and the
// credits; back goes to the top menu.
#include "frontend/fenet.h"
#include "frontend/fescr.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"
#include "frontend/widgets/fehelp.h"

namespace {

// Looks up the clicked object's id in a table and starts a video or changes the screen; the web
// link is handled before the table. The screen procedure passes clicks on to this lookup, keeps
// the tweens and timers running on ticks and shows the help bar while a numbered button has the
// focus.
struct Command {
    const char *id;
    int video;          // the video's reason, or -1
    const char *screen; // else the screen to go to, or null
};
// BTN6 has no action; BTN3 opens the web link.
const Command commands[] = {
    {"BTN1", 4, nullptr}, {"BTN2", 6, nullptr}, {"BTN4", -1, SCR_CREDITS}, {"BTN5", 7, nullptr},
    {"BTN7", 5, nullptr}, {"BTN8", 8, nullptr}, {"BTN9", 9, nullptr},     {"IBAC", -1, SCR_TOPMENU},
};

bool is(const FEObject *o, const char *id) { return o && o->id == FEUTIL_strToId(id); }

bool isButton(const FEObject *o)
{
    // Four id characters and the terminator.
    char name[5];
    if (!o)
        return false;
    FEUTIL_idToStr(o->id, name);
    // Accepts BTN1 to BTN9, so focusing the back button IBAC brings up no help bar.
    return name[0] == 'B' && name[1] == 'T' && name[2] == 'N' && name[3] >= '1' && name[3] <= '9';
}

void command(FEObject *o)
{
    if (is(o, "BTN3")) {
        // An array, not a literal, gives the call a buffer it may modify.
        char file[] = "duzuver.izi";
        FENET_service(FENET_OP_WEB_LINK, file, 0);
        return;
    }
    for (const Command &c : commands) {
        if (!is(o, c.id))
            continue;
        // The video is tested first; a row with -1 must name a screen, as BTN4 and IBAC do.
        if (c.video >= 0)
            FESCR_fevideo_start(c.video);
        else
            FE_gotoScreen(c.screen, 0);
        return;
    }
}

intptr_t FESCR_insideov_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        // Removes tweens and timers left by an earlier screen before the first tick runs them.
        FEHELP_clearTweens();
        FEHELP_clearTimers();
        FEHELP_hideHelpBar(s);
        break;
    case FEMSG_TICK:
        FEHELP_updateTweens();
        FEHELP_updateTimers();
        break;
    case FEMSG_FORWARD:
        // Forward does nothing here, and returning 1 keeps it from the default procedure.
        return 1;
    case FEMSG_BACK:
        FE_gotoScreen(SCR_TOPMENU, 0);
        return 1;
    case FEMSG_KEYCODE:
        FE_handleNetKey(s, (int)p2);
        return 1;
    case FEMSG_FOCUSED:
        if (isButton(reinterpret_cast<FEObject *>(p1)))
            FEHELP_showHelpBar(s, reinterpret_cast<FEObject *>(p1));
        break;
    case FEMSG_UNFOCUSED:
        FEHELP_hideHelpBar(s);
        break;
    case FEMSG_COMMAND:
        command(reinterpret_cast<FEObject *>(p1));
        return 1;
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

} // namespace

void FESCR_insideov_register() { FE_registerScreen(SCR_INSIDEOV, FESCR_insideov_proc, 26); }
