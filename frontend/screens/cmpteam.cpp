// The campaign team select: the team for a season (or for a custom
// competition played as a league), its flags and rating bars; forward
// starts the competition.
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
#include "shell/options.h"
#include "tournament/fetm.h"
#include "tournament/tm.h"
#include "tournament/tmquery.h"
#include "tournament/tmstate.h"

#include "cmn/bytes.h"

#include <initializer_list>

namespace {

// Offers a league and its teams in two linked lists and starts the competition that the game mode
// calls for. Entering fills the lists from the default home side, or from the custom cup's group
// in modes 35 and 36. Moving the league refills the team list, and either move redraws the rating
// bars. The start reads the choice straight from the lists, sets up the custom cup or the season,
// and picks the next screen by mode and stage.
enum { LIST_LEAGUES = 0, LIST_TEAMS = 1, DISPLAY_BADGE = 0, DISPLAY_FLAGS = 1, BOXES = 15 };
enum { MODE_SEASON = 11, MODE_TNC = 9 };

// Stops focus messages from drawing flags before the screen is entered or after its flag displays
// are freed.
int live;
uint32_t leagues[2];
LtpPair leagueScript[5], teamScript[5];

uint32_t id(const char *text) { return FEUTIL_strToId(text); }
bool is(const FEObject *o, const char *text) { return o && o->id == id(text); }
int mode() { return OPTIONS_getGameMode(OPTIONS_getCurrent()); }
// Wider than the test for 35 and 36 used on entering and starting: modes 7 and 8 also skip the
// flag redraw, but they take their league from the default home side.
bool custom(int m) { return m == 7 || m == 8 || m == 35 || m == 36; }

void teamFlags(FEScreen *s)
{
    FLAG_showLeagueFlags(DISPLAY_FLAGS, s, id("FLG1"), (int)FESCR_selected(LIST_LEAGUES),
                         (int)FESCR_selected(LIST_TEAMS));
}

void enter(FEScreen *s)
{
    live = 1;
    const int m = mode();
    uint32_t league = MATCHSETUP_getDefaultHomeGroup();
    if (m == 35 || m == 36) {
        // The cup's key is the id of its database group, so that group can stand in the league
        // list like an ordinary league. The three flag objects are hidden for it.
        league = bytes::getLE16(FETM_getCustomCupSlot() + FETM_CUSTOM_KEY);
        for (const char *hidden : {"FLG2", "FLA3", "FLA1"})
            if (FEObject *o = FEOBJ_find(s, id(hidden)))
                FEOBJ_hide(o);
    }
    // The league list gets just this one league, with a 0 behind it.
    leagues[0] = league;
    leagues[1] = 0;
    FLAG_init();
    FESCR_setList(LIST_LEAGUES, LTPPAGE_GROUPS, leagueScript, LTPDESC_GROUPS, (intptr_t)leagues, "LEAG");
    LTPLIST_select(LIST_LEAGUES, (intptr_t)league);
    // The team list takes its league from the league list's selection, so that list must be set
    // and selected first. The default team is selected only after its list exists.
    FESCR_setList(LIST_TEAMS, LTPPAGE_TEAMS, teamScript, LTPDESC_LIST, LIST_LEAGUES, "TEAM");
    LTPLIST_select(LIST_TEAMS, (intptr_t)MATCHSETUP_getDefaultHomeTeam());
    // FLG2 was hidden above for modes 35 and 36, so no badge is drawn into it.
    if (!(m == 35 || m == 36))
        FLAG_showLeagueBadges(DISPLAY_BADGE, s, id("FLG2"), (int)league);
    teamFlags(s);
    FESCR_showRatingBars(s, 2, (int)FESCR_selected(LIST_TEAMS));
    FESCR_showCaption(s, 0);
    FEHELP_setBoxCount(s, FESCR_boxRowLength(s, BOXES, 2), 0);
    FEHELP_resetBoxes(s, 0);
    FEHELP_resetBoxes(s, 1);
}

// The league's arrows refill the team list; the team's arrows redraw.
void activate(FEScreen *s, const FEObject *o)
{
    const bool leagueMoved = is(o, "ARL1") || is(o, "ARR1") || is(o, "LEAG");
    // Has to come before the flags and bars are drawn, as they read the selected team and the
    // refresh replaces the teams on offer.
    if (leagueMoved)
        LTPLIST_refresh(LIST_TEAMS);
    if (!leagueMoved && !is(o, "ARL2") && !is(o, "ARR2") && !is(o, "TEAM"))
        return;
    if (!custom(mode()))
        teamFlags(s);
    FESCR_showRatingBars(s, 2, (int)FESCR_selected(LIST_TEAMS));
    FEHELP_showBoxes(s, 1, id("TEAM"), 0, 0.0f, 0);
}

const char *seasonScreen()
{
    // A stage kind other than 0 leads to the knockout screen; 0, or no running competition, leads
    // to the standings.
    ZDTM_CUP *cup = FETM_getContext();
    return cup && TM_getStageKind(cup, FETM_getCurrentComp()) != 0 ? SCR_CMPKNOCK : SCR_CMPSTAND;
}

} // namespace

void FESCR_cmpteam_start(FEScreen *s)
{
    const uint32_t league = FESCR_selected(LIST_LEAGUES), team = FESCR_selected(LIST_TEAMS);
    // Without a selected team, forward does nothing and the screen stays.
    if (!team)
        return;
    const int m = mode();
    if (m == 35 || m == 36) {
        // When the cup cannot be set up, the user is told and stays here. This branch returns
        // before the default home side is set, so a custom cup leaves that setting as it was.
        if (!FETM_initCustomCup((int)team)) {
            FESCR_cannotCreate(s);
            return;
        }
        FE_gotoScreen(SCR_CMPSTAND, 0);
        return;
    }
    // Remembers the choice, so the next visit opens on this league and team; it stays even if the
    // season then fails to start.
    MATCHSETUP_setDefaultHome(league, team);
    if (FETM_initPreFabSeason((int)league, (int)team) < 0) {
        FESCR_cannotCreate(s);
        return;
    }
    if (m == MODE_SEASON) {
        FETM_setCompTitle(0);
        FE_gotoScreen(seasonScreen(), 0);
    } else if (m == MODE_TNC) {
        // A current stage kind other than 0 goes to the standings. Otherwise leagues 64 and 69
        // open on the bracket and the others on the group screen.
        if (FETM_getCurrentStageKind())
            FE_gotoScreen(SCR_TNCSTAND, 0);
        else
            FE_gotoScreen(league == 64 || league == 69 ? SCR_TNCBRACK : SCR_TNCGROUP, 0);
    }
}

namespace {

intptr_t FESCR_cmpteam_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        enter(s);
        break;
    case FEMSG_LEAVE:
        live = 0;
        // Frees both the badge and the team flag displays, along with any others.
        for (int d = 0; d < FLAG_DISPLAYS; d++)
            FLAG_freeDisplay(d);
        break;
    case FEMSG_TICK:
        FEHELP_updateBoxes(s, 0);
        FEHELP_updateBoxes(s, 1);
        break;
    case FEMSG_ACTIVATE:
        activate(s, reinterpret_cast<FEObject *>(p1));
        return 1;
    case FEMSG_FOCUSED: {
        const FEObject *o = reinterpret_cast<FEObject *>(p1);
        if (is(o, "ARL2") || is(o, "ARR2") || is(o, "TEAM")) {
            FESCR_showCaption(s, 1);
            if (live && !custom(mode()))
                teamFlags(s);
        } else if (is(o, "ARL1") || is(o, "ARR1") || is(o, "LEAG")) {
            FESCR_showCaption(s, 0);
        }
        break;
    }
    case FEMSG_FORWARD:
        // The default handling runs first, as the start may switch to another screen. Returning 1
        // afterwards keeps the message from the common procedure, which would otherwise handle it
        // again.
        FE_defaultScreenProc(s, message, p1, p2);
        FESCR_cmpteam_start(s);
        return 1;
    case FEMSG_BACK:
        FE_defaultScreenProc(s, message, p1, p2);
        FE_gotoScreen(SCR_MSSEASON, 0);
        return 1;
    case FEMSG_COMMAND: {
        const FEObject *o = reinterpret_cast<FEObject *>(p1);
        // Commands not named here fall through to the common procedure.
        if (is(o, "FRWD"))
            FESCR_cmpteam_start(s);
        else if (is(o, "IBAC"))
            FE_gotoScreen(SCR_MSSEASON, 0);
        else if (is(o, "EXIT"))
            MSGBOX_openQuitConfirm(s, FESCR_BOX_QUIT, nullptr);
        else if (is(o, "xxxx"))
            MSGBOX_openReturnConfirm(s, FESCR_BOX_RETURN, nullptr);
        else
            break;
        return 1;
    }
    default:
        break;
    }
    return FESCR_commonProc(s, message, p1, p2);
}

} // namespace

void FESCR_cmpteam_register() { FE_registerScreen(SCR_CMPTEAM, FESCR_cmpteam_proc, 2); }
