// "tmstrat", the strategy page of team management (also the pause menus'
// "pmstrat"): how the active tactic set attacks, defends, passes and
// marks, each change stored at once.
#include "frontend/screens/tm.h"

#include "cmn/config.h"
#include "data/dbteam.h"
#include "data/text.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fenav.h"
#include "frontend/framework/fescreen.h"
#include "frontend/screens/custedit.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"
#include "frontend/widgets/fefield.h"
#include "frontend/widgets/felist.h"

namespace {

// Every read and write of the team sheet here uses this same mode, so the page stores back to the
// place it read from.
constexpr int SHEET_MODE = 2;
constexpr int LANGUAGE_JAPANESE = 11;
constexpr int TEXT_ATTACK_HEADING = 6276, TEXT_DEFENCE_HEADING = 6278, TEXT_FORMATION = 105;

// The four settings: the list, the arrows that step it, the tactic-set
// byte it is kept in, its rows' texts and the pitch field's view of it.
struct Setting {
    // A setting with two rows leaves texts[2] at zero, so loops over the texts must stop at rows
    // and not at the array's size.
    const char *list, *left, *right;
    int byte;
    int texts[3];
    int rows;
    int view;
};
// A row's position in its list is the value stored in the tactic-set byte, so reordering the texts
// would change what saved sheets mean. The first entry also supplies the view and the focus the
// page opens with.
const Setting kSettings[4] = {
    {"ATK2", "ARL3", "ARR3", 1, {3211, 5019, 1124}, 3, 2},
    {"DEF2", "ARL4", "ARR4", 2, {3216, 3217, 3218}, 3, 3},
    {"PAS2", "ARL5", "ARR5", 3, {3213, 3214}, 2, 0},
    {"MRK2", "ARL6", "ARR6", 4, {3221, 3222}, 2, 1},
};

// readSheet fills this copy and showSheet sends its address to the pitch field. Edits are not made
// here: FESCR_tmstrat_store changes a fresh local copy, stores it and then reloads this one.
TeamSheet g_sheet;

bool is(const FEObject *o, const char *id) { return CUSTEDIT_isObject(o, id) != 0; }

// byte counts from the start of the set's structure, so kSettings depends on that layout. The set
// number wraps, so SHEET_SETS gives set 0 again; it must not be negative.
uint8_t *setByte(TeamSheet *sheet, int set, int byte)
{
    return reinterpret_cast<uint8_t *>(&sheet->sets[set % SHEET_SETS]) + byte;
}

// The context's active set replaces the one in the sheet just read, so ctx.activeSet has to be
// right before this is called.
void readSheet()
{
    TEAMSHEET_get(&g_sheet, (uint32_t)FESCR_tm_context()->teamId, SHEET_MODE);
    g_sheet.activeSet = (uint8_t)FESCR_tm_context()->activeSet;
}

void showSheet(FEScreen *s, int view)
{
    if (FEObject *f = CUSTEDIT_find(s, "TMFL")) {
        FEOBJ_send(f, FEFIELD_MSG_VIEW, 0, view);
        FEOBJ_send(f, FEFIELD_MSG_SHEET, (intptr_t)&g_sheet, 0);
    }
}

// The setting a list or one of its arrows stands for, null for none.
const Setting *settingOf(const FEObject *o)
{
    for (const Setting &st : kSettings)
        if (is(o, st.list) || is(o, st.left) || is(o, st.right))
            return &st;
    return nullptr;
}

// The order matters: the active set is reset before readSheet copies it, and the lists get their
// rows before a row is selected in them.
void enter(FEScreen *s)
{
    TmContext &ctx = *FESCR_tm_context();
    CUSTEDIT_hideObject(s, CONFIG_getint("LANGUAGE_ID") == LANGUAGE_JAPANESE ? "BTN1" : "BTN2");
    CUSTEDIT_setTextId(s, "ATK1", TEXT_ATTACK_HEADING);
    CUSTEDIT_setTextId(s, "DEF1", TEXT_DEFENCE_HEADING);
    for (const Setting &st : kSettings)
        if (FEObject *l = CUSTEDIT_find(s, st.list)) {
            // Emptied first, because the rows are added again on every entry and would otherwise
            // pile up.
            FEOBJ_send(l, FELIST_MSG_EMPTY, 0, 0);
            for (int r = 0; r < st.rows; r++)
                FEOBJ_send(l, FELIST_MSG_ADD, (intptr_t)TEXT_get(st.texts[r]), 0);
        }
    ctx.activeSet = 0;
    FESCR_tm_setActiveSet(0);
    CUSTEDIT_setTextId(s, "STAT", TEXT_FORMATION);
    ctx.ownExit = 0;
    ctx.mode = 2;
    FESCR_tm_setHelpName(TM_RETURN_STRATEGY);
    TeamInfo info;
    const bool named = DB_getTeam(&info, (uint32_t)ctx.teamId, 0) != 0;
    if (FESCR_tm_isPause()) {
        if (named)
            CUSTEDIT_setText(s, "TEEM", info.name);
        // Only the arrows are switched off here. The lists can still send FEMSG_ACTIVATE, which is
        // why the screen procedure tests the lock again before storing.
        if (ctx.locked)
            for (const Setting &st : kSettings) {
                CUSTEDIT_enableObject(s, st.left, 0);
                CUSTEDIT_enableObject(s, st.right, 0);
            }
    }
    readSheet();
    showSheet(s, kSettings[0].view);
    if (named)
        CUSTEDIT_setText(s, "TMNM", info.name);
    for (const Setting &st : kSettings) {
        // A byte beyond the list's rows selects the last row: 5 in a three-row list gives row 2.
        // The sheet keeps the 5 until the next store, which writes the rows of all four lists.
        const int v = *setByte(&g_sheet, ctx.activeSet, st.byte);
        CUSTEDIT_setListSel(s, st.list, v < st.rows ? v : st.rows - 1);
    }
    FESCR_tm_setChanged(0);
    if (FEObject *l = CUSTEDIT_find(s, kSettings[0].list))
        FE_setFocus(s, l);
}

// Given to FESCR_tm_pageProc as a callback; it reloads the buffer from the summaries held in the
// context.
void discard(FEScreen *s)
{
    TmContext &ctx = *FESCR_tm_context();
    FESCR_tm_reloadBuffer(ctx.summaries, ctx.summaryWords);
    if (FEObject *f = CUSTEDIT_find(s, "TMFL"))
        FEOBJ_send(f, FEFIELD_MSG_B, 0, 0);
}

} // namespace

// Starts from a freshly read sheet, so only the active set number and the four setting bytes
// differ from what was stored before.
void FESCR_tmstrat_store(FEScreen *s)
{
    TmContext &ctx = *FESCR_tm_context();
    TeamSheet copy;
    TEAMSHEET_get(&copy, (uint32_t)ctx.teamId, SHEET_MODE);
    copy.activeSet = (uint8_t)ctx.activeSet;
    for (const Setting &st : kSettings) {
        const int row = CUSTEDIT_getListSel(s, st.list);
        // A list with no selected row leaves its byte as it was.
        if (row >= 0)
            *setByte(&copy, ctx.activeSet, st.byte) = (uint8_t)row;
    }
    TEAMSHEET_store(&copy, (uint32_t)ctx.teamId, SHEET_MODE);
    FESCR_tm_setChanged(1);
    // Read back after storing, so the pitch field gets the stored sheet and not the local copy.
    // The view returns to that of the first setting.
    readSheet();
    showSheet(s, kSettings[0].view);
}

intptr_t FESCR_tmstrat_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    TmContext &ctx = *FESCR_tm_context();
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        if (FESCR_tm_pageEntered())
            enter(s);
        break;
    case FEMSG_ACTIVATE: {
        FEObject *o = reinterpret_cast<FEObject *>(p1);
        const Setting *st = settingOf(o);
        if (!st || !FESCR_tm_buffer())
            return 1;
        // A list stepped by its own keys is stored as its arrows are: what
        // the page shows is what the team keeps.
        if (!(FESCR_tm_isPause() && ctx.locked))
            FESCR_tmstrat_store(s);
        // The store has just set the first setting's view, so the right one is sent afterwards: a
        // change in MRK2 shows view 2 and then view 1.
        if (FEObject *f = CUSTEDIT_find(s, "TMFL"))
            FEOBJ_send(f, FEFIELD_MSG_VIEW, 0, st->view);
        return 1;
    }
    case FEMSG_FOCUS: {
        const Setting *st = settingOf(reinterpret_cast<FEObject *>(p1));
        if (st)
            if (FEObject *f = CUSTEDIT_find(s, "TMFL"))
                FEOBJ_send(f, FEFIELD_MSG_VIEW, 0, st->view);
        // Leaves the switch instead of returning, so the shared page procedure sees the focus
        // message too.
        break;
    }
    case FEMSG_COMMAND: {
        FEObject *o = reinterpret_cast<FEObject *>(p1);
        if (is(o, "STAT")) {
            FESCR_tm_gotoColumn(TM_RETURN_FORMATION);
            return 1;
        }
        break;
    }
    default:
        break;
    }
    return FESCR_tm_pageProc(s, message, p1, p2, discard);
}

void FESCR_tmstrat_register() { FE_registerScreen(SCR_TMSTRAT, FESCR_tmstrat_proc, 6); }
