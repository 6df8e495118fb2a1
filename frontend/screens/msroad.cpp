// The road-to-the-final select: four tournaments, each to its team select.
#include "frontend/framework/fe.h"
#include "frontend/framework/feglue.h"
#include "frontend/framework/fenav.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"
#include "frontend/widgets/fehelp.h"
#include "frontend/widgets/fesimple.h"

namespace {

// Maps four buttons to game modes and sends the player on to the team select. Entering resets the
// mode to 0 and writes the group names on the buttons; a command looks the pressed object up with
// roadOf and sets the mode before changing screen. Focus messages use the same lookup to decide
// about the help bar, and most messages then continue to the common procedure.
struct Road {
    const char *button;
    int group; // its name on the button
    int mode;
};
const Road roads[4] = {{"BTN1", 86, 20}, {"BTN2", 200, 24}, {"BTN3", 90, 23}, {"BTN4", 84, 19}};

const Road *roadOf(const FEObject *o)
{
    // A null object or one outside the table gives null, so callers can pass a message's object
    // unchecked.
    for (const Road &r : roads)
        if (o && o->id == FEUTIL_strToId(r.button))
            return &r;
    return nullptr;
}

intptr_t FESCR_msroad_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        FE_setGameMode(0);
        for (const Road &r : roads)
            if (FEObject *o = FEOBJ_find(s, FEUTIL_strToId(r.button)))
                FEOBJ_send(o, FEBUTTON_MSG_SETTEXT2, (intptr_t)FEHELP_groupName(r.group), 0);
        FEHELP_resetAnimations();
        FEHELP_hideHelpBar(s);
        break;
    case FEMSG_TICK:
        FEHELP_updateTweens();
        FEHELP_updateTimers();
        break;
    case FEMSG_FORWARD:
        return 1;
    case FEMSG_BACK:
        FE_defaultScreenProc(s, message, p1, p2);
        FE_gotoScreen(SCR_MATCHSEL, 0);
        return 1;
    case FEMSG_FOCUSED:
        // Focus on an object that is not a road leaves the help bar as it is; the unfocused
        // message is what hides it.
        if (roadOf(reinterpret_cast<FEObject *>(p1)))
            FEHELP_showHelpBar(s, reinterpret_cast<FEObject *>(p1));
        break;
    case FEMSG_UNFOCUSED:
        FEHELP_hideHelpBar(s);
        break;
    case FEMSG_COMMAND: {
        const FEObject *o = reinterpret_cast<FEObject *>(p1);
        if (const Road *r = roadOf(o)) {
            // The mode is set from the table before leaving: BTN2, for example, gives mode 24.
            FE_setGameMode(r->mode);
            FE_clearAllFocusMemory();
            FE_gotoScreen(SCR_TOUTEAM, 0);
            return 1;
        }
        if (o && o->id == FEUTIL_strToId("IBAC")) {
            FE_gotoScreen(SCR_MATCHSEL, 0);
            return 1;
        }
        break;
    }
    default:
        break;
    }
    return FESCR_commonProc(s, message, p1, p2);
}

} // namespace

void FESCR_msroad_register() { FE_registerScreen(SCR_MSROAD, FESCR_msroad_proc, 12); }
