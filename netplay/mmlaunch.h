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

void MMLAUNCH_init();
void MMLAUNCH_shutdown();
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
// A copy of the whole settings block.
void MMLAUNCH_getSettings(MatchupBlock *out);
// Both players are in: sets the match up from the settings (state 3 → 4);
// outside a running session the launch ends (state 0).
void MMLAUNCH_startMatch();
// Reports to the match-up launcher: a match run starts, a frame-loop run
// ended, the match ended (with the two teams' statistics), the match half is
// over.
void MMLAUNCH_reportStart();
void MMLAUNCH_reportProgress();
void MMLAUNCH_reportEnd(const void *teamStats);
void MMLAUNCH_finish();
