// The multiplayer entry: the player's name and the way of connecting, each
// way a screen of its own, two web links and the quit question.
#pragma once

#include <cstdint>

enum {
    FESCR_MULT_SETTINGS_BYTES = 106, // "mltset.dat"
    FESCR_MULT_NAME = 25,            // characters of the player name
    FESCR_MULT_SECOND = 16,          // ... of the second name
    FESCR_MULT_TYPED = 16,           // what the name field takes
    FESCR_MULT_TEXT_NAME = 5378,     // the names without the file
    FESCR_MULT_TEXT_SECOND = 5372,
    FESCR_MULT_BOX_LINK = 12,
};

// The multiplayer settings: the connection choice (0 tips, 1 network,
// 2 modem, 3 serial), the names (terminated), the word kept.
struct MultSettings {
    int choice;
    char16_t name[FESCR_MULT_NAME + 1];
    char16_t second[FESCR_MULT_SECOND + 1];
    uint16_t word;
};

// The settings from the file's bytes (little-endian, 106 bytes): 1; a file
// shorter than that (or none) gives the defaults (choice 2, the names of
// texts 5378 and 5372) and 0.
int FESCR_multmain_readSettings(const uint8_t *bytes, int size, MultSettings *out);
// A typed name is kept when it is not empty and holds a character outside
// | ; " ~ # / \ . , % _.
int FESCR_multmain_nameUsable(const char16_t *text);
// The settings the screen holds (the name kept last).
const MultSettings *FESCR_multmain_settings();
