// "custehub", the customise hub: the existing players, teams or custom cups
// listed by group, team and player; the editors opened on the chosen one;
// resets and deletions (refused while a record is still in use, unless the
// user deletes anyway); the save question on leaving.
#include "frontend/screens/custmain.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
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
#include "frontend/msgbox.h"
#include "frontend/storage.h"
#include "frontend/screens/cccreat.h"
#include "frontend/screens/custedit.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"
#include "frontend/widgets/fehelp.h"
#include "frontend/widgets/felist.h"
#include "frontend/widgets/fesimple.h"

namespace {

bool is(const FEObject *o, const char *id) { return CUSTEDIT_isObject(o, id) != 0; }

CustomSelection &sel() { return *CUSTEDIT_selection(); }

// Null text becomes an empty row instead of being skipped, so list rows stay in step with the id
// arrays filled beside them.
void addRow(FEObject *l, const char16_t *text) { FEOBJ_send(l, FELIST_MSG_ADD, (intptr_t)(text ? text : u""), 0); }

// The list emptied; the row to select: the kept one while entering, else 0.
FEObject *startList(FEScreen *s, const char *id, int which, int *row)
{
    // The row is set even when the list object is missing. Only its lower bound is checked here,
    // because the row count is not known until finishList.
    FEObject *l = CUSTEDIT_find(s, id);
    if (l)
        FEOBJ_send(l, FELIST_MSG_EMPTY, 0, 0);
    *row = sel().restoreRows ? std::max<int>(sel().rows[which], 0) : 0;
    return l;
}

// The buttons a list's choice is needed for.
void enableButtons(FEScreen *s, int which, bool on)
{
    // List 0 governs BTN1, list 1 BTN1 and BTN2, list 2 all three. The fills run from group to
    // player, so the last one run has the final say on the buttons they share.
    static const char *const kButtons[3] = {"BTN1", "BTN2", "BTN3"};
    for (int b = 0; b <= which; b++)
        CUSTEDIT_enableObject(s, kButtons[b], on ? 1 : 0);
}

// Ends a fill: the selected row, or the empty row.
int finishList(FEScreen *s, FEObject *l, int which, int count, int row)
{
    // Returns -1 for an empty list, which the fillers turn into the id 0xFFFF. The visible "empty"
    // row has no entry in the id array, so it must not be used as an index.
    if (count == 0) {
        if (l)
            addRow(l, TEXT_get(CUSTEHUB_TEXT_EMPTY));
        if (l)
            FEOBJ_send(l, FELIST_MSG_SHOW, 0, 0);
        // Each fill overwrites this flag, so it describes the last list filled. That is the
        // deepest list the current hub kind uses, and command() tests it before opening an editor.
        sel().listEmpty = 1;
        enableButtons(s, which, false);
        return -1;
    }
    // A kept row can lie past the end when the list has become shorter: kept row 5 in a list of 3
    // gives row 2.
    row = std::clamp(row, 0, count - 1);
    if (l)
        FEOBJ_send(l, FELIST_MSG_SHOW, 0, row);
    sel().listEmpty = 0;
    enableButtons(s, which, true);
    return row;
}

// A missing list reports -1; it is read as row 0 so the result can be compared with a count and
// used as an index.
int listRow(FEScreen *s, const char *id) { return std::max(CUSTEDIT_getListSel(s, id), 0); }

// Edit state 2 marks a record the user created, which is deleted, not reset. The 0xFFFF test comes
// first so "none chosen" is never looked up.
bool isUserPlayer(uint32_t id)
{
    PlayerInfo p;
    return id != 0xFFFF && DB_getPlayer(&p, id) && p.editState == 2;
}

// Gives -1 for no team or a failed lookup, so callers can compare with 1 (can be reset) or 2
// (created by the user) without a separate check.
int teamState(uint32_t id)
{
    TeamInfo t;
    return id != 0xFFFF && DB_getTeam(&t, id, 0) ? t.editState : -1;
}

int playerState(uint32_t id)
{
    PlayerInfo p;
    return id != 0xFFFF && DB_getPlayer(&p, id) ? p.editState : -1;
}

// The ids of a query list, copied before anything is deleted.
std::vector<uint32_t> copyList(int table, bool players)
{
    // The caller must run the matching DB_list query just before, since the sort tables are shared
    // and hold only the latest result. Player entries are keys that need converting to ids; the
    // other tables carry the id in the low 16 bits. A missing table gives an empty vector.
    std::vector<uint32_t> temp;
    const DbTable *list = DB_table(table);
    for (int i = 0; list && i < list->count; i++)
        temp.push_back(players ? DB_keyPlayerId(DB_listAt(list, i)) : DB_listAt(list, i) & 0xFFFF);
    return temp;
}

// Compares two counts: 5 created players with 4 of them free means one is in a squad, so false.
// With no created players 0 equals 0 and the answer is true. Both queries rewrite the player sort
// table, so a caller that wants the list must query again.
bool allUserPlayersFree() { return DB_listFreePlayers() == DB_listUserPlayers(); }
bool noUserTeamGrouped() { return DB_listUngroupedUserTeams() == DB_listUserTeams(); }

// Works by absence: a team not found among the ungrouped user teams is taken to be in a group. The
// answer only means something for a created team, so deleteTeam checks for state 2 first.
bool teamInAGroup(uint32_t id)
{
    DB_listUngroupedUserTeams();
    for (uint32_t t : copyList(DBT_SORT_TEAM, false))
        if (t == id)
            return false;
    return true;
}

void deleteAllUserPlayers()
{
    DB_listUserPlayers();
    for (uint32_t id : copyList(DBT_SORT_PLAYER, true))
        DB_resetPlayer(id);
}

void deleteAllUserTeams()
{
    DB_listUserTeams();
    for (uint32_t id : copyList(DBT_SORT_TEAM, false))
        DB_resetTeam(id);
}

// The cup slots are cleared along with the groups, because fillGroups needs both a slot and a
// group record to list a cup.
void deleteAllUserGroups()
{
    DB_listUserGroups();
    for (uint32_t id : copyList(DBT_SORT_GROUP, false))
        DB_resetGroup(id);
    FESCR_cccreat_clearAll();
}

// Deletes the chosen player if it is a created one, otherwise every created player. Unless anyway
// is set, a player still in a squad only brings up the question; a yes there calls this again with
// anyway true. The screen is rebuilt only after a deletion, so a refusal leaves the selection
// intact for that second call.
void deletePlayer(FEScreen *s, bool anyway)
{
    const uint32_t id = (uint32_t)sel().playerId;
    if (id != 0xFFFF && isUserPlayer(id)) {
        if (!anyway && CUSTEDIT_isNotFreePlayer(id)) {
            MSGBOX_open(s, CUSTEHUB_TEXT_PLAYER_IN_SQUAD, 5, 0, CUSTEHUB_BOX_PLAYER_IN_SQUAD);
            return;
        }
        DB_resetPlayer(id);
    } else if (anyway || allUserPlayersFree()) {
        deleteAllUserPlayers();
    } else {
        MSGBOX_open(s, CUSTEHUB_TEXT_PLAYER_IN_SQUAD, 5, 0, CUSTEHUB_BOX_PLAYER_IN_SQUAD);
        return;
    }
    FESCR_custehub_setup(s);
}

// Follows the same pattern as deletePlayer, with group membership as the obstacle. The team
// selection is also cleared, so that it does not go on naming a deleted team.
void deleteTeam(FEScreen *s, bool anyway)
{
    const uint32_t id = (uint32_t)sel().teamId;
    if (id != 0xFFFF && teamState(id) == 2) {
        if (!anyway && teamInAGroup(id)) {
            MSGBOX_open(s, CUSTEHUB_TEXT_TEAM_IN_GROUP, 5, 0, CUSTEHUB_BOX_TEAM_IN_GROUP);
            return;
        }
        DB_resetTeam(id);
        CUSTEDIT_clearTeamSelection();
    } else if (anyway || noUserTeamGrouped()) {
        deleteAllUserTeams();
        CUSTEDIT_clearTeamSelection();
    } else {
        MSGBOX_open(s, CUSTEHUB_TEXT_TEAM_IN_GROUP, 5, 0, CUSTEHUB_BOX_TEAM_IN_GROUP);
        return;
    }
    FESCR_custehub_setup(s);
}

// The reset or delete question: kind 14 with the two labels; the first
// button only when offered.
void askDelete(FEScreen *s, int first, int second, int box, bool firstOffered)
{
    MSGBOX_open(s, CUSTEHUB_TEXT_RESET_OR_DELETE, 14, 0, box);
    MSGBOX_setLabel(4, first);
    MSGBOX_setLabel(5, second);
    MSGBOX_setButtonFlags(firstOffered ? 0x08 : 0);
}

// Called just before leaving for an editor. The next FEMSG_ENTER restores these rows, so the user
// returns to the same place in the lists.
void rememberRows(FEScreen *s)
{
    sel().rows[0] = (int16_t)listRow(s, "LEAG");
    sel().rows[1] = (int16_t)listRow(s, "TEAM");
    sel().rows[2] = (int16_t)listRow(s, "PLYR");
}

// The same button ids mean different things for each hub kind, so the kind is tested first.
// Objects not handled here go on to FESCR_command.
void command(FEScreen *s, FEObject *o)
{
    CustomSelection &c = sel();
    CustomEditState &st = *CUSTEDIT_state();
    if (c.hubKind == CUST_KIND_PLAYERS) {
        static const char *const kPages[3] = {SCR_EDITPLY1, SCR_EDITPLY2, SCR_EDITPLY3};
        for (int b = 0; b < 3; b++) {
            static const char *const kButtons[3] = {"BTN1", "BTN2", "BTN3"};
            if (!is(o, kButtons[b]))
                continue;
            // The room check comes last, so it runs only when a real player is chosen. When it
            // fails the hub stays open and nothing is remembered.
            if (c.listEmpty || c.playerId == 0xFFFF || !FESCR_custmain_checkRoom(s, CUST_KIND_PLAYERS))
                return;
            rememberRows(s);
            // Hands the choice to the editor page through the shared edit state, whose player id
            // was zeroed when the hub was entered.
            st.playerId = c.playerId;
            FE_gotoScreen(kPages[b], 0);
            return;
        }
        if (is(o, "DELT")) {
            const uint32_t id = (uint32_t)c.playerId;
            // Delete is asked for a created player, or when none is chosen but created ones exist.
            // Otherwise the question is about resetting, and the single-player button is offered
            // only for state 1; a player in state 0 leaves just the reset of all players.
            if (isUserPlayer(id) || (id == 0xFFFF && DB_listUserPlayers() > 0))
                askDelete(s, CUSTEHUB_TEXT_DELETE_PLAYER, CUSTEHUB_TEXT_DELETE_PLAYERS, CUSTEHUB_BOX_DELETE_PLAYER,
                          true);
            else
                askDelete(s, CUSTEHUB_TEXT_RESET_PLAYER, CUSTEHUB_TEXT_RESET_PLAYERS, CUSTEHUB_BOX_RESET_PLAYER,
                          playerState(id) == 1);
            return;
        }
    } else if (c.hubKind == CUST_KIND_TEAMS) {
        if (is(o, "BTN1") || is(o, "BTN2")) {
            if (c.listEmpty || c.teamId == 0xFFFF || !FESCR_custmain_checkRoom(s, CUST_KIND_TEAMS))
                return;
            rememberRows(s);
            st.teamId = c.teamId;
            // BTN2 leads to the squad builder and is enabled only for created teams, by fillTeams
            // and activate().
            FE_gotoScreen(is(o, "BTN1") ? SCR_EDITTEAM : SCR_CUSTSQUD, 0);
            return;
        }
        if (is(o, "DELT")) {
            const uint32_t id = (uint32_t)c.teamId;
            // Same choice as for players: state 2, or no team chosen while created ones exist,
            // asks about deletion; state 1 allows resetting the single team.
            if (teamState(id) == 2 || (id == 0xFFFF && DB_listUserTeams() > 0))
                askDelete(s, CUSTEHUB_TEXT_DELETE_TEAM, CUSTEHUB_TEXT_DELETE_TEAMS, CUSTEHUB_BOX_DELETE_TEAM, true);
            else
                askDelete(s, CUSTEHUB_TEXT_RESET_TEAM, CUSTEHUB_TEXT_RESET_TEAMS, CUSTEHUB_BOX_RESET_TEAM,
                          teamState(id) == 1);
            return;
        }
    } else {
        if (is(o, "BTN1")) {
            // Cups have no room check, and no id is copied into the edit state; the choice stays
            // in the selection's groupId.
            if (c.listEmpty || c.groupId == 0xFFFF)
                return;
            rememberRows(s);
            FE_gotoScreen(SCR_CCTEAM, 0);
            return;
        }
        if (is(o, "DELT")) {
            askDelete(s, CUSTEHUB_TEXT_DELETE_CUP, CUSTEHUB_TEXT_DELETE_CUPS, CUSTEHUB_BOX_DELETE_CUP, true);
            return;
        }
    }
    FESCR_command(s, o);
}

// Cases that break go on to rebuild the whole hub at the end. Cases that return do so because
// another box was opened, the screen is changing, the delete helper has already rebuilt the lists,
// or nothing was changed.
void answer(FEScreen *s, int box, int code)
{
    CustomSelection &c = sel();
    switch (box) {
    case CUSTEHUB_BOX_RESET_PLAYER:
    case CUSTEHUB_BOX_RESET_TEAM:
        if (code == 9)
            return;
        // The first two tests take the player box's codes 7 and 8, so the two after them concern
        // teams only.
        if (box == CUSTEHUB_BOX_RESET_PLAYER && code == 7)
            DB_resetPlayer((uint32_t)c.playerId);
        else if (box == CUSTEHUB_BOX_RESET_PLAYER && code == 8)
            DB_revertTable(DBT_PLAYER, DBT_PLAYER_RESET);
        else if (code == 7 && teamState((uint32_t)c.teamId) >= 1)
            DB_resetTeam((uint32_t)c.teamId);
        else if (code == 8)
            DB_revertTable(DBT_TEAM, DBT_TEAM_RESET);
        break;
    // The box id is the base plus the hub kind (0 to 2); the three are answered alike.
    case CUSTEHUB_BOX_SAVE_PLAYERS:
    case CUSTEHUB_BOX_SAVE_PLAYERS + 1:
    case CUSTEHUB_BOX_SAVE_PLAYERS + 2:
        if (code == 7) {
            // The snapshot must come before the jobs are queued, so the edits are in the settings
            // buffer when the save runs. If jobs were queued, FEMSG_STORAGEDONE moves on to the
            // menu later.
            CUSTEDIT_snapshotSections();
            // With nothing queued no outcome will come: the menu follows.
            if (!FESCR_ccteam_queueSaveJobs(s))
                FE_gotoScreen(SCR_CUSTMAIN, 0);
        } else if (code == 8) {
            // Leaving without a save still copies the edits into the settings buffer, but marks
            // the profile as not saved. Codes other than 7 and 8 keep the user in the hub.
            FEIO_setProfileSaved(0);
            CUSTEDIT_snapshotSections();
            FE_gotoScreen(SCR_CUSTMAIN, 0);
        }
        return;
    case CUSTEHUB_BOX_DELETE_PLAYER:
        if (code == 7) {
            deletePlayer(s, false);
        } else if (code == 8) {
            // Deleting all goes ahead at once only if no created player is in a squad; otherwise a
            // second question decides, and its yes deletes them regardless.
            if (allUserPlayersFree()) {
                deleteAllUserPlayers();
                break;
            }
            MSGBOX_open(s, CUSTEHUB_TEXT_PLAYERS_IN_SQUADS, 5, 0, CUSTEHUB_BOX_PLAYERS_IN_SQUADS);
        }
        return;
    case CUSTEHUB_BOX_DELETE_TEAM:
        if (code == 7) {
            deleteTeam(s, false);
        } else if (code == 8) {
            if (noUserTeamGrouped()) {
                deleteAllUserTeams();
                CUSTEDIT_clearTeamSelection();
                break;
            }
            MSGBOX_open(s, CUSTEHUB_TEXT_TEAMS_IN_GROUPS, 5, 0, CUSTEHUB_BOX_TEAMS_IN_GROUPS);
        }
        return;
    case CUSTEHUB_BOX_DELETE_CUP:
        // Code 7 deletes one cup only when a real group is chosen. With group 0 or 0xFFFF it falls
        // through to the branch that deletes all user groups, as code 8 does.
        if (code == 7 && c.groupId != 0xFFFF && c.groupId != 0) {
            FESCR_cccreat_release(c.groupId);
            DB_resetGroup((uint32_t)c.groupId);
        } else if (code == 7 || code == 8) {
            deleteAllUserGroups();
        }
        break;
    case CUSTEHUB_BOX_PLAYER_IN_SQUAD:
        // The id is read again from the selection, which still holds the player the question was
        // about.
        if (code == MSGBOX_YES)
            deletePlayer(s, true);
        return;
    case CUSTEHUB_BOX_PLAYERS_IN_SQUADS:
        if (code == MSGBOX_YES)
            deleteAllUserPlayers();
        break;
    case CUSTEHUB_BOX_TEAM_IN_GROUP:
        if (code == MSGBOX_YES)
            deleteTeam(s, true);
        return;
    case CUSTEHUB_BOX_TEAMS_IN_GROUPS:
        if (code == MSGBOX_YES) {
            deleteAllUserTeams();
            CUSTEDIT_clearTeamSelection();
        }
        break;
    default:
        FESCR_answer(s, box, code);
        return;
    }
    FESCR_custehub_setup(s);
}

// A choice flows downwards: a new group refills the teams and then the players, a new team refills
// the players. The arrows are handled like their list, because the row is read back from the list
// itself.
void activate(FEScreen *s, FEObject *o)
{
    CustomSelection &c = sel();
    if (is(o, "ARL1") || is(o, "ARR1") || is(o, "LEAG")) {
        const int row = listRow(s, "LEAG");
        // The "empty" row lies outside the count: with no groups, row 0 is not below 0, so the id
        // becomes 0xFFFF.
        c.groupId = row < c.groupCount ? c.groups[row] : 0xFFFF;
        if (c.hubKind == CUST_KIND_PLAYERS) {
            // The free-players row is always requested, but fillTeams adds it only when no
            // specific group is chosen. The teams must be filled before the players, who depend on
            // the new teamId.
            FESCR_custehub_fillTeams(s, 1);
            FESCR_custehub_fillPlayers(s);
        } else if (c.hubKind == CUST_KIND_TEAMS) {
            FESCR_custehub_fillTeams(s, 0);
        }
    } else if (is(o, "ARL2") || is(o, "ARR2") || is(o, "TEAM")) {
        const int row = listRow(s, "TEAM");
        c.teamId = row < c.teamCount ? c.teams[row] : 0xFFFF;
        if (c.hubKind == CUST_KIND_PLAYERS)
            FESCR_custehub_fillPlayers(s);
        else if (c.hubKind == CUST_KIND_TEAMS && !c.listEmpty)
            CUSTEDIT_enableObject(s, "BTN2", teamState((uint32_t)c.teamId) == 2 ? 1 : 0);
    } else if (is(o, "ARL3") || is(o, "ARR3") || is(o, "PLYR")) {
        const int row = listRow(s, "PLYR");
        c.playerId = row < c.playerCount ? c.players[row] : 0xFFFF;
    }
}

void setButton(FEScreen *s, const char *id, int text)
{
    if (FEObject *b = CUSTEDIT_find(s, id)) {
        FEOBJ_send(b, FEBUTTON_MSG_SETID, 0, text);
        FEOBJ_show(b);
    }
}

} // namespace

// After this the next entry starts at the top of all three lists.
void FESCR_custehub_clearMemory()
{
    CustomSelection &c = sel();
    c.rows[0] = c.rows[1] = c.rows[2] = 0;
}

// Order is the all-groups row, user groups, then built-in ones. The chosen id ends up in groupId,
// which fillTeams reads, so this must run first.
void FESCR_custehub_fillGroups(FEScreen *s, int allGroupsRow, int userGroups, int builtinGroups)
{
    CustomSelection &c = sel();
    int row;
    FEObject *l = startList(s, "LEAG", 0, &row);
    c.groupCount = 0;
    // Id and row are added together, so list row n is groups[n]. Past 40 entries the rest are
    // dropped: 1 + 20 user groups + 22 built-in makes 43, losing the last 3 built-in groups.
    auto add = [&](uint16_t id, const char16_t *name) {
        if (c.groupCount >= CUST_HUB_GROUPS)
            return;
        c.groups[c.groupCount++] = id;
        if (l)
            addRow(l, name);
    };
    if (allGroupsRow)
        add(0, TEXT_get(CUSTEHUB_TEXT_ALL_GROUPS));
    if (userGroups) {
        DB_listUserGroups();
        // Iterates over a copy, so the lookups inside the loop do not depend on the shared sort
        // table staying unchanged.
        for (uint32_t id : copyList(DBT_SORT_GROUP, false)) {
            GroupInfo g;
            // A custom cup is listed only with its slot.
            if (c.hubKind == CUST_KIND_CUPS && FESCR_cccreat_find((int)id) < 0)
                continue;
            if (DB_getGroup(&g, id))
                add((uint16_t)id, g.name);
        }
    }
    if (builtinGroups)
        for (uint16_t id : CUSTEDIT_builtinGroups) {
            GroupInfo g;
            if (DB_getGroup(&g, id))
                add(id, g.name);
        }
    // The array has one element more than the cap, so the end mark fits even with 40 groups.
    c.groups[c.groupCount] = 0;
    row = finishList(s, l, 0, c.groupCount, row);
    c.groupId = row < 0 ? 0xFFFF : c.groups[row];
}

// Lists the teams of the chosen group, or the user's own teams under the all-groups row, and
// leaves the chosen id in teamId for fillPlayers.
void FESCR_custehub_fillTeams(FEScreen *s, int freePlayersRow)
{
    CustomSelection &c = sel();
    int row;
    FEObject *l = startList(s, "TEAM", 1, &row);
    c.teamCount = 0;
    auto add = [&](uint16_t id, const char16_t *name) {
        if (c.teamCount >= CUST_HUB_TEAMS)
            return;
        c.teams[c.teamCount++] = id;
        if (l)
            addRow(l, name);
    };
    const bool allGroups = c.groupId == 0;
    if (!allGroups && c.groupId != 0xFFFF) {
        DB_listGroupTeams((uint32_t)c.groupId);
    } else {
        // This row carries the id 0xFFFF, the same value as "no team". fillPlayers therefore
        // recognises it by its position, and it has to be added first to be row 0.
        if (freePlayersRow)
            add(0xFFFF, TEXT_get(CUSTEHUB_TEXT_FREE_PLAYERS));
        DB_listUserTeams();
    }
    // With no group chosen (0xFFFF) no team rows are added.
    if (allGroups || c.groupId != 0xFFFF)
        for (uint32_t id : copyList(DBT_SORT_TEAM, false)) {
            TeamInfo t;
            // The short name is preferred, and the long one stands in when it is empty.
            if (DB_getTeam(&t, id, 0))
                add((uint16_t)id, t.shortName[0] ? t.shortName : t.name);
        }
    row = finishList(s, l, 1, c.teamCount, row);
    c.teamId = row < 0 ? 0xFFFF : c.teams[row];
    // Only a created team has a squad to build.
    if (c.hubKind == CUST_KIND_TEAMS && row >= 0)
        CUSTEDIT_enableObject(s, "BTN2", teamState((uint32_t)c.teamId) == 2 ? 1 : 0);
}

void FESCR_custehub_fillPlayers(FEScreen *s)
{
    CustomSelection &c = sel();
    int row;
    FEObject *l = startList(s, "PLYR", 2, &row);
    c.playerCount = 0;
    const int groupRow = listRow(s, "LEAG"), teamRow = listRow(s, "TEAM");
    // Row 0 in both lists means all groups plus the free-players row, the one case that lists free
    // players. Group row 3 with team row 0 is the first team of that group, so its squad is
    // listed. The rows are read from the screen, so both lists must already be filled and
    // positioned.
    if (groupRow != 0 || teamRow != 0)
        DB_listTeamPlayers((uint32_t)c.teamId);
    else
        DB_listFreePlayers();
    for (uint32_t id : copyList(DBT_SORT_PLAYER, true)) {
        PlayerInfo p;
        // Unreadable players are skipped before an id is stored, so rows and ids stay aligned.
        if (c.playerCount >= CUST_SQUAD || !DB_getPlayer(&p, id))
            continue;
        c.players[c.playerCount++] = (uint16_t)id;
        // A leading space is skipped for display only; the record is unchanged.
        if (l)
            addRow(l, p.fullName[0] == u' ' ? p.fullName + 1 : p.fullName);
    }
    row = finishList(s, l, 2, c.playerCount, row);
    c.playerId = row < 0 ? 0xFFFF : c.players[row];
}

// Runs on entering and again after deletions and resets. Apart from entering, restoreRows is 0, so
// the lists go back to their first rows.
void FESCR_custehub_setup(FEScreen *s)
{
    CustomSelection &c = sel();
    CustomEditState &st = *CUSTEDIT_state();
    c.newPlayer = c.newTeam = 0;
    switch (c.hubKind) {
    case CUST_KIND_PLAYERS:
        st.teamMode = 0;
        FESCR_custehub_fillGroups(s, 1, 1, 1);
        setButton(s, "BTN1", CUSTEHUB_TEXT_EDIT_DETAILS);
        setButton(s, "BTN2", CUSTEHUB_TEXT_EDIT_LOOKS);
        setButton(s, "BTN3", CUSTEHUB_TEXT_EDIT_SKILLS);
        // This fill and the next must follow fillGroups, since each uses the id the previous one
        // chose. The player fill comes last and so settles whether the three buttons are enabled.
        FESCR_custehub_fillTeams(s, c.groupId == 0 ? 1 : 0);
        FESCR_custehub_fillPlayers(s);
        break;
    case CUST_KIND_TEAMS:
        st.teamMode = 1;
        // The team hub has no player column, so its list, arrows, title and third button are
        // hidden.
        for (const char *id : {"PLYR", "ARL3", "ARR3", "TPLY", "BTN3", "BTA3"})
            CUSTEDIT_hideObject(s, id);
        setButton(s, "BTN1", CUSTEHUB_TEXT_EDIT_TEAM);
        setButton(s, "BTN2", CUSTEHUB_TEXT_SQUAD);
        FESCR_custehub_fillGroups(s, 1, 1, 1);
        FESCR_custehub_fillTeams(s, 0);
        break;
    default:
        for (const char *id :
             {"BTN3", "BTN2", "BTA3", "BTA2", "PLYR", "ARL3", "ARR3", "TPLY", "TEAM", "ARL2", "ARR2", "TTEA"})
            CUSTEDIT_hideObject(s, id);
        setButton(s, "BTN1", CUSTEHUB_TEXT_EDIT_CUP);
        // Cups use only the group list, with no all-groups row and no built-in groups, so row 0 is
        // the first user cup.
        FESCR_custehub_fillGroups(s, 0, 1, 0);
        break;
    }
    // Must come last: the steps above hide, show, enable and disable objects, and the navigation
    // table has to reflect the result.
    FE_buildNavTab(s);
}

intptr_t FESCR_custehub_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_ENTER: {
        CustomEditState &st = *CUSTEDIT_state();
        // Drops the preview description left by an earlier page, so the next editor does not start
        // from it.
        std::memset(&st.preview, 0, sizeof st.preview);
        st.playerTeam = 0;
        st.playerId = 0;
        // Tells the editor pages to return to the hub instead of asking the abandon question.
        sel().hubMode = 1;
        // Set only around this setup, so fills triggered later by a list change start at row 0.
        sel().restoreRows = 1;
        FESCR_custehub_setup(s);
        sel().restoreRows = 0;
        return 1;
    }
    case FEMSG_ACTIVATE:
        activate(s, reinterpret_cast<FEObject *>(p1));
        return 1;
    case FEMSG_COMMAND:
        command(s, reinterpret_cast<FEObject *>(p1));
        return 1;
    case FEMSG_BACK:
        // The kind is carried in the box id: teams (1) give the base plus 1. The clamp keeps the
        // id within the three cases answer() handles.
        MSGBOX_open(s, CUSTMAIN_TEXT_SAVE, 13, 0, CUSTEHUB_BOX_SAVE_PLAYERS + std::clamp(sel().hubKind, 0, 2));
        return 1;
    case FEMSG_ANSWER:
        answer(s, (int)p1, (int)p2);
        return 1;
    case FEMSG_STORAGEDONE:
        // For any outcome other than a completed save, the edit sections are copied into the
        // settings buffer again. The menu follows either way.
        if (p2 != STORAGE_DONE_SAVED)
            CUSTEDIT_snapshotSections();
        FE_gotoScreen(SCR_CUSTMAIN, 0);
        return 1;
    case FEMSG_FOCUSED:
        return 1;
    case FEMSG_KEYCODE:
        FE_handleNetKey(s, (int)p2);
        return 1;
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

void FESCR_custehub_register() { FE_registerScreen(SCR_CUSTEHUB, FESCR_custehub_proc, 3); }
