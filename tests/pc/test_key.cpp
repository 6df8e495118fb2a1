// The keyboard: translation tables, key reading and the keyboard state.
#include "window.h"

#include "pc/timer.h"

#include <thread>

using Keys = std::vector<int>;

TEST_F(WindowTest, TranslationFollowsTheModifiersHeld)
{
    struct Case {
        SDL_Scancode modifier; // SDL_SCANCODE_UNKNOWN: none
        int scancode;
        int value;
    };
    for (Case c : {Case{SDL_SCANCODE_UNKNOWN, 2, '1'}, {SDL_SCANCODE_LSHIFT, 2, '!'}, {SDL_SCANCODE_RSHIFT, 2, '!'},
                   {SDL_SCANCODE_LALT, 16, 0x1000}, {SDL_SCANCODE_RALT, 16, 0x1000},
                   {SDL_SCANCODE_LCTRL, 30, 1}, {SDL_SCANCODE_RCTRL, 30, 1}, {SDL_SCANCODE_UNKNOWN, 16, 'q'},
                   // F11 in the four tables.
                   {SDL_SCANCODE_UNKNOWN, 87, 0x8700}, {SDL_SCANCODE_LSHIFT, 87, 0x8900},
                   {SDL_SCANCODE_LCTRL, 87, 0x8B00}, {SDL_SCANCODE_LALT, 87, 0x8D00},
                   // F1 and the keypad.
                   {SDL_SCANCODE_UNKNOWN, 59, 0x3B00}, {SDL_SCANCODE_LSHIFT, 59, 0x5400},
                   {SDL_SCANCODE_LCTRL, 59, 0x5E00}, {SDL_SCANCODE_LALT, 59, 0x7800},
                   {SDL_SCANCODE_LALT, 71, 0x4700}, {SDL_SCANCODE_UNKNOWN, 83, 0x5300},
                   // No key, or beyond the tables.
                   {SDL_SCANCODE_UNKNOWN, 0, 0}, {SDL_SCANCODE_UNKNOWN, 29, 0}, {SDL_SCANCODE_UNKNOWN, 91, 0},
                   {SDL_SCANCODE_UNKNOWN, 200, 0}, {SDL_SCANCODE_UNKNOWN, -1, 0}}) {
        if (c.modifier != SDL_SCANCODE_UNKNOWN)
            key(c.modifier, true);
        GRAPH_pump();
        EXPECT_EQ(KEY_translate(c.scancode, 0), c.value) << c.modifier << " " << c.scancode;
        if (c.modifier != SDL_SCANCODE_UNKNOWN)
            key(c.modifier, false);
        GRAPH_pump();
    }
    // Alt wins over Control, Control over Shift.
    key(SDL_SCANCODE_LSHIFT, true);
    key(SDL_SCANCODE_LCTRL, true);
    GRAPH_pump();
    EXPECT_EQ(KEY_translate(30, 0), 1);
    key(SDL_SCANCODE_LALT, true);
    GRAPH_pump();
    EXPECT_EQ(KEY_translate(30, 0), 0x1E00);
}

TEST_F(WindowTest, CapsLockTogglesLettersOnly)
{
    EXPECT_EQ(KEY_translate(58, 0), 0); // no key value
    EXPECT_EQ(KEY_caps(), 1);
    EXPECT_EQ(KEY_translate(16, 0), 'Q');
    EXPECT_EQ(KEY_translate(2, 0), '1');
    EXPECT_EQ(KEY_translate(26, 0), '[');
    key(SDL_SCANCODE_LSHIFT, true); // Shift does not undo it: the shift table
    GRAPH_pump();
    EXPECT_EQ(KEY_translate(16, 0), 'Q');
    EXPECT_EQ(KEY_translate(2, 0), '!');
    key(SDL_SCANCODE_LSHIFT, false);
    GRAPH_pump();
    EXPECT_EQ(KEY_translate(58, 0), 0);
    EXPECT_EQ(KEY_caps(), 0);
    EXPECT_EQ(KEY_translate(16, 0), 'q');

    // Through the queue: an entry without a key value is translated when it
    // is read; Caps Lock gives none and is dropped.
    KEYQUEUE_add(0, 58, 0);
    KEYQUEUE_add(0, 16, 0);
    EXPECT_EQ(KEY_peek(), 'Q');
    EXPECT_EQ(KEY_poll(), 'Q');
    EXPECT_EQ(KEY_poll(), 0);
    EXPECT_EQ(KEY_caps(), 1); // toggled once, although peeked and taken
}

TEST(Key, ScanCodeOfAKeyValue)
{
    struct Case {
        int value, scancode;
    };
    for (Case c : {Case{0x3B00, 59}, {'Q', 16}, {'q', 16}, {'!', 2}, {'1', 2}, {0x1000, 16}, {1, 30}, {0x8700, 87},
                   {0x8D00, 87}, {0x4800, 72}, {27, 1}, {' ', 57}, {0, 0}, {-1, 0}, {0x3B01, 0}, {0x10000, 0}}) {
        EXPECT_EQ(KEY_scancode(c.value), c.scancode) << std::hex << c.value;
    }
}

TEST_F(WindowTest, KeyboardStateIsASnapshotForEveryThread)
{
    key(SDL_SCANCODE_RCTRL, true);
    key(SDL_SCANCODE_Z, true);
    GRAPH_pump();
    auto *mine = reinterpret_cast<const KEY_polled *>(KEY_getstate(6));
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->type, 3);
    EXPECT_EQ(mine->keys[0x9D], 0x80);
    EXPECT_EQ(mine->keys[0x2C], 0x80);
    EXPECT_EQ(mine->keys[0x1D], 0);
    // A reader on another thread gets a copy of its own that the pump does
    // not change under it.
    const KEY_polled *theirs = nullptr;
    KEY_polled seen{};
    std::thread reader([&] {
        theirs = reinterpret_cast<const KEY_polled *>(KEY_getstate(6));
        seen = *theirs;
    });
    reader.join();
    EXPECT_NE(theirs, mine);
    EXPECT_EQ(seen.keys[0x9D], 0x80);
    key(SDL_SCANCODE_Z, false);
    GRAPH_pump();
    EXPECT_EQ(mine->keys[0x2C], 0x80); // the copy stays until asked again
    mine = reinterpret_cast<const KEY_polled *>(KEY_getstate(6));
    EXPECT_EQ(mine->keys[0x2C], 0);

    auto *about = reinterpret_cast<const KEY_deviceinfo *>(KEY_getstate(2));
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->type, 3);
    KEY_release();
    EXPECT_EQ(KEY_getstate(6), 0);
    EXPECT_EQ(KEY_getstate(2), 0);
    KEY_init();
    EXPECT_NE(KEY_getstate(6), 0);
}

TEST_F(WindowTest, ReadHookAndWait)
{
    static int calls;
    KEY_setstate(10, reinterpret_cast<std::intptr_t>(+[]() { return ++calls == 1 ? 0x4242 : 0; }));
    EXPECT_EQ(KEY_poll(), 0x4242);
    EXPECT_EQ(KEY_poll(), 0);
    KEY_setstate(10, 0);
    // A key that is waiting is returned at once, without the timer.
    key(SDL_SCANCODE_F2, true);
    EXPECT_EQ(KEY_wait(0), 0x3C00);
    EXPECT_EQ(KEY_setstate(0, 5), 1);
    EXPECT_EQ(GRAPH_keyqueuelength(), 5);
}

TEST(Key, WithoutAWindowTheTerminalIsRead)
{
    // Standard input is no terminal under the test runner: no key, no wait.
    ASSERT_EQ(GRAPH_gethwnd(), nullptr);
    EXPECT_EQ(KEY_poll(), 0);
    EXPECT_EQ(KEY_peek(), 0);
}

TEST(KeyDeathTest, InvalidStatesGoToTheAbortPath)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(KEY_setstate(3, 0), testing::ExitedWithCode(70), "\\[KEY\\] - Invalid setstate");
    EXPECT_EXIT(KEY_getstate(4), testing::ExitedWithCode(70), "\\[KEY\\] - Invalid getstate \\(4\\)");
    EXPECT_EXIT(MOUSE_setstate(1, 0), testing::ExitedWithCode(70), "\\[MOUSE\\] - Invalid setstate");
    EXPECT_EXIT(MOUSE_getstate(1), testing::ExitedWithCode(70), "\\[MOUSE\\] - Invalid getstate");
}

TEST_F(WindowTest, WaitEndsAfterItsTicksWithoutAKey)
{
    TIMER_testMode(1);
    unsigned start = TIMER_ticks();
    EXPECT_EQ(KEY_wait(7), 0);
    EXPECT_EQ(TIMER_ticks() - start, 7u);
    // A key pushed meanwhile is found by the pump that the wait runs.
    key(SDL_SCANCODE_HOME, true);
    EXPECT_EQ(KEY_wait(7), 0x4700);
    TIMER_testMode(0);
}

TEST_F(WindowTest, AShortPressBetweenTwoReadsIsSeenOnce)
{
    auto read = [] { return *reinterpret_cast<const KEY_polled *>(KEY_getstate(6)); };
    read();
    // Down and up within one pump (a page being loaded): the next read sees
    // the key down, the one after it up.
    key(SDL_SCANCODE_DOWN, true);
    key(SDL_SCANCODE_DOWN, false);
    GRAPH_pump();
    EXPECT_EQ(read().keys[0xD0], 0x80);
    EXPECT_EQ(read().keys[0xD0], 0);
    // A key already seen down goes up at once.
    key(SDL_SCANCODE_DOWN, true);
    GRAPH_pump();
    EXPECT_EQ(read().keys[0xD0], 0x80);
    key(SDL_SCANCODE_DOWN, false);
    GRAPH_pump();
    EXPECT_EQ(read().keys[0xD0], 0);
    // A modifier is always as held now: a short Shift does not outlast its
    // release.
    key(SDL_SCANCODE_LSHIFT, true);
    key(SDL_SCANCODE_LSHIFT, false);
    GRAPH_pump();
    EXPECT_EQ(read().keys[0x2A], 0);
}
