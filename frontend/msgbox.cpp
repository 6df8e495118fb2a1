// The front end's message boxes.
#include "frontend/msgbox.h"

#include <cstring>
#include <strings.h>

#include "cmn/print.h"
#include "data/text.h"
#include "frontend/fer.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/fenav.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/widgets/fesimple.h"
#include "frontend/widgets/fewidgets.h"
#include "pc/key.h"
#include "shell/pads.h"

namespace {

constexpr int FEMSG_COMMAND = 31; // a command button was activated
constexpr int KEY_READS = 10;     // key reads a capture box makes a tick
constexpr int BOX_FONT = 1;

// Bit n-1 stands for BTNn, the same value layOut makes with 1u << b; MSGBOX_setButtonFlags takes
// these bits too.
enum : uint8_t { B1 = 1, B2 = 2, B3 = 4, B4 = 8, B5 = 16, B6 = 32, B7 = 64 };
// A label of CALLER takes the text id given to MSGBOX_setLabel; a label of 0 leaves the button
// with the text its layout gave it.
constexpr int16_t CALLER = -1;

// clang-format off
const MsgBoxKind kinds[MSGBOX_KINDS] = {
    /* 0 */ {B3, 0, {0, 0, 1108, 0, 0, 0, 0}, 3, {7, 3, 7}, 0},
    /* 1 */ {B1 | B2, 0, {1120, 1107, 0, 0, 0, 0, 0}, 1, {3, 7, 0}, 0},
    /* 2 */ {B3, 0, {0, 0, 1102, 0, 0, 0, 0}, 3, {7, 0, 7}, 0},
    /* 3 */ {B3, 0, {0, 0, 1120, 0, 0, 0, 0}, 3, {7, 3, 7}, 0},
    /* 4 */ {B3, 0, {0, 0, 1107, 0, 0, 0, 0}, 3, {7, 0, 7}, 0},
    /* 5 */ {B1 | B2, 0, {1120, 1107, 0, 0, 0, 0, 0}, 1, {3, 7, 0}, 0},
    /* 6 */ {0, 0, {0, 0, 0, 0, 0, 0, 0}, 0, {7, 7, 7}, 0},
    /* 7 */ {B1 | B2, 0, {1120, 1107, 0, 0, 0, 0, 0}, 2, {0, 7, 3}, 0},
    /* 8 */ {B1 | B2, 0, {1120, 1107, 0, 0, 0, 0, 0}, 2, {3, 7, 0}, 0},
    /* 9 */ {0, 0, {0, 0, 0, 0, 0, 0, 0}, 0, {7, 7, 7}, 0},
    /* 10 */ {B1 | B2, 0, {1116, 1102, 0, 0, 0, 0, 0}, 1, {3, 7, 0}, 0},
    /* 11 */ {0, 0, {0, 0, 0, 0, 0, 0, 0}, 0, {-1, -1, -1}, 1},
    /* 12 */ {B4 | B5 | B6, B5, {0, 0, 0, 7387, 7388, 3104, 0}, 6, {3, 3, 0}, 0},
    /* 13 */ {B4 | B5 | B6, 0, {0, 0, 0, 7410, 6078, 3104, 0}, 6, {3, 3, 0}, 0},
    /* 14 */ {B4 | B5 | B6, B4, {0, 0, 0, CALLER, CALLER, 3104, 0}, 6, {3, 3, 0}, 0},
    /* 15 */ {B3, 0, {0, 0, 1102, 0, 0, 0, 0}, 3, {7, 0, 7}, 0},
    /* 16 */ {B3, 0, {0, 0, 1102, 0, 0, 0, 0}, 3, {7, 0, 7}, 0},
    /* 17 */ {B4 | B5 | B6, 0, {0, 0, 0, 7199, 7200, 3104, 0}, 4, {3, 3, 0}, 0},
    /* 18 */ {0, 0, {0, 0, 0, 0, 0, 0, 0}, 0, {-1, -1, -1}, 1},
    /* 19 */ {B4 | B5 | B6 | B7, B4 | B5 | B7, {0, 0, 0, 7392, 7162, 3104, 7391}, 6, {3, 3, 0}, 0},
    /* 20 */ {B4 | B5 | B6, 0, {0, 0, 0, CALLER, CALLER, CALLER, 0}, 6, {7, 3, 3}, 0},
    /* 21 */ {B3, 0, {0, 0, 1108, 0, 0, 0, 0}, 3, {7, 3, 7}, 0},
    /* 22 */ {B4 | B5 | B6, 0, {0, 0, 0, 7240, 7248, 3104, 0}, 4, {3, 3, 0}, 0},
    /* 23 */ {B4 | B5 | B6, 0, {0, 0, 0, 7241, 7248, 3104, 0}, 4, {3, 7, 0}, 0},
    /* 24 */ {0, 0, {0, 0, 0, 0, 0, 0, 0}, 0, {-1, -1, -1}, 1},
    /* 25 */ {B1 | B2, 0, {1120, 1107, 0, 0, 0, 0, 0}, 1, {3, 7, 0}, 0},
    /* 26 */ {B1 | B2 | B4 | B5, 0, {CALLER, CALLER, 0, 0, 0, 0, 0}, 0, {3, 3, 7}, 0},
};
// Kinds above 26: BTN1 and BTN2 with their layout labels.
const MsgBoxKind otherKind = {B1 | B2, 0, {0, 0, 0, 0, 0, 0, 0}, 0, {-1, -1, -1}, 0};
// clang-format on

const char *const boxScreens[] = {"message", "compete", "message2", "hotsheet", "message3", "message4"};

// The line objects by the number of lines (in line order); two lines sit
// higher in the pause menus.
const char *const lineObjects[MSGBOX_LINES + 1][MSGBOX_LINES] = {
    {},
    {"LIN2"},
    {"LIN4", "LIN5"},
    {"LIN1", "LIN2", "LIN3"},
    {"LIN6", "LIN1", "LIN2", "LIN3"},
    {"LIN6", "LIN1", "LIN2", "LIN3", "LIN8"},
    {"LIN7", "LIN6", "LIN1", "LIN2", "LIN3", "LIN8"},
};
const char *const pauseTwoLines[2] = {"LIN3", "LIN4"};

// What each button answers: to the owner, and to a callback; and which of
// the sounds A, B, C it plays (-1 none).
struct ButtonRule {
    const char *id;
    int code, callbackCode, sound;
};
// CTN2 and CTN3 give a callback a code one lower than the owner gets (3 and 4 against 4 and 5).
// The codes of BTN3 are replaced in press, which picks them by the kind.
const ButtonRule buttonRules[] = {
    {"BTN1", 1, 1, 0},  {"BTN2", 0, 0, 2}, {"BTN3", 0, 0, 1}, {"BTN4", 7, 7, 0},  {"BTN5", 8, 8, 1},
    {"BTN6", 9, 9, 2},  {"BTN7", 11, 11, 0}, {"CTN1", 3, 3, -1}, {"CTN2", 4, 3, -1}, {"CTN3", 5, 4, -1},
};

// The state of the one message box. An opener runs begin, fills the lines and calls show; the
// screen's enter message then lays the box out, and a button, a poll, a capture, the deadline or
// MSGBOX_close ends it through finish. Flags, labels, poll and fill are left alone by begin, so
// they can be set before opening, but finish clears them and each box needs them anew. The
// callback is different: it stays in force for later boxes until MSGBOX_setCallback or
// MSGBOX_reset changes it.
struct Box {
    bool open;
    FEScreen *owner;
    FEScreen *screen; // the box's own screen once entered
    int boxId, kind, value;
    char16_t lines[MSGBOX_LINES][MSGBOX_LINE_CHARS + 1];
    bool keepText;
    MSGBOX_Callback callback;
    MSGBOX_Poll poll;
    MSGBOX_Fill fill;
    bool mark;
    bool timed;
    int deadline;
    MSGBOX_Callback deferred; // BTN1's callback, run once the key is up
    int deferredCode;
    bool focusBtn2;
    bool captureSeen;   // a capture box has read what was held when it opened
    int heldKey;        // ... the remap key and the pad buttons held then
    int heldButtons;
    // Indexed by ButtonRule::sound. A kind whose row has -1 leaves the entry as the box before it
    // set it.
    int sounds[3];
    int flags;
    int labels[MSGBOX_BUTTONS];
    char screenName[FE_SCREEN_NAME + 1];
};

Box box;

// Gives a row for every number, so callers need no null check: 27, or a negative kind, gets
// otherKind.
const MsgBoxKind &kindRow(int kind) { return kind >= 0 && kind < MSGBOX_KINDS ? kinds[kind] : otherKind; }

// Besides the screens that MSGBOX_register registers, this knows the two names show uses in pause
// mode. Case is ignored.
bool isBoxScreen(const char *name)
{
    if (!name)
        return false;
    for (const char *s : boxScreens)
        if (strcasecmp(s, name) == 0)
            return true;
    return strcasecmp(name, "pmover1") == 0 || strcasecmp(name, "pmover2") == 0;
}

int lineCount()
{
    int n = 0;
    for (int i = 0; i < MSGBOX_LINES; i++)
        if (box.lines[i][0])
            n = i + 1;
    return n;
}

void clearLines() { std::memset(box.lines, 0, sizeof box.lines); }

// n must be below MSGBOX_LINES, as it is not checked here. Text beyond MSGBOX_LINE_CHARS is cut
// off, the extra element of the array holding the terminator, and null text gives an empty line.
void setLine(int n, const char16_t *text)
{
    int i = 0;
    for (; text && text[i] && i < MSGBOX_LINE_CHARS; i++)
        box.lines[n][i] = text[i];
    box.lines[n][i] = 0;
}

// Replaces all the lines by text broken to the box's width, which differs in pause mode. Null or
// empty text leaves the box without lines.
void wrapText(const char16_t *text)
{
    clearLines();
    if (!text || !text[0])
        return;
    // The box's font is set only for the split; the font found here is put back so that the
    // caller's drawing is not changed.
    const int font = FER_getFont();
    FER_setFont(BOX_FONT);
    char16_t *lines[MSGBOX_LINES] = {};
    int count = 0;
    FEUTIL_splitText(text, (float)(FE_isPauseMode() ? MSGBOX_PAUSE_WIDTH : MSGBOX_WIDTH), &count, lines, 0,
                     MSGBOX_LINES);
    FER_setFont(font);
    if (count > MSGBOX_LINES)
        count = MSGBOX_LINES;
    for (int i = 0; i < count; i++) {
        // A line the breaker leaves empty still counts as a line.
        if (lines[i] && lines[i][0])
            setLine(i, lines[i]);
        else
            setLine(i, u" ");
    }
    // The pieces can go now because setLine has copied them into the box.
    FEUTIL_freeLines(count, lines);
}

// The owner may have left the stack while the box was up. Its pointer is first compared with the
// stacked screens and its first field read only after a match, so a screen that is gone is never
// dereferenced.
bool ownerLive()
{
    if (!box.owner)
        return false;
    for (int i = 0; i < FE_getScreenDepth(); i++)
        if (FE_getStackedScreen(i) == box.owner && box.owner->first)
            return true;
    return false;
}

// Every opener: the owner's focus is let go, and the box's state begins.
void begin(FEScreen *owner, int kind, int value, int boxId, int mark)
{
    if (owner) {
        if (FEObject *f = FEOBJ_findFocused(owner))
            FEOBJ_send(f, FEMSG_DESELECT, 0, 0);
        FE_deselectAll(owner);
    }
    if (!box.keepText)
        clearLines();
    box.owner = owner;
    box.screen = nullptr;
    box.kind = kind;
    box.value = value;
    box.boxId = boxId;
    box.mark = mark != 0;
    // Only kind 6 closes by itself, with value as its life in ticks: opened at tick 1000 with
    // value 120, it is closed by the first tick at 1120 or later. Other kinds use value
    // differently, or not at all, and their deadline is not looked at.
    box.timed = kind == 6;
    box.deadline = FE_getTicks() + value;
    box.focusBtn2 = false;
    box.captureSeen = false;
    box.heldKey = box.heldButtons = 0;
}

// Pushes the box's screen.
void show(const char *screen)
{
    // The lines must be set before this point, since their number helps to choose the screen.
    const int kind = box.kind;
    const char *name;
    if (FE_isPauseMode()) {
        // Pause mode overrides whatever screen the opener asked for.
        name = kind == 0 ? "pmover1" : "pmover2";
    } else if (screen && screen[0]) {
        // Four lines or more turn "message" into "message2"; another screen named by the opener is
        // kept whatever the number of lines.
        name = strcasecmp(screen, "message") == 0 && lineCount() >= 4 ? "message2" : screen;
    } else {
        name = lineCount() >= 4 ? "message2" : "message";
        // The wish for BTN2 arises only when the opener names no screen. layOut drops it again
        // where the kind hides BTN2, as kinds 2, 4, 15 and 16 do.
        box.focusBtn2 = kind == 2 || kind == 4 || kind == 7 || kind == 8 || kind == 15 || kind == 16;
    }
    FEUTIL_copyName(box.screenName, name, FE_SCREEN_NAME);
    // Set before the push, so that code running on the way to the new screen already finds the box
    // open.
    box.open = true;
    FE_gotoScreen(name, 1);
}

FEObject *find(FEScreen *s, const char *id) { return FEOBJ_find(s, FEUTIL_strToId(id)); }

void setObjectText(FEObject *o, const char16_t *text)
{
    if (o)
        FEOBJ_send(o, FETEXT_MSG_SETTEXT, (intptr_t)text, 0);
}

// Puts the box's state on the objects of its screen. It runs on entry and again when
// MSGBOX_setText changes an open box, so it must hide and empty things as well as show and fill
// them.
void layOut(FEScreen *s)
{
    const MsgBoxKind &k = kindRow(box.kind);
    for (int i = 0; i < 3; i++)
        if (k.sounds[i] >= 0)
            box.sounds[i] = k.sounds[i];
    // These kinds leave their buttons and text to the fill function, and their ownLayout keeps the
    // line code below from wiping what it wrote.
    if (box.kind == 18 || box.kind == 24) {
        if (box.fill)
            box.fill(s);
    } else {
        for (int b = 0; b < MSGBOX_BUTTONS; b++) {
            char id[5] = {'B', 'T', 'N', (char)('1' + b), 0};
            FEObject *o = find(s, id);
            if (!o)
                continue;
            const uint8_t bit = (uint8_t)(1u << b);
            // A flagged button needs the caller's bit as well. In kind 12 BTN4 and BTN6 are shown
            // regardless, but BTN5 only when box.flags has B5 (16).
            const bool shown = (k.buttons & bit) && (!(k.flagged & bit) || (box.flags & bit));
            if (!shown) {
                FEOBJ_hide(o);
                continue;
            }
            FEOBJ_show(o);
            // In kind 14, for example, BTN4 shows the text given by MSGBOX_setLabel(4, id), while
            // BTN6 shows 3104 from the table.
            const int label = k.labels[b] == CALLER ? box.labels[b] : k.labels[b];
            if (label > 0)
                FEOBJ_send(o, FEBUTTON_MSG_SETID, 0, label);
        }
    }
    if (box.kind == 11) {
        // The heading in the view, the three choices on the fields that
        // answer them (3, 4, 5). A choice without a line (a season of two
        // competitions) is not shown: it would answer for a competition
        // that does not exist.
        static const char *const fields[4] = {"VIEW", "CTN1", "CTN2", "CTN3"};
        for (int i = 0; i < 4; i++) {
            FEObject *o = find(s, fields[i]);
            setObjectText(o, box.lines[i]);
            if (o && i > 0) {
                if (box.lines[i][0])
                    FEOBJ_show(o);
                else
                    FEOBJ_hide(o);
            }
        }
    } else if (!k.ownLayout) {
        // All the line objects are emptied first because each number of lines uses other ones:
        // going from three lines to one writes only LIN2 and would leave the old text in LIN1 and
        // LIN3.
        for (int i = 1; i <= 8; i++) {
            char id[5] = {'L', 'I', 'N', (char)('0' + i), 0};
            setObjectText(find(s, id), u"");
        }
        const int n = lineCount();
        for (int i = 0; i < n; i++) {
            const char *id = n == 2 && FE_isPauseMode() ? pauseTwoLines[i] : lineObjects[n][i];
            setObjectText(find(s, id), box.lines[i]);
        }
    }
    if (box.mark)
        FE_callScreenProc(s, FEMSG_MARKALL, 0, 0);
    // BTN2 asked for by the opener, while it is shown; else the kind's.
    const FEObject *btn2 = find(s, "BTN2");
    uint32_t focus = 0;
    // A hidden BTN2 must not get the focus: a kind 4 box opened without a screen name asks for
    // BTN2 but shows only BTN3, so the kind's own focus, 3, is used.
    if (box.focusBtn2 && btn2 && !(btn2->flags & FEOBJ_HIDDEN)) {
        focus = FEUTIL_strToId("BTN2");
    } else if (k.focus) {
        const char id[5] = {'B', 'T', 'N', (char)('0' + k.focus), 0};
        focus = FEUTIL_strToId(id);
    }
    // With no focus from the opener or the kind, the screen keeps the default focus it came with.
    if (box.kind == 11)
        s->defaultFocusId = FEUTIL_strToId("CTN1");
    else if (focus)
        s->defaultFocusId = focus;
    if (FEObject *o = FEOBJ_find(s, s->defaultFocusId))
        FE_setFocus(s, o);
}

// Ends the box's state without touching the screen stack. Owner, boxId and callback are left as
// they are; answerOwner still reads the owner afterwards.
void finish()
{
    box.open = false;
    box.poll = nullptr;
    box.fill = nullptr;
    box.timed = false;
    box.focusBtn2 = false;
    box.flags = 0;
    std::memset(box.labels, 0, sizeof box.labels);
}

// The box pops, then the owner hears the answer.
void answerOwner(int id, int code)
{
    // Looked up before the pop, while the stack is still the one the box was shown on.
    FEScreen *owner = ownerLive() ? box.owner : nullptr;
    finish();
    FE_gotoScreen(nullptr, 0);
    if (owner)
        FE_callScreenProc(owner, FEMSG_ANSWER, id, code);
    else if (box.owner)
        PRINT_print(PRINT_GENERAL, "MSGBOX: the box's owner has gone; answer %d not delivered\n", code);
}

// finish and the screen queue run before the callback, so the box's screen has been dealt with and
// the callback may open another box without its new state being cleared here.
void answerCallback(MSGBOX_Callback callback, int code)
{
    finish();
    FE_gotoScreen(nullptr, 0);
    FE_processScreenQueue();
    callback(code);
}

// Turns an activated object into an answer by its id in buttonRules. An object without a rule does
// nothing, and the box stays open.
void press(FEObject *o)
{
    if (!o || !box.open)
        return;
    for (const ButtonRule &r : buttonRules) {
        if (o->id != FEUTIL_strToId(r.id))
            continue;
        int code = r.code, callbackCode = r.callbackCode;
        // BTN3 is the single button of its kinds: it answers 1 in kinds 0 and 21 and 0 in the
        // others, to owner and callback alike.
        if (std::strcmp(r.id, "BTN3") == 0)
            code = callbackCode = box.kind == 0 || box.kind == 21 ? 1 : 0;
        // The sound is asked for once the box's screen is gone: going back
        // to the owner at once clears what was asked for before.
        const int sound = r.sound >= 0 ? box.sounds[r.sound] : -1;
        // Copied now, because what runs later may set another callback for the next box.
        MSGBOX_Callback callback = box.callback;
        if (!callback) {
            answerOwner(box.boxId, code);
        } else {
            finish();
            FE_gotoScreen(nullptr, 0);
            FE_processScreenQueue();
        }
        if (sound >= 0)
            FEOBJ_soundPlay(nullptr, sound, MSGBOX_SOUND_PRIORITY);
        // The test is on the rule's code, not on the answer, so only BTN1 waits; BTN3 answering 1
        // in kind 0 calls back at once.
        if (callback && r.code == 1) {
            // BTN1: the callback waits until the key that pressed it is up.
            box.deferred = callback;
            box.deferredCode = callbackCode;
        } else if (callback) {
            callback(callbackCode);
        }
        return;
    }
}

// Kind 15: a typed key that has a scan code (the queue, then the typed
// character of the focus record), or Tab or a Shift key newly held.
int captureKey()
{
    // Keys without a scan code are taken off the queue and dropped; the limit keeps one tick from
    // reading on without end.
    for (int i = 0; i < KEY_READS; i++) {
        const int key = KEY_poll();
        if (!key)
            break;
        if (KEY_scancode(key))
            return key;
    }
    const int key = PADS_readKeyForRemap();
    // The first call compares the key with itself and so reports nothing. A Shift key held when
    // the box opened counts only after it was released and pressed again.
    const int held = box.captureSeen ? box.heldKey : key;
    box.heldKey = key;
    box.captureSeen = true;
    return key && key != held ? key : 0;
}

// Kind 16: a button of the box's controller (its device position is the
// box's value) that went down while the box was open, as its button mask
// (bit n for button n); the lowest when several did.
int captureButton()
{
    const int buttons = PADS_readButtonsForRemap(box.value);
    const int held = box.captureSeen ? box.heldButtons : buttons;
    box.heldButtons = buttons;
    box.captureSeen = true;
    // If button 0 was held and buttons 2 and 3 go down, buttons is 13 and held 1, so pressed is 12
    // and the answer is its lowest bit, 4.
    const int pressed = buttons & ~held;
    return pressed & -pressed;
}

// Tries the deadline, then the poll, then the capture, and returns after the first answer, since
// the box is closed from then on.
void tick()
{
    if (!box.open)
        return;
    if (box.timed && FE_getTicks() >= box.deadline) {
        box.timed = false;
        if (box.callback)
            answerCallback(box.callback, MSGBOX_CLOSED);
        else
            answerOwner(box.boxId, MSGBOX_CLOSED);
        return;
    }
    if (box.poll) {
        const int answer = box.poll();
        if (answer != MSGBOX_WAIT) {
            // A poll's answer goes to the owner even when a callback is set.
            answerOwner(box.boxId, answer);
            return;
        }
    }
    if (box.kind == 15 || box.kind == 16) {
        const int captured = box.kind == 15 ? captureKey() : captureButton();
        if (!captured)
            return;
        // A callback gets the captured key or button mask as its code. The owner gets it as the
        // id, in place of boxId, with MSGBOX_KEY as the code.
        if (box.callback)
            answerCallback(box.callback, captured);
        else
            answerOwner(captured, MSGBOX_KEY);
    }
}

} // namespace

const MsgBoxKind *MSGBOX_getKind(int kind) { return &kindRow(kind); }

// Drops an open box without any answer, and with it a BTN1 callback still waiting for its key.
void MSGBOX_reset() { box = Box{}; }

void MSGBOX_register()
{
    for (const char *name : boxScreens)
        FE_registerScreen(name, MSGBOX_proc, MSGBOX_GROUP);
}

intptr_t MSGBOX_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_ENTER: {
        // The default handling comes first, so that the focus and texts set by layOut are the ones
        // that stay.
        const intptr_t r = FE_defaultScreenProc(s, message, p1, p2);
        box.screen = s;
        layOut(s);
        return r;
    }
    case FEMSG_LEAVE:
        // Checked so that a screen leaving after another has become the box's does not clear the
        // newer one.
        if (box.screen == s)
            box.screen = nullptr;
        break;
    case FEMSG_TICK: {
        const intptr_t r = FE_defaultScreenProc(s, message, p1, p2);
        // A screen on its way out is not ticked, so a box that has answered does not answer again
        // while it leaves.
        if (box.screen == s && !(s->busy & FE_SCREEN_LEAVING))
            tick();
        return r;
    }
    case FEMSG_COMMAND:
        if (box.screen == s)
            press(reinterpret_cast<FEObject *>(p1));
        return 1;
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

// The order matters: begin clears the old lines, wrapText makes the new ones and show counts them.
void MSGBOX_openText(FEScreen *owner, const char16_t *text, int kind, int value, int boxId, const char *screen,
                     int mark)
{
    begin(owner, kind, value, boxId, mark);
    wrapText(text);
    show(screen);
}

void MSGBOX_open(FEScreen *owner, int text, int kind, int value, int boxId, const char *screen, int mark)
{
    MSGBOX_openText(owner, TEXT_get(text), kind, value, boxId, screen, mark);
}

// Each text is one line, cut if too long but not wrapped. An id of 0 leaves its line empty: 3107,
// 1014, 0 makes two lines, shown in LIN4 and LIN5 outside pause mode.
void MSGBOX_open3(FEScreen *owner, int text1, int text2, int text3, int kind, int value, int boxId,
                  const char *screen, int mark)
{
    begin(owner, kind, value, boxId, mark);
    const int texts[3] = {text1, text2, text3};
    for (int i = 0; i < 3; i++)
        if (texts[i])
            setLine(i, TEXT_get(texts[i]));
    show(screen);
}

// Answers 1 for BTN1 and 0 for BTN2, with the focus on BTN2. MSGBOX_openReturnConfirm differs in
// its first line and in having the two buttons' sounds swapped.
void MSGBOX_openQuitConfirm(FEScreen *owner, int boxId, const char *screen)
{
    MSGBOX_open3(owner, 3107, 1014, 0, 7, 0, boxId, screen, 0);
}

void MSGBOX_openReturnConfirm(FEScreen *owner, int boxId, const char *screen)
{
    MSGBOX_open3(owner, 3111, 1014, 0, 8, 0, boxId, screen, 0);
}

// texts holds the heading and then the three choices. A null or empty choice hides its field, and
// a null array leaves all four lines empty.
void MSGBOX_openView(FEScreen *owner, const char16_t *const texts[4], int boxId)
{
    begin(owner, 11, 0, boxId, 0);
    for (int i = 0; i < 4; i++)
        setLine(i, texts ? texts[i] : nullptr);
    show("compete");
}

// Before the box's screen has been entered only the lines change, and the entry lays them out.
// Afterwards the box is laid out again at once, which also resets its focus, but it stays on the
// screen show chose.
void MSGBOX_setText(const char16_t *text)
{
    wrapText(text);
    if (box.open && box.screen)
        layOut(box.screen);
}

// Sends MSGBOX_CLOSED to the owner; a callback is not called.
void MSGBOX_close()
{
    if (!box.open)
        return;
    answerOwner(box.boxId, MSGBOX_CLOSED);
}

void MSGBOX_setCallback(MSGBOX_Callback callback) { box.callback = callback; }
void MSGBOX_setPoll(MSGBOX_Poll poll) { box.poll = poll; }
void MSGBOX_setFill(MSGBOX_Fill fill) { box.fill = fill; }
void MSGBOX_setButtonFlags(int mask) { box.flags = mask; }

// Buttons are numbered from 1, as in BTN1, and other numbers are ignored. The label shows only
// where the kind's row says CALLER.
void MSGBOX_setLabel(int button, int textId)
{
    if (button >= 1 && button <= MSGBOX_BUTTONS)
        box.labels[button - 1] = textId;
}

void MSGBOX_applyDefaultButton(FEScreen *screen)
{
    if (screen && box.open && box.focusBtn2 && isBoxScreen(screen->name))
        screen->defaultFocusId = FEUTIL_strToId("BTN2");
}

// Must be called regularly, also with no box open, as BTN1's callback is run from here. The
// pending callback is cleared before the call, so that it can open a box whose BTN1 sets a new
// one.
void MSGBOX_update()
{
    if (!box.deferred || FE_isKeyDown())
        return;
    MSGBOX_Callback callback = box.deferred;
    box.deferred = nullptr;
    callback(box.deferredCode);
}

int MSGBOX_isOpen() { return box.open; }
int MSGBOX_getLineCount() { return lineCount(); }
// The pointer leads into the box's own storage, so the text behind it changes with the next box or
// MSGBOX_setText.
const char16_t *MSGBOX_getLine(int n) { return n >= 0 && n < MSGBOX_LINES ? box.lines[n] : u""; }
const char *MSGBOX_getScreenName() { return box.open ? box.screenName : ""; }
