// The world of the kick dispatcher and button tests: two full teams with
// figures, open play on a standard pitch, everybody parked far behind the
// halfway line of his own half unless a test places him, player 7 of team 0
// on controller slot 2, the curves the buttons read, and a pad to set.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "cmn/config.h"
#include "match/actor.h"
#include "match/aiattrib.h"
#include "match/ball.h"
#include "match/curve.h"
#include "match/pitch.h"
#include "match/player/control.h"
#include "match/player/kick.h"
#include "match/player/kickdisp.h"
#include "match/player/kickreq.h"
#include "match/player/playeract.h"
#include "match/records.h"
#include "match/rng.h"
#include "shell/options.h"
#include "tests/match/twoteams.h"

namespace humanworld {

constexpr Fixed ONE = 65536;
constexpr int SLOT = 2;
constexpr int HUMAN = 7;
// Pad kinds: fields 0 and 1 read as signs (4) or as values (3).
constexpr int KIND_SIGN_STICK = 4, KIND_VALUE_STICK = 3;

inline uint8_t g_config[1 << 16];

class World : public ::testing::Test {
public:
    int actors[AI_PLAYERS];

    void SetUp() override
    {
        ASSERT_EQ(CONFIG_init(500, g_config, sizeof g_config), 1);
        ASSERT_TRUE(twoteams::setUp(actors));
        BALL_state.holder = BALL_state.prevHolder = BALL_state.carrier = BALL_state.lastKicker = AI_NONE;
        AI_state.passReceiver = AI_state.frameTargetPlayer = AI_state.plannedReceiver = AI_NONE;
        AI_state.playState = PLAYSTATE_IN_PLAY;
        AI_clock.ticksThisFrame = 1;
        AI_clock.frameCount = 1000;
        OPTIONS_init();
        AI_clearIndicators();
        PLAYER_resetActions();
        KICK_setHooks(nullptr);
        KICK_resetDispatcher();
        KICK_clearDeferred();
        for (int i = 0; i < AI_PLAYERS; i++) {
            KICK_initState(&AI_players[i].kickState, i);
            for (uint8_t &a : AI_players[i].attribs)
                a = 3;
            // Parked in a row deep in the own half, out of every aim.
            const int t = i / AI_TEAM_PLAYERS, k = i % AI_TEAM_PLAYERS;
            put(i, -1500 + 300 * k, t == 0 ? -2600 : 2600);
        }
        AI_teams[0].slots[ROLE_KEEPER] = 0;
        AI_teams[1].slots[ROLE_KEEPER] = 11;
        AI_teams[0].playerCount = AI_teams[1].playerCount = AI_TEAM_PLAYERS;
        CONTROL_init();
        AI_players[HUMAN].controller = SLOT;
        AI_teams[0].humanControllers = 1;
        CONTROL_setSlotPlayer(SLOT, HUMAN);
        CONTROL_clearPadBuffers(SLOT);
        RNG_seed(5);
        CURVE_parse("PASS_POWER", "interpolation=Linear numpoints=2 scalars=[0 1 0 1] data=[0 0 1 1]");
        CURVE_parse("SHOT_POWER", "interpolation=Linear numpoints=2 scalars=[0 1 0 1] data=[0 50 1 50]");
        CURVE_parse("SHOT_ATTRIB_POWER", "interpolation=Linear numpoints=2 scalars=[0 6 0 1] data=[0 1 6 1]");
    }
    void TearDown() override { twoteams::tearDown(actors); }
    // A fresh world within a test.
    void again()
    {
        TearDown();
        SetUp();
    }

    void put(int player, int x, int z, int facing = 0)
    {
        WorldPos p{x, 0, z};
        ACTOR_place(actors[player], 1, &p);
        ACTOR_setHeading(actors[player], facing);
    }
    WorldPos at(int player) const { return *ACTOR_getPosition(actors[player]); }
    // The ball at the player's feet, the player holding it in open play.
    void give(int player)
    {
        WorldPos p = at(player);
        BALL_place(&p, 0);
        BALL_state.holder = player;
        AI_players[player].flags |= PLAYERFLAG_OPEN_PLAY;
    }
    // The slot's pad: the stick (x, y) and the buttons held (bit n: button n).
    void pad(int x, int y, unsigned buttons = 0, int kind = KIND_SIGN_STICK)
    {
        uint8_t *back = CONTROL_getBackPadBuffer(SLOT);
        std::memset(back, 0, CONTROL_PAD_BYTES);
        auto field = [&](int f, int v) {
            back[2 * f] = (uint8_t)(v & 0xFF);
            back[2 * f + 1] = (uint8_t)((v >> 8) & 0xFF);
        };
        field(CONTROL_FIELD_STICK_X, x);
        field(CONTROL_FIELD_STICK_Y, y);
        for (int b = 0; b < CONTROL_BUTTONS; b++)
            if (buttons & (1u << b))
                field(CONTROL_buttonField(b), 1);
        field(CONTROL_FIELD_KIND, kind);
        CONTROL_flipPadBuffer(SLOT);
    }
    const KickState &kick(int player) const { return AI_players[player].kickState; }
};

} // namespace humanworld
