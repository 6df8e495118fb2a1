// The match-up launcher link: an outside match-up client starts the game
// straight into a two-player Internet match. The launcher state tells the
// rest of the game where a launch stands: 0 none, 2 launch requested, 3 the
// loading page connects the players, 4 match running, 5 stop requested.
#pragma once

#include <cstdint>

enum {
    MMLAUNCH_NONE = 0,
    MMLAUNCH_REQUESTED = 2,
    MMLAUNCH_CONNECTING = 3,
    MMLAUNCH_RUNNING = 4,
    MMLAUNCH_STOPPING = 5,
};

enum {
    MMLAUNCH_ADDRESS = 64, // address and service texts, with their zero
    MMLAUNCH_NAME = 25,    // player names: 24 characters and a zero
};

// The launcher's match settings, in the order the client gives them.
struct MatchupBlock {
    int32_t channelOpen; // the game's own flag, not a setting
    int32_t isLocalServer;
    char serverAddress[MMLAUNCH_ADDRESS];
    char backupAddress[MMLAUNCH_ADDRESS];
    char localName[MMLAUNCH_NAME];
    char hostName[MMLAUNCH_NAME];
    char clientName[MMLAUNCH_NAME];
    int32_t maxPlayers;
    int32_t minPlayers;
    int32_t substitution;
    int32_t stadium;
    int32_t dayNight;
    int32_t weather;
    int32_t halfLength;
    int32_t speed;
    int32_t refereeStrictness;
    int32_t fatigue;
    int32_t bookings;
    int32_t offsides;
    int32_t injuries;
    int32_t webtrainer;
    int32_t ladder; // 1 rated match, 2 rated ladder match
    char rvnAddress[MMLAUNCH_ADDRESS];
    char rvnTarget[MMLAUNCH_ADDRESS];
    char rvnId[MMLAUNCH_ADDRESS];
    char rvnContext[MMLAUNCH_ADDRESS];
    char xriStr[MMLAUNCH_ADDRESS];
    char gameDate[MMLAUNCH_ADDRESS];
    char gameTime[MMLAUNCH_ADDRESS];
    int32_t homeLeague;
    int32_t homeTeam;
    int32_t awayLeague;
    int32_t awayTeam;
};

struct GameOptions;
struct TMRequest;

// The channel: 1,056 bytes of little-endian 32-bit words and data, named by
// the setting "MATCHUP_CHANNEL". The client writes the state (1), its
// heartbeat, its waiting word, the command, the argument and the data; the
// game writes the rest.
enum {
    MMLAUNCH_CH_OPEN = 0,    // 1 while the game has the channel
    MMLAUNCH_CH_STATE = 4,   // below
    MMLAUNCH_CH_HEARTBEAT = 8,
    MMLAUNCH_CH_WAITING = 12,
    MMLAUNCH_CH_COUNTER = 16, // polls so far
    MMLAUNCH_CH_COMMAND = 20,
    MMLAUNCH_CH_RESULT_WORD = 24,
    MMLAUNCH_CH_ARGUMENT = 28,
    MMLAUNCH_CH_DATA = 32,
    MMLAUNCH_CHANNEL_BYTES = 1056,
};
// The channel's states.
enum {
    MMLAUNCH_CH_IDLE = 0,
    MMLAUNCH_CH_POSTED = 1, // a command from the client
    MMLAUNCH_CH_TAKEN = 2,  // the game took it
    MMLAUNCH_CH_RESULT = 3, // the game's result
    MMLAUNCH_CH_BUSY = 5,   // the game answers later
};
enum {
    MMLAUNCH_CMD_LAUNCH = 1,
    MMLAUNCH_CMD_STOP = 2,
    MMLAUNCH_ANSWER_LATER = 2, // a handler's answer: the result follows
    MMLAUNCH_ANSWER_BUSY = 3,
    MMLAUNCH_RESULT_REFUSED = 1,
    MMLAUNCH_RESULT_FINISHED = 19,
    MMLAUNCH_RESULT_STOPPED = 35,
    MMLAUNCH_POLL_TICKS = 100,
    MMLAUNCH_HEARTBEAT_MS = 5000,
};
// OPTIONS_setDefaults' keep mask while the session runs.
constexpr int MMLAUNCH_KEEP_MASK = 0x10000000;

// Opens the channel (when the name is taken by a live game: no channel;
// launches then come only from the switch "MMLAUNCH", which asks for one
// at once) and polls it every 100 timer ticks. Only the first call after
// the start (or a shutdown) does anything: the channel stays the game's
// through its matches, so that a stop reaches a running match and the
// client learns the outcome of the match it launched.
void MMLAUNCH_init();
// Clears the channel's open word, unmaps it and removes its name (at the
// game's exit).
void MMLAUNCH_shutdown();
int MMLAUNCH_isChannelOpen();
// One poll of the channel: the counter, a posted command taken and
// answered, a waiting client's heartbeat watched (5,000 ms).
void MMLAUNCH_poll();
// Posts the result of a taken command (state 2 or 5): the result, then
// state 3.
void MMLAUNCH_postResult(int result);
// Test seam: the monotonic millisecond clock of the heartbeat (null: the
// system's).
typedef uint64_t (*MMLAUNCH_Clock)();
void MMLAUNCH_setClock(MMLAUNCH_Clock clock);
int MMLAUNCH_getState();
void MMLAUNCH_setState(int state);
// In state 3 only: fills the settings block and makes its "LocalName" this
// machine's network name and local player entry.
void MMLAUNCH_readSettings();
// Settings text ("Key = value" lines, the keys as the client names them,
// any letter case) into a block: texts cut to their fields and ended there,
// numbers taken when they read whole; keys the text lacks leave their
// fields.
void MMLAUNCH_parseSettings(MatchupBlock *block, const char *text, int length);
// Puts a settings block in place (tests).
void MMLAUNCH_setSettings(const MatchupBlock *block);
// A copy of the whole settings block.
void MMLAUNCH_getSettings(MatchupBlock *out);
// Both players are in: sets the match up from the settings (state 3 → 4);
// outside a running session the launch ends (state 0).
void MMLAUNCH_startMatch();
// The settings record of the launched match: defaults (keeping the groups of
// the mask), then the match-up choices through their setters, validated.
void MMLAUNCH_applySettings(GameOptions *options, const MatchupBlock *block, int keepMask);
// The one-match competition of the two teams, with fresh random seeds.
void MMLAUNCH_buildRequest(TMRequest *request, const MatchupBlock *block);
// While the session runs: the host's block to the client.
void MMLAUNCH_shareBlock(void *buffer, int length);
// Reports through the match-up client's component (netplay/mmreport.h),
// only while a launched match runs in a session, each after the one before
// it: a match run starts (the host's match token shared with the client), a
// frame-loop run ended, the match ended (the two teams' statistics, the
// TeamStats pair). A record that fails stops every later one.
void MMLAUNCH_reportStart();
void MMLAUNCH_reportProgress();
void MMLAUNCH_reportEnd(const void *teamStats);
// The match token of the running match's reports (empty without one).
const char *MMLAUNCH_getToken();
// After the last match of a launch: the machines meet, disconnect, and the
// client's launch gets its result (19).
void MMLAUNCH_finish();
