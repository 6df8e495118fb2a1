// "options": the settings pages, the controls page and their procedure.
#include "frontend/screens/options.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cmn/print.h"
#include "data/feio.h"
#include "data/matchsetup.h"
#include "data/text.h"
#include "frontend/fenet.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/feglue.h"
#include "frontend/framework/fenav.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/texmgr.h"
#include "frontend/framework/feutil.h"
#include "frontend/msgbox.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"
#include "frontend/storage.h"
#include "frontend/widgets/fehelp.h"
#include "frontend/widgets/felist.h"
#include "frontend/widgets/feslider.h"
#include "frontend/widgets/fewidgets.h"
#include "netplay/netplay.h"
#include "pc/input.h"
#include "pc/key.h"
#include "presentation/camera.h"
#include "presentation/pmenu.h"
#include "render/ber.h"
#include "shell/frameloop.h"
#include "shell/options.h"
#include "shell/pads.h"
#include "shell/session.h"

namespace {

// Runs the settings screen from tables: each row of a page names its handler, its updater and the
// setter and getter of its value. The procedure turns an activated object's id into a row, calls
// the row's handler and then compares the result with the last saved state to set the buttons.
// Edits go into a working record, which is copied over the live one when saving or leaving.
// Captured keys and pad buttons wait in a separate pending list until they are stored. Entering
// the screen must come first, because it sets the pointer to the live record.
constexpr int SOUND_BUMP = 6;
constexpr int SOUND_BACK = 3;
constexpr int SOUND_PRIORITY = 2;
// Differs from -1, which is a real pending value: the action loses its key or button.
constexpr int PENDING_NONE = -2;

// ------------------------------------------------------------------ state

struct DeviceEntry {
    int position; // device position
    int kind;     // 1 keyboard type, 2 stepped over, else the pad's kind
    int text;
};

// One instance serves all visits. Entering resets only part of it, so the snapshot, the chosen
// device and listedOnce last from one visit to the next.
struct State {
    // The copy the rows read and edit; writeBack carries it to the live record.
    GameOptions work;
    // The program's current options record, set by enter and null before that.
    GameOptions *live;
    // The state that counts as saved. It is taken at the first entry outside pause mode and
    // replaced when a save succeeds.
    GameOptions snapshot;
    bool snapshotTaken; // once per program run
    uint8_t page, prevPage;
    uint8_t device;     // the controls page's chosen entry
    uint8_t language;   // the language row's entry
    // changed is set by handled actions and cleared by enter alone. saveAllowed is true while
    // nothing differs from the snapshot. network and languageSet are worked out once per entry.
    bool controlsChanged, changed, saveAllowed, network, languageSet;
    // Set when a listing first finds a keyboard and chooses it; after that the user's choice is
    // kept.
    bool listedOnce;
    DeviceEntry devices[PADS_MAX_DEVICES];
    int deviceCount;
    int loadedDevice;   // the entry whose maps are loaded (-1 none)
    // Scancodes for a keyboard, button masks for a pad, as read from the loaded device.
    int assigned[OPTIONS_ACTIONS];
    // Captured but not yet stored: PENDING_NONE for no change, -1 for unassigned, else the new
    // scancode or mask.
    int pending[OPTIONS_ACTIONS];
    // The character typed for a pending key, 0 when it has no printable one.
    int pendingChar[OPTIONS_ACTIONS];
    // The action the last opened capture box belongs to, -1 before the first.
    int captureAction;
    OptionsView view;
};

State st;

const int builtInLanguageSet[6] = {6, 8, 9, 10, 11, 12};
// If the startup language is in this table, the language row holds that one language and is
// locked.
const int *languageSetTable = builtInLanguageSet;
int languageSetCount = 6;

const int standardLanguages[] = {0, 3};
// Each language's own name: text 8640 + its number.
constexpr int LANGUAGE_NAME_TEXT = 8640;

// One bit per action, in the order of the controls rows. The mask is both the action's default pad
// button and the number by which the pad services know the action.
const int kDefaultMasks[OPTIONS_ACTIONS] = {2, 4, 1, 16, 8, 64, 128, 32, 512};

// Modes 7 to 9, 11 to 15 and 19 to 36; 10 and 16 to 18 do not count.
bool isCompetitionMode(int mode) { return mode == 7 || mode == 8 || mode == 9 || (mode >= 11 && mode <= 15) || (mode >= 19 && mode <= 36); }
// Asks the current record, while training below asks the working copy.
bool inCompetition() { return isCompetitionMode(OPTIONS_getGameMode(OPTIONS_getCurrent())); }
bool training() { return OPTIONS_getGameMode(&st.work) == 4; }
bool networkPlay() { return NETPLAY_service(NETPLAY_OP_IS_OPEN, nullptr, 0) != 0; }
bool pauseMode() { return FE_isPauseMode() != 0; }

// Gives null for a missing screen or object. send, setText and objectState accept null, so a
// layout may lack some of the objects.
FEObject *find(FEScreen *s, const char *id) { return s ? FEOBJ_find(s, FEUTIL_strToId(id)) : nullptr; }

void idOf(char *out, const char *prefix, int n)
{
    // Two digits with a leading zero: prefix "AR" and 7 give "AR07". The mask keeps the number
    // within 0 to 127.
    std::snprintf(out, 16, "%s%02d", prefix, n & 0x7F);
}

void playSound(FEScreen *s, int effect)
{
    FEOBJ_soundPlay(s ? s->first : nullptr, effect, SOUND_PRIORITY);
}

void send(FEObject *o, int message, intptr_t p1 = 0, intptr_t p2 = 0)
{
    if (o)
        FEOBJ_send(o, message, p1, p2);
}

// Shown and taking input, or hidden and refusing it.
void objectState(FEObject *o, int state)
{
    if (!o)
        return;
    switch (state) {
    // Showing does not undo the lock and the lost navigation that hiding brings. A hidden object
    // needs both FEMSG_SHOW and FEMSG_ENABLE to be usable again.
    case FEMSG_SHOW: FEOBJ_show(o); break;
    case FEMSG_HIDE:
        FEOBJ_hide(o);
        FE_setNavEnable(o->id, 0);
        send(o, FEMSG_LOCK);
        break;
    case FEMSG_ENABLE:
        send(o, FEMSG_ENABLE);
        send(o, FEMSG_UNLOCK);
        FE_setNavEnable(o->id, 1);
        break;
    case FEMSG_DISABLE:
        send(o, FEMSG_DISABLE);
        send(o, FEMSG_LOCK);
        FE_setNavEnable(o->id, 0);
        break;
    default: break;
    }
}

void setText(FEObject *o, const char16_t *text)
{
    if (!o)
        return;
    // Buttons take their text by message 601, other objects by the text widget's own message.
    send(o, o->type == FEOBJ_TYPE_BUTTON ? 601 : FETEXT_MSG_SETTEXT, (intptr_t)text);
}

// The row's objects.
struct RowObjects {
    FEObject *left, *right, *list, *slider, *value, *label;
};

// Collects a row's objects by id, null where the layout has none. Row 3 has the arrows AR07 and
// AR08, the list LS03, the slider THU3, the value LA03 and the label LB03.
RowObjects rowObjects(FEScreen *s, int row)
{
    char id[16];
    RowObjects r{};
    idOf(id, "AR", 2 * row + 1);
    r.left = find(s, id);
    idOf(id, "AR", 2 * row + 2);
    r.right = find(s, id);
    idOf(id, "LS", row);
    r.list = find(s, id);
    // Slider ids carry a single digit and are looked up for rows 1 to 6 only.
    if (row >= 1 && row <= 6) {
        std::snprintf(id, sizeof id, "THU%d", row);
        r.slider = find(s, id);
    }
    idOf(id, "LA", row);
    r.value = find(s, id);
    idOf(id, "LB", row);
    r.label = find(s, id);
    return r;
}

// Gives the position in the row's list, not the stored value: the getter comes first, then the
// byte, else 0. With step 10 a stored 70 is position 7, and 75 is also 7.
int itemValue(const OptionItem *item)
{
    int v = item->get ? item->get(&st.work) : item->valueByte ? *item->valueByte : 0;
    if (item->step > 1)
        v /= item->step;
    return v;
}

// The reverse of itemValue: position 7 with step 10 is stored as 70. A row with neither setter nor
// byte stores nothing.
void storeValue(OptionItem *item, int v)
{
    if (item->set)
        item->set(&st.work, item->step > 1 ? v * item->step : v);
    else if (item->valueByte)
        *item->valueByte = (uint8_t)v;
}

// Uses the row's text for the position, or the plain number when there is no table or the position
// lies outside it.
const char16_t *valueText(const OptionItem *item, int v)
{
    if (item->values && v >= 0 && v < item->count)
        return TEXT_get(item->values[v]);
    // Shared by all calls: the next number overwrites the one returned before.
    static char16_t number[8];
    char text[8];
    std::snprintf(text, sizeof text, "%d", v);
    int i = 0;
    for (; text[i]; i++)
        number[i] = (char16_t)text[i];
    number[i] = 0;
    return number;
}

// Takes a position, not a stored value, and brings slider, value text and list to it together.
void sliderSet(FEScreen *s, OptionItem *item, int v)
{
    RowObjects r = rowObjects(s, item->row);
    send(r.slider, FESLIDER_MSG_MAXIMUM, 0, item->count - 1);
    send(r.slider, FESLIDER_MSG_SET, 0, v);
    setText(r.value, valueText(item, v));
    send(r.list, FELIST_MSG_SHOW, 0, v);
}

void setLabel(const RowObjects &r, const OptionItem *item)
{
    // Rows with label 0 keep whatever text the label object has.
    if (item->label)
        setText(r.label, TEXT_get(item->label));
}

// Declared ahead of the tables, because the tables name the handlers and some handlers look up
// rows.
OptionItem *pageRows(int page);
int rowCount(int page) { return page == OPTIONS_CONTROLS_PAGE ? OPTIONS_CONTROL_ROWS : OPTIONS_ROWS; }

OptionItem *findRow(int page, int row)
{
    OptionItem *rows = pageRows(page);
    return rows && row >= 0 && row < rowCount(page) ? &rows[row] : nullptr;
}

// Does nothing unless that page is the one shown, since the same objects serve the rows of all
// pages.
void redrawRow(FEScreen *s, int page, int row)
{
    if (st.page != page)
        return;
    if (OptionItem *it = findRow(page, row)) {
        if (it->updater)
            it->updater(s, it);
        else
            FESCR_options_showItem(s, it);
    }
}

void applyAudio(GameOptions *o)
{
    FE_applyAudioLevels(o);
}

// ------------------------------------------------------------ the controls

bool keyboardChosen()
{
    // With no device listed the keyboard is assumed.
    return st.device < st.deviceCount ? st.devices[st.device].kind == PADS_KIND_KEYBOARD : true;
}

// A device position as the pad services count it, not the index into st.devices; -1 when nothing
// is listed.
int chosenPosition() { return st.device < st.deviceCount ? st.devices[st.device].position : -1; }

int chosenKind()
{
    const int p = chosenPosition();
    return p >= 0 ? PADS_getDeviceKind(p) : PADS_KIND_KEYBOARD;
}

int chosenButtons()
{
    const int p = chosenPosition();
    const InputDeviceDesc *d = p >= 0 ? PADS_getDeviceDesc(p) : nullptr;
    // A count of 0 makes FESCR_controls_buttonName answer with text 7022 for every mask.
    return d ? d->buttonCount : 0;
}

// Reads the chosen device's assignments into st.assigned and drops all pending captures. Call
// controlsStore first if those should be kept.
void controlsLoad()
{
    const bool keys = keyboardChosen();
    const int kind = chosenKind();
    for (int a = 0; a < OPTIONS_ACTIONS; a++) {
        st.pending[a] = PENDING_NONE;
        st.pendingChar[a] = 0;
        if (keys) {
            const int key = PADS_service(PADS_OP_GET_KEY, nullptr, kDefaultMasks[a]);
            // A key of 0 counts as not set and falls back to the action's default key.
            st.assigned[a] = key == 0 ? PADS_getDefaultKey(kDefaultMasks[a]) : key;
        } else if (OPTIONS_getCustomMapFlag(st.live, kind) == -1) {
            st.assigned[a] = kDefaultMasks[a];
        } else {
            // For a pad whose custom map flag is not -1, the service is asked for the button
            // behind the action; 0 again means the default.
            int buffer[2] = {kind, kDefaultMasks[a]};
            const int mapped = PADS_service(PADS_OP_MAPPED_BUTTON, buffer, 0);
            st.assigned[a] = mapped == 0 ? kDefaultMasks[a] : mapped;
        }
    }
    st.loadedDevice = st.device;
}

// Replaces the whole live record with the working one and applies it. Anything written to the live
// record alone is lost here unless it was copied to st.work before.
void writeBack()
{
    std::memcpy(st.live, &st.work, sizeof st.work);
    if (pauseMode())
        applyAudio(st.live);
    GAME_applyOptions(st.live);
}

// Hands the pending captures to the pad services and turns them into assigned values. Actions
// without a capture are left alone.
void controlsStore()
{
    if (st.loadedDevice < 0)
        return;
    // Must come before the loop, which copies the live record back over st.work: edits not yet
    // written back would vanish there.
    writeBack();
    // Goes by the loaded entry, not the chosen one, because the captures were made against the
    // maps loaded then.
    const bool keys = st.devices[st.loadedDevice].kind == PADS_KIND_KEYBOARD || st.deviceCount == 0;
    const int position = st.loadedDevice < st.deviceCount ? st.devices[st.loadedDevice].position : -1;
    const int kind = position >= 0 ? PADS_getDeviceKind(position) : PADS_KIND_KEYBOARD;
    for (int a = 0; a < OPTIONS_ACTIONS; a++) {
        if (st.pending[a] == PENDING_NONE)
            continue;
        if (keys) {
            int buffer[2] = {st.pending[a], kDefaultMasks[a]};
            PADS_service(PADS_OP_SET_KEY, buffer, 0);
            OPTIONS_setActionChar(st.live, a, st.pendingChar[a]);
        } else if (st.pending[a] == -1) {
            // For a pad, -1 removes the button from the action.
            int buffer[2] = {kind, kDefaultMasks[a]};
            PADS_service(PADS_OP_CLEAR_BUTTON, buffer, 0);
        } else {
            int buffer[4] = {kind, kDefaultMasks[a], st.pending[a], 0};
            PADS_service(PADS_OP_MAP_BUTTON, buffer, 0);
        }
        st.assigned[a] = st.pending[a];
        st.pending[a] = PENDING_NONE;
        // The action characters were written to the live record. Without this copy the next
        // writeBack would overwrite them with the old ones.
        std::memcpy(&st.work, st.live, sizeof st.work);
    }
}

// The value as the user sees it: a pending capture hides the stored assignment.
int actionValue(int a) { return st.pending[a] != PENDING_NONE ? st.pending[a] : st.assigned[a]; }

// Writes the key or button name of every action into SEC1 and up. It also decides the reset button
// on the controls page, where FESCR_options_compare leaves that button alone outside network play.
void showNames(FEScreen *s)
{
    const bool keys = keyboardChosen();
    bool allDefault = true;
    for (int a = 0; a < OPTIONS_ACTIONS; a++) {
        char id[16];
        std::snprintf(id, sizeof id, "SEC%d", a + 1);
        FEObject *o = find(s, id);
        const int v = actionValue(a);
        if (keys) {
            // The character must come from the same place as the value, or a new key would show
            // the old key's character.
            const int c = st.pending[a] != PENDING_NONE ? st.pendingChar[a] : OPTIONS_getActionChar(st.live, a);
            if (v == -1) {
                setText(o, TEXT_get(7022));
            } else if (c >= 33 && c <= 255) {
                // One small buffer per action, so the names shown together do not share storage.
                static char16_t one[OPTIONS_ACTIONS][2];
                // The backtick and the tilde are both shown as an apostrophe.
                one[a][0] = (c == '`' || c == '~') ? u'\'' : (char16_t)c;
                one[a][1] = 0;
                setText(o, one[a]);
            } else {
                // Keys without a printable character are named by their scancode.
                setText(o, FESCR_controls_keyName(v));
            }
            if (v != PADS_getDefaultKey(kDefaultMasks[a]))
                allDefault = false;
        } else {
            int mask = v;
            // These two are looked up again for the device. The answer is used only if it holds
            // one of the same two bits, 0x300 being 256 + 512.
            if (mask == 256 || mask == 512) {
                int buffer[2] = {chosenKind(), mask};
                const int r = PADS_service(PADS_OP_MAPPED_BUTTON, buffer, 0);
                if (r & 0x300)
                    mask = r;
            }
            setText(o, FESCR_controls_buttonName(mask, chosenButtons()));
            if (v != kDefaultMasks[a])
                allDefault = false;
        }
    }
    // Enabled as soon as one action differs from its default.
    FESCR_options_setButton(s, "RSET", allDefault ? FEMSG_DISABLE : FEMSG_ENABLE);
}

// Rebuilds the device list from the connected devices, picks a valid entry, and reloads the
// assignments when the chosen device is a different one.
void listDevices(FEScreen *s, OptionItem *item)
{
    RowObjects r = rowObjects(s, item->row);
    // Must be read before the count is cleared, since chosenPosition depends on it.
    const int before = chosenPosition();
    st.deviceCount = 0;
    bool pad = false;
    int keyboardEntry = -1;
    for (int p = 0; p < PADS_MAX_DEVICES; p++) {
        // A position with neither an assignment nor a description is unused.
        if (!PADS_getAssignment(p) && !PADS_getDeviceDesc(p))
            continue;
        const int index = PADS_getInputIndex(p);
        if (index < 0)
            continue;
        const auto *info = reinterpret_cast<const INPUT_deviceinfo *>(INPUT_getstate(index, 2));
        const int type = info ? info->type & 0xFF : 0;
        // Starts as kind 0 with text 7721, which pads of a kind not sorted below keep.
        DeviceEntry e{p, 0, 7721};
        if (type == INPUT_TYPE_MOUSE) {
            // Kind 2 entries stay in the list, but chooseDevice steps over them.
            e.kind = 2;
            e.text = 7022;
        } else if (type == INPUT_TYPE_KEYBOARD) {
            e.kind = PADS_KIND_KEYBOARD;
            e.text = 7033;
        } else {
            // Whatever is neither mouse nor keyboard counts as a pad and is identified by its
            // product name.
            e.kind = PADS_findKindByName(info ? info->productname : "");
            pad = true;
            const int k = e.kind;
            if ((k >= 4 && k <= 9) || k == 23)
                e.text = 7476;
            else if (k >= 13 && k <= 18)
                e.text = 7484;
            else if (k == 19 || k == 20 || k == 22 || k == 24)
                e.text = 7491;
        }
        if (e.kind == PADS_KIND_KEYBOARD && keyboardEntry < 0)
            keyboardEntry = st.deviceCount;
        // Entries and list lines are added in the same order, so a list selection is also an index
        // into st.devices.
        st.devices[st.deviceCount++] = e;
    }
    send(r.list, FELIST_MSG_EMPTY);
    for (int i = 0; i < st.deviceCount; i++)
        send(r.list, FELIST_MSG_ADD, (intptr_t)TEXT_get(st.devices[i].text));
    // The list still shows one line, the keyboard's text, in step with keyboardChosen, which is
    // true for an empty list.
    if (st.deviceCount == 0)
        send(r.list, FELIST_MSG_ADD, (intptr_t)TEXT_get(7033));
    if (!st.listedOnce && keyboardEntry >= 0) {
        st.device = (uint8_t)keyboardEntry;
        st.listedOnce = true;
    }
    // The chosen entry can be gone after a relisting; the keyboard or else entry 0 takes its
    // place.
    if (st.device >= st.deviceCount)
        st.device = (uint8_t)std::max(keyboardEntry, 0);
    // Without a pad there is nothing to choose: the list is shown but disabled and both arrows are
    // hidden.
    if (!pad) {
        st.device = (uint8_t)std::max(keyboardEntry, 0);
        objectState(r.list, FEMSG_SHOW);
        objectState(r.list, FEMSG_DISABLE);
        objectState(r.left, FEMSG_HIDE);
        objectState(r.right, FEMSG_HIDE);
    }
    send(r.list, FELIST_MSG_SHOW, 0, st.device);
    setLabel(r, item);
    // Loading drops pending captures, so a plain redraw with the same device must not load again.
    if (chosenPosition() != before || st.loadedDevice < 0)
        controlsLoad();
    showNames(s);
}

// Makes the list's selection the chosen device; the direction matters only for stepping past
// entries of kind 2.
void chooseDevice(FEScreen *s, OptionItem *item, int direction)
{
    // Stores the captures for the old device before controlsLoad below discards them.
    controlsStore();
    RowObjects r = rowObjects(s, item->row);
    const int n = st.deviceCount;
    if (n <= 0)
        return;
    int choice = r.list ? (int)FEOBJ_send(r.list, FELIST_MSG_GETSEL, 0, 0) : st.device;
    if (choice < 0 || choice >= n)
        choice = 0;
    const int step = direction == 0 ? -1 : 1;
    // Wraps at both ends: with 3 entries, going left from 0 gives ((0 - 1) % 3 + 3) % 3 = 2. The
    // limit of n steps ends the loop even if every entry is of kind 2.
    for (int i = 0; i < n && st.devices[choice].kind == 2; i++)
        choice = ((choice + step) % n + n) % n;
    st.device = (uint8_t)choice;
    send(r.list, FELIST_MSG_SHOW, 0, choice);
    controlsLoad();
    showNames(s);
}

void capture(FEScreen *s, OptionItem *item, int)
{
    // Rows 2 to 10 are actions 0 to 8, and their objects count from 1: row 2 is action 0 and SEC1.
    st.captureAction = item->row - 2;
    char id[16];
    std::snprintf(id, sizeof id, "SEC%d", item->row - 1);
    send(find(s, id), FEMSG_DESELECT);
    // The box returns later through answer, which passes the key or button to captured.
    if (keyboardChosen())
        MSGBOX_open(s, 7738, MSGBOX_CAPTURE_KEY, 0, OPTIONS_BOX_KEY);
    else
        MSGBOX_open(s, 6464, MSGBOX_CAPTURE_BUTTON, chosenPosition(), OPTIONS_BOX_BUTTON);
}

// Records the captured key or button as pending and takes it away from any other action. Nothing
// reaches the pad services before controlsStore.
void captured(FEScreen *s, int value)
{
    const int a = st.captureAction;
    if (a < 0 || a >= OPTIONS_ACTIONS)
        return;
    int stored;
    if (keyboardChosen()) {
        int typed = value;
        // Letters are kept in upper case for display, "a" (97) becoming "A" (65). The scancode is
        // still worked out from the value as it came.
        if (typed >= 'a' && typed <= 'z')
            typed -= 'a' - 'A';
        stored = FESCR_controls_captureScancode(value, TEXT_getLanguage());
        st.pendingChar[a] = typed >= 33 && typed <= 255 ? typed : 0;
    } else {
        stored = value;
    }
    st.pending[a] = stored;
    // A key serves one action at a time. If action 0 shows scancode 44 and action 3 captures 44,
    // action 0 becomes -1. A capture that gave no scancode clears nothing.
    for (int b = 0; b < OPTIONS_ACTIONS; b++)
        if (b != a && actionValue(b) == stored && stored != -1) {
            st.pending[b] = -1;
            st.pendingChar[b] = 0;
        }
    // Assignments are outside the compared record, so this flag is what makes them count as a
    // change.
    st.controlsChanged = true;
    showNames(s);
    FESCR_options_compare(s);
}

// Only shows and labels the row. The key names come from showNames, which listDevices calls when
// row 1 is drawn, ahead of these rows.
void showAction(FEScreen *s, OptionItem *item)
{
    RowObjects r = rowObjects(s, item->row);
    objectState(r.left, FEMSG_SHOW);
    objectState(r.right, FEMSG_SHOW);
    objectState(r.left, FEMSG_ENABLE);
    objectState(r.right, FEMSG_ENABLE);
    char id[16];
    std::snprintf(id, sizeof id, "SEC%d", item->row - 1);
    FEObject *sec = find(s, id);
    objectState(sec, FEMSG_SHOW);
    objectState(sec, FEMSG_ENABLE);
    objectState(r.label, FEMSG_SHOW);
    if (item->label)
        setText(r.label, TEXT_get(item->label));
}

void controlsSelectorUpdater(FEScreen *s, OptionItem *item)
{
    FESCR_options_showItem(s, item);
    // showItem sets the reset button's text on the other pages and skips this one.
    setText(find(s, "RSET"), TEXT_get(7021));
}

// ------------------------------------------------------- special handlers

void strictnessRowState(FEScreen *s)
{
    if (st.page != 2)
        return;
    OptionItem *it = findRow(2, 5);
    const bool off = OPTIONS_getRandomStrictness(&st.work) != 0 || training();
    RowObjects r = rowObjects(s, 5);
    FESCR_options_setRowState(s, it, off ? FEMSG_DISABLE : FEMSG_ENABLE);
    send(r.slider, FESLIDER_MSG_MAXIMUM, 0, 10);
    send(r.slider, FESLIDER_MSG_SET, 0, std::clamp(OPTIONS_getRefereeStrictness(&st.work), 0, 10));
    setText(r.value, valueText(it, std::clamp(OPTIONS_getRefereeStrictness(&st.work), 0, 10)));
}

void randomRefereeHandler(FEScreen *s, OptionItem *item, int direction)
{
    // The choice must be stored first, because the strictness row's state is read from it.
    FESCR_options_listHandler(s, item, direction);
    strictnessRowState(s);
}

void strictnessHandler(FEScreen *s, OptionItem *, int direction)
{
    int v = OPTIONS_getRefereeStrictness(&st.work) + (direction == 0 ? -1 : 1);
    // At the ends the value stays put and the bump sound plays: 10 going right gives 11, which
    // returns to 10.
    if (v < 0 || v > 10) {
        playSound(s, SOUND_BUMP);
        v = std::clamp(v, 0, 10);
    }
    OPTIONS_setRefereeStrictness(&st.work, v);
    strictnessRowState(s);
}

void strictnessUpdater(FEScreen *s, OptionItem *item)
{
    // showItem enables the row, so the strictness rule has to run after it.
    FESCR_options_showItem(s, item);
    strictnessRowState(s);
}

// Works in stored units from 0 to 100 and converts to a position at the end: with step 10, going
// right from 70 stores 80 and moves the slider to 8.
void pictureHandler(FEScreen *s, OptionItem *item, int direction)
{
    int v = item->get(&st.work) + (direction == 0 ? -(int)item->step : (int)item->step);
    if (v < 0 || v > 100) {
        playSound(s, SOUND_BUMP);
        v = std::clamp(v, 0, 100);
    }
    item->set(&st.work, v);
    sliderSet(s, item, v / item->step);
}

void pictureUpdater(FEScreen *s, OptionItem *item)
{
    FESCR_options_showItem(s, item);
    // The clamp keeps a stored value beyond the table's range on the slider.
    sliderSet(s, item, std::clamp(item->get(&st.work) / item->step, 0, item->count - 1));
}

void soundHandler(FEScreen *s, OptionItem *item, int direction)
{
    FESCR_options_listHandler(s, item, direction);
    // Applied from the working copy, so a new volume is heard before anything is written back.
    applyAudio(&st.work);
}

// MOSL shows on page 4 only, and not in modes 19 to 27 or with language 11. It dims to a quarter
// when the match music volume is 0.
void showMosl(FEScreen *s)
{
    FEObject *m = find(s, "MOSL");
    if (!m)
        return;
    const int mode = OPTIONS_getGameMode(st.live);
    if (st.page != 4 || (mode >= 19 && mode <= 27) || OPTIONS_getLanguage(&st.work) == 11) {
        FEOBJ_hide(m);
        return;
    }
    FEOBJ_show(m);
    m->fade = OPTIONS_getMatchMusicVolume(&st.work) > 0 ? 1.0f : 0.25f;
}

void matchMusicHandler(FEScreen *s, OptionItem *item, int direction)
{
    soundHandler(s, item, direction);
    showMosl(s);
}

void matchMusicUpdater(FEScreen *s, OptionItem *item)
{
    FESCR_options_showItem(s, item);
    showMosl(s);
}

void commentaryState(FEScreen *s)
{
    if (st.page != 4)
        return;
    OptionItem *it = findRow(4, 2);
    // Sound mix 1 disables the commentary row. A locked row is skipped, being hidden already.
    if (OPTIONS_getSfxMix(&st.work) == 1 && !(it->lockedNow & 1))
        FESCR_options_setRowState(s, it, FEMSG_DISABLE);
}

// Starts from the list's selection and moves it on if the startup language does not allow it. With
// language 11 entry 0 is passed over; with the others entries 2 and 3 are.
void soundMixHandler(FEScreen *s, OptionItem *item, int direction)
{
    RowObjects r = rowObjects(s, item->row);
    int v = r.list ? (int)FEOBJ_send(r.list, FELIST_MSG_GETSEL, 0, 0) : OPTIONS_getSfxMix(&st.work);
    if (OPTIONS_getStartupLanguage() == 11) {
        // Going left from 1 thus lands on 3, and going right from 3 lands on 1.
        if (v == 0)
            v = direction == 0 ? 3 : 1;
    } else if (v > 1) {
        // A selection of 2 or 3 becomes 1 going left and 0 going right, so the two allowed entries
        // wrap.
        v = direction == 0 ? 1 : 0;
    }
    OPTIONS_setSfxMix(&st.work, v);
    send(r.list, FELIST_MSG_SHOW, 0, v);
    applyAudio(&st.work);
    // The commentary row depends on the mix and is drawn again at once.
    redrawRow(s, 4, 2);
}

void commentaryUpdater(FEScreen *s, OptionItem *item)
{
    FESCR_options_showItem(s, item);
    commentaryState(s);
}

void showStadium(FEScreen *s)
{
    FEObject *p = find(s, "STD1");
    if (!p)
        return;
    const int v = OPTIONS_getStadium(&st.work);
    // Pictures exist for values 0 to 4. The sixth entry of the row, value 5, has none and hides
    // the object.
    if (st.page != 1 || v < 0 || v > 4) {
        FEOBJ_hide(p);
        return;
    }
    FEOBJ_show(p);
    send(p, FEPIC_MSG_BYINDEX, 0, v);
}

void stadiumHandler(FEScreen *s, OptionItem *item, int direction)
{
    FESCR_options_listHandler(s, item, direction);
    showStadium(s);
}

void stadiumUpdater(FEScreen *s, OptionItem *item)
{
    FESCR_options_showItem(s, item);
    showStadium(s);
}

void hudHandler(FEScreen *s, OptionItem *item, int direction)
{
    FESCR_options_listHandler(s, item, direction);
    // Other rows of the page depend on this setting, so the whole page is drawn again.
    FESCR_options_showPage(s);
}

// The training rule: in training the row is disabled, and a row with the
// training lock is zeroed (bookings and offsides in the live record too,
// the automatic replay and the clock display also when they carry it).
void trainingRule(FEScreen *s, OptionItem *item, bool hudDependent)
{
    // Comes first because it enables the row; the rules below then disable it again where needed.
    FESCR_options_showItem(s, item);
    if (training()) {
        FESCR_options_setRowState(s, item, FEMSG_DISABLE);
        if (item->lockTraining && item->set) {
            item->set(&st.work, 0);
            if (item->set == OPTIONS_setBookings || item->set == OPTIONS_setOffsides ||
                item->set == OPTIONS_setAutoReplay || item->set == OPTIONS_setTimeDisplay)
                item->set(st.live, 0);
            RowObjects r = rowObjects(s, item->row);
            // showItem has already displayed the old value, so the list is moved to the zero just
            // stored.
            send(r.list, FELIST_MSG_SHOW, 0, 0);
        }
    }
    if (hudDependent && OPTIONS_getHud(&st.work) == 0)
        FESCR_options_setRowState(s, item, FEMSG_DISABLE);
}

void trainingUpdater(FEScreen *s, OptionItem *item) { trainingRule(s, item, false); }
void hudDependentUpdater(FEScreen *s, OptionItem *item) { trainingRule(s, item, true); }

// Fills the list itself and leaves the slider and the reset button alone. The row must have a
// table of texts, as the entries are read without a test.
void assistanceUpdater(FEScreen *s, OptionItem *item)
{
    RowObjects r = rowObjects(s, item->row);
    send(r.list, FELIST_MSG_EMPTY);
    for (int i = 0; i < item->count; i++)
        send(r.list, FELIST_MSG_ADD, (intptr_t)TEXT_get(item->values[i]));
    send(r.list, FELIST_MSG_SHOW, 0, std::clamp(itemValue(item), 0, item->count - 1));
    objectState(r.list, FEMSG_SHOW);
    objectState(r.label, FEMSG_SHOW);
    FESCR_options_setRowState(s, item, FEMSG_ENABLE);
    setLabel(r, item);
}

void gameSpeedUpdater(FEScreen *s, OptionItem *item)
{
    FESCR_options_showItem(s, item);
    if (OPTIONS_getLanguage(&st.work) == 3) {
        RowObjects r = rowObjects(s, item->row);
        // With language 3 the list is given text 7707 for entry 1, in place of the table's 5782.
        send(r.list, FELIST_MSG_SET, (intptr_t)TEXT_get(7707), 1);
    }
}

// The language row: the page set's languages.
int languageCount() { return st.languageSet ? 1 : (int)(sizeof standardLanguages / sizeof standardLanguages[0]); }
// With a language set the startup language is the row's one entry, whatever the index.
int languageAt(int i) { return st.languageSet ? OPTIONS_getStartupLanguage() : standardLanguages[i]; }

// Changes the language everywhere at once: working record, texts, database names and title.
// Callers redraw the page themselves.
void switchLanguage(FEScreen *s, int language)
{
    OPTIONS_setLanguage(&st.work, language);
    MATCHSETUP_setTeam(0, (uint32_t)-1);
    TEXT_setLanguage(language);
    TEXT_loadDbNames(language);
    // In a competition the default language stays as it was.
    if (!inCompetition())
        OPTIONS_setLanguageDefault(language);
    send(find(s, "TITL"), FETITLE_MSG_LANGUAGE, 0, language);
    FE_setRefreshFlag();
}

void languageHandler(FEScreen *s, OptionItem *item, int)
{
    RowObjects r = rowObjects(s, item->row);
    int i = r.list ? (int)FEOBJ_send(r.list, FELIST_MSG_GETSEL, 0, 0) : 0;
    // An invalid selection falls back to the first language.
    if (i < 0 || i >= languageCount())
        i = 0;
    st.language = (uint8_t)i;
    switchLanguage(s, languageAt(i));
    FESCR_options_showPage(s);
}

void languageUpdater(FEScreen *s, OptionItem *item)
{
    // This row has no text table and no step, so showItem sets the row's state but adds no
    // entries; the list is filled below.
    FESCR_options_showItem(s, item);
    RowObjects r = rowObjects(s, item->row);
    send(r.list, FELIST_MSG_EMPTY);
    int chosen = 0;
    for (int i = 0; i < languageCount(); i++) {
        // Language 3, for example, is shown with text 8643.
        send(r.list, FELIST_MSG_ADD, (intptr_t)TEXT_get(LANGUAGE_NAME_TEXT + languageAt(i)));
        if (languageAt(i) == OPTIONS_getLanguageDefault())
            chosen = i;
    }
    st.language = (uint8_t)chosen;
    send(r.list, FELIST_MSG_SHOW, 0, chosen);
    // Stores the language that is shown, which is entry 0 when the default language is not among
    // the entries.
    OPTIONS_setLanguage(&st.work, languageAt(chosen));
    FEHELP_setModeTitle(OPTIONS_getGameMode(st.live));
}

// ------------------------------------------------------------- the tables

#define V(...) []() { static const uint16_t v[] = {__VA_ARGS__}; return v; }()

// In these tables the index is the position the row stores and the entry is the text shown for it.
const uint16_t onOff[] = {5739, 5741};
// Eleven texts for positions 0 to 10, shared by the rows with that range.
const uint16_t steps11[] = {5739, 5908, 5909, 5910, 5911, 5912, 5913, 5914, 5915, 5916, 5917};
const uint16_t pageTexts[OPTIONS_PAGES] = {3028, 6596, 3020, 5904, 5392, 5905, 7012, 7433};

// Lock columns: pause, training, network client, front end started,
// competition, language set.
#define LOCKS(p, t, n, f, c, l) p, t, n, f, c, l, 0

// A row with a setter and getter but no value byte and no page-enter call. A step of 0 makes it a
// list row; any other step makes it a slider row and scales the position.
#define ROW(row, handler, updater, label, count, values, set, get, locks, step) \
    {row, handler, updater, nullptr, label, count, values, set, get, nullptr, locks, step}
// A row without a handler: activating it does nothing, and showPage leaves its objects hidden.
#define EMPTY(row) {row, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, LOCKS(0, 0, 0, 0, 0, 0), 0}
// Row 0 of a page. Its value byte is st.page, so the list shows the current page without a getter.
#define SELECTOR(pauseLock) \
    {0, FESCR_options_pageHandler, nullptr, nullptr, 0, OPTIONS_PAGES, pageTexts, nullptr, nullptr, &st.page, LOCKS(pauseLock, 0, 0, 0, 0, 0), 0}

// A row's count in the table below must match the length of its array, because valueText checks
// the position against the count alone.
const uint16_t halfLengths[] = {5804, 5808, 5812, 5814, 5801, 5806, 5810};
const uint16_t substitutions[] = {4005, 4007, 5823};
const uint16_t stadiums[] = {7457, 7458, 7459, 7460, 7461, 5837};
const uint16_t weathers[] = {5827, 5834, 5837};
const uint16_t times[] = {3008, 3030, 5837};
const uint16_t difficulties[] = {5770, 5772, 5774};
const uint16_t speeds[] = {6625, 5782, 5776, 5780};
const uint16_t randomRef[] = {5817, 5837};
const uint16_t cameras[] = {5762, 5765, 5906, 7623, 7639, 5744, 7638, 7637};
const uint16_t replays[] = {5739, 5741, 5837};
const uint16_t mixes[] = {6592, 6593, 7042, 7043};
const uint16_t lobAssist[] = {7707, 7579};
const uint16_t passIndicator[] = {7582, 7583, 7584, 5739};
const uint16_t kickAssist[] = {7707, 7579, 7722};
const uint16_t controllerTexts[] = {7033, 7034, 7476};
const uint16_t controlsPageText[] = {7012};


// Indexed by page and row. The row number inside an entry must equal its index: findRow goes by
// the index, while the handlers find their objects by the number.
OptionItem pages[OPTIONS_PAGES][OPTIONS_ROWS] = {
    {
        SELECTOR(0),
        ROW(1, FESCR_options_listHandler, nullptr, 5415, 7, halfLengths, OPTIONS_setHalfLength, OPTIONS_getHalfLength, LOCKS(1, 1, 0, 0, 0, 0), 0),
        ROW(2, FESCR_options_listHandler, nullptr, 5446, 3, substitutions, OPTIONS_setSubstitutions, OPTIONS_getSubstitutions, LOCKS(1, 1, 0, 0, 0, 0), 0),
        ROW(3, FESCR_options_listHandler, nullptr, 5407, 2, onOff, OPTIONS_setFatigue, OPTIONS_getFatigue, LOCKS(1, 1, 0, 0, 1, 0), 0),
        {4, languageHandler, languageUpdater, nullptr, 5419, 6, nullptr, nullptr, nullptr, &st.language, LOCKS(1, 1, 1, 0, 0, 1), 0},
        EMPTY(5), EMPTY(6), EMPTY(7), EMPTY(8), EMPTY(9),
    },
    {
        SELECTOR(1),
        ROW(1, stadiumHandler, stadiumUpdater, 6585, 6, stadiums, OPTIONS_setStadium, OPTIONS_getStadium, LOCKS(1, 1, 0, 0, 1, 0), 0),
        ROW(2, FESCR_options_listHandler, nullptr, 5451, 3, weathers, OPTIONS_setWeather, OPTIONS_getWeather, LOCKS(1, 1, 0, 0, 0, 0), 0),
        ROW(3, FESCR_options_listHandler, nullptr, 3010, 3, times, OPTIONS_setTimeOfDay, OPTIONS_getTimeOfDay, LOCKS(1, 1, 0, 0, 1, 0), 0),
        EMPTY(4), EMPTY(5), EMPTY(6), EMPTY(7), EMPTY(8), EMPTY(9),
    },
    {
        SELECTOR(0),
        ROW(1, FESCR_options_listHandler, nullptr, 5404, 3, difficulties, OPTIONS_setDifficulty, OPTIONS_getDifficulty, LOCKS(0, 0, 0, 0, 0, 0), 0),
        ROW(2, FESCR_options_listHandler, nullptr, 7277, 2, onOff, OPTIONS_setCoachAdvice, OPTIONS_getCoachAdvice, LOCKS(0, 0, 0, 0, 0, 0), 0),
        ROW(3, FESCR_options_listHandler, gameSpeedUpdater, 5413, 4, speeds, OPTIONS_setGameSpeed, OPTIONS_getGameSpeed, LOCKS(0, 0, 0, 0, 0, 0), 0),
        ROW(4, randomRefereeHandler, nullptr, 5434, 2, randomRef, OPTIONS_setRandomStrictness, OPTIONS_getRandomStrictness, LOCKS(1, 1, 0, 0, 0, 0), 0),
        ROW(5, strictnessHandler, strictnessUpdater, 5899, 11, nullptr, OPTIONS_setRefereeStrictness, OPTIONS_getRefereeStrictness, LOCKS(1, 1, 0, 0, 0, 0), 1),
        ROW(6, FESCR_options_listHandler, trainingUpdater, 5397, 2, onOff, OPTIONS_setBookings, OPTIONS_getBookings, LOCKS(0, 1, 0, 0, 0, 0), 0),
        ROW(7, FESCR_options_listHandler, trainingUpdater, 5426, 2, onOff, OPTIONS_setOffsides, OPTIONS_getOffsides, LOCKS(0, 1, 0, 0, 0, 0), 0),
        ROW(8, FESCR_options_listHandler, trainingUpdater, 5417, 2, onOff, OPTIONS_setInjuries, OPTIONS_getInjuries, LOCKS(0, 1, 0, 0, 0, 0), 0),
        EMPTY(9),
    },
    {
        SELECTOR(0),
        ROW(1, FESCR_options_listHandler, nullptr, 5452, 8, cameras, FESCR_options_setCamera, FESCR_options_getCamera, LOCKS(0, 0, 1, 0, 0, 0), 0),
        ROW(2, FESCR_options_listHandler, trainingUpdater, 5396, 3, replays, OPTIONS_setAutoReplay, OPTIONS_getAutoReplay, LOCKS(0, 0, 0, 0, 0, 0), 0),
        ROW(3, FESCR_options_listHandler, hudDependentUpdater, 7040, 2, onOff, OPTIONS_setTimeDisplay, OPTIONS_getTimeDisplay, LOCKS(0, 1, 1, 0, 0, 0), 0),
        ROW(4, FESCR_options_listHandler, hudDependentUpdater, 5433, 2, onOff, OPTIONS_setFixedClock, OPTIONS_getFixedClock, LOCKS(0, 0, 1, 0, 0, 0), 0),
        ROW(5, FESCR_options_listHandler, hudDependentUpdater, 6098, 2, onOff, OPTIONS_setIndicators, OPTIONS_getIndicators, LOCKS(0, 1, 1, 0, 0, 0), 0),
        ROW(6, FESCR_options_listHandler, hudDependentUpdater, 6099, 2, onOff, OPTIONS_setPlayerLabels, OPTIONS_getPlayerLabels, LOCKS(0, 1, 1, 0, 0, 0), 0),
        EMPTY(7), EMPTY(8), EMPTY(9),
    },
    {
        SELECTOR(0),
        ROW(1, soundMixHandler, nullptr, 6591, 4, mixes, OPTIONS_setSfxMix, OPTIONS_getSfxMix, LOCKS(0, 1, 1, 0, 0, 0), 0),
        ROW(2, soundHandler, commentaryUpdater, 5400, 11, steps11, OPTIONS_setCommentaryVolume, OPTIONS_getCommentaryVolume, LOCKS(0, 1, 1, 0, 0, 0), 1),
        ROW(3, soundHandler, nullptr, 5411, 11, steps11, OPTIONS_setCrowdVolume, OPTIONS_getCrowdVolume, LOCKS(0, 0, 1, 0, 0, 0), 1),
        ROW(4, soundHandler, nullptr, 5421, 11, steps11, OPTIONS_setEffectsVolume, OPTIONS_getEffectsVolume, LOCKS(0, 0, 1, 0, 0, 0), 1),
        ROW(5, soundHandler, nullptr, 5424, 11, steps11, OPTIONS_setMusicVolume, OPTIONS_getMusicVolume, LOCKS(0, 0, 1, 0, 0, 0), 1),
        ROW(6, matchMusicHandler, matchMusicUpdater, 7506, 11, steps11, OPTIONS_setMatchMusicVolume, OPTIONS_getMatchMusicVolume, LOCKS(0, 0, 1, 0, 0, 0), 1),
        EMPTY(7), EMPTY(8), EMPTY(9),
    },
    {
        SELECTOR(0),
        ROW(1, pictureHandler, pictureUpdater, 6188, 11, steps11, OPTIONS_setRenderQuality, OPTIONS_getRenderQuality, LOCKS(0, 0, 1, 0, 0, 0), 10),
        // Brightness reaches 100: 101 positions.
        ROW(2, pictureHandler, pictureUpdater, 7718, 101, nullptr, FESCR_options_setBrightness, OPTIONS_getBrightness, LOCKS(0, 0, 1, 0, 0, 0), 1),
        EMPTY(3), EMPTY(4), EMPTY(5), EMPTY(6), EMPTY(7), EMPTY(8), EMPTY(9),
    },
    {
        EMPTY(0), EMPTY(1), EMPTY(2), EMPTY(3), EMPTY(4), EMPTY(5), EMPTY(6), EMPTY(7), EMPTY(8), EMPTY(9),
    },
    {
        SELECTOR(0),
        ROW(1, FESCR_options_listHandler, assistanceUpdater, 7592, 2, lobAssist, OPTIONS_setLobAssist, OPTIONS_getLobAssist, LOCKS(0, 0, 0, 0, 0, 0), 0),
        ROW(2, FESCR_options_listHandler, nullptr, 7580, 11, steps11, OPTIONS_setPowerBarSpeed, OPTIONS_getPowerBarSpeed, LOCKS(0, 0, 0, 0, 0, 0), 1),
        ROW(3, FESCR_options_listHandler, hudDependentUpdater, 7581, 4, passIndicator, OPTIONS_setPassIndicator, OPTIONS_getPassIndicator, LOCKS(0, 0, 0, 0, 0, 0), 0),
        ROW(4, FESCR_options_listHandler, trainingUpdater, 7585, 2, onOff, OPTIONS_setCrossRuns, OPTIONS_getCrossRuns, LOCKS(0, 0, 0, 0, 0, 0), 0),
        ROW(5, hudHandler, trainingUpdater, 7587, 2, onOff, OPTIONS_setHud, OPTIONS_getHud, LOCKS(0, 0, 0, 0, 0, 0), 0),
        ROW(6, FESCR_options_listHandler, assistanceUpdater, 7578, 3, kickAssist, OPTIONS_setKickAssist, OPTIONS_getKickAssist, LOCKS(0, 0, 0, 0, 0, 0), 0),
        EMPTY(7), EMPTY(8), EMPTY(9),
    },
};

// Row 0 is the page selector, row 1 the device, and rows 2 to 10 the nine actions. capture
// subtracts 2 from the row to get the action, so a row put in between would shift them.
OptionItem controlsRows[OPTIONS_CONTROL_ROWS] = {
    {0, FESCR_options_pageHandler, controlsSelectorUpdater, nullptr, 0, 1, controlsPageText, nullptr, nullptr, &st.page, LOCKS(1, 0, 0, 0, 0, 0), 0},
    {1, chooseDevice, listDevices, nullptr, 0, 3, controllerTexts, nullptr, nullptr, &st.device, LOCKS(0, 0, 0, 0, 0, 0), 0},
    {2, capture, showAction, nullptr, 7014, 0, nullptr, nullptr, nullptr, nullptr, LOCKS(0, 0, 0, 0, 0, 0), 0},
    {3, capture, showAction, nullptr, 7015, 0, nullptr, nullptr, nullptr, nullptr, LOCKS(0, 0, 0, 0, 0, 0), 0},
    {4, capture, showAction, nullptr, 7016, 0, nullptr, nullptr, nullptr, nullptr, LOCKS(0, 0, 0, 0, 0, 0), 0},
    {5, capture, showAction, nullptr, 3155, 0, nullptr, nullptr, nullptr, nullptr, LOCKS(0, 0, 0, 0, 0, 0), 0},
    {6, capture, showAction, nullptr, 7589, 0, nullptr, nullptr, nullptr, nullptr, LOCKS(0, 0, 0, 0, 0, 0), 0},
    {7, capture, showAction, nullptr, 3177, 0, nullptr, nullptr, nullptr, nullptr, LOCKS(0, 0, 0, 0, 0, 0), 0},
    {8, capture, showAction, nullptr, 3178, 0, nullptr, nullptr, nullptr, nullptr, LOCKS(0, 0, 0, 0, 0, 0), 0},
    {9, capture, showAction, nullptr, 7656, 0, nullptr, nullptr, nullptr, nullptr, LOCKS(0, 0, 0, 0, 0, 0), 0},
    {10, capture, showAction, nullptr, 7657, 0, nullptr, nullptr, nullptr, nullptr, LOCKS(0, 0, 0, 0, 0, 0), 0},
};

OptionItem *pageRows(int page)
{
    if (page == OPTIONS_CONTROLS_PAGE)
        return controlsRows;
    return page >= 0 && page < OPTIONS_PAGES ? pages[page] : nullptr;
}

// ------------------------------------------------------------- procedure

// The compared ranges of the reset test.
const int resetRanges[][2] = {{12, 20}, {21, 29}, {30, 39}, {40, 46}, {77, 83}, {84, 85}};

bool differsInRanges(const GameOptions *a, const GameOptions *b)
{
    // Both ends are included: {12, 20} compares 9 bytes. Bytes outside the ranges, such as 47 to
    // 76, may differ without counting as a change.
    for (const auto &r : resetRanges)
        if (std::memcmp(a->bytes + r[0], b->bytes + r[0], (size_t)(r[1] - r[0] + 1)) != 0)
            return true;
    return false;
}

// Gives 1 when the working record differs from the snapshot or an assignment changed, else 0.
// Every call also passes the word to the network service.
uint32_t changeWord()
{
    uint32_t change = differsInRanges(&st.work, &st.snapshot) ? 1u : 0u;
    if (st.controlsChanged)
        change |= 1u;
    FENET_service(FENET_OP_SHARE, &change, 4);
    return change;
}

void saveDone(int result)
{
    // After a failed save the old snapshot stays, so the changes still count as unsaved.
    if (result != 1)
        return;
    st.saveAllowed = true;
    // Taken from the live record, which save and FESCR_options_leave bring up to date before
    // queueing the job.
    std::memcpy(&st.snapshot, st.live, sizeof st.snapshot);
    st.controlsChanged = false;
    st.changed = true;
}

void queueSave(FEScreen *s)
{
    STORAGE_addJob(s, STORAGE_OPTIONS, nullptr, 1);
    // The callback hangs on the second job, so the snapshot moves only after the stamp has been
    // reported too.
    STORAGE_addJob(s, STORAGE_STAMP, saveDone, 1);
}

// Writes the edits to the live record and queues the file jobs. In a competition it does nothing.
void save(FEScreen *s)
{
    if (inCompetition())
        return;
    if (st.page == OPTIONS_CONTROLS_PAGE) {
        controlsStore();
        // The key store is called only for a listed device whose custom map flag is 1.
        if (chosenPosition() >= 0 && OPTIONS_getCustomMapFlag(st.live, chosenKind()) == 1)
            PADS_service(PADS_OP_STORE_KEYS, nullptr, 0);
    } else {
        writeBack();
    }
    queueSave(s);
    st.changed = true;
}

// On the controls page only the chosen device's assignments are reset. On the other pages the
// record's defaults and the startup language return.
void reset(FEScreen *s)
{
    if (st.page == OPTIONS_CONTROLS_PAGE) {
        if (keyboardChosen()) {
            PADS_service(PADS_OP_RESTORE_KEYS, nullptr, 0);
            // With the characters at 0, showNames names the restored keys by scancode.
            for (int a = 0; a < OPTIONS_ACTIONS; a++)
                OPTIONS_setActionChar(st.live, a, 0);
        } else {
            PADS_service(PADS_OP_RELOAD_MAP, nullptr, chosenKind());
        }
        // The characters were cleared in the live record, so the working copy has to follow before
        // a later writeBack.
        std::memcpy(&st.work, st.live, sizeof st.work);
        controlsLoad();
        showNames(s);
        st.controlsChanged = true;
        st.changed = true;
        FESCR_options_compare(s);
        return;
    }
    // Changes the working copy only; the live record follows with the next writeBack.
    OPTIONS_setDefaults(&st.work, st.network ? 0x10000000 : 0);
    applyAudio(&st.work);
    GAME_applyOptions(&st.work);
    switchLanguage(s, OPTIONS_getStartupLanguage());
    // The title in the language just chosen.
    FEHELP_setModeTitle(OPTIONS_getGameMode(st.live));
    // The reset state can still differ from the snapshot, and then options and profile are marked
    // as not saved.
    if (changeWord()) {
        FEIO_setOptionsSaved(0);
        FEIO_setProfileSaved(0);
    }
    FESCR_options_showPage(s);
    FESCR_options_setButton(s, "RSET", FEMSG_DISABLE);
    st.changed = true;
}

} // namespace

// Steps through the pages offered in pause mode, wrapping at both ends: page 2 going left takes
// index (0 + 4) % 5 and gives 7, page 7 going right gives 2. The controls page lies between 5 and
// 7 without being in the cycle, and a page not known here leads to 2.
int FESCR_options_pauseNextPage(int page, int direction)
{
    static const int cycle[] = {2, 3, 4, 5, 7};
    if (page == OPTIONS_CONTROLS_PAGE)
        return direction == 0 ? 5 : 7;
    int i = 0;
    while (i < 5 && cycle[i] != page)
        i++;
    if (i == 5)
        return 2;
    return cycle[(i + (direction == 0 ? 4 : 1)) % 5];
}

namespace {

// The stadium picture holds the five grounds, by their number.
void bindStadiums(FEScreen *s)
{
    FEObject *p = find(s, "STD1");
    if (!p)
        return;
    static const char *const ids[5] = {"STA0", "STA1", "STA2", "STA3", "STA4"};
    // Picture row i holds ground i, so showStadium can use the stored setting as the index.
    for (int i = 0; i < 5; i++)
        send(p, FEPIC_MSG_SETROW, (intptr_t)TEXMGR_find("options.fsh", FEUTIL_strToId(ids[i])), i);
    send(p, FEPIC_MSG_ROWCOUNT, 0, 5);
}

// Prepares a visit: chooses the first page, finds the live record, makes the working copy and
// draws. The copies must exist before showPage, whose updaters read them.
void enter(FEScreen *s)
{
    bindStadiums(s);
    FEOBJ_hide(find(s, OPTIONS_getStartupLanguage() == 11 ? "BTN1" : "BTN2"));
    // Pause mode starts at page 2, the first in its cycle.
    st.page = pauseMode() ? 2 : 0;
    // 255 means that no page was shown before.
    st.prevPage = 255;
    PADS_saveAssignments();
    st.languageSet = false;
    for (int i = 0; i < languageSetCount; i++)
        if (languageSetTable[i] == OPTIONS_getStartupLanguage())
            st.languageSet = true;
    st.live = OPTIONS_getCurrent();
    // Taken once and kept for later visits, so changes left unsaved on an earlier visit still
    // count.
    if (!pauseMode() && !st.snapshotTaken) {
        std::memcpy(&st.snapshot, st.live, sizeof st.snapshot);
        st.snapshotTaken = true;
    }
    std::memcpy(&st.work, st.live, sizeof st.work);
    st.network = networkPlay();
    // Makes the next device listing load the assignments even if the device is the same.
    st.loadedDevice = -1;
    st.captureAction = -1;
    st.controlsChanged = false;
    for (int a = 0; a < OPTIONS_ACTIONS; a++)
        st.pending[a] = PENDING_NONE;
    FESCR_options_showPage(s);
    FESCR_options_compare(s);
    st.changed = false;
    if (st.page != 1)
        FEOBJ_hide(find(s, "STD1"));
    if (st.page != 4)
        FEOBJ_hide(find(s, "MOSL"));
    if (st.network)
        FESCR_options_setButton(s, "SAVE", FEMSG_DISABLE);
}

// The row and direction of an activated object.
bool locate(const FEObject *o, int *row, int *direction)
{
    if (!o)
        return false;
    // Ids are four characters long; the fifth byte ends the string.
    char id[5];
    FEUTIL_idToStr(o->id, id);
    id[4] = 0;
    const int n = rowCount(st.page);
    if (id[0] == 'A' && id[1] == 'R') {
        // The reverse of rowObjects: AR08 gives p = 7, so row 3 and direction 1, the right arrow.
        const int p = std::atoi(id + 2) - 1;
        if (p < 0 || p >= 2 * n)
            return false;
        *row = p / 2;
        *direction = p % 2;
        return true;
    }
    // A list names its row but no side, so the direction stays as the caller passed it. The same
    // holds for sliders and action objects.
    if (id[0] == 'L' && id[1] == 'S') {
        *row = std::atoi(id + 2);
        return *row >= 0 && *row < n;
    }
    if (std::strncmp(id, "THU", 3) == 0) {
        *row = id[3] - '0';
        return *row >= 1 && *row <= 6;
    }
    // SEC1 is row 2, the first action; these objects count on the controls page only.
    if (std::strncmp(id, "SEC", 3) == 0 && st.page == OPTIONS_CONTROLS_PAGE) {
        *row = id[3] - '0' + 1;
        return *row >= 2 && *row <= 10;
    }
    return false;
}

void activate(FEScreen *s, FEObject *o, int direction)
{
    int row = -1;
    if (!locate(o, &row, &direction))
        return;
    OptionItem *item = findRow(st.page, row);
    // Empty and locked rows ignore input even if their objects still send it.
    if (!item || !item->handler || (item->lockedNow & 1))
        return;
    item->handler(s, item, direction);
    st.changed = true;
    // Runs after every handler, so the reset and save buttons follow each change.
    FESCR_options_compare(s);
}

// Stores the position a slider was moved to directly, without going through the row's handler.
void thumbChanged(FEScreen *s, FEObject *o)
{
    int row = -1, direction = 2;
    if (!o || !locate(o, &row, &direction))
        return;
    char id[5];
    FEUTIL_idToStr(o->id, id);
    // locate also accepts arrows and lists, but only a slider has a position to read.
    if (std::strncmp(id, "THU", 3) != 0)
        return;
    OptionItem *item = findRow(st.page, row);
    if (!item || !item->step || (item->lockedNow & 1))
        return;
    const int position = (int)FEOBJ_send(o, FESLIDER_MSG_GET, 0, 0);
    // Keeps the position within the row's entries before storeValue scales it by the step.
    const int v = std::clamp(position, 0, item->count - 1);
    storeValue(item, v);
    RowObjects r = rowObjects(s, row);
    setText(r.value, valueText(item, v));
    send(r.list, FELIST_MSG_SHOW, 0, v);
    // Sound and picture settings take effect while the slider moves; the other pages wait for
    // writeBack.
    if (st.page == 4) {
        applyAudio(&st.work);
        if (row == 6)
            showMosl(s);
    } else if (st.page == 5) {
        GAME_applyOptions(&st.work);
    }
    st.changed = true;
    FESCR_options_compare(s);
}

void answer(FEScreen *s, int box, int code)
{
    // A capture answers with the key as the box id: its code comes first.
    if (code == MSGBOX_KEY) {
        // Here the box number is the captured key or button itself.
        captured(s, box);
        return;
    }
    switch (box) {
    case OPTIONS_BOX_RESET:
        if (code == MSGBOX_YES)
            reset(s);
        break;
    case OPTIONS_BOX_QUIT:
        if (code == MSGBOX_YES)
            FE_setExitCode(1);
        break;
    case OPTIONS_BOX_COMPETITION:
        // FESCR_options_leave wrote the options back before asking, so yes has only the going back
        // left to do. Any other answer stays on the screen with the changes in place.
        if (code == MSGBOX_YES) {
            playSound(s, SOUND_BACK);
            FE_gotoPrevScreen();
        }
        break;
    default: break;
    }
}

} // namespace

// ------------------------------------------------------------ interface

int FESCR_options_isLocked(const OptionItem *item)
{
    if (!item)
        return 1;
    const int mode = OPTIONS_getGameMode(&st.work);
    if (item->lockLanguageSet && st.languageSet)
        return 1;
    if (item->lockPause && pauseMode())
        return 1;
    if (item->lockTraining && mode == 4)
        return 1;
    // The client lock holds while this machine's number differs from the one that has the pad
    // focus.
    if (item->lockClient && NETPLAY_service(NETPLAY_OP_MACHINE, nullptr, 0) != PADS_service(PADS_OP_GET_FOCUS, nullptr, 0))
        return 1;
    if (item->lockStarted && OPTIONS_getFrontEndStarted())
        return 1;
    if (item->lockCompetition && isCompetitionMode(mode))
        return 1;
    return 0;
}

void FESCR_options_setRowState(FEScreen *s, OptionItem *item, int state)
{
    if (!item)
        return;
    // A locked row stays out of sight, and refuses input.
    if (state == FEMSG_ENABLE && (item->lockedNow & 1))
        state = FEMSG_DISABLE;
    if (state == FEMSG_SHOW && (item->lockedNow & 1))
        state = FEMSG_HIDE;
    RowObjects r = rowObjects(s, item->row);
    // The value text is not part of the row's state, and the slider belongs to it only in rows
    // with a step.
    FEObject *objects[] = {r.left, r.right, r.list, r.label, item->step ? r.slider : nullptr};
    for (FEObject *o : objects)
        objectState(o, state);
}

void FESCR_options_setButton(FEScreen *s, const char *id, int state)
{
    objectState(find(s, id), state);
}

// The standard display of a row: fills the list, sets list and slider to the stored value, then
// shows and enables the row. Updaters call it first and adjust the result afterwards.
void FESCR_options_showItem(FEScreen *s, OptionItem *item)
{
    if (st.page != OPTIONS_CONTROLS_PAGE)
        setText(find(s, "RSET"), TEXT_get(3113));
    RowObjects r = rowObjects(s, item->row);
    // Rows with neither texts nor step keep their list, which their updaters fill.
    if (item->values || item->step) {
        send(r.list, FELIST_MSG_EMPTY);
        for (int i = 0; i < item->count; i++)
            send(r.list, FELIST_MSG_ADD, (intptr_t)valueText(item, i));
    }
    // A count of 0 would make the upper bound -1, below the lower one, which std::clamp does not
    // allow; hence the inner maximum.
    const int v = std::clamp(itemValue(item), 0, std::max(item->count - 1, 0));
    if (item->step) {
        send(r.slider, FESLIDER_MSG_MAXIMUM, 0, item->count - 1);
        send(r.slider, FESLIDER_MSG_SET, 0, v);
        setText(r.value, valueText(item, v));
    }
    send(r.list, FELIST_MSG_SHOW, 0, v);
    if (!item->handler) {
        FESCR_options_setRowState(s, item, FEMSG_HIDE);
        return;
    }
    FESCR_options_setRowState(s, item, FEMSG_SHOW);
    // Needed besides showing, which does not lift the lock. A locked row turns both calls into
    // their opposites.
    FESCR_options_setRowState(s, item, FEMSG_ENABLE);
    setLabel(r, item);
}

// Draws the current page from nothing: hides all row objects, works out the locks again, then lets
// each row's updater or showItem bring its objects back.
void FESCR_options_showPage(FEScreen *s)
{
    // Remembered before the rows are hidden, so it can be tested again at the end.
    FEObject *focus = FE_getFocus();
    const bool controls = st.page == OPTIONS_CONTROLS_PAGE;
    // Goes over the controls page's row count on every page, so rows left from that page disappear
    // too.
    for (int row = 0; row < OPTIONS_CONTROL_ROWS; row++) {
        RowObjects r = rowObjects(s, row);
        for (FEObject *o : {r.left, r.right, r.list, r.slider, r.value, r.label})
            objectState(o, FEMSG_HIDE);
    }
    for (int a = 1; a <= OPTIONS_ACTIONS; a++) {
        char id[16];
        std::snprintf(id, sizeof id, "SEC%d", a);
        objectState(find(s, id), FEMSG_HIDE);
    }
    objectState(find(s, "TYP1"), FEMSG_HIDE);
    OptionItem *rows = pageRows(st.page);
    const int n = rowCount(st.page);
    for (int i = 0; i < n && rows; i++) {
        OptionItem *item = &rows[i];
        // Only bit 0 is replaced; the other bits of the field are kept.
        item->lockedNow = (uint8_t)((item->lockedNow & ~1) | FESCR_options_isLocked(item));
        if (!item->handler)
            continue;
        RowObjects r = rowObjects(s, i);
        if (item->lockedNow & 1) {
            for (FEObject *o : {r.left, r.right, r.list, item->step ? r.slider : nullptr}) {
                objectState(o, FEMSG_DISABLE);
                objectState(o, FEMSG_HIDE);
            }
        } else {
            for (FEObject *o : {r.left, r.right}) {
                objectState(o, FEMSG_ENABLE);
                objectState(o, FEMSG_SHOW);
            }
            objectState(r.list, FEMSG_SHOW);
            if (item->step)
                objectState(r.slider, FEMSG_SHOW);
        }
        // Comes after the general state, so that an updater's own rule has the last word.
        if (item->updater)
            item->updater(s, item);
        else
            FESCR_options_showItem(s, item);
    }
    if (!controls) {
        showMosl(s);
        showStadium(s);
    } else {
        FEOBJ_hide(find(s, "MOSL"));
        FEOBJ_hide(find(s, "STD1"));
    }
    // The focus stays where it was while its row is still there.
    if (!s || s != FE_getCurrentScreen())
        return;
    // If the old focus is gone, belongs to another screen, or is now hidden or disabled, the focus
    // goes to the page selector's list.
    if (!focus || focus->screen != s || (focus->flags & (FEOBJ_HIDDEN | FEOBJ_DISABLED)))
        focus = find(s, "LS00");
    if (focus)
        FE_setFocus(s, focus);
}

// The standard handler. A row with a step moves one position from its slider; a list row stores
// the selection its list already has, so the direction is not used there.
void FESCR_options_listHandler(FEScreen *s, OptionItem *item, int direction)
{
    RowObjects r = rowObjects(s, item->row);
    if (item->step) {
        int v = r.slider ? (int)FEOBJ_send(r.slider, FESLIDER_MSG_GET, 0, 0) : itemValue(item);
        v += direction == 0 ? -1 : 1;
        // At either end the position stays and the bump sound plays: with 11 entries, 10 going
        // right gives 11 and returns to 10.
        if (v < 0) {
            playSound(s, SOUND_BUMP);
            v = 0;
        } else if (v >= item->count) {
            playSound(s, SOUND_BUMP);
            v = item->count - 1;
        }
        send(r.slider, FESLIDER_MSG_SET, 0, v);
        // v is a position here; storeValue multiplies it by the step.
        storeValue(item, v);
        setText(r.value, valueText(item, v));
        send(r.list, FELIST_MSG_SHOW, 0, v);
        return;
    }
    int v = r.list ? (int)FEOBJ_send(r.list, FELIST_MSG_GETSEL, 0, 0) : 0;
    // An invalid selection is stored as entry 0.
    if (v < 0 || v >= item->count)
        v = 0;
    storeValue(item, v);
}

void FESCR_options_pageHandler(FEScreen *s, OptionItem *item, int direction)
{
    int page = st.page;
    // Pending captures are stored before the page changes, as they belong to the device loaded on
    // the page being left.
    if (st.page == OPTIONS_CONTROLS_PAGE)
        controlsStore();
    if (pauseMode()) {
        page = FESCR_options_pauseNextPage(st.page, direction);
    } else {
        RowObjects r = rowObjects(s, item->row);
        const int sel = r.list ? (int)FEOBJ_send(r.list, FELIST_MSG_GETSEL, 0, 0) : -1;
        // The list's selection decides if it is valid. Otherwise the page steps by one and wraps:
        // of eight pages, 0 going left gives (0 + 7) % 8 = 7.
        page = sel >= 0 && sel < OPTIONS_PAGES ? sel : (st.page + (direction == 0 ? OPTIONS_PAGES - 1 : 1)) % OPTIONS_PAGES;
    }
    st.prevPage = st.page;
    st.page = (uint8_t)page;
    OptionItem *rows = pageRows(page);
    // The new page's hook runs before the page is drawn.
    if (rows && rows[0].pageEnter)
        rows[0].pageEnter(s, &rows[0]);
    FESCR_options_showPage(s);
}

// Sets the reset and save buttons: reset compares with the defaults, save with the snapshot. It
// also passes on the change word through changeWord.
void FESCR_options_compare(FEScreen *s)
{
    if (st.network) {
        FESCR_options_setButton(s, "RSET", FEMSG_DISABLE);
    } else if (st.page != OPTIONS_CONTROLS_PAGE) {
        GameOptions defaults;
        // Starting from a copy of the working record, fields that setting the defaults leaves
        // alone cannot count as different.
        std::memcpy(&defaults, &st.work, sizeof defaults);
        OPTIONS_setDefaults(&defaults, 0x100);
        // The default language is compared by itself, because a reset puts the startup language
        // back as well.
        const bool differs =
            differsInRanges(&st.work, &defaults) || OPTIONS_getLanguageDefault() != OPTIONS_getStartupLanguage();
        FESCR_options_setButton(s, "RSET", differs ? FEMSG_ENABLE : FEMSG_DISABLE);
    }
    const uint32_t change = changeWord();
    st.saveAllowed = change == 0;
    // In a competition the options are not saved from here. A change marks the game as unsaved
    // instead, and the save button stays disabled.
    if (inCompetition()) {
        if (change)
            FEIO_setGameSaved(0);
        FESCR_options_setButton(s, "SAVE", FEMSG_DISABLE);
    } else {
        FESCR_options_setButton(s, "SAVE", change ? FEMSG_ENABLE : FEMSG_DISABLE);
    }
}

// The way out for the back button and the back message. The edits are written back whichever
// branch follows, so leaving does not discard them.
void FESCR_options_leave(FEScreen *s)
{
    if (st.page == OPTIONS_CONTROLS_PAGE)
        controlsStore();
    writeBack();
    const uint32_t change = changeWord();
    st.saveAllowed = change == 0;
    if (pauseMode()) {
        playSound(s, SOUND_BACK);
        // Training without a pause value goes back to the previous screen, and any other pause to
        // the pause menu.
        if (OPTIONS_getGameMode(st.live) == 4 && !SESSION_getPauseValue())
            FE_gotoPrevScreen();
        else
            PMENU_goBack();
        return;
    }
    if (inCompetition() && change) {
        FEIO_setGameSaved(0);
        // The screen stays open until the box is answered; answer then does the going back.
        MSGBOX_open(s, 1155, 0, 0, OPTIONS_BOX_COMPETITION);
        return;
    }
    if (!inCompetition() && change) {
        // With autosave the save is queued at once, otherwise the profile is only marked as
        // unsaved.
        if (FEIO_getAutosave())
            queueSave(s);
        else
            FEIO_setProfileSaved(0);
    }
    FE_gotoPrevScreen();
}

void FESCR_options_setCamera(GameOptions *record, int value)
{
    OPTIONS_setCamera(record, value);
    // In pause mode the new view is selected at once and a fresh snapshot requested, not only
    // stored.
    if (pauseMode()) {
        CAMERA_selectView(value, 0);
        BER_requestSnapshot();
    }
}

int FESCR_options_getCamera(const GameOptions *record) { return OPTIONS_getCamera(record); }

void FESCR_options_setBrightness(GameOptions *record, int value)
{
    OPTIONS_setBrightness(record, value);
    // Every store is applied at once, so the picture follows while the arrows step the brightness.
    GAME_applyOptions(record);
}

OptionItem *FESCR_options_getPage(int page) { return pageRows(page); }

intptr_t FESCR_options_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_ENTER: {
        // The default procedure runs first and its result is returned after enter has prepared the
        // page.
        const intptr_t r = FE_defaultScreenProc(s, message, p1, p2);
        enter(s);
        return r;
    }
    case FEMSG_TICK:
        // Token 8 is looked at first and taken only when it is there, so other tokens stay for
        // their readers. Drawing the page again works out the locks afresh.
        if (st.network && NETPLAY_service(NETPLAY_OP_PEEK_TOKEN, nullptr, 0) == 8) {
            NETPLAY_service(NETPLAY_OP_TAKE_TOKEN, nullptr, 0);
            FESCR_options_showPage(s);
            FESCR_options_compare(s);
        }
        break;
    case FEMSG_ACTIVATE:
        activate(s, reinterpret_cast<FEObject *>(p1), (int)p2);
        return 1;
    case FESLIDER_SCREEN_CHANGED:
        thumbChanged(s, reinterpret_cast<FEObject *>(p1));
        return 1;
    case FEMSG_COMMAND: {
        auto *o = reinterpret_cast<FEObject *>(p1);
        if (o && o->id == FEUTIL_strToId("RSET")) {
            // Only asks; the reset itself runs in answer when the box returns yes.
            MSGBOX_open3(s, st.page == OPTIONS_CONTROLS_PAGE ? 7039 : 1026, 1014, 0, 8, 0, OPTIONS_BOX_RESET, nullptr, 0);
            st.changed = true;
            return 1;
        }
        if (o && o->id == FEUTIL_strToId("SAVE")) {
            save(s);
            return 1;
        }
        if (o && o->id == FEUTIL_strToId("IBAC")) {
            FESCR_options_leave(s);
            return 1;
        }
        return FESCR_commonProc(s, message, p1, p2);
    }
    case FEMSG_BACK:
        FESCR_options_leave(s);
        return 1;
    case FEMSG_ANSWER:
        answer(s, (int)p1, (int)p2);
        return 1;
    case FEMSG_LEAVE:
        // Options are captured on leaving in mode 0 only, judged by the live record; the message
        // then goes on to the common procedure.
        if (OPTIONS_getGameMode(st.live) == 0) {
            FEIO_captureOptions();
        }
        break;
    default:
        break;
    }
    return FESCR_commonProc(s, message, p1, p2);
}

void FESCR_options_register() { FE_registerScreen(SCR_OPTIONS, FESCR_options_proc, 25); }

// Refreshes and returns one shared view. Its fields are copies from the time of the call, but work
// points at the record being edited. chosenDevice is a device position, -1 for none.
const OptionsView *FESCR_options_view()
{
    st.view.page = st.page;
    st.view.changed = st.changed;
    st.view.controlsChanged = st.controlsChanged;
    st.view.saveAllowed = st.saveAllowed;
    st.view.work = &st.work;
    st.view.chosenDevice = chosenPosition();
    for (int a = 0; a < OPTIONS_ACTIONS; a++)
        st.view.pending[a] = st.pending[a];
    return &st.view;
}

void FESCR_options_setLanguageSetTable(const int *languages, int count)
{
    // The pointer is kept, not the contents, so the caller's table must outlive its use. Null
    // brings back the built-in table. enter reads it, so a change counts from the next visit.
    languageSetTable = languages ? languages : builtInLanguageSet;
    languageSetCount = languages ? count : 6;
}

// ------------------------------------------------------ controls helpers

int FESCR_controls_defaultMask(int action) { return action >= 0 && action < OPTIONS_ACTIONS ? kDefaultMasks[action] : 0; }

// Looks the scancode up among the named keys, then the letters. 0 and -1 give text 7022, and a
// code found nowhere gives "Unknown".
const char16_t *FESCR_controls_keyName(int scancode)
{
    struct Named {
        int code, text;
    };
    static const Named named[] = {{14, 7732}, {15, 7733}, {28, 7731}, {42, 7743}, {54, 7744}, {57, 2171},
                                  {76, 7730}, {199, 7729}, {201, 7726}, {203, 2156}, {205, 2157},
                                  {207, 7728}, {209, 7728}, {208, 2155}, {210, 7734}, {211, 7735}};
    static const struct {
        int code;
        char letter;
    } letters[] = {{16, 'Q'}, {17, 'W'}, {18, 'E'}, {19, 'R'}, {20, 'T'}, {21, 'Y'}, {22, 'U'}, {23, 'I'},
                   {24, 'O'}, {25, 'P'}, {30, 'A'}, {31, 'S'}, {32, 'D'}, {33, 'F'}, {34, 'G'}, {35, 'H'},
                   {36, 'J'}, {37, 'K'}, {38, 'L'}, {44, 'Z'}, {45, 'X'}, {46, 'C'}, {47, 'V'}, {48, 'B'},
                   {49, 'N'}, {50, 'M'}};
    if (scancode == 0 || scancode == -1)
        return TEXT_get(7022);
    for (const Named &n : named)
        if (n.code == scancode)
            return TEXT_get(n.text);
    for (const auto &l : letters)
        if (l.code == scancode) {
            // One buffer for all letters: the result holds until the next letter is looked up.
            static char16_t one[2];
            const char16_t mapped = TEXT_mapKey(l.letter);
            // The letter may be replaced by the text module's mapping; a mapping of 0 keeps the
            // Latin letter.
            one[0] = mapped ? mapped : (char16_t)l.letter;
            one[1] = 0;
            return one;
        }
    if (scancode == 200)
        return u"UP";
    return u"Unknown";
}

// Turns the typed value into a scancode: fixed codes for the special keys, KEY_scancode for 33 to
// 255, and -1 for anything else. Languages 2 and 3 then move some codes to other places.
int FESCR_controls_captureScancode(int typed, int language)
{
    int code;
    if (typed == 8)
        code = 14;
    else if (typed == 9 || typed == 0x9200)
        code = 15;
    else if (typed == 32)
        code = 57;
    else if (typed >= 33 && typed <= 255)
        code = KEY_scancode(typed);
    else if (typed == 0x9300)
        code = 42;
    else if (typed == 0x9400)
        code = 54;
    else
        code = -1;
    // Pairs of the code found and the code to return. The first match returns at once, so swapped
    // pairs do not undo each other: with language 3, 44 becomes 21 and 21 becomes 44.
    static const int french[][2] = {{30, 16}, {16, 30}, {44, 17}, {17, 44}, {11, 12}, {7, 26},
                                    {50, 39}, {51, 50}, {39, 51}, {2, 53},  {5, 27},  {60, 40}};
    static const int german[][2] = {{44, 21}, {21, 44}, {63, 26}, {65, 40}};
    if (code >= 0 && code <= 254) {
        if (language == 2) {
            for (const auto &e : french)
                if (e[0] == code)
                    return e[1];
        } else if (language == 3) {
            for (const auto &e : german)
                if (e[0] == code)
                    return e[1];
        }
    }
    return code;
}

// Names a pad button as the general text, a space and the button's own text. 0, -1 and a button
// the device does not have give text 7022.
const char16_t *FESCR_controls_buttonName(int mask, int buttonCount)
{
    // Shared by all calls, so a composed name lasts until the next one is composed.
    static char16_t out[64];
    if (mask == -1 || mask == 0)
        return TEXT_get(7022);
    int index = 0;
    // Finds the lowest set bit: mask 16 gives index 4, so the device needs at least 5 buttons.
    while (index < 31 && !(mask & (1 << index)))
        index++;
    if (index >= buttonCount)
        return TEXT_get(7022);
    // These two have complete names of their own. They are tested after the count, so mask 256,
    // index 8, still needs 9 buttons.
    if (mask == 256)
        return TEXT_get(2181);
    if (mask == 512)
        return TEXT_get(2182);
    static const struct {
        int mask, text;
    } names[] = {{1, 2183}, {2, 2184}, {4, 2185}, {8, 2186}, {16, 2187}, {32, 2188}, {64, 2197}, {128, 2198}};
    // Stays "?" for a mask outside the table, for example 3 with two bits set.
    const char16_t *second = u"?";
    for (const auto &n : names)
        if (n.mask == mask)
            second = TEXT_get(n.text);
    const char16_t *first = TEXT_get(2163);
    int i = 0;
    // The limits keep the result inside 64 units: at most 40 for the first text, one space, then
    // up to index 62 for the terminator.
    for (const char16_t *t = first; *t && i < 40; t++)
        out[i++] = *t;
    out[i++] = u' ';
    for (const char16_t *t = second; *t && i < 62; t++)
        out[i++] = *t;
    out[i] = 0;
    return out;
}
