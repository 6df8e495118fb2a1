// The tournament ranking screens: the standings hub's body with the
// qualifier series' ranking table.
#include "frontend/screens/tourank.h"

#include "cmn/bytes.h"
#include "cmn/wstr.h"
#include "data/dbteam.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/screens/scrnames.h"
#include "frontend/screens/stand.h"
#include "frontend/widgets/fehelp.h"
#include "frontend/widgets/felist.h"
#include "tournament/fetm.h"
#include "tournament/tmquery.h"
#include "tournament/tmrank.h"

namespace {

// Fills the standings hub's list with a ranking table. The screen procedure sets the hub's page
// word on entry and passes each message on to the hub. The table comes from the fill function,
// which reads the entries rank by rank, formats a semicolon-separated row for each and reports the
// user's row to the hub. Without a tournament context it leaves an emptied list.
enum {
    VIEW_ROWS = 12, // the rows shown without the scroll bar
    ROW_CHARS = 160,
    MOVE_CHARS = 16,
};

uint32_t id(const char *text) { return FEUTIL_strToId(text); }

intptr_t proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    // Set before the hub handles the same message, so its entry code already finds the page word.
    if ((message & 0xFFFF) == FEMSG_ENTER)
        FESCR_stand_setPageWord(1);
    return FESCR_stand_handle(s, message, p1, p2);
}

} // namespace

void FESCR_tourank_fillList(FEScreen *s)
{
    // Cleared first, so a fill that meets no team of the user's keeps no row from an earlier one.
    FESCR_stand_setUserRow(-1);
    ZDTM_CUP *c = FETM_getContext();
    FEObject *list = s ? FEOBJ_find(s, id("LST1")) : nullptr;
    if (list)
        FEOBJ_send(list, FELIST_MSG_EMPTY, 0, 0);
    const int count = c ? TM_getRankingCount(c) : 0;
    int rows = 0;
    for (int rank = 0; rank < count; rank++) {
        uint8_t e[8];
        if (!TM_getRankingEntry(c, e, rank))
            break;
        // The entry holds little-endian words at 0, 2 and 4, then a best rank counted from 0 and a
        // signed movement. A last byte of 0xFE gives -2 and the text "(-2)".
        const uint16_t team = bytes::getLE16(e);
        const int points = bytes::getLE16(e + 2);
        const int month = bytes::getLE16(e + 4);
        const int best = e[6] + 1;
        const int move = (int8_t)e[7];
        char16_t movement[MOVE_CHARS];
        if (move == 0)
            WSTR_sprintf(movement, MOVE_CHARS, u"(-)");
        else if (move > 0)
            WSTR_sprintf(movement, MOVE_CHARS, u"(+%d)", move);
        else
            WSTR_sprintf(movement, MOVE_CHARS, u"(%d)", move);
        TeamInfo info{};
        DB_getTeam(&info, team, 0);
        char16_t row[ROW_CHARS];
        if (TM_compHasTeam(c, 0, team)) {
            WSTR_sprintf(row, ROW_CHARS, u"{c3}%d;{c3}%s;{c3}%s;{c3}%d;{c3}%d;{c3}%d", rank + 1, movement, info.name,
                         points, month, best);
            // With several matching teams the last one found stays the user's row.
            FESCR_stand_setUserRow(rank);
        } else {
            WSTR_sprintf(row, ROW_CHARS, u"%d;%s;%s;%d;%d;%d", rank + 1, movement, info.name, points, month, best);
        }
        if (list)
            FEOBJ_send(list, FELIST_MSG_ADD, (intptr_t)row, 0);
        rows++;
    }
    // Uses the rows really read, as the loop can stop before count. 20 rows leave 8 to scroll; 12
    // or fewer give zero or less.
    FEHELP_setListCount(s, id("SBR1"), rows - VIEW_ROWS, id("SUA1"), id("SDA1"), id("SBB1"), 0);
}

void FESCR_tourank_register()
{
    FE_registerScreen(SCR_TOURANK, proc, 27);
    FE_registerScreen(SCR_TOUFRANK, proc, 27);
}
