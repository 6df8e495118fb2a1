// "custsqud", the custom squad builder of a created team: the pool of a
// chosen group and team (or the free created players) sorted by position,
// id or rating, and the squad being built; saved from creation mode with 16
// or more players and a goalkeeper, written back from the hub only when it
// changed and still makes a squad.
#include "frontend/screens/custsqud.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "data/db.h"
#include "data/dbplayer.h"
#include "data/dbteam.h"
#include "data/feio.h"
#include "data/text.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fenav.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/msgbox.h"
#include "frontend/storage.h"
#include "frontend/screens/custedit.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"
#include "frontend/widgets/feedit.h"
#include "frontend/widgets/fehelp.h"
#include "frontend/widgets/felist.h"
#include "frontend/widgets/feslider.h"
#include "match/rng.h"
#include "cmn/wstr.h"

namespace {

constexpr int FEMSG_LISTMOVED = 1047;
// Offered in this order by fillGroups when only national groups are wanted; an id the database
// does not have is passed over.
constexpr int kNationalGroups[5] = {86, 90, 200, 84, 204};
constexpr int kVisibleRows = 10;

// The one state of the screen, shared by all functions here. The pool and the squad never hold the
// same player, since collectPool leaves out squad members. leagues and teams run parallel to the
// rows of their lists, so a selected row is turned into an id by indexing.
struct SquadState {
    uint32_t pool[CUSTSQUD_POOL];
    int32_t poolCount;
    uint32_t squad[CUSTSQUD_SQUAD];
    int32_t squadCount;
    int32_t criterion;
    // The row last picked or dropped, used to put the cursor back near it after the lists are
    // refilled.
    int32_t keepRow;
    uint16_t leagues[CUSTSQUD_GROUPS + 1];
    int32_t leagueCount;
    uint16_t teams[CUSTSQUD_TEAMS];
    int32_t teamCount;
    int32_t group;
    // 0xFFFF stands for no team: either the free players row or a list without teams.
    int32_t team;
    // The squad the team had on entry from the hub.
    uint32_t entry[TEAM_MAX_SQUAD];
    // Stays 0 in creation mode, where there is no earlier squad to compare with.
    int32_t entryCount;
};
SquadState g_sq = {};

bool is(const FEObject *o, const char *id) { return CUSTEDIT_isObject(o, id) != 0; }
uint32_t oid(const char *id) { return FEUTIL_strToId(id); }

int builtTeam() { return CUSTEDIT_selection()->teamId; }
bool hubMode() { return CUSTEDIT_selection()->hubMode != 0; }

bool inSquad(uint32_t id)
{
    for (int i = 0; i < g_sq.squadCount; i++)
        if (g_sq.squad[i] == id)
            return true;
    return false;
}

// Gives -1 for a player the database cannot return, so such an id is never taken for a goalkeeper,
// whose position is 0.
int position(uint32_t id)
{
    PlayerInfo p;
    return DB_getPlayer(&p, id) ? p.attrF : -1;
}

bool hasKeeper()
{
    for (int i = 0; i < g_sq.squadCount; i++)
        if (position(g_sq.squad[i]) == 0)
            return true;
    return false;
}

// The "sort player" list in the criterion's order (the rating order by the
// players' stored skills, best first), as player ids.
std::vector<uint32_t> sortedIds(int listed)
{
    // The database sorts its own list in place for the other two criteria. Rating is not one of
    // its orders, so that sort runs further down on the ids already copied out.
    if (g_sq.criterion != CUSTSQUD_SORT_RATING)
        DB_sortPlayerList(g_sq.criterion);
    const DbTable *list = DB_table(DBT_SORT_PLAYER);
    std::vector<uint32_t> ids;
    // Bounded both by what the caller listed and by what the table holds, so rows left from
    // another query are not read.
    for (int i = 0; i < listed && i < list->count; i++)
        ids.push_back(DB_keyPlayerId(DB_listAt(list, i)));
    if (g_sq.criterion == CUSTSQUD_SORT_RATING && !ids.empty())
        CUSTEDIT_sortByRating(ids.data(), (int)ids.size());
    return ids;
}

// Builds a row as name, position and rating, separated by semicolons. An unknown position of -1 is
// raised to 0 so that it still yields a valid text.
void rowOf(uint32_t id, char16_t *row, int n)
{
    char16_t name[64];
    CUSTEDIT_formatPlayerName(id, FETEXT_language(), name, 64);
    const WSTR_Arg args[3] = {WSTR_txt(name), WSTR_txt(TEXT_get(CUSTEDIT_positionTextId(std::max(position(id), 0)))),
                              WSTR_num(FESCR_tm_playerRating(id))};
    WSTR_format(row, (size_t)n, u"%s; %s; %d", args, 3);
}

// Empties and refills the list widget, which holds only texts; the caller's id array must keep the
// same order for a row number to find its player again.
void showList(FEScreen *s, const char *id, const uint32_t *ids, int n, int select)
{
    FEObject *l = CUSTEDIT_find(s, id);
    if (!l)
        return;
    FEOBJ_send(l, FELIST_MSG_EMPTY, 0, 0);
    for (int i = 0; i < n; i++) {
        char16_t row[128];
        rowOf(ids[i], row, 128);
        FEOBJ_send(l, FELIST_MSG_ADD, (intptr_t)row, 0);
    }
    // The wanted row is pulled into range: with 5 rows, 9 becomes 4 and -1 becomes 0. An empty
    // list gets no selection at all.
    if (n > 0)
        FEOBJ_send(l, FELIST_MSG_SHOW, 0, std::clamp(select, 0, n - 1));
}

// The bar counts the positions beyond the first page, not the rows: 25 rows give 15, and 10 or
// fewer give 0.
void setScrollCount(FEScreen *s, const char *bar, const char *up, const char *down, const char *track, int rows)
{
    FEHELP_setListCount(s, oid(bar), std::max(rows - kVisibleRows, 0), oid(up), oid(down), oid(track), 0);
}

void scrollCounts(FEScreen *s)
{
    setScrollCount(s, "SBR1", "SUA1", "SDA1", "SBB1", g_sq.poolCount);
    setScrollCount(s, "SBR2", "SUA2", "SDA2", "SBB2", g_sq.squadCount);
}

// Rebuilds the pool from the group and team now chosen, without touching the widget. It relies on
// g_sq.team being current, so readTeam or fillTeams has to run before it.
void collectPool(FEScreen *s)
{
    const int leagueRow = std::max(CUSTEDIT_getListSel(s, "LEAG"), 0);
    const int teamRow = std::max(CUSTEDIT_getListSel(s, "TEAM"), 0);
    // Row 0 in both lists is the free players entry, which fillTeams puts first under all groups.
    // Any other pair of rows means a real team, or an empty pool when that team is 0xFFFF.
    const int listed = leagueRow != 0 || teamRow != 0 ? (g_sq.team != 0xFFFF ? DB_listTeamPlayers((uint32_t)g_sq.team) : 0)
                                                      : DB_listFreePlayers();
    // Empties the shared list so that the sort does not work on rows left by an earlier query.
    if (listed == 0)
        DB_table(DBT_SORT_PLAYER)->count = 0;
    g_sq.poolCount = 0;
    // Skipping squad members keeps a player from being picked twice. When the pool is full, the
    // players at the end of the sorted order are the ones left out.
    for (uint32_t id : sortedIds(listed))
        if (!inSquad(id) && g_sq.poolCount < CUSTSQUD_POOL)
            g_sq.pool[g_sq.poolCount++] = id;
}

void showPool(FEScreen *s, int row) { showList(s, "LTEM", g_sq.pool, g_sq.poolCount, row); }

// Sorts the squad by loading it into the same database list the pool uses. That overwrites the
// pool's query, so it must run after collectPool has copied its ids out.
void showSquad(FEScreen *s, int row)
{
    DbTable *list = DB_table(DBT_SORT_PLAYER);
    list->count = 0;
    // The key is made with 0 in its other part, as sortedIds takes only the player id back out of
    // it.
    for (int i = 0; i < g_sq.squadCount; i++)
        DB_listAppend(list, DB_makeStatsKey(0, g_sq.squad[i]));
    const std::vector<uint32_t> ids = sortedIds(g_sq.squadCount);
    // The squad array itself is put into the sorted order, so that a row of the squad list is also
    // an index into it; dropSquad depends on that.
    for (size_t i = 0; i < ids.size() && i < (size_t)g_sq.squadCount; i++)
        g_sq.squad[i] = ids[i];
    showList(s, "STEM", g_sq.squad, g_sq.squadCount, row);
}

void showSortMarks(FEScreen *s)
{
    static const char *const kMarks[6] = {"SRT1", "SRT2", "SRT3", "SRT4", "SRT5", "SRT6"};
    for (const char *id : kMarks)
        CUSTEDIT_showObject(s, id);
    // Each criterion hides one mark in both halves of the table: 0 hides SRT1 and SRT4, 1 hides
    // SRT2 and SRT5, and rating hides SRT3 and SRT6.
    const int hide = g_sq.criterion == 0 ? 0 : g_sq.criterion == 1 ? 1 : 2;
    CUSTEDIT_hideObject(s, kMarks[hide]);
    CUSTEDIT_hideObject(s, kMarks[hide + 3]);
}

// Turns the selected row into a group id. No selection counts as row 0, which is the all groups
// row with id 0; a row past the end gives 0xFFFF.
void readGroup(FEScreen *s)
{
    const int row = std::max(CUSTEDIT_getListSel(s, "LEAG"), 0);
    g_sq.group = row < g_sq.leagueCount ? g_sq.leagues[row] : 0xFFFF;
}

// Fills the team list for the chosen group and makes its first row the current team. For any row
// but the first it uses g_sq.group, so readGroup must have run. Under all groups it offers the
// user's own teams, with the free players ahead of them if asked.
void fillTeams(FEScreen *s, int freeRow)
{
    FEObject *l = CUSTEDIT_find(s, "TEAM");
    if (l)
        FEOBJ_send(l, FELIST_MSG_EMPTY, 0, 0);
    g_sq.teamCount = 0;
    // Adds the id and the row together, so that list rows and teams stay in step. Once the array
    // is full neither is added.
    auto add = [&](uint16_t id, const char16_t *name) {
        if (g_sq.teamCount >= CUSTSQUD_TEAMS)
            return;
        g_sq.teams[g_sq.teamCount++] = id;
        if (l)
            FEOBJ_send(l, FELIST_MSG_ADD, (intptr_t)name, 0);
    };
    const int leagueRow = std::max(CUSTEDIT_getListSel(s, "LEAG"), 0);
    std::vector<uint32_t> ids;
    if (leagueRow != 0) {
        DB_listGroupTeams((uint32_t)g_sq.group);
    } else {
        if (freeRow)
            add(0xFFFF, TEXT_get(CUSTSQUD_TEXT_FREE_PLAYERS));
        DB_listUserTeams();
    }
    const DbTable *list = DB_table(DBT_SORT_TEAM);
    // The low 16 bits of an entry are the team id. The ids are copied out before the teams are
    // read, so the loop below does not depend on the shared list.
    for (int i = 0; i < list->count; i++)
        ids.push_back(DB_listAt(list, i) & 0xFFFF);
    for (uint32_t id : ids) {
        TeamInfo t;
        // A team that cannot be read gets no row. The short name is preferred and the full one
        // stands in when it is empty.
        if (DB_getTeam(&t, id, 0))
            add((uint16_t)id, t.shortName[0] ? t.shortName : t.name);
    }
    if (l && g_sq.teamCount > 0)
        FEOBJ_send(l, FELIST_MSG_SHOW, 0, 0);
    // Matches the row selected just above, so collectPool can follow without a readTeam. Under all
    // groups this is 0xFFFF, the free players.
    g_sq.team = g_sq.teamCount > 0 ? g_sq.teams[0] : 0xFFFF;
}

void readTeam(FEScreen *s)
{
    const int row = std::max(CUSTEDIT_getListSel(s, "TEAM"), 0);
    g_sq.team = row < g_sq.teamCount ? g_sq.teams[row] : 0xFFFF;
}

// For a new group or team: only the pool changes, so the squad list and its scroll bar keep their
// place. The bar goes back to the top because row 0 is selected again.
void refreshPool(FEScreen *s)
{
    collectPool(s);
    showPool(s, 0);
    setScrollCount(s, "SBR1", "SUA1", "SDA1", "SBB1", g_sq.poolCount);
    FEHELP_resetScrollPos(s, oid("SBR1"));
}

// The squad differs from the one the team had on entry.
bool squadChanged()
{
    // With equal counts and no player held twice, finding every squad member in the entry squad is
    // enough to prove them the same. Order does not count, since sorting reshuffles the squad:
    // entry 5, 8 against 8, 5 is unchanged, while 5, 9 is a change.
    if (g_sq.squadCount != g_sq.entryCount)
        return true;
    for (int i = 0; i < g_sq.squadCount; i++) {
        bool found = false;
        for (int k = 0; k < g_sq.entryCount && !found; k++)
            found = g_sq.entry[k] == g_sq.squad[i];
        if (!found)
            return true;
    }
    return false;
}

// Why the squad cannot be kept: kind 20 with its three buttons.
void explain(FEScreen *s)
{
    char16_t text[256];
    // Called only after squadIsComplete has failed, so a squad that is large enough here must be
    // lacking a goalkeeper.
    if (g_sq.squadCount > CUSTSQUD_MIN_SQUAD - 1) {
        DB_copyName(text, TEXT_get(CUSTSQUD_TEXT_NO_KEEPER), 256);
    } else if (g_sq.squadCount == 1) {
        DB_copyName(text, TEXT_get(CUSTSQUD_TEXT_ONE_PLAYER), 256);
    } else {
        const WSTR_Arg arg = WSTR_num(g_sq.squadCount);
        WSTR_format(text, 256, TEXT_get(CUSTSQUD_TEXT_TOO_FEW), &arg, 1);
    }
    MSGBOX_openText(s, text, 20, 0, CUSTSQUD_BOX_WHY, nullptr, 0);
    MSGBOX_setLabel(4, CUSTSQUD_TEXT_WHY_BACK);
    // The label follows what answer() does with code 8 of this box: from the hub the old squad
    // stays, in creation mode the team is reset.
    MSGBOX_setLabel(5, hubMode() ? CUSTSQUD_TEXT_RESTORE : CUSTSQUD_TEXT_DELETE_TEAM);
    MSGBOX_setLabel(6, CUSTSQUD_TEXT_CANCEL);
}

bool squadIsComplete() { return g_sq.squadCount >= CUSTSQUD_MIN_SQUAD && hasKeeper(); }

// Ends the creation, with a notice on the way when the changes left for teams are at certain
// counts. The number shown leaves out the 2 held back by CUST_TEAM_RESERVE: 3 left reads 1, 12
// reads 10 and 27 reads 25. Any other count, or no team table, goes straight to the menu.
void teamReport(FEScreen *s)
{
    const DbTable *t = DB_table(DBT_TEAM);
    const int left = t ? t->customCapacity - t->changedCount : 0;
    if ((left >= 3 && left <= 12) || left == 27) {
        char16_t text[256];
        const WSTR_Arg arg = WSTR_num(left - 2);
        WSTR_format(text, 256, TEXT_get(CUSTSQUD_TEXT_CHANGES_LEFT), &arg, 1);
        MSGBOX_openText(s, text, 0, 0, CUSTSQUD_BOX_REPORT, nullptr, 0);
    } else {
        FE_gotoScreen(SCR_CUSTMAIN, 0);
    }
}

// The order matters: the squad is loaded before the pool is collected, so its members are left
// out, and the criterion is set before anything is sorted. Groups come before teams and teams
// before the pool, each step reading what the last one chose.
void enter(FEScreen *s)
{
    if (FETEXT_language() == 12) {
        CUSTEDIT_hideObject(s, "POS1");
        CUSTEDIT_hideObject(s, "POS2");
    }
    if (FEObject *note = CUSTEDIT_find(s, "NOTE"))
        FEHELP_startTicker(s, note->id, TEXT_get(CUSTSQUD_TEXT_TICKER));
    g_sq.poolCount = g_sq.squadCount = g_sq.entryCount = 0;
    g_sq.keepRow = 0;
    // From the hub the team's squad is the one to work on.
    if (hubMode() && builtTeam() != 0xFFFF) {
        // The players land in the shared list, which the later fills reuse, so they are copied out
        // at once.
        const int n = DB_listTeamPlayers((uint32_t)builtTeam());
        const DbTable *list = DB_table(DBT_SORT_PLAYER);
        for (int i = 0; i < n && g_sq.squadCount < CUSTSQUD_SQUAD; i++)
            g_sq.squad[g_sq.squadCount++] = DB_keyPlayerId(DB_listAt(list, i));
        // Taken before showSquad reorders the squad or the player edits it; squadChanged compares
        // against this copy.
        for (int i = 0; i < g_sq.squadCount; i++)
            g_sq.entry[i] = g_sq.squad[i];
        g_sq.entryCount = g_sq.squadCount;
    }
    g_sq.criterion = 1;
    TeamInfo t;
    if (builtTeam() != 0xFFFF && DB_getTeam(&t, (uint32_t)builtTeam(), 0))
        CUSTEDIT_setText(s, "CPNM", t.name);
    g_sq.leagueCount = FESCR_custsqud_fillGroups(s, "LEAG", 1, 1, 1, 0, 0, g_sq.leagues, CUSTSQUD_GROUPS);
    readGroup(s);
    fillTeams(s, 1);
    collectPool(s);
    showPool(s, 0);
    showSquad(s, 0);
    setScrollCount(s, "SBR1", "SUA1", "SDA1", "SBB1", 17);
    setScrollCount(s, "SBR2", "SUA2", "SDA2", "SBB2", 17);
    scrollCounts(s);
    showSortMarks(s);
}

// A change of group cascades to the teams and then the pool, while a change of team only renews
// the pool. Activating a player row moves that player to the other side.
void activate(FEScreen *s, FEObject *o)
{
    if (is(o, "ARL1") || is(o, "ARR1") || is(o, "LEAG")) {
        readGroup(s);
        fillTeams(s, 1);
        refreshPool(s);
    } else if (is(o, "ARL2") || is(o, "ARR2") || is(o, "TEAM")) {
        readTeam(s);
        refreshPool(s);
    } else if (is(o, "LTEM")) {
        FESCR_custsqud_pickPool(s, std::max(CUSTEDIT_getListSel(s, "LTEM"), 0));
    } else if (is(o, "STEM")) {
        FESCR_custsqud_dropSquad(s, std::max(CUSTEDIT_getListSel(s, "STEM"), 0));
    } else if (is(o, "BBR4")) {
        // Moves the focus over to the squad list, but only if there is a row to land on.
        FEObject *squad = CUSTEDIT_find(s, "STEM");
        if (squad && g_sq.squadCount > 0) {
            FEOBJ_send(squad, FEMSG_SELECT, 0, 0);
            FEOBJ_send(squad, FELIST_MSG_SHOW, 0, 0);
            FE_setFocus(s, squad);
        }
    }
}

void command(FEScreen *s, FEObject *o)
{
    if (is(o, "NMCB")) {
        // The one button steps round the criteria: 1, then 0, then rating, then 1 again.
        g_sq.criterion = g_sq.criterion == 1 ? 0 : g_sq.criterion == 0 ? CUSTSQUD_SORT_RATING : 1;
        showSortMarks(s);
        // Both lists are sorted anew, the pool first, because showSquad takes over the shared
        // list.
        collectPool(s);
        showPool(s, 0);
        showSquad(s, 0);
        FEHELP_resetScrollPos(s, oid("SBR1"));
        FEHELP_resetScrollPos(s, oid("SBR2"));
        scrollCounts(s);
    } else if (is(o, "FRWD")) {
        FESCR_custsqud_forward(s);
    } else if (is(o, "IBAC")) {
        FESCR_custsqud_back(s);
    } else {
        FESCR_command(s, o);
    }
}

// Handles the save question, the changes-left notice and the explanation box. Their other codes
// are swallowed and leave the player on the screen; boxes that are not this screen's go to the
// common handler.
void answer(FEScreen *s, int box, int code)
{
    if (box == CUSTSQUD_BOX_SAVE && code == 7) {
        FESCR_custsqud_writeSquad(s);
        CUSTEDIT_snapshotSections();
        // If a save was queued the report waits for FEMSG_STORAGEDONE; if not, no such message is
        // to be expected from it and the report is made here.
        if (!FESCR_ccteam_queueSaveJobs(s))
            teamReport(s);
    } else if (box == CUSTSQUD_BOX_SAVE && code == 8) {
        // Declining the save still writes the squad to the database; only the profile is marked as
        // not saved.
        FEIO_setProfileSaved(0);
        FESCR_custsqud_writeSquad(s);
        FEIO_snapshotDbSection(4);
        FEIO_snapshotDbSection(128);
        teamReport(s);
    } else if (box == CUSTSQUD_BOX_REPORT && code == MSGBOX_YES) {
        FE_gotoScreen(SCR_CUSTMAIN, 0);
    } else if (box == CUSTSQUD_BOX_WHY && code == 8) {
        if (hubMode()) {
            // The squad found on entry stays the team's.
            FE_gotoScreen(SCR_CUSTEHUB, 0);
        } else {
            // Has to come before the selection is cleared, as builtTeam() reads the team id from
            // it.
            DB_resetTeam((uint32_t)builtTeam());
            CUSTEDIT_clearTeamSelection();
            FE_gotoScreen(SCR_CUSTMAIN, 0);
        }
    } else if (box != CUSTSQUD_BOX_SAVE && box != CUSTSQUD_BOX_WHY && box != CUSTSQUD_BOX_REPORT) {
        FESCR_answer(s, box, code);
    }
}

} // namespace

// Fills the list and writes each row's group id to the same index of ids, returning the number of
// rows. The ids are filled even when the list object is not found. The national mode ignores
// userGroups, builtinGroups and without.
int FESCR_custsqud_fillGroups(FEScreen *s, const char *listId, int allGroupsRow, int userGroups, int builtinGroups,
                              int without, int nationalOnly, uint16_t *ids, int max)
{
    FEObject *l = CUSTEDIT_find(s, listId);
    if (l)
        FEOBJ_send(l, FELIST_MSG_EMPTY, 0, 0);
    int n = 0;
    auto add = [&](uint16_t id, const char16_t *name) {
        if (n >= max)
            return;
        ids[n++] = id;
        if (l)
            FEOBJ_send(l, FELIST_MSG_ADD, (intptr_t)name, 0);
    };
    // The all groups row takes id 0, so it occupies row 0 and callers can test the row instead of
    // the id.
    if (allGroupsRow)
        add(0, TEXT_get(CUSTSQUD_TEXT_ALL_GROUPS));
    GroupInfo g;
    if (nationalOnly) {
        for (int id : kNationalGroups)
            if (DB_getGroup(&g, (uint32_t)id))
                add((uint16_t)id, g.name);
    } else {
        if (userGroups) {
            std::vector<uint32_t> user;
            const int count = DB_listUserGroups();
            for (int i = 0; i < count; i++)
                user.push_back(DB_listAt(DB_table(DBT_SORT_GROUP), i) & 0xFFFF);
            // The excluded group is looked for only among the user's groups, not among the
            // built-in or national ones.
            for (uint32_t id : user)
                if ((int)id != without && DB_getGroup(&g, id))
                    add((uint16_t)id, g.name);
        }
        if (builtinGroups)
            for (uint16_t id : CUSTEDIT_builtinGroups)
                if (DB_getGroup(&g, id))
                    add(id, g.name);
    }
    // The closing 0 is written only when there is room for it, so with a full array the returned
    // count is the only mark of the end.
    if (n < max)
        ids[n] = 0;
    if (l && n > 0)
        FEOBJ_send(l, FELIST_MSG_SHOW, 0, nationalOnly && n > 1 ? 1 : 0);
    return n;
}

// Makes the short form for lists, the initial of one part and then the whole other part. Marco
// Rossi becomes M Rossi, or R Marco when the player is known by the first name, since the parts
// are swapped. Japanese names, and names without the leading part, show the second part alone.
void CUSTEDIT_listName(const char16_t *full, int firstLength, int knownByFirst, int language, char16_t *out, int n)
{
    if (!out || n <= 0)
        return;
    out[0] = 0;
    char16_t first[40] = {}, last[40] = {};
    CUSTEDIT_splitName(full, firstLength, first, last, 40);
    if (knownByFirst)
        std::swap(first, last);
    const int length = DB_nameLength(first);
    int o = 0;
    // More than 3 places are needed for the initial, the space, one letter of the name and the
    // closing 0.
    if (length > 0 && language != FETEXT_LANGUAGE_JAPANESE && n > 3) {
        // For Hebrew the initial is taken from the end of the part instead of its start.
        out[o++] = language == FETEXT_LANGUAGE_HEBREW ? first[length - 1] : first[0];
        out[o++] = u' ';
    }
    // Stops one place short of the buffer, so a long name is cut and still gets its closing 0.
    for (int i = 0; last[i] && o < n - 1; i++)
        out[o++] = last[i];
    out[o] = 0;
}

// Leaves an empty text when the player cannot be read, so the caller need not check before using
// the buffer.
void CUSTEDIT_formatPlayerName(uint32_t playerId, int language, char16_t *out, int n)
{
    PlayerInfo p;
    if (!DB_getPlayer(&p, playerId)) {
        if (out && n > 0)
            out[0] = 0;
        return;
    }
    CUSTEDIT_listName(p.fullName, p.firstNameLength, p.knownByFirstName, language, out, n);
}

int FESCR_custsqud_squadCount() { return g_sq.squadCount; }
// Points into the live state: picking, dropping and sorting all change what it shows, so it should
// be read together with the count and not kept.
const uint32_t *FESCR_custsqud_squad() { return g_sq.squad; }
int FESCR_custsqud_poolCount() { return g_sq.poolCount; }
const uint32_t *FESCR_custsqud_pool() { return g_sq.pool; }
int FESCR_custsqud_sortCriterion() { return g_sq.criterion; }

// Moves a pool player to the squad by appending the id and collecting the pool again, which then
// leaves that player out. A full squad or a row outside the pool does nothing.
void FESCR_custsqud_pickPool(FEScreen *s, int row)
{
    if (g_sq.squadCount >= CUSTSQUD_SQUAD || g_sq.poolCount == 0 || row < 0 || row >= g_sq.poolCount)
        return;
    g_sq.keepRow = row;
    g_sq.squad[g_sq.squadCount++] = g_sq.pool[row];
    collectPool(s);
    // The cursor stays on the same row, where the next player has moved up. Picking row 4 of 5
    // leaves 4 rows, so it falls back to row 3.
    showPool(s, std::min(g_sq.keepRow, g_sq.poolCount - 1));
    showSquad(s, 0);
    scrollCounts(s);
}

// Takes a player out of the squad. The player shows up in the pool again only if the chosen team
// or the free players include them, as the pool is collected from that source.
void FESCR_custsqud_dropSquad(FEScreen *s, int row)
{
    if (row < 0 || row >= g_sq.squadCount)
        return;
    g_sq.keepRow = row;
    // Closes the gap: dropping row 5 of 18 moves the 12 ids behind it down by one. The count is
    // lowered only afterwards, because the length is worked out from the old one.
    std::memmove(g_sq.squad + row, g_sq.squad + row + 1, sizeof(uint32_t) * (size_t)(g_sq.squadCount - row - 1));
    g_sq.squadCount--;
    collectPool(s);
    showPool(s, 0);
    showSquad(s, std::min(g_sq.keepRow, std::max(g_sq.squadCount - 1, 0)));
    if (FEObject *b = CUSTEDIT_find(s, "BBR4"))
        FEOBJ_send(b, FEMSG_SELECT, 0, 0);
    scrollCounts(s);
}

// Replaces the team's squad as a whole, removing each old player and then adding the built squad
// in its present sorted order. Without a built team it does nothing.
void FESCR_custsqud_writeSquad(FEScreen *)
{
    const uint32_t team = (uint32_t)builtTeam();
    if (team == 0xFFFF)
        return;
    const int n = DB_listTeamPlayers(team);
    // The old ids are copied first, so the removals do not depend on the shared list staying as it
    // is.
    std::vector<uint32_t> old;
    for (int i = 0; i < n; i++)
        old.push_back(DB_keyPlayerId(DB_listAt(DB_table(DBT_SORT_PLAYER), i)));
    for (uint32_t id : old)
        DB_removeFromSquad(team, id);
    for (int i = 0; i < g_sq.squadCount; i++)
        DB_addToSquad(team, g_sq.squad[i]);
}

// Going forward saves only in creation mode. From the hub it does nothing, as there the squad is
// written on the way back.
void FESCR_custsqud_forward(FEScreen *s)
{
    if (hubMode())
        return;
    if (squadIsComplete())
        MSGBOX_open(s, 5628, 13, 0, CUSTSQUD_BOX_SAVE);
    else
        explain(s);
}

// In creation mode this returns to the team editor without writing the squad. From the hub it is
// the point where the edit is kept or refused.
void FESCR_custsqud_back(FEScreen *s)
{
    if (!hubMode()) {
        FE_gotoScreen(SCR_EDITTEAM, 0);
        return;
    }
    // From the hub: an unchanged squad is left as it is; a changed one is
    // written only when it still makes a squad.
    if (!squadChanged()) {
        FE_gotoScreen(SCR_CUSTEHUB, 0);
    } else if (squadIsComplete()) {
        FESCR_custsqud_writeSquad(s);
        FE_gotoScreen(SCR_CUSTEHUB, 0);
    } else {
        // Stays on the screen; the player either goes on editing or gives up the changes through
        // the box.
        explain(s);
    }
}

intptr_t FESCR_custsqud_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    // Breaks instead of returning, so the default procedure also sees the entry.
    case FEMSG_ENTER:
        enter(s);
        break;
    case FEMSG_LEAVE:
        // Ends the ticker that enter() may have started on the NOTE object.
        FEHELP_stopTicker();
        break;
    case FEMSG_TICK:
        FEHELP_updateTicker();
        // Draws and discards a number each tick, so the generator's state depends on how long the
        // screen is open.
        RNG_next();
        break;
    case FEMSG_ACTIVATE:
        activate(s, reinterpret_cast<FEObject *>(p1));
        return 1;
    // Only scroll bar changes matter here: each of the two bars moves its own list along.
    case FEMSG_CHANGED: {
        FEObject *o = reinterpret_cast<FEObject *>(p1);
        if (is(o, "SBR1"))
            FEHELP_syncListToScrollBar(s, o, oid("LTEM"));
        else if (is(o, "SBR2"))
            FEHELP_syncListToScrollBar(s, o, oid("STEM"));
        return 1;
    }
    case FEMSG_COMMAND:
        command(s, reinterpret_cast<FEObject *>(p1));
        return 1;
    case FEMSG_FORWARD:
        FESCR_custsqud_forward(s);
        return 1;
    case FEMSG_BACK:
        FESCR_custsqud_back(s);
        return 1;
    case FEMSG_ANSWER:
        answer(s, (int)p1, (int)p2);
        return 1;
    case FEMSG_STORAGEDONE:
        // The storage jobs queued by the save answer are finished, so the report held back there
        // follows now.
        teamReport(s);
        return 1;
    case FEMSG_KEYCODE:
        FE_handleNetKey(s, (int)p2);
        return 1;
    case FESLIDER_MSG_STEPUP:
    case FESLIDER_MSG_STEPDOWN:
        return 1;
    // These messages are taken as handled without doing anything, which keeps them from the
    // default procedure.
    case 38:
    case 1046:
    case FEMSG_LISTMOVED:
        return 1;
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

void FESCR_custsqud_register() { FE_registerScreen(SCR_CUSTSQUD, FESCR_custsqud_proc, 3); }
