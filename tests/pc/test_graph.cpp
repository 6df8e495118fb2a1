// The main window: handler map, key queue, key-down table, special keys,
// text input, the system key filter and posted messages.
#include "window.h"

#include "../cmn/child.h"
#include "pc/scancode.h"
#include "pc/sys.h"
#include "pc/timer.h"

#include <thread>
#include <vector>

using Keys = std::vector<int>;

TEST(Graph, HandlerMapStaysSortedAndRefusesThe129th)
{
    static int calls;
    struct H {
        static int a(GRAPH_window *, void *, unsigned, std::uintptr_t, std::intptr_t, std::intptr_t *r)
        {
            calls++;
            *r = 11;
            return 1;
        }
        static int b(GRAPH_window *, void *, unsigned, std::uintptr_t, std::intptr_t, std::intptr_t *r)
        {
            *r = 22;
            return 1;
        }
    };
    int base = GRAPH_msghandlercount();
    // Added out of order, found by binary search.
    for (unsigned m : {0x9003u, 0x9001u, 0x9002u})
        EXPECT_EQ(GRAPH_setmsghandler(m, H::a), 1);
    EXPECT_EQ(GRAPH_getmsghandler(0x9001), H::a);
    EXPECT_EQ(GRAPH_getmsghandler(0x9004), nullptr);
    // Replacing keeps the count; the driver's names are the same map.
    EXPECT_EQ(GRAPH_setmessagehandler(0x9002, H::b), 1);
    EXPECT_EQ(GRAPH_getmessagehandler(0x9002), H::b);
    EXPECT_EQ(GRAPH_msghandlercount(), base + 3);
    EXPECT_EQ(GRAPH_windowproc(nullptr, 0x9002, 0, 0), 22);
    EXPECT_EQ(GRAPH_windowproc(nullptr, 0x9001, 0, 0), 11);
    EXPECT_EQ(GRAPH_windowproc(nullptr, 0x9005, 0, 0), 0); // no handler: default, 0
    // Removing.
    EXPECT_EQ(GRAPH_setmsghandler(0x9001, nullptr), 1);
    EXPECT_EQ(GRAPH_setmsghandler(0x9001, nullptr), 0);
    EXPECT_EQ(GRAPH_getmsghandler(0x9001), nullptr);
    EXPECT_EQ(GRAPH_getmsghandler(0x9003), H::a);
    // Full at 128.
    unsigned m = 0xA000;
    while (GRAPH_msghandlercount() < GRAPH_MAXHANDLERS)
        ASSERT_EQ(GRAPH_setmsghandler(m++, H::a), 1);
    EXPECT_EQ(GRAPH_setmsghandler(0x8FFF, H::a), 0);
    EXPECT_EQ(GRAPH_setmsghandler(0x9003, H::b), 1); // replacing still works
    for (unsigned k = 0xA000; k < m; k++)
        GRAPH_setmsghandler(k, nullptr);
    GRAPH_setmsghandler(0x9002, nullptr);
    GRAPH_setmsghandler(0x9003, nullptr);
    EXPECT_EQ(GRAPH_msghandlercount(), base);
}

TEST(Graph, QueueLengthIsClampedAndEmptiesTheQueue)
{
    for (auto [asked, got] : {std::pair{0, 1}, {-5, 1}, {1, 1}, {20, 20}, {32, 32}, {99, 32}}) {
        KEYQUEUE_add(0, 30, 'a');
        GRAPH_setkeyqueuelength(asked);
        EXPECT_EQ(GRAPH_keyqueuelength(), got) << asked;
        EXPECT_EQ(KEYQUEUE_count(), 0);
    }
    GRAPH_setkeyqueuelength(3);
    for (int c : {'a', 'b', 'c', 'd'})
        KEYQUEUE_add(0, 0, c);
    EXPECT_EQ(KEYQUEUE_peek() & 0xFFFF, 'b');
    EXPECT_EQ(KEYQUEUE_take() & 0xFFFF, 'b');
    EXPECT_EQ(KEYQUEUE_take() & 0xFFFF, 'c');
    EXPECT_EQ(KEYQUEUE_take() & 0xFFFF, 'd');
    EXPECT_EQ(KEYQUEUE_take(), 0);
    GRAPH_setkeyqueuelength(32);
}

TEST_F(WindowTest, CharRepeatsFillTheQueueOverwritingTheOldest)
{
    // Eight characters with a repeat count of 40: each is queued 32 times
    // (the queue length), and the queue keeps the last 32.
    for (int i = 0; i < 8; i++)
        GRAPH_sendmessage(GRAPH_MSG_CHAR, 'a' + i, 40 | (30 << 16));
    EXPECT_EQ(KEYQUEUE_count(), 32);
    EXPECT_EQ(KEYQUEUE_peek(), (30 << 16) | 'h');
    EXPECT_EQ(drain(), Keys(32, 'h'));

    // The oldest go first: 20 'a' then 20 'b' leave 12 'a' and 20 'b'.
    GRAPH_sendmessage(GRAPH_MSG_CHAR, 'a', 20);
    GRAPH_sendmessage(GRAPH_MSG_CHAR, 'b', 20);
    Keys expected(12, 'a');
    expected.insert(expected.end(), 20, 'b');
    EXPECT_EQ(drain(), expected);
}

TEST_F(WindowTest, SpecialKeysQueueTheirCodeAndTypeNothing)
{
    // F5 gives 0x3F00 and no character; A types through text input.
    key(SDL_SCANCODE_F5, true);
    key(SDL_SCANCODE_F5, false);
    key(SDL_SCANCODE_A, true);
    text("a");
    key(SDL_SCANCODE_A, false);
    GRAPH_pump();
    EXPECT_EQ(KEYQUEUE_take(), (0x3F << 16) | 0x3F00);
    EXPECT_EQ(KEYQUEUE_take(), (30 << 16) | 'a');
    EXPECT_EQ(KEYQUEUE_take(), 0);

    // The keypad with Num Lock on gives the cursor codes, and the digit that
    // text input sends after it is not typed.
    key(SDL_SCANCODE_KP_9, true, KMOD_NUM);
    text("9");
    key(SDL_SCANCODE_KP_9, false, KMOD_NUM);
    struct Case {
        SDL_Scancode sc;
        Uint16 mod;
        int code;
    };
    for (Case c : {Case{SDL_SCANCODE_F1, 0, 0x3B00}, {SDL_SCANCODE_F10, 0, 0x4400}, {SDL_SCANCODE_F11, 0, 0x8700},
                   {SDL_SCANCODE_F12, KMOD_SHIFT, 0x8800}, {SDL_SCANCODE_PAGEUP, 0, 0x4900},
                   {SDL_SCANCODE_DOWN, 0, 0x5000}, {SDL_SCANCODE_DELETE, 0, 0x5300},
                   {SDL_SCANCODE_KP_5, KMOD_NUM, 0x4C00}, {SDL_SCANCODE_KP_PERIOD, 0, 0x5300},
                   {SDL_SCANCODE_KP_0, 0, 0x5200}})
        press(c.sc, c.mod);
    EXPECT_EQ(drain(), (Keys{0x4900, 0x3B00, 0x4400, 0x8700, 0x8800, 0x4900, 0x5000, 0x5300, 0x4C00, 0x5300, 0x5200}));
}

TEST_F(WindowTest, ControlCharactersComeFromTheKeysAndAltTypesNothing)
{
    press(SDL_SCANCODE_BACKSPACE);
    press(SDL_SCANCODE_RETURN);
    press(SDL_SCANCODE_ESCAPE);
    press(SDL_SCANCODE_TAB);
    key(SDL_SCANCODE_LCTRL, true);
    press(SDL_SCANCODE_A);
    key(SDL_SCANCODE_1, true);
    text("1"); // Control with a digit types nothing
    key(SDL_SCANCODE_1, false);
    key(SDL_SCANCODE_LCTRL, false);
    key(SDL_SCANCODE_LALT, true);
    key(SDL_SCANCODE_Q, true);
    text("q"); // nor does Alt with a letter
    key(SDL_SCANCODE_Q, false);
    key(SDL_SCANCODE_LALT, false);
    // The right Alt is AltGr on many layouts: its text is typed.
    key(SDL_SCANCODE_RALT, true);
    key(SDL_SCANCODE_Q, true);
    text("@");
    key(SDL_SCANCODE_Q, false);
    key(SDL_SCANCODE_RALT, false);
    EXPECT_EQ(drain(), (Keys{8, 13, 27, 9, 1, '@'}));
}

TEST_F(WindowTest, TextInputTypesLatin1Only)
{
    key(SDL_SCANCODE_E, true);
    text("\xC3\xA9"); // é
    text("\xE2\x82\xAC"); // the euro sign has no key value
    text("Ab");
    key(SDL_SCANCODE_E, false);
    EXPECT_EQ(drain(), (Keys{0xE9, 'A', 'b'}));
    // A character carries the scan code of the key that typed it.
    key(SDL_SCANCODE_Q, true);
    text("q");
    GRAPH_pump();
    EXPECT_EQ(KEYQUEUE_take(), (16 << 16) | 'q');
}

TEST_F(WindowTest, ReleasingEitherShiftClearsBoth)
{
    key(SDL_SCANCODE_LSHIFT, true);
    key(SDL_SCANCODE_RSHIFT, true);
    key(SDL_SCANCODE_A, true);
    GRAPH_pump();
    EXPECT_EQ(GRAPH_keydown(42), 1);
    EXPECT_EQ(GRAPH_keydown(54), 1);
    EXPECT_EQ(GRAPH_keydown(30), 1);
    key(SDL_SCANCODE_RSHIFT, false);
    GRAPH_pump();
    EXPECT_EQ(GRAPH_keydown(42), 0);
    EXPECT_EQ(GRAPH_keydown(54), 0);
    EXPECT_EQ(GRAPH_keydown(30), 1);
    key(SDL_SCANCODE_A, false);
    GRAPH_pump();
    EXPECT_EQ(GRAPH_keydown(30), 0);
}

TEST_F(WindowTest, DeactivationClearsTheKeyDownTable)
{
    // A translation table may give codes above 127: the table has room.
    static unsigned char table[128];
    for (int i = 0; i < 128; i++)
        table[i] = (unsigned char)i;
    table[0x53] = 211;
    table[0x48] = 200;
    GRAPH_setscantable(table);
    key(SDL_SCANCODE_DELETE, true);
    key(SDL_SCANCODE_UP, true);
    key(SDL_SCANCODE_B, true);
    GRAPH_pump();
    EXPECT_EQ(GRAPH_keydown(211), 1);
    EXPECT_EQ(GRAPH_keydown(200), 1);
    EXPECT_EQ(GRAPH_keydown(48), 1);
    EXPECT_EQ(GRAPH_keydown(256), 0); // outside the table: not down
    EXPECT_EQ(GRAPH_keydown(-1), 0);
    windowevent(SDL_WINDOWEVENT_FOCUS_LOST);
    GRAPH_pump();
    for (int i = 0; i < GRAPH_KEYDOWNENTRIES; i++)
        ASSERT_EQ(GRAPH_keydown(i), 0) << i;
    EXPECT_EQ(GRAPH_getwindow()->active, 0);
    // The keyboard state lets go of every key as well.
    auto *state = reinterpret_cast<const KEY_polled *>(KEY_getstate(6));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->keys[0x30], 0);
    windowevent(SDL_WINDOWEVENT_FOCUS_GAINED);
    GRAPH_pump();
    EXPECT_EQ(GRAPH_getwindow()->active, 1);
}

TEST_F(WindowTest, PostedMessagesRunOnTheGameThreadAtThePump)
{
    static std::thread::id ranOn;
    static std::uintptr_t gotW;
    static std::intptr_t gotL;
    auto handler = [](GRAPH_window *, void *hwnd, unsigned, std::uintptr_t w, std::intptr_t l, std::intptr_t *) {
        EXPECT_EQ(hwnd, GRAPH_gethwnd());
        ranOn = std::this_thread::get_id();
        gotW = w;
        gotL = l;
        return 1;
    };
    GRAPH_setmsghandler(GRAPH_MSG_USER + 7, handler);
    std::thread poster([] { EXPECT_EQ(GRAPH_postmessage(GRAPH_MSG_USER + 7, -5, 1234), 1); });
    poster.join();
    EXPECT_NE(ranOn, std::this_thread::get_id());
    // Pumping on another thread does nothing.
    std::thread other([] { EXPECT_EQ(GRAPH_pump(), 0); });
    other.join();
    EXPECT_GE(GRAPH_pump(), 1);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(gotW, 1234u);
    EXPECT_EQ(gotL, -5);
    GRAPH_setmsghandler(GRAPH_MSG_USER + 7, nullptr);
}

TEST_F(WindowTest, HandlersCanReplaceTheWindowsOwn)
{
    // A replaced key handler sees the key messages as the pump builds them.
    static std::vector<std::intptr_t> seen;
    GRAPH_msghandler own = GRAPH_getmsghandler(GRAPH_MSG_KEYDOWN);
    ASSERT_NE(own, nullptr);
    GRAPH_setmsghandler(GRAPH_MSG_KEYDOWN, [](GRAPH_window *, void *, unsigned, std::uintptr_t w, std::intptr_t l,
                                             std::intptr_t *) {
        seen.push_back((std::intptr_t)w);
        seen.push_back(l);
        return 1;
    });
    key(SDL_SCANCODE_UP, true);
    GRAPH_pump();
    GRAPH_setmsghandler(GRAPH_MSG_KEYDOWN, own);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], GRAPH_VK_UP);
    EXPECT_EQ(seen[1], 1 | (0x48 << 16) | (1 << 24)); // repeat 1, scan code 0x48, extended
    EXPECT_EQ(KEYQUEUE_count(), 0); // the window's own handler did not run
}

TEST_F(WindowTest, ScreenSaverIsOffWhileTheWindowExists)
{
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
}

class FullScreenTest : public WindowTest {
protected:
    int fullscreen() override { return 1; }
};

TEST_F(FullScreenTest, SystemCombinationsAreSwallowedWhileTheFilterIsOn)
{
    EXPECT_EQ(GRAPH_getwindow()->fullscreen, 1);
    GRAPH_setkeyfilter(1, nullptr);
    key(SDL_SCANCODE_LALT, true);
    key(SDL_SCANCODE_TAB, true);
    GRAPH_pump();
    EXPECT_EQ(GRAPH_keydown(15), 0);
    key(SDL_SCANCODE_TAB, false);
    key(SDL_SCANCODE_LALT, false);
    press(SDL_SCANCODE_LGUI);
    key(SDL_SCANCODE_LCTRL, true);
    press(SDL_SCANCODE_ESCAPE);
    key(SDL_SCANCODE_LCTRL, false);
    EXPECT_EQ(drain(), Keys{}); // Ctrl+Escape typed no Escape

    // A callback decides; it sees (modifier scan code, key code).
    static std::vector<std::pair<int, int>> asked;
    GRAPH_setkeyfilter(1, [](int modifier, int k) {
        asked.push_back({modifier, k});
        return 0;
    });
    key(SDL_SCANCODE_LALT, true);
    key(SDL_SCANCODE_TAB, true);
    GRAPH_pump();
    EXPECT_EQ(GRAPH_keydown(15), 1);
    key(SDL_SCANCODE_TAB, false);
    key(SDL_SCANCODE_LALT, false);
    press(SDL_SCANCODE_PRINTSCREEN);
    GRAPH_pump();
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{56, 15}, {0, 44}}));

    // Without the filter everything reaches the program.
    GRAPH_clearkeyfilter();
    key(SDL_SCANCODE_LCTRL, true);
    press(SDL_SCANCODE_ESCAPE);
    key(SDL_SCANCODE_LCTRL, false);
    EXPECT_EQ(drain(), Keys{27});
}

TEST_F(WindowTest, WindowFilterSwallowsOnlyWhileActive)
{
    GRAPH_setkeyfilter(0, nullptr);
    windowevent(SDL_WINDOWEVENT_FOCUS_GAINED);
    GRAPH_pump();
    // The Alt switch is off: Alt+Tab goes through; Ctrl+Escape does not.
    key(SDL_SCANCODE_LALT, true);
    key(SDL_SCANCODE_TAB, true);
    GRAPH_pump();
    EXPECT_EQ(GRAPH_keydown(15), 1);
    key(SDL_SCANCODE_TAB, false);
    key(SDL_SCANCODE_LALT, false);
    key(SDL_SCANCODE_LCTRL, true);
    press(SDL_SCANCODE_ESCAPE);
    key(SDL_SCANCODE_LCTRL, false);
    EXPECT_EQ(drain(), Keys{});
    windowevent(SDL_WINDOWEVENT_FOCUS_LOST);
    GRAPH_pump();
    key(SDL_SCANCODE_LCTRL, true);
    press(SDL_SCANCODE_ESCAPE);
    key(SDL_SCANCODE_LCTRL, false);
    EXPECT_EQ(drain(), Keys{27});
}

TEST_F(WindowTest, ReplacingTheWindowKeepsOneWindow)
{
    void *first = GRAPH_gethwnd();
    // Another full-screen setting only re-centres the window there is.
    EXPECT_EQ(GRAPH_init(800, 600, 1), first);
    EXPECT_EQ(GRAPH_getwindow()->fullscreen, 0);
    // The same setting makes a new window in place of the old.
    void *second = GRAPH_init(320, 240, 0);
    ASSERT_NE(second, nullptr);
    int w = 0, h = 0;
    SDL_GetWindowSize(static_cast<SDL_Window *>(second), &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    EXPECT_EQ(GRAPH_getwindow()->width, 320);
    GRAPH_close();
    EXPECT_EQ(GRAPH_gethwnd(), nullptr);
    EXPECT_EQ(GRAPH_postmessage(GRAPH_MSG_USER, 0, 0), 0);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    ASSERT_NE(GRAPH_init(640, 480, 0), nullptr);
}

TEST(Scancode, SdlKeysGiveTheirPcScanCodes)
{
    struct Case {
        SDL_Scancode sc;
        int code, extended;
    };
    for (Case c : {Case{SDL_SCANCODE_ESCAPE, 1, 0}, {SDL_SCANCODE_Q, 16, 0}, {SDL_SCANCODE_A, 30, 0},
                   {SDL_SCANCODE_LSHIFT, 42, 0}, {SDL_SCANCODE_RSHIFT, 54, 0}, {SDL_SCANCODE_CAPSLOCK, 58, 0},
                   {SDL_SCANCODE_F1, 59, 0}, {SDL_SCANCODE_F11, 87, 0}, {SDL_SCANCODE_KP_9, 73, 0},
                   {SDL_SCANCODE_PAGEUP, 73, 1}, {SDL_SCANCODE_RCTRL, 29, 1}, {SDL_SCANCODE_RALT, 56, 1},
                   {SDL_SCANCODE_KP_ENTER, 28, 1}, {SDL_SCANCODE_DELETE, 83, 1}, {SDL_SCANCODE_UNKNOWN, 0, 0},
                   {SDL_SCANCODE_F20, 0, 0}}) {
        int ext = -1;
        EXPECT_EQ(SCANCODE_fromsdl(c.sc, &ext), c.code) << c.sc;
        EXPECT_EQ(ext, c.extended) << c.sc;
        if (c.code) {
            EXPECT_EQ(SCANCODE_tosdl(c.code, c.extended), (int)c.sc) << c.sc;
        }
    }
    EXPECT_EQ(SCANCODE_stateindex(SDL_SCANCODE_RCTRL), 0x9D);
    EXPECT_EQ(SCANCODE_fromsdl(-3, nullptr), 0);
    EXPECT_EQ(SCANCODE_fromsdl(100000, nullptr), 0);
}

TEST(Graph, ClosingTheWindowEndsTheProgramTenTicksLater)
{
    // In a child process: the close box, then the polled services tick by
    // tick; the program ends through its exit handlers.
    for (Uint32 type : {(Uint32)SDL_WINDOWEVENT, (Uint32)SDL_QUIT}) {
        ChildResult r = RunChild([type] {
            TIMER_testMode(1);
            if (!GRAPH_init(320, 200, 0))
                _exit(3);
            POLL_run(0);
            SYS_atexit([] { std::fprintf(stderr, "exit at tick %u\n", TIMER_ticks()); });
            TIMER_testAdvance(5);
            SDL_Event e;
            std::memset(&e, 0, sizeof e);
            e.type = type;
            e.window.windowID = SDL_GetWindowID(static_cast<SDL_Window *>(GRAPH_gethwnd()));
            e.window.event = SDL_WINDOWEVENT_CLOSE;
            SDL_PushEvent(&e);
            for (int i = 0; i < 100; i++) {
                POLL_run(0);
                if (i == 0 && !GRAPH_exitrequested())
                    _exit(4);
                TIMER_testAdvance(1);
            }
            _exit(5);
        });
        EXPECT_EQ(r.exitcode, 0) << r.err;
        EXPECT_NE(r.err.find("exit at tick 15\n"), std::string::npos) << r.err;
    }
}
