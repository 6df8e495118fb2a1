// "tmtrbuy", the buying page of team management, and what it shares with
// the selling page: the player panel, the clubs' funds, the warning as the
// transfer table fills up and the boxes of a refused transfer. A player of
// another club, or a free agent, is bought for the managed team; every
// purchase is written at once and the table is committed on leaving.
#include "frontend/screens/tm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "cmn/mem.h"
#include "cmn/wstr.h"
#include "data/db.h"
#include "data/dbplayer.h"
#include "data/dbstats.h"
#include "data/dbteam.h"
#include "data/feio.h"
#include "data/text.h"
#include "frontend/feres.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/fenav.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/msgbox.h"
#include "frontend/storage.h"
#include "frontend/screens/custedit.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/playlist.h"
#include "frontend/screens/scrnames.h"
#include "frontend/screens/tmlist.h"
#include "frontend/widgets/fehelp.h"
#include "frontend/widgets/felist.h"
#include "frontend/widgets/fewidgets.h"
#include "shell/options.h"
#include "tournament/fetm.h"
#include "tournament/tmplace.h"

// ---------------------------------------------------------------------------
// Shared by both transfer pages

namespace {

// The warning comes at exactly 100 and 50 places left, and at every count from 40 down to 1.
constexpr int WARN_EXACT_A = 100, WARN_EXACT_B = 50, WARN_FROM = 40;
constexpr int ATTRS = 8;

// One line of the player panel: the objects for its label and value, then a text and a skill index
// for outfield players and another pair for keepers.
struct AttrRow {
    const char *label, *value;
    int outfieldText, outfieldSkill, keeperText, keeperSkill;
};
// Only ATR7, ATR8 and ATR9 differ for keepers. ATR7, for instance, shows skill 8 under text 7156
// for an outfield player and skill 10 under text 7160 for a keeper.
const AttrRow kAttrRows[ATTRS] = {
    {"ATR2", "RAT2", 7151, 1, 7151, 1},  {"ATR3", "RAT3", 7153, 0, 7153, 0},  {"ATR5", "RAT5", 7154, 2, 7154, 2},
    {"ATR6", "RAT6", 7155, 3, 7155, 3},  {"ATR7", "RAT7", 7156, 8, 7160, 10}, {"ATR4", "RAT4", 7158, 5, 7158, 5},
    {"ATR8", "RAT8", 7152, 7, 7161, 11}, {"ATR9", "RAT9", 7157, 4, 7159, 9},
};
// The two sets differ in their last three columns only.
const int kHeadings[2][ATTRS] = {
    {6065, 6003, 5949, 5951, 5957, 5953, 5955, 5960},
    {6065, 6003, 5949, 5951, 5957, 7006, 7007, 7008},
};

void setNumber(FEScreen *s, const char *id, int n)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", n);
    CUSTEDIT_setText(s, id, FEUTIL_tempWide(text));
}

// The lists of mode 0 and mode 1 without the free agents.
int leagueHasTeam(uint32_t league, uint32_t team)
{
    // Neither zero nor the free agents' row counts as holding a club, so a search never settles on
    // them.
    if (!league || league == TMLIST_FREE_AGENTS)
        return 0;
    if (league == TMLIST_USER_TEAMS) {
        // The count returned here bounds the rows read from the sort table below, so this call has
        // to come first.
        const int n = DB_listUserTeams();
        for (int i = 0; i < n; i++)
            if (DB_listAt(DB_table(DBT_SORT_TEAM), i) == team)
                return 1;
        return 0;
    }
    return FEHELP_groupHasTeam((int)team, (int)league);
}

} // namespace

// The smaller of the table's capacity and TRANSFER_MAX_PENDING, less the records already present.
// A missing table or one without records storage gives 0.
int FESCR_tm_transfersLeft()
{
    const DbTable *t = DB_table(DBT_TRANSFER);
    if (!t || !t->records)
        return 0;
    // The check refuses at the user file's room as well as the table's.
    const int room = std::min<int>(t->capacity, TRANSFER_MAX_PENDING);
    // A count above the room gives 0 and not a negative number.
    return std::max(room - t->count, 0);
}

// With 45 places left the answer is 0, with 40 it is 1. No places left also gives 0, as the range
// starts at 1.
int FESCR_tm_transferWarn()
{
    const int left = FESCR_tm_transfersLeft();
    return left == WARN_EXACT_A || left == WARN_EXACT_B || (left >= 1 && left <= WARN_FROM) ? 1 : 0;
}

void FESCR_tm_showTransfersLeft(FEScreen *s)
{
    char16_t text[256];
    const WSTR_Arg arg = WSTR_num(FESCR_tm_transfersLeft());
    WSTR_format(text, 256, TEXT_get(TM_TEXT_TRANSFERS_LEFT), &arg, 1);
    MSGBOX_openText(s, text, 0, 0, TM_BOX_TRANSFER, nullptr, 0);
}

// Answers without a box of their own show the number of transfers left. Callers must have ruled
// out TRANSFER_OK, which would end in that default too.
void FESCR_tm_transferRefused(FEScreen *s, int answer)
{
    switch (answer) {
    case TRANSFER_SELLER_SHORT: MSGBOX_open(s, TM_TEXT_SELLER_SHORT, 0, 0, TM_BOX_TRANSFER); break;
    case TRANSFER_BUYER_FULL: MSGBOX_open(s, TM_TEXT_BUYER_FULL, 0, 0, TM_BOX_TRANSFER); break;
    case TRANSFER_NO_MONEY: MSGBOX_open(s, TM_TEXT_NO_MONEY, 0, 0, TM_BOX_TRANSFER); break;
    default: FESCR_tm_showTransfersLeft(s); break;
    }
}

// Both pages use this with their own list. The club name comes from the list's current selection,
// so the list has to be refreshed before the panel is.
void FESCR_tm_showPlayer(FEScreen *s, TmList *list)
{
    const PlayListEntry *e = TMLIST_getSelectedPlayer(list);
    if (!e) {
        // With no player selected, each field is blanked, or the previous player's details would
        // stay on the page.
        for (const char *id : {"NAM1", "TEA2", "RAT1", "VAL2", "POS2"})
            CUSTEDIT_setText(s, id, u"");
        for (const AttrRow &r : kAttrRows) {
            CUSTEDIT_setText(s, r.label, u"");
            CUSTEDIT_setText(s, r.value, u"");
        }
        return;
    }
    const PlayerInfo &p = e->player;
    CUSTEDIT_setText(s, "NAM1", p.fullName);
    uint32_t club = 0;
    TMLIST_getSelection(list, nullptr, &club);
    TeamInfo team;
    // The order of the tests keeps the free agents' marker and zero away from the team lookup. A
    // club that cannot be found is shown as free agents as well.
    if (club == TMLIST_FREE_AGENTS || !club || !DB_getTeam(&team, club, 0))
        CUSTEDIT_setTextId(s, "TEA2", TMLIST_TEXT_FREE_AGENTS);
    else
        CUSTEDIT_setText(s, "TEA2", team.name);
    const int rating = FESCR_tm_playerRating(p.id);
    setNumber(s, "RAT1", rating);
    // This value is worked out from the rating and the position group, while the list rows made by
    // FESCR_tm_transferRow print player.value.
    FESCR_showMoney(s, (uint32_t)CUSTEDIT_valueFromRating(rating, CUSTEDIT_positionGroup(p.attrF)),
                    FEUTIL_strToId("VAL2"));
    CUSTEDIT_setTextId(s, "POS2", FESCR_tm_positionText(p.attrF));
    // Position 0 is the goalkeeper and selects the keeper's texts and skills in each row.
    const bool keeper = p.attrF == 0;
    for (const AttrRow &r : kAttrRows) {
        CUSTEDIT_setTextId(s, r.label, keeper ? r.keeperText : r.outfieldText);
        // Skills are stored from 0 and shown from 1, so a stored 0 reads as 1.
        setNumber(s, r.value, p.skills[keeper ? r.keeperSkill : r.outfieldSkill] + 1);
    }
}

void FESCR_tm_showFunds(FEScreen *s, const char *id, uint32_t club)
{
    TeamInfo info;
    const bool found = club && club != TMLIST_FREE_AGENTS && DB_getTeam(&info, club, 0);
    // Money is kept in thousands: 250 is shown as 250000. Zero, the free agents and an unknown
    // club all show 0.
    FESCR_showMoney(s, found ? info.money * 1000u : 0u, FEUTIL_strToId(id));
}

// Only the move is sent. Callers that need the new league's clubs or the new club's players must
// refresh the TmList themselves.
void FESCR_tm_scrollList(FEScreen *s, const char *id, int back)
{
    // The lists here are one column: their next row is the one below.
    if (FEObject *o = CUSTEDIT_find(s, id))
        FEOBJ_send(o, back ? FELIST_MSG_MOVEUP : FELIST_MSG_MOVEDOWN, 0, 0);
}

// Joins the eight headings into one row with semicolons between columns. Set 0 picks the first
// group of headings, any other value the second.
void FESCR_tm_fillAttrHeadings(FEScreen *s, int set)
{
    FEObject *o = CUSTEDIT_find(s, "ATRI");
    if (!o)
        return;
    // The list holds this one row only, so the old row goes before the new one is added.
    FEOBJ_send(o, FELIST_MSG_EMPTY, 0, 0);
    char16_t row[256];
    int at = 0;
    for (int i = 0; i < ATTRS; i++) {
        const char16_t *t = TEXT_get(kHeadings[set ? 1 : 0][i]);
        for (int k = 0; t && t[k] && at < 254; k++)
            row[at++] = t[k];
        // No separator follows the last heading: eight columns take seven semicolons.
        if (i + 1 < ATTRS)
            row[at++] = u';';
    }
    row[at] = 0;
    FEOBJ_send(o, FELIST_MSG_ADD, (intptr_t)row, 0);
    FEOBJ_send(o, FELIST_MSG_SELECT, 0, 0);
}

// Row formatter that both pages give to TMLIST_attachPlayers. It writes name, position and value,
// separated by semicolons, and returns 0 without touching the buffer when an argument is unusable.
int FESCR_tm_transferRow(const PlayListEntry *e, char16_t *out, int n)
{
    if (!e || !out || n <= 0)
        return 0;
    char tail[24];
    // The value is converted for the current language. The separator is part of this text, so the
    // last column needs no extra put.
    std::snprintf(tail, sizeof tail, ";%d", (int)TEXT_convertMoney((int32_t)e->player.value, TEXT_getLanguage()));
    int at = 0;
    auto put = [&](const char16_t *t) {
        // One place is kept for the terminator, so long text is cut: a buffer of 10 takes 9
        // characters. Each call carries on at the shared position and ends the string again.
        for (int i = 0; t && t[i] && at < n - 1; i++)
            out[at++] = t[i];
        out[at] = 0;
    };
    out[0] = 0;
    put(e->player.fullName);
    put(u";");
    put(TEXT_get(FESCR_tm_positionText(e->player.attrF)));
    put(FEUTIL_tempWide(tail));
    return 1;
}

// Keeps the league passed in when it holds the team, otherwise takes the first league of this mode
// that does. If none does, the passed league comes back unchanged, so the result is no proof of
// membership.
uint32_t FESCR_tm_leagueOfTeam(uint32_t team, uint32_t league, int mode)
{
    if (leagueHasTeam(league, team))
        return league;
    uint32_t ids[TMLIST_LEAGUES];
    const int n = TMLIST_leagueIds(mode, nullptr, ids, TMLIST_LEAGUES);
    for (int i = 0; i < n; i++)
        if (leagueHasTeam(ids[i], team))
            return ids[i];
    return league;
}

// ---------------------------------------------------------------------------
// The buy screen

namespace {

struct BuyState {
    // Owned by the page: made in enter and released in freeState.
    TmList *list = nullptr;
    int entryCount = 0; // "transfer" records on entry
    // TM_BUY_NONE on entry, TM_BUY_BOUGHT after a purchase and TM_BUY_SAVED after a completed
    // save.
    int purchase = TM_BUY_NONE;
    int selectedRow = -1;
    int unsaved = 0;
    uint32_t *undo = nullptr; // "TRANFUNDO": players whose statistics go on leaving
    int undoCount = 0;
    // Zero when the allocation failed, which makes the purchase code skip its notes.
    int undoCapacity = 0;
};
BuyState g;

bool is(const FEObject *o, const char *id) { return CUSTEDIT_isObject(o, id) != 0; }

int gameMode() { return OPTIONS_getGameMode(OPTIONS_getCurrent()); }

// The game modes whose competition the lists and the undo list follow.
bool competitionMode(int mode) { return (mode >= 7 && mode <= 11) || mode == 35 || mode == 36; }

// Separate from competitionMode: this decides how a purchase is flagged as unsaved, while
// competitionMode decides whether the lists get the cup.
bool inCompetition() { return FEIO_isCompetitionActive() != 0; }

uint32_t managedTeam() { return (uint32_t)FESCR_tm_context()->teamId; }

uint32_t selectedClub(TmList *l)
{
    uint32_t club = 0;
    TMLIST_getSelection(l, nullptr, &club);
    return club;
}

uint32_t selectedLeague(TmList *l)
{
    uint32_t league = 0;
    TMLIST_getSelection(l, &league, nullptr);
    return league;
}

// The managed team cannot sell to itself, so the list moves one further in the direction the user
// was going. With a single club there is nowhere to go and the selection stays.
void stepOffManagedTeam(FEScreen *s, TmList *l, int back)
{
    if (l && l->clubCount > 1 && selectedClub(l) == managedTeam()) {
        FESCR_tm_scrollList(s, "BTEM", back);
        TMLIST_refreshPlayers(l);
    }
}

// The free agents' row with nobody in it: the next league.
bool stepOffEmptyFreeAgents(FEScreen *s, TmList *l, int back)
{
    // Returns true only when the league list was moved. The caller then has to call
    // TMLIST_refreshTeams, as the clubs still belong to the old row.
    if (!l || selectedLeague(l) != TMLIST_FREE_AGENTS || TMLIST_getPlayerCount(l) > 0)
        return false;
    FESCR_tm_scrollList(s, "BLEG", back);
    return true;
}

// Called by the list when its club changes. A null club becomes 0, which shows no funds.
void showClubFunds(TmList *, FEScreen *s, const TeamInfo *club)
{
    FESCR_tm_showFunds(s, "SAL2", club ? club->id : 0);
}

// Runs both on entry and on leaving, so it may run twice in a row. Clearing the pointers and
// counts keeps the second run from releasing the undo list again.
void freeState()
{
    TMLIST_free(g.list);
    g.list = nullptr;
    if (g.undo)
        MEM_free(g.undo);
    g.undo = nullptr;
    g.undoCount = g.undoCapacity = 0;
}

void enter(FEScreen *s)
{
    freeState();
    const uint32_t team = managedTeam();
    TeamInfo info;
    // Without a valid managed team the page goes straight back to the main page. freeState has
    // already run, so g.list is null in that case.
    if (!team || !DB_getTeam(&info, team, 0)) {
        FESCR_tm_setOwnExit();
        FESCR_goto(SCR_TMMAIN);
        return;
    }
    if (FEObject *o = CUSTEDIT_find(s, "TTEM"))
        CUSTEDIT_setText(s, "TTEM", FEHELP_fitText(o, info.name));
    CUSTEDIT_setTextId(s, "ATTR", TM_TEXT_ATTRIBUTES);
    CUSTEDIT_hideObject(s, "RSET");

    const int mode = gameMode();
    ZDTM_CUP *cup = competitionMode(mode) ? FETM_getContext() : nullptr;
    // The context's league may not hold the managed team, so it is corrected before the list is
    // opened on that team.
    const uint32_t league = FESCR_tm_leagueOfTeam(team, (uint32_t)FESCR_tm_context()->leagueId, TMLIST_MARKET);
    g.list = TMLIST_create(s, "BLEG", "BTEM", "FLG2", league, team, TMLIST_MARKET, cup, 0, -1.0f);
    TMLIST_setClubCallback(g.list, s, showClubFunds);
    TMLIST_attachPlayers(s, g.list, "PLYR", FESCR_tm_transferRow, nullptr, nullptr, 0, PLAYLIST_LINEUP);
    // The list is opened on the managed team itself, from which nothing can be bought, so it moves
    // on one club. The refresh below comes after this move, and the player panel after the
    // refresh.
    if (g.list && selectedClub(g.list) == team)
        FESCR_tm_scrollList(s, "BTEM", 0);

    FESCR_tm_showFunds(s, "SAL1", team);
    TMLIST_refreshTeams(g.list);
    FESCR_tm_showPlayer(s, g.list);
    FESCR_tm_fillAttrHeadings(s, 1);

    const DbTable *tr = DB_table(DBT_TRANSFER);
    // leave compares the table's count with this one to learn whether anything was bought during
    // this visit.
    g.entryCount = tr->count;
    g.selectedRow = -1;
    FESCR_tm_context()->ownExit = 0;
    FESCR_tm_setHelpName(TM_TRANSFER_HELP);
    // One slot for each record the table can hold, and at least one so that the allocation is
    // never of zero size.
    g.undoCapacity = std::max(tr->capacity, 1);
    g.undo = static_cast<uint32_t *>(MEM_alloc("TRANFUNDO", (int)(sizeof(uint32_t) * (size_t)g.undoCapacity), 0));
    // Without the memory the page still works; purchases are then not noted for the removal of
    // statistics.
    if (!g.undo)
        g.undoCapacity = 0;
    g.undoCount = 0;
    g.unsaved = 0;
    CUSTEDIT_enableObject(s, "SAVE", 0);

    // Records pending from an earlier visit are enough to enable this button, while SAVE waits for
    // a purchase made now.
    CUSTEDIT_enableObject(s, "RALL", tr->count > 0);
    CUSTEDIT_hideObject(s, "RSET");
    for (const char *id : {"TPLY", "BPLY", "TATR", "BATR"})
        if (FEObject *o = CUSTEDIT_find(s, id))
            FEOBJ_send(o, FELIST_MSG_ALWAYSON, 0, 0);
    g.purchase = TM_BUY_NONE;
    // In mode 0 transfers are free, as FESCR_tmtrbuy_buy also decides, so the money fields are
    // hidden.
    if (mode == 0)
        for (const char *id : {"SAL1", "SAL2", "BNK1", "BNK2"})
            CUSTEDIT_hideObject(s, id);
}

// Leaving by a button or the back key: the statistics of the players
// bought into or out of the competition go, and the table is committed,
// when anything was bought.
void leave(FEScreen *, const char *target)
{
    DbTable *tr = DB_table(DBT_TRANSFER);
    // With an unchanged count both the deletions and the commit are skipped. The undo list must be
    // used here, before the change of screen, because FEMSG_LEAVE releases it.
    if (tr->count != g.entryCount) {
        for (int i = 0; i < g.undoCount; i++)
            DB_deletePlayerStats(DB_makeStatsKey(managedTeam(), g.undo[i]));
        DB_commitTable(tr);
    }
    FESCR_tm_setOwnExit();
    FE_gotoScreen(target, 0);
}

// The proc takes up the result in FEMSG_STORAGEDONE, and only there is the SAVE button switched
// off again.
void savePressed(FEScreen *s)
{
    STORAGE_addJob(s, STORAGE_STAMP, nullptr, 1);
    STORAGE_addJob(s, STORAGE_DB_FIRST, nullptr, 1);
}

// "TPLY"/"TATR" and "BPLY"/"BATR" are pairs kept on the same row.
void pairTables(FEScreen *s, FEObject *o)
{
    static const char *const kPairs[2][2] = {{"TPLY", "TATR"}, {"BPLY", "BATR"}};
    for (const auto &pair : kPairs)
        for (int k = 0; k < 2; k++) {
            if (!is(o, pair[k]))
                continue;
            // a is the list that was touched and b its partner, found at 1 - k: for TATR, k is 1
            // and the partner is TPLY.
            FEObject *a = CUSTEDIT_find(s, pair[k]), *b = CUSTEDIT_find(s, pair[1 - k]);
            // ALWAYSOFF is sent to both lists before the selection is copied, and ALWAYSON
            // afterwards restores the state that enter gave them.
            for (FEObject *x : {a, b})
                if (x)
                    FEOBJ_send(x, FELIST_MSG_ALWAYSOFF, 0, 0);
            if (a && b)
                FEOBJ_send(b, FELIST_MSG_SELECT, 0, FEOBJ_send(a, FELIST_MSG_GETSEL, 0, 0));
            for (FEObject *x : {a, b})
                if (x)
                    FEOBJ_send(x, FELIST_MSG_ALWAYSON, 0, 0);
            return;
        }
}

// The order of the branches matters. PLYR buys only with a select key and otherwise falls to the
// second branch, which just shows the player; BATR is taken by the buying branch and so never
// reaches pairTables.
void activate(FEScreen *s, FEObject *o, uint32_t key)
{
    TmList *l = g.list;
    const bool selectKey = key == FE_KEY_BUTTON1 || key == FE_KEY_SELECT;
    if ((is(o, "PLYR") && selectKey) || is(o, "SEL2") || is(o, "TBT1") || is(o, "BATR")) {
        int row = TMLIST_getPlayerRow(l);
        // BATR has eight cells to a player, so the cell number is divided: cell 17 belongs to row
        // 2.
        if (is(o, "BATR"))
            row = CUSTEDIT_getListSel(s, "BATR") / 8;
        if (row >= 0)
            FESCR_tmtrbuy_buy(s, row, l);
        g.selectedRow = -1;
    } else if (is(o, "PLYR") || is(o, "AR09") || is(o, "AR10")) {
        FESCR_tm_showPlayer(s, l);
    } else if (is(o, "AR07") || is(o, "AR08")) {
        const int row = CUSTEDIT_getListSel(s, "ATRI");
        const bool next = is(o, "AR07");
        // Going forward, the lists scroll only when the selected column starts a group of eight;
        // going back, only when it ends one. Column 8 passes for AR07 but 9 does not, and column 7
        // passes for AR08 but 6 does not.
        if (row >= 0 && (next ? row % 8 == 0 : row % 8 == 7))
            for (const char *id : {"ATRI", "TATR", "BATR"})
                FESCR_tm_scrollList(s, id, !next);
    } else if (is(o, "AR11") || is(o, "AR12") || is(o, "BLEG")) {
        // Keeps the user's direction, so that skipping a row carries on the same way and does not
        // return to the row just left.
        const int back = is(o, "AR12") || (is(o, "BLEG") && key == FE_KEY_LEFT);
        // The clubs of the league now shown, then past an empty free-agent
        // row and off the managed team.
        TMLIST_refreshTeams(l);
        if (stepOffEmptyFreeAgents(s, l, back))
            TMLIST_refreshTeams(l);
        stepOffManagedTeam(s, l, back);
        FESCR_tm_showPlayer(s, l);
    } else if (is(o, "AR13") || is(o, "AR14") || is(o, "BTEM")) {
        const int back = is(o, "AR14") || (is(o, "BTEM") && key == FE_KEY_LEFT);
        // Moves off the managed team first, so the players and the panel below belong to the club
        // finally shown.
        stepOffManagedTeam(s, l, back);
        TMLIST_refreshPlayers(l);
        FESCR_tm_showPlayer(s, l);
    } else if (is(o, "TPLY") || is(o, "TATR") || is(o, "BPLY")) {
        pairTables(s, o);
    }
}

void focused(FEScreen *s, FEObject *o)
{
    // Focus on an object from ids picks the bar in the same entry. PLYR is repeated because the
    // loop tests all three slots.
    static const struct {
        const char *ids[3];
        const char *bar;
    } kBars[] = {
        {{"AR01", "AR02", "TLEG"}, "BAR1"}, {{"AR03", "AR04", "TTEM"}, "BAR2"}, {{"AR07", "AR08", "ATTR"}, "BAR3"},
        {{"AR11", "AR12", "BLEG"}, "BAR4"}, {{"AR13", "AR14", "BTEM"}, "BAR5"}, {{"PLYR", "PLYR", "PLYR"}, "BAR6"},
    };
    for (const auto &b : kBars)
        for (const char *id : b.ids)
            if (is(o, id)) {
                if (FEObject *bar = CUSTEDIT_find(s, b.bar))
                    FEOBJ_send(bar, FEPIC_MSG_BYID, 0, 0);
                return;
            }
}

} // namespace

// Returns 1 only when the transfer was recorded. A refused check or a failed record opens a box;
// the other failures, such as the player's own club or an empty row, return 0 silently.
int FESCR_tmtrbuy_buy(FEScreen *s, int row, TmList *l)
{
    const uint32_t team = managedTeam();
    uint32_t club = selectedClub(l);
    if (!l || !team || club == team)
        return 0;
    const bool freeAgent = club == TMLIST_FREE_AGENTS;
    if (freeAgent) {
        // The transfer calls take 0 as the club of a free agent, so the list's marker is replaced.
        // The flag remembers the case for the refresh below.
        club = 0;
    } else {
        // A national team takes part in no transfer.
        TeamInfo seller, buyer;
        if (!DB_getTeam(&seller, club, 0) || !DB_getTeam(&buyer, team, 0) ||
            !seller.attr[TEAMATTR_USER_MANAGED] || !buyer.attr[TEAMATTR_USER_MANAGED])
            return 0;
    }
    const PlayListEntry *e = TMLIST_getPlayerRecord(l, row);
    if (!e)
        return 0;
    // Only the id is used from here on, so nothing depends on the list's record once the players
    // are refreshed.
    const uint32_t player = e->player.id;
    const int mode = gameMode();
    const int free = mode == 0 ? 1 : 0;
    // Asked first because its answer tells the user why a transfer is refused; DB_addTransfer only
    // reports success or failure.
    const int answer = DB_checkTransfer(player, club, team, free);
    if (answer != TRANSFER_OK) {
        FESCR_tm_transferRefused(s, answer);
        return 0;
    }
    // Outside mode 0 the player is noted when either club is not an indexed team, and leave then
    // deletes his statistics under the managed team's key. A full list does not stop the purchase.
    if (mode != 0 && (!TM_isIndexedTeam((uint16_t)club) || !TM_isIndexedTeam((uint16_t)team)) &&
        g.undoCount < g.undoCapacity)
        g.undo[g.undoCount++] = player;
    if (!DB_addTransfer(player, club, team, free)) {
        FESCR_tm_showTransfersLeft(s);
        return 0;
    }
    FESCR_tm_showFunds(s, "SAL1", team);
    TMLIST_refreshPlayers(l);
    // The last free agent has gone, so the league list moves on. The clubs must be refreshed
    // before the managed team can be recognised and stepped over.
    if (freeAgent && TMLIST_getPlayerCount(l) == 0) {
        FESCR_tm_scrollList(s, "BLEG", 0);
        TMLIST_refreshTeams(l);
        stepOffManagedTeam(s, l, 0);
    }
    FESCR_tm_showPlayer(s, l);
    CUSTEDIT_enableObject(s, "RALL", 1);
    g.unsaved = 1;
    // In a competition the purchase counts as unsaved game progress; elsewhere the page's own SAVE
    // button becomes available.
    if (inCompetition())
        FEIO_setGameSaved(0);
    else
        CUSTEDIT_enableObject(s, "SAVE", 1);
    // Asked after the record was added, so the number shown already includes this purchase.
    if (FESCR_tm_transferWarn())
        FESCR_tm_showTransfersLeft(s);
    FESCR_tm_setChanged(1);
    g.purchase = TM_BUY_BOUGHT;
    return 1;
}

TmList *FESCR_tmtrbuy_list() { return g.list; }
int FESCR_tmtrbuy_state() { return g.purchase; }
int FESCR_tmtrbuy_undoCount() { return g.undoCount; }
// Valid only until the page is left or entered again, when freeState releases the memory. It may
// be null, so read no more than FESCR_tmtrbuy_undoCount entries.
const uint32_t *FESCR_tmtrbuy_undoList() { return g.undo; }

// Messages that return 1 end here. Entering and leaving break out of the switch, so
// FE_defaultScreenProc gets them as well.
intptr_t FESCR_tmtrbuy_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        enter(s);
        break;
    case FEMSG_LEAVE:
        freeState();
        // In mode 0 the database section is snapshotted on the way out, after leave has committed
        // any purchases.
        if (gameMode() == 0)
            FEIO_snapshotDbSection(1);
        FERES_callHook(0);
        FESCR_tm_purge(s);
        break;
    case FEMSG_ACTIVATE:
        activate(s, reinterpret_cast<FEObject *>(p1), (uint32_t)p2);
        return 1;
    case FELIST_MSG_CHANGED:
        if (is(reinterpret_cast<FEObject *>(p1), "PLYR"))
            FESCR_tm_showPlayer(s, g.list);
        return 1;
    case FEMSG_FOCUSED:
        focused(s, reinterpret_cast<FEObject *>(p1));
        return 1;
    case FEMSG_COMMAND: {
        FEObject *o = reinterpret_cast<FEObject *>(p1);
        if (is(o, "TRAN")) {
            // Goes through leave, so purchases are committed before the selling page takes its own
            // entry count.
            leave(s, SCR_TMTRSELL);
            return 1;
        }
        if (is(o, "FRWD") || is(o, "IBAC")) {
            leave(s, SCR_TMMAIN);
            return 1;
        }
        if (is(o, "SAVE")) {
            savePressed(s);
            return 1;
        }
        if (is(o, "EXIT")) {
            MSGBOX_openQuitConfirm(s, TM_BOX_QUIT, FESCR_tm_getHelpName());
            return 1;
        }
        break;
    }
    case FEMSG_BACK:
    case FEMSG_FORWARD:
        leave(s, SCR_TMMAIN);
        return 1;
    case FEMSG_STORAGEDONE:
        // Any other outcome leaves the state and the button alone, so the user can try again.
        if (p2 == STORAGE_DONE_SAVED) {
            if (FEObject *grp = CUSTEDIT_find(s, "GRP1"))
                FE_setFocus(s, grp);
            g.purchase = TM_BUY_SAVED;
            // In a competition this page did not enable SAVE after the purchase, so there is
            // nothing to switch off.
            if (!inCompetition()) {
                CUSTEDIT_enableObject(s, "SAVE", 0);
                g.unsaved = 0;
            }
        }
        return 1;
    case FEMSG_ANSWER:
        FESCR_tm_answer(s, (int)p1, (int)p2, nullptr, nullptr);
        return 1;
    case FEMSG_KEYCODE:
        FE_handleNetKey(s, (int)p2);
        return 1;
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

void FESCR_tmtrbuy_register() { FE_registerScreen(SCR_TMTRBUY, FESCR_tmtrbuy_proc, 6); }
