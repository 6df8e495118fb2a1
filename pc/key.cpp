// The keyboard: translation tables, key reading and the keyboard state.
#include "pc/key.h"

#include "cmn/abort.h"
#include "pc/graph.h"
#include "pc/lock.h"
#include "pc/sys.h"
#include "pc/timer.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

enum { NORMAL, SHIFT, CAPS, CONTROL, ALT, TABLES };

// One byte per scan code 0..90 for the US layout of the PC keyboard: below
// 0x80 the key value itself; 0x80..0x8F the value byte x 256; 0x90..0xFF the
// value (byte - 0x80) x 256; 0 no key.
const unsigned char tables[TABLES][KEY_TABLEKEYS] = {
    {// normal
       0,  27,  49,  50,  51,  52,  53,  54,  55,  56,  57,  48,  45,  61,   8,   9,
     113, 119, 101, 114, 116, 121, 117, 105, 111, 112,  91,  93,  13,   0,  97, 115,
     100, 102, 103, 104, 106, 107, 108,  59,  39,  96,   0,  92, 122, 120,  99, 118,
      98, 110, 109,  44,  46,  47,   0,  42,   0,  32,   0, 187, 188, 189, 190, 191,
     192, 193, 194, 195, 196,   0,   0, 199, 200, 201,  45, 203, 204, 205,  43, 207,
     208, 209, 210, 211,   0,   0,   0, 135, 136,   0,   0,
    },
    {// shift
       0,  27,  33,  64,  35,  36,  37,  94,  38,  42,  40,  41,  95,  43,   8, 143,
      81,  87,  69,  82,  84,  89,  85,  73,  79,  80, 123, 125,  13,   0,  65,  83,
      68,  70,  71,  72,  74,  75,  76,  58,  34, 126,   0, 124,  90,  88,  67,  86,
      66,  78,  77,  60,  62,  63,   0,   0,   0,  32,   0, 212, 213, 214, 215, 216,
     217, 218, 219, 220, 221,   0,   0, 199, 200, 201,  45, 203, 204, 205,  43, 207,
     208, 209, 210, 211,   0,   0,   0, 137, 138,   0,   0,
    },
    {// caps
       0,  27,  49,  50,  51,  52,  53,  54,  55,  56,  57,  48,  45,  61,   8, 143,
      81,  87,  69,  82,  84,  89,  85,  73,  79,  80,  91,  93,  13,   0,  65,  83,
      68,  70,  71,  72,  74,  75,  76,  59,  39,  96,   0,  92,  90,  88,  67,  86,
      66,  78,  77,  44,  46,  47,   0,   0,   0,  32,   0, 212, 213, 214, 215, 216,
     217, 218, 219, 220, 221,   0,   0, 199, 200, 201,  45, 203, 204, 205,  43, 207,
     208, 209, 210, 211,   0,   0,   0, 137, 138,   0,   0,
    },
    {// control
       0,  27,  33,   0,  35,  36,  37,  30,  38,  42,  40,  41,  31, 179, 127,   9,
      17,  23,   5,  18,  20,  25,  21,   9,  15,  16,  27,  29,  13,   0,   1,  19,
       4,   6,   7,   8,  10,  11,  12,  59,  44,  96,   0,  28,  26,  24,   3,  22,
       2,  14, 178,  60,  62,  63,   0,   0,   0,  32,   0, 222, 223, 224, 225, 226,
     227, 228, 229, 230, 231,   0,   0, 199, 200, 201,  45, 203, 204, 205,  43, 207,
     208, 209, 210, 211,   0,   0,   0, 139, 140,   0,   0,
    },
    {// alt
       0,  27,  33,  64,  35,  36,  37,  94,  38,  42,  40,  41,  95,  43,   8, 143,
     144, 145, 146, 147, 148, 149, 150, 151, 152, 153, 123, 125,  13,   0, 158, 159,
     160, 161, 162, 163, 164, 165, 166,  58,  34, 126,   0, 124, 172, 173, 174, 175,
     176, 177, 178,  60,  62,  63,   0,   0,   0,  32,   0, 248, 249, 250, 251, 252,
     253, 254, 255, 128, 129,   0,   0, 199, 200, 201,  45, 203, 204, 205,  43, 207,
     208, 209, 210, 211,   0,   0,   0, 141, 142,   0,   0,
    },
};

int decode(unsigned char b)
{
    if (b < 0x80)
        return b;
    if (b < 0x90)
        return b * 256;
    return (b - 0x80) * 256;
}

std::mutex stateMutex;
KEY_polled state = {3, {}};
// Keys pressed since the state was last read, and those of them already let
// go: a press and release that both fall between two reads (a long frame, a
// page being loaded) still show the key down once, to the next read. The
// modifiers are always as held at the moment: a short Shift kept down until
// the next read would change the letter typed after it.
bool unread[256];
bool lateRelease[256];

bool isModifier(int index)
{
    switch (index) {
    case 0x1D: case 0x9D: // Control
    case 0x2A: case 0x36: // Shift
    case 0x38: case 0xB8: // Alt
    case 0x3A:            // Caps Lock
    case 0xDB: case 0xDC: // the system keys
        return true;
    default:
        return false;
    }
}
std::atomic<int> device;
std::atomic<int> caps;
std::atomic<KEY_readhook> readHook;
bool started;

KEY_deviceinfo about = {3, 1, 0, 0, 0, "Keyboard", "Keyboard"};

int readqueue() { return KEYQUEUE_take() & 0xFFFF; }

bool down(const KEY_polled &s, int a, int b) { return (s.keys[a] | s.keys[b]) & 0x80; }

// The terminal, before any window exists: keys typed on standard input,
// read a byte at a time with the terminal's line editing switched off.
struct Console {
    bool tried = false, raw = false;
    termios saved{};
    int pending = -1;
} console;

void restoreconsole()
{
    if (console.raw)
        tcsetattr(STDIN_FILENO, TCSANOW, &console.saved);
    console.raw = false;
}

int consolekey(bool take)
{
    if (console.pending < 0) {
        if (!console.tried) {
            console.tried = true;
            if (isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp() &&
                tcgetattr(STDIN_FILENO, &console.saved) == 0) {
                termios t = console.saved;
                t.c_lflag &= ~(tcflag_t)(ICANON | ECHO);
                t.c_cc[VMIN] = 0;
                t.c_cc[VTIME] = 0;
                if (tcsetattr(STDIN_FILENO, TCSANOW, &t) == 0) {
                    console.raw = true;
                    SYS_atexit(restoreconsole);
                }
            }
        }
        if (!console.raw)
            return 0;
        pollfd p = {STDIN_FILENO, POLLIN, 0};
        unsigned char c;
        if (poll(&p, 1, 0) <= 0 || read(STDIN_FILENO, &c, 1) != 1)
            return 0;
        console.pending = c == '\n' ? 13 : c;
    }
    int key = console.pending;
    if (take)
        console.pending = -1;
    return key;
}

} // namespace

void KEY_init()
{
    if (!started) {
        started = true;
        GRAPH_createlock();
        KEY_setstate(0, 32);
        SYS_atexit(KEY_release);
    }
    // The state is kept from the window's events: there is none to keep
    // without a window.
    KEY_deviceclear();
    device.store(GRAPH_gethwnd() ? 1 : 0);
}

void KEY_release()
{
    device.store(0);
    KEY_deviceclear();
}

int KEY_hasdevice() { return device.load(); }

int KEY_setstate(int which, std::intptr_t value)
{
    switch (which) {
    case 0:
        GRAPH_setkeyqueuelength((int)value);
        return 1;
    case 10:
        readHook.store(reinterpret_cast<KEY_readhook>(value));
        return 1;
    default:
        ABORT_callback("[KEY] - Invalid setstate\n");
        return 0;
    }
}

std::intptr_t KEY_getstate(int which)
{
    switch (which) {
    case 2:
        return device.load() ? reinterpret_cast<std::intptr_t>(&about) : 0;
    case 6: {
        if (!device.load())
            return 0;
        thread_local KEY_polled copy;
        std::lock_guard<std::mutex> guard(stateMutex);
        copy = state;
        for (int i = 0; i < 256; i++) {
            if (lateRelease[i])
                state.keys[i] = 0;
            unread[i] = lateRelease[i] = false;
        }
        return reinterpret_cast<std::intptr_t>(&copy);
    }
    default:
        ABORT_callback("[KEY] - Invalid getstate (%d)\n", which);
        return 0;
    }
}

int KEY_poll()
{
    if (GRAPH_gethwnd()) {
        KEY_readhook hook = readHook.load();
        return hook ? hook() : readqueue();
    }
    return consolekey(true);
}

int KEY_peek()
{
    if (GRAPH_gethwnd())
        return KEYQUEUE_peek() & 0xFFFF;
    return consolekey(false);
}

int KEY_wait(int ticks)
{
    unsigned start = TIMER_ticks();
    int counted = 0; // ticks slept while no timer runs
    for (;;) {
        GRAPH_pump();
        int key = KEY_poll();
        if (key)
            return key;
        bool timed = TIMER_frequency() != 0 || TIMER_testing();
        int waited = timed ? (int)(TIMER_ticks() - start) : counted;
        if (ticks > 0 && waited >= ticks)
            return 0;
        // One tick, running the polled services (which pump the window).
        TIMER_wait(1);
        counted++;
    }
}

int KEY_translate(int scancode, int)
{
    if (scancode == 58) {
        caps.fetch_xor(1);
        return 0;
    }
    if (scancode < 0 || scancode >= KEY_TABLEKEYS)
        return 0;
    KEY_polled s;
    {
        std::lock_guard<std::mutex> guard(stateMutex);
        s = state;
    }
    int table = NORMAL;
    if (down(s, 0x38, 0xB8))
        table = ALT;
    else if (down(s, 0x1D, 0x9D))
        table = CONTROL;
    else if (down(s, 0x2A, 0x36))
        table = SHIFT;
    else if (caps.load())
        table = CAPS;
    return decode(tables[table][scancode]);
}

int KEY_scancode(int value)
{
    if (value <= 0 || value > 0xFFFF)
        return 0;
    unsigned char byte;
    if (value < 0x100)
        byte = (unsigned char)value;
    else if (value & 0xFF)
        return 0;
    else
        byte = (unsigned char)((value >> 8) | 0x80);
    for (const auto &table : tables)
        for (int i = 0; i < KEY_TABLEKEYS; i++)
            if (table[i] == byte)
                return i;
    return 0;
}

int KEY_caps() { return caps.load(); }
void KEY_setcaps(int on) { caps.store(on ? 1 : 0); }

int KEY_detectjapanese() { return 0; }

void KEY_devicekey(int index, int isdown)
{
    if (index <= 0 || index > 255 || !device.load())
        return;
    std::lock_guard<std::mutex> guard(stateMutex);
    if (isModifier(index)) {
        state.keys[index] = isdown ? 0x80 : 0;
    } else if (isdown) {
        if (!state.keys[index])
            unread[index] = true;
        lateRelease[index] = false;
        state.keys[index] = 0x80;
    } else if (unread[index]) {
        lateRelease[index] = true;
    } else {
        state.keys[index] = 0;
    }
}

void KEY_deviceclear()
{
    std::lock_guard<std::mutex> guard(stateMutex);
    std::memset(state.keys, 0, sizeof state.keys);
    std::memset(unread, 0, sizeof unread);
    std::memset(lateRelease, 0, sizeof lateRelease);
}
