// The main window on SDL: creation and centring, the event pump and its
// window messages, the handler map, the key queue, the key-down table and
// the system key filter.
#include "pc/graph.h"

#include "cmn/abort.h"
#include "cmn/print.h"
#include "pc/key.h"
#include "pc/lock.h"
#include "pc/mouse.h"
#include "pc/scancode.h"
#include "pc/sys.h"
#include "pc/timer.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

// The system headers that SDL pulls in name a system call SYS_exit.
#undef SYS_exit

// Lets other code enter (nonzero) or leave (0) the window lock through a pointer. It is null
// before GRAPH_createlock has run and again after the exit handler, so a caller has to test it.
void (*GRAPH_lockhook)(int enter) = nullptr;

namespace {

int countevent(int code);

// The state of the one main window. hwnd holds the SDL_Window pointer, and null means that there
// is no window.
GRAPH_window win;
SDL_Window *window() { return static_cast<SDL_Window *>(win.hwnd); }

// GRAPH_windowproc holds it for the whole run of a handler and takes it again inside to look the
// handler up, so its owner must be able to enter it more than once.
LOCK_object *windowLock;
int videoUsers;         // windows holding SDL's video subsystem
bool built;             // handler map and key queue made
// The thread that last got through the video start in GRAPH_init. The pump, the cursor warp and
// the exit service do their work on this thread alone.
std::atomic<std::thread::id> gameThread;
// Makes a pump call from inside a handler return 0 at once and not nest.
bool pumping;

struct Pair {
    unsigned message;
    GRAPH_msghandler handler;
};
// Sorted by message, so that a handler is found by binary search; the first handlerCount entries
// are in use.
Pair handlers[GRAPH_MAXHANDLERS];
int handlerCount;
bool dispatchOn = true;

// Key queue.
struct KeyEntry {
    uint8_t extended;
    uint8_t scancode;
    // 0 means not translated yet; queuefront fills it in when the entry reaches the front.
    int16_t value;
};
LOCK_object *queueLock;
KeyEntry queue[GRAPH_MAXKEYQUEUE];
int queueLength = GRAPH_MAXKEYQUEUE;
// The oldest entry and the number of entries; the next free place is (queueRead + queueCount) %
// queueLength.
int queueRead, queueCount;

// Indexed by scan code: 7-bit codes, or the translated codes of an installed
// table, which reach 211; hence 256 entries.
std::atomic<unsigned char> keyDown[GRAPH_KEYDOWNENTRIES];
// Null means that scan codes are used as they come.
const unsigned char *scanTable;

// System key filter.
bool filterOn, altSwitch, hooksInstalled;
GRAPH_keyfilter filterCallback;
bool swallowed[SDL_NUM_SCANCODES]; // presses swallowed, so are their releases

// Pump state.
bool quitPosted, destroyRequest;
std::atomic<int> exitRequested;
bool savedScreenSaver;
// All bits set means not registered, the same value that SDL_RegisterEvents returns when it fails.
Uint32 userEvent = (Uint32)-1;
bool sdlDown[SDL_NUM_SCANCODES]; // keys down as the pump saw them
bool textAllowed = true;         // the last key may type text
int lastScan, lastExtended;      // the key that text belongs to
unsigned mouseButtons;           // GRAPH_MK_* held
// What the program asked for, not SDL's present state: hidecursor hides the pointer while this is
// 0.
std::atomic<int> cursorVisible;
std::atomic<int> eventCount;

enum : unsigned { MSG_SETCURSOR = 0x0467 }; // posted cursor move (internal)

bool ongamethread() { return gameThread.load() == std::this_thread::get_id(); }

// Does nothing without a lock, so a call through the hook does no harm then.
void enterlock(int enter)
{
    if (!windowLock)
        return;
    if (enter)
        LOCK_enter(windowLock);
    else
        LOCK_leave(windowLock);
}

void removelockhook() { GRAPH_lockhook = nullptr; }

// ---- keyboard helpers ----

bool held(SDL_Scancode a, SDL_Scancode b) { return sdlDown[a] || sdlDown[b]; }
bool altheld() { return held(SDL_SCANCODE_LALT, SDL_SCANCODE_RALT); }
bool ctrlheld() { return held(SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL); }
// The system forms of the key messages: the left Alt without Control (the
// right Alt is AltGr on many layouts and types characters).
bool sysheld() { return sdlDown[SDL_SCANCODE_LALT] && !ctrlheld(); }

// The virtual key of an SDL key.
int virtualkey(const SDL_Keysym &k)
{
    SDL_Keycode c = k.sym;
    // Letters and digits follow the keyboard layout: the key that types 'a' gives 'A' wherever it
    // sits. The remaining keys go by position.
    if (c >= 'a' && c <= 'z')
        return (int)(c - 'a' + 'A');
    if (c >= '0' && c <= '9')
        return (int)c;
    bool numlock = (k.mod & KMOD_NUM) != 0;
    switch (k.scancode) {
    case SDL_SCANCODE_BACKSPACE: return GRAPH_VK_BACK;
    case SDL_SCANCODE_TAB: return GRAPH_VK_TAB;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return GRAPH_VK_RETURN;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT: return GRAPH_VK_SHIFT;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return GRAPH_VK_CONTROL;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT: return GRAPH_VK_MENU;
    case SDL_SCANCODE_PAUSE: return GRAPH_VK_PAUSE;
    case SDL_SCANCODE_CAPSLOCK: return GRAPH_VK_CAPITAL;
    case SDL_SCANCODE_ESCAPE: return GRAPH_VK_ESCAPE;
    case SDL_SCANCODE_SPACE: return GRAPH_VK_SPACE;
    case SDL_SCANCODE_PAGEUP: return GRAPH_VK_PRIOR;
    case SDL_SCANCODE_PAGEDOWN: return GRAPH_VK_NEXT;
    case SDL_SCANCODE_END: return GRAPH_VK_END;
    case SDL_SCANCODE_HOME: return GRAPH_VK_HOME;
    case SDL_SCANCODE_LEFT: return GRAPH_VK_LEFT;
    case SDL_SCANCODE_UP: return GRAPH_VK_UP;
    case SDL_SCANCODE_RIGHT: return GRAPH_VK_RIGHT;
    case SDL_SCANCODE_DOWN: return GRAPH_VK_DOWN;
    case SDL_SCANCODE_PRINTSCREEN: return GRAPH_VK_SNAPSHOT;
    case SDL_SCANCODE_INSERT: return GRAPH_VK_INSERT;
    case SDL_SCANCODE_DELETE: return GRAPH_VK_DELETE;
    case SDL_SCANCODE_LGUI: return GRAPH_VK_LWIN;
    case SDL_SCANCODE_RGUI: return GRAPH_VK_RWIN;
    case SDL_SCANCODE_APPLICATION: return GRAPH_VK_APPS;
    case SDL_SCANCODE_KP_MULTIPLY: return GRAPH_VK_MULTIPLY;
    case SDL_SCANCODE_KP_PLUS: return GRAPH_VK_ADD;
    case SDL_SCANCODE_KP_MINUS: return GRAPH_VK_SUBTRACT;
    case SDL_SCANCODE_KP_DIVIDE: return GRAPH_VK_DIVIDE;
    case SDL_SCANCODE_NUMLOCKCLEAR: return GRAPH_VK_NUMLOCK;
    case SDL_SCANCODE_SCROLLLOCK: return GRAPH_VK_SCROLL;
    // The keypad: digits with Num Lock on, the cursor keys with it off.
    case SDL_SCANCODE_KP_0: return numlock ? GRAPH_VK_NUMPAD0 : GRAPH_VK_INSERT;
    case SDL_SCANCODE_KP_1: return numlock ? GRAPH_VK_NUMPAD0 + 1 : GRAPH_VK_END;
    case SDL_SCANCODE_KP_2: return numlock ? GRAPH_VK_NUMPAD0 + 2 : GRAPH_VK_DOWN;
    case SDL_SCANCODE_KP_3: return numlock ? GRAPH_VK_NUMPAD0 + 3 : GRAPH_VK_NEXT;
    case SDL_SCANCODE_KP_4: return numlock ? GRAPH_VK_NUMPAD0 + 4 : GRAPH_VK_LEFT;
    case SDL_SCANCODE_KP_5: return numlock ? GRAPH_VK_NUMPAD0 + 5 : GRAPH_VK_CLEAR;
    case SDL_SCANCODE_KP_6: return numlock ? GRAPH_VK_NUMPAD0 + 6 : GRAPH_VK_RIGHT;
    case SDL_SCANCODE_KP_7: return numlock ? GRAPH_VK_NUMPAD0 + 7 : GRAPH_VK_HOME;
    case SDL_SCANCODE_KP_8: return numlock ? GRAPH_VK_NUMPAD0 + 8 : GRAPH_VK_UP;
    case SDL_SCANCODE_KP_9: return numlock ? GRAPH_VK_NUMPAD0 + 9 : GRAPH_VK_PRIOR;
    case SDL_SCANCODE_KP_PERIOD: return numlock ? GRAPH_VK_DECIMAL : GRAPH_VK_DELETE;
    default: break;
    }
    // SDL numbers F1 to F12 without gaps, so F3 gives GRAPH_VK_F1 + 2.
    if (k.scancode >= SDL_SCANCODE_F1 && k.scancode <= SDL_SCANCODE_F12)
        return GRAPH_VK_F1 + (k.scancode - SDL_SCANCODE_F1);
    // Reached when a letter position types something else, as on a Cyrillic layout; the key then
    // counts as the Latin letter of that position.
    if (k.scancode >= SDL_SCANCODE_A && k.scancode <= SDL_SCANCODE_Z)
        return 'A' + (k.scancode - SDL_SCANCODE_A);
    return GRAPH_VK_OEM;
}

// The code that a key sends in place of a character, 0 for none.
int specialcode(int vk)
{
    // Keypad digits share the codes of the cursor keys. Apart from 5, a keypad digit thus gives
    // the same code with Num Lock on or off, since virtualkey returns one of the two names listed
    // together here.
    switch (vk) {
    case GRAPH_VK_PRIOR: case GRAPH_VK_NUMPAD0 + 9: return 0x4900;
    case GRAPH_VK_NEXT: case GRAPH_VK_NUMPAD0 + 3: return 0x5100;
    case GRAPH_VK_END: case GRAPH_VK_NUMPAD0 + 1: return 0x4F00;
    case GRAPH_VK_HOME: case GRAPH_VK_NUMPAD0 + 7: return 0x4700;
    case GRAPH_VK_LEFT: case GRAPH_VK_NUMPAD0 + 4: return 0x4B00;
    case GRAPH_VK_UP: case GRAPH_VK_NUMPAD0 + 8: return 0x4800;
    case GRAPH_VK_RIGHT: case GRAPH_VK_NUMPAD0 + 6: return 0x4D00;
    case GRAPH_VK_DOWN: case GRAPH_VK_NUMPAD0 + 2: return 0x5000;
    case GRAPH_VK_INSERT: case GRAPH_VK_NUMPAD0: return 0x5200;
    case GRAPH_VK_DELETE: return 0x5300;
    case GRAPH_VK_NUMPAD0 + 5: return 0x4C00;
    case GRAPH_VK_F11: return 0x8700;
    case GRAPH_VK_F12: return 0x8800;
    default: break;
    }
    // F11 and F12 were handled above, as their codes do not continue the row. F3 gives 0x3B00 +
    // 0x200 = 0x3D00.
    if (vk >= GRAPH_VK_F1 && vk < GRAPH_VK_F1 + 10)
        return 0x3B00 + 0x100 * (vk - GRAPH_VK_F1);
    return 0;
}

// The control character that a key types (text input gives none for
// these), 0 for none.
int controlchar(const SDL_Keysym &k, int vk)
{
    // Ctrl with a letter gives its place in the alphabet, so Ctrl+C is 3. Ctrl together with Alt
    // is left out because many layouts use that pair as AltGr to type characters.
    if (ctrlheld() && !altheld()) {
        SDL_Keycode c = k.sym;
        if (c >= 'a' && c <= 'z')
            return (int)(c - 'a' + 1);
        switch (c) {
        case '[': return 27;
        case '\\': return 28;
        case ']': return 29;
        case SDLK_BACKSPACE: return 127;
        case SDLK_RETURN: case SDLK_KP_ENTER: return 10;
        default: break;
        }
    }
    // Also reached with Ctrl held when nothing above matched: Ctrl+Tab still gives 9.
    switch (vk) {
    case GRAPH_VK_BACK: return 8;
    case GRAPH_VK_TAB: return 9;
    case GRAPH_VK_RETURN: return 13;
    case GRAPH_VK_ESCAPE: return 27;
    default: return 0;
    }
}

// The system key filter: true when the key is to be swallowed.
bool filtered(const SDL_Keysym &k, int vk, bool press)
{
    // A release is swallowed when its press was, whatever the settings are by now, so that the
    // program does not see a release without a press. removehooks forgets the presses.
    if (!press) {
        if (!swallowed[k.scancode])
            return false;
        swallowed[k.scancode] = false;
        return true;
    }
    // Both flags are needed: filterOn says that a filter was set, hooksInstalled that the window
    // is in a state to use it.
    if (!filterOn || !hooksInstalled || !win.active)
        return false;
    // The pair handed to the callback: 56 goes with Alt, 29 with Ctrl and 0 with a key on its own.
    // A modifier still at -1 means that the key is no system combination.
    int modifier = -1, key = 0;
    // Alt comes first, so Ctrl+Alt+Escape is reported as the Alt combination while altSwitch is
    // on. With altSwitch off an Alt combination falls through to the tests below.
    if (altSwitch && altheld()) {
        if (vk == GRAPH_VK_TAB)
            modifier = 56, key = 15;
        else if (vk == GRAPH_VK_ESCAPE)
            modifier = 56, key = 1;
        else if (vk == GRAPH_VK_SPACE && ctrlheld())
            modifier = 56, key = 57;
    } else if (ctrlheld()) {
        if (vk == GRAPH_VK_ESCAPE)
            modifier = 29, key = 1;
    } else if (vk == GRAPH_VK_LWIN || vk == GRAPH_VK_RWIN || vk == GRAPH_VK_APPS) {
        modifier = 0, key = vk;
    } else if (vk == GRAPH_VK_SNAPSHOT) {
        modifier = 0, key = 44;
    }
    if (modifier < 0)
        return false;
    // The callback can let the key through by returning 0; without a callback the combination is
    // swallowed.
    if (filterCallback && !filterCallback(modifier, key))
        return false;
    swallowed[k.scancode] = true;
    return true;
}

// In full screen the keyboard is grabbed while the filter acts, so that the
// desktop does not take the system combinations first.
void updategrab()
{
    if (!window())
        return;
    bool grab = filterOn && hooksInstalled && win.active && win.fullscreen;
    SDL_SetWindowKeyboardGrab(window(), grab ? SDL_TRUE : SDL_FALSE);
}

void installhooks()
{
    // Has no effect on keys until a filter is set, so oncreate can call this for any full-screen
    // window.
    hooksInstalled = true;
    updategrab();
}

void removehooks()
{
    hooksInstalled = false;
    // An entry left over would eat the release of a later press that was let through.
    std::memset(swallowed, 0, sizeof swallowed);
    updategrab();
}

void hidecursor()
{
    if (!cursorVisible.load())
        SDL_ShowCursor(SDL_DISABLE);
}

// ---- the key queue ----

void queueadd(int extended, int scancode, int value)
{
    LOCK_enter(queueLock);
    // With length 4, read 3 and count 2, the entries are at 3 and 0 and the new one goes to (3 +
    // 2) % 4 = 1.
    int write = (queueRead + queueCount) % queueLength;
    queue[write] = {(uint8_t)(extended & 1), (uint8_t)scancode, (int16_t)value};
    // In a full queue the write place is the oldest entry, which has just been overwritten; moving
    // the read position makes the next oldest the first. The newest keys are kept and the oldest
    // is lost.
    if (queueCount == queueLength)
        queueRead = (queueRead + 1) % queueLength;
    else
        queueCount++;
    LOCK_leave(queueLock);
}

// The first entry with a key value (translating entries that have none and
// dropping those that still give none); -1 when the queue is empty.
int queuefront()
{
    // The caller holds queueLock. The entry found stays in the queue; KEYQUEUE_take removes it.
    while (queueCount) {
        KeyEntry &e = queue[queueRead];
        // Stored in the entry, so a peek followed by a take translates once and both see the same
        // value.
        if (e.value == 0)
            e.value = (int16_t)KEY_translate(e.scancode, e.extended);
        // Scan code 30 with value 97 gives 0x1E0061. The mask matters for codes such as 0x8700,
        // which are negative as int16_t and would spread their sign over the scan code. The result
        // is never negative, so -1 is free to mean empty.
        if (e.value != 0)
            return ((int)e.scancode << 16) | ((int)e.value & 0xFFFF);
        queueRead = (queueRead + 1) % queueLength;
        queueCount--;
    }
    return -1;
}

// ---- the handlers installed by GRAPH_init ----

bool ismain(void *hwnd) { return hwnd && hwnd == win.hwnd; }

// The low 16 bits hold the repeat count. More repeats than the queue has places would only
// overwrite each other, so the count stops there.
int repeatcount(std::intptr_t lParam)
{
    int n = (int)(lParam & 0xFFFF);
    return std::min(n, queueLength);
}

// Takes the 7-bit code from bits 16 to 22 and maps it through the installed table, whose results
// may be above 127.
int scanof(std::intptr_t lParam)
{
    int scan = (int)((lParam >> 16) & 0x7F);
    if (scanTable)
        scan = scanTable[scan];
    return scan;
}

int oncreate(GRAPH_window *w, void *hwnd, unsigned, std::uintptr_t, std::intptr_t, std::intptr_t *)
{
    if (ismain(hwnd) && w->fullscreen)
        installhooks();
    return 0;
}

int onactivateapp(GRAPH_window *w, void *hwnd, unsigned, std::uintptr_t wParam, std::intptr_t, std::intptr_t *)
{
    if (ismain(hwnd))
        w->active = wParam ? 1 : 0;
    return 0;
}

int onactivate(GRAPH_window *, void *hwnd, unsigned, std::uintptr_t wParam, std::intptr_t, std::intptr_t *)
{
    if (!ismain(hwnd))
        return 0;
    // The low half of wParam says active, the high half minimised. A window that gains the focus
    // while minimised sends 0x10001 and is treated as inactive.
    bool active = (wParam & 0xFFFF) != 0;
    bool minimised = (wParam >> 16) != 0;
    if (active && !minimised) {
        if (filterOn)
            installhooks();
        hidecursor();
    } else {
        if (filterOn)
            removehooks();
        SDL_ShowCursor(SDL_ENABLE);
        // The releases of keys held now will go to another window, so without this they would stay
        // down in the table.
        GRAPH_clearkeydown();
    }
    return 1;
}

int onmove(GRAPH_window *w, void *hwnd, unsigned, std::uintptr_t, std::intptr_t, std::intptr_t *)
{
    // Serves moves and size changes alike. In full screen the stored position stays as GRAPH_init
    // or centre set it.
    if (ismain(hwnd) && !w->fullscreen && window())
        SDL_GetWindowPosition(window(), &w->x, &w->y);
    return 0;
}

int onclose(GRAPH_window *, void *hwnd, unsigned, std::uintptr_t, std::intptr_t, std::intptr_t *)
{
    // Sets a flag and no more; GRAPH_pump sees it after the event and schedules the exit.
    if (ismain(hwnd))
        quitPosted = true;
    return 1;
}

int ondestroy(GRAPH_window *, void *hwnd, unsigned, std::uintptr_t, std::intptr_t, std::intptr_t *)
{
    // Works because destroywindow sends the message while win.hwnd is still set; afterwards ismain
    // would fail and the grab could not be released.
    if (ismain(hwnd))
        removehooks();
    return 0;
}

int onpaint(GRAPH_window *w, void *hwnd, unsigned, std::uintptr_t, std::intptr_t, std::intptr_t *result)
{
    if (!ismain(hwnd))
        return 0;
    // In full screen the window stays in front while it is active (it never
    // takes the focus back from another program).
    if (w->fullscreen && w->active && window())
        SDL_RaiseWindow(window());
    // Painting must not overlap the display's own work.
    LOCK_regionhook(1);
    LOCK_regionhook(0);
    *result = 1;
    return 1;
}

int ondestroyrequest(GRAPH_window *, void *hwnd, unsigned, std::uintptr_t, std::intptr_t, std::intptr_t *)
{
    // The window cannot go while its own handler runs, so the pump destroys it once the event has
    // been dispatched.
    if (ismain(hwnd))
        destroyRequest = true;
    return 1;
}

int onchar(GRAPH_window *, void *hwnd, unsigned, std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t *)
{
    if (!ismain(hwnd))
        return 0;
    int scan = (int)((lParam >> 16) & 0xFF);
    int extended = (int)((lParam >> 24) & 1);
    // One queue entry for each repeat.
    for (int i = repeatcount(lParam); i > 0; i--)
        queueadd(extended, scan, (int)(wParam & 0xFFFF));
    return 1;
}

int onkeydown(GRAPH_window *, void *hwnd, unsigned, std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t *)
{
    if (!ismain(hwnd))
        return 0;
    int scan = scanof(lParam);
    int extended = (int)((lParam >> 24) & 1);
    keyDown[scan & 0xFF].store(1);
    // Keys with a special code are queued here. The others return 0 and reach the queue through
    // GRAPH_MSG_CHAR, so a press is not queued twice.
    int code = specialcode((int)wParam);
    if (!code)
        return 0;
    for (int i = repeatcount(lParam); i > 0; i--)
        queueadd(extended, scan, code);
    return 1;
}

int onkeyup(GRAPH_window *, void *hwnd, unsigned, std::uintptr_t, std::intptr_t lParam, std::intptr_t *)
{
    if (!ismain(hwnd))
        return 0;
    int scan = scanof(lParam);
    keyDown[scan & 0xFF].store(0);
    // Codes 42 and 54 count as a pair: the release of either marks both as up.
    if (scan == 42 || scan == 54) {
        keyDown[42].store(0);
        keyDown[54].store(0);
    }
    return 0;
}

int mousebuttons(std::uintptr_t wParam)
{
    // Repacks the message flags as 1 for left, 2 for right and 4 for middle, so left with middle
    // gives 5.
    return ((wParam & GRAPH_MK_LBUTTON) ? 1 : 0) | ((wParam & GRAPH_MK_RBUTTON) ? 2 : 0) |
           ((wParam & GRAPH_MK_MBUTTON) ? 4 : 0);
}

int onbuttondown(GRAPH_window *, void *hwnd, unsigned, std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t *)
{
    // The casts to int16_t keep positions left of or above the window negative: 0xFFFF is -1, not
    // 65535.
    if (ismain(hwnd))
        MOUSE_cursorupdate((int16_t)(lParam & 0xFFFF), (int16_t)((lParam >> 16) & 0xFFFF), mousebuttons(wParam), 1);
    return 0;
}

// Also installed for GRAPH_MSG_MOUSEMOVE; the last argument 0 tells the mouse code that no button
// went down.
int onbuttonup(GRAPH_window *, void *hwnd, unsigned, std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t *)
{
    if (ismain(hwnd))
        MOUSE_cursorupdate((int16_t)(lParam & 0xFFFF), (int16_t)((lParam >> 16) & 0xFFFF), mousebuttons(wParam), 0);
    return 0;
}

// Runs its body once, so a handler that was replaced later is not put back by another GRAPH_init
// or key queue call.
void buildonce()
{
    if (built)
        return;
    built = true;
    queueLock = LOCK_create();
    queueLength = GRAPH_MAXKEYQUEUE;
    queueRead = queueCount = 0;
    // The order is free, since GRAPH_setmsghandler sorts each entry in. Double clicks share the
    // handler of plain presses, so the second click of a pair is not lost.
    const Pair initial[] = {
        {GRAPH_MSG_CREATE, oncreate},
        {GRAPH_MSG_DESTROY, ondestroy},
        {GRAPH_MSG_MOVE, onmove},
        {GRAPH_MSG_SIZE, onmove},
        {GRAPH_MSG_ACTIVATE, onactivate},
        {GRAPH_MSG_PAINT, onpaint},
        {GRAPH_MSG_CLOSE, onclose},
        {GRAPH_MSG_ACTIVATEAPP, onactivateapp},
        {GRAPH_MSG_KEYDOWN, onkeydown},
        {GRAPH_MSG_KEYUP, onkeyup},
        {GRAPH_MSG_CHAR, onchar},
        {GRAPH_MSG_SYSKEYDOWN, onkeydown},
        {GRAPH_MSG_SYSKEYUP, onkeyup},
        {GRAPH_MSG_MOUSEMOVE, onbuttonup},
        {GRAPH_MSG_LBUTTONDOWN, onbuttondown},
        {GRAPH_MSG_LBUTTONUP, onbuttonup},
        {GRAPH_MSG_LBUTTONDBLCLK, onbuttondown},
        {GRAPH_MSG_RBUTTONDOWN, onbuttondown},
        {GRAPH_MSG_RBUTTONUP, onbuttonup},
        {GRAPH_MSG_RBUTTONDBLCLK, onbuttondown},
        {GRAPH_MSG_MBUTTONDOWN, onbuttondown},
        {GRAPH_MSG_MBUTTONUP, onbuttonup},
        {GRAPH_MSG_MBUTTONDBLCLK, onbuttondown},
        {GRAPH_MSG_DESTROYREQUEST, ondestroyrequest},
    };
    for (const Pair &p : initial)
        GRAPH_setmsghandler(p.message, p.handler);
}

// ---- the window ----

bool startvideo()
{
    // Counts users, because GRAPH_init starts video for the new window before it closes the old
    // one: the count goes 1, 2, 1 and SDL's video keeps running.
    if (videoUsers++ > 0)
        return true;
    // Otherwise SDL posts SDL_QUIT when the last window closes, and dispatchevent would take that
    // as a wish to end the program.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        // Takes back the count raised above, so that the next attempt initialises again.
        videoUsers = 0;
        PRINT_print(PRINT_ALERT, "GRAPH_init: no video: %s\n", SDL_GetError());
        ABORT_callback("GRAPH_init - FAILED WINDOWS CALL REGISTERCLASS (%d)", -1);
        return false;
    }
    // Registered once per run, as SDL hands out a new number on each call.
    if (userEvent == (Uint32)-1)
        userEvent = SDL_RegisterEvents(1);
    return true;
}

void stopvideo()
{
    if (videoUsers > 0 && --videoUsers == 0) {
        // The pump service goes first, so it is not polled after video has been shut down.
        POLL_remove(GRAPH_pollservice);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

const char *title()
{
    const char *name = SYS_programname();
    return name && *name ? name : "DLL";
}

// Places the window for a client area of w x h: centred on the screen (on
// the left half of two monitors side by side), at the fixed position when
// one is set.
void centre(int w, int h)
{
    SDL_Window *sw = window();
    if (!sw)
        return;
    int display = SDL_GetWindowDisplayIndex(sw);
    if (display < 0)
        display = 0;
    SDL_DisplayMode mode;
    // When the display mode cannot be read, the window's own size stands in for the screen's,
    // which leaves it at 0, 0 before the later steps.
    int screenw = w, screenh = h;
    if (SDL_GetDesktopDisplayMode(display, &mode) == 0) {
        screenw = mode.w;
        screenh = mode.h;
    }
    // A window larger than the screen is cut down to it, so (screenw - w) cannot be negative.
    w = std::min(w, screenw);
    h = std::min(h, screenh);
    int x = (screenw - w) / 2, y = (screenh - h) / 2;
    // On 3840 x 1080 the width is above 2160, so an 800-pixel window goes to (1920 - 800) / 2 =
    // 560, within the left monitor.
    if (screenw > 2 * screenh)
        x = (screenw / 2 - w) / 2;
    // The left-half formula gives a negative x when the window is wider than half the screen; it
    // then starts at the edge.
    x = std::max(x, 0);
    y = std::max(y, 0);
    if (!win.fullscreen)
        SDL_SetWindowSize(sw, w, h);
    if (win.fixedon) {
        x = win.fixedx;
        y = win.fixedy;
    } else if (!x || !y) {
        // A 0 means that the window reaches a screen edge, so it is placed again inside the area
        // that panels and docks leave free. One that is too big even for that starts at the area's
        // corner, which keeps its top in reach.
        SDL_Rect area;
        if (SDL_GetDisplayUsableBounds(display, &area) == 0) {
            x = area.x + std::max(0, (area.w - w) / 2);
            y = area.y + std::max(0, (area.h - h) / 2);
        }
    }
    // In full screen SDL keeps the window's size and place; only the stored values below change.
    if (!win.fullscreen)
        SDL_SetWindowPosition(sw, x, y);
    win.x = x;
    win.y = y;
    win.width = w;
    win.height = h;
}

// Creates the SDL window: an OpenGL window where the video driver has GL,
// a plain one otherwise (the dummy driver).
SDL_Window *createwindow(int w, int h, int fullscreen)
{
    // Hidden until GRAPH_init has placed it, so it does not appear in one spot and then jump.
    Uint32 flags = SDL_WINDOW_HIDDEN;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (fullscreen) {
        // This mode covers the desktop at its present resolution, so w and h do not switch the
        // display mode.
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        x = win.fixedon ? win.fixedx : 0;
        y = win.fixedon ? win.fixedy : 0;
    }
    SDL_Window *sw = SDL_CreateWindow(title(), x, y, w, h, flags | SDL_WINDOW_OPENGL);
    if (!sw)
        sw = SDL_CreateWindow(title(), x, y, w, h, flags);
    if (!sw)
        PRINT_print(PRINT_ALERT, "GRAPH_init: cannot create the window: %s\n", SDL_GetError());
    return sw;
}

void destroywindow()
{
    if (!window())
        return;
    // Sent while the window still exists, because ondestroy releases the keyboard grab through it.
    GRAPH_windowproc(win.hwnd, GRAPH_MSG_DESTROY, 0, 0);
    SDL_StopTextInput();
    SDL_SetWindowKeyboardGrab(window(), SDL_FALSE);
    SDL_DestroyWindow(window());
    win.hwnd = nullptr;
    win.inputhwnd = nullptr;
    destroyRequest = false;
}

// ---- the pump ----

std::intptr_t xy(int x, int y) { return (std::intptr_t)(((uint32_t)(uint16_t)y << 16) | (uint16_t)x); }

// Window 0 marks an event that belongs to no window; it is accepted. Events still queued for a
// window that has been replaced are turned away.
bool forus(Uint32 windowID) { return windowID == 0 || (window() && windowID == SDL_GetWindowID(window())); }

// Runs the handler before it returns, unlike GRAPH_postmessage, which queues.
void send(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    GRAPH_windowproc(win.hwnd, message, wParam, lParam);
}

void keyevent(const SDL_KeyboardEvent &e)
{
    const SDL_Keysym &k = e.keysym;
    // The scan code indexes swallowed and sdlDown below, so values outside them stop here.
    if (k.scancode <= SDL_SCANCODE_UNKNOWN || k.scancode >= SDL_NUM_SCANCODES)
        return;
    bool press = e.state == SDL_PRESSED;
    int vk = virtualkey(k);
    if (press) {
        // Filtered before any state changes, so a swallowed key leaves no mark in sdlDown or in
        // the keyboard device.
        if (filtered(k, vk, true))
            return;
    } else if (filtered(k, vk, false)) {
        return;
    }
    // Worked out before sdlDown takes this event: a left Alt being released still counts as held,
    // and one being pressed does not yet, hence the second test.
    bool sys = sysheld() || (k.scancode == SDL_SCANCODE_LALT && !ctrlheld());
    bool wasDown = sdlDown[k.scancode];
    sdlDown[k.scancode] = press;
    KEY_devicekey(SCANCODE_stateindex(k.scancode), press ? 1 : 0);
    int extended = 0;
    int scan = SCANCODE_fromsdl(k.scancode, &extended);
    // Packs repeat count 1, the scan code from bit 16, the extended flag at 24, Alt at 29,
    // was-down at 30 and release at 31. A first press of scan code 30 gives 0x001E0001, its
    // release 0xC01E0001.
    std::intptr_t lParam = 1 | ((std::intptr_t)scan << 16) | ((std::intptr_t)extended << 24) |
                           ((std::intptr_t)(altheld() ? 1 : 0) << 29) | ((std::intptr_t)(wasDown ? 1 : 0) << 30) |
                           ((std::intptr_t)(press ? 0 : 1) << 31);
    if (!press) {
        send(sys ? GRAPH_MSG_SYSKEYUP : GRAPH_MSG_KEYUP, (std::uintptr_t)vk, lParam);
        // Text that arrives with no key pressed, as from an input method, is let through again.
        textAllowed = true;
        return;
    }
    // SDL's text events carry no scan code, so textevent takes it from here.
    lastScan = scan;
    lastExtended = extended;
    send(sys ? GRAPH_MSG_SYSKEYDOWN : GRAPH_MSG_KEYDOWN, (std::uintptr_t)vk, lParam);
    // Translation: a key with a special code types nothing; Alt
    // combinations type nothing either; control characters come from the key
    // itself, since text input has none; everything else types through
    // SDL's text events, which follow the key's event.
    textAllowed = false;
    if (specialcode(vk) || sys)
        return;
    // Ctrl with Alt may be AltGr and still types; Ctrl alone on a key without a control character
    // types nothing.
    int c = controlchar(k, vk);
    if (c)
        send(GRAPH_MSG_CHAR, (std::uintptr_t)c, (lParam & ~(std::intptr_t)0xFFFF) | 1);
    else if (!ctrlheld() || altheld())
        textAllowed = true;
}

void textevent(const SDL_TextInputEvent &e)
{
    if (!textAllowed)
        return;
    // Built like the key message, with repeat count 1 and the code of the key pressed last. All
    // characters of one text event share it.
    std::intptr_t lParam = 1 | ((std::intptr_t)lastScan << 16) | ((std::intptr_t)lastExtended << 24);
    const unsigned char *s = (const unsigned char *)e.text;
    while (*s) {
        // UTF-8 → code point; only Latin-1 fits a key value.
        unsigned c = *s++;
        // The lead byte tells how many bytes follow, and the mask drops its length bits. C3 A9
        // gives more = 1 and c = 3, then (3 << 6) | 0x29 = 0xE9. A continuation byte without a
        // lead byte is skipped.
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (more)
            c &= 0x3F >> more;
        else if (c >= 0x80)
            continue;
        for (; more > 0 && (*s & 0xC0) == 0x80; more--)
            c = (c << 6) | (*s++ & 0x3F);
        // more is above 0 when a sequence was cut short. Codes below 32 and 127 are left to
        // controlchar, which would otherwise have them typed twice, and a character such as U+20AC
        // is dropped.
        if (more == 0 && c >= 0x20 && c != 0x7F && c <= 0xFF)
            send(GRAPH_MSG_CHAR, c, lParam);
    }
}

void windowevent(const SDL_WindowEvent &e)
{
    if (!window() || e.windowID != SDL_GetWindowID(window()))
        return;
    int w = 0, h = 0;
    SDL_GetWindowSize(window(), &w, &h);
    switch (e.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED: {
        // Sent before GRAPH_MSG_ACTIVATE because its handler sets win.active, which the grab
        // decision in installhooks reads.
        send(GRAPH_MSG_ACTIVATEAPP, 1, 0);
        Uint32 flags = SDL_GetWindowFlags(window());
        send(GRAPH_MSG_ACTIVATE, 1 | ((flags & SDL_WINDOW_MINIMIZED) ? 0x10000u : 0u), 0);
        break;
    }
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // The releases will go to another program. Without clearing, Alt from an Alt+Tab would
        // still count as held on return and turn later keys into system keys.
        std::memset(sdlDown, 0, sizeof sdlDown);
        KEY_deviceclear();
        send(GRAPH_MSG_ACTIVATE, 0, 0);
        send(GRAPH_MSG_ACTIVATEAPP, 0, 0);
        break;
    case SDL_WINDOWEVENT_MINIMIZED: send(GRAPH_MSG_SIZE, GRAPH_SIZE_MINIMIZED, 0); break;
    case SDL_WINDOWEVENT_HIDDEN: send(GRAPH_MSG_SIZE, GRAPH_SIZE_HIDDEN, 0); break;
    case SDL_WINDOWEVENT_MAXIMIZED: send(GRAPH_MSG_SIZE, GRAPH_SIZE_MAXIMIZED, xy(w, h)); break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_SIZE_CHANGED: send(GRAPH_MSG_SIZE, GRAPH_SIZE_RESTORED, xy(w, h)); break;
    case SDL_WINDOWEVENT_MOVED: send(GRAPH_MSG_MOVE, 0, xy(e.data1, e.data2)); break;
    case SDL_WINDOWEVENT_EXPOSED: send(GRAPH_MSG_PAINT, 0, 0); break;
    case SDL_WINDOWEVENT_CLOSE: send(GRAPH_MSG_CLOSE, 0, 0); break;
    default: break;
    }
}

unsigned mkflags()
{
    unsigned mk = mouseButtons;
    if (held(SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT))
        mk |= GRAPH_MK_SHIFT;
    if (ctrlheld())
        mk |= GRAPH_MK_CONTROL;
    return mk;
}

void buttonevent(const SDL_MouseButtonEvent &e)
{
    // Both tables are indexed by SDL's button number: 1 left, 2 middle, 3 right.
    static const unsigned flag[] = {0, GRAPH_MK_LBUTTON, GRAPH_MK_MBUTTON, GRAPH_MK_RBUTTON};
    static const unsigned down[] = {0, GRAPH_MSG_LBUTTONDOWN, GRAPH_MSG_MBUTTONDOWN, GRAPH_MSG_RBUTTONDOWN};
    // Extra buttons have no window message and go to the device alone; SDL's button 4 is device
    // button 3.
    if (e.button < 1 || e.button > 3) {
        MOUSE_devicebutton(e.button - 1, e.state == SDL_PRESSED);
        return;
    }
    bool press = e.state == SDL_PRESSED;
    if (press)
        mouseButtons |= flag[e.button];
    else
        mouseButtons &= ~flag[e.button];
    // The device reads its buttons in the order left, right, middle.
    static const int deviceButton[] = {0, 0, 2, 1};
    MOUSE_devicebutton(deviceButton[e.button], press);
    // Relies on the message numbers standing in the order down, up, double click for each button.
    // A click count of exactly 2 gives the double click; a third quick click is a plain press
    // again.
    unsigned message = press ? down[e.button] + (e.clicks == 2 ? 2 : 0) : down[e.button] + 1;
    // mouseButtons was updated above, so a press message includes its own button and a release
    // message does not.
    send(message, mkflags(), xy(e.x, e.y));
}

void dispatchevent(const SDL_Event &e)
{
    switch (e.type) {
    case SDL_QUIT: send(GRAPH_MSG_CLOSE, 0, 0); break;
    case SDL_WINDOWEVENT: windowevent(e.window); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (forus(e.key.windowID))
            keyevent(e.key);
        break;
    case SDL_TEXTINPUT:
        if (forus(e.text.windowID))
            textevent(e.text);
        break;
    case SDL_MOUSEMOTION:
        if (!forus(e.motion.windowID))
            break;
        // Two paths: the device gets the relative movement, the window message the position.
        MOUSE_devicemotion(e.motion.xrel, e.motion.yrel, 0);
        send(GRAPH_MSG_MOUSEMOVE, mkflags(), xy(e.motion.x, e.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (forus(e.button.windowID))
            buttonevent(e.button);
        break;
    case SDL_MOUSEWHEEL: {
        if (!forus(e.wheel.windowID))
            break;
        // One notch counts 120, so two notches away from the user give 240. A flipped wheel is
        // turned back to the same sense.
        int delta = e.wheel.y * 120;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            delta = -delta;
        MOUSE_devicemotion(0, 0, delta);
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        // The delta travels in the upper 16 bits of the low 32, in two's complement: -120 is sent
        // as 0xFF88. A handler has to read it back as signed.
        send(GRAPH_MSG_MOUSEWHEEL, ((std::uintptr_t)(uint16_t)delta << 16) | mkflags(), xy(x, y));
        break;
    }
    default:
        // The second test matters when registration failed: an event type of all ones must not
        // pass for a posted message.
        if (e.type == userEvent && userEvent != (Uint32)-1) {
            unsigned message = (unsigned)e.user.code;
            std::uintptr_t wParam = (std::uintptr_t)e.user.data1;
            std::intptr_t lParam = (std::intptr_t)e.user.data2;
            // Runs on the game thread, so GRAPH_setcursorpos warps the pointer this time and does
            // not post again.
            if (message == MSG_SETCURSOR)
                GRAPH_setcursorpos((int16_t)(lParam & 0xFFFF), (int16_t)((lParam >> 16) & 0xFFFF));
            else if (win.hwnd)
                send(message, wParam, lParam);
        }
        break;
    }
}

// Returns the new total, and GRAPH_eventcount reads the same counter.
int countevent(int) { return ++eventCount; }

} // namespace

int (*GRAPH_eventhook)(int code) = countevent;

int GRAPH_eventcount() { return eventCount.load(); }

// ---- the window ----

void *GRAPH_init(int width, int height, int fullscreen)
{
    // Brought to 0 or 1 so that it can be compared with win.fullscreen.
    fullscreen = fullscreen ? 1 : 0;
    GRAPH_createlock();
    buildonce();
    if (win.hwnd && fullscreen != win.fullscreen) {
        centre(width, height);
        return win.hwnd;
    }
    if (!startvideo())
        return nullptr;
    gameThread.store(std::this_thread::get_id());
    POLL_add(GRAPH_pollservice, 0, 0);

    // Made before the old window is closed: if this fails, the old one stays in use and stopvideo
    // takes back the count added above.
    SDL_Window *created = createwindow(width, height, fullscreen);
    if (!created) {
        stopvideo();
        return nullptr;
    }
    GRAPH_close(); // an older window goes
    win.width = width;
    win.height = height;
    win.fullscreen = fullscreen;
    win.active = 1;
    win.owned = 1;
    // Set before the create message below, since the handlers compare the message's window with
    // it.
    win.hwnd = created;
    win.inputhwnd = created;
    destroyRequest = false;
    quitPosted = false;
    textAllowed = true;
    std::memset(sdlDown, 0, sizeof sdlDown);
    mouseButtons = 0;

    SDL_ShowCursor(SDL_DISABLE);
    if (!scanTable) {
        SYS_setkeylock(0, 0);
        SYS_setkeylock(1, 0);
        SYS_setkeylock(2, 0);
    }
    send(GRAPH_MSG_CREATE, 0, 0);

    // Read after GRAPH_close has put the old setting back, so this saves the setting from before
    // any window and not the one made here.
    savedScreenSaver = SDL_IsScreenSaverEnabled() == SDL_TRUE;
    SDL_DisableScreenSaver();

    if (fullscreen) {
        win.x = win.fixedon ? win.fixedx : 0;
        win.y = win.fixedon ? win.fixedy : 0;
        SDL_ShowWindow(created);
        SDL_RaiseWindow(created);
    } else {
        centre(width, height);
        SDL_ShowWindow(created);
        SDL_RaiseWindow(created);
        // The window manager may have put the window elsewhere, so its true position is read back.
        SDL_GetWindowPosition(created, &win.x, &win.y);
    }
    SDL_StartTextInput();
    updategrab();
    return win.hwnd;
}

void GRAPH_close()
{
    if (!win.hwnd)
        return;
    // A window that is not owned is just forgotten; its SDL window and the video count are left
    // alone.
    if (win.owned) {
        if (savedScreenSaver)
            SDL_EnableScreenSaver();
        savedScreenSaver = false;
        destroywindow();
        win.owned = 0;
        stopvideo();
    } else {
        win.hwnd = nullptr;
        win.inputhwnd = nullptr;
    }
}

void *GRAPH_gethwnd() { return win.hwnd; }
void *GRAPH_getinputhwnd() { return win.inputhwnd; }
GRAPH_window *GRAPH_getwindow() { return &win; }

int GRAPH_pump()
{
    // Another thread gets 0 here and leaves the events in the queue for the game thread.
    if (!window() || pumping || !ongamethread())
        return 0;
    pumping = true;
    if (SYS_raiserequested()) {
        SDL_RestoreWindow(window());
        SDL_RaiseWindow(window());
    }
    int n = 0;
    SDL_Event e;
    // The window is tested on every round, because a handled event may have destroyed it.
    while (window() && SDL_PollEvent(&e)) {
        n++;
        dispatchevent(e);
        if (quitPosted) {
            // The window was closed: the program ends from the polled
            // services 10 ticks from now, on the game thread.
            quitPosted = false;
            exitRequested.store(1);
            POLL_add(GRAPH_exitservice, 1, 10);
        }
        // Done here, after the dispatch has returned, so that no handler is still working on the
        // window.
        if (destroyRequest)
            destroywindow();
    }
    // Hides the pointer again on each pump, in case it was shown while the window was away.
    if (window() && win.fullscreen && win.active)
        hidecursor();
    pumping = false;
    return n;
}

int GRAPH_pollservice(int, int)
{
    GRAPH_pump();
    return 0;
}

int GRAPH_exitservice(int, int)
{
    // Another thread leaves the service registered, so a later poll on the game thread can still
    // end the program.
    if (!ongamethread())
        return 0;
    // Taken off first, so that it cannot be polled a second time during the exit.
    POLL_remove(GRAPH_exitservice);
    SYS_exit(0);
}

int GRAPH_exitrequested() { return exitRequested.load(); }

// ---- messages ----

int GRAPH_setmsghandler(unsigned message, GRAPH_msghandler handler)
{
    GRAPH_createlock();
    LOCK_enter(windowLock);
    Pair *end = handlers + handlerCount;
    // Finds the first entry not below the message, which is both where a present one is and where
    // a new one belongs.
    Pair *at = std::lower_bound(handlers, end, message, [](const Pair &p, unsigned m) { return p.message < m; });
    bool present = at != end && at->message == message;
    int changed = 0;
    // A null handler removes the entry. The result stays 0 when the map is full or when there was
    // nothing to remove.
    if (handler) {
        if (present) {
            at->handler = handler;
            changed = 1;
        } else if (handlerCount < GRAPH_MAXHANDLERS) {
            // Opens a gap by moving the tail up one place, from the back so that no entry is
            // overwritten: to add 25 to 10, 20, 30, the 30 moves up first.
            std::move_backward(at, end, end + 1);
            *at = {message, handler};
            handlerCount++;
            changed = 1;
        }
    } else if (present) {
        std::move(at + 1, end, at);
        handlerCount--;
        changed = 1;
    }
    LOCK_leave(windowLock);
    return changed;
}

GRAPH_msghandler GRAPH_getmsghandler(unsigned message)
{
    GRAPH_createlock();
    LOCK_enter(windowLock);
    Pair *end = handlers + handlerCount;
    Pair *at = std::lower_bound(handlers, end, message, [](const Pair &p, unsigned m) { return p.message < m; });
    GRAPH_msghandler h = (at != end && at->message == message) ? at->handler : nullptr;
    LOCK_leave(windowLock);
    return h;
}

int GRAPH_setmessagehandler(unsigned message, GRAPH_msghandler handler)
{
    return GRAPH_setmsghandler(message, handler);
}

GRAPH_msghandler GRAPH_getmessagehandler(unsigned message) { return GRAPH_getmsghandler(message); }

int GRAPH_msghandlercount() { return handlerCount; }

std::intptr_t GRAPH_windowproc(void *hwnd, unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    GRAPH_createlock();
    std::intptr_t result = 0;
    LOCK_enter(windowLock);
    // The lookup enters windowLock a second time. Holding it through the call keeps another thread
    // from changing the handler meanwhile, but also makes that thread wait until the handler is
    // done.
    GRAPH_msghandler h = dispatchOn ? GRAPH_getmsghandler(message) : nullptr;
    // The handler's return value is not used; the caller gets what the handler wrote to result,
    // and 0 when it wrote nothing or there is no handler.
    if (h)
        h(&win, hwnd, message, wParam, lParam, &result);
    LOCK_leave(windowLock);
    return result;
}

std::intptr_t GRAPH_sendmessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    return GRAPH_windowproc(win.hwnd, message, wParam, lParam);
}

// Takes lParam before wParam, the other way round from GRAPH_sendmessage. The message waits in
// SDL's queue until the pump delivers it on the game thread, so there is no result of the handler
// to return.
int GRAPH_postmessage(unsigned message, std::intptr_t lParam, std::uintptr_t wParam)
{
    if (!win.hwnd || userEvent == (Uint32)-1)
        return 0;
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = userEvent;
    e.user.code = (Sint32)message;
    e.user.data1 = (void *)wParam;
    e.user.data2 = (void *)lParam;
    return SDL_PushEvent(&e) == 1 ? 1 : 0;
}

void GRAPH_createlock()
{
    static std::once_flag once;
    // call_once lets any thread come first, and the others wait until the lock exists.
    std::call_once(once, [] {
        windowLock = LOCK_create();
        GRAPH_lockhook = enterlock;
        SYS_atexit(removelockhook);
    });
}

LOCK_object *GRAPH_lock()
{
    GRAPH_createlock();
    return windowLock;
}

void GRAPH_setkeyfilter(int altswitch, GRAPH_keyfilter callback)
{
    altSwitch = altswitch != 0;
    filterCallback = callback;
    filterOn = true;
    // When the window is not active nothing is installed yet; onactivate does it later because
    // filterOn is set.
    if (win.hwnd && win.active)
        installhooks();
}

void GRAPH_clearkeyfilter()
{
    filterOn = false;
    filterCallback = nullptr;
    removehooks();
}

// ---- key queue and key-down table ----

void GRAPH_setkeyqueuelength(int n)
{
    GRAPH_createlock();
    buildonce();
    LOCK_enter(queueLock);
    queueLength = std::clamp(n, 1, (int)GRAPH_MAXKEYQUEUE);
    // Emptied, because the entries' places were worked out with the old length. The clamp above
    // keeps the modulo from dividing by 0.
    queueRead = queueCount = 0;
    LOCK_leave(queueLock);
}

int GRAPH_keyqueuelength() { return queueLength; }

// A value of 0 asks for translation, which happens when the entry is first looked at.
void KEYQUEUE_add(int extended, int scancode, int value)
{
    buildonce();
    queueadd(extended, scancode, value);
}

int KEYQUEUE_take()
{
    buildonce();
    LOCK_enter(queueLock);
    int key = queuefront();
    // queuefront may have dropped entries, but it leaves the one it returns at queueRead, so one
    // step removes it.
    if (key >= 0) {
        queueRead = (queueRead + 1) % queueLength;
        queueCount--;
    }
    LOCK_leave(queueLock);
    return key < 0 ? 0 : key;
}

int KEYQUEUE_peek()
{
    buildonce();
    LOCK_enter(queueLock);
    int key = queuefront();
    LOCK_leave(queueLock);
    return key < 0 ? 0 : key;
}

int KEYQUEUE_count()
{
    buildonce();
    LOCK_enter(queueLock);
    // Counts entries that have not been translated, too. Some may turn out to have no value, so a
    // take can still return 0 when the count is above 0.
    int n = queueCount;
    LOCK_leave(queueLock);
    return n;
}

int GRAPH_keydown(int scancode)
{
    // With a scan table installed, the index is a translated code, as stored by onkeydown.
    if (scancode < 0 || scancode >= GRAPH_KEYDOWNENTRIES)
        return 0;
    return keyDown[scancode].load();
}

void GRAPH_clearkeydown()
{
    for (auto &k : keyDown)
        k.store(0);
}

// The pointer alone is kept, so the table must stay alive while installed, and it needs 128
// entries, one for each 7-bit code. GRAPH_init leaves the lock keys alone when a table is present.
void GRAPH_setscantable(const unsigned char *table) { scanTable = table; }

// ---- cursor ----

void GRAPH_setcursorpos(int x, int y)
{
    if (!win.hwnd)
        return;
    // The warp belongs to the game thread, so other threads post it; the pump hands it back to
    // this function there.
    if (!ongamethread()) {
        GRAPH_postmessage(MSG_SETCURSOR, xy(x, y), 0);
        return;
    }
    SDL_WarpMouseInWindow(window(), x, y);
    hidecursor();
}

int GRAPH_cursorvisible() { return cursorVisible.load(); }
void GRAPH_setcursorvisible(int visible) { cursorVisible.store(visible ? 1 : 0); }

void SYS_setkeylock(int key, int on)
{
    static const SDL_Keymod flags[] = {KMOD_CAPS, KMOD_NUM, KMOD_SCROLL};
    if (key < 0 || key > 2)
        return;
    int mod = SDL_GetModState();
    // Returns when the lock already has the wanted state; the change below touches its own bit
    // alone.
    if (((mod & flags[key]) != 0) == (on != 0))
        return;
    SDL_SetModState((SDL_Keymod)(on ? (mod | flags[key]) : (mod & ~flags[key])));
}

// ---- window state for the display code ----

void GRAPH_showwindow(int how)
{
    auto *sw = static_cast<SDL_Window *>(GRAPH_gethwnd());
    if (!sw || !SYS_ismainthread())
        return;
    switch (how) {
    case GRAPH_SHOW_MINIMIZE:
    case GRAPH_SHOW_MINNOACTIVE:
    case GRAPH_SHOW_FORCEMINIMIZE:
        SDL_MinimizeWindow(sw);
        break;
    case GRAPH_SHOW_RESTORE:
        SDL_RestoreWindow(sw);
        SDL_RaiseWindow(sw);
        break;
    default:
        break;
    }
}

void GRAPH_hidecursor()
{
    // Without this test a call before the window exists would reach SDL's video functions
    // uninitialised.
    if (SDL_WasInit(SDL_INIT_VIDEO))
        hidecursor();
}

int GRAPH_desktopdepth()
{
    // SDL counts these calls, so the pair works before GRAPH_init and leaves video running when a
    // window already uses it.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return 0;
    SDL_DisplayMode mode;
    int bits = 0;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0)
        bits = SDL_BITSPERPIXEL(mode.format);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return bits;
}
