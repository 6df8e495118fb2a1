// The cup team selects ("u22team", "touteam"): the team for a tournament
// of the game mode's competition, its flags and rating bars; forward starts
// the tournament, after the start question for the teams that may begin in
// the qualifiers.
#include "cmn/bytes.h"
#include "data/dbteam.h"
#include "data/matchsetup.h"
#include "data/text.h"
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
#include "frontend/widgets/fewidgets.h"
#include "frontend/widgets/ltplist.h"
#include "shell/options.h"
#include "tournament/fetm.h"
#include "tournament/tm.h"
#include "tournament/tmquery.h"
#include "tournament/tmstate.h"

namespace {

enum { LIST_TEAMS = 0, DISPLAY_BADGE = 0, DISPLAY_FLAGS = 1, BOXES = 15 };
// BOX_START tags the start question; the two ANSWER_ values are the replies to it that
// FESCR_cupteam_proc acts on.
enum { BOX_START = 3, TEXT_START = 7198, START_GROUP = 75, ANSWER_QUALIFIERS = 7, ANSWER_FINALS = 8 };

// The reply to the start question: 0 not asked, 1 qualifiers, 2 finals. Entering the screen sets
// it back to 0.
int variant;
// Worked out once in enter and reused by teamFlags when the selection changes.
uint32_t league;
LtpPair teamScript[5];

uint32_t id(const char *text) { return FEUTIL_strToId(text); }
bool is(const FEObject *o, const char *text) { return o && o->id == id(text); }
int mode() { return OPTIONS_getGameMode(OPTIONS_getCurrent()); }
bool custom(int m) { return m == 7 || m == 8 || m == 35 || m == 36; }
bool road(int m) { return m >= 19 && m <= 24; }

// The league whose teams the mode's tournament offers.
uint32_t leagueOf(int m)
{
    switch (m) {
    case 12: return 79;
    case 13: return 75;
    case 14: return 65;
    case 35:
    // A custom cup carries its league in its own slot, as a 16-bit number with the low byte first.
    case 36: return bytes::getLE16(FETM_getCustomCupSlot() + FETM_CUSTOM_KEY);
    default: return (uint32_t)FEHELP_modeGroupId(m);
    }
}

void teamFlags(FEScreen *s)
{
    // The custom modes show no team flags; enter hides FLA1 for them as well.
    if (!custom(mode()))
        FLAG_showLeagueFlags(DISPLAY_FLAGS, s, id("FLG1"), (int)league, (int)FESCR_selected(LIST_TEAMS));
}

// Prepares the screen in a fixed order: the league first, then the list of its teams, then the
// default selection, and last the flags and bars, which read that selection.
void enter(FEScreen *s)
{
    variant = 0;
    FESCR_setCompetitionDefaults();
    const int m = mode();
    league = leagueOf(m);
    FESCR_setList(LIST_TEAMS, LTPPAGE_TEAMS, teamScript, LTPDESC_GROUP, (intptr_t)league, "TEAM");
    const int slot = FESCR_defaultSlot(m);
    // A negative slot means the mode has no default team, and the list keeps its own selection.
    if (slot >= 0)
        LTPLIST_select(LIST_TEAMS, (intptr_t)MATCHSETUP_getDefaultTeam(slot));
    if (FEObject *o = FEOBJ_find(s, id("LEAG")))
        FEOBJ_send(o, FETEXT_MSG_SETTEXT, (intptr_t)FEHELP_fitText(o, FEHELP_groupName((int)league)), 0);
    FLAG_init();
    teamFlags(s);
    // The badge follows the mode's group, which can differ from the league that fills the list.
    FLAG_showLeagueBadges(DISPLAY_BADGE, s, id("FLG2"), FEHELP_modeGroupId(m));
    FESCR_showRatingBars(s, 2, (int)FESCR_selected(LIST_TEAMS));
    if (custom(m))
        if (FEObject *o = FEOBJ_find(s, id("FLA1")))
            FEOBJ_hide(o);
    FESCR_showCaption(s, 1);
    FEHELP_setBoxCount(s, FESCR_boxRowLength(s, BOXES, 1), 0);
    FEHELP_resetBoxes(s, 0);
    // A custom competition keeps the name the match select gave the title.
    if (m != 35 && m != 36)
        FEHELP_setModeTitle(m);
}

void activate(FEScreen *s, const FEObject *o)
{
    // The two arrows and the team list itself can change the selection; other objects have no
    // effect on the flags and bars.
    if (!is(o, "ARL1") && !is(o, "ARR1") && !is(o, "TEAM"))
        return;
    teamFlags(s);
    FESCR_showRatingBars(s, 2, (int)FESCR_selected(LIST_TEAMS));
    FEHELP_showBoxes(s, 0, id("TEAM"), 0, 0.0f, 0);
}

// Opens the question and returns without waiting. The reply arrives later as FEMSG_ANSWER with
// BOX_START, where variant is set and FESCR_cupteam_start is called again.
void askStart(FEScreen *s, uint32_t team)
{
    char16_t text[MSGBOX_LINES * MSGBOX_LINE_CHARS];
    // The size is passed in characters, not bytes.
    FEHELP_formatSentence(text, sizeof text / sizeof text[0], TEXT_get(TEXT_START), FEHELP_teamName((int)team),
                          FEHELP_groupName(START_GROUP));
    MSGBOX_openText(s, text, 17, 0, BOX_START, SCR_MESSAGE2, 0);
}

// Where a tournament opens: its first stage a knockout tree, else its groups.
const char *firstStageScreen(int fewGroupsStand)
{
    ZDTM_CUP *cup = FETM_getContext();
    // Without a tournament both tests fail and the group screen is the answer.
    if (cup && TM_getStageKind(cup, 0) != 0)
        return SCR_TOUBRACK;
    // With the flag set, a first stage of fewer than two groups opens its standings directly. Just
    // the custom cups ask for this.
    if (fewGroupsStand && cup && TM_getGroupCount(cup, 0) < 2)
        return SCR_TOUSTAND;
    return SCR_TOUGROUP;
}

void back() { FE_gotoScreen(road(mode()) ? SCR_MSROAD : SCR_MSTOURN, 0); }

} // namespace

int FESCR_cupteam_variant() { return variant; }

// Creates the tournament for the selected team and moves to its first screen. It can run twice for
// one choice: the first call may just ask the start question, and the reply calls it again.
void FESCR_cupteam_start(FEScreen *s)
{
    const uint32_t team = FESCR_selected(LIST_TEAMS);
    // 0 means no team is selected, and forward then does nothing.
    if (!team)
        return;
    const int m = mode();
    // Three teams in modes 19 to 24 are asked first. The test on variant lets the second call
    // through, which would otherwise open the question again.
    if (road(m) && !variant && (team == 974 || team == 1335 || team == 1411)) {
        askStart(s, team);
        return;
    }
    // Left null when the screen depends on the tournament's first stage, which can be read just
    // after the tournament exists.
    const char *next = nullptr;
    int created = 0;
    if (m == 12) {
        created = FETM_initPreFabSeason(79, (int)team) >= 0;
        next = SCR_U22BRACK;
    } else if (m == 13) {
        created = FETM_initPreFabSeason(75, (int)team) >= 0;
        next = SCR_TOUGROUP;
    } else if (m == 14 || m == 15 || (m >= 19 && m <= 24) || (m >= 28 && m <= 34)) {
        // For the qualifiers -1 is passed in place of the mode's group, and the next screen is
        // SCR_TOURANK. With variant 0 or 2 the group is used and the first stage decides the
        // screen.
        created = FETM_initPreFabSeason(variant == 1 ? -1 : FEHELP_modeGroupId(m), (int)team) >= 0;
        next = variant == 1 ? SCR_TOURANK : nullptr;
    } else if (m == 35 || m == 36) {
        created = FETM_initCustomCup((int)team) != 0;
        if (created)
            next = firstStageScreen(1);
    } else {
        // Modes not listed above, such as 25 to 27, create nothing and stay on this screen.
        return;
    }
    // FETM_initPreFabSeason reports failure with a negative number and FETM_initCustomCup with 0;
    // both have become created = 0 here.
    if (!created) {
        FESCR_cannotCreate(s);
        return;
    }
    FE_gotoScreen(next ? next : firstStageScreen(0), 0);
}

namespace {

intptr_t FESCR_cupteam_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        enter(s);
        break;
    case FEMSG_LEAVE:
        // Frees each flag display, among them the badge and flag displays filled by enter.
        for (int d = 0; d < FLAG_DISPLAYS; d++)
            FLAG_freeDisplay(d);
        break;
    case FEMSG_TICK:
        FEHELP_updateBoxes(s, 0);
        break;
    case FEMSG_ACTIVATE:
        activate(s, reinterpret_cast<FEObject *>(p1));
        return 1;
    case FEMSG_ANSWER:
        if (p1 == BOX_START) {
            // Another reply closes the question without starting, and variant keeps its value.
            if (p2 == ANSWER_QUALIFIERS || p2 == ANSWER_FINALS) {
                variant = p2 == ANSWER_QUALIFIERS ? 1 : 2;
                FESCR_cupteam_start(s);
            }
            return 1;
        }
        // Replies to the quit and return questions go on to the common procedure.
        break;
    case FEMSG_FORWARD:
        FE_defaultScreenProc(s, message, p1, p2);
        FESCR_cupteam_start(s);
        return 1;
    case FEMSG_BACK:
        FE_defaultScreenProc(s, message, p1, p2);
        back();
        return 1;
    // The named objects are handled here; a command from another object passes to the common
    // procedure.
    case FEMSG_COMMAND: {
        const FEObject *o = reinterpret_cast<FEObject *>(p1);
        if (is(o, "FRWD"))
            FESCR_cupteam_start(s);
        else if (is(o, "IBAC"))
            back();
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

// Both screens share one procedure, which takes its league and its next screen from the game mode.
void FESCR_cupteam_register()
{
    FE_registerScreen(SCR_U22TEAM, FESCR_cupteam_proc, 5);
    FE_registerScreen(SCR_TOUTEAM, FESCR_cupteam_proc, 27);
}
