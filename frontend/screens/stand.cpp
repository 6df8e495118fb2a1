// The standings screens and the competition hub.
#include "frontend/screens/stand.h"

#include "cmn/bytes.h"
#include "cmn/wstr.h"
#include "data/dbteam.h"
#include "data/feio.h"
#include "data/text.h"
#include "frontend/feres.h"
#include "frontend/fescr.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/fenav.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/msgbox.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/hotsheet.h"
#include "frontend/screens/rewards.h"
#include "frontend/screens/scrnames.h"
#include "frontend/screens/tourank.h"
#include "frontend/storage.h"
#include "frontend/widgets/fehelp.h"
#include "frontend/widgets/felist.h"
#include "frontend/widgets/fesimple.h"
#include "frontend/widgets/feslider.h"
#include "frontend/widgets/fewidgets.h"
#include "shell/options.h"
#include "tournament/fetm.h"
#include "tournament/fetmannounce.h"
#include "tournament/fetmroute.h"
#include "tournament/tm.h"
#include "tournament/tmquery.h"
#include "tournament/tmstate.h"

#include <cstring>
#include <initializer_list>

namespace {

// Runs the competition hub: it fills the table and the group selector, marks the user's row and
// decides from buttons and box answers where play goes next. FESCR_stand_proc resets the page word
// on entry and hands each message to FESCR_stand_handle, which also serves a page with another
// page word. After the controls are filled, entry starts either the announcements or an autosave
// that makes them when it is done. waiting, autosaveRunning and trophySavePending carry this
// progress from one message to the next and hold back the way on or the reward news.
enum {
    HOOK_MUSIC = 0,
    TXT_SAVE = 7323,
    TXT_COMPETE = 1181,
    TXT_EXIT_Q = 3107,
    TXT_RETURN_Q = 3111,
    TXT_SURE = 1014,
    VIEW_ROWS = 8, // the table's rows shown without the scroll bar
    ROW_CHARS = 200,
    NAME_CHARS = 60,
    NAME_COLUMN = 1, // the table's column of team names
    HOTSHEET_BOX = -666,
};

// Group names of the selector: groups 1-10, and the under-22 league's three.
// The layouts' invisible focus holder (the hub's first focus when it has
// no group selector to start from).
constexpr const char *HOLDER = "ZZZZ";

// Text numbers by group index. A group past the tenth is added as an empty row, so that a row's
// position still equals its group.
const int groupNames[10] = {5273, 5277, 5281, 5285, 5289, 5293, 5297, 5301, 5305, 5307};
const int threeGroupNames[3] = {6602, 6603, 6604};

// 0 shows the group table; another value shows the ranking list, and 1 also selects the ranking's
// base height for the bar.
int32_t pageWord;
// Row of the user's team in the shown table, or -1 for none. FESCR_stand_placeBar reads it, so it
// must be set before the bar is placed.
int16_t userRow = -1;
int32_t listTop;
// 1 after FETM_announce has returned 1. Until it drops, the way on and the fixtures button do
// nothing.
int32_t waiting;
int32_t autosaveRunning;
// Holds the reward news back from the time a trophy save is queued until FESCR_stand_onSaved is
// called.
uint8_t trophySavePending;

uint32_t id(const char *text) { return FEUTIL_strToId(text); }
FEObject *find(FEScreen *s, const char *name) { return FEOBJ_findNamed(s, name); }
int mode() { return OPTIONS_getGameMode(OPTIONS_getCurrent()); }
bool between(int v, int lo, int hi) { return v >= lo && v <= hi; }
ZDTM_CUP *cup() { return FETM_getContext(); }
int comp() { return FETM_getSelectedComp(); }

void send(FEScreen *s, const char *name, int message, intptr_t p1 = 0, intptr_t p2 = 0)
{
    // Objects that a layout lacks are skipped, so one routine can serve layouts with different
    // controls.
    if (FEObject *o = find(s, name))
        FEOBJ_send(o, message, p1, p2);
}
void hide(FEScreen *s, const char *name)
{
    if (FEObject *o = find(s, name))
        FEOBJ_hide(o);
}
bool hidden(FEScreen *s, const char *name)
{
    const FEObject *o = find(s, name);
    return !o || (o->flags & FEOBJ_HIDDEN);
}

int visibleRows(FEScreen *s)
{
    FEObject *list = find(s, "LST1");
    const int rows = list ? (int)FEOBJ_send(list, FELIST_MSG_VISROWS, 0, 0) : 0;
    // Never returns 0: without a usable answer from the list it falls back to 8 rows.
    return rows > 0 ? rows : VIEW_ROWS;
}

int topRow(FEScreen *s)
{
    auto *list = reinterpret_cast<FEListObject *>(find(s, "LST1"));
    // The type is checked before the list's own fields are read, and cellH before the division.
    // With cells 20 high, a scrollY of 50 gives row 2.
    if (!list || list->common.type != FEOBJ_TYPE_LIST || list->cellH <= 0)
        return 0;
    return (int)(list->scrollY / (float)list->cellH);
}

// The group whose table shows: the selector's row where the modes offer one.
int shownGroup(FEScreen *s, bool tableModes)
{
    // Without tableModes only modes 7, 9 and 11 read the selector; with it, modes 13, 14 and 19 to
    // 36 do so too. The remaining modes give group 0, whatever the selector holds.
    const int m = mode();
    const bool selectable = tableModes ? (m == 7 || m == 9 || m == 11 || m == 13 || m == 14 || between(m, 19, 36))
                                       : (m == 7 || m == 9 || m == 11);
    if (!selectable)
        return 0;
    FEObject *grup = find(s, "GRUP");
    const int row = grup ? (int)FEOBJ_send(grup, FELIST_MSG_GETSEL, 0, 0) : 0;
    return row > 0 ? row : 0;
}

// The hub's first focus. The holder stands for "nothing that acts": it
// draws nothing, so a player would see no focus at all; in its place the
// first object the keys reach takes the focus (the group selector, the
// scroll bar, else the statistics), never the way on, so that a Return
// still held from the result pages does not play the next match.
void placeFocus(FEScreen *s, const char *name)
{
    FEObject *f = find(s, name);
    // A missing, hidden or disabled object gives way to the first reachable one, just as the
    // holder does. If nothing is reachable, the named object is used, provided it exists.
    if (!f || !std::strcmp(name, HOLDER) || (f->flags & (FEOBJ_HIDDEN | FEOBJ_DISABLED)))
        if (FEObject *first = FE_firstReachable(s))
            f = first;
    if (!f)
        return;
    s->defaultFocusId = f->id;
    FEOBJ_send(f, FEMSG_SELECT, 0, 0);
    FE_setFocus(s, f);
}

void announce(FEScreen *s) { waiting = FETM_announce(s) == 1 ? 1 : 0; }

// One autosave step: the save runs, then the announcements once nothing is
// pending; or the autosave is started.
void autosaveStep(FEScreen *s, bool entering)
{
    // Marking and saving happen in separate calls: one call marks the autosave, a later tick gets
    // here and runs it. The announcements wait for the pending flag to drop, so that no box opens
    // while the save is under way.
    if (autosaveRunning) {
        FESCR_load_saveCurrent();
        if (!FEIO_getAutosavePending()) {
            autosaveRunning = 0;
            announce(s);
        }
    } else if (entering || FETM_getContinueMode() != 2) {
        FESCR_load_markAutosave();
        autosaveRunning = 1;
    }
}

// While the current game's autosave is pending the hub cannot be left:
// the screen manager does not ask before it leaves a screen, so the hub's
// own ways out wait for it.
bool autosavePending() { return FEIO_getAutosavePending() != 0; }

void continuePlay(FEScreen *s)
{
    // The way on needs all three: no announcement outstanding, a cup in play and no autosave
    // pending.
    if (waiting || !cup() || autosavePending())
        return;
    if (TM_getCupType(cup()) == 43)
        TM_runExtraSteps(cup());
    FETM_advance();
    // When this reports a simulated match, the route stops here and goes on from the box's answer,
    // which leads to the result screen.
    if (FETM_simulateUserFixture(s, STAND_BOX_SIMULATED))
        return;
    const int m = mode();
    if (m == 11)
        FETM_seasonContinue();
    else if (m == 8)
        FE_gotoScreen(TM_isFinished(cup()) ? SCR_MATCHSEL : SCR_CLCONTR, 0);
    else
        FETM_continue();
}

void trophyAnswered(FEScreen *s, int code)
{
    if (code == 1) {
        // Only a recorded trophy is saved. The callback sits on the job queued last, so that the
        // flags drop after both jobs and not between them.
        if (TM_recordTrophy(cup())) {
            STORAGE_addJob(s, STORAGE_TM_RECORD, nullptr, 0);
            STORAGE_addJob(s, STORAGE_STAMP, [](int) { FESCR_stand_onSaved(); }, 0);
            trophySavePending = 1;
        }
        return;
    }
    // Declining moves on to the next announcement. When there is none, the chain ends and the
    // reward news gets its turn.
    if (FETM_announce(s) == 1) {
        waiting = 1;
        return;
    }
    waiting = 0;
    trophySavePending = 0;
    FESCR_rewards_showNews(s);
}

void answer(FEScreen *s, int box, int code)
{
    if (code == 1) {
        switch (box) {
        case FETM_BOX_NEXT:
        case MESSAGE3_BOX:
        case HOTSHEET_BOX:
            announce(s);
            return;
        case FETM_BOX_SEASON_END:
            continuePlay(s);
            return;
        case FETM_BOX_RELEGATED:
            FE_gotoScreen(SCR_MATCHSEL, 0);
            return;
        case STAND_BOX_SIMULATED:
            FETM_gotoResultScreen();
            return;
        case FETM_BOX_TROPHY:
            trophyAnswered(s, 1);
            return;
        case REWARD_NEWS_BOX:
            FE_gotoScreen(SCR_REWARDS, 0);
            return;
        default:
            break;
        }
        // A question box carries the id of the button that opened it, which is how the answer
        // finds its way back. These ids are computed at run time and so cannot be case labels
        // above.
        if ((uint32_t)box == id("EXIT")) {
            FE_setExitCode(1);
            return;
        }
        if ((uint32_t)box == id("IBAC")) {
            FE_gotoScreen(SCR_MATCHSEL, 0);
            return;
        }
        if (!trophySavePending)
            FESCR_rewards_showNews(s);
        return;
    }
    if (code == 0) {
        if (box == FETM_BOX_SEASON_END)
            FE_gotoScreen(SCR_MATCHSEL, 0);
        else if (box == FETM_BOX_TROPHY)
            trophyAnswered(s, 0);
        return;
    }
    // The three competition lines answer with 3, 4 and 5, so code 4 selects competition 1.
    if ((uint32_t)box == id("CAMP") && code >= 3 && code <= 5)
        FETM_selectComp(code - 3);
}

void command(FEScreen *s, const FEObject *o)
{
    // A null object gives id 0 and matches none of the buttons, so the back key does nothing on a
    // layout without IBAC.
    const uint32_t which = o ? o->id : 0;
    const int m = mode();
    // While an autosave is pending only EXIT, which asks first, and the hot sheet still respond.
    if (autosavePending() && which != id("EXIT") && which != id("HOTS"))
        return;
    if (which == id("CAMP")) {
        FESCR_compete_open(s);
    } else if (which == id("EXIT")) {
        // Nothing is left yet: the box comes back to answer with this id, and code 1 there does
        // the leaving.
        MSGBOX_open3(s, TXT_EXIT_Q, TXT_SURE, 0, 7, 0, (int)id("EXIT"), nullptr, 0);
    } else if (which == id("IBAC")) {
        MSGBOX_open3(s, TXT_RETURN_Q, TXT_SURE, 0, 8, 0, (int)id("IBAC"), nullptr, 0);
    } else if (which == id("FIXT")) {
        if (!waiting)
            FE_gotoScreen(m == 11 ? SCR_CMPFIX : m == 8 ? SCR_CLFIX : m == 7 ? SCR_CCFIX : SCR_TOUFIX, 0);
    } else if (which == id("FRWD")) {
        continuePlay(s);
    } else if (which == id("HOTS")) {
        if (!FE_isPauseMode())
            FESCR_hotsheet_open(s);
    } else if (which == id("OPTN")) {
        FE_gotoScreen(SCR_OPTIONS, 0);
    } else if (which == id("TMAN")) {
        FE_gotoScreen(SCR_TMMAIN, 0);
    } else if (which == id("TRAN")) {
        FE_gotoScreen(SCR_TRANSFRS, 0);
    } else if (which == id("PERF")) {
        // Tested from the top: mode 14 falls in the range 13 to 15 and gives SCR_TOUPERF, while
        // mode 9 passes all tests and gives SCR_TNCPERF.
        const char *name = m == 8                                  ? SCR_CLPERF
                           : m == 7                                ? SCR_CCPERF
                           : m == 11                               ? SCR_CMPPERF
                           : between(m, 13, 15) || between(m, 19, 36) ? SCR_TOUPERF
                                                                      : SCR_TNCPERF;
        FE_gotoScreen(name, 0);
    } else if (which == id("SAVE")) {
        FESCR_load_setMode(0);
        FE_gotoScreen(SCR_LOAD, 0);
    }
}

void enter(FEScreen *s)
{
    FERES_callHook(HOOK_MUSIC);
    send(s, "SAVE", FEBUTTON_MSG_SETID, 0, TXT_SAVE);
    // Runs before the continue mode and the cup are read, so that whatever it changes is already
    // in what the page shows.
    FETM_checkAfterMatch();
    const int contMode = FETM_getContinueMode();
    if (contMode == 1 || contMode == 2)
        for (const char *b : {"FIXT", "SAVE", "EXIT", "IBAC"})
            send(s, b, FEMSG_DISABLE);
    ZDTM_CUP *c = cup();
    char16_t lines[3][FETM_TITLE_CHARS];
    FETM_getTitles(lines[0], lines[1], lines[2], 1);
    // A competition index outside 0 to 2 takes the first title instead of reading past the three
    // lines.
    send(s, "COMP", FETEXT_MSG_SETTEXT, (intptr_t)lines[comp() >= 0 && comp() < 3 ? comp() : 0]);
    const int type = c ? TM_getCupType(c) : 0;
    const int m = mode();
    if (type == 12 || type == 20 || m == 35 || m == 36)
        send(s, "CAMP", FEMSG_DISABLE);

    if (pageWord == 0) {
        // The bar covers only the rows beyond the eight in view: a group of 12 teams gives 12 - 8
        // = 4.
        FEHELP_setListCount(s, id("SBR1"), (c ? TM_getGroupTeamCount(c, comp(), 0) : 0) - VIEW_ROWS, id("SUA1"),
                            id("SDA1"), id("SBB1"), 0);
        // Must come before the table is filled, because FESCR_stand_fillTable takes its group from
        // the selector that this call fills and positions.
        const bool groups = FESCR_stand_fillGroups(s) != 0;
        if (!groups) {
            for (const char *o : {"GRUP", "ARL2", "ARR2", "TBR2"})
                hide(s, o);
            send(s, "GRUP", FEMSG_DISABLE);
        }
        const bool overflow = FESCR_stand_fillTable(s) != 0;
        if (!overflow) {
            hide(s, "ARR1");
            hide(s, "ARL1");
        }
        // The scroll bar gets the focus only if it is visible, the table overflows and there is no
        // selector. The selector gets it when the bar is not needed. The other two cases name the
        // holder, which placeFocus replaces with the first reachable object.
        placeFocus(s, hidden(s, "SBR1") || !overflow ? (groups ? "GRUP" : HOLDER) : (groups ? HOLDER : "SBR1"));
        const uint8_t *slot = FETM_getCustomCupSlot();
        // Type 35 shuts transfers whatever the slot holds; the slot's word is read for types 32
        // and 33 only. The button is disabled and also taken out of key navigation.
        if (type == 35 || ((type == 32 || type == 33) && bytes::getLE16(slot + 524) == 1)) {
            send(s, "TRAN", FEMSG_DISABLE);
            FE_setNavEnable(id("TRAN"), 0);
        }
    } else {
        FESCR_tourank_fillList(s);
        FESCR_stand_placeBar(s);
        placeFocus(s, HOLDER);
    }

    waiting = 0;
    // With an autosave pending, the announcements are left to autosaveStep, which makes them once
    // the save is done. Continue mode 2 announces at once.
    if (!FEIO_getAutosavePending() || contMode == 2)
        announce(s);
    else
        autosaveStep(s, true);

    if (pageWord == 0) {
        // FESCR_stand_fillTable keeps the last row that TM_compHasTeam accepts. This search
        // replaces it with the row of the first user team alone.
        userRow = -1;
        const int g = shownGroup(s, false);
        const uint16_t user = c ? c->request.userTeams[0] : 0;
        const int count = c ? TM_getGroupTeamCount(c, comp(), g) : 0;
        for (int i = 0; i < count; i++) {
            const ZDTM_TEAMSTAT *row = TM_getTeamStat(c, comp(), g, i);
            if (row && row->team == user) {
                userRow = (int16_t)i;
                break;
            }
        }
        const int half = visibleRows(s) / 2;
        // Puts the user's row in the middle: row 11 with eight rows in view starts the list at 11
        // - 4 = 7. Row 2 gives -2 and a missing row -5, and both are raised to 0.
        listTop = userRow - half;
        if (listTop < 0)
            listTop = 0;
        if (listTop > count)
            listTop = count - half;
        if (FEObject *bar = find(s, "SBR1"))
            for (int i = 0; i < listTop; i++)
                FEOBJ_send(bar, FESLIDER_MSG_STEPUP, 0, 0);
    }
    FEHELP_showNextFixture(s, id("NOTE"));
}

void formatRow(char16_t *out, int pos, const char16_t *name, const ZDTM_TEAMSTAT &r, bool user)
{
    // The extra slot takes the terminator written below, so that a name cut at 60 characters still
    // ends properly.
    char16_t shortName[NAME_CHARS + 1];
    WSTR_strncpy(shortName, name ? name : u"", NAME_CHARS);
    shortName[NAME_CHARS] = 0;
    // Semicolons part the nine columns, and in the user's row each column carries its own {c3}.
    // The longest row fits ROW_CHARS: 60 characters of name, 36 for the marks, 8 semicolons and
    // eight numbers of at most 11 characters make 192.
    if (user)
        WSTR_sprintf(out, ROW_CHARS, u"{c3}%d;{c3}%s;{c3}%d;{c3}%d;{c3}%d;{c3}%d;{c3}%d;{c3}%d;{c3}%d", pos, shortName,
                     (int)r.played, (int)r.won, (int)r.drawn, (int)r.lost, (int)r.goalsFor, (int)r.goalsAgainst,
                     (int)r.points);
    else
        WSTR_sprintf(out, ROW_CHARS, u"%d;%s;%d;%d;%d;%d;%d;%d;%d", pos, shortName, (int)r.played, (int)r.won,
                     (int)r.drawn, (int)r.lost, (int)r.goalsFor, (int)r.goalsAgainst, (int)r.points);
}

} // namespace

void FESCR_stand_setPageWord(int word) { pageWord = word; }
int FESCR_stand_getPageWord() { return pageWord; }
void FESCR_stand_setUserRow(int row) { userRow = (int16_t)row; }
int FESCR_stand_getUserRow() { return userRow; }
int FESCR_stand_isWaiting() { return waiting; }
int FESCR_stand_isTrophySavePending() { return trophySavePending; }
int FESCR_stand_isAutosaveRunning() { return autosaveRunning; }

int FESCR_stand_onSaved()
{
    // With the save over, the reward news is no longer held back and the way on opens again.
    trophySavePending = 0;
    waiting = 0;
    return 0;
}

void FESCR_stand_placeBar(FEScreen *s)
{
    FEObject *bar = find(s, "HBAR");
    if (!bar)
        return;
    const int top = topRow(s);
    // The rows in view run from top up to, but not including, top + visibleRows: with top 4 and
    // eight rows, 4 to 11. A userRow of -1 hides the bar too.
    if (userRow < 0 || userRow < top || userRow >= top + visibleRows(s)) {
        FEOBJ_hide(bar);
        return;
    }
    const int base = pageWord == 1 ? STAND_RANKING_BAR_BASE : STAND_BAR_BASE;
    // Row 9 with top 4 lies five row heights below the base. homeY is set along with y so that the
    // two do not drift apart.
    bar->y = bar->homeY = (float)(base + STAND_ROW_HEIGHT * (userRow - top));
    FEOBJ_show(bar);
}

int FESCR_stand_fillGroups(FEScreen *s)
{
    ZDTM_CUP *c = cup();
    FEObject *grup = find(s, "GRUP");
    const int groups = c ? TM_getGroupCount(c, comp()) : 0;
    if (grup) {
        FEOBJ_send(grup, FELIST_MSG_EMPTY, 0, 0);
        // Type 12 uses its own three names only when there are exactly three groups; otherwise the
        // general names apply.
        const bool three = c && TM_getCupType(c) == 12 && groups == 3;
        for (int g = 0; g < groups; g++) {
            const int text = three ? threeGroupNames[g] : g < 10 ? groupNames[g] : 0;
            FEOBJ_send(grup, FELIST_MSG_ADD, (intptr_t)(text ? TEXT_get(text) : u""), 0);
        }
        if (c && !c->stageStop) {
            const int g = FETM_getUserFixtureGroup();
            // Shown as well as chosen: the selector is one row high.
            if (g >= 0 && g < groups)
                FEOBJ_send(grup, FELIST_MSG_SHOW, 0, g);
        }
    }
    const int teams = c ? TM_getGroupTeamCount(c, comp(), 0) : 0;
    // Hides the labels beyond the size of group 0: with four teams, LBR5 to LBR9 disappear.
    for (int n = 1; n <= 9; n++)
        if (n > teams)
            if (FEObject *o = FEOBJ_find(s, FEHELP_makeNumberedId("LBR", n)))
                FEOBJ_hide(o);
    // A single group returns 0, on which enter hides the selector and its arrows.
    return groups > 1 ? 1 : 0;
}

int FESCR_stand_fillTable(FEScreen *s)
{
    // Cleared first, so that a group without a team of the user's leaves the bar hidden.
    userRow = -1;
    ZDTM_CUP *c = cup();
    FEObject *list = find(s, "LST1");
    const int g = shownGroup(s, true);
    const int count = c ? TM_getGroupTeamCount(c, comp(), g) : 0;
    if (list) {
        FEOBJ_send(list, FELIST_MSG_EMPTY, 0, 0);
        for (int i = 0; i < count; i++) {
            const ZDTM_TEAMSTAT *r = TM_getTeamStat(c, comp(), g, i);
            if (!r)
                continue;
            // Zeroed, so that both names are empty strings if the lookup writes nothing.
            TeamInfo info{};
            DB_getTeam(&info, r->team, 0);
            const bool user = TM_compHasTeam(c, comp(), r->team) != 0;
            if (user)
                userRow = (int16_t)i;
            // A name wider than its column gives way to the team's short name.
            const bool fits = !info.shortName[0] || list->type != FEOBJ_TYPE_LIST ||
                              FELIST_fitsColumn(reinterpret_cast<FEListObject *>(list), NAME_COLUMN, info.name);
            char16_t row[ROW_CHARS];
            formatRow(row, i + 1, fits ? info.name : info.shortName, *r, user);
            FEOBJ_send(list, FELIST_MSG_ADD, (intptr_t)row, 0);
        }
    }
    // Comes after the loop because the bar's place depends on the userRow found there.
    FESCR_stand_placeBar(s);
    return count < visibleRows(s) ? 0 : 1;
}

void FESCR_compete_open(FEScreen *s)
{
    if (mode() != 11)
        return;
    char16_t lines[3][FETM_TITLE_CHARS];
    FETM_getTitles(lines[0], lines[1], lines[2], 0);
    // The heading comes first and the three competitions after it. The box id CAMP brings the
    // choice back to answer.
    const char16_t *texts[4] = {TEXT_get(TXT_COMPETE), lines[0], lines[1], lines[2]};
    MSGBOX_openView(s, texts, (int)id("CAMP"));
}

intptr_t FESCR_stand_handle(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        enter(s);
        return FE_defaultScreenProc(s, message, p1, p2);
    case FEMSG_TICK:
        if (FEIO_getAutosavePending())
            autosaveStep(s, false);
        FEHELP_updateTicker();
        return FE_defaultScreenProc(s, message, p1, p2);
    case FEMSG_LEAVE:
        if (FEIO_getAutosavePending())
            return 1;
        FESCR_hotsheet_free();
        FEHELP_stopTicker();
        return FE_defaultScreenProc(s, message, p1, p2);
    case FEMSG_FORWARD:
        continuePlay(s);
        return 1;
    case FEMSG_BACK:
        // Back takes the same path as the IBAC button, and so gets the same question and the same
        // autosave check.
        command(s, find(s, "IBAC"));
        return 1;
    case FEMSG_ANSWER:
        answer(s, (int)p1, (int)p2);
        return 1;
    case FEMSG_COMMAND:
        command(s, reinterpret_cast<FEObject *>(p1));
        return 1;
    case FEMSG_ACTIVATE: {
        const FEObject *o = reinterpret_cast<FEObject *>(p1);
        // A newly chosen group needs its table filled again; the ranking page has no group table,
        // so it is left alone.
        if (o && (o->id == id("ARL2") || o->id == id("ARR2") || o->id == id("GRUP")) && pageWord == 0)
            FESCR_stand_fillTable(s);
        return 1;
    }
    case FEMSG_CHANGED:
        // The list scrolls before the bar is placed, since topRow reads the list's new offset.
        FEHELP_syncListToScrollBar(s, find(s, "SBR1"), id("LST1"));
        FESCR_stand_placeBar(s);
        return 1;
    case FEMSG_KEYCODE:
        return FE_handleNetKey(s, (int)p2);
    case FESLIDER_MSG_STEPUP:
    case FESLIDER_MSG_STEPDOWN:
        if (auto *step = reinterpret_cast<int32_t *>(p1))
            *step = 1;
        return 1;
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

intptr_t FESCR_stand_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    const int m = message & 0xFFFF;
    // Must come before the message is handed on, because enter chooses the page by this word.
    if (m == FEMSG_ENTER)
        pageWord = 0;
    // When the storage work was given up, the reward table is captured here and pending news is
    // still shown. The capture is left out while a trophy save is pending.
    if (m == FEMSG_STORAGEDONE && p2 == STORAGE_DONE_GIVEN_UP) {
        if (!trophySavePending)
            FESCR_rewards_storeTable();
        FESCR_rewards_showNews(s);
    }
    return FESCR_stand_handle(s, message, p1, p2);
}

void FESCR_stand_register()
{
    // Eight names share one procedure and with it the static state above, so that state belongs to
    // whichever of these screens is open.
    FE_registerScreen(SCR_CLSTAND, FESCR_stand_proc, 10);
    FE_registerScreen(SCR_CLFSTAN, FESCR_stand_proc, 10);
    FE_registerScreen(SCR_CCSTAND, FESCR_stand_proc, 9);
    FE_registerScreen(SCR_CCFSTAN, FESCR_stand_proc, 9);
    FE_registerScreen(SCR_CMPSTAND, FESCR_stand_proc, 2);
    FE_registerScreen(SCR_CMPFSTAN, FESCR_stand_proc, 2);
    FE_registerScreen(SCR_TOUSTAND, FESCR_stand_proc, 27);
    FE_registerScreen(SCR_TOUFSTAN, FESCR_stand_proc, 27);
}
