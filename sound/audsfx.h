// Effect banks: the match's game bank, the two player-voice banks chosen by
// the teams and the match effects bank, and the rule that keeps one effect
// from repeating within 10 ticks.
#pragma once

#include <cstddef>
#include <cstdint>

enum { AUDSFX_GAME = 0, AUDSFX_HOME = 1, AUDSFX_AWAY = 2, AUDSFX_MATCH = 3, AUDSFX_SLOTS = 4 };
enum { AUDSFX_REPEAT_TICKS = 10, AUDSFX_EFFECT_BASE = 80 };

// The three-letter code of a team's sounds: 27 "eng", 32 "fre", 34 "ger",
// 41 "ita", 74 "spa"; any other team "eng".
const char *AUDSFX_teamCode(uint32_t teamId);
// The match bundle's name, "data\audio\" + the home and away teams' codes +
// ".big" (the teams of the match's team records).
void AUDSFX_bundleName(char *out, size_t size);

// Loads the four banks (from the bundle when given, else from the effect
// archives and the temporary archive). 1 when loaded.
int AUDSFX_init(void *bundle);
void AUDSFX_free();
int AUDSFX_isLoaded();
// The library bank of a slot, -1 when none.
int AUDSFX_bank(int slot);

// Match effect n (sound n + 80 of the match effects bank) at the effects
// volume, unless it repeats the last one within 10 ticks. The voice, or -1.
int AUDSFX_playBE(int n);
// The commentary's hooks: a game-bank sound at a level (percent) of the
// crowd's category; a sound of kind 0 (game bank), 1 (player voices: the
// home bank below 17, the away bank from 17) or 2 (match effects bank, the
// effects category). The pan is not used.
void AUDSFX_playCommentarySound(int kind, int sound, int pan, int level);
void AUDSFX_playGameSound(int sound, int level);

// The repeat rule shared with the front end's effects.
struct AudsfxRepeat {
    int last;
    unsigned until;
};
// 1 when effect n may play now (and remembers it), 0 when it repeats the
// last effect before its time.
int AUDSFX_mayPlay(AudsfxRepeat *gate, int n);
// Plays sound of a library bank at a volume 0..127: the voice, or -1.
int AUDSFX_play(int bank, int sound, int volume);
