// The user-file layer's module state, shared by its parts (the settings file,
// saved games, the replay list).
#pragma once

#include <cstdint>

struct FeioState {
    char name[64];         // every file name is formatted here
    uint8_t *directory;    // the 20 game-info slots ("gamelist")
    uint8_t *settings;     // the settings buffer ("settings")
    uint8_t *replays;      // the replay list ("replist")
    int listInitialised;
    int competitionActive;
    int status;
    uint8_t *lastRead;     // the block the last region read returned
    int currentAutosave;
    int currentSlot;
    void *currentOwner;
    int autosavePending;
    int profileExists;
    int profileSaved;
    int optionsSaved;
};

extern FeioState g_feio;
// Kept outside the state the start-up clears.
extern int g_feioGameSaved;

struct GameOptions;

// The language of the options (a language outside the 14 counts as the
// first) set with its database names, and the options' audio levels.
void FEIO_applyLanguageAndAudio(GameOptions *options);

// A wide text into a zero-filled field of capacity 16-bit characters, at most
// maxChars of it and always zero-terminated, little-endian.
void FEIO_putWide(uint8_t *field, const char16_t *text, int capacity, int maxChars);
