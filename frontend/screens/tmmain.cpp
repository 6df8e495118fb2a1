// "tmmain", the team-management hub: the managed team's name and the way
// to its pages (formation, set-piece takers, strategy, line-up, transfers).
// Entering it fills the family's context and loads the team's edit buffer;
// going back frees them.
#include "frontend/screens/tm.h"

#include <cstring>

#include "cmn/config.h"
#include "data/dbteam.h"
#include "data/matchsetup.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/msgbox.h"
#include "frontend/screens/custedit.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"
#include "tournament/fetm.h"
#include "tournament/tm.h"

namespace {

// The hub's buttons and the column of the return table each leads to.
struct HubButton {
    const char *id;
    int column;
};
const HubButton g_buttons[] = {
    {"BTN1", TM_RETURN_FORMATION}, {"BTN2", TM_RETURN_KICKS},     {"BTN3", TM_RETURN_STRATEGY},
    {"BTN4", TM_RETURN_START},     {"BTN5", TM_RETURN_TRANSFERS},
};

// Where going back leads: the screen the hub was first entered from.
char g_backTo[FE_NAME_BYTES + 1] = "";

constexpr int DEFAULT_TEAM = 11;

bool isCompetitionMode(int mode) { return (mode >= 7 && mode <= 15) || (mode >= 19 && mode <= 36); }

// The managed team: the competition's first user team in a competition,
// otherwise side 0's team (the friendly default when none is chosen).
void pickTeam(int *team, int *league)
{
    *team = (int)MATCHSETUP_getTeam(0);
    *league = (int)MATCHSETUP_getGroup(0);
    if (isCompetitionMode(OPTIONS_getGameMode(OPTIONS_getCurrent())))
        if (ZDTM_CUP *cup = FETM_getContext())
            for (int c = 0; c < cup->compCount && c < TM_COMPS; c++)
                if (cup->comps[c].userTeamCount) {
                    *team = cup->comps[c].userTeams[0];
                    break;
                }
    if (*team <= 0 || *team == 0xFFFF) {
        *team = (int)MATCHSETUP_getDefaultHomeTeam();
        *league = (int)MATCHSETUP_getDefaultHomeGroup();
    }
    // Nothing chosen yet: the quick match's home team, as a friendly has it.
    if (*team <= 0 || *team == 0xFFFF) {
        *team = CONFIG_exists("HOME_TEAM") && CONFIG_gettype("HOME_TEAM") == CONFIG_TYPE_INT
                    ? CONFIG_getint("HOME_TEAM")
                    : DEFAULT_TEAM;
        *league = 0;
    }
}

bool isFamilyName(const char *name)
{
    return std::strncmp(name, "tm", 2) == 0 || std::strncmp(name, "message", 7) == 0;
}

void enter(FEScreen *s)
{
    char prev[FE_NAME_BYTES + 1] = "";
    FE_getPrevScreenName(prev);
    if (!isFamilyName(prev))
        std::memcpy(g_backTo, prev, sizeof g_backTo);
    FESCR_tm_context()->ownExit = 0;
    int team = 0, league = 0;
    pickTeam(&team, &league);
    if (!FESCR_tm_enterFamily(team, league, 0, 0)) {
        for (const HubButton &b : g_buttons)
            CUSTEDIT_enableObject(s, b.id, 0);
        return;
    }
    TeamInfo info;
    if (DB_getTeam(&info, (uint32_t)team, 0))
        CUSTEDIT_setText(s, "TMNM", info.name);
}

void back()
{
    FESCR_tm_context()->ownExit = 0;
    FESCR_tm_purge(nullptr);
    if (g_backTo[0] && FE_isScreenRegistered(g_backTo))
        FE_gotoScreen(g_backTo, 0);
    else
        FE_gotoScreen(SCR_MATCHSEL, 0);
    g_backTo[0] = 0;
}

} // namespace

intptr_t FESCR_tmmain_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        enter(s);
        break;
    case FEMSG_LEAVE:
        FESCR_tm_purge(s);
        break;
    case FEMSG_BACK:
        back();
        return 1;
    case FEMSG_COMMAND: {
        FEObject *o = reinterpret_cast<FEObject *>(p1);
        for (const HubButton &b : g_buttons)
            if (CUSTEDIT_isObject(o, b.id)) {
                if (FESCR_tm_buffer())
                    FESCR_tm_gotoColumn(b.column);
                return 1;
            }
        if (CUSTEDIT_isObject(o, "EXIT")) {
            MSGBOX_openQuitConfirm(s, TM_BOX_QUIT, nullptr);
            return 1;
        }
        return FESCR_commonProc(s, message, p1, p2);
    }
    case FEMSG_ANSWER:
        FESCR_tm_answer(s, (int)p1, (int)p2, nullptr, nullptr);
        return 1;
    default:
        break;
    }
    return FESCR_commonProc(s, message, p1, p2);
}

void FESCR_tmmain_register() { FE_registerScreen(SCR_TMMAIN, FESCR_tmmain_proc, 6); }
