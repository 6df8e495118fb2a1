// The season checks' developer page: six labels of the checks the season
// code can print.
#include "frontend/framework/fe.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "data/dbteam.h"
#include "frontend/screens/debugger.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"
#include "frontend/widgets/fewidgets.h"

namespace {

const char16_t *const labels[6] = {
    u"print EFA_BYE teams",    u"print ECC_BYE teams", u"print league team nums CUPS",
    u"not used",               u"print league team nums", u"not used",
};

enum { SEASON_TEAMS_GROUP = 66 };

intptr_t proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        for (int i = 0; i < 6; i++) {
            const char id[5] = {'T', 'X', 'T', (char)('1' + i), 0};
            if (FEObject *o = FEOBJ_find(s, FEUTIL_strToId(id)))
                FEOBJ_send(o, FETEXT_MSG_SETTEXT, (intptr_t)labels[i], 0);
        }
        break;
    case FEMSG_FORWARD:
    case FEMSG_BACK:
        // The page has no screen of its own to go on to: back where it came
        // from.
        FE_gotoPrevScreen();
        return 1;
    case FEMSG_COMMAND: {
        const FEObject *o = reinterpret_cast<FEObject *>(p1);
        if (o && o->id == FEUTIL_strToId("BTN2")) {
            // Reads the group's teams; nothing is shown.
            DB_listGroupTeams(SEASON_TEAMS_GROUP);
            return 1;
        }
        return FESCR_commonProc(s, message, p1, p2);
    }
    case FEMSG_ANSWER:
    case FEMSG_ACTIVATE:
    case FEMSG_FOCUSED:
        return 1;
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

} // namespace

void FESCR_seadebug_register() { FE_registerScreen(SCR_SEADEBUG, proc, 19); }
