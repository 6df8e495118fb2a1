// The highlights screen "highlite" (group 16): the replay list of the
// user's folder, one row a highlight; a row opens the choice of playing it
// back or deleting it.
#include "frontend/screens/highlite.h"

#include "cmn/bytes.h"
#include "cmn/mem.h"
#include "cmn/wstr.h"
#include "data/feio.h"
#include "data/matchsetup.h"
#include "data/text.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/msgbox.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"
#include "frontend/screens/teampick.h"
#include "frontend/widgets/fehelp.h"
#include "frontend/widgets/felist.h"
#include "shell/options.h"

#include <cstring>

namespace {

// Entering the screen allocates a work block, loads the replay list and fills the list object,
// noting in rowSlot which replay slot each row stands for. Activating a row turns it into a slot
// and opens a question box; the slot stays in the work block, because the answer arrives later as
// a separate message. A delete or a cancel drops the choice and fills the list again, so rows and
// slots agree once more. Leaving frees the replay list and the block.
constexpr int GAME_MODE_HIGHLIGHTS = 5;
constexpr int ROW_CHARS = 160;
constexpr int ANSWER_PLAY = 7, ANSWER_DELETE = 8;

// The screen's work block, from the front end's memory while it is up.
struct HiliteWork {
    int32_t mode;
    int32_t slot; // the highlight chosen, -1 none
    int32_t row;  // the row chosen, -1 none
    uint8_t header[FEIO_REPLAY_HEADER_BYTES];
    // Maps a list row to its replay slot. The two differ as soon as an earlier slot could not be
    // read.
    int16_t rowSlot[FEIO_REPLAYS];
    // Counts real highlights, so it stays 0 while the list object holds its one placeholder row.
    int32_t rows;
    int32_t empty; // the list shows only its placeholder row
};

// Null while the screen is down, and also while it is up if the allocation in enter failed.
HiliteWork *work;

uint32_t oid(const char *text) { return FEUTIL_strToId(text); }

FEObject *find(FEScreen *s, const char *text) { return FEOBJ_find(s, oid(text)); }

// A 16-bit text field of the header, ended inside out.
void headerText(const uint8_t *header, int at, int units, char16_t *out)
{
    // Copying ends at the first zero unit or after units characters, and the terminator follows,
    // so out needs room for units + 1.
    int n = 0;
    for (; n < units; n++) {
        const char16_t c = (char16_t)bytes::getLE16(header + at + 2 * n);
        if (!c)
            break;
        out[n] = c;
    }
    out[n] = 0;
}

void fillList(FEScreen *s)
{
    FEObject *list = find(s, "TXT1");
    // Without the list object only the sends are skipped; the rows are still counted and mapped.
    if (list)
        FEOBJ_send(list, FELIST_MSG_EMPTY, 0, 0);
    work->rows = 0;
    work->empty = 0;
    char16_t row[ROW_CHARS];
    uint8_t header[FEIO_REPLAY_HEADER_BYTES];
    for (int slot = 0; slot < FEIO_REPLAYS; slot++) {
        // An unreadable slot leaves no gap: with slots 0 and 2 readable, row 0 maps to slot 0 and
        // row 1 to slot 2.
        if (FEIO_getReplayInfo(slot, header) != FEIO_OK)
            continue;
        FESCR_highlite_formatRow(header, row, ROW_CHARS);
        if (list)
            FEOBJ_send(list, FELIST_MSG_ADD, (intptr_t)row, 0);
        work->rowSlot[work->rows++] = (int16_t)slot;
    }
    if (work->rows == 0) {
        // The message goes before the first semicolon, where a highlight has its name, and what
        // follows stays empty.
        const WSTR_Arg args[3] = {WSTR_txt(TEXT_get(FESCR_HILITE_TEXT_EMPTY)), WSTR_txt(u""), WSTR_txt(u"")};
        WSTR_format(row, ROW_CHARS, u"%s;%s;%s", args, 3);
        if (list)
            FEOBJ_send(list, FELIST_MSG_ADD, (intptr_t)row, 0);
        // Makes activate ignore the placeholder row and FESCR_highlite_rowCount report 0.
        work->empty = 1;
    }
    const int shown = work->empty ? 1 : work->rows;
    // The bar is given the number of rows beyond the six visible: 9 highlights give 3, and the
    // placeholder alone gives -5.
    FEHELP_setListCount(s, oid("SBR1"), shown - FESCR_HILITE_VISIBLE, oid("SUA1"), oid("SDA1"), oid("SBB1"),
                        oid("TXT1"));
    // After a delete the old position could lie past the end of the shorter list.
    FEHELP_resetScrollPos(s, oid("SBR1"));
}

// The answer to this box has no case of its own in answer, which passes it on to FESCR_answer.
void failed(FEScreen *s) { MSGBOX_open(s, FESCR_HILITE_TEXT_FAILED, 0, 0, FESCR_HILITE_BOX_FAILED); }

void play(FEScreen *s)
{
    const int slot = work->slot;
    // Reading the slot again leaves this highlight's header in work->header for the setup below.
    // The second call has no buffer and must return exactly 1 for the playback to go on.
    if (slot < 0 || FEIO_getReplayInfo(slot, work->header) != FEIO_OK || FEIO_getReplayInfo(slot, nullptr) != 1) {
        failed(s);
        return;
    }
    const uint8_t *h = work->header;
    for (int side = 0; side < 2; side++) {
        // Side 1 reads its group at offset 106 and its team at 110.
        const uint32_t group = bytes::getLE16(h + FESCR_HILITE_GROUP_AT + 2 * side);
        const uint32_t team = bytes::getLE16(h + FESCR_HILITE_TEAM_AT + 2 * side);
        MATCHSETUP_setGroup(side, group);
        MATCHSETUP_setTeam(side, team);
        MATCHSETUP_setAltGroup(side, group);
        MATCHSETUP_setAltTeam(side, team);
    }
    // The highlight plays as a one-off match of its own game mode; the
    // loaded replay is what the match shows.
    GameOptions *o = OPTIONS_getCurrent();
    // The mode is read back below to choose the loading page; mode 5 has no case there and takes
    // the default, SCR_FLOAD.
    OPTIONS_setGameMode(o, GAME_MODE_HIGHLIGHTS);
    FESCR_startOneOffMatch(0);
    FE_gotoScreen(FESCR_highlite_loadScreen(OPTIONS_getGameMode(o)), 0);
}

void answer(FEScreen *s, int box, int code)
{
    if (box == FESCR_HILITE_BOX_CHOICE && code == ANSWER_PLAY) {
        play(s);
        return;
    }
    if (box == FESCR_HILITE_BOX_CHOICE && code == ANSWER_DELETE) {
        // The slot is checked before the question is asked, and work->slot is kept so that the
        // later answer knows what to delete.
        if (work->slot >= 0 && FEIO_getReplayInfo(work->slot, work->header) == FEIO_OK)
            MSGBOX_open(s, FESCR_HILITE_TEXT_DELETE, 8, 0, FESCR_HILITE_BOX_DELETE);
        else
            failed(s);
        return;
    }
    if (box == FESCR_HILITE_BOX_DELETE && code == 1) {
        // The list is loaded again whether or not the delete worked, so the rows show what is
        // really stored.
        if (FEIO_deleteReplay(work->slot) != 1)
            failed(s);
        FEIO_loadReplayList();
    }
    // Also reached when the delete question is refused or the choice box is cancelled.
    if (box == FESCR_HILITE_BOX_DELETE || box == FESCR_HILITE_BOX_CHOICE) {
        work->slot = work->row = -1;
        fillList(s);
        return;
    }
    FESCR_answer(s, box, code);
}

void activate(FEScreen *s, FEObject *o)
{
    // Other objects, and a null one, go to the command handling shared with other screens.
    if (!o || o->id != oid("TXT1")) {
        FESCR_command(s, o);
        return;
    }
    if (work->empty || work->rows == 0)
        return;
    const int row = (int)FEOBJ_send(o, FELIST_MSG_GETSEL, 0, 0);
    // The selection indexes rowSlot below, so a negative or too large row must stop here.
    if (row < 0 || row >= work->rows)
        return;
    work->row = row;
    work->slot = work->rowSlot[row];
    MSGBOX_open(s, FESCR_HILITE_TEXT_CHOICE, 22, 0, FESCR_HILITE_BOX_CHOICE);
}

void enter(FEScreen *s)
{
    work = static_cast<HiliteWork *>(MEM_alloc("savegame", (int)sizeof(HiliteWork), 0));
    // Without the block the list stays unfilled, and the procedure leaves commands and answers to
    // the default handling.
    if (!work)
        return;
    std::memset(work, 0, sizeof *work);
    work->mode = 2;
    // Zero is a real slot and a real row, so the cleared block needs -1 for no choice.
    work->slot = work->row = -1;
    // Must come before fillList, which asks for each slot's header.
    FEIO_loadReplayList();
    fillList(s);
}

intptr_t FESCR_highlite_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        enter(s);
        break;
    // Enter and leave end in break, not return, so the default procedure sees them too.
    case FEMSG_LEAVE:
        FEIO_freeReplayList();
        if (work)
            MEM_free(work);
        work = nullptr;
        break;
    case FEMSG_ACTIVATE:
    case FEMSG_COMMAND:
        if (!work)
            break;
        activate(s, reinterpret_cast<FEObject *>(p1));
        return 0;
    case FEMSG_ANSWER:
        if (!work)
            break;
        answer(s, (int)p1, (int)p2);
        return 0;
    case FEMSG_BACK:
        FE_gotoPrevScreen();
        return 0;
    case FEMSG_KEYCODE:
        FE_handleNetKey(s, (int)p2);
        return 0;
    case FEMSG_CHANGED: {
        auto *o = reinterpret_cast<FEObject *>(p1);
        // Only this scroll bar moves the list; changes of other objects go to the default
        // procedure.
        if (o && o->id == oid("SBR1")) {
            FEHELP_syncListToScrollBar(s, o, oid("TXT1"));
            return 0;
        }
        break;
    }
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

} // namespace

// The name is the first field in both cases and only the second one switches: kind 47 gives
// "name;name: teams", another kind "name;date: teams".
void FESCR_highlite_formatRow(const uint8_t *header, char16_t *out, int room)
{
    char16_t name[FESCR_HILITE_NAME_UNITS + 1], date[FESCR_HILITE_DATE_UNITS + 1];
    headerText(header, FESCR_HILITE_NAME_AT, FESCR_HILITE_NAME_UNITS, name);
    headerText(header, FESCR_HILITE_DATE_AT, FESCR_HILITE_DATE_UNITS, date);
    const bool named = (int32_t)bytes::getLE32(header + FESCR_HILITE_KIND_AT) == FESCR_HILITE_NAMED;
    // The team names come from one buffer: the first is copied out.
    char16_t home[40] = {};
    const char16_t *h = FEHELP_teamName(bytes::getLE16(header + FESCR_HILITE_TEAM_AT));
    // Stops after 39 units so that the zeroed buffer keeps its terminator; a null name leaves it
    // empty.
    for (int i = 0; h && h[i] && i < 39; i++)
        home[i] = h[i];
    const char16_t *away = FEHELP_teamName(bytes::getLE16(header + FESCR_HILITE_TEAM_AT + 2));
    char16_t teams[96];
    const WSTR_Arg pair[2] = {WSTR_txt(home), WSTR_txt(away)};
    WSTR_format(teams, 96, TEXT_get(FESCR_HILITE_TEXT_TEAMS), pair, 2);
    const WSTR_Arg args[3] = {WSTR_txt(name), WSTR_txt(named ? name : date), WSTR_txt(teams)};
    WSTR_format(out, (size_t)room, u"%s;%s: %s", args, 3);
}

// Modes 12 to 16 and 19 to 36 share one page. Modes 17 and 18 lie between the two ranges and take
// the default.
const char *FESCR_highlite_loadScreen(int mode)
{
    if ((mode >= 12 && mode <= 16) || (mode >= 19 && mode <= 36))
        return SCR_TOULOAD;
    switch (mode) {
    case 7: return SCR_CCLOAD;
    case 8: return SCR_CLLOAD;  // "clsload" is the league family's "clload"
    case 9: return SCR_FLOAD;   // the "tnc" cup has no loading page of its own
    case 11: return SCR_CMPLOAD;
    default: return SCR_FLOAD;
    }
}

int FESCR_highlite_rowCount() { return work ? (work->empty ? 0 : work->rows) : 0; }

// The check against work->rows also gives -1 for the placeholder row.
int FESCR_highlite_slotOfRow(int row) { return work && row >= 0 && row < work->rows ? work->rowSlot[row] : -1; }

void FESCR_highlite_register() { FE_registerScreen(SCR_HIGHLITE, FESCR_highlite_proc, 16); }
