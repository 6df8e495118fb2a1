// The buttons off the ball and at a penalty: the penalty power press and its
// aim, the change of taker and the run-up side, the high-ball hold that
// hands control to the team-mate under the ball, the kick prepared for a
// high ball's arrival, and the one-touch requests.
#include "tests/match/player/padworld.h"

#include "match/player/human.h"
#include "match/player/restarts.h"
#include "match/player/setpiece.h"
#include "shell/padtrack.h"

namespace {

using namespace padworld;

int32_t g_aim[2];
int g_kicks;
void captureAim(void *, const void *argument)
{
    const int32_t *a = static_cast<const int32_t *>(argument);
    g_aim[0] = a[0];
    g_aim[1] = a[1];
    g_kicks++;
}

class PlayerButtons : public World {
protected:
    void SetUp() override
    {
        World::SetUp();
        g_kicks = 0;
    }
    // Everybody back in his default action.
    void idle()
    {
        for (int p = 0; p < AI_PLAYERS; p++)
            PLAYER_endAction(p);
    }
    // A penalty press by the taker with the ball at z: the stick held
    // through the press, released at `release` (-1 never); the update at
    // which it finished.
    int penaltyPress(int z, int x, int y, int release, int kind = KIND_ANALOG)
    {
        put(HUMAN, 0, z > 0 ? z - 200 : z + 200);
        FixVec3 b{0, 0, z * FIXED_ONE};
        BALL_placeFixed(&b, 0);
        BALL_givePossession(HUMAN, 0);
        PadTrackSlot s{};
        s.object = &AI_players[HUMAN];
        s.callbackA = captureAim;
        pad(x, y, 0, kind);
        for (int t = 0; t < 200; t++) {
            s.heldTime = t;
            if (HUMAN_penaltyPower(&s, t == release ? 0 : 127))
                return t;
        }
        return -1;
    }
};

TEST_F(PlayerButtons, ThePenaltyPressAimsByTheAverageStickAndThePower)
{
    const PitchGeometry &g = PITCH_geometry;
    // Power after 20 ticks: 20 x 13 x 127 = 33020 (f = 0.5038); a full
    // stick averages 127 -> 63 -> 63 x 201 = 12663 -> / 128 = 98 across,
    // 63 x 67 / 128 + 67 = 99 up.
    struct Case {
        int z, x, y, kind;
        int32_t aimX, aimY;
    } cases[] = {
        {2180, 0, 0, KIND_ANALOG, 0, g.goalHeight / 2},  // centred: the middle of the goal
        {2180, 127, 127, KIND_ANALOG, -98, 99},          // up and right, at the +z end: x negated
        {-2180, 127, 127, KIND_ANALOG, 98, 99},          // the other end mirrors x
        {-2180, -127, -127, KIND_ANALOG, -98, 35},       // down and left
        {-2180, 1, 1, KIND_DIGITAL, 98, 99},             // a digital pad counts as 127
    };
    for (const Case &c : cases) {
        g_kicks = 0;
        EXPECT_EQ(penaltyPress(c.z, c.x, c.y, 20, c.kind), 20);
        ASSERT_EQ(g_kicks, 1);
        EXPECT_EQ(g_aim[0], c.aimX) << c.z << " " << c.x << "," << c.y;
        EXPECT_EQ(g_aim[1], c.aimY) << c.z << " " << c.x << "," << c.y;
        EXPECT_EQ(CONTROL_getPowerMeter(0), 33020);
    }
}

TEST_F(PlayerButtons, APenaltyPressEndsAtFullPowerOrAtOnce)
{
    // Held: the first update at full power kicks (40 x 13 x 127 >= 65536).
    EXPECT_EQ(penaltyPress(2180, 127, 0, -1), 40);
    EXPECT_EQ(g_kicks, 1);
    EXPECT_GE(CONTROL_getPowerMeter(0), ONE);
    EXPECT_LT(g_aim[0], -190); // right across the goal, at the +z end
    // Let go at its first update: no average to take, the middle of the goal.
    EXPECT_EQ(penaltyPress(2180, 127, 127, 0), 0);
    EXPECT_EQ(g_aim[0], 0);
    EXPECT_EQ(g_aim[1], PITCH_geometry.goalHeight / 2);
    // Somebody else holds the ball: finished, no kick.
    g_kicks = 0;
    PadTrackSlot s{};
    s.object = &AI_players[HUMAN];
    s.callbackA = captureAim;
    BALL_givePossession(11, 0);
    EXPECT_EQ(HUMAN_penaltyPower(&s, 127), 1);
    EXPECT_EQ(g_kicks, 0);
}

TEST_F(PlayerButtons, ThePenaltyKickStoresTheAimAndLetsTheTakerKick)
{
    AI_state.restartInputOpen = 1;
    AI_state.restartRequest = 5;
    const int32_t aim[2] = {-98, 99};
    HUMAN_penaltyKick(HUMAN, aim);
    EXPECT_EQ(AI_players[HUMAN].meetPoint[0], -98);
    EXPECT_EQ(AI_players[HUMAN].meetPoint[1], 99);
    EXPECT_EQ(AI_state.restartInputOpen, 0);
    EXPECT_EQ(AI_state.restartRequest, 0);
}

TEST_F(PlayerButtons, TheTakerChangesOnlyAtAPenaltyWithPlayersEnough)
{
    struct Case {
        int playState, pending, players;
        bool changes;
    } cases[] = {
        {PLAYSTATE_PENALTY_KICK, PLAYSTATE_PENALTY_KICK, 11, true},
        {PLAYSTATE_SHOOTOUT_KICK, PLAYSTATE_PENALTY_KICK, 11, false}, // a shoot-out kick
        {PLAYSTATE_FREE_KICK, PLAYSTATE_FREE_KICK, 11, false},        // not a penalty
        {PLAYSTATE_PENALTY_KICK, PLAYSTATE_PENALTY_KICK, 2, false},   // too few players
    };
    for (const Case &c : cases) {
        idle();
        g_posted.clear();
        AI_state.playState = c.playState;
        AI_state.pendingRestart = c.pending;
        AI_teams[0].playerCount = c.players;
        PLAYER_setAction(HUMAN, ACTION_PENALTY_TAKER, 0, 1, 4321, 0);
        HUMAN_changePenaltyTaker(HUMAN);
        EXPECT_EQ(AI_players[HUMAN].action == ACTION_PENALTY_TAKER, !c.changes) << c.playState;
        EXPECT_EQ(AI_players[10].action == ACTION_PENALTY_TAKER, c.changes) << c.playState;
        EXPECT_EQ(posted(EVENT_HUMAN_100), c.changes);
        if (c.changes) {
            EXPECT_EQ(AI_players[10].actionParam1, 4321); // the old time limit
        }
    }
}

TEST_F(PlayerButtons, TheRunUpSideIsAskedForOnlyWithoutAnotherMark)
{
    struct Case {
        int open, extra;
        uint32_t word;
        bool asks;
    } cases[] = {
        {1, 0, 0, true},
        {1, 0, 0x20000005u, true}, // his own earlier request
        {0, 0, 0, false},          // the window is shut
        {1, 1, 0, false},
        {1, 0, 0x40000000u, false},
    };
    for (const Case &c : cases) {
        SETPIECE_reset();
        AIPlayer &p = AI_players[HUMAN];
        AI_state.restartInputOpen = c.open;
        p.challengeExtra = c.extra;
        p.challengeWord = c.word;
        p.challengeKind = p.challengeFlag = 0;
        HUMAN_penaltySwitchSide(HUMAN);
        EXPECT_EQ(SETPIECE_takers.switchPending[HUMAN], c.asks ? 1 : 0) << c.word;
        EXPECT_EQ(p.challengeWord, c.asks ? 0x20000005u : c.word);
        EXPECT_EQ(p.challengeKind, c.asks ? 1 : 0);
    }
}

// ---- high balls ----

class HighBall : public PlayerButtons {
protected:
    WorldPos landing;
    void SetUp() override
    {
        PlayerButtons::SetUp();
        put(HUMAN, 0, -600);
        // A high ball from midfield coming down about 1000 ahead.
        fly(0, 100, -200, 0, 5, 14);
        BALL_getPredictedPoint(BALL_POINT_LANDING, &landing);
        BALL_state.landingPoint = landing;
        settle();
    }
};

TEST_F(HighBall, AHeaderHoldHandsControlToTheMateUnderTheBall)
{
    ASSERT_GT(landing.z, 400);
    // Where the ball comes down through head height.
    WorldPos descent;
    BALL_getPredictedPoint(BALL_POINT_DESCENT, &descent);
    struct Case {
        int32_t offset; // of player 7 from that point
        bool reaches;
    } cases[] = {{0, true}, {2400, false}};
    for (const Case &c : cases) {
        PLAYER_endAction(7);
        AI_players[HUMAN].controller = SLOT;
        AI_players[7].controller = AI_NONE;
        CONTROL_setSlotPlayer(SLOT, HUMAN);
        put(7, descent.x + c.offset, descent.z);
        put(HUMAN, -1500, -2200);
        settle();
        HUMAN_meetHeader(HUMAN);
        // He is the nearest whether he gets there or not.
        EXPECT_EQ(AI_players[7].controller, SLOT) << c.offset;
        EXPECT_EQ(AI_players[HUMAN].controller, AI_NONE);
        EXPECT_EQ(AI_players[7].action == ACTION_INTERCEPT, c.reaches) << c.offset;
        if (c.reaches) {
            EXPECT_EQ(AI_players[7].actionParam1, 13);
        }
    }
}

TEST_F(HighBall, ADoubleTapOfTheShotButtonPreparesTheShotForTheArrival)
{
    // Grade 1 at 4 never gives the strong shot; nor does a ball nobody claims.
    struct Case {
        int grade1;
    } cases[] = {{4}, {6}};
    for (const Case &c : cases) {
        idle();
        for (uint8_t &a : AI_players[HUMAN].attribs)
            a = 6;
        AI_players[HUMAN].attribs[1] = (uint8_t)c.grade1;
        AI_players[HUMAN].controller = SLOT;
        CONTROL_setSlotPlayer(SLOT, HUMAN);
        HUMAN_arrivalShot(HUMAN);
        int n = AI_NONE;
        for (int p = 0; p < AI_PLAYERS; p++)
            if (AI_players[p].action == ACTION_RECEIVE_PASS)
                n = p;
        ASSERT_NE(n, AI_NONE) << c.grade1;
        EXPECT_EQ(AI_players[n].actionParam1, 12);
        EXPECT_EQ(AI_players[n].kickState.preparedKind, 12);
        EXPECT_EQ(AI_players[n].controller, SLOT); // the control went with the kick
    }
}

TEST_F(HighBall, TheReleaseEndsTheMeetingOrThePreparedKick)
{
    for (int action : {ACTION_INTERCEPT, ACTION_RECEIVE_PASS, ACTION_CHASE_BALL}) {
        idle();
        PLAYER_setAction(HUMAN, action, 0, 1, 13, 0);
        HUMAN_endHighBall(HUMAN);
        EXPECT_EQ(AI_players[HUMAN].action == action, action == ACTION_CHASE_BALL) << action;
    }
}

// ---- one-touch requests ----

TEST_F(HighBall, AOneTouchRequestGoesToTheTeamsOneTouchPlayer)
{
    struct Case {
        int winner;        // the team's ball winner, -1 none
        bool winnerHuman;  // he has a controller of his own
        int requester;
        int expectedKicker; // -1: refused
    } cases[] = {
        {7, false, HUMAN, 7},          // the control moves to the ball winner
        {AI_NONE, false, HUMAN, HUMAN}, // he is himself nearest the landing
        {7, true, HUMAN, AI_NONE},     // another human has him
        {0, false, HUMAN, AI_NONE},    // the goalkeeper plays nothing first time
    };
    for (const Case &c : cases) {
        idle();
        CONTROL_init();
        for (AIPlayer &p : AI_players)
            p.controller = AI_NONE;
        AI_teams[0].humanControllers = 0;
        link(c.requester, SLOT);
        if (c.winnerHuman)
            link(7, 5);
        put(7, landing.x + 1500, landing.z);
        put(HUMAN, landing.x, landing.z - 100);
        settle();
        AITeam &t = AI_teams[0];
        for (int r = AI_TEAM_PLAYERS; r < ROLE_SLOTS; r++)
            t.slots[r] = AI_NONE;
        t.slots[ROLE_BALL_WINNER] = c.winner;
        t.oneTouchState = 0;
        AI_state.passReceiver = AI_NONE;
        const int r = HUMAN_requestOneTouch(c.requester, 5);
        EXPECT_EQ(r, c.expectedKicker >= 0 ? 1 : 0) << c.winner << " " << c.requester;
        if (c.expectedKicker < 0) {
            EXPECT_EQ(t.slots[ROLE_ONE_TOUCH_KICKER], AI_NONE);
            continue;
        }
        EXPECT_EQ(t.slots[ROLE_ONE_TOUCH_KICKER], c.expectedKicker);
        EXPECT_EQ(AI_players[c.expectedKicker].controller, SLOT);
        EXPECT_EQ(AI_state.passReceiver, c.expectedKicker);
        EXPECT_EQ(t.oneTouchState, 5);
        EXPECT_EQ(t.oneTouchTick, (int32_t)AI_clock.frameCount);
        EXPECT_EQ(AI_players[c.expectedKicker].action, ACTION_CHASE_BALL);
        // Asked again outside the one-touch context: already his.
        EXPECT_EQ(HUMAN_requestOneTouch(c.expectedKicker, 4), 0);
        EXPECT_EQ(t.oneTouchState, 5);
    }
}

TEST_F(HighBall, AOneTouchPassRightAfterTheTeamsOwnKickDoesNothing)
{
    BALL_state.lastKicker = 7;
    BALL_state.flightTick = 5;
    HUMAN_oneTouchPass(HUMAN, nullptr);
    EXPECT_EQ(AI_teams[0].slots[ROLE_ONE_TOUCH_KICKER], AI_NONE);
    EXPECT_EQ(AI_players[HUMAN].controller, SLOT);
}

} // namespace
