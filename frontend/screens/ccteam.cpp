// "ccteam", the custom cup's entrants: chosen league by league or drawn at
// random, then confirmed into the cup's group and a free slot of the block
// (saved to the user file now or later). From the hub it edits the
// entrants of an existing cup.
#include "frontend/screens/ccteam.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "cmn/bytes.h"
#include "cmn/wstr.h"
#include "data/db.h"
#include "data/dbteam.h"
#include "data/feio.h"
#include "data/text.h"
#include "frontend/flag.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fenav.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/msgbox.h"
#include "frontend/storage.h"
#include "frontend/screens/cccreat.h"
#include "frontend/screens/custedit.h"
#include "frontend/screens/custmain.h"
#include "frontend/screens/custsqud.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"
#include "frontend/widgets/fehelp.h"
#include "frontend/widgets/felist.h"
#include "match/rng.h"
#include "tournament/fetm.h"

namespace {

// Builds the list of teams for a custom cup in one shared state, g_tm, and writes it to the cup's
// database group. Entering the screen sets that state up; adding, removing or drawing teams
// changes the chosen array and then goes through refill, which derives the available teams, both
// lists, the count and the buttons from it. For a new cup, a full list leads to the save box,
// whose answer stores the entrants, takes a slot and captures the block. For an existing cup there
// is no save box: the entrants are stored on the way back to the hub.
constexpr int kVisibleRows = 10;

struct TeamState {
    int editMode;
    int required;
    // One element longer than CCTEAM_MAX so that the closing -1 still fits with 64 teams chosen.
    // Whatever changes chosenCount must write the -1 again.
    int32_t chosen[CCTEAM_MAX + 1]; // ended by -1
    int chosenCount;
    // The teams of the current league that are not chosen, in the order of the TEAM list: row n of
    // the list is available[n]. A row read from the list is a valid index only until the next
    // filterAvailable.
    int32_t available[CCTEAM_MAX];
    int availableCount;
    int32_t leagueTeams[CCTEAM_MAX];
    int leagueTeamCount;
    uint16_t leagues[CCTEAM_LEAGUES + 1];
    int leagueCount;
    // 1 between entering and leaving; focus messages outside that span leave the flag alone.
    int live;
};
TeamState g_tm = {};

bool is(const FEObject *o, const char *id) { return CUSTEDIT_isObject(o, id) != 0; }
uint32_t oid(const char *id) { return FEUTIL_strToId(id); }

// A required count of 0 makes the cup full from the start, so nothing can be added to it.
bool full() { return g_tm.chosenCount >= g_tm.required; }

// The cup's group: the working slot's key, or the group chosen in the hub.
int cupGroup()
{
    // The answer depends on editMode, so enter must set that field before it asks for the group.
    if (g_tm.editMode)
        return CUSTEDIT_selection()->groupId;
    return bytes::getLE16(FETM_getCustomCupSlot() + CUP_KEY);
}

bool isChosen(int32_t team)
{
    for (int i = 0; i < g_tm.chosenCount; i++)
        if (g_tm.chosen[i] == team)
            return true;
    return false;
}

void append(int32_t team)
{
    // A team beyond the limit is dropped without a word. The CCTEAM_MAX test also keeps the -1
    // inside the array: the 64th team goes to index 63 and the -1 to index 64. Duplicates are not
    // checked here; callers pass only teams that isChosen has already ruled out.
    if (g_tm.chosenCount >= CCTEAM_MAX || g_tm.chosenCount >= g_tm.required)
        return;
    g_tm.chosen[g_tm.chosenCount++] = team;
    g_tm.chosen[g_tm.chosenCount] = -1;
}

// The teams of a league row's group (row 0: the created teams).
std::vector<int32_t> teamsOfLeague(int row)
{
    std::vector<int32_t> ids;
    if (row < 0 || row >= g_tm.leagueCount)
        return ids;
    // Either call returns the number of teams, and the ids are then read from the sort table, so
    // no other team listing may come between the call and the loop.
    const int n = row == 0 ? DB_listUserTeams() : DB_listGroupTeams(g_tm.leagues[row]);
    const DbTable *list = DB_table(DBT_SORT_TEAM);
    // The team id is the low 16 bits of a list entry; the rest is masked away.
    for (int i = 0; i < n; i++)
        ids.push_back((int32_t)(DB_listAt(list, i) & 0xFFFF));
    return ids;
}

// A missing selection, reported as a negative row, counts as row 0, the created teams.
int leagueRow(FEScreen *s) { return std::max(CUSTEDIT_getListSel(s, "LEAG"), 0); }

void fillLeagueTeams(FEScreen *s)
{
    std::vector<int32_t> ids = teamsOfLeague(leagueRow(s));
    // Sorting puts the teams in order of id, and filterAvailable keeps that order, so a removed
    // team returns to its old place among its league's teams. Id 1998 is left out here and in the
    // random fill, and teams past the 64th are not offered.
    std::sort(ids.begin(), ids.end());
    g_tm.leagueTeamCount = 0;
    for (int32_t id : ids)
        if (g_tm.leagueTeamCount < CCTEAM_MAX && id != 1998)
            g_tm.leagueTeams[g_tm.leagueTeamCount++] = id;
}

void filterAvailable()
{
    // Works on leagueTeams as fillLeagueTeams left it. With 3, 7 and 9 in the league and 7 chosen,
    // available becomes 3 and 9.
    g_tm.availableCount = 0;
    for (int i = 0; i < g_tm.leagueTeamCount; i++)
        if (!isChosen(g_tm.leagueTeams[i]) && g_tm.availableCount < CCTEAM_MAX)
            g_tm.available[g_tm.availableCount++] = g_tm.leagueTeams[i];
}

void fillTeamList(FEScreen *s, const char *id, const int32_t *ids, int n, int row)
{
    FEObject *l = CUSTEDIT_find(s, id);
    if (!l)
        return;
    FEOBJ_send(l, FELIST_MSG_EMPTY, 0, 0);
    for (int i = 0; i < n; i++) {
        TeamInfo t;
        // An id without a team record still gets a row, shown as "?", because rows and array
        // indexes must stay in step.
        FEOBJ_send(l, FELIST_MSG_ADD, (intptr_t)(DB_getTeam(&t, (uint32_t)ids[i], 0) ? t.name : u"?"), 0);
    }
    // The row may be out of range, as callers pass -1 or an old row, and is pulled to the nearest
    // valid one. An empty list is skipped because the clamp would then have bounds 0 and -1, which
    // std::clamp does not allow.
    if (n > 0)
        FEOBJ_send(l, FELIST_MSG_SHOW, 0, std::clamp(row, 0, n - 1));
}

void showCount(FEScreen *s)
{
    char16_t text[128];
    const WSTR_Arg args[2] = {WSTR_num(g_tm.chosenCount), WSTR_num(g_tm.required)};
    WSTR_format(text, 128, TEXT_get(CCTEAM_TEXT_COUNT), args, 2);
    CUSTEDIT_setText(s, "BTXT", text);
}

void updateButtons(FEScreen *s)
{
    // Adding one team and filling at random are both off once the cup is full; removing a team
    // turns them on again through refill.
    CUSTEDIT_enableObject(s, "BBR7", full() ? 0 : 1);
    CUSTEDIT_enableObject(s, "BBR6", full() ? 0 : 1);
    const bool scrolls = g_tm.chosenCount > kVisibleRows;
    CUSTEDIT_enableObject(s, "ARU1", scrolls ? 1 : 0);
    CUSTEDIT_enableObject(s, "ARD1", scrolls ? 1 : 0);
    CUSTEDIT_enableObject(s, "ARL2", g_tm.availableCount > 0 ? 1 : 0);
    CUSTEDIT_enableObject(s, "ARR2", g_tm.availableCount > 0 ? 1 : 0);
}

void scrollCounts(FEScreen *s)
{
    // A scroll bar counts the rows that do not fit in the ten visible ones: 14 available teams
    // give 4, and ten or fewer give 0.
    FEHELP_setListCount(s, oid("SBR1"), std::max(g_tm.availableCount - kVisibleRows, 0), oid("SUA1"), oid("SDA1"),
                        oid("SBB1"), 0);
    FEHELP_setListCount(s, oid("SBR2"), std::max(g_tm.chosenCount - kVisibleRows, 0), oid("SUA2"), oid("SDA2"),
                        oid("SBB2"), 0);
}

void showFlag(FEScreen *s, bool withTeam)
{
    const int row = leagueRow(s);
    // Row 0 holds the created teams and has no league of its own, so 193 is passed as the league
    // and 5000 stays as the team. The team also stays 5000 when the caller wants the league alone
    // or the row lies past the available teams.
    const int league = row > 0 && row < g_tm.leagueCount ? g_tm.leagues[row] : 193;
    int team = 5000;
    const int teamRow = std::max(CUSTEDIT_getListSel(s, "TEAM"), 0);
    if (withTeam && teamRow < g_tm.availableCount && row > 0)
        team = g_tm.available[teamRow];
    FLAG_showLeagueFlags(0, s, oid("FLG1"), league, team);
}

// Every list shown again; the available list keeps its row.
void refill(FEScreen *s, int teamRow, int chosenRow)
{
    // The order matters: filtering reads the league's teams, the lists show the filtered result,
    // and the buttons and scroll bars use the new counts. The rows passed in are clamped against
    // those new counts.
    fillLeagueTeams(s);
    filterAvailable();
    fillTeamList(s, "TEAM", g_tm.available, g_tm.availableCount, teamRow);
    fillTeamList(s, "STEM", g_tm.chosen, g_tm.chosenCount, chosenRow);
    showCount(s);
    updateButtons(s);
    scrollCounts(s);
}

void removeChosen(FEScreen *s)
{
    const int row = std::max(CUSTEDIT_getListSel(s, "STEM"), 0);
    if (row >= g_tm.chosenCount)
        return;
    // Moves the teams behind the row and the closing -1 in one go: with 5 chosen and row 1
    // removed, 4 elements move, three teams and the -1.
    std::memmove(g_tm.chosen + row, g_tm.chosen + row + 1, sizeof(int32_t) * (size_t)(g_tm.chosenCount - row));
    g_tm.chosenCount--;
    g_tm.chosen[g_tm.chosenCount] = -1;
    // The row stays where it was, so the next team moves under it; when the last one goes, the new
    // last is shown. Removing row 4 of 5 leaves 4 teams and shows row 3.
    refill(s, std::max(CUSTEDIT_getListSel(s, "TEAM"), 0), std::min(row, std::max(g_tm.chosenCount - 1, 0)));
    if (FEObject *b = CUSTEDIT_find(s, "BBR4"))
        FE_setFocus(s, b);
}

void addSelected(FEScreen *s)
{
    if (full() || g_tm.availableCount == 0)
        return;
    const int row = std::clamp(CUSTEDIT_getListSel(s, "TEAM"), 0, g_tm.availableCount - 1);
    append(g_tm.available[row]);
    // availableCount is still the count from before the team was taken. With 5 available, taking
    // row 4 shows row 3 next, while taking row 2 keeps row 2, now the following team. The chosen
    // list shows the team just added at its end.
    refill(s, row >= g_tm.availableCount - 1 ? row - 1 : row, g_tm.chosenCount - 1);
}

// The cup kept in a free slot of the block (once; with all ten used it
// stays unstored, its group and entrants kept).
void keepSlot()
{
    if (g_tm.editMode)
        return;
    const uint8_t *w = FETM_getCustomCupSlot();
    const int key = bytes::getLE16(w + CUP_KEY);
    // Key 0 marks a free slot, so a cup without a key cannot be kept. The search by key makes a
    // second call do nothing, which matters when a failed save runs this again after the save
    // answer has already stored the cup.
    if (key == 0 || FESCR_cccreat_find(key) >= 0)
        return;
    const int slot = FESCR_cccreat_findFree();
    if (slot >= 0)
        std::memcpy(FESCR_cccreat_slot(slot), w, CUP_SLOT_BYTES);
}

bool leagueFormat() { return bytes::getLE16(FETM_getCustomCupSlot() + CUP_FORMAT) == CUP_FORMAT_LEAGUE; }

void madeBox(FEScreen *s)
{
    MSGBOX_open(s, leagueFormat() ? CCTEAM_TEXT_LEAGUE_MADE : CCTEAM_TEXT_CUP_MADE, 0, 0, CCTEAM_BOX_MADE);
}

void confirmBox(FEScreen *s)
{
    // An edited cup needs no save question, as backEnd stores its entrants when the screen is
    // left.
    if (g_tm.editMode)
        return;
    if (full())
        MSGBOX_open(s, 5628, 13, 0, CCTEAM_BOX_SAVE);
    else
        MSGBOX_open(s, CCTEAM_TEXT_FILL, 8, 0, CCTEAM_BOX_CONFIRM_FILL);
}

void backEnd()
{
    if (g_tm.editMode) {
        // The entrants must reach the group before the hub is shown, since g_tm is rebuilt from
        // the group at the next entry.
        FESCR_ccteam_storeEntrants();
        FE_gotoScreen(SCR_CUSTEHUB, 0);
    } else {
        // The group "cccreat" made for the cup goes again.
        DB_resetGroup((uint32_t)cupGroup());
        FE_gotoScreen(SCR_CCCREAT, 0);
    }
}

void back(FEScreen *s)
{
    // A new cup can be left at any count, and its picks are dropped. An edited cup leaves only
    // when full; otherwise the user is asked about a random fill and stays here.
    if (!g_tm.editMode) {
        backEnd();
    } else if (full()) {
        backEnd();
    } else {
        MSGBOX_open(s, CCTEAM_TEXT_FILL, 8, 0, CCTEAM_BOX_CONFIRM_FILL);
    }
}

void forward(FEScreen *s, bool fromButton)
{
    if (!full()) {
        // With an edited cup that is short of teams, only the on-screen button brings up the
        // question; the forward message does nothing.
        if (fromButton || !g_tm.editMode)
            MSGBOX_open(s, CCTEAM_TEXT_FILL, 8, 0, CCTEAM_BOX_CONFIRM_FILL);
        return;
    }
    if (!g_tm.editMode)
        MSGBOX_open(s, 5628, 13, 0, CCTEAM_BOX_SAVE);
}

// A random fill; 1 when the cup is full (short of teams the user is told).
bool randomFill(FEScreen *s)
{
    // The lists are refilled even when the draw falls short, because the teams it did find stay
    // chosen.
    const bool done = FESCR_ccteam_fillRandom(s) != 0;
    refill(s, 0, 0);
    return done;
}

void enter(FEScreen *s)
{
    const CustomSelection &sel = *CUSTEDIT_selection();
    g_tm.live = 1;
    g_tm.editMode = sel.hubMode && sel.hubKind == CUST_KIND_CUPS ? 1 : 0;
    if (FEObject *note = CUSTEDIT_find(s, "NOTE"))
        FEHELP_startTicker(s, note->id, TEXT_get(CCTEAM_TEXT_TICKER));
    GroupInfo g;
    const bool haveGroup = DB_getGroup(&g, (uint32_t)cupGroup()) != 0;
    if (haveGroup)
        CUSTEDIT_setText(s, "CPNM", g.name);
    // Set on every entry, so that going back to "cccreat" from here keeps the team count.
    FESCR_cccreat_setRestore(1);
    g_tm.chosenCount = 0;
    g_tm.chosen[0] = -1;
    // The clamp keeps the count within the chosen array whatever the slot holds.
    g_tm.required = std::clamp((int)bytes::getLE32(FETM_getCustomCupSlot() + CUP_B_TEAMS), 0, (int)CCTEAM_MAX);
    if (g_tm.editMode) {
        for (int i = 0; haveGroup && i < g.childCount && i < CCTEAM_MAX; i++)
            g_tm.chosen[g_tm.chosenCount++] = g.children[i];
        g_tm.chosen[g_tm.chosenCount] = -1;
        // An edited cup keeps its size: it starts full with the group's own teams, so one must be
        // removed before another can be added.
        g_tm.required = g_tm.chosenCount;
    }
    // Must come before the first refill, which checks the league row against leagueCount and finds
    // no teams while that is 0.
    g_tm.leagueCount =
        FESCR_custsqud_fillGroups(s, "LEAG", 1, 1, 1, cupGroup(), 0, g_tm.leagues, CCTEAM_LEAGUES);
    FLAG_init();
    refill(s, 0, 0);
    showFlag(s, true);
}

void activate(FEScreen *s, FEObject *o)
{
    if (is(o, "ARL1") || is(o, "ARR1") || is(o, "LEAG")) {
        // Another league starts its team list at the top, while the chosen list, which does not
        // depend on the league, keeps its row.
        refill(s, 0, std::max(CUSTEDIT_getListSel(s, "STEM"), 0));
        FEHELP_resetScrollPos(s, oid("SBR1"));
        showFlag(s, true);
    } else if (is(o, "BBR4")) {
        FEObject *l = CUSTEDIT_find(s, "STEM");
        // Moves the focus into the chosen list, where activating a row removes that team. With
        // nothing chosen the focus stays on the button.
        if (l && g_tm.chosenCount > 0) {
            FEOBJ_send(l, FEMSG_SELECT, 0, 0);
            FEOBJ_send(l, FELIST_MSG_SHOW, 0, 0);
            FE_setFocus(s, l);
        }
    } else if (is(o, "BBR6")) {
        if (!full())
            MSGBOX_open(s, CCTEAM_TEXT_FILL, 8, 0, CCTEAM_BOX_CONFIRM_FILL);
    } else if (is(o, "BBR7") || is(o, "TEAM")) {
        addSelected(s);
    } else if (is(o, "STEM")) {
        removeChosen(s);
    }
}

void answer(FEScreen *s, int box, int code)
{
    switch (box) {
    case CCTEAM_BOX_BACK_FILL:
        if (code == MSGBOX_YES) {
            randomFill(s);
            backEnd();
        }
        break;
    case CCTEAM_BOX_FILL:
        if (code == MSGBOX_YES)
            randomFill(s);
        break;
    case CCTEAM_BOX_CONFIRM_FILL:
        // The save question follows only a complete fill; after a short one the user sees just the
        // message that there are too few teams.
        if (code == MSGBOX_YES && randomFill(s))
            confirmBox(s);
        break;
    case CCTEAM_BOX_SAVE:
        if (code == 7) {
            // Code 7 saves now. The entrants go into the group first, so that the snapshot taken
            // below includes them.
            FESCR_ccteam_storeEntrants();
            // The cup takes its slot before the block is captured.
            keepSlot();
            CUSTEDIT_snapshotSections();
            // With save jobs queued, the closing box waits for the storage message in the screen
            // procedure; with none queued, it is opened here.
            if (!FESCR_ccteam_queueSaveJobs(s))
                madeBox(s);
        } else if (code == 8) {
            // Code 8 keeps the cup without writing the file: the profile is marked as unsaved, and
            // the database sections and the cup block are captured for a later save.
            FEIO_setProfileSaved(0);
            FESCR_ccteam_storeEntrants();
            FEIO_snapshotDbSection(512);
            FEIO_snapshotDbSection(256);
            keepSlot();
            FEIO_captureCustomCups();
            madeBox(s);
        }
        break;
    case CCTEAM_BOX_MADE: {
        const DbTable *t = DB_table(DBT_GROUP);
        // The number of custom groups that can still be made. The user is told at 10 left and from
        // 5 down to 1; 7 left, for example, goes straight to the main custom screen, as does 0.
        const int left = t ? t->customCapacity - t->changedCount : 0;
        if ((left >= 1 && left <= 5) || left == 10) {
            char16_t text[256];
            const WSTR_Arg arg = WSTR_num(left);
            WSTR_format(text, 256, TEXT_get(CCTEAM_TEXT_GROUPS_LEFT), &arg, 1);
            MSGBOX_openText(s, text, 0, 0, CCTEAM_BOX_GROUPS_LEFT, nullptr, 0);
        } else {
            FE_gotoScreen(SCR_CUSTMAIN, 0);
        }
        break;
    }
    case CCTEAM_BOX_GROUPS_LEFT:
        FE_gotoScreen(SCR_CUSTMAIN, 0);
        break;
    case CCTEAM_BOX_TOO_FEW:
        break;
    default:
        FESCR_answer(s, box, code);
        break;
    }
}

} // namespace

int FESCR_ccteam_fillRandomFrom(const uint16_t *leagues, int count)
{
    // Every distinct team the leagues offer that is not chosen yet, once.
    std::vector<int32_t> candidates;
    for (int i = 0; i < count; i++) {
        const int n = leagues[i] == 0 ? DB_listUserTeams() : DB_listGroupTeams(leagues[i]);
        const DbTable *list = DB_table(DBT_SORT_TEAM);
        for (int k = 0; k < n; k++) {
            const int32_t id = (int32_t)(DB_listAt(list, k) & 0xFFFF);
            // A team found in several leagues is listed once, so its chance in the draw is the
            // same as any other's.
            if (id != 1998 && !isChosen(id) && std::find(candidates.begin(), candidates.end(), id) == candidates.end())
                candidates.push_back(id);
        }
    }
    while (!full() && !candidates.empty()) {
        const size_t at = RNG_next() % candidates.size();
        append(candidates[at]);
        // Taking the drawn team out prevents repeats and ends the loop when the candidates run
        // out. With 3 places open and 5 candidates, the random value is taken modulo 5, then 4,
        // then 3.
        candidates.erase(candidates.begin() + (long)at);
    }
    return full() ? 1 : 0;
}

int FESCR_ccteam_fillRandom(FEScreen *s)
{
    std::vector<uint16_t> leagues;
    // Entries of 0xFFFF are not leagues and are skipped; a 0 is passed on and means the created
    // teams.
    for (int i = 0; i < g_tm.leagueCount; i++)
        if (g_tm.leagues[i] != 0xFFFF)
            leagues.push_back(g_tm.leagues[i]);
    if (FESCR_ccteam_fillRandomFrom(leagues.data(), (int)leagues.size()))
        return 1;
    MSGBOX_open(s, CCTEAM_TEXT_TOO_FEW, 0, 0, CCTEAM_BOX_TOO_FEW);
    return 0;
}

void FESCR_ccteam_storeEntrants()
{
    const uint32_t group = (uint32_t)cupGroup();
    GroupInfo g;
    if (!DB_getGroup(&g, group))
        return;
    // Runs over the copy in g, so the list being walked does not change while teams leave the
    // group. The chosen teams are then added in their order, and a repeated call gives the same
    // entrants. Without a valid group nothing is changed.
    for (int i = 0; i < g.childCount; i++)
        DB_removeTeamFromGroup(group, g.children[i]);
    for (int i = 0; i < g_tm.chosenCount && i < GROUP_MAX_CHILDREN; i++)
        DB_addTeamToGroup(group, (uint32_t)g_tm.chosen[i]);
}

int FESCR_ccteam_chosenCount() { return g_tm.chosenCount; }
// Points into the live state, so its contents change with the next pick or removal.
const int32_t *FESCR_ccteam_chosen() { return g_tm.chosen; }
int FESCR_ccteam_requiredCount() { return g_tm.required; }
int FESCR_ccteam_availableCount() { return g_tm.availableCount; }
const int32_t *FESCR_ccteam_available() { return g_tm.available; }

intptr_t FESCR_ccteam_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        enter(s);
        break;
    case FEMSG_LEAVE:
        FEHELP_stopTicker();
        g_tm.live = 0;
        FLAG_purge();
        break;
    case FEMSG_TICK:
        FEHELP_updateTicker();
        // The random fill depends on the time spent here.
        RNG_next();
        break;
    case FEMSG_ACTIVATE:
        activate(s, reinterpret_cast<FEObject *>(p1));
        return 1;
    case FEMSG_FOCUSED: {
        FEObject *o = reinterpret_cast<FEObject *>(p1);
        // With the focus on the league controls, the league is shown without a team.
        if (g_tm.live && (is(o, "ARL1") || is(o, "ARR1") || is(o, "LEAG")))
            showFlag(s, false);
        break;
    }
    case 1046:
    case 1047:
        if (is(reinterpret_cast<FEObject *>(p1), "TEAM"))
            showFlag(s, true);
        return 1;
    case FEMSG_CHANGED: {
        FEObject *o = reinterpret_cast<FEObject *>(p1);
        if (is(o, "SBR1"))
            FEHELP_syncListToScrollBar(s, o, oid("TEAM"));
        else if (is(o, "SBR2"))
            FEHELP_syncListToScrollBar(s, o, oid("STEM"));
        return 1;
    }
    case FEMSG_FORWARD:
        forward(s, false);
        return 1;
    case FEMSG_BACK:
        back(s);
        return 1;
    case FEMSG_COMMAND: {
        FEObject *o = reinterpret_cast<FEObject *>(p1);
        if (is(o, "FRWD"))
            forward(s, true);
        else if (is(o, "IBAC"))
            back(s);
        else if (is(o, "BBR4") || is(o, "BBR6") || is(o, "BBR7"))
            activate(s, o);
        else
            FESCR_command(s, o);
        return 1;
    }
    case FEMSG_ANSWER:
        answer(s, (int)p1, (int)p2);
        return 1;
    case FEMSG_STORAGEDONE:
        if (p2 != STORAGE_DONE_SAVED) {
            // Kept for this session, but not on disk: the box says so and
            // the screens go on as after the success box.
            FESCR_ccteam_storeEntrants();
            keepSlot();
            FEIO_captureCustomCups();
            MSGBOX_open(s, CCTEAM_TEXT_NOT_SAVED, 0, 0, CCTEAM_BOX_MADE);
            return 1;
        }
        madeBox(s);
        return 1;
    case FEMSG_KEYCODE:
        FE_handleNetKey(s, (int)p2);
        return 1;
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

void FESCR_ccteam_register() { FE_registerScreen(SCR_CCTEAM, FESCR_ccteam_proc, 3); }
