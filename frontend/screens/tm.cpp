// Team management: the family's context, edit buffer, flags, return
// targets, leave-and-commit step and shared answers.
#include "frontend/screens/tm.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "cmn/bytes.h"
#include "cmn/mem.h"
#include "data/db.h"
#include "data/dbplayer.h"
#include "data/dbstats.h"
#include "data/dbteam.h"
#include "data/feio.h"
#include "data/text.h"
#include "frontend/fescr.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/msgbox.h"
#include "frontend/storage.h"
#include "frontend/screens/custedit.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"
#include "frontend/widgets/fewidgets.h"
#include "frontend/widgets/ltplist.h"
#include "frontend/framework/texmgr.h"
#include "shell/pads.h"

// Holds the state that the team management pages share and the steps by which they change, keep
// and leave a team sheet. The hub enters the family, which fills the context and loads the sheet
// into the edit buffer; the pages edit the working copy or store sheets themselves and raise the
// changed flag. Leaving commits what changed and returns to the hub, and the purge on leaving a
// screen frees the buffer unless the page moved within the family. The second half draws the
// player rows and their status markers. These checks tie the byte offsets used below to the
// sheet's real layout.
static_assert(offsetof(TeamSheet, activeSet) == TM_SHEET_ACTIVE_SET, "sheet layout");
static_assert(offsetof(TeamSheet, sets) == TM_SHEET_SETS, "sheet layout");
static_assert(offsetof(TeamSheet, kickers) == TM_SHEET_TAKERS, "sheet layout");
static_assert(offsetof(TeamSheet, captain) == TM_SHEET_CAPTAIN, "sheet layout");
static_assert(offsetof(TeamSheet, sets) + offsetof(TacticSet, eleven) == TM_SHEET_ELEVEN, "sheet layout");

namespace {

constexpr int SHEET_MODE = 2; // the sheet as a match would get it
constexpr int PAD_SLOTS = 4;

TmContext g_context;
TmEditBuffer *g_buffer = nullptr;
int g_pause = 0;
// Raised when a page has stored a change that leaving must still commit; the keep and discard
// answers and the purge lower it.
int g_changed = 0;
int g_committed = 0;
// Raised by a yes to the keep box, and independent of g_changed.
int g_kept = 0;
int g_helpIndex = 0;
int g_list = -1;

// Row 0 the front end, row 1 the pause menus. The names no screen registers
// stand as they are.
const char *const g_returns[2][TM_RETURN_COLUMNS] = {
    {SCR_TMMAIN, SCR_TMFORM, "tmpositn", SCR_TMSTRAT, SCR_TMKICK, SCR_TMSTART, SCR_TMTRBUY},
    {"pmmain", "pmform", "positdoesntexist", "pmstrat", "pmkick", "pmsubs", "transfersdoesntexitst"},
};

const char *const g_helpNames[TM_HELP_LAST - TM_HELP_FIRST + 1] = {"pmformes", "pmposmes", "pmstrmes", "pmkicmes",
                                                                    "pmsubmes"};

const uint8_t *setBytes(const TeamSheet *sheet, int set)
{
    return reinterpret_cast<const uint8_t *>(sheet) + TM_SHEET_SETS + TM_SET_BYTES * set;
}

// Counts come from bytes 5 to 8 of each set, so a set with 1, 4, 4, 2 there gives a player count
// of 11. Only the last set's sum ends up in playerCount.
void summarise(TmEditBuffer *b)
{
    for (int k = 0; k < SHEET_SETS; k++) {
        const uint8_t *s = setBytes(&b->working, k);
        TmSetSummary &sum = b->summaries[k];
        for (int i = 0; i < 4; i++)
            sum.words[i] = s[5 + i];
        sum.words[4] = 3;
        b->setWords[k] = (int32_t)bytes::getLE32(s + TM_SET_WORD);
    }
    const uint8_t *last = setBytes(&b->working, SHEET_SETS - 1);
    b->playerCount = last[5] + last[6] + last[7] + last[8];
}

bool isFormationPage(const FEScreen *screen)
{
    return screen && (std::strcmp(screen->name, SCR_TMFORM) == 0 || std::strcmp(screen->name, "pmform") == 0);
}

// The formation restore: a formation changed and changed back leaves the
// eleven found on entry.
void restoreFormation(const FEScreen *screen)
{
    // The snapshot must hold the sheet as it was on entry to the formation page. The pause menus
    // are left out.
    if (g_pause || !isFormationPage(screen) || g_context.teamId <= 0)
        return;
    TeamSheet now;
    if (!TEAMSHEET_get(&now, (uint32_t)g_context.teamId, SHEET_MODE))
        return;
    const uint8_t *a = reinterpret_cast<const uint8_t *>(&now);
    const uint8_t *b = reinterpret_cast<const uint8_t *>(&g_context.snapshot);
    if (std::memcmp(a, b, sizeof now) == 0)
        return;
    // A difference in these bytes of set 0 (17 to 30 of the sheet) means that another formation
    // was really chosen, so its eleven stays. If they match, only the eleven and the places are
    // put back, and other edits to the sheet survive.
    if (std::memcmp(a + TM_FORMATION_FIRST, b + TM_FORMATION_FIRST, TM_FORMATION_LAST - TM_FORMATION_FIRST + 1) != 0)
        return;
    std::memcpy(now.sets[0].eleven, g_context.snapshot.sets[0].eleven, sizeof now.sets[0].eleven);
    // The places the line-up keeps for the manager's eleven come back with
    // them: storing lines the team up again from those places, and the ones
    // chosen for the other formation would undo the restore.
    std::memcpy(now.own, g_context.snapshot.own, sizeof now.own);
    // FESCR_tm_leave reads this flag after the restore, so the restored sheet is committed like
    // any other change.
    g_changed = 1;
    TEAMSHEET_store(&now, (uint32_t)g_context.teamId, SHEET_MODE);
}

void commitManage()
{
    if (!g_pause)
        DB_commitTable(DB_table(DBT_TEAM_MANAGE));
}

// Kept changes reach the user's settings file: the "team manage" section
// and the date stamp, written quietly behind the page. A queue that holds
// the section already may have written it before this change: the write is
// then asked for again when that queue ends. In a competition the saved
// game carries the table instead, and it now needs saving again.
int g_savePending = 0;

void queueSave();

void saveDone(int) { queueSave(); }

void queueSave()
{
    if (!g_savePending)
        return;
    // A refused job leaves g_savePending set, so saveDone tries again when a queued job of this
    // page family ends. The flag falls only once the section has been queued.
    if (!STORAGE_addJob(nullptr, TM_JOB_MANAGE, saveDone, 0))
        return;
    STORAGE_addJob(nullptr, STORAGE_STAMP, saveDone, 0);
    g_savePending = 0;
}

void saveKept()
{
    if (g_pause)
        return;
    if (FEIO_isCompetitionActive()) {
        FEIO_setGameSaved(0);
        return;
    }
    g_savePending = 1;
    queueSave();
}

void gotoHub()
{
    FESCR_tm_gotoColumn(TM_RETURN_HUB);
}

} // namespace

TmContext *FESCR_tm_context() { return &g_context; }
TmEditBuffer *FESCR_tm_buffer() { return g_buffer; }

// Starts from a clean state: the old buffer goes first, and clearing the context also resets the
// own-exit flag. On a return of 0 the context and pause flag are already set but no buffer exists,
// which is what FESCR_tm_pageEntered tests for.
int FESCR_tm_enterFamily(int team, int league, int pause, int locked)
{
    FESCR_tm_freeBuffer();
    std::memset(&g_context, 0, sizeof g_context);
    g_context.teamId = team;
    g_context.leagueId = league;
    g_context.locked = locked;
    g_pause = pause ? 1 : 0;
    g_changed = 0;
    if (team <= 0 || !DB_getTeam(nullptr, (uint32_t)team, 0))
        return 0;
    g_buffer = static_cast<TmEditBuffer *>(MEM_alloc("TM:buffer", (int)sizeof(TmEditBuffer), 0));
    if (!g_buffer)
        return 0;
    // Zeroing matters for fields the load does not write, such as skipRoomCheck and the last three
    // words of each summary.
    std::memset(g_buffer, 0, sizeof *g_buffer);
    FESCR_tm_loadBuffer(team, 0, g_context.summaries, g_context.summaryWords);
    return 1;
}

void FESCR_tm_loadBuffer(int team, int set, TmSetSummary *summaries, int32_t *summaryWords)
{
    TmEditBuffer *b = g_buffer;
    if (!b)
        return;
    b->teamId = team;
    b->activeSet = set;
    TEAMSHEET_get(&b->working, (uint32_t)team, SHEET_MODE);
    b->working.activeSet = (uint8_t)set;
    summarise(b);
    // Copied after the active set has been written, so a freshly loaded buffer compares as
    // unchanged.
    b->saved = b->working;
    if (summaries)
        std::memcpy(summaries, b->summaries, sizeof b->summaries);
    if (summaryWords)
        std::memcpy(summaryWords, b->setWords, sizeof b->setWords);
}

// Reads the stored sheet again, so edits in the working copy that were not stored are lost.
void FESCR_tm_reloadBuffer(TmSetSummary *summaries, int32_t *summaryWords)
{
    if (g_buffer)
        FESCR_tm_loadBuffer(g_buffer->teamId, g_buffer->activeSet, summaries, summaryWords);
}

// Both copies of the number must agree, the buffer's own and the byte in the working sheet.
// Switching sets alone does not count as a change.
void FESCR_tm_setActiveSet(int set)
{
    if (!g_buffer)
        return;
    g_buffer->activeSet = set;
    g_buffer->working.activeSet = (uint8_t)set;
}

// The caller's array needs room for TM_TAKERS entries; without a buffer it is left untouched.
void FESCR_tm_getTakers(int32_t *out)
{
    if (!out || !g_buffer)
        return;
    for (int i = 0; i < TM_TAKERS; i++)
        out[i] = g_buffer->working.kickers[i];
}

void FESCR_tm_setTaker(int slot, uint32_t player)
{
    if (!g_buffer || slot < 0 || slot >= TM_TAKERS)
        return;
    uint16_t *k = g_buffer->working.kickers;
    // Kick takers (slots 0 to 3) may repeat, penalty takers may not. With players 9, 7, 5 in slots
    // 4 to 6, putting 5 into slot 4 first moves 9 to slot 6 and then writes 5, giving 5, 7, 9.
    if (slot >= TM_PENALTY_FIRST) {
        // A penalty taker stands in one slot only: whoever had his new slot
        // takes his old one.
        for (int i = TM_PENALTY_FIRST; i < TM_TAKERS; i++)
            if (i != slot && k[i] == player)
                k[i] = k[slot];
    }
    k[slot] = (uint16_t)player;
}

int FESCR_tm_storeTakers()
{
    if (!g_buffer)
        return 0;
    // The stored sheet is read afresh and only the takers and the captain are replaced, so other
    // unsaved edits in the working copy are not written along with them.
    TeamInfo info;
    if (!DB_getTeam(&info, (uint32_t)g_buffer->teamId, SHEET_MODE))
        return 0;
    std::memcpy(info.sheet.kickers, g_buffer->working.kickers, sizeof info.sheet.kickers);
    info.sheet.captain = g_buffer->working.captain;
    return TEAMSHEET_store(&info.sheet, (uint32_t)g_buffer->teamId, SHEET_MODE);
}

int FESCR_tm_checkChanges(int *freeAfter, int *hasRecord)
{
    int changed = 0, free = 0, record = 0;
    if (g_buffer) {
        TeamSheet working = g_buffer->working;
        // The active set is made equal before the byte comparison, because choosing a set to look
        // at is no edit.
        working.activeSet = g_buffer->saved.activeSet;
        changed = std::memcmp(&working, &g_buffer->saved, sizeof working) != 0;
        if (!g_buffer->skipRoomCheck) {
            DbTable *t = DB_table(DBT_TEAM_MANAGE);
            record = DB_findRecord(t, (uint32_t)g_buffer->teamId, nullptr) >= 0;
            free = DB_getFreeCount(t);
            // A page that stored a change in vain (the table was full) has
            // a change the table still needs room for.
            if (!record && (changed || g_changed))
                free--;
        }
    }
    if (freeAfter)
        *freeAfter = free;
    if (hasRecord)
        *hasRecord = record;
    return changed;
}

void FESCR_tm_leave(FEScreen *screen, int how)
{
    // Must come before the changed flag is read, since the restore can raise it.
    restoreFormation(screen);
    if (how != 0 && how != 1)
        return;
    int freeAfter = 0;
    FESCR_tm_checkChanges(&freeAfter, nullptr);
    bool handled = false;
    // Copied because the keep answer sent below lowers g_changed, while the committed flag further
    // down still depends on it.
    const int changed = g_changed;
    if (changed) {
        handled = true;
        if (freeAfter >= 0 || g_pause) {
            // The change is kept without asking: the page gets the keep box's yes as if the user
            // had given it, and FESCR_tm_answer then commits, saves and goes to the hub. The pause
            // menus do not depend on room in the table.
            FE_callScreenProc(screen, FEMSG_ANSWER, TM_BOX_KEEP, MSGBOX_YES);
        } else {
            MSGBOX_open(screen, TM_TEXT_FULL, 0, 0, TM_BOX_FULL);
            // Leaving again goes on: nothing more can be kept.
            g_changed = 0;
        }
    }
    commitManage();
    if (changed)
        g_committed = 1;
    // Either the keep answer has already changed the screen, or the box about the full table is
    // open and the page has to stay under it.
    if (!handled)
        gotoHub();
}

// Runs whenever a page of the family is left. With the own-exit flag set it does nothing, which is
// how the buffer and the list survive a move from one page to the next.
void FESCR_tm_purge(FEScreen *)
{
    if (g_context.ownExit)
        return;
    for (int slot = 0; slot < PAD_SLOTS; slot++)
        PADS_service(PADS_OP_ENABLE_POLL, nullptr, slot);
    g_changed = 0;
    g_context.mode = 0;
    FESCR_tm_freeBuffer();
    if (g_list >= 0)
        LTPLIST_free(g_list);
    // Forgetting the number keeps a second purge from freeing the same list again.
    g_list = -1;
}

void FESCR_tm_freeBuffer()
{
    if (g_buffer)
        MEM_free(g_buffer);
    g_buffer = nullptr;
}

void FESCR_tm_setChanged(int v) { g_changed = v; }
int FESCR_tm_isChanged() { return g_changed; }
void FESCR_tm_setCommitted(int v) { g_committed = v; }
int FESCR_tm_isCommitted() { return g_committed; }
// Lowers the kept flag; g_changed is not touched.
void FESCR_tm_clearChanged() { g_kept = 0; }
int FESCR_tm_isKept() { return g_kept; }
void FESCR_tm_setPause(int v) { g_pause = v ? 1 : 0; }
int FESCR_tm_isPause() { return g_pause; }

// In the pause menus, pages 1 to 5 map to indexes 10 to 14, so 3 gives 12 and the name "pmstrmes".
// In the front end the index is 0, for which FESCR_tm_getHelpName returns null. The pause flag
// counts as it stands at this call, so set it first.
void FESCR_tm_setHelpName(int n) { g_helpIndex = g_pause ? n + 9 : 0; }

const char *FESCR_tm_getHelpName()
{
    if (g_helpIndex < TM_HELP_FIRST || g_helpIndex > TM_HELP_LAST)
        return nullptr;
    return g_helpNames[g_helpIndex - TM_HELP_FIRST];
}

void FESCR_tm_setOwnExit() { g_context.ownExit = 1; }

// A column outside the table falls back to the hub. The pause flag serves as the row index, which
// is why its setters reduce it to 0 or 1.
const char *FESCR_tm_returnTarget(int column)
{
    if (column < 0 || column >= TM_RETURN_COLUMNS)
        column = TM_RETURN_HUB;
    return g_returns[g_pause][column];
}

void FESCR_tm_gotoColumn(int column)
{
    // The flag has to be up before the screen changes, or the purge on leaving would free the
    // buffer the next page needs.
    FESCR_tm_setOwnExit();
    FE_gotoScreen(FESCR_tm_returnTarget(column), 0);
}

void FESCR_tm_setList(int list) { g_list = list; }

// Returns 1 for a known box even when the answer was not yes; the page then simply stays as it is.
int FESCR_tm_answer(FEScreen *screen, int boxId, int code, TM_AnswerStep keep, TM_AnswerStep discard)
{
    switch (boxId) {
    case TM_BOX_QUIT:
        if (code == MSGBOX_YES) {
            // Quitting leaves the family for good, so the flag is lowered first; otherwise the
            // purge would return without freeing anything.
            g_context.ownExit = 0;
            FESCR_tm_purge(screen);
            FE_setExitCode(1);
        }
        return 1;
    case TM_BOX_KEEP:
        if (code == MSGBOX_YES) {
            g_kept = 1;
            // The page's step runs before the commit, so that whatever it stores in the table is
            // committed and saved too.
            if (keep)
                keep(screen);
            commitManage();
            saveKept();
            g_changed = 0;
            gotoHub();
        }
        return 1;
    case TM_BOX_DISCARD:
        if (code == MSGBOX_YES) {
            if (discard)
                discard(screen);
            g_changed = 0;
            gotoHub();
        }
        return 1;
    default:
        return 0;
    }
}

int FESCR_tm_command(FEScreen *screen, FEObject *object)
{
    if (!object)
        return 0;
    if (object->id == FEUTIL_strToId("EXIT")) {
        MSGBOX_openQuitConfirm(screen, TM_BOX_QUIT, FESCR_tm_getHelpName());
        return 1;
    }
    if (object->id == FEUTIL_strToId("FRWD") || object->id == FEUTIL_strToId("IBAC")) {
        FESCR_tm_leave(screen, 0);
        return 1;
    }
    return 0;
}

// Inside the pause menus, every key code other than the confirm from the right controller is
// dropped and does not reach the network keys.
void FESCR_tm_keyCode(FEScreen *screen, int code)
{
    if (FE_isPauseMode()) {
        if (code == 1 && PADS_service(PADS_OP_FIRST_MACHINE, nullptr, 0) == PADS_service(PADS_OP_GET_FOCUS, nullptr, 0))
            FESCR_tm_leave(screen, 1);
        return;
    }
    FE_handleNetKey(screen, code);
}

void FESCR_clearTeamChanges() { FESCR_tm_clearChanged(); }

// ---------------------------------------------------------------------------
// Player rows and their status markers

namespace {

// The order is the row order: FESCR_tm_initMarkers gives shape i to row i of each marker picture.
const char *const kMarkerShapes[4] = {"TMSI", "TMNI", "TMRC", "TMYC"};
constexpr const char *MARKER_FILE = "tm.fsh";

// Rows count from 0 and ids from 1: kind 'R' with row 0 gives "CR01", with row 10 "CR11". The
// output needs five bytes.
void markerId(char *out, char kind, int row)
{
    const int n = (row + 1) % 100;
    out[0] = 'C';
    out[1] = kind;
    out[2] = (char)('0' + n / 10);
    out[3] = (char)('0' + n % 10);
    out[4] = 0;
}

// A null shape hides the marker, and a screen without that object is passed over.
void showMarker(FEScreen *screen, char kind, int row, const char *shape)
{
    char id[5];
    markerId(id, kind, row);
    FEObject *o = CUSTEDIT_find(screen, id);
    if (!o)
        return;
    if (!shape) {
        FEOBJ_hide(o);
        return;
    }
    FEOBJ_send(o, FEPIC_MSG_BYID, 0, (intptr_t)FEUTIL_strToId(shape));
    FEOBJ_show(o);
}

} // namespace

TmStatus FESCR_tm_statusOf(const PlayerStatsInfo *info)
{
    TmStatus st{};
    if (!info)
        return st;
    // Only the lowest bit counts, so one or three yellow cards show the marker and two do not.
    st.yellow = info->yellowCards & 1;
    st.red = info->redCards != 0 || info->suspension != 0;
    // Bits 5 to 12 say whether there is an injury, the low five bits its kind. A condition of 62
    // (1 in the upper field, kind 30) is injured and serious, 60 (kind 28) is injured only, and a
    // bare 30 is no injury.
    st.injured = ((info->condition >> 5) & 0xFF) != 0;
    // The kind is read as five bits here: kinds above 28 are serious.
    st.serious = st.injured && (int)(info->condition & 31) > TM_SERIOUS_KIND;
    return st;
}

TmStatus FESCR_tm_playerStatus(uint32_t team, uint32_t player)
{
    PlayerStatsInfo info;
    // No record of the player: nothing to show.
    if (!player || DB_getPlayerStats(&info, team, player) < 0)
        return TmStatus{};
    return FESCR_tm_statusOf(&info);
}

// Has to run before markers are shown by shape, and leaves them all hidden.
void FESCR_tm_initMarkers(FEScreen *screen)
{
    for (int row = 0; row < TM_MARKER_ROWS; row++)
        for (char kind : {'R', 'D'}) {
            char id[5];
            markerId(id, kind, row);
            FEObject *o = CUSTEDIT_find(screen, id);
            if (!o)
                continue;
            for (int i = 0; i < 4; i++)
                FEOBJ_send(o, FEPIC_MSG_SETROW, (intptr_t)TEXMGR_find(MARKER_FILE, FEUTIL_strToId(kMarkerShapes[i])), i);
            FEOBJ_send(o, FEPIC_MSG_ROWCOUNT, 0, 4);
            FEOBJ_hide(o);
        }
}

// Each row has two markers. An injury takes 'R' and pushes a card to 'D'; a card without an injury
// takes 'R' itself. An injured player with a red card thus shows "TMNI" and "TMRC", and red goes
// before yellow. The captain marker is only ever hidden here, so FESCR_tm_placeCaptain must be
// called first or it would show the marker again.
void FESCR_tm_showStatus(FEScreen *screen, const LineupEntry *rows, int count, int captainRow)
{
    const uint32_t team = (uint32_t)g_context.teamId;
    for (int row = 0; row < TM_MARKER_ROWS; row++) {
        // Cleared on every row first, so that a card from the list shown before does not linger.
        showMarker(screen, 'D', row, nullptr);
        if (row >= count || !rows) {
            showMarker(screen, 'R', row, nullptr);
            continue;
        }
        const TmStatus st = FESCR_tm_playerStatus(team, rows[row].player);
        if (!st.yellow && !st.red && !st.injured && !st.serious) {
            showMarker(screen, 'R', row, nullptr);
            continue;
        }
        if (st.serious || st.injured) {
            showMarker(screen, 'R', row, st.serious ? "TMSI" : "TMNI");
            if (st.red || st.yellow) {
                showMarker(screen, 'D', row, st.red ? "TMRC" : "TMYC");
                if (row == captainRow)
                    CUSTEDIT_hideObject(screen, "CAPT");
            }
        } else {
            showMarker(screen, 'R', row, st.red ? "TMRC" : "TMYC");
        }
    }
}

void FESCR_tm_placeCaptain(FEScreen *screen, int row)
{
    FEObject *o = CUSTEDIT_find(screen, "CAPT");
    if (!o)
        return;
    if (row < 0 || row >= TM_MARKER_ROWS) {
        FEOBJ_hide(o);
        return;
    }
    // Row 0 stands at 137 and each further row 18 lower, so row 3 is at 191.
    o->y = (float)(TM_ROW_TOP + TM_ROW_HEIGHT * row);
    FEOBJ_show(o);
}

// Builds one text with semicolons between the columns, such as "10;name;position;78". An entry
// without a player in the database gives an empty string.
void FESCR_tm_playerRow(const LineupEntry *e, char16_t *out, int n)
{
    if (!out || n <= 0)
        return;
    out[0] = 0;
    PlayerInfo p;
    if (!e || !DB_getPlayer(&p, e->player))
        return;
    char head[16];
    std::snprintf(head, sizeof head, "%d;", e->shirt);
    int at = 0;
    // Appends at the running position and ends the text after each piece. It stops at n - 1
    // characters, so a long name is cut short and the terminator still fits; a null text adds
    // nothing.
    auto put = [&](const char16_t *t) {
        for (int i = 0; t && t[i] && at < n - 1; i++)
            out[at++] = t[i];
        out[at] = 0;
    };
    put(FEUTIL_tempWide(head));
    put(p.fullName);
    put(u";");
    // A starter's place, else the bench or the reserves.
    put(TEXT_get(FESCR_tm_positionText(e->slot >= 0 ? e->slot : p.attrF)));
    char tail[16];
    std::snprintf(tail, sizeof tail, ";%d", FESCR_tm_playerRating(e->player));
    put(FEUTIL_tempWide(tail));
}

// Passes no keep step to FESCR_tm_answer, so a page that needs one has to handle the answer
// message before calling this. A null discard step is allowed.
intptr_t FESCR_tm_pageProc(FEScreen *s, int message, intptr_t p1, intptr_t p2, TM_AnswerStep discard)
{
    switch (message & 0xFFFF) {
    case FEMSG_COMMAND:
        if (FESCR_tm_command(s, reinterpret_cast<FEObject *>(p1)))
            return 1;
        break;
    case FEMSG_BACK:
    case FEMSG_FORWARD:
        FESCR_tm_leave(s, 0);
        return 1;
    case FEMSG_ANSWER:
        FESCR_tm_answer(s, (int)p1, (int)p2, nullptr, discard);
        return 1;
    case FEMSG_KEYCODE:
        FESCR_tm_keyCode(s, (int)p2);
        return 1;
    case FEMSG_LEAVE:
        FESCR_tm_purge(s);
        // Goes on to the default procedure after the purge, unlike the cases that return 1.
        break;
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

// On 0 the screen change is already under way, so the caller must stop there and not touch the
// buffer.
int FESCR_tm_pageEntered()
{
    if (FESCR_tm_buffer())
        return 1;
    FESCR_goto(SCR_XXX);
    return 0;
}
