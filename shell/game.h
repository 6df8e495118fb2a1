// Program entry, start-up order and the top-level loop that alternates the
// front end (menus) and the match.
#pragma once

#include <cstddef>

// Window title; also names the single-instance guard.
#define GAME_WINDOW_TITLE "KAVO 2002"

int GAME_main(int argc, char **argv);
// The process arguments (argv[0] is the program) that start-up applies as
// settings before and after the ini files.
void GAME_setArguments(int argc, char **argv);
// The top-level loop; ends the process through GAME_exit.
[[noreturn]] void GAME_run();
void GAME_initSystem();
void GAME_startPlatform();
void GAME_stopPlatform();
void GAME_atExit();
[[noreturn]] void GAME_exit();

void FE_startup();
void FE_purge();
void FE_enter();
// 1 when the user quits the program, 0 when a match is to be played.
int FE_run();
void FE_leave();
void BE_enter();
void BE_leave();

void GAME_loadAdboards();
void GAME_purgeAdboards();
void GAME_enterFrontEndDisplay();
void GAME_leaveFrontEndDisplay();
void GAME_enterMatchDisplay();
void GAME_leaveMatchDisplay();
int GAME_pollLauncher();
void GAME_setupQuickMatch();
// Shows the picture "data\back\NAME[_LANG].fsh" full screen; duration in
// sixtieths of a second or -1 for none; with keyEnds a key press ends it.
void GAME_showPicture(const char *name, int duration, int keyEnds);
void GAME_drawLoadingBar(float fraction);

// Data pointers of the match data-file table entries 0..4 (motion archive,
// cut-scene archive, camera data, presentation-director data, formation
// data), refreshed at every match display set-up.
void *GAME_matchData(int entry);
// Bytes held at GAME_matchData(entry); 0 when the entry is not loaded.
size_t GAME_matchDataSize(int entry);

// Matches played to their end during this run ("EXIT_AFTER_MATCHES" counts
// these).
int GAME_matchesPlayed();

// Start-up tracing: when set, every call the start-up spine makes into
// another module is reported by name, in order. Used by the tests.
void GAME_setTrace(void (*trace)(const char *call));
