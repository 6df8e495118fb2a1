// SDL scancodes to PC scan codes (set 1).
#include "pc/scancode.h"

#include <SDL.h>

namespace {

// Pairs one SDL scancode with its set-1 code. The codes stay below 0x80, because the state index
// keeps the extended flag in bit 7.
struct Entry {
    unsigned short sdl;
    unsigned char code;
    unsigned char extended;
};

// Every key of the PC keyboard (and the common Japanese and media keys);
// anything else has no scan code.
const Entry entries[] = {
    {SDL_SCANCODE_ESCAPE, 0x01, 0},
    {SDL_SCANCODE_1, 0x02, 0},
    {SDL_SCANCODE_2, 0x03, 0},
    {SDL_SCANCODE_3, 0x04, 0},
    {SDL_SCANCODE_4, 0x05, 0},
    {SDL_SCANCODE_5, 0x06, 0},
    {SDL_SCANCODE_6, 0x07, 0},
    {SDL_SCANCODE_7, 0x08, 0},
    {SDL_SCANCODE_8, 0x09, 0},
    {SDL_SCANCODE_9, 0x0A, 0},
    {SDL_SCANCODE_0, 0x0B, 0},
    {SDL_SCANCODE_MINUS, 0x0C, 0},
    {SDL_SCANCODE_EQUALS, 0x0D, 0},
    {SDL_SCANCODE_BACKSPACE, 0x0E, 0},
    {SDL_SCANCODE_TAB, 0x0F, 0},
    {SDL_SCANCODE_Q, 0x10, 0},
    {SDL_SCANCODE_W, 0x11, 0},
    {SDL_SCANCODE_E, 0x12, 0},
    {SDL_SCANCODE_R, 0x13, 0},
    {SDL_SCANCODE_T, 0x14, 0},
    {SDL_SCANCODE_Y, 0x15, 0},
    {SDL_SCANCODE_U, 0x16, 0},
    {SDL_SCANCODE_I, 0x17, 0},
    {SDL_SCANCODE_O, 0x18, 0},
    {SDL_SCANCODE_P, 0x19, 0},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A, 0},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B, 0},
    {SDL_SCANCODE_RETURN, 0x1C, 0},
    {SDL_SCANCODE_LCTRL, 0x1D, 0},
    {SDL_SCANCODE_A, 0x1E, 0},
    {SDL_SCANCODE_S, 0x1F, 0},
    {SDL_SCANCODE_D, 0x20, 0},
    {SDL_SCANCODE_F, 0x21, 0},
    {SDL_SCANCODE_G, 0x22, 0},
    {SDL_SCANCODE_H, 0x23, 0},
    {SDL_SCANCODE_J, 0x24, 0},
    {SDL_SCANCODE_K, 0x25, 0},
    {SDL_SCANCODE_L, 0x26, 0},
    {SDL_SCANCODE_SEMICOLON, 0x27, 0},
    {SDL_SCANCODE_APOSTROPHE, 0x28, 0},
    {SDL_SCANCODE_GRAVE, 0x29, 0},
    {SDL_SCANCODE_LSHIFT, 0x2A, 0},
    {SDL_SCANCODE_BACKSLASH, 0x2B, 0},
    {SDL_SCANCODE_NONUSHASH, 0x2B, 0},
    {SDL_SCANCODE_Z, 0x2C, 0},
    {SDL_SCANCODE_X, 0x2D, 0},
    {SDL_SCANCODE_C, 0x2E, 0},
    {SDL_SCANCODE_V, 0x2F, 0},
    {SDL_SCANCODE_B, 0x30, 0},
    {SDL_SCANCODE_N, 0x31, 0},
    {SDL_SCANCODE_M, 0x32, 0},
    {SDL_SCANCODE_COMMA, 0x33, 0},
    {SDL_SCANCODE_PERIOD, 0x34, 0},
    {SDL_SCANCODE_SLASH, 0x35, 0},
    {SDL_SCANCODE_RSHIFT, 0x36, 0},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37, 0},
    {SDL_SCANCODE_LALT, 0x38, 0},
    {SDL_SCANCODE_SPACE, 0x39, 0},
    {SDL_SCANCODE_CAPSLOCK, 0x3A, 0},
    {SDL_SCANCODE_F1, 0x3B, 0},
    {SDL_SCANCODE_F2, 0x3C, 0},
    {SDL_SCANCODE_F3, 0x3D, 0},
    {SDL_SCANCODE_F4, 0x3E, 0},
    {SDL_SCANCODE_F5, 0x3F, 0},
    {SDL_SCANCODE_F6, 0x40, 0},
    {SDL_SCANCODE_F7, 0x41, 0},
    {SDL_SCANCODE_F8, 0x42, 0},
    {SDL_SCANCODE_F9, 0x43, 0},
    {SDL_SCANCODE_F10, 0x44, 0},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45, 0},
    {SDL_SCANCODE_SCROLLLOCK, 0x46, 0},
    {SDL_SCANCODE_KP_7, 0x47, 0},
    {SDL_SCANCODE_KP_8, 0x48, 0},
    {SDL_SCANCODE_KP_9, 0x49, 0},
    {SDL_SCANCODE_KP_MINUS, 0x4A, 0},
    {SDL_SCANCODE_KP_4, 0x4B, 0},
    {SDL_SCANCODE_KP_5, 0x4C, 0},
    {SDL_SCANCODE_KP_6, 0x4D, 0},
    {SDL_SCANCODE_KP_PLUS, 0x4E, 0},
    {SDL_SCANCODE_KP_1, 0x4F, 0},
    {SDL_SCANCODE_KP_2, 0x50, 0},
    {SDL_SCANCODE_KP_3, 0x51, 0},
    {SDL_SCANCODE_KP_0, 0x52, 0},
    {SDL_SCANCODE_KP_PERIOD, 0x53, 0},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56, 0},
    {SDL_SCANCODE_F11, 0x57, 0},
    {SDL_SCANCODE_F12, 0x58, 0},
    {SDL_SCANCODE_KP_EQUALS, 0x59, 0},
    {SDL_SCANCODE_F13, 0x64, 0},
    {SDL_SCANCODE_F14, 0x65, 0},
    {SDL_SCANCODE_F15, 0x66, 0},
    {SDL_SCANCODE_LANG2, 0x70, 0},         // kana
    {SDL_SCANCODE_INTERNATIONAL2, 0x70, 0}, // katakana/hiragana
    {SDL_SCANCODE_INTERNATIONAL1, 0x73, 0}, // ro
    {SDL_SCANCODE_INTERNATIONAL4, 0x79, 0}, // convert
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B, 0}, // no convert
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D, 0}, // yen
    {SDL_SCANCODE_KP_COMMA, 0x7E, 0},
    {SDL_SCANCODE_AUDIOPREV, 0x10, 1},
    {SDL_SCANCODE_AUDIONEXT, 0x19, 1},
    {SDL_SCANCODE_KP_ENTER, 0x1C, 1},
    {SDL_SCANCODE_RCTRL, 0x1D, 1},
    {SDL_SCANCODE_MUTE, 0x20, 1},
    {SDL_SCANCODE_AUDIOMUTE, 0x20, 1},
    {SDL_SCANCODE_AUDIOPLAY, 0x22, 1},
    {SDL_SCANCODE_AUDIOSTOP, 0x24, 1},
    {SDL_SCANCODE_VOLUMEDOWN, 0x2E, 1},
    {SDL_SCANCODE_VOLUMEUP, 0x30, 1},
    {SDL_SCANCODE_KP_DIVIDE, 0x35, 1},
    {SDL_SCANCODE_PRINTSCREEN, 0x37, 1},
    {SDL_SCANCODE_RALT, 0x38, 1},
    {SDL_SCANCODE_PAUSE, 0x45, 1},
    {SDL_SCANCODE_HOME, 0x47, 1},
    {SDL_SCANCODE_UP, 0x48, 1},
    {SDL_SCANCODE_PAGEUP, 0x49, 1},
    {SDL_SCANCODE_LEFT, 0x4B, 1},
    {SDL_SCANCODE_RIGHT, 0x4D, 1},
    {SDL_SCANCODE_END, 0x4F, 1},
    {SDL_SCANCODE_DOWN, 0x50, 1},
    {SDL_SCANCODE_PAGEDOWN, 0x51, 1},
    {SDL_SCANCODE_INSERT, 0x52, 1},
    {SDL_SCANCODE_DELETE, 0x53, 1},
    {SDL_SCANCODE_LGUI, 0x5B, 1},
    {SDL_SCANCODE_RGUI, 0x5C, 1},
    {SDL_SCANCODE_APPLICATION, 0x5D, 1},
    {SDL_SCANCODE_POWER, 0x5E, 1},
    {SDL_SCANCODE_SLEEP, 0x5F, 1},
};

// Lookup arrays for both directions, filled from entries. Zero means no key in each of them; this
// works because no entry has code 0 and SDL's scancode 0 is its unknown key.
struct Table {
    unsigned char code[SDL_NUM_SCANCODES];
    unsigned char extended[SDL_NUM_SCANCODES];
    unsigned short back[256]; // state index → SDL scancode
    // The empty initialisers zero the arrays, so a key that entries does not name reads as having
    // no code.
    Table() : code(), extended(), back()
    {
        for (const Entry &e : entries) {
            code[e.sdl] = e.code;
            extended[e.sdl] = e.extended;
            // The flag keeps apart keys that share a code: the left Control key has index 0x1D and
            // the right one 0x1D | 0x80 = 0x9D. With codes below 0x80 the index stays under 256.
            int index = e.code | (e.extended ? 0x80 : 0);
            // The first entry for an index wins, so the order of entries matters where two keys
            // share a code. 0x2B goes back to SDL_SCANCODE_BACKSLASH and not to
            // SDL_SCANCODE_NONUSHASH, which is listed after it.
            if (!back[index])
                back[index] = e.sdl;
        }
    }
};

// The table is built on the first call. C++ runs the initialiser of a local static once even when
// several threads arrive together, and the table is const afterwards, so lookups need no lock.
const Table &table()
{
    static const Table t;
    return t;
}

} // namespace

int SCANCODE_fromsdl(int sdlscancode, int *extended)
{
    // Cleared before the range check, so the caller gets a defined flag even when the scancode is
    // refused.
    if (extended)
        *extended = 0;
    // The scancode is used as an array index below, so values outside the arrays have to stop
    // here.
    if (sdlscancode <= 0 || sdlscancode >= SDL_NUM_SCANCODES)
        return 0;
    const Table &t = table();
    if (extended)
        *extended = t.extended[sdlscancode];
    return t.code[sdlscancode];
}

// Folds the code and its flag into one number from 0 to 255: the keypad's 8 gives 0x48, and the up
// arrow, which has the same code but is extended, gives 0xC8. Index 0 belongs to no key.
int SCANCODE_stateindex(int sdlscancode)
{
    int extended = 0;
    int code = SCANCODE_fromsdl(sdlscancode, &extended);
    return code ? code | (extended ? 0x80 : 0) : 0;
}

// Reverse of SCANCODE_fromsdl through the back array. The round trip does not return the same key
// where two share a code: SDL_SCANCODE_AUDIOMUTE becomes extended 0x20, which comes back as
// SDL_SCANCODE_MUTE.
int SCANCODE_tosdl(int scancode, int extended)
{
    // Takes the bare 7-bit code with the flag apart. A state index such as 0x9D is refused; its
    // caller has to pass 0x1D and a non-zero extended instead.
    if (scancode <= 0 || scancode > 0x7F)
        return 0;
    return table().back[scancode | (extended ? 0x80 : 0)];
}
