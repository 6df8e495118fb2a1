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
// Stops and joins every worker thread the platform and the sound system
// started (the exit hook's first step).
void GAME_stopThreads();
// The exit hook: the worker threads stop, then the store, the data paths
// and the heaps go.
void GAME_atExit();
// The threads still running when the last exit hook began to free (0 in
// an orderly exit).
int GAME_threadsAtExit();
[[noreturn]] void GAME_exit(int status = 0);

void FE_startup();
void FE_purge();
void FE_enter();
// 1 when the user quits the program, 0 when a match is to be played.
int FE_run();
// One pass of FE_run's loop: the polled services, the front-end ticks that
// are due (at most 5) and, after any, one drawn frame. The ticks run.
int FE_runFrame();
void FE_leave();
void BE_enter();
void BE_leave();
// The simulation's part of BE_enter and BE_leave, in the same order, without
// the display, the scene, the cameras or the sound: the match data, the
// pause-menu front end's rates, the match's listeners, AI start-up, the
// match start, the controllers and the step clock. For playing matches
// without a window (tools, tests).
void BE_enterSimulation();
void BE_leaveSimulation();
// What the start-up does before the first match, for playing matches without
// a window, sound or front end: the configuration (with the game's ini
// archive, found through the data paths from the current directory), the
// memory, the file system, the data paths, the settings record, the network
// session, the databases and the controllers, with the timer in its
// hand-driven mode (pc/timer.h: no thread, ticks move only when told), or
// with a real timer at timerRate ticks a second when that is not 0.
// False when the game's data cannot be read.
bool GAME_startSimulation(int timerRate = 0);
// The quick match between two database teams, with the settings it starts
// from and the controllers of "SIDE_SELECT"; 0 when a team is not in the
// database.
int GAME_setupSimulatedMatch(int home, int away);

void GAME_loadAdboards();
void GAME_purgeAdboards();
void GAME_enterFrontEndDisplay();
void GAME_leaveFrontEndDisplay();
void GAME_enterMatchDisplay();
void GAME_leaveMatchDisplay();
int GAME_pollLauncher();
void GAME_setupQuickMatch();
// Claims a local controller position for every "h" (home) and "a" (away)
// in "SIDE_SELECT", in order.
void GAME_claimSides();
// Every member of "data\cmn\ini.big", in index order, into the
// configuration store. A damaged archive is refused whole: nothing of it is
// read.
enum { GAME_INI_LOADED = 1, GAME_INI_MISSING = 0, GAME_INI_DAMAGED = -1 };
int GAME_loadIniArchive();
// The match data-file table's simulation group (group 0) in and out of
// memory; GAME_matchData reads it.
void GAME_loadMatchData();
void GAME_unloadMatchData();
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
