// Open play: kicks and changes of holder, player names, the ball carrier,
// and the kick-off, time-check and shoot-out lines.
#include "pitch.h"

#include "commentary/carrier.h"
#include "commentary/kicks.h"
#include "commentary/names.h"
#include "commentary/phaselines.h"
#include "match/rules/shootout.h"
#include "match/stats.h"

#include <algorithm>

using namespace pitch;

namespace {

class Play : public Match {
protected:
    // p kicks (kind) from where he stands, and the ball leaves him.
    void kick(int p, int kind, int anim = 0)
    {
        AI_players[p].kickState.anim = (uint16_t)anim;
        const WorldPos *at = ACTOR_getPosition(AI_players[p].actor);
        ballAt(at->x, at->z);
        BALL_state.holder = AI_NONE;
        BALL_state.prevHolder = p;
        BALL_state.lastKicker = p;
        AIAUD_onKick(p, kind);
    }
    // h gains the ball the kick was meant for; 1 when it spoke.
    int gain(int h)
    {
        const WorldPos *at = ACTOR_getPosition(AI_players[h].actor);
        ballAt(at->x, at->z);
        BALL_state.holder = h;
        return AIAUD_onPossessionChange(h);
    }
    static bool tableLineAsked()
    {
        for (int l : asked())
            if (std::find(std::begin(AIAUD_shootoutLines), std::end(AIAUD_shootoutLines), l) !=
                std::end(AIAUD_shootoutLines) && l != 0)
                return true;
        return false;
    }
};

// Team 0 (players 0..10, keeper 0) attacks toward +z; team 1 (11..21,
// keeper 11) toward -z.

TEST_F(Play, KeepersLongKickCollectedUpfield)
{
    for (int anim : {0, 0x70}) {
        lineTrace.clear();
        place(0, 0, -2500);
        place(15, 300, -1200); // an away forward in his attacking third
        kick(0, 1, anim);
        EXPECT_EQ(gain(15), 1);
        EXPECT_EQ(asked(), std::vector<int>{anim ? 1255 : 1245});
        EXPECT_EQ(AIAUD_state.lastKicker, -1);
        EXPECT_EQ(AIAUD_state.prevKicker, 0);
    }
}

TEST_F(Play, FreeKickFromTheOpponentsHalfThatMissesTheGoal)
{
    place(7, 200, 600);
    kick(7, 5);
    EXPECT_EQ(asked(), std::vector<int>{1367});
    EXPECT_EQ(AIAUD_state.deferCallback, nullptr);
    // From his own half the kick is judged later or not at all.
    lineTrace.clear();
    place(7, 200, -600);
    kick(7, 5);
    EXPECT_TRUE(asked().empty());
}

TEST_F(Play, ForwardGroundPassesSwitchPlay)
{
    // Passes along the team, 20 ticks apart, each forward and long.
    const int chain[6] = {4, 6, 8, 7, 5, 9};
    for (int i = 0; i < 6; i++)
        place(chain[i], (i & 1) ? 600 : -600, -700 + 300 * i);
    int saidAt = -1;
    AIAUD_state.lastPossLineTick = AI_getFrameCount();
    for (int i = 0; i + 1 < 6 && saidAt < 0; i++) {
        pass(20);
        lineTrace.clear();
        kick(chain[i], 2);
        gain(chain[i + 1]);
        if (wasAsked(1442))
            saidAt = i + 1;
    }
    // Three passes in a row at least, five at most.
    EXPECT_GE(saidAt, 3);
    EXPECT_LE(saidAt, 5);
}

TEST_F(Play, CrossIntoTheGoalMouth)
{
    for (int kind : {1, 2}) {
        NARR_reset();
        lineTrace.clear();
        AIAUD_state.lastPossLineTick = 0;
        place(10, 1300, 2300); // on the right byline
        place(9, 100, 2400);   // in the goal mouth
        kick(10, kind);
        EXPECT_EQ(gain(9), 1);
        EXPECT_TRUE(wasAsked(kind == 2 ? 1435 : 1434)) << kind;
        EXPECT_EQ(NARR_getState(), 10);
    }
}

TEST_F(Play, SquarePassAcrossThePitch)
{
    place(6, 600, 100);
    place(7, -500, 150);
    kick(6, 2);
    EXPECT_EQ(gain(7), 1);
    EXPECT_EQ(asked(), std::vector<int>{1450});
    // A short square pass is nothing to speak of.
    lineTrace.clear();
    AIAUD_state.lastPossLineTick = 0;
    place(7, 100, 150);
    kick(6, 2);
    EXPECT_EQ(gain(7), 0);
    EXPECT_TRUE(asked().empty());
}

TEST_F(Play, UpfieldTarget)
{
    // From (0, -1000) toward +z: a team-mate ahead of the interceptor,
    // inside the cone and range, counts; one off to the side does not.
    AIAUD_state.kickStartPos[0] = 0;
    AIAUD_state.kickStartPos[2] = -1000;
    place(15, 0, 300);
    for (int i = 1; i < AI_TEAM_PLAYERS; i++)
        place(i, -1700, -2500);
    place(9, 100, 1200);
    EXPECT_EQ(AIAUD_hadUpfieldTarget(15, 4, 0, 1300), 1);
    place(9, 1700, 1200);
    EXPECT_EQ(AIAUD_hadUpfieldTarget(15, 4, 0, 1300), 0);
    place(9, 0, 1500); // 2400 or more from the kick
    EXPECT_EQ(AIAUD_hadUpfieldTarget(15, 4, 0, 1300), 0);
    place(15, 0, 1150); // the interceptor as far upfield as him
    place(9, 100, 1200);
    EXPECT_EQ(AIAUD_hadUpfieldTarget(15, 4, 0, 1300), 0);
}

// ---- names ----

class Names : public Play {
protected:
    int call(int p)
    {
        AIAUD_state.silenceTicks = 1000;
        return AIAUD_callPlayerName(p);
    }
};

TEST_F(Names, RowsAndWhoIsNamed)
{
    place(9, 0, 2400); // a forward in the opponents' box
    EXPECT_EQ(call(9), 1);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], std::make_pair(AI_players[9].dbId, 1));
    pass(200);
    place(3, 0, -2400); // a defender in his own box
    EXPECT_EQ(call(3), 0);
    place(0, 0, -2500); // the keeper
    EXPECT_EQ(call(0), 0);
    place(6, 0, 0); // midfield: plain
    EXPECT_EQ(call(6), 1);
    EXPECT_EQ(names.back(), std::make_pair(AI_players[6].dbId, 0));
    EXPECT_EQ(names.size(), 2u);
}

TEST_F(Names, NotTheSamePlayerAgainSoon)
{
    place(6, 0, 0);
    EXPECT_EQ(call(6), 1);
    pass(100);
    EXPECT_EQ(call(6), 0);
    EXPECT_EQ(names.size(), 1u);
}

TEST_F(Names, OneTwoIsALine)
{
    place(6, 0, 0);
    place(7, 300, 400);
    EXPECT_EQ(call(6), 1);
    pass(100);
    EXPECT_EQ(call(7), 1);
    pass(100);
    EXPECT_EQ(call(6), 1);
    EXPECT_EQ(names.size(), 2u);
    EXPECT_TRUE(wasAsked(1449));
    EXPECT_EQ(AIAUD_state.lastNamedPlayer, 6);
    EXPECT_EQ(AIAUD_state.prevNamedPlayer, 7);
}

TEST_F(Names, QuietTimes)
{
    place(6, 0, 0);
    struct Case {
        const char *what;
        void (*set)();
    } cases[] = {
        {"a tackle 50 ticks ago", [] { AIAUD_state.lastTackleTick = AI_getFrameCount() - 50; }},
        {"a card pending", [] { AIAUD_state.cardPending = 1; }},
        {"the period's first seconds", [] { AI_clock.periodSeconds = 4; }},
        {"a score recap due", [] { AIAUD_state.recapTick = AI_getFrameCount() + 100; }},
        {"a blocker", [] { AIAUD_state.commentaryBlocker = 14; }},
        {"no name flag", [] { MATCHSETUP_sides[0].squad[6].imageFlag = 0; }},
    };
    for (const Case &c : cases) {
        AIAUD_resetNames();
        c.set();
        EXPECT_EQ(call(6), 0) << c.what;
        AIAUD_state.lastTackleTick = 0;
        AIAUD_state.cardPending = 0;
        AIAUD_state.recapTick = 0;
        AIAUD_state.commentaryBlocker = -1;
        AI_clock.periodSeconds = 600;
        MATCHSETUP_sides[0].squad[6].imageFlag = 1;
    }
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(call(6), 1);
}

// The match-start reset leaves no tackle and no name behind it: when play
// starts at the match's first tick, the first player on the ball is named
// at once, and the next 90 ticks after him (not 90 after tick 0).
TEST_F(Names, TheFirstNamesOfAMatchThatStartsAtOnce)
{
    AI_clock.frameCount = 1;
    AIAUD_resetAnalysis();
    AIAUD_resetNames();
    place(6, 0, 0);
    place(7, 300, 400);
    EXPECT_EQ(call(6), 1);
    pass(60);
    EXPECT_EQ(call(7), 0);
    pass(40);
    EXPECT_EQ(call(7), 1);
    EXPECT_EQ(names.size(), 2u);
}

TEST_F(Names, RefusedNameNotRetriedTheSameWay)
{
    place(6, 0, 0);
    place(7, 300, 0);
    nameAccept = 0;
    EXPECT_EQ(call(6), 0);
    EXPECT_EQ(call(6), 0);
    EXPECT_EQ(names.size(), 1u); // the second try never reached the speech
    nameAccept = 1;
    EXPECT_EQ(call(7), 1);
    EXPECT_EQ(call(6), 0); // 90 ticks since the last name
    pass(100);
    EXPECT_EQ(call(6), 1);
}

// ---- the carrier ----

TEST_F(Play, NobodyAheadOnceUntilHeTurnsBack)
{
    const int p = 9;
    for (int i = AI_TEAM_PLAYERS; i < AI_PLAYERS; i++)
        place(i, (i - 16) * 150, -1500);
    NARR_state.possessionTicks = 100;
    BALL_state.holder = p;
    moving(p, 0, 6 << 16);
    int said = 0;
    for (int z = 1000; z < 1400; z += 40) {
        place(p, 0, z);
        ballAt(0, z + 10);
        lineTrace.clear();
        pass(1);
        AIAUD_onBallCarrier(p);
        said += wasAsked(1546);
    }
    EXPECT_EQ(said, 1);
    // He turns back: the remark may come again.
    moving(p, 0, -(6 << 16));
    place(p, 0, 1300);
    ballAt(0, 1290);
    lineTrace.clear();
    AIAUD_onBallCarrier(p);
    EXPECT_TRUE(wasAsked(1546));
    // Slow or across the pitch: nothing but the challenger's bookkeeping.
    moving(p, 3 << 16, 0);
    AIAUD_state.attackTickB = 0;
    lineTrace.clear();
    AIAUD_onBallCarrier(p);
    moving(p, 0, 0x3FFFF);
    AIAUD_onBallCarrier(p);
    EXPECT_TRUE(asked().empty());
}

TEST_F(Play, GoalSideSearch)
{
    ballAt(0, 1000);
    for (int i = AI_TEAM_PLAYERS; i < AI_PLAYERS; i++)
        place(i, 1700, -2000);
    EXPECT_EQ(AIAUD_findGoalSide(1, -1, 2, 50), -1);
    place(15, 0, 1600); // between the ball and the goal team 1 defends
    place(16, 0, 2000);
    EXPECT_EQ(AIAUD_findGoalSide(1, -1, 2, 50), 15);
    EXPECT_EQ(AIAUD_findGoalSide(1, 15, 2, 50), 16);
    place(17, 20, 990); // close by, though behind
    EXPECT_EQ(AIAUD_findGoalSide(1, -1, 2, 50), 17);
}

// ---- phase lines ----

TEST_F(Play, OneTimeCheckAMatch)
{
    AI_clock.periodIndex = 0;
    AI_clock.periodLength = 2700;
    int asks = 0;
    for (uint32_t s = 2500; s < 2600; s++) {
        AI_clock.periodSeconds = s;
        lineTrace.clear();
        pass(1);
        AIAUD_timeCheck();
        asks += wasAsked(1106);
    }
    EXPECT_GE(asks, 1);
    EXPECT_NE(AIAUD_state.timeCheckTick, 0u);
    // The second half's window: nothing more.
    AI_clock.periodIndex = 1;
    AI_clock.periodSeconds = 2530;
    lineTrace.clear();
    AIAUD_timeCheck();
    EXPECT_TRUE(asked().empty());
}

TEST_F(Play, TimeCheckByScore)
{
    struct Case {
        int period, home, away, line;
    } cases[] = {
        {0, 0, 0, 1106}, {0, 1, 1, 1103}, {0, 1, 0, 1102}, {0, 0, 3, 1105},
        {1, 0, 0, 1101}, {1, 2, 2, 1096}, {1, 2, 1, 1095}, {1, 3, 1, 1100},
    };
    for (const Case &c : cases) {
        AIAUD_state.timeCheckTick = 0;
        AI_clock.periodIndex = (uint32_t)c.period;
        AI_clock.periodSeconds = 2540;
        STATS_match.score[0] = c.home;
        STATS_match.score[1] = c.away;
        lineTrace.clear();
        AIAUD_timeCheck();
        EXPECT_EQ(asked(), std::vector<int>{c.line}) << c.period << " " << c.home << "-" << c.away;
    }
    // Outside the window, or with the ball near a goal: nothing.
    AIAUD_state.timeCheckTick = 0;
    AI_clock.periodSeconds = 2400;
    lineTrace.clear();
    AIAUD_timeCheck();
    AI_clock.periodSeconds = 2540;
    ballAt(0, 1500);
    AIAUD_timeCheck();
    EXPECT_TRUE(asked().empty());
}

TEST_F(Play, ShootoutScoreLines)
{
    AI_clock.periodKind = 3;
    struct Case {
        int first, second, pair;
        int line; // the table's line, 0 none
        int other; // another line that must be asked, 0 none
    } cases[] = {
        {1, 0, 1, 1898, 0}, {3, 1, 3, 1903, 0}, {4, 4, 4, 1907, 0},
        {5, 5, 5, 1908, 0}, {3, 0, 3, 0, 0},    {0, 0, 1, 0, 1896},
    };
    for (const Case &c : cases) {
        std::memset(&SHOOTOUT_state, 0, sizeof SHOOTOUT_state);
        SHOOTOUT_state.goals[0] = c.first;
        SHOOTOUT_state.goals[1] = c.second;
        SHOOTOUT_state.pair = c.pair;
        AIAUD_state.lastShootoutKicks = -1;
        lineTrace.clear();
        AIAUD_onPenaltyTaker(4);
        if (c.line) {
            EXPECT_TRUE(wasAsked(c.line)) << c.first << "-" << c.second;
        } else {
            EXPECT_FALSE(tableLineAsked()) << c.first << "-" << c.second;
        }
        if (c.other) {
            EXPECT_TRUE(wasAsked(c.other));
        }
        EXPECT_TRUE(wasAsked(786));
        // Once a kick.
        lineTrace.clear();
        AIAUD_onPenaltyTaker(4);
        EXPECT_FALSE(tableLineAsked());
    }
}

TEST_F(Play, KickOffAndPeriodLines)
{
    AI_clock.periodSeconds = 0;
    AI_clock.periodIndex = 0;
    AIAUD_onKickoffTaker();
    EXPECT_EQ(asked(), std::vector<int>{1079});
    // The second half: the period line first, then no kick-off line.
    AI_clock.periodIndex = 1;
    lineTrace.clear();
    hookCalls.clear();
    AIAUD_periodLine();
    EXPECT_TRUE(wasAsked(1109));
    ASSERT_FALSE(callsOf("reaction").empty());
    EXPECT_EQ(callsOf("reaction")[0].a, 9);
    lineTrace.clear();
    AIAUD_onKickoffTaker();
    if (AIAUD_state.lastLineId == 1109) {
        EXPECT_TRUE(asked().empty());
    }
}

TEST_F(Play, AddedTime)
{
    AI_clock.periodIndex = 1;
    AI_clock.periodLength = 2700;
    AI_clock.periodSeconds = 2700;
    struct Case {
        uint32_t seconds;
        int line;
    } cases[] = {{59, 0}, {60, 1066}, {100, 1068}, {200, 1069}, {400, 1073}, {700, 1076}};
    for (const Case &c : cases) {
        AI_clock.addedSeconds = c.seconds;
        lineTrace.clear();
        AIAUD_onAddedTime();
        if (c.line)
            EXPECT_EQ(asked(), std::vector<int>{c.line}) << c.seconds;
        else
            EXPECT_TRUE(asked().empty()) << c.seconds;
    }
}

} // namespace
