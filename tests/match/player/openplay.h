// Open play for the tests of players off the ball: the game's ini sources
// and difficulty rows, the two teams of eleven with their figures (run 5,
// sprint 7 units a tick), in play at frame 1000 with nobody on the ball,
// no roles, no race rows, no one-two plan and the restart positioning
// cleared (team 0 counts as in possession).
#pragma once

#include <cstdint>

#include "tests/inisources.h"
#include "cmn/config.h"
#include "match/actor.h"
#include "match/aiattrib.h"
#include "match/ball.h"
#include "match/player/ballrace.h"
#include "match/player/control.h"
#include "match/player/playeract.h"
#include "match/player/wallpass.h"
#include "match/records.h"
#include "match/rules/restart.h"
#include "tests/match/twoteams.h"

namespace openplay {

alignas(8) inline uint8_t config[1 << 18];

// 0 when the settings or a figure cannot be had.
inline bool setUp(int actors[AI_PLAYERS])
{
    if (CONFIG_init(2000, config, sizeof config) != 1 || loadIniSources() <= 0)
        return false;
    AI_readDifficultyTable();
    if (!twoteams::setUp(actors))
        return false;
    BALL_state.holder = BALL_state.prevHolder = BALL_state.prevHolder2 = BALL_state.carrier = AI_NONE;
    BALL_state.lastKicker = AI_NONE;
    AI_state.restartTaker = AI_state.passReceiver = AI_state.frameTargetPlayer = AI_NONE;
    AI_state.plannedReceiver = AI_NONE;
    AI_state.playState = PLAYSTATE_IN_PLAY;
    AI_clock.ticksThisFrame = 1;
    AI_clock.frameCount = 1000;
    AI_teams[0].playerCount = AI_teams[1].playerCount = AI_TEAM_PLAYERS;
    for (int i = 0; i < AI_PLAYERS; i++) {
        AIPlayer &p = AI_players[i];
        p.setPieceSlot = AI_NONE;
        p.markTarget = p.markedBy = AI_NONE;
        p.formationSlot = p.index;
        ACTOR_setRunSpeed(actors[i], 5 * FIXED_ONE);
        ACTOR_setSprintSpeed(actors[i], 7 * FIXED_ONE);
    }
    CONTROL_init();
    PLAYER_resetActions();
    BALLRACE_reset();
    WALLPASS_reset();
    RESTART_reset();
    return true;
}

inline void put(int actor, int x, int z)
{
    WorldPos p{x, 0, z};
    ACTOR_place(actor, 1, &p);
}

} // namespace openplay
