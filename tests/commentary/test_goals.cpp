// Goals: the analysis at the goal, the replay line and its context, and
// the score recap once play has restarted.
#include "pitch.h"

#include "commentary/goals.h"
#include "commentary/recap.h"
#include "match/rules/shootout.h"
#include "shell/event.h"
#include "match/stats.h"

using namespace pitch;

namespace {

int timerFired = 0;
int timer()
{
    timerFired++;
    return 1;
}

// Team 0 (players 0..10, keeper 0) attacks toward +z; team 1 (11..21,
// keeper 11) toward -z. Thirty minutes played: no early-goal remarks.
class Goals : public Match {
protected:
    void SetUp() override
    {
        Match::SetUp();
        SHOOTOUT_state.flags = 0;
        NARR_state.story = NARR_state.prevStory = 0;
        NARR_state.situation = 0;
        NARR_state.shotFlag = 0;
        BALL_state.holder = AI_NONE;
        BALL_state.groundSpeed = 0;
        AI_teams[0].slots[ROLE_KEEPER] = 0;
        AI_teams[1].slots[ROLE_KEEPER] = 11;
        AI_clock.periodSeconds = AI_clock.matchSeconds = 1800;
        for (TeamStats &t : STATS_match.teams)
            for (SquadMatchRec &r : t.squad)
                r.stamina = 100.0f;
        AIAUD_setQuickDoubleNoted(0);
        place(9, 0, 2300);   // team 0's forward, in front of team 1's goal
        place(20, 0, -2300); // team 1's forward
        place(11, 0, 2700);
        place(0, 0, -2700);
    }
    // A goal by the scorer past the keeper with the score it leaves.
    static void goal(int keeper, int scorer, int s0, int s1, bool own = false)
    {
        STATS_match.score[0] = s0;
        STATS_match.score[1] = s1;
        SquadMatchRec &r = STATS_match.teams[scorer / AI_TEAM_PLAYERS].squad[scorer % AI_TEAM_PLAYERS];
        AI_state.ownGoalPlayer = own ? scorer : AI_NONE;
        if (own)
            r.ownGoals++;
        else
            r.goals++;
        ballAt(0, scorer < AI_TEAM_PLAYERS ? 2760 : -2760);
        AIAUD_onGoal(keeper, scorer);
    }
    static std::vector<int> queuedAt(int level)
    {
        std::vector<int> out;
        for (const AiaudLineTrace &e : lineTrace)
            if (e.kind == AIAUD_TRACE_QUEUE && e.level == level && e.result)
                out.push_back(e.line);
        return out;
    }
    static std::vector<int> spoken()
    {
        std::vector<int> out;
        for (const harness::SpeechCall &c : harness::speech.calls)
            out.push_back(c.line);
        return out;
    }
    static void clearTrace()
    {
        lineTrace.clear();
        harness::speech.calls.clear();
    }
};

TEST_F(Goals, WithoutAScorerOnlyTheStateIsReset)
{
    AIAUD_state.shotPending = 1;
    AIAUD_state.nearMissNote = 1;
    AIAUD_state.pendingReplayLine = 0;
    AIAUD_state.recapLine1 = 1172;
    AIAUD_state.recapLine2 = 262;
    AIAUD_addTimer(timer, 10);
    AIAUD_onGoal(11, AI_NONE);
    EXPECT_EQ(AIAUD_state.pendingReplayLine, 1559);
    EXPECT_EQ(AIAUD_state.recapLine1, AIAUD_LINES);
    EXPECT_EQ(AIAUD_state.recapLine2, AIAUD_LINES);
    EXPECT_EQ(AIAUD_state.shotPending, 0);
    EXPECT_EQ(AIAUD_state.nearMissNote, 0);
    EXPECT_EQ(AIAUD_pendingTimers(), 0);
    EXPECT_TRUE(asked().empty());
    EXPECT_EQ(AIAUD_state.recapTick, 0u);
}

TEST_F(Goals, OpenPlayGreetsNowAndKeepsTheRestForTheReplay)
{
    AIAUD_addTimer(timer, 10);
    goal(11, 9, 1, 0);
    EXPECT_EQ(AIAUD_pendingTimers(), 0);
    EXPECT_EQ(spoken(), std::vector<int>{1130});
    // Nothing to say about the scorer: the plain remarks for side 0.
    EXPECT_EQ(queuedAt(2), (std::vector<int>{709, 714}));
    EXPECT_EQ(AIAUD_getQueued(1, 0), AIAUD_PAUSE_LINE);
    EXPECT_EQ(AIAUD_state.recapLine1, 1172);
    EXPECT_EQ(AIAUD_state.recapLine2, AIAUD_LINES);
    EXPECT_EQ(AIAUD_state.lastScoringSide, 0);
    EXPECT_EQ(AIAUD_state.scoringSide, 0);
    EXPECT_EQ(AIAUD_state.largestLead, 1);
    const uint32_t due = AIAUD_state.recapTick - AI_clock.frameCount;
    EXPECT_TRUE(due == 240 || due == 300 || due == 360) << due;
    // The replay speaks the replay line and flushes what waited.
    clearTrace();
    AIAUD_onEvent(EVENT_AUTO_REPLAY, nullptr);
    // The ball rolled in slowly along the ground.
    ASSERT_FALSE(spoken().empty());
    EXPECT_EQ(spoken()[0], 1569);
    EXPECT_EQ(AIAUD_getLevelCount(2), 0);
}

TEST_F(Goals, QuickSecondGoalOnceThenNotAgain)
{
    goal(11, 9, 1, 0);
    pass(500);
    clearTrace();
    goal(11, 9, 2, 0);
    EXPECT_EQ(queuedAt(2), std::vector<int>{191});
    EXPECT_EQ(queuedAt(4), std::vector<int>{1153});
    EXPECT_EQ(AIAUD_quickDoubleNoted(), 1);
    pass(100);
    clearTrace();
    goal(11, 9, 3, 0);
    EXPECT_FALSE(wasAsked(191));
    EXPECT_EQ(AIAUD_quickDoubleNoted(), 0);
}

TEST_F(Goals, QuickReplyByTheOtherSide)
{
    struct Case {
        int before[2], after[2];
        std::vector<int> level2;
    } const cases[] = {
        {{1, 0}, {1, 1}, {195}}, // levelled
        {{2, 0}, {2, 1}, {252}}, // one pulled back
    };
    for (const Case &c : cases) {
        AIAUD_startMatch();
        goal(11, 9, c.before[0], c.before[1]);
        pass(600);
        clearTrace();
        goal(0, 20, c.after[0], c.after[1]);
        EXPECT_EQ(queuedAt(2), c.level2) << c.after[0] << "-" << c.after[1];
        const std::vector<int> level4 =
            c.after[0] == c.after[1] ? std::vector<int>{1156} : std::vector<int>{};
        EXPECT_EQ(queuedAt(4), level4);
    }
}

TEST_F(Goals, DecisiveGoalSpeaksOnlyTheExclamation)
{
    // Late in the second half of a friendly, a goal to make it 1-0.
    AI_clock.periodIndex = 1;
    AI_clock.periodSeconds = 2200;
    AI_clock.matchSeconds = 4900;
    goal(11, 9, 1, 0);
    EXPECT_EQ(spoken(), std::vector<int>{1130});
    for (int level = 1; level <= AIAUD_LEVELS; level++)
        EXPECT_EQ(AIAUD_getLevelCount(level), 0) << level;
    // A slow ball rolled in along the ground.
    EXPECT_EQ(AIAUD_state.pendingReplayLine, 223);
    EXPECT_EQ(AIAUD_state.recapLine1, 1167);
    EXPECT_EQ(AIAUD_state.lateLeadSide, 0);
}

TEST_F(Goals, HatTrickAndNothingElse)
{
    STATS_match.teams[0].squad[9].goals = 2;
    AIAUD_sides[0].counters[9][0] = 2;
    AIAUD_state.lastDribbler = 9; // would be remarked on otherwise
    goal(11, 9, 3, 0);
    // Not on a team sheet: the slot reads 0; three shots, three goals.
    EXPECT_EQ(queuedAt(2), std::vector<int>{238});
    EXPECT_EQ(queuedAt(4), std::vector<int>{1177});
    EXPECT_EQ(queuedAt(3), std::vector<int>{1305});
    EXPECT_EQ(AIAUD_state.pendingReplayLine, 1569);
}

TEST_F(Goals, PenaltyPutsASideAhead)
{
    NARR_setState(4);
    goal(11, 9, 1, 0);
    EXPECT_EQ(AIAUD_state.pendingReplayLine, 1573);
    EXPECT_EQ(AIAUD_state.penaltyLeadSide, 0);
    EXPECT_EQ(AIAUD_sides[0].penaltiesScored, 1);
    // A slow ball, not decisive: the plain penalty line.
    EXPECT_EQ(spoken(), std::vector<int>{1479});
    EXPECT_EQ(NARR_getPoints(0, 9, NARR_COUNTER_A), 5);
    EXPECT_EQ(NARR_getPoints(1, 0, NARR_COUNTER_B), -1);
}

TEST_F(Goals, OwnGoals)
{
    // Team 1's defender 13 turns it past his own keeper.
    place(13, 0, 2500);
    struct Case {
        const char *what;
        int lastKicker;
        int previousOwnGoals;
        uint16_t replay;
        std::vector<int> asked;
    } const cases[] = {
        {"off an opponent's shot", 9, 0, 1571, {1131}},
        {"his own doing", 13, 0, 1574, {201, 1305, 1162, AIAUD_PAUSE_LINE, 1131}},
        {"the side's second", 13, 1, 1574, {192, 1305, 1154, AIAUD_PAUSE_LINE, 1131}},
    };
    for (const Case &c : cases) {
        AIAUD_startMatch();
        STATS_match.teams[1].squad[2].ownGoals = (uint16_t)c.previousOwnGoals;
        AIAUD_state.lastKicker = c.lastKicker;
        AIAUD_state.lastHolder = c.lastKicker;
        lineTrace.clear();
        goal(11, 13, 1, 0, true);
        EXPECT_EQ(AIAUD_state.pendingReplayLine, c.replay) << c.what;
        EXPECT_EQ(asked(), c.asked) << c.what;
        EXPECT_EQ(AIAUD_state.ownGoalNote, 1);
        EXPECT_EQ(AIAUD_state.ownGoalLeadSide, 0) << c.what;
        // The scorer's side and the keeper's are one: no lead to keep.
        EXPECT_EQ(AIAUD_state.largestLead, 0) << c.what;
        EXPECT_EQ(AIAUD_state.lastScoringSide, 0);
    }
}

TEST_F(Goals, DecidingShootoutGoalHandsOverOnce)
{
    AI_clock.periodKind = 3;
    AI_clock.periodIndex = 4;
    SHOOTOUT_state.flags = 0x20;
    goal(11, 9, 0, 0);
    EXPECT_EQ(AIAUD_state.shootoutDecider, 1);
    EXPECT_EQ(AIAUD_state.pendingReplayLine, 1573);
    EXPECT_EQ(AIAUD_state.recapTick, 0u);
    AIAUD_state.shootoutDecider = 2;
    goal(11, 9, 0, 0);
    EXPECT_EQ(AIAUD_state.shootoutDecider, 2);
}

// ---- the recap ----

class Recap : public Goals {
protected:
    // A recap due now after a goal by the side, with the score it left.
    static void due(int side, int s0, int s1)
    {
        STATS_match.score[0] = s0;
        STATS_match.score[1] = s1;
        AIAUD_state.lastScoringSide = side;
        AIAUD_state.recapTick = AI_clock.frameCount;
    }
};

TEST_F(Recap, ScoreLineByWhoScored)
{
    struct Case {
        int side, s0, s1;
        int line;
    } const cases[] = {
        {0, 2, 3, 1761}, // 3-2, pulled back by the trailing side
        {0, 3, 2, 1653}, // 3-2 to the leader
        {1, 0, 1, 1646}, {1, 5, 4, 1768}, {0, 5, 5, 1665},
        {0, 7, 2, 1771}, {1, 7, 2, 1770}, {0, 7, 6, 1769},
    };
    for (const Case &c : cases) {
        clearTrace();
        due(c.side, c.s0, c.s1);
        AIAUD_scoreRecap();
        EXPECT_EQ(spoken(), (std::vector<int>{AIAUD_PAUSE_LINE, c.line, AIAUD_PAUSE_LINE})) << c.s0 << "-" << c.s1;
        EXPECT_EQ(AIAUD_state.recapTick, 0u);
    }
}

TEST_F(Recap, WaitsForPlayAndIsDroppedAtTheEndOfTheFirstHalf)
{
    due(0, 1, 0);
    AI_state.playState = PLAYSTATE_KICK_OFF;
    AIAUD_scoreRecap();
    EXPECT_TRUE(asked().empty());
    EXPECT_NE(AIAUD_state.recapTick, 0u);
    AI_state.playState = PLAYSTATE_IN_PLAY;
    AI_clock.periodSeconds = 2640;
    AIAUD_scoreRecap();
    EXPECT_TRUE(asked().empty());
    EXPECT_EQ(AIAUD_state.recapTick, 0u);
}

TEST_F(Recap, OwnGoalAndPreparedLines)
{
    due(0, 1, 1);
    AIAUD_state.ownGoalNote = 1;
    AIAUD_scoreRecap();
    EXPECT_EQ(spoken(), (std::vector<int>{AIAUD_PAUSE_LINE, 1772}));
    // The prepared lines when the standing line is set.
    clearTrace();
    due(0, 2, 1);
    AIAUD_state.ownGoalNote = 0;
    AIAUD_state.recapLine1 = 1172;
    AIAUD_state.recapLine2 = 262;
    AIAUD_scoreRecap();
    EXPECT_EQ(spoken(), (std::vector<int>{AIAUD_PAUSE_LINE, 1172, AIAUD_PAUSE_LINE, 262}));
    // Late in the match only the prepared lines, never the score.
    clearTrace();
    due(0, 2, 1);
    AIAUD_state.recapLine2 = AIAUD_LINES;
    AIAUD_state.addedTimeFlag = 1;
    AI_clock.periodIndex = 1;
    AIAUD_scoreRecap();
    EXPECT_EQ(spoken(), (std::vector<int>{AIAUD_PAUSE_LINE, 1172, AIAUD_PAUSE_LINE}));
}

TEST_F(Recap, FollowsTheGoalOncePlayResumes)
{
    goal(11, 9, 1, 0);
    AI_state.playState = PLAYSTATE_KICK_OFF;
    clearTrace();
    for (int i = 0; i < 400; i++) {
        pass(1);
        AIAUD_update();
    }
    EXPECT_FALSE(wasAsked(1646));
    AI_state.playState = PLAYSTATE_IN_PLAY;
    pass(1);
    AIAUD_update();
    EXPECT_TRUE(wasAsked(1646) || wasAsked(1172));
    EXPECT_EQ(AIAUD_state.recapTick, 0u);
}

} // namespace
