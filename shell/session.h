// In-match flow: session requests, pause screens, pause replay and the match
// hooks, and the exit code that the match frame loop acts on.
#pragma once

#include <cstdint>

void SESSION_clearNetMessage();
void SESSION_initAI();
void SESSION_purgeAI();
void SESSION_initReplay(int bytes);
void SESSION_purgeReplay();
void SESSION_registerCutScenes();
void SESSION_unregisterCutScenes();
void SESSION_registerPauseScreens();
void SESSION_start(int restart);
void SESSION_initControllers();
void SESSION_purgePopups();

// Exit code of the match: what the match frame loop and BE_run do next.
enum {
    SESSION_EXIT_NONE = 0,        // keep running
    SESSION_EXIT_NEXT_PERIOD = 1, // the period is over: run the frame loop again
    SESSION_EXIT_ABANDON = 2,     // leave before the end, back to the front end
    SESSION_EXIT_PLAYED = 3,      // leave, back to the front end, as played
    SESSION_EXIT_QUIT = 4,        // quit the program
    SESSION_EXIT_RESTART = 6,     // restart the match
};
void SESSION_setExitCode(int code);
int SESSION_getExitCode();
// 1 when an exit code is set.
int SESSION_isLeaving();
// 1 unless the exit code is 2 (the match was abandoned).
int SESSION_matchCompleted();

// Per step and per pass of the match frame loop.
// Before every frame-loop run: the next period starts.
void SESSION_beginRun();
// One simulation step in whatever in-game state the match is in: 1 when a
// step was taken, 0 when the in-game state changed instead.
int SESSION_step();
// The playing state's step (16.16 ticks).
void SESSION_runSimulation(int32_t stepLength);
// Once per drawn frame: stream requests, the audio manager, the music cues.
void SESSION_audioFrame();
// Before a step: 0 when no merged controller block was ready or the attract
// match was ended by a key, else 1.
int SESSION_pollInput();
// Applies the queued requests; 1 when the in-game state changed.
int SESSION_processRequests(int32_t stepLength);
void SESSION_pollNetwork();
void SESSION_updatePauseMenu(int32_t stepLength);
void SESSION_advanceReplay(int32_t stepLength);

// In-game state: 0 playing, 1 a pause menu, 2 a pause-menu replay, 3 an
// instant replay.
int SESSION_isPlaying();
int SESSION_isPauseMenuOpen();  // state 1 or 2
int SESSION_isReplayShowing();  // state 2 or 3
int SESSION_isInstantReplay();  // state 3
// Back to the playing state (before every frame-loop run).
void SESSION_resetState();
// 1 while the playing state's step runs no simulation.
int SESSION_isSimulationHeld();
// Clears the flag that lets any menu button skip (before every frame-loop
// run).
void SESSION_clearSkipEnabled();
// Queues the side-select page once the match is at its kick-off, when one
// is pending (playing state only).
void SESSION_checkSideSelect();
// 16.16 frames per tick of the replay that shows.
int32_t SESSION_getReplaySpeed();
