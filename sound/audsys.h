// The game's audio manager: starts the sound library with settings chosen
// by the processor's speed, keeps the audio switches, groups every sound
// into eleven volume categories (one percentage each), lowers the crowd
// under the commentary (the duck) and sequences the match's audio.
//
// Categories: 0 effects, 1 crowd model and game effects (with the current
// duck), 2 chants, 3 crowd events (with the duck target), 4 rain, 5 speech,
// 6 music, 7 front-end video, 8 match music cues (duck target), 9 crowd
// loop, 10 music in the crowd-loop slot.
//
// Every entry point does nothing while the library is not started or its
// switch is off.
#pragma once

#include <cstdint>

enum { AUDSYS_CATEGORIES = 11 };

// The switches.
enum { AUDSYS_AUDIO, AUDSYS_SPEECH, AUDSYS_SFX, AUDSYS_CROWD, AUDSYS_CROWDEVT, AUDSYS_CHANTS, AUDSYS_MUSIC,
       AUDSYS_SUBTITLES, AUDSYS_SWITCHES };

// Reads the switches from the configuration store (AUDIO .. MUSIC default
// to 1, SUBTITLES to 0).
void AUDSYS_initOptions();
int AUDSYS_switch(int which);
void AUDSYS_setswitch(int which, int on);

// Starts the library in a heap block of heapBytes (when AUDIO is on).
void AUDSYS_init(int heapBytes);
void AUDSYS_shutdown();
int AUDSYS_isStarted();
// The quality level 0..4 of a processor: the thresholds 200, 300, 400, 600
// MHz with MMX, else 233, 400, 600, 800, reached.
int AUDSYS_qualityLevel(int mhz, int mmx);

void AUDSYS_setCategoryVolume(int category, int percent);
int AUDSYS_getCategoryPercent(int category);
// 0..127.
int AUDSYS_getCategoryVolume(int category);
// The library volume of a sound played at level percent in a category.
int AUDSYS_scaleLevel(int category, int level);
// A category's apply handler (run when its volume changes); null: none.
void AUDSYS_setApplyHandler(int category, void (*handler)());

// The duck: the crowd's level under the commentary, in percent.
void AUDSYS_startDuck(int target, int ticks);
int AUDSYS_duckCurrent();
int AUDSYS_duckTarget();
// Moves the duck on to a tick (AUDSYS_update does it with the timer's).
void AUDSYS_duckTo(unsigned now);

// The audio manager's service, once per drawn match frame.
void AUDSYS_update();
// The in-match audio: start and shutdown, paused while a pause page is up.
void AUDSYS_startMatch();
void AUDSYS_endMatch();
void AUDSYS_pause();
void AUDSYS_resume();
int AUDSYS_isPaused();
// Silences every sound while the program is in the background, and puts the
// volumes back.
void AUDSYS_muteAll();
void AUDSYS_restoreVolumes();
// The options screens' settings hook: channel 0 effects, 1 music,
// 2 commentary, 3 crowd, 4 the effects mix (for the commentary), 5 video,
// 6 in-match music; values are percents (the settings' levels 0..10 times
// 10), but channel 4's, which is the mix as the settings store it.
void AUDSYS_onSetting(int channel, int value);
// The match's audio archives: the resident "data\audio\sndmisc\audres.big"
// (loaded whole for the match) and the temporary "audtmp.big" (freed right
// after the match's audio start). An optional match bundle named after the
// two teams replaces both for every lookup of the match. Every archive is
// checked whole when it loads (a damaged one counts as missing), so its
// entries can be looked up in place.
enum { AUDSYS_RESIDENT = 0, AUDSYS_TEMPORARY = 1 };
// A pointer to the entry's bytes inside a loaded archive (which: resident
// or temporary), or null; *size (when given) gets the entry's size.
void *AUDSYS_retriveFromBigFile(int which, const char *name, uint32_t *size);
// The same entry copied into a new block tagged with its name; null when
// absent or out of memory.
void *AUDSYS_copyFromBigFile(int which, const char *name, uint32_t *size);
// The entry inside a checked archive image; prints "Cannot find NAME" on
// the sound channel and returns null when absent.
void *AUDSYS_findInBig(void *image, const char *name, uint32_t *size);
void *AUDSYS_copyFromBig(void *image, const char *name, uint32_t *size);
// "data\audio\NAME" loaded whole into a new block; null when it cannot be.
void *AUDSYS_loadFile(const char *name, int *size);
// An archive file loaded whole (unpacked when packed) and checked; null
// when it is missing or damaged. The caller frees it with MEM_free.
void *AUDSYS_loadArchive(const char *path, int flags);
// With a bundle: 1 at once. Otherwise loads the resident archive, then the
// temporary one: 1 when both loaded.
int AUDSYS_openArchives(void *bundle);
void AUDSYS_freeTempArchive();
void AUDSYS_freeResArchive();

// Resets the manager's state (tests).
void AUDSYS_reset();
