// The performance screens: goal scorers and booked players of the running
// competition.
#include "frontend/screens/perf.h"

#include "cmn/mem.h"
#include "cmn/wstr.h"
#include "data/db.h"
#include "data/dbplayer.h"
#include "data/dbstats.h"
#include "data/dbteam.h"
#include "data/teamsheet.h"
#include "data/text.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/fenav.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/msgbox.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"
#include "frontend/widgets/felist.h"
#include "frontend/widgets/fewidgets.h"
#include "shell/options.h"
#include "tournament/fetm.h"
#include "tournament/tm.h"
#include "tournament/tmstats.h"

#include <algorithm>
#include <cstring>

namespace {

// Drives the statistics screens of a running competition: a table of scorers or of booked players,
// over the whole competition or for one team. Entering fills the team and choice lists, then
// builds the table from what those lists have selected; a later change comes in through
// activate(), which rebuilds the table and whatever depends on it. The selections live in the
// screen's list objects and are read back on demand, while team ids and sort orders are file-level
// state. Player queries leave their result in the database's sort table, so listing, sorting and
// reading have to follow one another without another query between.
enum {
    TXT_GOALS = 44,
    TXT_CARDS = 5574,
    TXT_ALL_TEAMS = 5579,
    TXT_ONE_TEAM = 5570,
    TXT_PAGE1 = 5918,
    TXT_NOBODY = 1148,
    TXT_EXIT_Q = 3107,
    TXT_RETURN_Q = 3111,
    TXT_SURE = 1014,
    LANGUAGE_JAPANESE = 11,
    CRIT_GOALS = 2,
    CRIT_CARDS = 3,
    ROW_CHARS = 160,
    MAX_TEAMS = 100,
};

// Indexed [cards][one team]. Each layout has five columns, so a row string needs five
// semicolon-separated fields whatever is shown. Without the team column its width goes to the name
// (195 + 160 = 355), the card layouts split the 96 of the goals into 48 + 48, and columns with
// nothing to show shrink to w1.
const char16_t *const formats[2][2] = {
    {u"w30 ac {%s} w195 al {%s} w160 al {%s} w96 ac {%s} w1 {%s}",
     u"w30 ac {%s} w355 al {%s} w96 ac {%s} w1 {%s} w1 {%s}"},
    {u"w30 ac {%s} w195 al {%s} w160 al {%s} w48 ac {%s} w48 ac {%s}",
     u"w30 ac {%s} w355 al {%s} w48 ac {%s} w48 ac {%s} w1 {%s}"},
};
// One wide column for the message; the other four remain as w1 so that five-field rows still fit.
const char16_t *const noneFormat = u"w300 ac {%s} w1 {%s} w1 {%s} w1 {%s} w1 {%s}";
const char16_t *const placeholder = u" ; ; ; ; ";

// The team of each listed player, in goal order ([0]) and card order ([1]):
// one block "TEAM ID ARRAY GOALS" holding both.
uint16_t *orderTeams[2];
// Valid entries in each half of the block. While a count is 0, fillTable falls back on the team id
// in the player's key.
int orderCount[2];
// The players of the entrants' line-ups.
int entrantCount;
uint16_t entrantPlayers[PERF_MAX_ENTRANT_PLAYERS];
// The competition's teams by id (the TEAM list's rows).
int teamCount;
uint16_t teams[MAX_TEAMS];

uint32_t id(const char *text) { return FEUTIL_strToId(text); }
FEObject *find(FEScreen *s, const char *name) { return FEOBJ_findNamed(s, name); }
intptr_t send(FEScreen *s, const char *name, int message, intptr_t p1 = 0, intptr_t p2 = 0)
{
    return FEOBJ_sendNamed(s, name, message, p1, p2);
}
void hide(FEScreen *s, const char *name)
{
    if (FEObject *o = find(s, name))
        FEOBJ_hide(o);
}
void show(FEScreen *s, const char *name)
{
    if (FEObject *o = find(s, name))
        FEOBJ_show(o);
}
int mode() { return OPTIONS_getGameMode(OPTIONS_getCurrent()); }
// In these modes enter() selects the one-team view and disables the controls that would change it
// or the team.
bool fixedToOneTeam() { return mode() >= 25 && mode() <= 27; }
ZDTM_COMP *comp0()
{
    ZDTM_CUP *c = FETM_getContext();
    return c ? TM_getComp(c, 0) : nullptr;
}
// A negative answer from the list counts as row 0, so callers have just the upper end left to
// check before using the result as an index.
int selected(FEScreen *s, const char *name)
{
    const int row = (int)send(s, name, FELIST_MSG_GETSEL);
    return row > 0 ? row : 0;
}
// The choice is told by position: fillChoices adds the goals text first and the cards text second,
// so row 1 means cards. OVER works alike, with row 1 for one team.
bool cardsShown(FEScreen *s) { return selected(s, "GOAL") == 1; }
bool oneTeamShown(FEScreen *s) { return selected(s, "OVER") == 1; }

void freeOrders()
{
    if (orderTeams[0])
        MEM_free(orderTeams[0]);
    // The second pointer leads into the middle of the same block, so it is cleared but not freed.
    // With pointers and counts reset, a second call does nothing more.
    orderTeams[0] = orderTeams[1] = nullptr;
    orderCount[0] = orderCount[1] = 0;
}

// The competition's players sorted by the statistic: each one's team kept.
void keepOrder(int which, int criterion)
{
    ZDTM_COMP *c = comp0();
    orderCount[which] = 0;
    if (!c || !orderTeams[which])
        return;
    // The sort below is not given this count: it orders the listed players as a whole, so the
    // entries kept are the leaders and not merely the first 30 listed.
    const int n = std::min(TM_listCompPlayers(c), (int)PERF_MAX_PLAYERS);
    DB_sortPlayerList(criterion);
    const DbTable *list = DB_table(DBT_SORT_PLAYER);
    for (int i = 0; i < n; i++)
        orderTeams[which][i] = (uint16_t)DB_keyTeamId(DB_listAt(list, i));
    orderCount[which] = n;
}

void keepOrders()
{
    // An earlier block goes first, otherwise entering again would lose its pointer. If the
    // allocation then fails, both counts stay 0 and the table still works from the keys.
    freeOrders();
    // Room for 2 * 30 ids of two bytes, 120 bytes in all: goal order from index 0, card order from
    // index 30.
    auto *block = (uint16_t *)MEM_alloc("TEAM ID ARRAY GOALS", 2 * PERF_MAX_PLAYERS * (int)sizeof(uint16_t), 0);
    if (!block)
        return;
    orderTeams[0] = block;
    orderTeams[1] = block + PERF_MAX_PLAYERS;
    keepOrder(0, CRIT_GOALS);
    keepOrder(1, CRIT_CARDS);
}

int firstUserTeam()
{
    ZDTM_CUP *c = FETM_getContext();
    // Team ids here are unsigned 16-bit values, so the -1 for "no user team" cannot equal one when
    // they are compared as ints.
    return c && c->request.userTeamCount ? c->request.userTeams[0] : -1;
}

int topRow(FEScreen *s)
{
    auto *list = reinterpret_cast<FEListObject *>(find(s, "LST1"));
    if (!list || list->common.type != FEOBJ_TYPE_LIST || list->cellH <= 0)
        return 0;
    // The added half rounds to the nearest row: an offset of 95 with cells 20 high is 4.75, then
    // 5.25, which truncates to row 5.
    return (int)(list->scrollY / (float)list->cellH + 0.5f);
}

void showPage(FEScreen *s)
{
    const int rows = (int)send(s, "LST1", FELIST_MSG_VISROWS);
    // With ten visible rows, top row 10 gives page 1 and so text 5918 + 1. The clamp keeps the
    // number within three pages, and their texts must have consecutive ids.
    int page = rows > 0 ? topRow(s) / rows : 0;
    page = std::clamp(page, 0, 2);
    send(s, "PAGE", FETEXT_MSG_SETTEXT, (intptr_t)TEXT_get(TXT_PAGE1 + page));
}

void fillChoices(FEScreen *s, const char *name, int first, int second)
{
    send(s, name, FELIST_MSG_EMPTY);
    send(s, name, FELIST_MSG_ADD, (intptr_t)TEXT_get(first));
    send(s, name, FELIST_MSG_ADD, (intptr_t)TEXT_get(second));
    send(s, name, FELIST_MSG_SELECT, 0, 0);
}

// The order matters: the table reads the selections of TEAM, GOAL and OVER, so those lists are
// filled first, and paging compares row counts, so it comes after the table.
void enter(FEScreen *s)
{
    FESCR_perf_fillTeams(s);
    fillChoices(s, "GOAL", TXT_GOALS, TXT_CARDS);
    fillChoices(s, "OVER", TXT_ALL_TEAMS, TXT_ONE_TEAM);
    send(s, "PAGE", FETEXT_MSG_SETTEXT, (intptr_t)TEXT_get(TXT_PAGE1));
    for (const char *o : {"CAMP", "AR01", "AR02", "BR01"})
        hide(s, o);
    hide(s, OPTIONS_getLanguageDefault() == LANGUAGE_JAPANESE ? "BTN1" : "BTN2");
    // No orders are kept in this branch, because a one-team table takes its team from the TEAM
    // selection.
    if (fixedToOneTeam()) {
        send(s, "OVER", FELIST_MSG_SELECT, 0, 1);
        send(s, "OVER", FEMSG_DISABLE);
        FE_setNavEnable(id("OVER"), 0);
        for (const char *o : {"AR07", "AR08", "TEAM", "AR03", "AR04"}) {
            send(s, o, FEMSG_DISABLE);
            FE_setNavEnable(id(o), 0);
        }
    } else {
        keepOrders();
    }
    FESCR_perf_fillTable(s);
    FESCR_perf_showFilters(s);
    FESCR_perf_showPaging(s);
}

void activate(FEScreen *s, const FEObject *o)
{
    if (!o)
        return;
    const uint32_t which = o->id;
    // Refilling the teams also moves the selection back to the user's team, so the table must be
    // built afterwards.
    if (which == id("AR01") || which == id("AR02")) {
        FESCR_perf_fillTeams(s);
        FESCR_perf_fillTable(s);
        FESCR_perf_showPaging(s);
    } else if (which == id("AR03") || which == id("AR04") || which == id("TEAM")) {
        FESCR_perf_fillTable(s);
        FESCR_perf_showPaging(s);
    } else if (which == id("AR05") || which == id("AR06") || which == id("GOAL")) {
        FESCR_perf_fillTable(s);
        FESCR_perf_showFilters(s);
        FESCR_perf_showPaging(s);
    } else if (which == id("AR07") || which == id("AR08") || which == id("OVER")) {
        FESCR_perf_showFilters(s);
        FESCR_perf_fillTable(s);
        FESCR_perf_showPaging(s);
    } else if (which == id("AR09")) {
        // The list has to scroll before showPage, which works the page number out from the scroll
        // position.
        send(s, "LST1", FELIST_MSG_PAGEDOWN);
        showPage(s);
    } else if (which == id("AR10")) {
        send(s, "LST1", FELIST_MSG_PAGEUP);
        showPage(s);
    }
}

// The two questions carry different box numbers, 0 for EXIT and 1 for QUIT, by which answer()
// tells them apart. A missing object gives id 0.
void command(FEScreen *s, const FEObject *o)
{
    const uint32_t which = o ? o->id : 0;
    if (which == id("EXIT"))
        MSGBOX_open3(s, TXT_EXIT_Q, TXT_SURE, 0, 7, 0, 0, nullptr, 0);
    else if (which == id("QUIT"))
        MSGBOX_open3(s, TXT_RETURN_Q, TXT_SURE, 0, 8, 0, 1, nullptr, 0);
    else if (which == id("FRWD") || which == id("IBAC"))
        FE_gotoPrevScreen();
}

void answer(int box, int code)
{
    // Code 1 is the confirming answer; after another code the screen stays where it is.
    if (code != 1)
        return;
    if (box == 0)
        FE_setExitCode(1);
    else if (box == 1)
        FE_gotoScreen(SCR_MATCHSEL, 0);
}

} // namespace

int FESCR_perf_getOrderCount(int cards) { return orderCount[cards ? 1 : 0]; }
uint16_t FESCR_perf_getOrderTeam(int cards, int i)
{
    const int w = cards ? 1 : 0;
    // An index out of range, or an order that was not kept, gives 0.
    return i >= 0 && i < orderCount[w] && orderTeams[w] ? orderTeams[w][i] : 0;
}
int FESCR_perf_getEntrantPlayerCount() { return entrantCount; }

void FESCR_perf_collectPlayers()
{
    entrantCount = 0;
    ZDTM_CUP *c = FETM_getContext();
    if (!c)
        return;
    for (int t = 0; t < c->teamCount && t < MAX_TEAMS; t++) {
        TeamInfo info{};
        // The bye test comes first, so a bye is not looked up in the database. Teams that cannot
        // be read are passed over as well.
        if (c->teams[t] == TM_BYE || !DB_getTeam(&info, c->teams[t], 0))
            continue;
        LineupEntry listed[SHEET_MAX_CANDIDATES];
        const int n = TEAMSHEET_listPlayers(&info.sheet, listed, 0);
        for (int i = 0; i < n && entrantCount < PERF_MAX_ENTRANT_PLAYERS; i++)
            entrantPlayers[entrantCount++] = listed[i].player;
    }
}

void FESCR_perf_fillTeams(FEScreen *s)
{
    teamCount = 0;
    if (ZDTM_COMP *c = comp0()) {
        const int n = TM_listCompTeams(c);
        const DbTable *list = DB_table(DBT_SORT_TEAM);
        for (int i = 0; i < n && teamCount < MAX_TEAMS; i++)
            teams[teamCount++] = (uint16_t)DB_listAt(list, i);
        // Sorted before the list is filled: fillTable uses the selected row as an index into this
        // array, so both must have the same order.
        std::sort(teams, teams + teamCount);
    }
    send(s, "TEAM", FELIST_MSG_EMPTY);
    const int user = firstUserTeam();
    // Remains 0 when the user's team is not among them, which selects the first team.
    int userRow = 0;
    for (int i = 0; i < teamCount; i++) {
        TeamInfo info{};
        DB_getTeam(&info, teams[i], 0);
        send(s, "TEAM", FELIST_MSG_ADD, (intptr_t)info.shortName);
        if (teams[i] == user)
            userRow = i;
    }
    send(s, "TEAM", FELIST_MSG_SELECT, 0, userRow);
}

// Works in three steps: list and sort the players in scope, keep those with something to show,
// then lay out blank rows and overwrite them from the top. It leaves the page text at the first
// page, and callers run showPaging next because the row count may have changed.
void FESCR_perf_fillTable(FEScreen *s)
{
    FESCR_perf_collectPlayers();
    const bool cards = cardsShown(s);
    const bool oneTeam = oneTeamShown(s);
    int scopeTeam = 0;
    int n = 0;
    if (oneTeam) {
        const int row = selected(s, "TEAM");
        // An empty team list gives team 0, which lists nobody and leads to the message row.
        scopeTeam = row < teamCount ? teams[row] : 0;
        n = scopeTeam ? DB_listTeamPlayers((uint32_t)scopeTeam) : 0;
    } else if (ZDTM_COMP *c = comp0()) {
        n = TM_listCompPlayers(c);
    }
    // Sorting comes before the cut to 30; the other way round, a leading scorer listed late could
    // be missed.
    if (n > 0)
        DB_sortPlayerList(cards ? CRIT_CARDS : CRIT_GOALS);
    const DbTable *list = DB_table(DBT_SORT_PLAYER);
    n = std::min(n, (int)PERF_MAX_PLAYERS);

    send(s, "LST1", FELIST_MSG_FORMAT, (intptr_t)formats[cards ? 1 : 0][oneTeam ? 1 : 0]);
    send(s, "LST1", FELIST_MSG_EMPTY);

    struct Row {
        uint16_t player, team;
        PlayerStatsInfo stats;
    };
    Row rows[PERF_MAX_PLAYERS];
    int counted = 0;
    for (int i = 0; i < n; i++) {
        const uint32_t key = DB_listAt(list, i);
        uint16_t team = (uint16_t)DB_keyTeamId(key);
        if (oneTeam)
            team = (uint16_t)scopeTeam;
        else if (i < orderCount[cards ? 1 : 0])
            team = orderTeams[cards ? 1 : 0][i];
        Row r{(uint16_t)DB_keyPlayerId(key), team, {}};
        DB_getPlayerStats(&r.stats, team, r.player);
        // Players without a goal, or without a card, are dropped, so the table can be shorter than
        // n even though n was cut to 30.
        const bool value = cards ? r.stats.yellowCards + r.stats.redCards > 0 : r.stats.goals > 0;
        if (value)
            rows[counted++] = r;
    }

    // Two blank rows push the message down to the third. The page text is set here too, since this
    // path returns before the one at the end.
    if (counted == 0) {
        send(s, "LST1", FELIST_MSG_FORMAT, (intptr_t)noneFormat);
        send(s, "LST1", FELIST_MSG_EMPTY);
        send(s, "LST1", FELIST_MSG_ADD, (intptr_t)placeholder);
        send(s, "LST1", FELIST_MSG_ADD, (intptr_t)placeholder);
        char16_t line[ROW_CHARS];
        WSTR_sprintf(line, ROW_CHARS, u"%s; ; ; ; ", TEXT_get(TXT_NOBODY));
        send(s, "LST1", FELIST_MSG_ADD, (intptr_t)line);
        send(s, "PAGE", FETEXT_MSG_SETTEXT, (intptr_t)TEXT_get(TXT_PAGE1));
        return;
    }

    // Fills up to whole pages: 12 players give (12 / 10 + 1) * 10 = 20 rows, and so do 10 players.
    // 30 players would give 40, which the cap brings back to 30.
    const int pageRows = std::min((counted / PERF_PAGE_ROWS + 1) * PERF_PAGE_ROWS, (int)PERF_MAX_PLAYERS);
    for (int i = 0; i < pageRows; i++)
        send(s, "LST1", FELIST_MSG_ADD, (intptr_t)placeholder);
    const int user = firstUserTeam();
    for (int i = 0; i < counted; i++) {
        const Row &r = rows[i];
        PlayerInfo player{};
        DB_getPlayer(&player, r.player);
        TeamInfo team{};
        DB_getTeam(&team, r.team, 0);
        // The {c1} or {c0} prefix sets the user's own team apart from the others.
        const int colour = r.team == user ? 1 : 0;
        char16_t line[ROW_CHARS];
        // The four forms mirror the four layouts, so fields and columns must change together. A
        // scorer over all teams reads "{c0}1;name;team;5; ", while in the one-team form the goals
        // move up to the third field.
        if (!cards && !oneTeam)
            WSTR_sprintf(line, ROW_CHARS, u"{c%i}%i;%s;%s;%i; ", colour, i + 1, player.fullName, team.shortName,
                         (int)r.stats.goals);
        else if (!cards)
            WSTR_sprintf(line, ROW_CHARS, u"{c%i}%i;%s;%i; ; ", colour, i + 1, player.fullName, (int)r.stats.goals);
        else if (!oneTeam)
            WSTR_sprintf(line, ROW_CHARS, u"{c%i}%i;%s;%s;%i;%i", colour, i + 1, player.fullName, team.shortName,
                         (int)r.stats.yellowCards, (int)r.stats.redCards);
        else
            WSTR_sprintf(line, ROW_CHARS, u"{c%i}%i;%s;%i;%i;", colour, i + 1, player.fullName,
                         (int)r.stats.yellowCards, (int)r.stats.redCards);
        // Replaces a blank row and does not add one; pageRows is at least counted, so row i
        // exists.
        send(s, "LST1", FELIST_MSG_SET, (intptr_t)line, i);
    }
    send(s, "PAGE", FETEXT_MSG_SETTEXT, (intptr_t)TEXT_get(TXT_PAGE1));
}

void FESCR_perf_showFilters(FEScreen *s)
{
    const bool oneTeam = oneTeamShown(s);
    for (const char *o : {"TEAM", "AR03", "AR04", "TEMH"})
        oneTeam ? show(s, o) : hide(s, o);
    // The team column's heading goes with the column.
    oneTeam ? hide(s, "HD03") : show(s, "HD03");
    if (cardsShown(s)) {
        hide(s, "GOL1");
        show(s, "YELC");
        show(s, "REDC");
    } else {
        show(s, "GOL1");
        hide(s, "YELC");
        hide(s, "REDC");
    }
}

void FESCR_perf_showPaging(FEScreen *s)
{
    // Counts blank rows too: 20 rows with ten visible are paged, while the three rows of the empty
    // table are not.
    const int count = (int)send(s, "LST1", FELIST_MSG_COUNT);
    const int rows = (int)send(s, "LST1", FELIST_MSG_VISROWS);
    const bool paged = count > rows;
    // With one page the scroll bar has nothing to move: it is disabled as
    // well as out of the keys' way, so it never looks like a place to go.
    for (const char *o : {"AR09", "AR10", "PAGE", "SLBR"})
        send(s, o, paged ? FEMSG_ENABLE : FEMSG_DISABLE);
    FE_setNavEnable(id("SLBR"), paged ? 1 : 0);
}

intptr_t FESCR_perf_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    // Just the low 16 bits select the case. Entering and leaving go on to the default procedure
    // after their own work; the other cases return at once.
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        enter(s);
        break;
    case FEMSG_LEAVE:
        freeOrders();
        break;
    case FEMSG_ANSWER:
        answer((int)p1, (int)p2);
        return 1;
    case FEMSG_KEYCODE:
        return FE_handleNetKey(s, (int)p2);
    case FEMSG_ACTIVATE:
        activate(s, reinterpret_cast<FEObject *>(p1));
        return 1;
    case FEMSG_COMMAND:
        command(s, reinterpret_cast<FEObject *>(p1));
        return 1;
    case FEMSG_BACK:
        FE_gotoPrevScreen();
        return 1;
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

void FESCR_perf_register()
{
    // One procedure serves the six screens; what differs between them comes from the game mode and
    // the tournament context.
    FE_registerScreen(SCR_TNCPERF, FESCR_perf_proc, 20);
    FE_registerScreen(SCR_CLPERF, FESCR_perf_proc, 10);
    FE_registerScreen(SCR_CCPERF, FESCR_perf_proc, 9);
    FE_registerScreen(SCR_CMPPERF, FESCR_perf_proc, 2);
    FE_registerScreen(SCR_U22PERF, FESCR_perf_proc, 5);
    FE_registerScreen(SCR_TOUPERF, FESCR_perf_proc, 27);
}
