// "tmkick", the set-piece takers' page of team management (also the pause
// menus' "pmkick"): the team's players with their status and skills, the
// four kick takers and the five penalty takers. A player picked in the
// player list, then a row of a takers' list, takes that row's slot.
#include "frontend/screens/tm.h"

#include <cstdio>
#include <cstring>

#include "cmn/config.h"
#include "data/db.h"
#include "data/dbplayer.h"
#include "data/dbteam.h"
#include "data/text.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fenav.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/screens/custedit.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"
#include "frontend/widgets/felist.h"

namespace {

constexpr int SHEET_MODE = 2;
constexpr int LANGUAGE_JAPANESE = 11;
// Means "nothing" for the picked player, the switch state and the captain's row alike. It can't be
// row 0, which is a real row in each list.
constexpr int NONE = -1;
constexpr int PICK_SOUND = 3;
constexpr uint32_t KEY_SELECT = 0x40000, KEY_BUTTON = 0x40000000;
// Kick takers and penalty takers share one array in the edit buffer, the kicks first and the
// penalties from TM_PENALTY_FIRST on. The sizes are derived from that layout, and the copies in
// loadTakers depend on them.
constexpr int KICK_ROWS = TM_KICK_SLOTS, PENALTY_ROWS = TM_TAKERS - TM_PENALTY_FIRST;
constexpr int LAST_KICK_ROW = KICK_ROWS - 1;
constexpr int ATTRS = 8;

// The skills the attribute row shows, outfield and goalkeeper, and their
// headings.
const uint8_t kOutfield[ATTRS] = {5, 1, 0, 2, 8, 3, 7, 4};
// The first five columns are the same as for an outfield player; the last three differ. Each entry
// is a subscript into the player's skills and must keep its place in step with the heading arrays.
const uint8_t kKeeper[ATTRS] = {5, 1, 0, 2, 8, 9, 10, 11};
const int kOutfieldHeads[ATTRS] = {6065, 6003, 5949, 5951, 5957, 5953, 5955, 5960};
const int kKeeperHeads[ATTRS] = {6065, 6003, 5949, 5951, 5957, 7006, 7007, 7008};

// State of one visit, set back to these defaults on entering. Rows of "PLYR" and entries of rows
// run in the same order, so a list row is used directly as a subscript. The picked player is kept
// as a player id, whereas the captain is kept as a row.
struct KickState {
    int selected = NONE;  // the player picked in the player list
    int kickRow = 0;      // the kick list's row last used
    int switchState = NONE;
    int captainRow = NONE;
    int32_t kick[KICK_ROWS] = {};
    int32_t penalty[PENALTY_ROWS] = {};
    LineupEntry rows[SHEET_MAX_CANDIDATES] = {};
    int count = 0;
};
KickState g;

bool is(const FEObject *o, const char *id) { return CUSTEDIT_isObject(o, id) != 0; }

void fillTakerList(FEScreen *s, const char *id, const int32_t *ids, int n)
{
    FEObject *l = CUSTEDIT_find(s, id);
    if (!l)
        return;
    // Emptying comes next, so the selected row is asked for first and put back at the end. A row
    // that no longer fits falls back to the first.
    const int keep = (int)FEOBJ_send(l, FELIST_MSG_GETSEL, 0, 0);
    FEOBJ_send(l, FELIST_MSG_EMPTY, 0, 0);
    for (int i = 0; i < n; i++) {
        char head[16];
        std::snprintf(head, sizeof head, "%d;", i + 1);
        char16_t row[64];
        DB_copyName(row, FEUTIL_tempWide(head), 8);
        PlayerInfo p;
        // A slot holding 0, or a player the database doesn't find, still gets its row with the
        // bare number, so that list rows and slots stay matched.
        if (ids[i] && DB_getPlayer(&p, (uint32_t)ids[i])) {
            // The name is appended behind the number: "1;" has length 2, which leaves 62 of the 64
            // characters for it.
            const int len = DB_nameLength(row);
            DB_copyName(row + len, p.fullName, 64 - len);
        }
        FEOBJ_send(l, FELIST_MSG_ADD, (intptr_t)row, 0);
    }
    FEOBJ_send(l, FELIST_MSG_SELECT, 0, keep >= 0 && keep < n ? keep : 0);
}

void unmarkAll(FEScreen *s)
{
    FEObject *l = CUSTEDIT_find(s, "PLYR");
    if (!l)
        return;
    const int n = (int)FEOBJ_send(l, FELIST_MSG_COUNT, 0, 0);
    for (int i = 0; i < n; i++)
        FEOBJ_send(l, FELIST_MSG_STATUSCLEAR, i, FELIST_ITEM_MARKED);
}

void fillPlayers(FEScreen *s)
{
    const TmEditBuffer *b = FESCR_tm_buffer();
    // The rows are read even if the screen has no "PLYR" list, since the captain search and
    // isKeeper use them too. Without an edit buffer the count is 0 and the list ends up empty.
    g.count = b ? TEAMSHEET_listPlayers(&b->working, g.rows, 0) : 0;
    FEObject *l = CUSTEDIT_find(s, "PLYR");
    if (!l)
        return;
    FEOBJ_send(l, FELIST_MSG_EMPTY, 0, 0);
    for (int i = 0; i < g.count; i++) {
        char16_t row[128];
        FESCR_tm_playerRow(&g.rows[i], row, 128);
        FEOBJ_send(l, FELIST_MSG_ADD, (intptr_t)row, 0);
    }
    FEOBJ_send(l, FELIST_MSG_SELECT, 0, 0);
}

// The player whose skills the attribute row shows: the focused takers'
// list's row, else the player list's.
uint32_t shownPlayer(FEScreen *s, const LineupEntry **entry)
{
    *entry = nullptr;
    // An empty taker slot gives 0, which showAttributes takes as nobody. The entry is set just for
    // a row of the player list; for a taker it stays null.
    FEObject *focus = FE_getFocus();
    if (focus && is(focus, "KIKR")) {
        const int r = CUSTEDIT_getListSel(s, "KIKR");
        return r >= 0 && r < KICK_ROWS ? (uint32_t)g.kick[r] : 0;
    }
    if (focus && is(focus, "PNNM")) {
        const int r = CUSTEDIT_getListSel(s, "PNNM");
        return r >= 0 && r < PENALTY_ROWS ? (uint32_t)g.penalty[r] : 0;
    }
    const int r = CUSTEDIT_getListSel(s, "PLYR");
    if (r < 0 || r >= g.count)
        return 0;
    *entry = &g.rows[r];
    return g.rows[r].player;
}

bool isKeeper(uint32_t player, const LineupEntry *entry)
{
    // The place in the line-up decides first: whoever stands in goal counts as a keeper, whatever
    // his own position says.
    for (int i = 0; i < g.count; i++)
        if (g.rows[i].player == player && g.rows[i].slot == POS_GOALKEEPER)
            return true;
    (void)entry;
    PlayerInfo p;
    // On the bench there is no place to go by, so the player's own position decides. A keeper by
    // trade who is fielded in an outfield slot gets the outfield skills, and so does a player who
    // is not in the rows.
    for (int i = 0; i < g.count; i++)
        if (g.rows[i].player == player && g.rows[i].slot >= SLOT_BENCH)
            return DB_getPlayer(&p, player) && p.attrF == POS_GOALKEEPER;
    return false;
}

void showAttributes(FEScreen *s)
{
    const LineupEntry *entry = nullptr;
    const uint32_t player = shownPlayer(s, &entry);
    const bool keeper = player && isKeeper(player, entry);
    char16_t row[160] = {};
    int at = 0;
    auto put = [&](const char16_t *t) {
        // Stops at 159 characters, which keeps the last of the 160 free for the closing zero. A
        // null text adds nothing.
        for (int i = 0; t && t[i] && at < 159; i++)
            row[at++] = t[i];
        row[at] = 0;
    };
    for (int i = 0; i < ATTRS; i++) {
        if (i)
            put(u";");
        put(TEXT_get(keeper ? kKeeperHeads[i] : kOutfieldHeads[i]));
    }
    if (FEObject *h = CUSTEDIT_find(s, "ATRI")) {
        FEOBJ_send(h, FELIST_MSG_EMPTY, 0, 0);
        FEOBJ_send(h, FELIST_MSG_ADD, (intptr_t)row, 0);
    }
    FEObject *a = CUSTEDIT_find(s, "ATTR");
    if (!a)
        return;
    FEOBJ_send(a, FELIST_MSG_EMPTY, 0, 0);
    PlayerInfo p;
    // With nobody to show, the headings are already in place and the value list stays empty.
    if (!player || !DB_getPlayer(&p, player))
        return;
    char text[64] = "";
    int n = 0;
    // Skills are stored from zero and shown from one, so a stored 6 reads 7. The values are joined
    // by semicolons in the order of the headings; eight values of up to three digits need at most
    // 31 characters, well within the buffer.
    for (int i = 0; i < ATTRS; i++)
        n += std::snprintf(text + n, sizeof text - (size_t)n, i ? ";%d" : "%d",
                           p.skills[keeper ? kKeeper[i] : kOutfield[i]] + 1);
    FEOBJ_send(a, FELIST_MSG_ADD, (intptr_t)FEUTIL_tempWide(text), 0);
}

void focusList(FEScreen *s, const char *id)
{
    if (FEObject *l = CUSTEDIT_find(s, id)) {
        FE_setFocus(s, l);
        // The list is told to select the row it already has, so the focus moves there without
        // changing the row.
        FEOBJ_send(l, FELIST_MSG_SELECT, 0, (intptr_t)FEOBJ_send(l, FELIST_MSG_GETSEL, 0, 0));
    }
}

void enter(FEScreen *s)
{
    const bool japanese = CONFIG_getint("LANGUAGE_ID") == LANGUAGE_JAPANESE;
    CUSTEDIT_hideObject(s, japanese ? "BTN4" : "BTN1");
    CUSTEDIT_hideObject(s, japanese ? "BTN3" : "BTN2");
    TeamInfo info;
    if (DB_getTeam(&info, (uint32_t)FESCR_tm_context()->teamId, SHEET_MODE)) {
        CUSTEDIT_setText(s, "TMNM", info.name);
        if (FESCR_tm_isPause())
            CUSTEDIT_setText(s, "TEEM", info.name);
    }
    FESCR_tm_initMarkers(s);
    // The reset has to come before the loading below, which fills this very state. The players are
    // then read before the status is shown, and refresh comes last because it looks for the
    // captain among them.
    g = KickState{};
    FESCR_tmkick_loadTakers(s);
    fillPlayers(s);
    FESCR_tmkick_showStatus(s);
    FESCR_tmkick_refresh(s);
}

// Picking a player: the row marked, the page follows him.
void pick(FEScreen *s)
{
    // Earlier marks go first, so that one player at most is marked. His id goes into g.selected,
    // where assign finds it after the focus has moved to a takers' list.
    unmarkAll(s);
    FEObject *l = CUSTEDIT_find(s, "PLYR");
    const int r = CUSTEDIT_getListSel(s, "PLYR");
    if (l && r >= 0 && r < g.count) {
        FEOBJ_send(l, FELIST_MSG_SELECT, 0, r);
        FEOBJ_send(l, FELIST_MSG_STATUSOR, r, FELIST_ITEM_MARKED);
        g.selected = g.rows[r].player;
    }
    FESCR_tmkick_refresh(s);
    CUSTEDIT_playSound(s, PICK_SOUND);
}

void activate(FEScreen *s, FEObject *o, uint32_t key)
{
    // Tells choosing from moving: on the takers' lists these two keys fill the slot, and any other
    // key goes to switchList.
    const bool select = key == KEY_SELECT || key == KEY_BUTTON;
    if (is(o, "PLYR")) {
        // Key 1 just follows the row in the player list; every other key picks the player on it.
        if (key == 1)
            FESCR_tmkick_refresh(s);
        else
            pick(s);
        return;
    }
    if (is(o, "KIKR")) {
        if (!select) {
            FESCR_tmkick_switchList(s, o);
            return;
        }
        // Assigning needs the picked player and the selected row, so it runs before the pick is
        // cleared. Reloading then shows the new name. With nobody picked the slot keeps its taker,
        // and the rest still runs. One pick fills one slot.
        FESCR_tmkick_assign(s, "KIKR");
        FESCR_tmkick_loadTakers(s);
        g.selected = NONE;
        unmarkAll(s);
        focusList(s, "KIKR");
        FESCR_tmkick_refresh(s);
        return;
    }
    if (is(o, "PNNM")) {
        if (!select) {
            FESCR_tmkick_switchList(s, o);
            return;
        }
        FESCR_tmkick_assign(s, "PNNM");
        FESCR_tmkick_loadTakers(s);
        FESCR_tmkick_clearMarks(s);
        focusList(s, "PNNM");
        FESCR_tmkick_refresh(s);
    }
}

void keep(FEScreen *) { FESCR_tm_storeTakers(); }

// Loads the edit buffer again from the context's summaries. Handed with keep to FESCR_tm_answer,
// which gets both ways of ending the page.
void discard(FEScreen *)
{
    TmContext &ctx = *FESCR_tm_context();
    FESCR_tm_reloadBuffer(ctx.summaries, ctx.summaryWords);
}

} // namespace

// Splits the buffer's flat array into the two lists and fills both. The buffer is the source, so
// this must follow each assignment for g.kick and g.penalty to be right.
void FESCR_tmkick_loadTakers(FEScreen *s)
{
    int32_t takers[TM_TAKERS] = {};
    FESCR_tm_getTakers(takers);
    std::memcpy(g.kick, takers, sizeof g.kick);
    std::memcpy(g.penalty, takers + TM_PENALTY_FIRST, sizeof g.penalty);
    fillTakerList(s, "KIKR", g.kick, KICK_ROWS);
    fillTakerList(s, "PNNM", g.penalty, PENALTY_ROWS);
}

void FESCR_tmkick_assign(FEScreen *s, const char *listId)
{
    if (g.selected == NONE)
        return;
    const bool penalty = std::strcmp(listId, "PNNM") == 0;
    const int row = CUSTEDIT_getListSel(s, penalty ? "PNNM" : "KIKR");
    if (row < 0 || row >= (penalty ? PENALTY_ROWS : KICK_ROWS))
        return;
    // Penalty rows are moved up behind the kicks: row 2 of "KIKR" is slot 2, and row 2 of "PNNM"
    // is TM_PENALTY_FIRST + 2. The row was checked against its own list above, so a kick row can't
    // reach a penalty slot.
    FESCR_tm_setTaker(penalty ? TM_PENALTY_FIRST + row : row, (uint32_t)g.selected);
    g.kickRow = row;
    FESCR_tm_setChanged(1);
}

void FESCR_tmkick_clearMarks(FEScreen *s)
{
    g.selected = NONE;
    unmarkAll(s);
}

// Looks for the captain anew each time, then places his marker and shows the status, both of which
// take the row found here. Entries without a player are skipped, or a captain of 0 would match
// them. If no row matches, or there is no buffer, NONE is passed on.
void FESCR_tmkick_refresh(FEScreen *s)
{
    const TmEditBuffer *b = FESCR_tm_buffer();
    g.captainRow = NONE;
    for (int i = 0; b && i < g.count; i++)
        if (g.rows[i].player && g.rows[i].player == b->working.captain)
            g.captainRow = i;
    FESCR_tm_placeCaptain(s, g.captainRow);
    FESCR_tmkick_showStatus(s);
    showAttributes(s);
}

void FESCR_tmkick_showStatus(FEScreen *s) { FESCR_tm_showStatus(s, g.rows, g.count, g.captainRow); }

// Lets the keys cross between the two takers' lists at their touching ends. switchState remembers
// the edge row from the previous call, so reaching the edge and going past it are two separate
// steps.
void FESCR_tmkick_switchList(FEScreen *s, FEObject *o)
{
    if (is(o, "KIKR")) {
        const int row = CUSTEDIT_getListSel(s, "KIKR");
        // With four kick rows the last is 3. The call that finds row 3 first just notes it; the
        // next one, still on row 3, moves to the top of the penalty list. Any other row overwrites
        // the note.
        if (row == LAST_KICK_ROW && g.switchState == LAST_KICK_ROW) {
            g.switchState = 0;
            if (FEObject *p = CUSTEDIT_find(s, "PNNM")) {
                FEOBJ_send(p, FELIST_MSG_SHOW, 0, 0);
                FE_setFocus(s, p);
            }
        } else {
            g.switchState = row;
        }
    } else if (is(o, "PNNM")) {
        if (CUSTEDIT_getListSel(s, "PNNM") != 0)
            return;
        // On the first penalty row a state of 0 means the edge was already noted, so the focus
        // returns to the kicks. The state becomes the last kick row, so one more key there crosses
        // over again. Any other state is first set to 0 and the focus stays.
        if (g.switchState != 0) {
            g.switchState = 0;
        } else {
            g.switchState = LAST_KICK_ROW;
            focusList(s, "KIKR");
        }
    } else {
        focusList(s, "KIKR");
    }
    FESCR_tmkick_refresh(s);
}

int FESCR_tmkick_selectedPlayer() { return g.selected; }
int FESCR_tmkick_switchState() { return g.switchState; }

intptr_t FESCR_tmkick_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        if (FESCR_tm_pageEntered())
            enter(s);
        break;
    case FEMSG_ACTIVATE:
        // Without an edit buffer the key is still taken but does nothing, as there are no takers
        // to read or set.
        if (FESCR_tm_buffer())
            activate(s, reinterpret_cast<FEObject *>(p1), (uint32_t)p2);
        return 1;
    case FELIST_MSG_CHANGED: {
        FEObject *o = reinterpret_cast<FEObject *>(p1);
        if (!FESCR_tm_buffer())
            return 1;
        if (is(o, "KIKR") || is(o, "PNNM")) {
            FESCR_tmkick_refresh(s);
        } else if (is(o, "PLYR")) {
            FESCR_tmkick_refresh(s);
            FESCR_tmkick_loadTakers(s);
        }
        return 1;
    }
    case FEMSG_COMMAND:
        // A command the shared handler doesn't take goes on to the default screen procedure.
        if (FESCR_tm_command(s, reinterpret_cast<FEObject *>(p1)))
            return 1;
        break;
    case FEMSG_BACK:
    case FEMSG_FORWARD:
        FESCR_tm_leave(s, 0);
        return 1;
    case FEMSG_ANSWER:
        // Just the answer 1 sets the exit code; any other closes the matter here without effect.
        if (p1 == TM_BOX_QUIT) {
            if (p2 == 1)
                FE_setExitCode(1);
            return 1;
        }
        if ((p1 == TM_BOX_KEEP || p1 == TM_BOX_DISCARD || p1 == TM_BOX_FULL) && p2 == 1) {
            // The full table's box is answered as a discard: nothing is
            // kept of what could not be stored.
            FESCR_tm_answer(s, p1 == TM_BOX_KEEP ? TM_BOX_KEEP : TM_BOX_DISCARD, 1, keep, discard);
        }
        return 1;
    case FEMSG_KEYCODE:
        // In a pause menu key 1 acts as a press of the back button, if the screen has one, and the
        // other keys are swallowed. Outside it the key goes to FE_handleNetKey.
        if (FE_isPauseMode()) {
            if (p2 == 1)
                if (FEObject *back = CUSTEDIT_find(s, "IBAC"))
                    FE_callScreenProc(s, FEMSG_COMMAND, (intptr_t)back, 0);
            return 1;
        }
        FE_handleNetKey(s, (int)p2);
        return 1;
    case FEMSG_LEAVE:
        // The buffer stays: the hub and the next page of the family use it.
        break;
    default:
        break;
    }
    // Leaving, commands and box answers are dealt with above, so what remains goes to the
    // framework's default and not to the family's shared page handler that the formation page ends
    // in.
    return FE_defaultScreenProc(s, message, p1, p2);
}

void FESCR_tmkick_register() { FE_registerScreen(SCR_TMKICK, FESCR_tmkick_proc, 6); }
