// Key positions: SDL's scancodes (USB usage numbers) turned into the PC
// keyboard's scan codes (set 1), which the rest of the program speaks.
//
// A set-1 code is 7 bits; keys that the PC keyboard sends with an 0xE0
// prefix (the cursor block, the right-hand Control and Alt, the keypad's
// Enter and /, the Windows keys) carry the extended flag. The keyboard state
// array of the input layer is indexed by code | 0x80 for extended keys.
#pragma once

// The set-1 scan code of an SDL scancode (0 for a key the PC keyboard does
// not have); *extended (may be NULL) is set to 1 for an 0xE0 key, else 0.
int SCANCODE_fromsdl(int sdlscancode, int *extended);
// The keyboard state index of an SDL scancode: code | 0x80 when extended;
// 0 for none.
int SCANCODE_stateindex(int sdlscancode);
// The SDL scancode of a set-1 scan code and extended flag, 0 when none.
int SCANCODE_tosdl(int scancode, int extended);
