// The match-select hub: the road to the final, the seasons and the
// tournaments; back to the top menu.
#include "frontend/framework/fe.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"

namespace {

// Turns a press on one of three buttons into a change of screen by matching the object's id
// against a table. Other messages and objects go on to the common screen procedure, except that
// the forward message is swallowed.
struct Road {
    const char *button;
    const char *screen;
};
const Road roads[] = {{"BTN1", SCR_MSROAD}, {"BTN2", SCR_MSSEASON}, {"BTN3", SCR_MSTOURN}};

intptr_t matchselProc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_COMMAND:
        if (const FEObject *o = reinterpret_cast<const FEObject *>(p1))
            for (const Road &r : roads)
                if (o->id == FEUTIL_strToId(r.button)) {
                    FE_gotoScreen(r.screen, 0);
                    return 1;
                }
        break;
    case FEMSG_BACK:
        // The default handling sees the back message before the screen change is requested;
        // returning 1 then keeps it from the common procedure.
        FE_defaultScreenProc(s, message, p1, p2);
        FE_gotoScreen(SCR_TOPMENU, 0);
        return 1;
    case FEMSG_FORWARD:
        return 1;
    default:
        break;
    }
    return FESCR_commonProc(s, message, p1, p2);
}

} // namespace

void FESCR_matchsel_register() { FE_registerScreen(SCR_MATCHSEL, matchselProc, 12); }
