// Players off the ball: the swerve flags, support positioning toward a
// team-mate on the ball, covering an opponent who keeps the ball, the
// restart zone hold, a human's kick-off place,
// and the face-off's reaction flag sets and refusals.
#include <gtest/gtest.h>

#include "match/ball.h"
#include "match/pitch.h"
#include "match/player/playeract.h"
#include "match/player/playerpos.h"
#include "match/records.h"
#include "tests/match/player/openplay.h"

namespace {

constexpr Fixed ONE = 65536;

// Everybody on his formation place far from the middle (team 0 at the
// negative end) until a test moves him.
class OffBall : public ::testing::Test {
protected:
    int actors[AI_PLAYERS];

    void SetUp() override
    {
        ASSERT_TRUE(openplay::setUp(actors));
        for (int i = 0; i < AI_PLAYERS; i++) {
            const AIPlayer &p = AI_players[i];
            const WorldPos far{-1500 + 300 * p.index, 0, p.team == 0 ? -2000 : 2000};
            AI_teams[p.team].formationTargets[p.index] = far;
            put(i, far.x, far.z);
        }
    }
    void TearDown() override { twoteams::tearDown(actors); }
    void put(int player, int x, int z) { openplay::put(actors[player], x, z); }
    void target(int player, int x, int z)
    {
        AI_teams[AI_players[player].team].formationTargets[AI_players[player].index] = WorldPos{x, 0, z};
    }
};

// Player 7 (team 0) carries the ball from (0, 0) toward (0, 500); a team-1
// opponent passes at a given point.
TEST_F(OffBall, TheSwerveFlagConditions)
{
    struct Case {
        const char *what;
        int ox, oz;
        int state = PLAYSTATE_IN_PLAY;
        uint32_t heldTicks = 15;
        bool running = true, holds = true, expected = false, mate = false;
        uint32_t flag = 0;
    } cases[] = {
        {"ahead on his right", 60, 60, PLAYSTATE_IN_PLAY, 15, true, true, false, false, ACTORFLAG_SWERVE_RIGHT},
        {"ahead on his left", -60, 60, PLAYSTATE_IN_PLAY, 15, true, true, false, false, ACTORFLAG_SWERVE_LEFT},
        {"just within 112", 79, 79, PLAYSTATE_IN_PLAY, 15, true, true, false, false, ACTORFLAG_SWERVE_RIGHT},
        {"113 away", 80, 80},
        {"straight ahead", 0, 60},
        {"13 off his way", 5, 60},
        {"40 off his way", 15, 60, PLAYSTATE_IN_PLAY, 15, true, true, false, false, ACTORFLAG_SWERVE_RIGHT},
        {"straight behind", 0, -60},
        {"ball held 14 ticks", 60, 60, PLAYSTATE_IN_PLAY, 14},
        {"carrier standing", 60, 60, PLAYSTATE_IN_PLAY, 15, false},
        {"carrier without the ball", 60, 60, PLAYSTATE_IN_PLAY, 15, true, false},
        {"carrier expected to receive", 60, 60, PLAYSTATE_IN_PLAY, 15, true, true, true},
        {"a team-mate passing", 60, 60, PLAYSTATE_IN_PLAY, 15, true, true, false, true},
        {"outside play", 60, 60, PLAYSTATE_THROW_IN},
    };
    for (const Case &c : cases) {
        AI_state.playState = c.state;
        AI_state.possessionTicks = c.heldTicks;
        const int passer = c.mate ? 8 : 18;
        put(7, 0, 0);
        put(passer, c.ox, c.oz);
        ACTOR_clearFlags(actors[7], ACTORFLAG_SWERVES);
        const WorldPos way{0, 0, 500};
        ACTOR_moveTo(actors[7], &way);
        ACTOR_updateTargetVector(actors[7]);
        ACTOR_setVelocity(actors[7], c.running ? 6 * ONE : 0, 0);
        BALL_state.holder = c.holds ? 7 : AI_NONE;
        AI_teams[0].slots[ROLE_PASS_RECEIVER] = c.expected ? 7 : AI_NONE;
        EXPECT_EQ(PLAYER_setSwerveFlag(passer, 7), c.flag != 0) << c.what;
        EXPECT_EQ(ACTOR_getFlags(actors[7]) & ACTORFLAG_SWERVES, c.flag) << c.what;
    }
    // Outside play a flag is only ever cleared.
    AI_state.playState = PLAYSTATE_FREE_KICK;
    ACTOR_setFlags(actors[7], ACTORFLAG_SWERVE_LEFT);
    put(7, 0, 0);
    PLAYER_clearSwerve(7);
    EXPECT_EQ(ACTOR_getFlags(actors[7]) & ACTORFLAG_SWERVES, 0u);
}

TEST_F(OffBall, AFormationPlayerSupportsAMateOnTheBallFromNoMoreThan480)
{
    // Player 6's place is T = (0, 0); his team-mate 9 holds the ball near it.
    // He runs to 9's place, cut to 480 from his own along the way.
    struct Case {
        int tx, tz;   // the holder's place
        int ex, ez;   // where player 6 runs
    } cases[] = {
        {300, 0, 300, 0},
        {0, 480, 0, 480},
        {0, 481, 0, 480},
        {1000, 0, 480, 0},
        {600, 800, 288, 384},
        {-700, -700, -340, -340},
    };
    for (const Case &c : cases) {
        target(6, 0, 0);
        put(6, 0, 0);
        target(9, c.tx, c.tz);
        put(9, 100, 100);
        BALL_state.holder = 9;
        PLAYER_setAction(6, ACTION_FORMATION, 0, 1, 0, 0);
        PLAYER_actFormation(6);
        const WorldPos *to = ACTOR_getOwnTarget(actors[6]);
        EXPECT_EQ(to->x, c.ex) << c.tx << " " << c.tz;
        EXPECT_EQ(to->z, c.ez) << c.tx << " " << c.tz;
        EXPECT_LE(MATH_fixlength(to->x, to->z), 480);
    }
    // The holder 320 or more from T: his own place.
    put(9, 320, 0);
    target(9, 1000, 0);
    PLAYER_actFormation(6);
    EXPECT_EQ(ACTOR_getOwnTarget(actors[6])->x, 0);
}

// Team 0's player 10 keeps the ball at (0, 2000) in front of team 1's
// goal. Team 1's player 13, with nobody to mark and his formation place
// 400 to the side of the ball, closes half the way to it once the holder
// has kept it for 120 ticks, no nearer than 4 yards, and follows the ball
// as it moves; otherwise he holds his place (he stood there for as long
// as the holder dithered, the ball within 20 yards of him).
TEST_F(OffBall, ADefenderWithNobodyToMarkClosesOnAnOpponentWhoKeepsTheBall)
{
    struct Case {
        const char *what;
        int px, pz;          // player 13's place (and where he stands)
        int ballX;           // the holder's x
        int holder = 10;
        uint32_t held = 120; // ticks the holder has had the ball
        int ex = 0, ez = 0;  // where he runs
    } cases[] = {
        {"place 400 beside the ball", 400, 2000, 0, 10, 120, 200, 2000},
        {"the ball moved 100 away", 400, 2000, -100, 10, 120, 150, 2000},
        {"place 300 away: 4 yards from the ball", 0, 2300, 0, 10, 120, 0, 2192},
        {"place within 4 yards", 150, 2000, 0, 10, 120, 150, 2000},
        {"held 119 ticks", 400, 2000, 0, 10, 119, 400, 2000},
        {"ball more than 20 yards away", 961, 2000, 0, 10, 120, 961, 2000},
        {"nobody holds it", 400, 2000, 0, AI_NONE, 120, 400, 2000},
        {"a team-mate holds it", 400, 2000, 0, 15, 120, 400, 2000},
    };
    for (const Case &c : cases) {
        target(13, c.px, c.pz);
        put(13, c.px, c.pz);
        put(10, c.ballX, 2000);
        put(15, c.ballX, 2000);
        BALL_state.holder = c.holder;
        BALL_state.pos = WorldPos{c.ballX, 0, 2000};
        AI_state.possessionTicks = c.held;
        PLAYER_setAction(13, ACTION_FORMATION, 0, 1, 0, 0);
        PLAYER_actFormation(13);
        const WorldPos *to = ACTOR_getOwnTarget(actors[13]);
        EXPECT_EQ(to->x, c.ex) << c.what;
        EXPECT_EQ(to->z, c.ez) << c.what;
    }
}

TEST_F(OffBall, APlayerKeptOutOfARestartZoneIsReleasedAfter900Ticks)
{
    // A throw-in for team 1 on the right touchline; team 0's player 7 stands
    // inside its zone while the clearance is on.
    AI_state.playState = PLAYSTATE_THROW_IN;
    AI_state.restartTeam = 1;
    AI_state.flags |= MATCHFLAG_RESTART_CLEARANCE;
    BALL_state.restartSpot = WorldPos{PITCH_geometry.halfWidth, 0, 0};
    put(7, PITCH_geometry.halfWidth - 100, 0);
    target(7, 0, -300);
    AI_players[7].frames = 900;
    WorldPos sent{};
    EXPECT_EQ(PLAYER_holdRestartPlace(7, &sent), 0);
    EXPECT_TRUE(AI_players[7].flags & PLAYERFLAG_RESTART_MARK);
    EXPECT_EQ(sent.x, 0);
    EXPECT_EQ(sent.z, -300);
    EXPECT_EQ(ACTOR_getOwnTarget(actors[7])->z, -300);
    AI_players[7].frames = 901;
    EXPECT_EQ(PLAYER_holdRestartPlace(7, nullptr), 1);
    EXPECT_FALSE(AI_players[7].flags & PLAYERFLAG_RESTART_MARK);

    // The team taking it is never held; nor anybody once play is on.
    AI_players[7].frames = 0;
    AI_state.restartTeam = 0;
    EXPECT_EQ(PLAYER_holdRestartPlace(7, nullptr), 1);
    AI_state.playState = PLAYSTATE_IN_PLAY;
    AI_state.restartTeam = 1;
    AI_players[7].frames = 50;
    EXPECT_EQ(PLAYER_holdRestartPlace(7, nullptr), 1);
    EXPECT_EQ(AI_players[7].frames, 0);
}

TEST_F(OffBall, AHumanWithoutADirectionStays32InsideHisHalfAtAKickOff)
{
    AI_state.playState = PLAYSTATE_KICK_OFF;
    AI_players[7].controller = 0;
    AI_players[18].controller = 1;
    struct Case {
        int player, z, expected;
    } cases[] = {
        {7, 200, -32}, {7, -10, -32}, {7, -32, -32}, {7, -400, -400},
        {18, -200, 32}, {18, 31, 32}, {18, 500, 500},
    };
    for (const Case &c : cases) {
        WorldPos point{100, 0, c.z};
        PLAYER_adjustHumanRestartTarget(c.player, &point);
        EXPECT_EQ(point.z, c.expected) << c.player << " at " << c.z;
        EXPECT_EQ(point.x, 100);
    }
    // Being set up, the kick-off sends him to his own place first.
    AI_state.flags |= MATCHFLAG_RESTART_SETUP;
    target(7, -250, -600);
    WorldPos point{100, 0, 200};
    PLAYER_adjustHumanRestartTarget(7, &point);
    EXPECT_EQ(point.x, -250);
    EXPECT_EQ(point.z, -600);
    // A computer player's point is his own business.
    point = WorldPos{100, 0, 200};
    PLAYER_adjustHumanRestartTarget(8, &point);
    EXPECT_EQ(point.z, 200);
}

TEST_F(OffBall, TheFaceOffsReactionFlagSets)
{
    struct Case {
        int relativeClass;
        bool wall;
        uint32_t set;
    } cases[] = {
        {0, false, 20}, {0, true, 5}, {1, false, 36}, {1, true, 5},
        {2, false, 324}, {2, true, 261}, {3, false, 580}, {3, true, 517},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PLAYER_reactionFlagSet(c.relativeClass, c.wall), c.set) << c.relativeClass << " " << c.wall;
}

TEST_F(OffBall, AFaceOffWithNobodyEndsAtOnce)
{
    AI_state.playState = PLAYSTATE_FREE_KICK;
    for (int slot : {-1, 11, 99}) {
        PLAYER_setAction(7, ACTION_TACKLE_REACTION, 0, 1, slot, 0);
        PLAYER_actTackleReaction(7);
        EXPECT_EQ(AI_players[7].action, ACTION_TAKE_POSITION) << slot;
    }
    AI_teams[1].slots[4] = AI_NONE; // an empty slot
    PLAYER_setAction(7, ACTION_TACKLE_REACTION, 0, 1, 4, 0);
    PLAYER_actTackleReaction(7);
    EXPECT_EQ(AI_players[7].action, ACTION_TAKE_POSITION);

    // A standing opponent 130 away: he steps 48 toward him first.
    AI_teams[1].slots[4] = 15;
    put(7, 0, 0);
    put(15, 0, 130);
    PLAYER_setAction(7, ACTION_TACKLE_REACTION, 0, 1, 4, 0);
    AI_players[7].frames = 9;
    PLAYER_actTackleReaction(7);
    EXPECT_EQ(AI_players[7].action, ACTION_TACKLE_REACTION);
    EXPECT_EQ(AI_players[7].subStep, 3);
    EXPECT_EQ(AI_players[7].frames, 0);
    EXPECT_EQ(ACTOR_getOwnTarget(actors[7])->z, 48);
    // In play the face-off is over for both.
    AI_state.playState = PLAYSTATE_IN_PLAY;
    PLAYER_setAction(15, ACTION_HOLD, 0, 1, 0, 0);
    PLAYER_actTackleReaction(7);
    EXPECT_EQ(AI_players[7].action, ACTION_TAKE_POSITION);
    EXPECT_EQ(AI_players[15].action, ACTION_TAKE_POSITION);
}

} // namespace
