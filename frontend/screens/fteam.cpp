// The friendly team select: league and team of each side, with their badges,
// flags and rating bars; on to the controllers.
#include "data/db.h"
#include "data/dbteam.h"
#include "data/feio.h"
#include "data/matchsetup.h"
#include "data/text.h"
#include "frontend/feres.h"
#include "frontend/fenet.h"
#include "frontend/flag.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/feglue.h"
#include "frontend/framework/fenav.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/msgbox.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"
#include "frontend/screens/teampick.h"
#include "frontend/screens/teamsel.h"
#include "frontend/screens/topmenu.h"
#include "frontend/storage.h"
#include "frontend/widgets/fehelp.h"
#include "frontend/widgets/ltplist.h"
#include "netplay/netplay.h"

#include <cstring>

namespace {

// Lets the two sides of a friendly each pick a league and a team, and shows the matching badges,
// flags and rating bars. Entering sets up the match defaults, fills the league array and then
// builds the four lists, each team list drawing on its side's league list. While the screen is
// open the choices live in those lists; storeChoices copies them to the match setup, and the
// forward, back, options and defaults paths call it before they go on. Ticks follow network play
// starting or ending, and leaving frees the flag displays before the match is started.
enum { LIST_HOME_LEAGUES = 0, LIST_HOME_TEAMS = 1, LIST_AWAY_LEAGUES = 2, LIST_AWAY_TEAMS = 3 };
enum { DISPLAY_HOME_BADGE = 0, DISPLAY_AWAY_BADGE = 1, DISPLAY_HOME_FLAGS = 2, DISPLAY_AWAY_FLAGS = 3 };
enum { BOX_QUIT = 1, BOXES = 15 };

struct Side {
    const char *league, *team;     // the choosers
    const char *leagueL, *leagueR; // their arrows
    const char *teamL, *teamR;
    const char *badge, *flags;
    int leagueList, teamList;
    int badgeDisplay, flagDisplay;
};
const Side sides[2] = {
    {"TXT1", "TXT2", "ARL1", "ARR1", "ARL2", "ARR2", "FLG3", "FLG1", LIST_HOME_LEAGUES, LIST_HOME_TEAMS,
     DISPLAY_HOME_BADGE, DISPLAY_HOME_FLAGS},
    {"TXT3", "TXT4", "ARL3", "ARR3", "ARL4", "ARR4", "FLG4", "FLG2", LIST_AWAY_LEAGUES, LIST_AWAY_TEAMS,
     DISPLAY_AWAY_BADGE, DISPLAY_AWAY_FLAGS},
};

// Set on entering and cleared at the end of leave; focus messages redraw nothing while it is zero.
int live;
// The last seen answer of inNetworkPlay. The tick compares it with a new answer, so the buttons
// are touched only when that changes.
int network;
// Both league scripts carry this array's address, so the enter step fills it before buildLists
// runs.
uint32_t leagues[FESCR_LEAGUES];
LtpPair leagueScripts[2][5];
LtpPair teamScripts[2][5];

uint32_t id(const char *text) { return FEUTIL_strToId(text); }
bool is(const FEObject *o, const char *text) { return o && o->id == id(text); }

int inNetworkPlay() { return NETPLAY_service(NETPLAY_OP_IS_RUNNING, nullptr, 0) != 0; }

// In network play the back button is disabled and the defaults button hidden; otherwise both come
// back. It reads the cached flag, so network has to be updated before the call.
void commandState(FEScreen *s)
{
    if (FEObject *back = FEOBJ_find(s, id("IBAC")))
        FEOBJ_send(back, network ? FEMSG_DISABLE : FEMSG_ENABLE, 0, 0);
    if (FEObject *dflt = FEOBJ_find(s, id("DFLT"))) {
        if (network)
            FEOBJ_hide(dflt);
        else
            FEOBJ_show(dflt);
    }
}

uint32_t selected(int list) { return (uint32_t)LTPLIST_getSelection(list); }

// Reads the selections from the lists, not from the match setup, so the lists must already be up
// to date. A nonzero badge redraws the league badges too; callers pass 0 when only the team
// changed.
void redrawSide(FEScreen *s, int side, int badge)
{
    const Side &d = sides[side];
    const uint32_t league = selected(d.leagueList), team = selected(d.teamList);
    if (badge)
        FLAG_showLeagueBadges(d.badgeDisplay, s, id(d.badge), (int)league);
    FLAG_showLeagueFlags(d.flagDisplay, s, id(d.flags), (int)league, (int)team);
    FESCR_showRatingBars(s, side, (int)team);
}

// The four selections, the same on every machine, become the sides' choice.
void storeChoices()
{
    // The four values are shared unconditionally and in a fixed order: home league, home team,
    // away league, away team. A skipped or reordered share would break the sequence between the
    // machines.
    for (int side = 0; side < 2; side++) {
        uint32_t league = selected(sides[side].leagueList), team = selected(sides[side].teamList);
        FENET_service(FENET_OP_SHARE, &league, 4);
        FENET_service(FENET_OP_SHARE, &team, 4);
        // A selection of 0 leaves the side's stored group or team as it was.
        if (league)
            MATCHSETUP_setGroup(side, league);
        if (team)
            MATCHSETUP_setTeam(side, team);
    }
}

void buildLists(FEScreen *s)
{
    for (int side = 0; side < 2; side++) {
        const Side &d = sides[side];
        LtpPair *l = leagueScripts[side];
        l[0] = {LTPDESC_GROUPS, (intptr_t)leagues};
        l[1] = {LTPDESC_CODE, LTPCODE_GROUP};
        l[2] = {LTPDESC_TARGETKIND, LTPTARGET_LIST};
        l[3] = {LTPDESC_TARGET, (intptr_t)id(d.league)};
        l[4] = {LTPDESC_END, 0};
        LtpPair *t = teamScripts[side];
        // The team script names the league list as its source, which is why activate refreshes the
        // team list after a league change.
        t[0] = {LTPDESC_LIST, d.leagueList};
        t[1] = {LTPDESC_CODE, LTPCODE_TEAM};
        t[2] = {LTPDESC_TARGETKIND, LTPTARGET_LIST};
        t[3] = {LTPDESC_TARGET, (intptr_t)id(d.team)};
        t[4] = {LTPDESC_END, 0};
        LTPLIST_free(d.leagueList);
        LTPLIST_free(d.teamList);
        LTPLIST_alloc(d.leagueList, LTPPAGE_GROUPS, 1);
        LTPLIST_alloc(d.teamList, LTPPAGE_TEAMS, 1);
        LTPLIST_setPage(d.leagueList, 0, l);
        // The league is selected before the team page is set, because that page takes its teams
        // from the league list.
        LTPLIST_select(d.leagueList, (intptr_t)MATCHSETUP_getGroup(side));
        LTPLIST_setSortCallback(d.teamList, 0, LTPLIST_sortTeams);
        LTPLIST_setPage(d.teamList, 0, t);
        LTPLIST_select(d.teamList, (intptr_t)MATCHSETUP_getTeam(side));
        redrawSide(s, side, 1);
    }
}

// A side left in the user teams' group without one of its teams goes back
// to the first league's default pair.
void checkUserGroup(int withUserTeams)
{
    for (int side = 0; side < 2; side++) {
        if (MATCHSETUP_getGroup(side) != FESCR_USER_GROUP)
            continue;
        // Without user teams this stays false, so a side in the user group then falls back
        // whatever its team is.
        bool found = false;
        if (withUserTeams) {
            // The user teams are listed first, then the first n entries of the sort table are
            // searched for the side's team.
            const int n = DB_listUserTeams();
            for (int i = 0; i < n && !found; i++)
                found = DB_listAt(DB_table(DBT_SORT_TEAM), i) == MATCHSETUP_getTeam(side);
        }
        if (!found) {
            MATCHSETUP_setGroup(side, FESCR_FALLBACK_GROUP);
            MATCHSETUP_setTeam(side, side == 0 ? FESCR_FALLBACK_HOME : FESCR_FALLBACK_AWAY);
        }
    }
}

void activate(FEScreen *s, FEObject *o, intptr_t argument)
{
    for (int side = 0; side < 2; side++) {
        const Side &d = sides[side];
        if (is(o, d.league) || is(o, d.leagueL) || is(o, d.leagueR)) {
            // The team list is refreshed before the redraw, since redrawSide reads the team
            // selected in it.
            LTPLIST_refresh(d.teamList);
            redrawSide(s, side, 1);
            // Help boxes go by side: the league box is 2 * side and the team box one more, so the
            // away team (side 1) has box 3. The tick and the reset on entering cover the same 0 to
            // 3.
            FEHELP_showBoxes(s, 2 * side, id(d.league), 0, 0.0f, 0);
        } else if (is(o, d.team) || is(o, d.teamL) || is(o, d.teamR)) {
            redrawSide(s, side, 0);
            // An argument of -1 redraws the side without opening the team help box.
            if (argument != -1)
                FEHELP_showBoxes(s, 2 * side + 1, id(d.team), 0, 0.0f, 0);
        }
    }
}

void back()
{
    storeChoices();
    char prev[32] = {};
    FE_getPrevScreenName(prev);
    // Only seven characters are compared, so a previous screen whose name merely starts like
    // SCR_TOPMENU also leads back there.
    FE_gotoScreen(std::strncmp(prev, SCR_TOPMENU, 7) == 0 || FESCR_topmenu_cameFrom() ? SCR_TOPMENU : SCR_MATCHSEL,
                  0);
}

void command(FEScreen *s, FEObject *o)
{
    if (is(o, "CNTR") || is(o, "FRWD")) {
        // The controllers' page: the controller select of the friendly.
        storeChoices();
        FE_gotoScreen(SCR_FCONTR, 0);
    } else if (is(o, "DFLT")) {
        storeChoices();
        STORAGE_addJob(s, 8, nullptr, 1);
        STORAGE_addJob(s, 19, nullptr, 1);
    } else if (is(o, "EXIT")) {
        MSGBOX_openQuitConfirm(s, BOX_QUIT, nullptr);
    } else if (is(o, "IBAC")) {
        back();
    } else if (is(o, "OPTN")) {
        storeChoices();
        FE_gotoScreen(SCR_OPTIONS, 0);
    }
}

void leave(FEScreen *)
{
    if (!network) {
        // Outside network play the two storage jobs are queued only with autosave on and no
        // competition active.
        if (FEIO_getAutosave() && !FEIO_isCompetitionActive()) {
            STORAGE_addJob(nullptr, 8, nullptr, 0);
            STORAGE_addJob(nullptr, 19, nullptr, 0);
        }
    }
    for (int d = 0; d < FLAG_DISPLAYS; d++)
        FLAG_freeDisplay(d);
    FESCR_startOneOffMatch(0);
    if (network)
        FESCR_exchangeTeams();
    // Cleared so that a late focus message does not draw into the displays freed above.
    live = 0;
}

intptr_t FESCR_fteam_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    // Only the low 16 bits choose the case; the default procedure still gets the whole message.
    switch (message & 0xFFFF) {
    case FEMSG_ENTER: {
        const int net = inNetworkPlay();
        if (net)
            TEXT_reloadDatabase();
        FERES_callHook(0);
        network = net;
        commandState(s);
        MATCHSETUP_resetAfterCompetition();
        live = 1;
        FE_setGameMode(2);
        FESCR_setFriendlyDefaults();
        // User teams are offered only outside network play and when at least one exists. The same
        // flag drives the league array and checkUserGroup, so a side cannot keep a group that the
        // list leaves out.
        const int userTeams = !network && DB_listUserTeams() > 0;
        FESCR_buildLeagueArray(leagues, userTeams);
        // Has to come before buildLists, which selects the stored group and team of each side.
        checkUserGroup(userTeams);
        FLAG_init();
        buildLists(s);
        FEHELP_setBoxCount(s, FESCR_boxRowLength(s, BOXES, 4), 0);
        for (int b = 0; b < 4; b++)
            FEHELP_resetBoxes(s, b);
        break;
    }
    case FEMSG_TICK:
        if (inNetworkPlay() != network) {
            network = inNetworkPlay();
            commandState(s);
        }
        for (int b = 0; b < 4; b++)
            FEHELP_updateBoxes(s, b);
        break;
    case FEMSG_ACTIVATE:
        activate(s, reinterpret_cast<FEObject *>(p1), p2);
        return 1;
    case FEMSG_FOCUSED: {
        const FEObject *o = reinterpret_cast<FEObject *>(p1);
        if (live) {
            if (is(o, "ARL1") || is(o, "ARR1") || is(o, "TXT1"))
                FLAG_showLeagueBadges(DISPLAY_HOME_BADGE, s, id("FLG3"), (int)selected(LIST_HOME_LEAGUES));
            else if (is(o, "ARL2") || is(o, "ARR2") || is(o, "TXT2") || is(o, "ARL4") || is(o, "ARR4") ||
                     is(o, "TXT4"))
                redrawSide(s, is(o, "ARL2") || is(o, "ARR2") || is(o, "TXT2") ? 0 : 1, 0);
        }
        break;
    }
    case FEMSG_COMMAND:
        command(s, reinterpret_cast<FEObject *>(p1));
        return 1;
    case FEMSG_FORWARD:
        // The default handling runs here because the case returns 1 and never reaches the call at
        // the end.
        FE_defaultScreenProc(s, message, p1, p2);
        storeChoices();
        FE_gotoScreen(SCR_FCONTR, 0);
        return 1;
    case FEMSG_BACK:
        // Swallows the message in network play, in step with the back button that commandState
        // disables.
        if (network)
            return 1;
        FE_defaultScreenProc(s, message, p1, p2);
        back();
        return 1;
    case FEMSG_ANSWER:
        FESCR_answer(s, (int)p1, (int)p2);
        return 1;
    case FEMSG_KEYCODE:
        FE_handleNetKey(s, (int)p2);
        return 1;
    case FEMSG_LEAVE:
        leave(s);
        break;
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

} // namespace

void FESCR_fteam_register() { FE_registerScreen(SCR_FTEAM, FESCR_fteam_proc, 1); }
