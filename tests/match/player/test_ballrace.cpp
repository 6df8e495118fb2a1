// The loose-ball race: the row queries, the scan's decisions on real ball
// paths (contested or clear by the trailing team's chase delay, a ball out of
// reach above the players) and the score terms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "match/actor.h"
#include "match/ball.h"
#include "match/ballflight.h"
#include "match/pitch.h"
#include "match/player/ballrace.h"
#include "match/player/wallpass.h"
#include "match/records.h"
#include "tests/match/kickworld.h"

namespace {

constexpr Fixed ONE = 65536;

int lastMode = -1;
void recordMode(int, int mode) { lastMode = mode; }

// Both teams' players far from the middle (team 0 at the negative end),
// standing, on a standard pitch with the dry ball of the kick tests.
class BallRace : public ::testing::Test {
protected:
    void SetUp() override
    {
        kickworld::setUp();
        std::memset(&AI_clock, 0, sizeof AI_clock);
        AI_clock.frameCount = 1000;
        for (int i = 0; i < AI_PLAYERS; i++) {
            AIPlayer &p = AI_players[i];
            p.actor = ACTOR_create();
            ASSERT_GE(p.actor, 0);
            AI_teams[p.team].slots[p.index] = i;
            ACTOR_setRunSpeed(p.actor, 5 * ONE);
            ACTOR_setSprintSpeed(p.actor, 7 * ONE);
            ACTOR_setAcceleration(p.actor, ONE / 2);
            put(i, -1500 + 300 * p.index, p.team == 0 ? -2500 : 2500);
        }
        AI_teams[0].playerCount = AI_teams[1].playerCount = AI_TEAM_PLAYERS;
        AI_teams[0].aiLevel = AI_teams[1].aiLevel = 1; // both professional
        BALL_state.holder = BALL_state.prevHolder = BALL_state.prevHolder2 = BALL_state.lastKicker = AI_NONE;
        BALLRACE_reset();
        WALLPASS_reset();
        lastMode = -1;
        BALLRACE_setTracer(recordMode);
    }
    void TearDown() override
    {
        BALLRACE_setTracer(nullptr);
        for (AIPlayer &p : AI_players)
            ACTOR_destroy(p.actor);
        kickworld::tearDown();
    }
    void put(int player, int x, int z)
    {
        WorldPos at{x, 0, z};
        ACTOR_place(AI_players[player].actor, 1, &at);
    }
    // A new flight from (x, y, z) with a velocity in units a tick.
    void launch(int x, int y, int z, Fixed vx, Fixed vy, Fixed vz)
    {
        FixVec3 at{x * ONE, y * ONE, z * ONE};
        BALL_placeFixed(&at, 0);
        BALL_startFlight(&BALL_state.path, vx, vy, vz, 0, -1);
        BALL_state.path.launchStamp = (int32_t)AI_clock.frameCount;
    }
};

TEST_F(BallRace, TheRowQueries)
{
    struct Case {
        int32_t arrival0, arrival1;
        int winner;
        int32_t lead0, lead1;
    } cases[] = {
        {1030, -1, 0, 180, -180},   // only team 0's row has an arrival
        {-1, 1030, 1, -180, 180},
        {-1, -1, -1, -180, -180},   // neither
        {1030, 1030, -1, 0, 0},     // together: no winner
        {1030, 1050, 0, 20, -20},
        {1070, 1050, 1, -20, 20},
    };
    for (const Case &c : cases) {
        BALLRACE_reset();
        if (c.arrival0 != -1)
            BALLRACE_setChaser(5, c.arrival0, 11);
        if (c.arrival1 != -1)
            BALLRACE_setChaser(16, c.arrival1, -11);
        EXPECT_EQ(BALLRACE_getWinningTeam(), c.winner) << c.arrival0 << " " << c.arrival1;
        EXPECT_EQ(BALLRACE_getLead(0), c.lead0) << c.arrival0 << " " << c.arrival1;
        EXPECT_EQ(BALLRACE_getLead(1), c.lead1) << c.arrival0 << " " << c.arrival1;
        EXPECT_EQ(BALLRACE_getArrival(0), c.arrival0);
        EXPECT_EQ(BALLRACE_getChaser(1), c.arrival1 == -1 ? AI_NONE : 16);
    }
    // Outside 0 and 1 nothing is read or written.
    EXPECT_EQ(BALLRACE_getChaser(2), AI_NONE);
    EXPECT_EQ(BALLRACE_getArrival(-1), -1);
    EXPECT_EQ(BALLRACE_getLead(7), -180);
    BALLRACE_setChaser(22, 5, 5);
    BALLRACE_setChaser(-1, 5, 5);
    EXPECT_EQ(BALLRACE_getValue(0), 11);
}

TEST_F(BallRace, ABallAboveThePlayersAllAlongIsNobodys)
{
    // Straight up from the centre spot: from the first sampled tick to the
    // end of the predicted path it is higher than any player reaches.
    put(7, 0, -40);
    put(18, 0, 40);
    launch(0, 0, 0, 0, 18 * ONE, 0);
    BALLRACE_setChaser(7, 1234, 77);
    EXPECT_EQ(BALLRACE_update(), 0);
    EXPECT_EQ(lastMode, BALLRACE_NONE);
    EXPECT_EQ(BALLRACE_getChaser(0), 7);
    EXPECT_EQ(BALLRACE_getArrival(0), 1234);
    EXPECT_EQ(BALLRACE_getValue(0), 77);
    EXPECT_EQ(BALLRACE_getChaser(1), AI_NONE);
}

// A ball rolling slowly along the halfway line; team 0's player 7 waits
// beside its path and team 1's player 18 comes from farther off. Moving him
// back a unit at a time raises 7's lead by about one: the race is contested
// up to the chase delay of the trailing team's level (0, 80, 160) and clear
// beyond it, whatever the leading team's level.
TEST_F(BallRace, TheTrailingTeamContestsUpToItsLevelsChaseDelay)
{
    struct Case {
        int leaderLevel, trailerLevel;
        int32_t delay;
    } cases[] = {{1, 1, 80}, {1, 0, 0}, {0, 2, 160}, {2, 1, 80}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "levels " << c.leaderLevel << " v " << c.trailerLevel);
        AI_teams[0].aiLevel = c.leaderLevel;
        AI_teams[1].aiLevel = c.trailerLevel;
        int32_t mostContested = -1, leastClear = 1 << 30;
        for (int d = 0; d < 400; d++) {
            put(7, 400, -60);
            put(18, 400, 60 + d);
            launch(0, 0, 0, 4 * ONE, 0, 0);
            BALLRACE_reset();
            AI_state.raceNotBefore = 0;
            ASSERT_EQ(BALLRACE_update(), 1);
            if (lastMode == BALLRACE_CONTESTED) {
                const int32_t lead = BALLRACE_getValue(0);
                if (lead < 0)
                    continue; // 18 got there first
                mostContested = std::max(mostContested, lead);
                EXPECT_EQ(BALLRACE_getChaser(0), 7);
                EXPECT_EQ(BALLRACE_getChaser(1), 18);
                EXPECT_EQ(BALLRACE_getValue(1), -lead);
                EXPECT_EQ(BALLRACE_getArrival(0), BALLRACE_getArrival(1));
                EXPECT_EQ(AI_state.raceNotBefore, (uint32_t)BALLRACE_getArrival(0) + 5);
            } else {
                ASSERT_EQ(lastMode, BALLRACE_CLEAR) << "at " << d;
                // The beaten team's row: the leader's opponent, no arrival, -1600.
                EXPECT_EQ(BALLRACE_getChaser(1), 18);
                EXPECT_EQ(BALLRACE_getArrival(1), -1);
                EXPECT_EQ(BALLRACE_getValue(1), -1600);
                // The winners' row: their best-scored candidate, 180 ahead.
                EXPECT_EQ(BALLRACE_getChaser(0), 7);
                EXPECT_GE(BALLRACE_getArrival(0), 1015);
                EXPECT_GT(BALLRACE_getValue(0), c.delay);
                EXPECT_EQ(BALLRACE_getLead(0), 180);
                EXPECT_EQ(BALLRACE_getWinningTeam(), 0);
                EXPECT_EQ(AI_state.raceNotBefore, (uint32_t)BALLRACE_getArrival(0) + 5);
                leastClear = std::min(leastClear, BALLRACE_getValue(0));
            }
        }
        // The line falls at the delay: contested leads reach it, clear ones
        // start just past it. (Without a delay only a meeting at the same
        // tick is contested.)
        EXPECT_GT(leastClear, c.delay);
        EXPECT_LE(leastClear, c.delay + 3);
        if (c.delay > 0) {
            EXPECT_LE(mostContested, c.delay);
            EXPECT_GE(mostContested, c.delay - 2);
        }
    }
}

TEST_F(BallRace, TheScoreTerms)
{
    put(7, 0, -300);
    RaceCandidate base{};
    base.player = 7;
    base.opponent = 18;
    base.arrival = (int32_t)AI_clock.frameCount;
    base.point = WorldPos{0, 100, 0};
    base.heading = 0;  // straight at the goal he attacks
    base.distance = 300;
    RaceScoreTerms t;

    RaceCandidate c = base;
    c.arrival += 30;
    ASSERT_GE(BALLRACE_scoreCandidate(&c, &t), 0);
    EXPECT_EQ(t.time, 1500);
    EXPECT_EQ(t.towardGoal, 400);
    EXPECT_EQ(t.lowBall, 0);
    EXPECT_EQ(t.close, 0);
    c.arrival = base.arrival + 200;
    BALLRACE_scoreCandidate(&c, &t);
    EXPECT_EQ(t.time, 0);
    c.arrival = base.arrival;
    BALLRACE_scoreCandidate(&c, &t);
    EXPECT_EQ(t.time, 0);

    struct Case {
        const char *what;
        int32_t x, lead, margin;
        int32_t room, lead_, leadAgainst, marginTerm;
    } cases[] = {
        {"64 from the touchline", PITCH_geometry.halfWidth - 64, 0, 0, 256, 0, 0, 0},
        {"10 from it", PITCH_geometry.halfWidth - 10, 0, 0, 4, 0, 0, 0},
        {"on it", PITCH_geometry.halfWidth, 0, 0, 0, 0, 0, 0},
        {"lead 300", 0, 300, 0, 256, 400, 512, 0},
        {"lead 100", 0, 100, 0, 256, 150, 0, 0},
        {"margin 100", 0, 0, 100, 256, 0, 0, 125},
        {"margin 400", 0, 0, 400, 256, 0, 0, 200},
    };
    for (const Case &k : cases) {
        c = base;
        c.point.x = k.x;
        c.lead = k.lead;
        c.margin = k.margin;
        ASSERT_GE(BALLRACE_scoreCandidate(&c, &t), 0) << k.what;
        EXPECT_EQ(t.room, k.room) << k.what;
        EXPECT_EQ(t.lead, k.lead_) << k.what;
        if (k.lead >= 256) {
            EXPECT_EQ(t.leadAgainst, k.leadAgainst) << k.what;
        }
        EXPECT_EQ(t.margin, k.marginTerm) << k.what;
    }

    // Low, near and a comfortable lead; the one-two's runner.
    c = base;
    c.point = WorldPos{0, 30, -260};
    c.lead = 600;
    c.distance = 40;
    WALLPASS_setRunner(7);
    const int32_t total = BALLRACE_scoreCandidate(&c, &t);
    EXPECT_EQ(t.lowBall, 151);
    EXPECT_EQ(t.close, 500);
    EXPECT_EQ(t.comfort, 200);
    EXPECT_EQ(t.oneTwo, 5000);
    EXPECT_EQ(total, t.time + t.towardGoal + t.pace + t.room + t.close + t.lowBall + t.comfort + t.lead +
                         t.leadAgainst + t.margin + t.oneTwo);
    BALL_state.prevHolder = 7; // he has just played it: no bonus
    BALLRACE_scoreCandidate(&c, &t);
    EXPECT_EQ(t.oneTwo, 0);
}

TEST_F(BallRace, ATeamLetsTheBallRunOutForItsOwnRestart)
{
    // The last touch was team 1's (player 18), so over a touchline the
    // throw-in is team 0's; over team 1's goal line (positive z) it is a
    // corner for team 0, over team 0's a goal kick for team 0.
    BALL_state.lastKicker = 18;
    const int32_t touch = PITCH_geometry.halfWidth + BALL_RADIUS, line = PITCH_geometry.halfLength + 10;
    struct Case {
        const char *what;
        int player;
        int32_t x, z;
        uint32_t flags;
        int32_t lead;
        bool letGo;
    } cases[] = {
        {"throw-in, its team 159 ahead", 7, touch, 0, PATHFLAG_OUT, 159, true},
        {"throw-in, its team 160 ahead", 7, touch, 0, PATHFLAG_OUT, 160, false},
        {"throw-in, the other team", 18, touch, 0, PATHFLAG_OUT, 20, false},
        {"inside the touchline", 7, touch - 1, 0, 0, 20, false},
        {"corner, 111 ahead", 18, 0, line, PATHFLAG_OUT, 111, true},
        {"corner, 112 ahead", 7, 0, line, PATHFLAG_OUT, 112, false},
        {"goal kick, 719 ahead", 7, 0, -line, PATHFLAG_OUT, 719, true},
        {"goal kick, the other team", 18, 0, -line, PATHFLAG_OUT, 0, false},
        {"goal, attackers 81 ahead", 7, 0, line, PATHFLAG_OUT | PATHFLAG_GOAL, 81, true},
        {"goal, attackers 80 ahead", 7, 0, line, PATHFLAG_OUT | PATHFLAG_GOAL, 80, false},
    };
    for (const Case &k : cases) {
        RaceCandidate c{};
        c.player = k.player;
        c.opponent = AI_NONE;
        c.arrival = (int32_t)AI_clock.frameCount + 20;
        c.point = WorldPos{k.x, 0, k.z};
        c.flags = k.flags;
        c.lead = k.lead;
        const int32_t score = BALLRACE_scoreCandidate(&c);
        EXPECT_EQ(score < 0, k.letGo) << k.what << ": " << score;
    }
    // Without a last toucher nobody lets it go.
    BALL_state.lastKicker = AI_NONE;
    RaceCandidate c{};
    c.player = 7;
    c.point = WorldPos{touch, 0, 0};
    c.flags = PATHFLAG_OUT;
    EXPECT_GE(BALLRACE_scoreCandidate(&c), 0);
}

} // namespace
