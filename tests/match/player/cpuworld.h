// A world for the computer tactics tests: the game's tuning (ini sources,
// curves, difficulty rows), the game's motion bank, the space-control maps,
// and the 22 players on a standard pitch, team 0 (side 0) attacking the
// positive-z goal, players 0 and 11 keeping goal. Only the players a test
// lines up are on the pitch; every one starts out of the way until placed.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "cmn/config.h"
#include "match/actor.h"
#include "match/aiattrib.h"
#include "match/aimap.h"
#include "match/ball.h"
#include "match/contact.h"
#include "match/pitch.h"
#include "match/player/playeract.h"
#include "match/player/stamina.h"
#include "match/player/wallpass.h"
#include "match/records.h"
#include "match/rng.h"
#include "match/rules/team.h"
#include "match/spacectl.h"
#include "tests/inisources.h"
#include "tests/match/banks.h"

namespace cpuworld {

// Provides the settings memory and a fixture that brings up what the computer players' decisions
// read. SetUp loads the settings, pitch, space maps and motion bank, then clears the global
// records and fills in teams and players. A test next places players with put(), enters them with
// lineUp(), hands over the ball with give() and calls settle() once they stand where it wants
// them. TearDown releases the figures, animations, maps and settings, so the next test starts from
// its own SetUp.
alignas(8) inline uint8_t config[1 << 18];

class World : public ::testing::Test {
protected:
    // A copy for each test, because ACTOR_init takes a writable pointer and the shared bank is
    // const. As a member it outlives TearDown.
    std::vector<uint8_t> bank;

    void SetUp() override
    {
        ASSERT_EQ(CONFIG_init(2000, config, sizeof config), 1);
        ASSERT_GT(loadIniSources(), 0);
        AI_readDifficultyTable();
        PITCH_clear();
        PITCH_init(PITCH_STANDARD_WIDTH, PITCH_STANDARD_LENGTH);
        ASSERT_EQ(AIMAP_init(), 1);
        bank = testbanks::gameBank();
        // gameBank() is empty when the data has not been built; the test stops here instead of
        // passing that on.
        ASSERT_GT(bank.size(), 16u);
        ASSERT_TRUE(ACTOR_init(bank.data(), bank.size(), 0));
        std::memset(AI_players, 0, sizeof AI_players);
        std::memset(AI_teams, 0, sizeof AI_teams);
        std::memset(&AI_state, 0, sizeof AI_state);
        std::memset(&AI_clock, 0, sizeof AI_clock);
        std::memset(&BALL_state, 0, sizeof BALL_state);
        // Zero from the memset would name player 0, so every field that means nobody is set to
        // AI_NONE.
        BALL_state.holder = BALL_state.prevHolder = BALL_state.prevHolder2 = AI_NONE;
        BALL_state.carrier = BALL_state.lastKicker = AI_NONE;
        AI_state.playState = PLAYSTATE_IN_PLAY;
        AI_state.passReceiver = AI_state.restartTaker = AI_state.animBallPlayer = AI_NONE;
        AI_state.frameTargetPlayer = AI_NONE;
        AI_clock.ticksThisFrame = 1;
        AI_clock.frameCount = 1000;
        // A fixed seed makes the random choices repeat from run to run.
        RNG_seed(7);
        for (int t = 0; t < 2; t++) {
            AITeam &team = AI_teams[t];
            team.index = t;
            team.side = t;
            team.opponent = t ^ 1;
            team.aiLevel = 1;
            team.styleIndex = 2;
            team.passStyleIndex = 1;
            team.oneTouchTick = -1;
            for (int &s : team.slots)
                s = AI_NONE;
        }
        for (int p = 0; p < AI_PLAYERS; p++) {
            AIPlayer &pl = AI_players[p];
            pl.team = p / AI_TEAM_PLAYERS;
            pl.index = p % AI_TEAM_PLAYERS;
            pl.isOutfield = pl.index != 0;
            pl.position = pl.positionKey = pl.index;
            pl.controller = AI_NONE;
            pl.dekeSide = 6;
            pl.dekeAnim = -1;
            pl.kickState.receiver = AI_NONE;
            pl.kickState.player = p;
            for (uint8_t &a : pl.attribs)
                a = 4;
            STAMINA_set(p, 100.0f);
            pl.stamina = 100.0f;
            // Created after the records were cleared, since the memset would wipe the handle. The
            // speed calls and put() below need it.
            pl.actor = ACTOR_create();
            ASSERT_GE(pl.actor, 0);
            ACTOR_setRunSpeed(pl.actor, 6 * FIXED_ONE);
            ACTOR_setSprintSpeed(pl.actor, 8 * FIXED_ONE);
            // Parks each team in a row 250 apart, from x = -1500 for index 0 to x = 1000 for index
            // 10, at the end it defends.
            put(p, -1500 + pl.index * 250, pl.team == 0 ? -2400 : 2400);
        }
        PLAYER_resetActions();
        WALLPASS_reset();
        AI_clearIndicators();
    }
    void TearDown() override
    {
        for (const AIPlayer &pl : AI_players)
            ACTOR_destroy(pl.actor);
        ACTOR_purgeAnims();
        AIMAP_purge();
        CONFIG_shutdown();
        BALL_state.holder = AI_NONE;
    }
    // Moves the figure only; the pair cache and the space diagrams are brought up to date by
    // settle().
    void put(int player, int32_t x, int32_t z, int heading = 0)
    {
        WorldPos p{x, 0, z};
        ACTOR_place(AI_players[player].actor, 1, &p);
        ACTOR_setHeading(AI_players[player].actor, heading);
    }
    // Fills the slots in the order given: {0, 5, 9} sets slots 0 to 2 and a count of 3. Slots past
    // the count keep their earlier entries.
    void lineUp(int team, std::initializer_list<int> players)
    {
        AI_teams[team].playerCount = (int)players.size();
        int i = 0;
        for (int p : players)
            AI_teams[team].slots[i++] = p;
    }
    // The ball at the player's feet, his.
    void give(int player)
    {
        const WorldPos &at = *ACTOR_getPosition(AI_players[player].actor);
        // The ball lies 20 units toward positive x whatever the player's heading. Positions are
        // whole units, hence the scaling to fixed point.
        FixVec3 b{(at.x + 20) * FIXED_ONE, 0, at.z * FIXED_ONE};
        BALL_placeFixed(&b, 0);
        BALL_givePossession(player, 1);
    }
    // After the players moved: the diagrams and the pair cache.
    void settle()
    {
        CONTACT_resetPairCache();
        AI_rebuildAllSpace();
    }
    // Hands out a reference and not a copy, so keep a WorldPos of your own to compare positions
    // before and after a move.
    const WorldPos &pos(int player) { return *ACTOR_getPosition(AI_players[player].actor); }
};

} // namespace cpuworld
