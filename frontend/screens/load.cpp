// The saved-game screen "load" (see load.h).
#include "frontend/screens/load.h"

#include "cmn/bytes.h"
#include "cmn/config.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "cmn/wstr.h"
#include "data/feio.h"
#include "data/text.h"
#include "frontend/fescr.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/feglue.h"
#include "frontend/framework/fenav.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/msgbox.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"
#include "frontend/storage.h"
#include "frontend/widgets/fehelp.h"
#include "frontend/widgets/felist.h"
#include "frontend/widgets/feslider.h"
#include "frontend/widgets/fewidgets.h"
#include "pc/timer.h"
#include "shell/options.h"
#include "shell/pads.h"
#include "tournament/fetm.h"
#include "tournament/tmstate.h"

#include <cstring>
#include <initializer_list>

namespace {

// Index into Work::status; build copies it to w.device, and the rest of the code reads the device
// from there.
constexpr int DEVICE = 0;
// Also the page step and the number of marker objects, TIK1 to TIK5, so the three must change
// together.
constexpr int VISIBLE_ROWS = 5;
// The list scrolls in these units while the slider and the markers count whole rows: a scroll
// offset of 72 is top row 2.
constexpr int ROW_HEIGHT = 36;
// A slot gives at most one row, since the row for a new save takes a slot that has none yet, and
// the settings add one more. addRow drops whatever would go past this.
constexpr int MAX_ROWS = FEIO_SLOTS + 2;
constexpr int ROW_CHARS = 160;
constexpr int WAIT_TICKS = 80; // platform-timer ticks the pop-up stays up at least
constexpr int SOUND_TAB = 3, SOUND_REFUSED = 6;
constexpr int LANGUAGE_SECOND_TEAM_FIRST = 10;

// Operations.
enum { OP_SETTINGS = 0, OP_GAME = 1, OP_DIRECT = 3 };

// Screen states.
enum {
    ST_ANSWER = 0, // a question is open: nothing until its answer
    // Entry of the re-read chain: once no box is open it runs through the status, the directory,
    // the list and the show state back to idle. Code that changed the storage comes back here or
    // sets stale.
    ST_WAIT_BOX = 1,
    ST_STATUS = 2,
    ST_DIRECTORY = 3,
    ST_BUILD = 4,
    ST_SHOW = 5,
    // Passed twice when a question is needed: first unconfirmed, which opens the question, then
    // with confirmed set, which starts the operation.
    ST_ACTION = 6,
    ST_SAVE = 7,
    ST_STOPPED = 9,
    ST_LOAD = 11,
    ST_WAIT = 12,
    ST_RESULT = 13,
    ST_FORMAT = 14,
    ST_FORMAT_RUN = 15,
    ST_FORMAT_WAIT = 16,
    ST_FORMAT_DONE = 17,
    // The state in which list, arrow and marker input is taken; a set stale flag sends it back
    // into the re-read chain.
    ST_IDLE = 18,
};

// Question results (state 6 to 13).
enum { ASK_DELETE = -15, ASK_OVERWRITE = -8, ASK_SETTINGS = -17, ASK_GAME = -16 };

// Box ids.
enum {
    BOX_STALE = 0,
    BOX_FORMAT_FAILED = 1,
    BOX_STOP = 2,
    BOX_OVERWRITE = 3,
    BOX_DELETE = 4,
    BOX_SAVE_GAME = 5,
    BOX_SAVE_SETTINGS = 6,
    BOX_RETRY = 7,
    BOX_UNFORMATTED = 8,
    BOX_PROCEED = 9,
    BOX_STOP2 = 11,
    BOX_UNFORMAT = 12,
    BOX_LEAVE = 13,
    BOX_DONE = 14,
    BOX_LOAD_FAILED = 15,
    BOX_CHOICE = FESCR_LOAD_BOX_CHOICE,
    BOX_POPUP = 17,
    BOX_FULL = FESCR_LOAD_BOX_FULL,
    BOX_FRESH = 19,
    BOX_FORGET = 20,
};

// Answer codes of the choice box.
enum { CHOICE_LOAD = 7, CHOICE_DELETE = 8, CHOICE_CANCEL = 9 };

// What stands behind one line of the list widget, at the same index. The slot is -1 for the
// settings row and for the row of an empty list.
struct Row {
    int kind;
    int slot;
};

struct Work;
// Saves or loads the slot; with erase set it deletes it instead. The result is a FEIO status,
// FEIO_OK on success.
typedef int (*GameOp)(void *context, int slot, int erase);
typedef int (*SettingsOp)(void *context, int erase);
// Returns 1 to re-read the list, 2 when a question is open and the machine must wait for it, and 0
// to go idle.
typedef int (*ResultHandler)(FEScreen *screen, Work &w, int result);

// The screen's work block, from the front-end pool while the screen lives.
struct Work {
    int mode;
    int deleteMode; // the mode a delete was chosen in
    int device;
    int slot;
    int state;
    int op;
    int deleting;
    int confirmed;  // the question of the action was answered yes
    int overwrite;  // the chosen save slot is in use
    // Set by openBox and cleared by answer. While set, further boxes, list input and leaving are
    // refused.
    int boxOpen;
    // Set just before a change of screen is asked for, so that a second one is not asked for while
    // the first is under way.
    int leaving;
    // The list may no longer match the storage. ST_IDLE then starts a re-read, and ST_BUILD clears
    // the flag, which ends the loop.
    int stale;
    // The status of the last operation, or one of the ASK_ codes when no operation has run yet;
    // ST_RESULT handles both the same way.
    int result;
    unsigned deadline;
    int status[4];
    GameOp gameOp;
    SettingsOp settingsOp;
    ResultHandler handler;
    uint8_t info[FEIO_SLOT_INFO_BYTES];
    Row rows[MAX_ROWS];
    int rowCount;
    // 1 for a slot that has a row, damaged ones included. A slot still at 0 after the scan counts
    // as free for a new save.
    int listed[FEIO_SLOTS];
    int listedCount;
    // The top row the markers were last drawn for; the tick compares it with the list's place to
    // notice that the list has scrolled.
    int shownTop;
};

// Null outside a visit and after a failed allocation, so users outside the state machine test it
// first.
Work *g_work;
// Read on entry, so it has to be set before the screen is opened; leaving puts it back to load
// mode.
int g_startMode = FESCR_LOAD_LOAD;
// The information parts of the present slots, kept here by an erase of the
// profile (the file layer copies slot n's part to n x 276).
uint8_t g_slotInfo[FEIO_SLOTS * FEIO_SLOT_INFO_BYTES];
// 1 after a load that went straight into its match. A loaded game here always
// goes on at its competition's screen (loadResult), so every load clears it.
int g_directMatch;

uint32_t id(const char *text) { return FEUTIL_strToId(text); }
// Null for a missing screen or object, which the callers take as nothing to do.
FEObject *find(FEScreen *s, const char *text) { return s ? FEOBJ_find(s, id(text)) : nullptr; }

void show(FEScreen *s, const char *o, bool on)
{
    if (FEObject *obj = find(s, o)) {
        if (on)
            FEOBJ_show(obj);
        else
            FEOBJ_hide(obj);
    }
}

void setText(FEScreen *s, const char *o, const char16_t *text)
{
    if (FEObject *obj = find(s, o))
        FEOBJ_send(obj, FETEXT_MSG_SETTEXT, (intptr_t)text, 0);
}

void playSound(int effect) { FEOBJ_soundPlay(nullptr, effect, 0); }

int language() { return OPTIONS_getLanguage(OPTIONS_getCurrent()); }

void forgetCurrentGame() { FEIO_setCurrentGame(0, -1, nullptr); }

int currentSlot()
{
    // Anything outside 0 to FEIO_SLOTS - 1 becomes -1, so a result of 0 or more can index the slot
    // arrays.
    const int slot = FEIO_getCurrentGameSlot();
    return slot >= 0 && slot < FEIO_SLOTS ? slot : -1;
}

// ---------------------------------------------------------------- boxes

// A box of this screen: one at a time, shown once while the box-open bit
// is set.
bool openBox(FEScreen *s, Work &w, const char16_t *text, int kind, int boxId)
{
    // The caller has to look at the result: if it waited for an answer to a box that was refused,
    // the machine would hang in ST_ANSWER.
    if (w.boxOpen)
        return false;
    w.boxOpen = 1;
    MSGBOX_openText(s, text, kind, 0, boxId, nullptr, 0);
    return true;
}

bool openBoxId(FEScreen *s, Work &w, int textId, int kind, int boxId)
{
    return openBox(s, w, TEXT_get(textId), kind, boxId);
}

// Two texts joined by a line break.
bool openBox2(FEScreen *s, Work &w, int first, int second, int kind, int boxId)
{
    // The joined text lives on the stack and its pointer is gone after this call returns, so the
    // message box is opened from within it.
    char16_t text[512];
    const WSTR_Arg args[2] = {WSTR_txt(TEXT_get(first)), WSTR_txt(TEXT_get(second))};
    WSTR_format(text, 512, u"%s\n%s", args, 2);
    return openBox(s, w, text, kind, boxId);
}

// A text with the device's label or a number in it, through the checked
// formatter (the text comes from the language files).
void formatWith(char16_t *out, int room, int textId, const WSTR_Arg &arg)
{
    WSTR_format(out, (size_t)room, TEXT_get(textId), &arg, 1);
}

// ---------------------------------------------------------------- the pop-up

const char *const popupObjects[] = {"POPU", "BACK", "BCK2", "OVR0", "OVR1", "OVR2", "OVR3", "OVR4", "OVR5",
                                    "OVR6", "OVR7", "OVR8", "OVR9", "OV10", "OV11", "TXTD"};

// A text id of 0 hides the whole group of objects and leaves the old text in TXTD; any other id
// shows the group with that text.
void popup(FEScreen *s, int textId)
{
    for (const char *o : popupObjects)
        show(s, o, textId != 0);
    if (textId)
        setText(s, "TXTD", TEXT_get(textId));
}

void popupText(FEScreen *s, const char16_t *text)
{
    for (const char *o : popupObjects)
        show(s, o, true);
    setText(s, "TXTD", text);
}

// ---------------------------------------------------------------- the list

void copyField(char16_t *out, int chars, const uint8_t *field)
{
    // Reads 16-bit little-endian characters up to a zero or until chars - 1 are copied, so the
    // result is terminated in either case: with chars 23 at most 22 characters are kept. A
    // semicolon becomes a comma because it separates the columns of a list row; a name "A;B" would
    // otherwise spill into the next column.
    int i = 0;
    for (; i < chars - 1; i++) {
        const char16_t c = (char16_t)bytes::getLE16(field + 2 * i);
        if (!c)
            break;
        out[i] = c == u';' ? u',' : c;
    }
    out[i] = 0;
}

// Info part offsets (the slot's from byte 16).
constexpr int INFO_HOME = FEIO_SLOT_HOME - FEIO_SLOT_HOME;
constexpr int INFO_AWAY = FEIO_SLOT_AWAY - FEIO_SLOT_HOME;
constexpr int INFO_LABEL = FEIO_SLOT_LABEL - FEIO_SLOT_HOME;
constexpr int INFO_NAME = FEIO_SLOT_NAME - FEIO_SLOT_HOME;

void addRow(FEScreen *s, Work &w, int kind, int slot, const char16_t *text)
{
    // Returning before both the row table and the widget are touched keeps their indexes equal,
    // which choose relies on when it takes the widget's selection as a row number.
    if (w.rowCount >= MAX_ROWS)
        return;
    w.rows[w.rowCount++] = Row{kind, slot};
    // Settings rows come with slot -1 and must not reach the array; the test of listed counts a
    // slot once.
    if (slot >= 0 && !w.listed[slot]) {
        w.listed[slot] = 1;
        w.listedCount++;
    }
    if (FEObject *l = find(s, "TXT1"))
        FEOBJ_send(l, FELIST_MSG_ADD, (intptr_t)text, 0);
}

void addRow3(FEScreen *s, Work &w, int kind, int slot, const char16_t *a, const char16_t *b, const char16_t *c)
{
    char16_t row[ROW_CHARS];
    WSTR_sprintf(row, ROW_CHARS, u"%s;%s;%s", a, b, c);
    addRow(s, w, kind, slot, row);
}

int gameStatusText(const Work &w, int slot)
{
    // In load mode the text tells whether this slot's game is the one now running; in save mode it
    // gives the slot's autosave flag, which the marker beside the row also shows.
    if (w.mode == FESCR_LOAD_LOAD)
        return slot == currentSlot() && FEIO_isCompetitionActive() ? FESCR_LOAD_TEXT_LOADED : FESCR_LOAD_TEXT_SAVED;
    return FEIO_getSlotAutosave(slot) ? FESCR_LOAD_TEXT_AUTO_ON : FESCR_LOAD_TEXT_AUTO_OFF;
}

void addGameRow(FEScreen *s, Work &w, int kind, int slot, const uint8_t *info)
{
    char16_t row[ROW_CHARS];
    FESCR_load_gameRow(row, ROW_CHARS, info, language(), gameStatusText(w, slot));
    addRow(s, w, kind, slot, row);
}

bool settingsRowApplies(const Work &w)
{
    // During a competition the list holds games alone, in both modes.
    if (FEIO_isCompetitionActive())
        return false;
    // Loading needs saved settings; saving is always offered.
    return w.mode == FESCR_LOAD_SAVE || FEIO_getProfileExists();
}

// The device's state in MEMC: empty while it can be used.
void showDevice(FEScreen *s, const Work &w)
{
    // Starts empty so that a usable device clears a message left in MEMC by an earlier read.
    char16_t text[256] = {};
    const int st = w.status[w.device];
    if (st == FEIO_DEVICE_ERROR)
        formatWith(text, 256, 1260, WSTR_txt(FEIO_getDeviceLabel(w.device)));
    else if (st == FEIO_UNFORMATTED)
        WSTR_sprintf(text, 256, u"%s", TEXT_get(w.device == 0 ? 1031 : 1032));
    else if (st == -3)
        formatWith(text, 256, 1260, WSTR_num(FEIO_getRequiredKb()));
    setText(s, "MEMC", text);
}

void buildList(FEScreen *s, Work &w)
{
    // Rebuilds from nothing: the row table, the listed flags and the widget are emptied together
    // before rows are added. With a device status other than FEIO_OK the scan is skipped and the
    // list ends up with just its placeholder row.
    showDevice(s, w);
    w.rowCount = 0;
    w.listedCount = 0;
    std::memset(w.listed, 0, sizeof w.listed);
    if (FEObject *l = find(s, "TXT1"))
        FEOBJ_send(l, FELIST_MSG_EMPTY, 0, 0);
    if (w.status[w.device] == FEIO_OK) {
        if (settingsRowApplies(w)) {
            const int text = FEIO_getStampPresent() ? FESCR_LOAD_TEXT_SETTINGS : FESCR_LOAD_TEXT_SETTINGS_UNDATED;
            const int status = w.mode == FESCR_LOAD_LOAD
                                   ? (FEIO_getProfileSaved() ? FESCR_LOAD_TEXT_LOADED : FESCR_LOAD_TEXT_SAVED)
                                   : (FEIO_getAutosave() ? FESCR_LOAD_TEXT_AUTO_ON : FESCR_LOAD_TEXT_AUTO_OFF);
            addRow3(s, w, FESCR_LOAD_ROW_SETTINGS, -1, TEXT_get(text), u" ", TEXT_get(status));
        }
        for (int slot = 0; slot < FEIO_SLOTS; slot++) {
            uint8_t info[FEIO_SLOT_INFO_BYTES];
            // A result other than these two gives no row and leaves the slot unlisted, which is
            // what makes it free below.
            const int st = FEIO_getGameInfo(slot, info);
            if (st == FEIO_OK)
                addGameRow(s, w, FESCR_LOAD_ROW_GAME, slot, info);
            else if (st == FEIO_BAD_CHECKSUM)
                addRow3(s, w, FESCR_LOAD_ROW_DAMAGED, slot, TEXT_get(FESCR_LOAD_TEXT_DAMAGED), u" ", u" ");
        }
        if (w.mode == FESCR_LOAD_SAVE && FEIO_isCompetitionActive() && FETM_getContext()) {
            // The running competition: into its remembered slot, else the
            // first free one. A remembered slot still in use is its own row
            // (choosing it overwrites).
            int target = currentSlot();
            // A damaged remembered slot is given up rather than written over without a question.
            if (target < 0 || FEIO_getGameInfo(target, nullptr) == FEIO_BAD_CHECKSUM)
                target = -1;
            // The first slot without a row wins: with slots 0 and 1 listed and 2 not, the target
            // is 2. Damaged slots are listed and so are passed over.
            if (target < 0)
                for (int slot = 0; slot < FEIO_SLOTS && target < 0; slot++)
                    if (!w.listed[slot])
                        target = slot;
            // No slot is free; answering this box rebuilds the screen in load mode, where saves
            // can be deleted.
            if (target < 0) {
                openBoxId(s, w, FESCR_LOAD_TEXT_SLOTS_FULL, 0, BOX_FULL);
            } else if (!w.listed[target]) {
                // The slot holds nothing yet, so the row is described from the running competition
                // instead of from storage.
                uint8_t info[FEIO_SLOT_INFO_BYTES] = {};
                FEIO_fillCurrentInfo(info);
                addGameRow(s, w, FESCR_LOAD_ROW_NEW, target, info);
            }
        }
    }
    // Keeps at least one row in the list; choosing this one reads the storage again.
    if (w.rowCount == 0)
        addRow3(s, w, FESCR_LOAD_ROW_EMPTY, -1, TEXT_get(FESCR_LOAD_TEXT_NOTHING), u" ", u" ");
    // One more than VISIBLE_ROWS: the scroll bar shows up as soon as a row is out of view.
    const bool bar = w.rowCount >= 6;
    for (const char *o : {"SBR1", "SUA1", "SDA1", "SBB1"})
        show(s, o, bar);
    if (FEObject *l = find(s, "TXT1")) {
        // The selection survives a rebuild when its row number still exists; after a delete that
        // shortened the list it falls back to row 0.
        const int sel = (int)FEOBJ_send(l, FELIST_MSG_GETSEL, 0, 0);
        FEOBJ_send(l, FELIST_MSG_SHOW, 0, sel >= 0 && sel < w.rowCount ? sel : 0);
    }
}

int topRow(FEScreen *s)
{
    // Whole rows, rounded down: an offset of 80 is still row 2. Without the list object it is 0.
    FEObject *l = find(s, "TXT1");
    return l ? (int)FEOBJ_send(l, FELIST_MSG_SCROLLY, 0, 0) / ROW_HEIGHT : 0;
}

bool hasMarker(const Row &r)
{
    return r.kind == FESCR_LOAD_ROW_SETTINGS || r.kind == FESCR_LOAD_ROW_GAME || r.kind == FESCR_LOAD_ROW_NEW;
}

bool markerOn(const Row &r)
{
    // Ask hasMarker first: other kinds have no flag here, and the empty row's slot is -1.
    if (r.kind == FESCR_LOAD_ROW_SETTINGS)
        return FEIO_getAutosave() != 0;
    return FEIO_getSlotAutosave(r.slot) != 0;
}

// The page arrows by the list's place, the scroll bar and the markers
// beside the rows shown.
void refreshMarkers(FEScreen *s, Work &w)
{
    const int top = topRow(s);
    w.shownTop = top;
    if (FEObject *a = find(s, "ARL1"))
        FEOBJ_send(a, top > 0 ? FEMSG_ENABLE : FEMSG_DISABLE, 0, 0);
    // With 8 rows the arrow is on at top row 2, as 2 + 5 is below 8, and off at top row 3, where
    // the last row is in view.
    if (FEObject *a = find(s, "ARR1"))
        FEOBJ_send(a, top + VISIBLE_ROWS < w.rowCount ? FEMSG_ENABLE : FEMSG_DISABLE, 0, 0);
    if (FEObject *bar = find(s, "SBR1")) {
        // The slider's range is the count of rows out of view: 8 rows give 3, and 4 rows give -1,
        // which is raised to 0.
        const int hidden = w.rowCount - VISIBLE_ROWS;
        FEOBJ_send(bar, FESLIDER_MSG_MAXIMUM, 0, hidden > 0 ? hidden : 0);
        // When the slider itself moved, the list has just been scrolled to match it, so the values
        // agree and nothing is sent back to the slider.
        if (FEOBJ_send(bar, FESLIDER_MSG_GET, 0, 0) != top)
            FEOBJ_send(bar, FESLIDER_MSG_SET, 0, top);
    }
    for (int k = 0; k < VISIBLE_ROWS; k++) {
        char name[5] = {'T', 'I', 'K', (char)('1' + k), 0};
        const int row = top + k;
        // Markers belong to save mode; a place past the last row, or beside a damaged or empty
        // row, has its marker hidden.
        const bool on = w.mode == FESCR_LOAD_SAVE && row < w.rowCount && hasMarker(w.rows[row]);
        show(s, name, on);
        if (on)
            if (FEObject *o = find(s, name))
                FEOBJ_send(o, FEMSG_MARK, 0, markerOn(w.rows[row]) ? 1 : 0);
    }
}

void page(FEScreen *s, Work &w, bool down)
{
    if (FEObject *l = find(s, "TXT1")) {
        const int top = topRow(s);
        int next = top + (down ? VISIBLE_ROWS : -VISIBLE_ROWS);
        const int last = w.rowCount > VISIBLE_ROWS ? w.rowCount - VISIBLE_ROWS : 0;
        // Clamped so the last page stays full: with 12 rows, last is 7, and paging down from top
        // row 5 goes to 7 and not to 10.
        next = next < 0 ? 0 : next > last ? last : next;
        FEOBJ_send(l, FELIST_MSG_SETSCROLLY, 0, next * ROW_HEIGHT);
        const int sel = (int)FEOBJ_send(l, FELIST_MSG_GETSEL, 0, 0);
        // A selection scrolled out of view moves to the first visible row, so that an activation
        // acts on something the user can see.
        if (sel < next || sel >= next + VISIBLE_ROWS)
            FEOBJ_send(l, FELIST_MSG_SELECT, 0, next);
    }
    refreshMarkers(s, w);
}

// ---------------------------------------------------------------- modes

int settingsLoad(void *context, int erase)
{
    // The outcome is read back from FEIO_getStatus, which gives the profile calls the same result
    // form as the game calls.
    FEIO_loadProfile(context, erase);
    return FEIO_getStatus();
}

int settingsSave(void *context, int erase)
{
    FEIO_saveProfile(context, erase);
    return FEIO_getStatus();
}

int saveResult(FEScreen *s, Work &w, int result);
int loadResult(FEScreen *s, Work &w, int result);

void setOperations(Work &w)
{
    // The three pointers have to match the mode, so build calls this at each mode change. Deletes
    // use the same operations with erase set, but ST_RESULT sends their outcome to saveResult in
    // either mode.
    if (w.mode == FESCR_LOAD_LOAD) {
        w.gameOp = FEIO_loadGame;
        w.settingsOp = settingsLoad;
        w.handler = loadResult;
    } else {
        w.gameOp = FEIO_saveGame;
        w.settingsOp = settingsSave;
        w.handler = saveResult;
    }
}

// The screen in a mode, with a new work block when asked.
void build(FEScreen *s, int mode, bool fresh)
{
    // A fresh build replaces the work block and starts with no slot and an unread device. Without
    // fresh the block must already exist, and its device, status, open-box and stale values are
    // kept.
    if (fresh) {
        if (g_work)
            MEM_free(g_work);
        g_work = static_cast<Work *>(MEM_alloc("savegame", (int)sizeof(Work), 0));
        // The screen then stays up without a work block: nothing is listed, and the message
        // handler passes over the parts that need one.
        if (!g_work)
            return;
        std::memset(static_cast<void *>(g_work), 0, sizeof(Work));
        g_work->device = DEVICE;
        g_work->slot = -1;
        for (int &st : g_work->status)
            st = FEIO_CANNOT_READ;
    }
    Work &w = *g_work;
    w.mode = mode;
    if (FEObject *b = find(s, "BTNL"))
        FEOBJ_send(b, FEMSG_MARK, 0, mode == FESCR_LOAD_LOAD);
    if (FEObject *b = find(s, "BTNS"))
        FEOBJ_send(b, FEMSG_MARK, 0, mode == FESCR_LOAD_SAVE);
    if (FEObject *bar = find(s, "SBR1"))
        FEOBJ_send(bar, FESLIDER_MSG_SET, 0, 0);
    if (FEObject *l = find(s, "TXT1")) {
        FEOBJ_send(l, FELIST_MSG_EMPTY, 0, 0);
        FEOBJ_send(l, FELIST_MSG_SETSCROLLY, 0, 0);
    }
    w.rowCount = 0;
    // With no storage there is nothing to read, so the re-read chain is not started and the list
    // stays empty.
    w.state = FEIO_isStorageReady() ? ST_WAIT_BOX : ST_IDLE;
    setOperations(w);
    popup(s, 0);
    for (int k = 0; k < VISIBLE_ROWS; k++) {
        char name[5] = {'T', 'I', 'K', (char)('1' + k), 0};
        show(s, name, false);
    }
    show(s, "TXTD", false);
    show(s, "TXTA", mode == FESCR_LOAD_SAVE);
    if (mode == FESCR_LOAD_SAVE)
        setText(s, "TXTA", TEXT_get(FESCR_LOAD_TEXT_HINT));
}

// ---------------------------------------------------------------- results

// The outcome of a save or a delete: 1 done, 2 a question is open, 0 a
// failure was shown.
int saveResult(FEScreen *s, Work &w, int result)
{
    const bool game = w.op != OP_SETTINGS;
    // This comes before the general handling so that success opens no box. The 1 makes the list
    // re-read, after a failure as well, once its box is closed.
    if (w.op == OP_DIRECT) {
        // The direct save of a marker: done at once, a failure said.
        if (result != FEIO_OK)
            openBoxId(s, w, 1266, 0, BOX_STALE);
        return 1;
    }
    if (result == FEIO_OK) {
        if (w.deleting) {
            // Otherwise the next autosave would write the running competition back into the slot
            // the user has just deleted.
            if (game && w.slot == currentSlot())
                forgetCurrentGame();
            if (game) {
                // The flag is cleared and written out, so that a later save in this slot does not
                // take over the autosave setting of the deleted one.
                FEIO_setSlotAutosave(0, w.slot);
                FEIO_writeGameInfo(nullptr, w.slot);
            } else {
                FEIO_setProfileExists(0);
                FEIO_setProfileSaved(0);
            }
            openBoxId(s, w, FESCR_LOAD_TEXT_DELETED, 0, BOX_DONE);
        } else {
            if (game) {
                // The slot just saved becomes the current game with its own autosave flag;
                // FESCR_load_saveCurrent writes to this slot from then on.
                FEIO_setCurrentGame(FEIO_getSlotAutosave(w.slot), w.slot, nullptr);
                FEIO_setGameSaved(1);
                if (w.slot >= 0 && !w.listed[w.slot]) {
                    w.listed[w.slot] = 1;
                    w.listedCount++;
                }
            } else {
                FEIO_setProfileExists(1);
                FEIO_setProfileSaved(1);
            }
            openBoxId(s, w, FESCR_LOAD_TEXT_SAVE_DONE, 0, BOX_DONE);
        }
        // The machine waits in ST_WAIT_BOX behind the box. Its answer puts the state to idle, and
        // the stale flag set for a result of 1 then starts the re-read.
        return 1;
    }
    switch (result) {
    // These first codes come from ST_ACTION before anything was written; the FEIO ones further
    // down come from a finished operation.
    case ASK_SETTINGS:
        // A refused box gives 0, so the machine goes idle instead of waiting for an answer that
        // cannot come.
        return openBoxId(s, w, 7568, 5, BOX_SAVE_SETTINGS) ? 2 : 0;
    case ASK_GAME:
        return openBoxId(s, w, 7259, 5, BOX_SAVE_GAME) ? 2 : 0;
    case ASK_DELETE: {
        // A damaged slot is asked about with the damage text in place of the usual delete
        // question.
        const bool damaged = game && w.slot >= 0 && FEIO_getGameInfo(w.slot, nullptr) == FEIO_BAD_CHECKSUM;
        const int question = !game     ? FESCR_LOAD_TEXT_DELETE_SETTINGS
                             : damaged ? FESCR_LOAD_TEXT_DAMAGED
                                       : FESCR_LOAD_TEXT_DELETE_QUESTION;
        return openBoxId(s, w, question, 8, BOX_DELETE) ? 2 : 0;
    }
    case ASK_OVERWRITE:
        return openBoxId(s, w, 1198, 8, BOX_OVERWRITE) ? 2 : 0;
    case FEIO_DEVICE_ERROR: {
        char16_t text[256];
        formatWith(text, 256, 1260, WSTR_txt(FEIO_getDeviceLabel(w.device)));
        openBox(s, w, text, 0, BOX_STALE);
        return 0;
    }
    case FEIO_UNFORMATTED:
        // A yes here leads to ST_FORMAT; the save itself is not repeated afterwards and has to be
        // chosen again.
        return openBox2(s, w, w.device == 0 ? 1031 : 1032, 1210, 8, BOX_UNFORMATTED) ? 2 : 0;
    case FEIO_CANNOT_WRITE:
        openBoxId(s, w, 1068, 0, BOX_STALE);
        return 0;
    case -4:
    case -3:
        openBox2(s, w, 1086, w.deleting ? 7720 : 1266, 0, BOX_STALE);
        return 0;
    default:
        openBoxId(s, w, w.deleting ? 7720 : 1266, 0, BOX_STALE);
        return 0;
    }
}

// The competition screen a game mode continues at, by the stage kind of
// its competition.
const char *stageScreen(int mode, int kind)
{
    switch (mode) {
    case 7:
        return kind ? SCR_CCKNOCK : SCR_CCSTAND;
    case 8:
        return SCR_CLSTAND;
    case 9:
        return kind ? SCR_TNCKNOCK : SCR_TNCSTAND;
    case 11:
        return kind ? SCR_CMPKNOCK : SCR_CMPSTAND;
    case 12:
        return SCR_U22KNOCK;
    default:
        break;
    }
    if ((mode >= 13 && mode <= 15) || (mode >= 19 && mode <= 36)) {
        // Lies inside the range 19 to 36 and so must be tested before the choice by kind: mode 26
        // gives SCR_TOURANK whatever the kind, while mode 14 with kind 0 gives SCR_TOUSTAND. Modes
        // 16 to 18 fall through to null, and the caller then uses the match selection.
        if (mode >= 25 && mode <= 27)
            return SCR_TOURANK;
        return kind ? SCR_TOUKNOCK : SCR_TOUSTAND;
    }
    return nullptr;
}

// The outcome of a load: a game goes on at its competition screen (0); a
// failure is shown (1).
int loadResult(FEScreen *s, Work &w, int result)
{
    if (result != FEIO_OK) {
        // A yes to this box goes back to ST_ACTION with op and slot unchanged, which repeats the
        // load.
        openBoxId(s, w, FESCR_LOAD_TEXT_LOAD_FAILED, 10, BOX_LOAD_FAILED);
        return 1;
    }
    if (w.op == OP_SETTINGS) {
        // The settings are back: the screens follow their language.
        FEIO_setProfileSaved(1);
        FE_setRefreshFlag();
        return 1;
    }
    g_directMatch = 0;
    // The competition was restored with the game: its front end takes the
    // game mode the saved settings carry, its title and its selection.
    const int mode = OPTIONS_getGameMode(OPTIONS_getCurrent());
    FE_setGameMode(mode);
    FEIO_setGameSaved(1);
    if (mode == 11)
        FETM_setCompTitle(FETM_getSelectedComp());
    else if (const char16_t *title = FETM_getTitleText(); title && title[0])
        FEHELP_setTitleText(title);
    ZDTM_CUP *cup = FETM_getContext();
    const int kind = cup ? TM_getStageKind(cup, FETM_getCurrentComp()) : 0;
    const char *next = stageScreen(mode, kind);
    PRINT_print(PRINT_GENERAL, "load: game %d in mode %d (stage kind %d) goes on at %s\n", w.slot, mode, kind,
                next ? next : SCR_MATCHSEL);
    // Both are set before the screen change: leaving keeps ST_RESULT from putting the state back
    // to idle, and ST_STOPPED keeps the machine still until the screen is gone.
    w.leaving = 1;
    w.state = ST_STOPPED;
    if (next)
        FE_clearFocusMemory(next);
    // FEMSG_LEAVE frees the work block, so w must not be used after this call.
    FE_gotoScreen(next ? next : SCR_MATCHSEL, 0);
    return 0;
}

// ---------------------------------------------------------------- the machine

void runOperation(FEScreen *s, Work &w)
{
    // Runs the chosen operation within this tick. ST_WAIT then holds back its result until the
    // deadline, so that a quick operation does not make the pop-up flash.
    popup(s, w.deleting ? 7749 : w.mode == FESCR_LOAD_LOAD ? 54 : 1177);
    const int erase = w.deleting ? 1 : 0;
    if (w.op == OP_SETTINGS)
        w.result = w.settingsOp(nullptr, erase);
    else
        w.result = w.gameOp(nullptr, w.slot, erase);
    w.state = ST_WAIT;
}

void step(FEScreen *s, Work &w)
{
    // One state is handled a tick, and a change of state takes effect on the next. The long jobs
    // are split over several states for this reason.
    switch (w.state) {
    case ST_WAIT_BOX:
        if (!w.boxOpen)
            w.state = ST_STATUS;
        break;
    case ST_STATUS: {
        int st = FEIO_resetStatus(w.device);
        // This one status gets a second try at once before it is taken as the device's state.
        if (st == -4)
            st = FEIO_resetStatus(w.device);
        w.status[w.device] = st;
        // Cleared before the directory is read, so that slots of an earlier read do not show up
        // when the device has failed since.
        FEIO_clearGameInfo();
        // A device that cannot be used skips the directory but is still built, which puts its
        // message into MEMC and the placeholder row into the list.
        w.state = st == FEIO_OK ? ST_DIRECTORY : ST_BUILD;
        break;
    }
    case ST_DIRECTORY:
        FEIO_updateGameInfo(nullptr);
        w.state = ST_BUILD;
        break;
    case ST_BUILD:
        buildList(s, w);
        w.stale = 0;
        w.state = ST_SHOW;
        break;
    case ST_SHOW:
        popup(s, 0);
        refreshMarkers(s, w);
        w.state = ST_IDLE;
        break;
    case ST_ACTION:
        // A delete is asked about in both modes, a save unless it is the direct one, a load not at
        // all. For a used slot the path is: ASK_OVERWRITE, ST_RESULT, the box, yes, here again
        // with confirmed set, then ST_SAVE.
        if (!w.confirmed && w.deleting) {
            w.result = ASK_DELETE;
            w.state = ST_RESULT;
        } else if (!w.confirmed && w.mode == FESCR_LOAD_SAVE && w.op != OP_DIRECT) {
            w.result = w.op == OP_SETTINGS ? ASK_SETTINGS : w.overwrite ? ASK_OVERWRITE : ASK_GAME;
            w.state = ST_RESULT;
        } else {
            // Counted from before the operation, so its own running time is part of the minimum.
            w.deadline = TIMER_ticks() + WAIT_TICKS;
            w.state = w.mode == FESCR_LOAD_LOAD ? ST_LOAD : ST_SAVE;
        }
        break;
    case ST_SAVE:
    case ST_LOAD:
        runOperation(s, w);
        break;
    case ST_WAIT:
        // The signed difference holds across a wrap of the tick count: with a deadline of 0x10 and
        // the timer at 0xFFFFFFF0 it is -32, so the wait goes on.
        if ((int)(TIMER_ticks() - w.deadline) >= 0)
            w.state = ST_RESULT;
        break;
    case ST_RESULT: {
        popup(s, 0);
        // In load mode w.handler is loadResult, which would treat a finished delete as a loaded
        // game; hence the separate call.
        const int answer = w.deleting ? saveResult(s, w, w.result) : w.handler(s, w, w.result);
        if (&w != g_work)
            return; // the screen left
        if (answer == 1) {
            w.stale = 1;
            w.state = ST_WAIT_BOX;
        } else if (answer == 2) {
            w.state = ST_ANSWER;
        } else if (!w.leaving) {
            // A load that is changing screens returns 0 as well and has to keep its ST_STOPPED.
            w.state = ST_IDLE;
        }
        break;
    }
    case ST_FORMAT:
        popup(s, 1158);
        // The pop-up goes up one tick ahead of the formatting.
        w.state = ST_FORMAT_RUN;
        break;
    case ST_FORMAT_RUN:
        w.status[w.device] = FEIO_formatStorage(w.device);
        w.state = ST_FORMAT_WAIT;
        break;
    case ST_FORMAT_WAIT:
        if (!FEIO_isStorageBusy())
            w.state = ST_FORMAT_DONE;
        break;
    case ST_FORMAT_DONE: {
        const int st = w.status[w.device];
        if (st == FEIO_OK) {
            // This text stays up until the re-read reaches ST_SHOW, which hides the pop-up.
            popup(s, 1162);
            w.stale = 1;
            w.state = ST_WAIT_BOX;
        } else {
            popup(s, 0);
            if (st == -4 || st == -3)
                openBox2(s, w, 1086, 1078, 0, BOX_FORMAT_FAILED);
            else
                openBoxId(s, w, 1078, 0, BOX_FORMAT_FAILED);
            w.state = ST_IDLE;
        }
        break;
    }
    case ST_IDLE:
        if (w.stale && !w.boxOpen && !FEIO_isStorageBusy())
            w.state = ST_WAIT_BOX;
        break;
    default:
        break;
    }
}

// ST_STOPPED counts too: step does nothing there, yet the user can still choose a row, switch the
// mode or go back.
bool idle(const Work &w) { return w.state == ST_IDLE || w.state == ST_STOPPED; }

void leave(FEScreen *s, Work &w)
{
    if (w.boxOpen || w.leaving)
        return;
    w.leaving = 1;
    (void)s;
    FE_gotoPrevScreen();
}

// The action on row n of the list.
void choose(FEScreen *s, Work &w, int n)
{
    // The row number comes from the widget and may be no row at all when nothing is selected.
    if (n < 0 || n >= w.rowCount)
        return;
    const Row r = w.rows[n];
    // Cleared for each choice, so that a yes given for an earlier row cannot confirm this one.
    w.deleting = 0;
    w.confirmed = 0;
    w.overwrite = 0;
    w.slot = r.slot;
    if (r.kind == FESCR_LOAD_ROW_EMPTY) {
        w.state = ST_WAIT_BOX;
        return;
    }
    w.op = r.kind == FESCR_LOAD_ROW_SETTINGS ? OP_SETTINGS : OP_GAME;
    if (w.slot >= 0) {
        uint8_t *slot = FEIO_getSlot(w.slot);
        if (slot)
            std::memcpy(w.info, slot + FEIO_SLOT_HOME, sizeof w.info);
    }
    // In load mode the state stays idle behind the box; its answer picks between loading and
    // deleting.
    if (w.mode == FESCR_LOAD_LOAD) {
        openBoxId(s, w, FESCR_LOAD_TEXT_CHOICE, 22, BOX_CHOICE);
        return;
    }
    // Saving a game needs a running competition.
    if (w.op == OP_GAME && !(FEIO_isCompetitionActive() && FETM_getContext())) {
        playSound(SOUND_REFUSED);
        return;
    }
    // These two kinds already hold a save, which makes ST_ACTION ask the overwrite question; a new
    // row gets the plain save question.
    w.overwrite = r.kind == FESCR_LOAD_ROW_GAME || r.kind == FESCR_LOAD_ROW_DAMAGED;
    w.state = ST_ACTION;
}

// The autosave marker k (0-4) of the rows shown.
void toggleMarker(FEScreen *s, Work &w, int k)
{
    if (w.mode != FESCR_LOAD_SAVE)
        return;
    // Markers are numbered from the top visible row: with top row 3, marker 1 belongs to row 4.
    const int n = topRow(s) + k;
    if (n < 0 || n >= w.rowCount || !hasMarker(w.rows[n])) {
        playSound(SOUND_REFUSED);
        return;
    }
    const Row r = w.rows[n];
    if (r.kind == FESCR_LOAD_ROW_SETTINGS) {
        FEIO_setAutosave(FEIO_getAutosave() ? 0 : 1);
        FEIO_writeStamp(nullptr);
        w.stale = 1;
        w.state = ST_WAIT_BOX;
    } else if (r.kind == FESCR_LOAD_ROW_GAME) {
        const int flag = FEIO_getSlotAutosave(r.slot) ? 0 : 1;
        FEIO_setSlotAutosave(flag, r.slot);
        FEIO_writeGameInfo(nullptr, r.slot);
        // The current game carries its own copy of the flag, so it is updated along with the
        // slot's; the owner is passed back unchanged.
        if (r.slot == currentSlot())
            FEIO_setCurrentGame(flag, r.slot, FEIO_getCurrentGameOwner());
        w.stale = 1;
        w.state = ST_WAIT_BOX;
    } else {
        // The free slot of the running competition: saved there at once,
        // with its autosave flag, and remembered as the current game.
        FEIO_setSlotAutosave(FEIO_getSlotAutosave(r.slot) ? 0 : 1, r.slot);
        w.op = OP_DIRECT;
        w.slot = r.slot;
        w.deleting = 0;
        // Confirmed beforehand: the click on the marker is the user's consent, and ST_ACTION goes
        // straight to the save.
        w.confirmed = 1;
        w.state = ST_ACTION;
    }
    playSound(SOUND_TAB);
}

void answer(FEScreen *s, Work &w, int boxId, int code)
{
    // Cleared before the answer is handled, because leave refuses to act while a box is open.
    w.boxOpen = 0;
    const bool yes = code == MSGBOX_YES;
    switch (boxId) {
    case BOX_STALE:
    case BOX_FORMAT_FAILED:
        w.stale = 1;
        w.state = ST_IDLE;
        break;
    case BOX_DONE:
        w.state = ST_IDLE;
        break;
    case BOX_STOP:
        w.state = yes ? ST_STOPPED : ST_IDLE;
        break;
    case BOX_STOP2:
        w.state = ST_STOPPED;
        break;
    case BOX_OVERWRITE:
    case BOX_DELETE:
    case BOX_SAVE_GAME:
    case BOX_SAVE_SETTINGS:
        if (yes) {
            w.confirmed = 1;
            w.state = ST_ACTION;
        } else {
            // Must be dropped with the refusal, since this flag decides both the erase argument
            // and where the result goes.
            w.deleting = 0;
            w.state = ST_IDLE;
        }
        break;
    case BOX_RETRY:
        if (yes)
            w.state = ST_WAIT_BOX;
        else
            leave(s, w);
        break;
    case BOX_UNFORMATTED:
        w.state = yes ? ST_FORMAT : ST_IDLE;
        break;
    case BOX_PROCEED:
        if (yes) {
            w.confirmed = 1;
            w.state = ST_ACTION;
        }
        break;
    case BOX_UNFORMAT:
        if (yes) {
            // The debug question: only its text; the user's files stay.
            popupText(s, u"DBG: Unformatting...");
            w.stale = 1;
            w.state = ST_WAIT_BOX;
        } else {
            w.state = ST_IDLE;
        }
        break;
    case BOX_LEAVE:
        if (yes) {
            w.state = ST_WAIT_BOX;
        } else {
            popup(s, 0);
            leave(s, w);
        }
        break;
    case BOX_LOAD_FAILED:
        if (yes) {
            w.confirmed = 1;
            w.state = ST_ACTION;
        } else {
            w.stale = 1;
            w.state = ST_IDLE;
        }
        break;
    case BOX_CHOICE:
        // Choosing to load is the confirmation itself, so no further question follows.
        if (code == CHOICE_LOAD) {
            w.deleting = 0;
            w.confirmed = 1;
            w.state = ST_ACTION;
        } else if (code == CHOICE_DELETE) {
            // A slot whose row has gone has nothing to delete. The settings row has no slot and is
            // let through.
            if (w.op == OP_GAME && (w.slot < 0 || !w.listed[w.slot])) {
                playSound(SOUND_REFUSED);
                w.state = ST_IDLE;
            } else {
                w.deleting = 1;
                w.deleteMode = w.mode;
                // Still open, so ST_ACTION asks before it deletes.
                w.confirmed = 0;
                w.state = ST_ACTION;
            }
        } else {
            // Cancelling reads the storage again.
            w.state = ST_WAIT_BOX;
        }
        break;
    case BOX_POPUP:
        popup(s, 0);
        break;
    case BOX_FULL:
        // Keeps the work block and switches to load mode, whose rows offer deletion to make room.
        build(s, FESCR_LOAD_LOAD, false);
        break;
    case BOX_FRESH:
        w.state = ST_IDLE;
        break;
    case BOX_FORGET:
        w.state = ST_IDLE;
        forgetCurrentGame();
        break;
    default:
        w.state = ST_IDLE;
        break;
    }
}

bool debugKeys()
{
#ifndef NDEBUG
    // Debug builds need the setting present and nonzero; release builds return false.
    return CONFIG_exists("VAIGUB_WICUXREG") && CONFIG_getint("VAIGUB_WICUXREG") != 0;
#else
    return false;
#endif
}

constexpr uint32_t KEY_PAGE_UP = 0x4900, KEY_PAGE_DOWN = 0x5100, KEY_DEBUG = 0x4F00; // End

void keyUp(FEScreen *s, Work &w, uint32_t key)
{
    // Keys released while an operation runs or a box is open must not scroll the list or start
    // anything.
    if (!idle(w) || w.boxOpen || w.leaving)
        return;
    const uint32_t typed = key & PADS_KEY_TYPED;
    if (typed == KEY_PAGE_UP)
        page(s, w, false);
    else if (typed == KEY_PAGE_DOWN)
        page(s, w, true);
    else if (typed == KEY_DEBUG && debugKeys()) {
        w.boxOpen = 1;
        MSGBOX_openText(s, u"DBG: Unformat Memory Card in slot1?", 5, 0, BOX_UNFORMAT, nullptr, 0);
        w.state = ST_ANSWER;
        return;
    }
    // Other keys may have moved the list as well, so the arrows and markers are brought up to date
    // after any release.
    refreshMarkers(s, w);
}

bool is(const FEObject *o, const char *text) { return o && o->id == id(text); }

} // namespace

char16_t *FESCR_load_gameRow(char16_t *out, int room, const uint8_t *info, int lang, int statusText)
{
    // Without a buffer nothing is written. Without info the result is an empty string, as the
    // terminator is set first.
    if (!out || room <= 0)
        return out;
    out[0] = 0;
    if (!info)
        return out;
    // One place of each is for the terminator: 33 characters of name, 22 of each team and 32 of
    // label.
    char16_t name[34], home[23], away[23], label[33];
    copyField(name, 34, info + INFO_NAME);
    copyField(home, 23, info + INFO_HOME);
    copyField(away, 23, info + INFO_AWAY);
    copyField(label, 33, info + INFO_LABEL);
    // In this language the two teams change places in the arguments; the text pattern stays the
    // same.
    const bool swap = lang == LANGUAGE_SECOND_TEAM_FIRST;
    char16_t teams[96];
    const WSTR_Arg args[2] = {WSTR_txt(swap ? away : home), WSTR_txt(swap ? home : away)};
    WSTR_format(teams, 96, TEXT_get(FESCR_LOAD_TEXT_TEAMS), args, 2);
    // The pattern comes from the language texts and may hold semicolons of its own. It is cleaned
    // after formatting, because a separator inside the teams would shift the status into another
    // column.
    for (char16_t *c = teams; *c; c++)
        if (*c == u';')
            *c = u',';
    // The three columns are the name, the teams and the status; a save with an empty name shows
    // its label instead.
    WSTR_sprintf(out, (size_t)room, u"%s;%s;%s", name[0] ? name : label, teams, TEXT_get(statusText));
    return out;
}

int FESCR_load_rowCount() { return g_work ? g_work->rowCount : 0; }
// -1 for a row outside the list or when the screen is not open.
int FESCR_load_rowKind(int row) { return g_work && row >= 0 && row < g_work->rowCount ? g_work->rows[row].kind : -1; }
int FESCR_load_rowSlot(int row) { return g_work && row >= 0 && row < g_work->rowCount ? g_work->rows[row].slot : -1; }
int FESCR_load_getState() { return g_work ? g_work->state : -1; }
int FESCR_load_getMode() { return g_work ? g_work->mode : g_startMode; }

intptr_t FESCR_load_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        // Without storage the flags of an earlier session would be wrong: the current slot and the
        // marks of a saved profile are dropped before the first list is built.
        if (!FEIO_isStorageReady()) {
            forgetCurrentGame();
            FEIO_setProfileExists(0);
            FEIO_setProfileSaved(0);
            FEIO_setOptionsSaved(0);
        }
        build(s, g_startMode, true);
        break;
    case FEMSG_LEAVE:
        if (g_work) {
            MEM_free(g_work);
            g_work = nullptr;
        }
        // The next visit opens in load mode unless a hub asks for saving.
        g_startMode = FESCR_LOAD_LOAD;
        break;
    case FEMSG_TICK:
        if (g_work)
            step(s, *g_work);
        break;
    case FEMSG_ANSWER:
        // The answer is taken here only while this screen's own box is open; any other goes on to
        // the common handler.
        if (g_work && g_work->boxOpen) {
            answer(s, *g_work, (int)p1, (int)p2);
            return 1;
        }
        break; // the quit question of EXIT
    case FEMSG_KEYUP:
        if (g_work)
            keyUp(s, *g_work, (uint32_t)p2);
        break;
    case FEMSG_BACK:
        if (g_work) {
            Work &w = *g_work;
            // The message is swallowed while an operation runs, so the work block is not freed in
            // the middle of it.
            if (w.boxOpen || w.leaving || !(idle(w) || w.state == ST_ANSWER))
                return 1;
            FE_defaultScreenProc(s, message, p1, p2);
            leave(s, w);
        }
        return 1;
    case FEMSG_KEYCODE:
        FE_handleNetKey(s, (int)p2);
        return 1;
    case FEMSG_ACTIVATE:
    case FEMSG_COMMAND: {
        FEObject *o = reinterpret_cast<FEObject *>(p1);
        if (!g_work || !o)
            break;
        Work &w = *g_work;
        if (is(o, "BTNL") || is(o, "BTNS")) {
            // Switching the mode empties the rows and changes the operation pointers, which must
            // not happen between choosing a row and its result.
            if (w.boxOpen || w.leaving || !(idle(w) || w.state == ST_ANSWER))
                return 1;
            playSound(SOUND_TAB);
            build(s, is(o, "BTNL") ? FESCR_LOAD_LOAD : FESCR_LOAD_SAVE, false);
            return 1;
        }
        // Left to the common handler, even while the machine is busy.
        if (is(o, "IBAC") || is(o, "EXIT"))
            break;
        if (w.boxOpen || w.leaving || !idle(w))
            return 1;
        if (is(o, "TXT1")) {
            choose(s, w, (int)FEOBJ_send(o, FELIST_MSG_GETSEL, 0, 0));
            return 1;
        }
        if (is(o, "ARL1") || is(o, "ARR1")) {
            page(s, w, is(o, "ARR1"));
            return 1;
        }
        for (int k = 0; k < VISIBLE_ROWS; k++) {
            char name[5] = {'T', 'I', 'K', (char)('1' + k), 0};
            if (is(o, name)) {
                toggleMarker(s, w, k);
                return 1;
            }
        }
        return 1;
    }
    case FESLIDER_SCREEN_CHANGED: {
        FEObject *o = reinterpret_cast<FEObject *>(p1);
        if (g_work && is(o, "SBR1")) {
            // The slider counts rows and the list its own units: slider value 3 scrolls to 108.
            if (FEObject *l = find(s, "TXT1"))
                FEOBJ_send(l, FELIST_MSG_SETSCROLLY, 0, (int)FEOBJ_send(o, FESLIDER_MSG_GET, 0, 0) * ROW_HEIGHT);
            refreshMarkers(s, *g_work);
        }
        return 1;
    }
    case FESLIDER_MSG_STEPUP:
    case FESLIDER_MSG_STEPDOWN:
        // Passes the step back through the caller's pointer: one row for each press of a slider
        // arrow.
        if (p1)
            *reinterpret_cast<int32_t *>(p1) = 1;
        return 1;
    default:
        break;
    }
    // Catches scrolling that came from the list itself. It runs after step, and waiting for idle
    // keeps it off a list that is being rebuilt.
    if ((message & 0xFFFF) == FEMSG_TICK && g_work && topRow(s) != g_work->shownTop && idle(*g_work))
        refreshMarkers(s, *g_work);
    return FESCR_commonProc(s, message, p1, p2);
}

void FESCR_load_register() { FE_registerScreen(SCR_LOAD, FESCR_load_proc, 18); }

uint8_t *FESCR_load_getSlotInfoArea() { return g_slotInfo; }

int FESCR_load_isDirectMatch() { return g_directMatch; }

// Takes effect on the next entry; a screen already open keeps its mode. Nonzero means load, zero
// means save.
void FESCR_load_setMode(int mode) { g_startMode = mode ? FESCR_LOAD_LOAD : FESCR_LOAD_SAVE; }

void FESCR_load_saveCurrent()
{
    const int slot = currentSlot();
    // Having no current slot is treated as a failure too, so the user is told that nothing was
    // saved.
    const int result = slot >= 0 ? FEIO_saveGame(nullptr, slot, 0) : FEIO_CANNOT_READ;
    STORAGE_closeProgress();
    // Done either way: the hubs save while the word is set.
    FEIO_setAutosavePending(0);
    if (result == FEIO_OK) {
        FEIO_setGameSaved(1);
        return;
    }
    PRINT_print(PRINT_ALERT, "load: the autosave of game %d failed (%d)\n", slot, result);
    // Its own box id: the hubs' answer tables never take it for a question.
    if (!MSGBOX_isOpen())
        MSGBOX_open(FE_getCurrentScreen(), FESCR_LOAD_TEXT_AUTOSAVE_FAILED, 0, 0, FESCR_LOAD_BOX_AUTOSAVE);
    // After a failure the slot is no longer remembered, so later autosaves do not go on trying to
    // write to it; the user has to save by hand to set one again.
    forgetCurrentGame();
}

void FESCR_load_markAutosave()
{
    // Marks the running game as saved and gives its slot the general autosave setting. Nothing is
    // written to storage by this function.
    FEIO_setGameSaved(1);
    const int slot = currentSlot();
    if (slot >= 0)
        FEIO_setSlotAutosave(FEIO_getAutosave(), slot);
}
