// Restart positioning: the reference points, the possession team, the
// marking refresh, the wall and the set-piece mates.
#include "match/rules/restart.h"

#include "match/actor.h"
#include "match/ai.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/player/ballrace.h"
#include "match/player/playeract.h"
#include "match/records.h"
#include "match/rules/mark.h"
#include "match/rules/referee.h"
#include "match/rules/team.h"
#include "shell/event.h"

#include <gtest/gtest.h>

#include "tests/match/twoteams.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

std::vector<int32_t> wallEvents;
void onWall(int, const void *payload)
{
    int32_t w;
    std::memcpy(&w, payload, 4);
    wallEvents.push_back(w);
}

class Restart : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(twoteams::setUp(actors));
        for (int t = 0; t < 2; t++)
            AI_teams[t].playerCount = AI_TEAM_PLAYERS;
        for (int i = 0; i < AI_PLAYERS; i++) {
            AIPlayer &p = AI_players[i];
            p.position = p.positionKey = p.index == 0 ? 0 : p.index;
            p.markTarget = p.markedBy = p.setPieceSlot = AI_NONE;
            p.formationSlot = p.index;
            put(i, -1500 + 140 * p.index, i < AI_TEAM_PLAYERS ? -1000 : 1000);
        }
        BALL_state.prevHolder = BALL_state.prevHolder2 = BALL_state.lastKicker = AI_NONE;
        BALL_state.arrivalTick = -1;
        AI_state.restartTaker = AI_NONE;
        BALLRACE_reset();
        RESTART_reset();
        EVENT_reset();
        wallEvents.clear();
        EVENT_subscribe(EVENT_WALL_FORMED, 4, onWall);
    }
    void TearDown() override
    {
        EVENT_reset();
        twoteams::tearDown(actors);
    }
    void put(int player, int32_t x, int32_t z)
    {
        WorldPos p{x, 0, z};
        ACTOR_place(AI_players[player].actor, 1, &p);
    }
    int actors[AI_PLAYERS];
};

// A throw-in is taken where the ball left over the touchline, but never
// from behind a goal line: a ball out at the corner beyond the goal line
// would be thrown out again at once, for ever.
TEST_F(Restart, AThrowInIsTakenInsideTheGoalLines)
{
    const PitchGeometry &g = PITCH_geometry;
    struct Case {
        int32_t x, z, spotX, spotZ;
    } cases[] = {
        {g.halfWidth + 10, 1000, g.halfWidth + 42, 1000},
        {-g.halfWidth - 10, -1000, -g.halfWidth - 42, -1000},
        {g.halfWidth + 10, g.halfLength + 30, g.halfWidth + 42, g.halfLength - 48},
        {-g.halfWidth - 5, -g.halfLength - 40, -g.halfWidth - 37, -g.halfLength + 48},
        {g.halfWidth + 10, g.halfLength - 20, g.halfWidth + 42, g.halfLength - 48},
    };
    for (const Case &c : cases) {
        BALL_state.outPoint = WorldPos{c.x, 20, c.z};
        REFEREE_findRestartPosition(PLAYSTATE_THROW_IN);
        EXPECT_EQ(BALL_state.restartSpot.x, c.spotX) << c.x << "," << c.z;
        EXPECT_EQ(BALL_state.restartSpot.z, c.spotZ) << c.x << "," << c.z;
        EXPECT_EQ(BALL_state.restartSpot.y, 0);
    }
}

TEST_F(Restart, FreeKickReferencePoints)
{
    const int32_t goal = PITCH_geometry.halfLength; // team 0 attacks +z
    struct Case {
        const char *what;
        int32_t fromLine;
        int32_t x;
        int32_t refZ;
    } cases[] = {
        {"3000 from the goal line: 2400 ahead of the ball", 3000, 1000, goal - 3000 + 2400},
        {"2000 from it: 480 in front of the line", 2000, -1000, goal - 480},
        {"2880 from it counts as near", 2880, 0, goal - 480},
    };
    AI_state.restartTeam = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BALL_state.pos = WorldPos{c.x, 0, goal - c.fromLine};
        RESTART_updateFocus(PLAYSTATE_FREE_KICK);
        for (int t = 0; t < 2; t++) {
            EXPECT_EQ(RESTART_state.refPoint[t].z, c.refZ);
            EXPECT_EQ(RESTART_state.refPoint[t].x, (int32_t)((c.x * 19660LL + 32768) >> 16));
        }
        EXPECT_EQ(RESTART_state.focusPlayer, AI_NONE);
    }
    // Team 1 attacks -z.
    AI_state.restartTeam = 1;
    BALL_state.pos = WorldPos{0, 0, -goal + 3000};
    RESTART_updateFocus(PLAYSTATE_FREE_KICK);
    EXPECT_EQ(RESTART_state.refPoint[0].z, -goal + 600);
}

TEST_F(Restart, KeepersBallReferencePoints)
{
    const WorldPos before{123, 0, 456};
    RESTART_state.refPoint[0] = RESTART_state.refPoint[1] = before;
    // A goal kick before the keeper has the ball: unchanged.
    RESTART_updateFocus(PLAYSTATE_GOAL_KICK);
    for (int t = 0; t < 2; t++) {
        EXPECT_EQ(RESTART_state.refPoint[t].x, before.x);
        EXPECT_EQ(RESTART_state.refPoint[t].z, before.z);
    }
    // Team 1's keeper holds it in his hands in play: his team to the middle
    // of its half, the other to the centre spot.
    BALL_state.holder = 11;
    BALL_state.flags |= BALLFLAG_AT_FEET;
    RESTART_updateFocus(PLAYSTATE_IN_PLAY);
    EXPECT_EQ(RESTART_state.refPoint[1].z, PITCH_geometry.halfLength / 2);
    EXPECT_EQ(RESTART_state.refPoint[0].z, 0);
    EXPECT_EQ(RESTART_state.focusPlayer, AI_NONE);
}

TEST_F(Restart, PossessionByRaceOrByHalf)
{
    struct Case {
        const char *what;
        int32_t arrival0, arrival1; // the race rows (-1 none)
        int32_t chaserZ;            // team 0's chaser
        int32_t ballZ;
        int team;
    } cases[] = {
        {"team 0 wins by 11 ticks", 20, 31, -500, 500, 0},
        {"team 0 wins by 10 ticks: by the half (team 1's half)", 20, 30, -500, 500, 0},
        {"team 0 wins by 10 ticks: by the half (team 0's half)", 20, 30, -500, -500, 1},
        {"team 0 wins by 5 ticks with its chaser in its attacking third", 20, 25, 1500, -500, 0},
        {"a tie: by the half", 20, 20, 1500, 500, 0},
        {"a tie in team 0's half", 20, 20, 1500, -500, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BALLRACE_reset();
        put(5, 0, c.chaserZ);
        BALLRACE_setChaser(5, c.arrival0, 0);
        BALLRACE_setChaser(16, c.arrival1, 0);
        BALL_state.pos = WorldPos{0, 0, c.ballZ};
        RESTART_state.possessionTeam = c.team ^ 1;
        RESTART_updatePossession(PLAYSTATE_IN_PLAY);
        EXPECT_EQ(RESTART_getPossessionTeam(), c.team);
    }
    // A holder decides; out of play the restart taker before him.
    BALL_state.holder = 16;
    RESTART_updatePossession(PLAYSTATE_IN_PLAY);
    EXPECT_EQ(RESTART_getPossessionTeam(), 1);
    AI_state.restartTaker = 4;
    RESTART_updatePossession(PLAYSTATE_THROW_IN);
    EXPECT_EQ(RESTART_getPossessionTeam(), 0);
}

TEST_F(Restart, MarkingRefreshWaitsSixtyFramesOrANewFocus)
{
    // Team 1's player 20 holds the ball still in play.
    BALL_state.holder = 20;
    BALL_state.pos = WorldPos{0, 0, -1000};
    put(20, 0, -1000);
    AI_state.playState = PLAYSTATE_IN_PLAY;
    RESTART_updateTargets(PLAYSTATE_IN_PLAY, 0); // possession changes to team 1: targets
    EXPECT_EQ(RESTART_state.markTeam, AI_NONE);
    std::vector<uint32_t> refreshes;
    for (uint32_t frame = 1; frame <= 130; frame++) {
        AI_clock.frameCount = frame;
        RESTART_updateTargets(PLAYSTATE_IN_PLAY, 0);
        if (RESTART_state.markStamp == frame && RESTART_state.markTeam == 1)
            refreshes.push_back(frame);
    }
    // Frame 1 still recomputes the targets: the possession push moved over
    // to team 1's reference point. Then the marking every 61 frames.
    EXPECT_EQ(refreshes, (std::vector<uint32_t>{2, 63, 124}));
    // A new holder of the same team refreshes at once.
    AI_clock.frameCount = 131;
    BALL_state.holder = 19;
    put(19, 0, -1000);
    RESTART_updateTargets(PLAYSTATE_IN_PLAY, 0);
    EXPECT_EQ(RESTART_state.markStamp, 131u);
    EXPECT_EQ(RESTART_state.markFocus, 19);
}

TEST_F(Restart, WallSizeAndDistance)
{
    const int32_t goal = -PITCH_geometry.halfLength; // team 0 defends -z
    const int32_t boxEdge = PITCH_geometry.halfLength - 864;
    struct Case {
        const char *what;
        int32_t x, z;
        int members; // -1: no wall
    } cases[] = {
        {"2401 from the near post: no wall", -201, goal + 2401, -1},
        {"2400 from it: a wall of three (far out)", -201, goal + 2400, 3},
        {"close in, central: four", -300, -(boxEdge - 192) - 50, 4},
        {"wider than 1056: three", -1100, -(boxEdge - 100), 3},
        {"on the +x side: four", 400, -(boxEdge - 100), 4},
    };
    AI_state.restartTeam = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (AIPlayer &p : AI_players)
            p.flags = 0;
        wallEvents.clear();
        AI_state.flags = 0;
        BALL_state.restartSpot = WorldPos{c.x, 0, c.z};
        TEAM_formWall(0);
        if (c.members < 0) {
            EXPECT_TRUE(wallEvents.empty());
            EXPECT_FALSE(AI_state.flags & MATCHFLAG_WALL_FORMED);
            continue;
        }
        ASSERT_EQ((int)wallEvents.size(), c.members);
        EXPECT_TRUE(AI_state.flags & MATCHFLAG_WALL_FORMED);
        EXPECT_EQ((AI_state.flags & MATCHFLAG_WALL_PLUS_X) != 0, c.x >= 1);
        // Each member: the wall action, flagged, no longer left out of the
        // searches, running to his point 480 from the ball toward the near
        // post, 32 apart.
        const WorldPos post{c.x < 1 ? -201 : 201, 0, goal};
        const double heading = std::atan2((double)post.x - c.x, (double)post.z - c.z);
        for (size_t k = 0; k < wallEvents.size(); k++) {
            const AIPlayer &m = AI_players[wallEvents[k]];
            EXPECT_EQ(m.team, 0);
            EXPECT_NE(m.index, 0) << "never the goalkeeper";
            EXPECT_EQ(m.action, ACTION_WALL);
            EXPECT_EQ(m.flags & (PLAYERFLAG_WALL | PLAYERFLAG_SKIP_SEARCH), PLAYERFLAG_WALL);
            const WorldPos *t = ACTOR_getTarget(m.actor);
            ASSERT_NE(t, nullptr);
            const double along = (t->x - c.x) * std::sin(heading) + (t->z - c.z) * std::cos(heading);
            const double across = (t->x - c.x) * std::cos(heading) - (t->z - c.z) * std::sin(heading);
            EXPECT_NEAR(along, 480, 2);
            EXPECT_NEAR(std::fabs(across), 32.0 * k, 2);
        }
    }
}

TEST_F(Restart, SetPieceMatesNeedABallPlayer)
{
    AI_state.restartTeam = 0;
    AI_state.playState = PLAYSTATE_CORNER_KICK;
    BALL_state.pos = WorldPos{-1779, 0, PITCH_geometry.halfLength - 6};
    AI_teams[0].slots[ROLE_BALL_PLAYER] = AI_NONE;
    TEAM_chooseSetPieceMates(0);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(AI_teams[0].slots[ROLE_SET_PIECE_MATE + i], AI_NONE);

    // With a taker at the corner: three different outfield mates, each with
    // his slot, and nobody left out of the searches afterwards.
    put(9, -1750, PITCH_geometry.halfLength - 20);
    AI_teams[0].slots[ROLE_BALL_PLAYER] = 9;
    put(4, 201, PITCH_geometry.halfLength - 480);  // far post
    put(5, -201, PITCH_geometry.halfLength - 480); // near post
    put(6, 0, PITCH_geometry.halfLength - 864);    // box edge
    TEAM_chooseSetPieceMates(0);
    EXPECT_EQ(AI_teams[0].slots[ROLE_SET_PIECE_MATE + 0], 4);
    EXPECT_EQ(AI_teams[0].slots[ROLE_SET_PIECE_MATE + 1], 5);
    EXPECT_EQ(AI_teams[0].slots[ROLE_SET_PIECE_MATE + 2], 6);
    for (int i = 0; i < AI_TEAM_PLAYERS; i++) {
        const int slot = i == 4 ? 0 : i == 5 ? 1 : i == 6 ? 2 : AI_NONE;
        EXPECT_EQ(AI_players[i].setPieceSlot, slot) << i;
        EXPECT_FALSE(AI_players[i].flags & PLAYERFLAG_SKIP_SEARCH) << i;
    }
    TEAM_clearSetPieceMates(0);
    EXPECT_EQ(AI_players[4].setPieceSlot, AI_NONE);
    EXPECT_EQ(AI_teams[0].slots[ROLE_SET_PIECE_MATE], AI_NONE);
}

TEST(RestartCorner, ClassByLineUpCode)
{
    int codes[] = {0, 1, 8, 9, 25, 26, 31};
    int classes[] = {3, 1, 1, 2, 2, 3, 3};
    for (int i = 0; i < 7; i++) {
        AI_players[3].position = codes[i];
        EXPECT_EQ(TEAM_classifyForCorner(3), classes[i]) << codes[i];
    }
}

} // namespace
