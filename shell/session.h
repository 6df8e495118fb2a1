// In-match flow: session requests, pause screens, pause replay and the match
// hooks, and the exit code that the match frame loop acts on.
//
// While a match runs every simulation step passes through here. The in-game
// state is one of: playing, a pause menu, a pause-menu replay (the replay
// page plays the replay buffer), an instant replay (started by the
// presentation director). Changes of state are asked for through a queue of
// at most four requests, applied at one point per step
// (SESSION_processRequests), so that event listeners, pause pages and the
// input poll can ask at any time without changing the state under the code
// that runs. Every request of one step is judged by the state at the start
// of that step.
#pragma once

#include <cstdint>
#include <cstddef>

void SESSION_clearNetMessage();
void SESSION_initAI();
void SESSION_purgeAI();
void SESSION_initReplay(int bytes);
void SESSION_purgeReplay();
void SESSION_registerCutScenes();
void SESSION_unregisterCutScenes();
void SESSION_registerPauseScreens();
void SESSION_start(int restart);
void SESSION_startMatch(int restart);
void SESSION_initControllers();
void SESSION_sendControllers();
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
// 1 when the last match start was refused (the match data cannot play):
// the frame loop does not run and the match is left abandoned.
int SESSION_startFailed();
// The exit code for leaving the match now: played once it is over, left
// before its end (not played) until then.
int SESSION_leaveCode();

// ---------------------------------------------------------------------------
// Requests and state.

// Request kinds.
enum {
    SESSION_REQUEST_INSTANT_REPLAY = 1,
    SESSION_REQUEST_PAUSE_SCREEN = 2,
    SESSION_REQUEST_RESUME = 3,
};
// In-game states.
enum {
    SESSION_STATE_PLAYING = 0,
    SESSION_STATE_PAUSE_MENU = 1,
    SESSION_STATE_PAUSE_REPLAY = 2,
    SESSION_STATE_INSTANT_REPLAY = 3,
};
constexpr int SESSION_MAX_REQUESTS = 4;

// Pause screen ids with a meaning of their own.
enum {
    SESSION_SCREEN_CLOSE = 0,
    SESSION_SCREEN_PAUSE = 1,
    SESSION_SCREEN_SCENE = 2,
    SESSION_SCREEN_END = 11,
    SESSION_SCREEN_REPLAY = 12,
    SESSION_SCREEN_HALF_TIME = 13, // shown over the running match: play is not held
    SESSION_SCREEN_FULL_TIME = 14,
    SESSION_SCREEN_CONTROLLERS = 16,
    SESSION_SCREEN_QUIT_CONFIRM = 25,
    SESSION_SCREEN_DROP_CONFIRM = 26,
    SESSION_SCREEN_LAST = 26,
};

// Queues {kind, 0, 0}; a fifth request in one step is dropped.
void SESSION_postRequest(int kind);
// Queues {2, screen, value}.
void SESSION_requestPauseScreen(int screen, int value);
// Applies the queue; 1 when the in-game state changed.
int SESSION_processRequests(int32_t stepLength);
// Requests queued and not yet applied.
int SESSION_pendingRequests();

// In-game state: 0 playing, 1 a pause menu, 2 a pause-menu replay, 3 an
// instant replay.
int SESSION_getState();
int SESSION_isPlaying();
int SESSION_isPauseMenuOpen();  // state 1 or 2
int SESSION_isReplayShowing();  // state 2 or 3
int SESSION_isInstantReplay();  // state 3
// 1 when the match's play state is "ball in play".
int SESSION_isBallInPlay();
// Back to the playing state (before every frame-loop run).
void SESSION_resetState();

int SESSION_getPauseScreen();
int SESSION_getPauseValue();

// The last network message record (70 bytes) the front end's network
// service handed over.
constexpr int SESSION_NET_MESSAGE_BYTES = 70;
const uint8_t *SESSION_getNetMessage();

// While held, the playing state's step runs no simulation.
void SESSION_holdSimulation();
// Clears the hold and resets the breakaway rate to the tick rate.
void SESSION_releaseSimulation();
int SESSION_isSimulationHeld();
// Clears the flag that lets any menu button skip (before every frame-loop
// run).
void SESSION_clearSkipEnabled();
int SESSION_isSkipEnabled();
// Queues the side-select page once the match is at its kick-off, when one
// is pending (playing state only).
void SESSION_checkSideSelect();
// The MatchState network word.
int SESSION_getNetMatchWord(int unused);

// ---------------------------------------------------------------------------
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
// The network session's messages (network play only), once per step.
void SESSION_pollNetwork();

// What a menu code of the controllers does outside the pause menus: it goes
// to the menu hotkeys (forward) or ends the running presentation sequence
// (skip: EVENT_SKIP).
enum {
    SESSION_INPUT_FORWARD = 0,
    SESSION_INPUT_SKIP = 1,
};
struct SessionInputFacts {
    int code;            // the first code of the block (1 = start)
    int own;             // the code came from the session's reference machine
    int popupShowing;
    int replayPlaying;   // the replay buffer plays
    int celebrating;     // play state 13
    int cutscenePlaying; // the cut-scene player moves the ball itself
    int skipEnabled;
    int playEnded;       // clock flag bit 3
    int network;         // network play
    int side;            // side of the code's machine (0, 1, else none)
    int celebrationSkip; // that side's celebration-skip word (sides 0 and 1)
};
// The decision; *clearSkip is set when the skip flag is to be cleared.
int SESSION_decideInput(const SessionInputFacts &facts, int *clearSkip);

// ---------------------------------------------------------------------------
// Pause screens.

void SESSION_openPauseScreen(int id, int value);
void SESSION_updatePauseMenu(int32_t stepLength);
// The front-end page a pause screen id opens, as things stand (null when it
// opens none).
const char *SESSION_pauseScreenPage(int id);
void SESSION_onBreakMenu(int id, const void *payload);
// The page the break menu opens: with "BREAK_STATS_PAGES" (1, the default;
// never in network play) the full-time statistics once the match is over
// and the half-time ones between periods (play state 14); else the pause
// page.
int SESSION_breakPage();
void SESSION_onEndMenu(int id, const void *payload);

// ---------------------------------------------------------------------------
// Pause-page replay: positions are 16.16 frames from the first frame, speeds
// 16.16 frames per tick.

void SESSION_startPauseReplay();
void SESSION_stopPauseReplay();
// The highlight copy to play instead of the live buffer; the in-match flow
// owns it from here and frees it in SESSION_purgeReplay.
void SESSION_setReplaySource(void *highlight);
void SESSION_setReplaySpeed(int32_t speed);
// 16.16 frames per tick of the replay that shows.
int32_t SESSION_getReplaySpeed();
// Percent 0..100 of the replay played; 0 when the buffer held no frame.
float SESSION_getReplayPosition();
void SESSION_setReplayPosition(float percent);
void SESSION_advanceReplay(int32_t stepLength);
void SESSION_onReplayEvent(int id, const void *payload);
int SESSION_isPauseReplayPlaying();

// The replay buffer operations the pause-page replay uses. Tests install
// their own; null restores the replay buffer's.
struct SessionReplayOps {
    int (*start)(void *source, int flags);  // frames available
    void (*stop)(int flags);
    int (*stepForward)(int32_t frames);     // positive at the end
    int (*stepBackward)(int32_t frames);    // non-zero at the start
};
void SESSION_setReplayOps(const SessionReplayOps *ops);

// ---------------------------------------------------------------------------
// Test seams.

// Request i of the queue not yet applied: 1 with its kind, screen and value,
// 0 past the end.
int SESSION_getRequest(int i, int *kind, int *screen, int *value);
// Drops the queued requests.
void SESSION_clearRequests();

// Where the match start posts its AI commands (null: the command stream).
typedef void (*SESSION_commandFunction)(int type, const void *payload, int length);
void SESSION_setCommandFunction(SESSION_commandFunction function);
// Tracing: when set, every call the in-match flow makes into the
// presentation, the renderer, the front end and the audio is reported by
// name, in order.
void SESSION_setTrace(void (*trace)(const char *call));
// The network session's and the front end's network service routines (null:
// the real ones).
struct SessionNetOps {
    int (*netplay)(int op, void *buffer, int argument);
    int (*fenet)(int op, void *buffer, int argument);
};
void SESSION_setNetOps(const SessionNetOps *ops);
// The cut-scene player's registration (null: the real one).
struct SessionCutSceneOps {
    int (*add)(int slot, const void *member, int bytes); // 2 when filed
    int (*remove)(int slot, const void *member);
};
void SESSION_setCutSceneOps(const SessionCutSceneOps *ops);
// Offers the members of a cut-scene archive (a BIG archive image of size
// bytes) as SESSION_registerCutScenes does with the match's; a damaged
// archive offers none.
void SESSION_registerCutSceneArchive(void *archive, size_t size);
// Cut-scenes kept: at most 175; further members are reported on the
// "general" channel and skipped.
constexpr int SESSION_MAX_CUTSCENES = 175;
int SESSION_getCutSceneCount();
