// The quiet world of the kick tests: 22 players with fresh kick records on
// two teams, open play, a standard pitch and a dry ball of fixed physics at
// rest, with every call the ball makes outwards answered by nothing.
#pragma once

#include <cstring>

#include "match/ball.h"
#include "match/ballkick.h"
#include "match/player/kick.h"
#include "match/pitch.h"
#include "match/records.h"
#include "shell/options.h"

namespace kickworld {

// Builds a small match out of the global records and gives the ball callbacks that do nothing or
// return 0. setUp clears the records, fills in players and teams, lays out the pitch, and then
// sets the ball's physics and hooks before BALL_init; tearDown takes both hook sets away again.
// Because the state is global, each test needs the pair around its kicks.
inline void noPost(int, const void *, int) {}
inline int32_t noDistance(int) { return 0; }
inline void noKeeper(int) {}
inline void noFlag(int, int) {}
inline void noTouches() {}
inline void noRace() {}
inline int noRaceUpdate() { return 0; }
inline void noShot(int) {}
inline void noRestart(int) {}
inline void noIndicator(int, int) {}
inline int noPower(int, Fixed *) { return 0; }
inline void noForget(int) {}
inline int noAnim(int) { return 0; }
inline void noPostIndicator(int, int, int) {}

inline void setUp()
{
    std::memset(AI_players, 0, sizeof AI_players);
    std::memset(AI_teams, 0, sizeof AI_teams);
    std::memset(&AI_state, 0, sizeof AI_state);
    for (int i = 0; i < AI_PLAYERS; i++) {
        AIPlayer &p = AI_players[i];
        // With eleven to a side, player 15 becomes team 1, index 4, with dbId 115. Index 0 is the
        // one not marked as outfield.
        p.team = i / AI_TEAM_PLAYERS;
        p.index = i % AI_TEAM_PLAYERS;
        p.squadRow = p.index;
        p.dbId = 100 + i;
        p.isOutfield = p.index != 0;
        p.controller = -1;
        KICK_initState(&p.kickState, i);
        p.kickState.receiver = AI_NONE;
    }
    for (int t = 0; t < 2; t++) {
        AI_teams[t].index = t;
        AI_teams[t].side = t;
        AI_teams[t].opponent = t ^ 1;
        // The memset left 0 here, which is a real player's number, so empty slots need AI_NONE.
        for (int &s : AI_teams[t].slots)
            s = AI_NONE;
    }
    AI_state.playState = PLAYSTATE_IN_PLAY;
    AI_state.passReceiver = AI_NONE;
    AI_state.animBallPlayer = AI_NONE;
    OPTIONS_setMatchWeather(OPTIONS_getCurrent(), 0);
    PITCH_clear();
    PITCH_init(PITCH_STANDARD_WIDTH, PITCH_STANDARD_LENGTH);
    // Has to come before the physics values below, which live in the same record.
    std::memset(&BALL_state, 0, sizeof BALL_state);
    BALL_state.airDragXZ = 0.004f;
    BALL_state.airDragY = 0.004f;
    BALL_state.gravity = -0.143f;
    // The speed limits are 16.16 fixed point, here 32 and 18 whole units, while drag and gravity
    // are plain floats.
    BALL_state.maxSpeedXZ = 32 * 65536;
    BALL_state.maxSpeedY = 18 * 65536;
    BALL_setWeatherSet(0, 0.75f, 0.6f, 0.99f);
    BallHooks bh{noPost, noDistance, noKeeper, noFlag, noTouches, noRace, noRaceUpdate,
                 noShot, noRestart, noIndicator};
    BALL_setHooks(&bh);
    BallKickHooks kh{noPower, noForget, noAnim, noPostIndicator};
    BALL_setKickHooks(&kh);
    BALL_init();
}

inline void tearDown()
{
    BALL_setKickHooks(nullptr);
    BALL_setHooks(nullptr);
}

} // namespace kickworld
