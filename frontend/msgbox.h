// The front end's message boxes: a small overlay screen of up to six lines
// and the buttons of its kind, answering its owner screen (FEMSG_ANSWER with
// the box id and the answer code) or an answer callback. The same screen
// gives progress boxes, timed boxes, boxes closed by a poll function and the
// key-capture boxes of the controller set-up. One box is open at a time.
#pragma once

#include <cstdint>

struct FEScreen;

enum {
    MSGBOX_LINES = 6,
    MSGBOX_LINE_CHARS = 100,
    MSGBOX_WIDTH = 435,       // wrap width of a box's text
    MSGBOX_PAUSE_WIDTH = 348, // ... in the pause menus
    MSGBOX_KINDS = 27,
    MSGBOX_BUTTONS = 7,
    MSGBOX_SOUND_PRIORITY = 2,
    MSGBOX_GROUP = 19,
};

// Answer codes.
enum {
    MSGBOX_NO = 0,
    MSGBOX_YES = 1,
    MSGBOX_CLOSED = 2, // closed by time or by MSGBOX_close
    MSGBOX_WAIT = 6,   // from a poll function: keep waiting
    MSGBOX_KEY = 10,   // a captured key or button (it is the box id)
};

// The capture kinds: 15 waits for a typed key (its character, or 0x9200 Tab,
// 0x9300 left Shift, 0x9400 right Shift), 16 for a button of the controller
// whose device position is the box's value (its mask, bit n for button n).
// Only a key or button that goes down while the box is open counts. The
// answer is the callback's code, or goes to the owner as the box id with
// the code MSGBOX_KEY.
enum { MSGBOX_CAPTURE_KEY = 15, MSGBOX_CAPTURE_BUTTON = 16 };

typedef void (*MSGBOX_Callback)(int answer); // 1 = yes
typedef int (*MSGBOX_Poll)();                 // MSGBOX_WAIT: keep waiting
typedef void (*MSGBOX_Fill)(FEScreen *box);   // lays out kinds 18 and 24

// One row of the kinds table: the buttons shown, their labels, the focus
// and the three sounds played when a button is pressed.
struct MsgBoxKind {
    uint8_t buttons;              // bit n-1: BTNn shown
    uint8_t flagged;              // bit n-1: BTNn shown only while the caller's flag is set
    int16_t labels[MSGBOX_BUTTONS]; // text ids; 0 the layout's, -1 the caller's
    uint8_t focus;                // BTNn, 0 none
    int8_t sounds[3];             // A, B, C; -1 unchanged
    uint8_t ownLayout;            // the lines are not laid out by the box
};
const MsgBoxKind *MSGBOX_getKind(int kind);

void MSGBOX_register();
// Forgets any box: a front end built anew (its screens were purged, a box
// with them) starts with none open, no owner and no callback.
void MSGBOX_reset();
intptr_t MSGBOX_proc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);

// The main opener: text wrapped into at most six lines; screen null for
// "message" (whose first focus is BTN2 for kinds 2, 4, 7, 8, 15 and 16).
void MSGBOX_openText(FEScreen *owner, const char16_t *text, int kind, int value, int boxId, const char *screen,
                     int mark);
// The same with a text id of the language files.
void MSGBOX_open(FEScreen *owner, int text, int kind, int value, int boxId = 0, const char *screen = nullptr,
                 int mark = 0);
// The quit question (kind 7) and the return-to-match-select question
// (kind 8), two fixed lines each.
void MSGBOX_openQuitConfirm(FEScreen *owner, int boxId, const char *screen);
void MSGBOX_openReturnConfirm(FEScreen *owner, int boxId, const char *screen);
// Three fixed lines of text ids (0: an empty line).
void MSGBOX_open3(FEScreen *owner, int text1, int text2, int text3, int kind, int value, int boxId,
                  const char *screen, int mark);
// The view of kind 11: four texts into CTN1..CTN3 and VIEW.
void MSGBOX_openView(FEScreen *owner, const char16_t *const texts[4], int boxId);

void MSGBOX_setText(const char16_t *text);
void MSGBOX_close();
void MSGBOX_setCallback(MSGBOX_Callback callback);
void MSGBOX_setPoll(MSGBOX_Poll poll);
void MSGBOX_setFill(MSGBOX_Fill fill);
// The caller's flags (bit n-1 for BTNn) and labels of the kinds that take them.
void MSGBOX_setButtonFlags(int mask);
void MSGBOX_setLabel(int button, int textId);
// When a box asked for it, the new screen's default focus becomes "BTN2".
void MSGBOX_applyDefaultButton(FEScreen *screen);
// Once a tick: runs BTN1's callback once the key that pressed it is up.
void MSGBOX_update();

// The open box (tests, the debugger).
int MSGBOX_isOpen();
int MSGBOX_getLineCount();
const char16_t *MSGBOX_getLine(int n);
const char *MSGBOX_getScreenName();
