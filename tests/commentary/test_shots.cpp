// Shots: frame strikes, deflections, goalkeepers' saves, misses, throw-ins
// and corners.
#include "pitch.h"

#include "commentary/facts.h"
#include "commentary/misses.h"
#include "commentary/saves.h"
#include "commentary/shots.h"
#include "match/rules/shootout.h"
#include "match/stats.h"

#include <algorithm>

using namespace pitch;

namespace {

// Team 0 (players 0..10, keeper 0) attacks toward +z; team 1 (11..21,
// keeper 11) toward -z. Goal lines at z = +-2756, box lines at +-1892.
class Shots : public Match {
protected:
    void SetUp() override
    {
        Match::SetUp();
        SHOOTOUT_state.flags = 0;
        NARR_state.story = NARR_state.prevStory = 0;
        NARR_state.situation = 0;
        NARR_state.shotFlag = 0;
        BALL_state.holder = AI_NONE;
        BALL_state.flags = 0;
        BALL_state.groundSpeed = 0;
        BALL_state.path.outTick = -1;
        AI_teams[0].slots[ROLE_KEEPER] = 0;
        AI_teams[1].slots[ROLE_KEEPER] = 11;
    }
    // The ball's path reaches the goal (mark 1 and mark 2 ahead) or not.
    static void goingIn(bool in)
    {
        BALL_state.path.goalTick = in ? 20 : -1;
        BALL_state.path.simTick = 40;
        BALL_state.path.readIndex = 0;
        BALL_state.flightTick = 0;
    }
    // p shoots (kick kind 3) from where he stands; the ball is loose.
    void shoot(int p)
    {
        const WorldPos *at = AIAUD_playerPos(p);
        AIAUD_state.lastKicker = p;
        AIAUD_state.kickKind = 3;
        AIAUD_state.kickStartPos[0] = at->x;
        AIAUD_state.kickStartPos[1] = 0;
        AIAUD_state.kickStartPos[2] = at->z;
        BALL_state.lastKicker = p;
        BALL_state.prevHolder = p;
        BALL_state.teamLastKicker[AI_players[p].team & 1] = p;
        BALL_state.holder = AI_NONE;
    }
    static bool askedAt(int line, int level)
    {
        for (const AiaudLineTrace &e : lineTrace)
            if (e.kind == AIAUD_TRACE_QUEUE && e.line == line && e.level == level && e.result)
                return true;
        return false;
    }
    static int queuedAt(int level)
    {
        int n = 0;
        for (const AiaudLineTrace &e : lineTrace)
            n += e.kind == AIAUD_TRACE_QUEUE && e.level == level && e.result;
        return n;
    }
    static std::vector<int> reactions()
    {
        std::vector<int> out;
        for (const HookCall &h : callsOf("reaction"))
            out.push_back(h.a);
        return out;
    }
};

TEST_F(Shots, FrameStrikesAgainAndTooSoon)
{
    place(9, 100, 2100);
    struct Step {
        uint32_t after;
        std::vector<int> lines;
    } const steps[] = {
        {0, {1323}},   // the first strike, the ball going wide
        {300, {1349}}, // again within 420 ticks
        {30, {}},      // within 60 of the last: the crowd only
    };
    for (const Step &s : steps) {
        pass(s.after);
        lineTrace.clear();
        hookCalls.clear();
        shoot(9);
        ballAt(150, 2756, 60);
        AIAUD_onWoodworkA(0);
        EXPECT_EQ(asked(), s.lines);
        EXPECT_EQ(reactions(), std::vector<int>{6});
        EXPECT_EQ(AIAUD_state.lastKicker, -1);
        EXPECT_EQ(AIAUD_state.prevKicker, 9);
    }
}

TEST_F(Shots, FrameStrikeInTheShootoutNotesTheDecidingKick)
{
    AI_clock.periodKind = 3;
    SHOOTOUT_state.flags = 0x20;
    shoot(9);
    ballAt(150, 2756, 60);
    AIAUD_onWoodworkB(0);
    EXPECT_TRUE(asked().empty());
    EXPECT_EQ(AIAUD_state.shootoutDecider, 3);
    // Set once: a later save does not change it.
    AIAUD_shootoutSaveRemark(11, 0, 0);
    EXPECT_EQ(AIAUD_state.shootoutDecider, 3);
}

TEST_F(Shots, DefendersBlockOfAShotStillGoingIn)
{
    // Team 1's forward 15 shoots at team 0's goal; defender 3 blocks it in
    // his defending third.
    place(15, 0, -1500);
    place(3, 0, -2300);
    for (bool in : {true, false}) {
        lineTrace.clear();
        hookCalls.clear();
        shoot(15);
        goingIn(in);
        AIAUD_onDeflection(3, 1);
        EXPECT_FALSE(callsOf("sfx").empty()); // the save sound
        if (in) {
            EXPECT_TRUE(asked().empty());
            EXPECT_TRUE(reactions().empty());
        } else {
            EXPECT_EQ(asked(), std::vector<int>{738});
            EXPECT_EQ(reactions(), std::vector<int>{6});
        }
        EXPECT_EQ(AIAUD_state.lastKicker, -1);
    }
}

TEST_F(Shots, KeepersTouchCountsASaveFirst)
{
    AIAUD_state.scoringSide = 0; // a golden goal has been scored: no remark
    AIAUD_onDeflection(11, 2);
    EXPECT_EQ(AIAUD_sides[1].sideSaves, 1);
    EXPECT_TRUE(asked().empty());
}

TEST_F(Shots, PastTheKeeper)
{
    place(9, 0, 1500);
    place(11, 0, 2600);
    shoot(9);
    NARR_state.shotFlag = 1;
    goingIn(true);
    // Not yet past him.
    ballAt(100, 2500);
    AIAUD_checkPastKeeper();
    EXPECT_EQ(AIAUD_state.looseBallFlags[AIAUD_PAST_CHECKED], 0);
    // Past him, 100 to his positive-x side at the positive-z end: near.
    ballAt(100, 2700);
    AIAUD_checkPastKeeper();
    EXPECT_EQ(AIAUD_state.looseBallFlags[AIAUD_PAST_CHECKED], 1);
    EXPECT_EQ(AIAUD_state.looseBallFlags[AIAUD_PAST_NEAR], 1);
    EXPECT_EQ(AIAUD_state.looseBallFlags[AIAUD_PAST_FAR], 0);
    EXPECT_EQ(AIAUD_state.looseBallFlags[AIAUD_PAST_WIDE], 1);
    const WorldPos in{100, 0, 2600}, out{500, 0, 2600};
    EXPECT_EQ(AIAUD_inGoalArea(&in), 1);
    EXPECT_EQ(AIAUD_inGoalArea(&out), 0);
}

// ---- saves ----

class Saves : public Shots {
protected:
    void SetUp() override
    {
        Shots::SetUp();
        place(9, 0, 2000);  // team 0's forward, 756 from the goal he attacks
        place(11, 0, 2650); // team 1's keeper in his area
        NARR_state.shotFlag = 1;
    }
    // Keeper 11 holds a shot by 9 (type 2, word a 1): the rules have counted
    // the save before the commentary hears of it.
    void heldSave()
    {
        shoot(9);
        BALL_state.holder = 11;
        STATS_match.teams[1].saves++;
        AIAUD_onKeeperSave(11, 2, 1, 0);
    }
};

TEST_F(Saves, SavesInARun)
{
    heldSave();
    EXPECT_TRUE(std::find(asked().begin(), asked().end(), 1614) != asked().end());
    EXPECT_FALSE(askedAt(587, 2));
    pass(100);
    lineTrace.clear();
    heldSave();
    EXPECT_TRUE(askedAt(587, 2));
    pass(100);
    lineTrace.clear();
    heldSave();
    EXPECT_TRUE(askedAt(588, 2));
    // A save 420 ticks later starts a new run.
    pass(420);
    lineTrace.clear();
    heldSave();
    EXPECT_FALSE(askedAt(587, 2) || askedAt(588, 2) || askedAt(589, 2));
    EXPECT_EQ(AIAUD_state.saveRun, 1u);
}

TEST_F(Saves, ShootoutSaveGivesOnlyTheShootoutRemark)
{
    AI_clock.periodKind = 3;
    AI_state.playState = PLAYSTATE_SHOOTOUT_TAKEN;
    shoot(9);
    BALL_state.holder = 11;
    AIAUD_onKeeperSave(11, 2, 1, 0);
    EXPECT_EQ(asked(), std::vector<int>{1470});
    EXPECT_EQ(reactions(), (std::vector<int>{9, 8}));
}

TEST_F(Saves, BackPassSaveGivesOnlyItsLine)
{
    place(14, 300, 1500); // keeper 11's team-mate outside the area
    for (int type : {2, 9}) {
        AIAUD_startMatch();
        lineTrace.clear();
        shoot(14);
        AIAUD_state.kickKind = type == 2 ? 2 : 1;
        BALL_state.holder = 11;
        AIAUD_onKeeperSave(11, type, 0, 0);
        EXPECT_EQ(asked(), std::vector<int>{1427});
        EXPECT_EQ(AIAUD_state.lastSaveTick, 0u);
    }
}

TEST_F(Saves, NoStandingsOrScoreBeforeAGoal)
{
    // A league in which team 1 would stay top even with a loss.
    OPTIONS_setGameMode(OPTIONS_getCurrent(), 8);
    MATCHSETUP_sides[1].teamsInTable = 20;
    MATCHSETUP_sides[1].posIfLossB = 0;
    MATCHSETUP_sides[1].tablePosition = 1;
    for (int goals : {0, 1}) {
        AIAUD_startMatch();
        lineTrace.clear();
        STATS_match.score[1] = goals;
        heldSave();
        EXPECT_EQ(askedAt(573, 5), goals == 1);
        EXPECT_EQ(askedAt(AIAUD_PAUSE_LINE, 3), goals == 1);
        if (goals == 0) {
            EXPECT_EQ(queuedAt(4), 0);
            EXPECT_EQ(queuedAt(5), 0);
        }
    }
}

// ---- misses, throw-ins and corners ----

TEST_F(Shots, MissAfterAFrameStrikeIsNotCommentedTwice)
{
    shoot(9);
    NARR_state.situation = 1;
    BALL_state.outPoint = WorldPos{100, 60, 2760};
    AIAUD_onGoalKickAwarded();
    EXPECT_TRUE(asked().empty());
    EXPECT_EQ(AIAUD_sides[1].goalKicks, 1);
}

TEST_F(Shots, MissClassesAndTheirLines)
{
    place(9, 0, 2000);
    struct Case {
        int32_t x, y;
        int mainLine, missClass;
    } const cases[] = {
        {230, 40, 1325, 0},  // just wide
        {300, 40, 1346, 1},  // wide
        {500, 40, 1345, 2},  // well wide
        {100, 150, 1324, 4}, // over
        {100, 200, 1344, 4}, // well over
        {300, 200, 1318, 5}, // wide and over
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mainLine);
        AIAUD_startMatch();
        lineTrace.clear();
        shoot(9);
        BALL_state.outPoint = WorldPos{c.x, c.y, 2760};
        AIAUD_missRemarks(9);
        ASSERT_FALSE(asked().empty());
        EXPECT_EQ(asked()[0], c.mainLine);
        EXPECT_EQ(AIAUD_state.missClass, c.missClass);
    }
}

TEST_F(Shots, MissWhileSpeakingOnlyWhenLoud)
{
    place(9, 0, 2000);
    AIAUD_state.speechBusy = 1;
    for (int32_t x : {230, 300}) { // class 0 is loud, class 1 quiet
        AIAUD_startMatch();
        AIAUD_state.speechBusy = 1;
        lineTrace.clear();
        shoot(9);
        AIAUD_countB(9); // his first shot: a remark at level 2 either way
        BALL_state.outPoint = WorldPos{x, 40, 2760};
        AIAUD_missRemarks(9);
        EXPECT_EQ(queuedAt(2) > 0, x == 230);
        EXPECT_EQ(AIAUD_getLevelCount(1), x == 230 ? 1 : 0);
    }
    // After a "he should have scored" line the quiet miss goes on too.
    AIAUD_startMatch();
    AIAUD_state.speechBusy = 1;
    AIAUD_state.lastLineId = 1551;
    lineTrace.clear();
    shoot(9);
    AIAUD_countB(9);
    BALL_state.outPoint = WorldPos{300, 40, 2760};
    AIAUD_missRemarks(9);
    EXPECT_GT(queuedAt(2), 0);
    EXPECT_EQ(AIAUD_getLevelCount(1), 1);
}

TEST_F(Shots, ConsequencesOnlyAfterAGoal)
{
    // Team 0 top of a league even with a loss.
    OPTIONS_setGameMode(OPTIONS_getCurrent(), 8);
    MATCHSETUP_sides[0].teamsInTable = 20;
    MATCHSETUP_sides[0].posIfLossB = 0;
    place(9, 0, 2000);
    for (int goals : {0, 1}) {
        AIAUD_startMatch();
        lineTrace.clear();
        STATS_match.score[1] = goals;
        shoot(9);
        BALL_state.outPoint = WorldPos{300, 40, 2760};
        AIAUD_missRemarks(9);
        EXPECT_EQ(askedAt(427, 5), goals == 1);
        // Behind by one, a quiet miss: 1339 behind the pause line.
        EXPECT_EQ(askedAt(AIAUD_PAUSE_LINE, 3), goals == 1);
        EXPECT_EQ(askedAt(1339, 4), goals == 1);
    }
}

TEST_F(Shots, ThrowInLines)
{
    // Player 3 of team 0 played the ball out; team 1 takes the throw.
    // Team 1 defends the positive-z end.
    place(3, -1700, 0);
    AI_clock.periodSeconds = 1500; // past the early minutes
    struct Case {
        int32_t outZ;
        int line;
    } const cases[] = {{2000, 1417}, {1820, 1417}, {1700, 1415}, {-2000, 1415}};
    for (const Case &c : cases) {
        lineTrace.clear();
        BALL_state.lastKicker = 3;
        BALL_state.outPoint = WorldPos{-1785, 0, c.outZ};
        ballAt(-1785, c.outZ);
        AIAUD_onThrowInAwarded();
        EXPECT_EQ(asked(), std::vector<int>{c.line}) << c.outZ;
    }
}

TEST_F(Shots, CornerLines)
{
    AIAUD_state.lastKicker = 9;
    AI_clock.periodSeconds = 300; // early in the first half
    EXPECT_EQ(AIAUD_cornerLine(), 1);
    AI_clock.periodSeconds = 1500;
    AIAUD_state.plainSaveFlag = 1;
    AIAUD_cornerLine();
    AIAUD_cornerLine();
    EXPECT_EQ(asked(), (std::vector<int>{1378, 540, 1376}));
    EXPECT_EQ(AIAUD_state.plainSaveFlag, 0);
}

} // namespace
