// "tmstart", the line-up page of team management: the team's players in
// line-up order (the starters, the bench, the reserves) with their status.
// A player picked, then another: the two change places when the team sheet
// allows it, stored at once.
#include "frontend/screens/tm.h"

#include "data/dbteam.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fenav.h"
#include "frontend/framework/fescreen.h"
#include "frontend/screens/custedit.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"
#include "frontend/widgets/felist.h"
#include "frontend/widgets/feslider.h"

namespace {

// Used for reading and for storing, so a swap goes back to the same sheet it was taken from.
constexpr int SHEET_MODE = 2;
constexpr int NONE = -1;
constexpr int PICK_SOUND = 3, REFUSED_SOUND = 6;

struct StartState {
    int picked = NONE; // the row picked first
    int captainRow = NONE;
    LineupEntry rows[SHEET_MAX_CANDIDATES] = {};
    int count = 0;
    int shownTop = NONE; // the list's first row the markers and the bar show
};
// One state serves the page between messages; enter resets it, so a pick does not survive leaving
// and coming back.
StartState g;

bool is(const FEObject *o, const char *id) { return CUSTEDIT_isObject(o, id) != 0; }

int topRow(FEScreen *s)
{
    FEObject *l = CUSTEDIT_find(s, "PLYR");
    // The division rounds down, so a row that is partly scrolled off still counts as the first
    // one.
    return l ? (int)FEOBJ_send(l, FELIST_MSG_SCROLLY, 0, 0) / TM_ROW_HEIGHT : 0;
}

// The markers beside the rows shown and the scroll bar follow the list's
// first row shown.
void follow(FEScreen *s)
{
    const int top = topRow(s);
    // Recorded here so that the tick handler calls follow again only after the list has moved.
    g.shownTop = top;
    if (FEObject *bar = CUSTEDIT_find(s, "SBR1")) {
        // The bar's range is the number of rows that do not fit beside the markers, and 0 when all
        // of them fit.
        const int hidden = g.count - TM_MARKER_ROWS;
        FEOBJ_send(bar, FESLIDER_MSG_MAXIMUM, 0, hidden > 0 ? hidden : 0);
        // Set only when it differs, so a scroll that came from the bar does not write the same
        // value back.
        if (FEOBJ_send(bar, FESLIDER_MSG_GET, 0, 0) != top)
            FEOBJ_send(bar, FESLIDER_MSG_SET, 0, top);
    }
    // Turned into a row on the screen: captain row 5 with top 3 gives 2. A captain above the first
    // row shown, or none at all, gives NONE.
    const int captain = g.captainRow >= top ? g.captainRow - top : NONE;
    FESCR_tm_placeCaptain(s, captain);
    FESCR_tm_showStatus(s, g.rows + top, g.count - top, captain);
}

// The scroll bar dragged or stepped: the list shows rows from its value.
void scrollTo(FEScreen *s, int top)
{
    if (FEObject *l = CUSTEDIT_find(s, "PLYR"))
        FEOBJ_send(l, FELIST_MSG_SETSCROLLY, 0, top * TM_ROW_HEIGHT);
    follow(s);
}

void fill(FEScreen *s, int select)
{
    TeamSheet sheet;
    TEAMSHEET_get(&sheet, (uint32_t)FESCR_tm_context()->teamId, SHEET_MODE);
    g.count = TEAMSHEET_listPlayers(&sheet, g.rows, 0);
    g.captainRow = NONE;
    // Entries with player 0 are skipped, so a sheet whose captain is 0 does not mark an empty row.
    for (int i = 0; i < g.count; i++)
        if (g.rows[i].player && g.rows[i].player == sheet.captain)
            g.captainRow = i;
    if (FEObject *l = CUSTEDIT_find(s, "PLYR")) {
        FEOBJ_send(l, FELIST_MSG_EMPTY, 0, 0);
        // One list row goes in per entry, so a list row can be used directly as an index into
        // g.rows.
        for (int i = 0; i < g.count; i++) {
            char16_t row[128];
            FESCR_tm_playerRow(&g.rows[i], row, 128);
            FEOBJ_send(l, FELIST_MSG_ADD, (intptr_t)row, 0);
        }
        FEOBJ_send(l, FELIST_MSG_SHOW, 0, select >= 0 && select < g.count ? select : 0);
    }
    // Comes last, because it needs the new rows, the captain and the scroll position that the
    // selection has just set.
    follow(s);
}

void unmark(FEScreen *s)
{
    if (FEObject *l = CUSTEDIT_find(s, "PLYR"))
        for (int i = 0; i < g.count; i++)
            FEOBJ_send(l, FELIST_MSG_STATUSCLEAR, i, FELIST_ITEM_MARKED);
    g.picked = NONE;
}

void enter(FEScreen *s)
{
    TmContext &ctx = *FESCR_tm_context();
    ctx.ownExit = 0;
    TeamInfo info;
    if (DB_getTeam(&info, (uint32_t)ctx.teamId, 0))
        CUSTEDIT_setText(s, "TMNM", info.name);
    FESCR_tm_initMarkers(s);
    // The old pick and rows are dropped before fill loads the new team.
    g = StartState{};
    fill(s, 0);
    FESCR_tm_setChanged(0);
    if (FEObject *l = CUSTEDIT_find(s, "PLYR"))
        FE_setFocus(s, l);
}

} // namespace

// The first call marks a row and the second, on another row, tries the swap. Answers 1 for a pick
// or a stored swap, 0 for a row out of range or a refused swap.
int FESCR_tmstart_pick(FEScreen *s, int row)
{
    if (row < 0 || row >= g.count)
        return 0;
    FEObject *l = CUSTEDIT_find(s, "PLYR");
    // Picking the same row again leaves it picked; it does not cancel the pick.
    if (g.picked == NONE || g.picked == row) {
        unmark(s);
        g.picked = row;
        if (l)
            FEOBJ_send(l, FELIST_MSG_STATUSOR, row, FELIST_ITEM_MARKED);
        CUSTEDIT_playSound(s, PICK_SOUND);
        return 1;
    }
    const uint32_t team = (uint32_t)FESCR_tm_context()->teamId;
    // Both ids must be read before unmark, which sets g.picked to -1, and before fill, which
    // overwrites the rows.
    const uint32_t a = g.rows[g.picked].player, b = g.rows[row].player;
    unmark(s);
    TeamSheet copy;
    // The swap is tried on a local copy, and a failure at any of the three steps leaves the stored
    // sheet as it was.
    if (!TEAMSHEET_checkSwap(team, a, b, 0) || !TEAMSHEET_get(&copy, team, SHEET_MODE) ||
        !TEAMSHEET_applySwap(&copy, a, b, 0)) {
        CUSTEDIT_playSound(s, REFUSED_SOUND);
        return 0;
    }
    FESCR_tm_setChanged(1);
    TEAMSHEET_store(&copy, team, SHEET_MODE);
    // Reads the stored sheet again and leaves the selection on the row picked second.
    fill(s, row);
    CUSTEDIT_playSound(s, PICK_SOUND);
    return 1;
}

int FESCR_tmstart_pickedRow() { return g.picked; }

intptr_t FESCR_tmstart_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        if (FESCR_tm_pageEntered())
            enter(s);
        break;
    case FEMSG_ACTIVATE: {
        FEObject *o = reinterpret_cast<FEObject *>(p1);
        if (FESCR_tm_buffer() && is(o, "PLYR"))
            FESCR_tmstart_pick(s, CUSTEDIT_getListSel(s, "PLYR"));
        return 1;
    }
    case FEMSG_TICK:
        // Catches scrolling that did not come through the bar by comparing the list's first row
        // with the one last shown.
        if (FESCR_tm_buffer() && topRow(s) != g.shownTop)
            follow(s);
        break;
    case FESLIDER_SCREEN_CHANGED: {
        FEObject *o = reinterpret_cast<FEObject *>(p1);
        if (FESCR_tm_buffer() && is(o, "SBR1"))
            scrollTo(s, (int)FEOBJ_send(o, FESLIDER_MSG_GET, 0, 0));
        return 1;
    }
    case FESLIDER_MSG_STEPUP:
    case FESLIDER_MSG_STEPDOWN:
        // The bar's arrows step it a row.
        if (p1)
            *reinterpret_cast<int32_t *>(p1) = 1;
        return 1;
    default:
        break;
    }
    // Entering and ticks reach the shared page handler too, after the page's own work; the cases
    // that return 1 do not.
    return FESCR_tm_pageProc(s, message, p1, p2, nullptr);
}

void FESCR_tmstart_register() { FE_registerScreen(SCR_TMSTART, FESCR_tmstart_proc, 6); }
