// The training team select: league and team of the side that trains (both
// sides get the same team), on to the training controller select.
#include "data/dbteam.h"
#include "data/matchsetup.h"
#include "frontend/flag.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/feglue.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/msgbox.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"
#include "frontend/screens/teampick.h"
#include "frontend/screens/teamsel.h"
#include "frontend/widgets/fehelp.h"
#include "frontend/widgets/ltplist.h"
#include "netplay/netplay.h"

namespace {

// Lets the user choose a league and a team from two linked lists and stores the pair for both
// sides of the match. Entry builds the league list before the team list that depends on it, then
// draws the badge, flags and rating bars from the selections. Later list messages redraw those
// parts, and a league change also refreshes the teams. Going forward reads both selections and
// moves on only when a team is chosen.
enum { LIST_LEAGUES = 0, LIST_TEAMS = 1, DISPLAY_BADGE = 0, DISPLAY_FLAGS = 1, BOXES = 15, MODE_TRAINING = 4 };

// 1 between entry and leave. While it is 0, focus messages change the caption alone, so no badge
// or flag is drawn before enter has set up the lists or after the displays are freed.
int live;
uint32_t leagues[FESCR_LEAGUES];
LtpPair leagueScript[5], teamScript[5];

uint32_t id(const char *text) { return FEUTIL_strToId(text); }
bool is(const FEObject *o, const char *text) { return o && o->id == id(text); }

void badge(FEScreen *s) { FLAG_showLeagueBadges(DISPLAY_BADGE, s, id("FLG2"), (int)FESCR_selected(LIST_LEAGUES)); }
void teamFlags(FEScreen *s)
{
    FLAG_showLeagueFlags(DISPLAY_FLAGS, s, id("FLG1"), (int)FESCR_selected(LIST_LEAGUES),
                         (int)FESCR_selected(LIST_TEAMS));
}

void enter(FEScreen *s)
{
    live = 1;
    FE_setGameMode(MODE_TRAINING);
    FESCR_setFriendlyDefaults();
    // The network test comes first, so during a network game the user teams are not even listed
    // and the league array is built without them.
    const int userTeams = NETPLAY_service(NETPLAY_OP_IS_RUNNING, nullptr, 0) == 0 && DB_listUserTeams() > 0;
    FESCR_buildLeagueArray(leagues, userTeams);
    // Comes before badge and teamFlags, which fill the displays that the leave branch frees.
    FLAG_init();
    FESCR_setList(LIST_LEAGUES, LTPPAGE_GROUPS, leagueScript, LTPDESC_GROUPS, (intptr_t)leagues, "LEAG");
    LTPLIST_setSortCallback(LIST_LEAGUES, 0, LTPLIST_sortGroups);
    LTPLIST_build(LIST_LEAGUES);
    LTPLIST_select(LIST_LEAGUES, (intptr_t)MATCHSETUP_getGroup(0));
    // Takes LIST_LEAGUES as its argument, so the league list must be built and its selection made
    // by now.
    FESCR_setList(LIST_TEAMS, LTPPAGE_TEAMS, teamScript, LTPDESC_LIST, LIST_LEAGUES, "TEAM");
    LTPLIST_select(LIST_TEAMS, (intptr_t)MATCHSETUP_getTeam(0));
    badge(s);
    teamFlags(s);
    FESCR_showRatingBars(s, 2, (int)FESCR_selected(LIST_TEAMS));
    FESCR_showCaption(s, 0);
    FEHELP_setBoxCount(s, FESCR_boxRowLength(s, BOXES, 2), 0);
    FEHELP_resetBoxes(s, 0);
    FEHELP_resetBoxes(s, 1);
}

void teamMoved(FEScreen *s, intptr_t argument)
{
    teamFlags(s);
    FESCR_showRatingBars(s, 2, (int)FESCR_selected(LIST_TEAMS));
    // activate passes -1 when the league changed: flags and bars follow the new team, but the
    // team's boxes are not shown, as the league's are shown instead.
    if (argument != -1)
        FEHELP_showBoxes(s, 1, id("TEAM"), 0, 0.0f, 0);
}

void activate(FEScreen *s, const FEObject *o, intptr_t argument)
{
    if (is(o, "ARL1") || is(o, "ARR1") || is(o, "LEAG")) {
        // Must come first: teamMoved reads the team selection, which has to belong to the new
        // league.
        LTPLIST_refresh(LIST_TEAMS);
        badge(s);
        teamMoved(s, -1);
        FEHELP_showBoxes(s, 0, id("LEAG"), 0, 0.0f, 0);
    } else if (is(o, "ARL2") || is(o, "ARR2") || is(o, "TEAM")) {
        teamMoved(s, argument);
    }
}

intptr_t FESCR_tteam_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        enter(s);
        break;
    case FEMSG_LEAVE:
        // Cleared before the displays are freed, so that a later focus message does not draw into
        // them.
        live = 0;
        for (int d = 0; d < FLAG_DISPLAYS; d++)
            FLAG_freeDisplay(d);
        // Runs whichever way the screen is left, back as well as forward.
        FESCR_startOneOffMatch(0);
        break;
    case FEMSG_TICK:
        FEHELP_updateBoxes(s, 0);
        FEHELP_updateBoxes(s, 1);
        break;
    case FEMSG_ACTIVATE:
        activate(s, reinterpret_cast<FEObject *>(p1), p2);
        return 1;
    case FEMSG_FOCUSED: {
        const FEObject *o = reinterpret_cast<FEObject *>(p1);
        if (is(o, "ARL1") || is(o, "ARR1") || is(o, "LEAG")) {
            FESCR_showCaption(s, 0);
            if (live)
                badge(s);
        } else if (is(o, "ARL2") || is(o, "ARR2") || is(o, "TEAM")) {
            FESCR_showCaption(s, 1);
            if (live)
                teamFlags(s);
        }
        break;
    }
    case FEMSG_FORWARD:
        // The default procedure runs before the screen change is asked for, and the return keeps
        // the message from FESCR_commonProc, which would otherwise get it as well.
        FE_defaultScreenProc(s, message, p1, p2);
        FESCR_tteam_forward();
        return 1;
    case FEMSG_BACK:
        FE_defaultScreenProc(s, message, p1, p2);
        FESCR_tteam_back();
        return 1;
    case FEMSG_COMMAND: {
        const FEObject *o = reinterpret_cast<FEObject *>(p1);
        if (is(o, "FRWD"))
            FESCR_tteam_forward();
        else if (is(o, "IBAC"))
            FESCR_tteam_back();
        else if (is(o, "EXIT"))
            MSGBOX_openQuitConfirm(s, FESCR_BOX_QUIT2, nullptr);
        else
            break;
        // Reached by the three known commands; any other one breaks out of the switch and goes to
        // FESCR_commonProc.
        return 1;
    }
    default:
        break;
    }
    return FESCR_commonProc(s, message, p1, p2);
}

} // namespace

void FESCR_tteam_forward()
{
    const uint32_t league = FESCR_selected(LIST_LEAGUES), team = FESCR_selected(LIST_TEAMS);
    // A selection of 0 means no team, so the screen stays and the match setup is left untouched.
    if (!team)
        return;
    for (int side = 0; side < 2; side++) {
        MATCHSETUP_setAltGroup(side, league);
        MATCHSETUP_setAltTeam(side, team);
    }
    FE_gotoScreen(SCR_TCONTR, 0);
}

void FESCR_tteam_back() { FE_gotoScreen(SCR_THUB, 0); }

void FESCR_tteam_register() { FE_registerScreen(SCR_TTEAM, FESCR_tteam_proc, 7); }
