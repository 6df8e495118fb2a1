// The main window: its record, its message handlers, the key queue, the
// key-down table and the system key filter.
//
// The window is an SDL window. SDL's video and event calls all stay on the
// game thread (the thread that called GRAPH_init), so there is no window
// thread of its own: the SDL event pump (GRAPH_pump) runs on the game thread
// from the polled services (registered with POLL_add by GRAPH_init, so every
// loop and every wait that calls POLL_run pumps) and from the waits of this
// layer. The pump turns SDL's events into window messages with the classic
// numbers and parameter layouts (below) and dispatches them through the
// sorted handler map under the window lock, exactly as a window procedure
// would: other modules add their own handlers by message number.
//
// Message parameters as the pump builds them:
// - GRAPH_MSG_KEYDOWN/SYSKEYDOWN/KEYUP/SYSKEYUP: wParam the virtual key
//   (GRAPH_VK_*), lParam bits 0..15 the repeat count, bits 16..23 the set-1
//   scan code, bit 24 the extended flag, bit 29 Alt held, bit 30 the key was
//   already down, bit 31 released. The SYS forms are used while the left Alt
//   is held without Control (the right Alt is AltGr on many layouts).
// - GRAPH_MSG_CHAR: wParam the character (Latin-1; text input from SDL's
//   text events, control characters from the key itself), lParam as for the
//   key that typed it.
// - mouse messages: wParam the held buttons (GRAPH_MK_*), lParam the client
//   point (x low 16 bits, y high 16 bits). GRAPH_MSG_MOUSEWHEEL: the wheel
//   delta (120 a notch, signed) in the high 16 bits of wParam.
// - GRAPH_MSG_SIZE: wParam the kind (GRAPH_SIZE_*), lParam width | height << 16;
//   GRAPH_MSG_MOVE: lParam x | y << 16 (client origin on the screen).
// - GRAPH_MSG_ACTIVATE: wParam low 16 bits 1 active / 0 inactive, high 16
//   bits non-zero when minimised; GRAPH_MSG_ACTIVATEAPP: wParam 1 / 0.
// - GRAPH_MSG_CLOSE: the close box, or the program asked to end (SIGINT or
//   SIGTERM, which SDL turns into a quit event). Its handler asks for the
//   exit: the program ends through a polled service 10 ticks later.
#pragma once

#include <cstdint>

struct LOCK_object;

// The window record (one instance).
struct GRAPH_window {
    int width, height;  // client area
    void *hwnd;         // the main window (an SDL_Window), NULL when none
    void *inputhwnd;    // the window that takes the input (the same window)
    int fullscreen;     // 1 full screen, 0 in a window
    int x, y;           // window position (client origin on the screen)
    int owned;          // 1 when this layer created the window
    int active;         // the application is active (has the focus)
    int fixedx, fixedy; // optional fixed position ...
    int fixedon;        // ... used while this is 1
};

// Message numbers: the classic window-message numbers, so that handlers
// added by number mean the same everywhere.
enum : unsigned {
    GRAPH_MSG_CREATE = 0x0001,
    GRAPH_MSG_DESTROY = 0x0002,
    GRAPH_MSG_MOVE = 0x0003,
    GRAPH_MSG_SIZE = 0x0005,
    GRAPH_MSG_ACTIVATE = 0x0006,
    GRAPH_MSG_PAINT = 0x000F,
    GRAPH_MSG_CLOSE = 0x0010,
    GRAPH_MSG_QUIT = 0x0012,
    GRAPH_MSG_ACTIVATEAPP = 0x001C,
    GRAPH_MSG_KEYDOWN = 0x0100,
    GRAPH_MSG_KEYUP = 0x0101,
    GRAPH_MSG_CHAR = 0x0102,
    GRAPH_MSG_SYSKEYDOWN = 0x0104,
    GRAPH_MSG_SYSKEYUP = 0x0105,
    GRAPH_MSG_MOUSEMOVE = 0x0200,
    GRAPH_MSG_LBUTTONDOWN = 0x0201,
    GRAPH_MSG_LBUTTONUP = 0x0202,
    GRAPH_MSG_LBUTTONDBLCLK = 0x0203,
    GRAPH_MSG_RBUTTONDOWN = 0x0204,
    GRAPH_MSG_RBUTTONUP = 0x0205,
    GRAPH_MSG_RBUTTONDBLCLK = 0x0206,
    GRAPH_MSG_MBUTTONDOWN = 0x0207,
    GRAPH_MSG_MBUTTONUP = 0x0208,
    GRAPH_MSG_MBUTTONDBLCLK = 0x0209,
    GRAPH_MSG_MOUSEWHEEL = 0x020A,
    GRAPH_MSG_USER = 0x0400,
    GRAPH_MSG_DESTROYREQUEST = 0x0466, // user message 102: destroy the window
};

// GRAPH_MSG_SIZE kinds.
enum { GRAPH_SIZE_RESTORED = 0, GRAPH_SIZE_MINIMIZED = 1, GRAPH_SIZE_MAXIMIZED = 2, GRAPH_SIZE_HIDDEN = 4 };
// Mouse button flags in wParam of mouse messages.
enum { GRAPH_MK_LBUTTON = 0x01, GRAPH_MK_RBUTTON = 0x02, GRAPH_MK_SHIFT = 0x04, GRAPH_MK_CONTROL = 0x08,
       GRAPH_MK_MBUTTON = 0x10 };

// Virtual keys (the classic numbers) in wParam of key messages.
enum {
    GRAPH_VK_BACK = 0x08, GRAPH_VK_TAB = 0x09, GRAPH_VK_CLEAR = 0x0C, GRAPH_VK_RETURN = 0x0D,
    GRAPH_VK_SHIFT = 0x10, GRAPH_VK_CONTROL = 0x11, GRAPH_VK_MENU = 0x12, GRAPH_VK_PAUSE = 0x13,
    GRAPH_VK_CAPITAL = 0x14, GRAPH_VK_ESCAPE = 0x1B, GRAPH_VK_SPACE = 0x20, GRAPH_VK_PRIOR = 0x21,
    GRAPH_VK_NEXT = 0x22, GRAPH_VK_END = 0x23, GRAPH_VK_HOME = 0x24, GRAPH_VK_LEFT = 0x25,
    GRAPH_VK_UP = 0x26, GRAPH_VK_RIGHT = 0x27, GRAPH_VK_DOWN = 0x28, GRAPH_VK_SNAPSHOT = 0x2C,
    GRAPH_VK_INSERT = 0x2D, GRAPH_VK_DELETE = 0x2E, GRAPH_VK_LWIN = 0x5B, GRAPH_VK_RWIN = 0x5C,
    GRAPH_VK_APPS = 0x5D, GRAPH_VK_NUMPAD0 = 0x60, GRAPH_VK_MULTIPLY = 0x6A, GRAPH_VK_ADD = 0x6B,
    GRAPH_VK_SUBTRACT = 0x6D, GRAPH_VK_DECIMAL = 0x6E, GRAPH_VK_DIVIDE = 0x6F, GRAPH_VK_F1 = 0x70,
    GRAPH_VK_F11 = 0x7A, GRAPH_VK_F12 = 0x7B, GRAPH_VK_NUMLOCK = 0x90, GRAPH_VK_SCROLL = 0x91,
    GRAPH_VK_OEM = 0xBA, // every punctuation key
};

// A message handler: returns 1 when it handled the message (*result is then
// the answer), 0 to leave it to the default processing.
typedef int (*GRAPH_msghandler)(GRAPH_window *window, void *hwnd, unsigned message, std::uintptr_t wParam,
                                std::intptr_t lParam, std::intptr_t *result);

enum { GRAPH_MAXHANDLERS = 128, GRAPH_MAXKEYQUEUE = 32, GRAPH_KEYDOWNENTRIES = 256 };

// Opens the main window with a client area of width x height, full screen
// when fullscreen is non-zero. The first call starts SDL's video, builds the
// handler map and the key queue and registers the pump as a polled service.
// A window that exists already with the other full-screen setting is only
// re-centred for the new size; otherwise a new window replaces the old one.
// The screen saver is off while a window exists. Returns the window handle,
// NULL when no window can be made (the reason is printed on the "alert"
// channel). A video system that cannot start goes to the abort path.
void *GRAPH_init(int width, int height, int fullscreen);
// Closes the window (handlers see GRAPH_MSG_DESTROY) and gives the screen
// saver back; SDL's video stops with the last window.
void GRAPH_close();
void *GRAPH_gethwnd();
void *GRAPH_getinputhwnd();
// The window record.
GRAPH_window *GRAPH_getwindow();

// Runs SDL's event pump: every pending event becomes window messages and is
// dispatched. Does nothing off the game thread, without video, or when
// called from inside a handler. Returns the number of SDL events taken.
int GRAPH_pump();
// The polled service that runs the pump (registered by GRAPH_init).
int GRAPH_pollservice(int argument, int late);
// The polled service registered when the window is closed: it removes
// itself and ends the program through SYS_exit.
int GRAPH_exitservice(int argument, int late);
// 1 once the window was closed and the program is ending.
int GRAPH_exitrequested();

// The handler map (128 pairs, sorted by message). With a handler: replaces
// the message's handler or adds the pair (1; 0 when the map is full); NULL:
// removes the message (1 when it was present).
int GRAPH_setmsghandler(unsigned message, GRAPH_msghandler handler);
GRAPH_msghandler GRAPH_getmsghandler(unsigned message);
// The names the driver binding uses for the two above.
int GRAPH_setmessagehandler(unsigned message, GRAPH_msghandler handler);
GRAPH_msghandler GRAPH_getmessagehandler(unsigned message);
// Number of pairs in the map.
int GRAPH_msghandlercount();

// The window procedure: the message's handler decides (under the window
// lock) when the map holds one; the result is 0 otherwise.
std::intptr_t GRAPH_windowproc(void *hwnd, unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
// Runs the window procedure for the main window at once on the calling
// thread (which should be the game thread) and returns its result.
std::intptr_t GRAPH_sendmessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
// Posts a message to the main window from any thread; the pump dispatches
// it. 1 when posted, 0 when there is no window or the queue refused it.
int GRAPH_postmessage(unsigned message, std::intptr_t lParam, std::uintptr_t wParam);

// The window lock. GRAPH_createlock makes it once and installs
// GRAPH_lockhook (1 enters, 0 leaves), which the 3D driver's host calls;
// the hook goes back to nothing at exit.
void GRAPH_createlock();
LOCK_object *GRAPH_lock();
extern void (*GRAPH_lockhook)(int enter);
// The event hook that the 3D driver's host calls for driver event 2; by
// default it counts them (GRAPH_eventcount).
extern int (*GRAPH_eventhook)(int code);
int GRAPH_eventcount();

// The system key filter: while it is on and the application is active, the
// system combinations (Alt+Tab, Alt+Escape, Ctrl+Alt+Space with the Alt
// switch on; else Ctrl+Escape; else the Windows and menu keys and Print
// Screen) are reported to the callback as (modifier scan code, key code) and
// swallowed when it returns non-zero or there is no callback. In full screen
// the keyboard is grabbed meanwhile, so the desktop does not see them.
typedef int (*GRAPH_keyfilter)(int modifier, int key);
void GRAPH_setkeyfilter(int altswitch, GRAPH_keyfilter callback);
// Switches the filter off.
void GRAPH_clearkeyfilter();

// Key queue: a ring of 1..32 entries with a lock of its own; when full a new
// entry overwrites the oldest. GRAPH_setkeyqueuelength clamps n to 1..32
// and empties the queue.
void GRAPH_setkeyqueuelength(int n);
int GRAPH_keyqueuelength();
// Adds an entry (extended flag, scan code, key value).
void KEYQUEUE_add(int extended, int scancode, int value);
// The next key: scan code in bits 16..23, key value in the low 16 bits; 0
// when none. Entries whose value is 0 are translated by KEY_translate; those
// that still give 0 are dropped. KEYQUEUE_peek leaves the entry queued.
int KEYQUEUE_take();
int KEYQUEUE_peek();
// Entries queued now.
int KEYQUEUE_count();

// Key-down table: 1 while the key with that (translated) scan code is down.
int GRAPH_keydown(int scancode);
void GRAPH_clearkeydown();
// Optional scan-code translation table (128 entries; NULL removes it).
void GRAPH_setscantable(const unsigned char *table);

// Moves the mouse to the client point (x, y) and hides the system cursor.
// From another thread the move is posted to the game thread.
void GRAPH_setcursorpos(int x, int y);
// 1 while the 3D driver draws its own cursor; the window then leaves the
// system cursor alone. Set by the graphics layer.
int GRAPH_cursorvisible();
void GRAPH_setcursorvisible(int visible);

// Lock lights: 0 Caps Lock, 1 Num Lock, 2 Scroll Lock. The desktop owns the
// lights; this sets the lock state the program sees.
void SYS_setkeylock(int key, int on);

// Shows the main window the classic way: GRAPH_SHOW_MINIMIZE (and its two
// other forms) minimises it, GRAPH_SHOW_RESTORE restores and raises it. Only
// on the game thread; elsewhere it does nothing.
enum { GRAPH_SHOW_MINIMIZE = 6, GRAPH_SHOW_MINNOACTIVE = 7, GRAPH_SHOW_RESTORE = 9, GRAPH_SHOW_FORCEMINIMIZE = 11 };
void GRAPH_showwindow(int how);
// Hides the system cursor over the window (unless the driver draws its own).
void GRAPH_hidecursor();
// Bits per pixel of the desktop; 0 when the video system cannot tell.
int GRAPH_desktopdepth();
