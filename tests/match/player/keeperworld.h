// A goalkeeper's world for the keeper tests: two teams on the game's bank,
// everybody far up the pitch until a test places him, the ball's physics
// as in a match, the keeper tables measured.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "match/actor.h"
#include "match/ai.h"
#include "match/ball.h"
#include "match/ballflight.h"
#include "match/pitch.h"
#include "match/player/keeper.h"
#include "match/records.h"
#include "tests/match/banks.h"
#include "tests/match/twoteams.h"

namespace keeperworld {

inline constexpr int KEEPER = 0;  // team 0's goalkeeper, defending the goal at negative z
inline constexpr int RIVAL = 20;  // a forward of team 1

inline Fixed fx(double v) { return (Fixed)(v * 65536.0); }

class Keeper : public ::testing::Test {
public:
    int actors[AI_PLAYERS];

    void SetUp() override
    {
        const std::vector<uint8_t> &bank = testbanks::gameBank();
        ASSERT_GT(bank.size(), 16u) << "the game data is not built";
        ASSERT_TRUE(ACTOR_init(const_cast<uint8_t *>(bank.data()), bank.size(), 0));
        ASSERT_TRUE(twoteams::setUp(actors));
        for (int a : actors) {
            ACTOR_setSprintSpeed(a, 7 * 65536);
            ACTOR_setRunSpeed(a, 5 * 65536);
            ACTOR_setAcceleration(a, 32768);
        }
        // Everybody far up the pitch until a test places him.
        for (int i = 0; i < AI_PLAYERS; i++)
            put(i, -1500 + 150 * (i % AI_TEAM_PLAYERS), 1500 + 10 * i);
        for (int t = 0; t < 2; t++) {
            AI_teams[t].slots[ROLE_KEEPER] = t * AI_TEAM_PLAYERS;
            AI_teams[t].playerCount = AI_TEAM_PLAYERS;
        }
        AI_state.playState = PLAYSTATE_IN_PLAY;
        AI_state.restartTaker = AI_state.passReceiver = AI_NONE;
        AI_clock.frameCount = 1000;
        BALL_state.teamLastKicker[0] = BALL_state.teamLastKicker[1] = AI_NONE;
        BALL_state.airDragXZ = 0.004f;
        BALL_state.airDragY = 0.004f;
        BALL_state.gravity = -0.143f;
        BALL_setWeatherSet(0, 0.75f, 0.85f, 0.99f);
        BALL_init();
        KEEPER_init();
        KEEPER_initPenaltyAnims();
    }
    void TearDown() override
    {
        twoteams::tearDown(actors);
        ACTOR_purgeAnims();
    }
    void put(int player, int x, int z)
    {
        WorldPos p{x, 0, z};
        ACTOR_place(actors[player], 1, &p);
    }
    static void launch(double x, double y, double z, double vx, double vy, double vz)
    {
        FixVec3 at{fx(x), fx(y), fx(z)};
        BALL_placeFixed(&at, 0);
        BALL_startFlight(&BALL_state.path, fx(vx), fx(vy), fx(vz), 0, -1);
    }
    // The first crossing of a height on the ball's way down, with its ticks.
    static bool fallingCrossing(int height, WorldPos *at, int *ticks)
    {
        BALL_beginHeightSearch(height);
        uint32_t flags;
        while (BALL_nextHeightCrossing(at, ticks, &flags))
            if (flags & PATHFLAG_FALLING)
                return true;
        return false;
    }
    static int halfLength() { return PITCH_geometry.halfLength; }
};

} // namespace keeperworld
