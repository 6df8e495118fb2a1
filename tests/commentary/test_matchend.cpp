// The end of a period and of the match: half-time and full-time whistles,
// the verdicts and summaries, the forfeit, the shoot-out and the golden
// goal.
#include "pitch.h"
#include "script.h"

#include "commentary/goals.h"
#include "commentary/matchend.h"
#include "commentary/verdict.h"
#include "commentary/whistle.h"
#include "match/rules/shootout.h"
#include "match/stats.h"
#include "shell/event.h"

#include <algorithm>
#include <set>

using namespace pitch;

namespace {

enum { FRIENDLY = 0, MODE_CLASS_0 = 2, KIND_A = 7, KIND_B = 8 };
constexpr int32_t NEXT_PERIOD = 14;

class MatchEnd : public Match {
protected:
    void SetUp() override
    {
        Match::SetUp();
        SHOOTOUT_state.flags = 0;
        NARR_state.story = NARR_state.prevStory = 0;
        NARR_state.situation = 0;
        AI_state.ownGoalPlayer = AI_NONE;
        AIAUD_setQuickDoubleNoted(0);
    }
    static GameOptions *mode(int gameMode)
    {
        GameOptions *g = OPTIONS_getCurrent();
        OPTIONS_setGameMode(g, gameMode);
        return g;
    }
    static void score(int s0, int s1)
    {
        STATS_match.score[0] = s0;
        STATS_match.score[1] = s1;
    }
    // The period's whistle with the rules' follow-up as the play state.
    static void whistle(int period, int32_t state = PLAYSTATE_STOPPED)
    {
        AI_clock.periodIndex = (uint32_t)period;
        AI_state.playState = state;
        AIAUD_onEvent(EVENT_PERIOD_WHISTLE, nullptr);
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
    static bool has(const std::vector<int> &v, int line) { return std::find(v.begin(), v.end(), line) != v.end(); }
    static void clearTrace()
    {
        lineTrace.clear();
        harness::speech.calls.clear();
        hookCalls.clear();
    }
};

// ---- half time ----

TEST_F(MatchEnd, HalfTimeScoreThenOneRemark)
{
    score(2, 1);
    STATS_match.teams[0].middleThirdTicks = 500;
    STATS_match.teams[1].middleThirdTicks = 500;
    whistle(0);
    const std::vector<int> level2 = queuedAt(2);
    EXPECT_TRUE(has(level2, 282)); // possession even
    EXPECT_TRUE(has(level2, 281)); // shots even
    EXPECT_EQ(AIAUD_state.chantState, 5);
    EXPECT_EQ(callsOf("fade").size(), 1u);
    const std::vector<int> said = spoken();
    ASSERT_EQ(said.size(), 3u);
    EXPECT_EQ(said[0], 1215);
    EXPECT_EQ(said[1], 1209);
    EXPECT_TRUE(has(level2, said[2])) << said[2];
}

TEST_F(MatchEnd, HalfTimeBigDeficit)
{
    struct Case {
        int s0, s1, side;
        int line;
    } const cases[] = {
        {7, 2, 1, 1234}, // beyond the table, more than twice
        {7, 4, 2, 1233},
        {1, 7, 0, 1234},
        {5, 0, 2, 1226},
    };
    for (const Case &c : cases) {
        AIAUD_startMatch();
        clearTrace();
        score(c.s0, c.s1);
        whistle(0);
        EXPECT_EQ(AIAUD_state.bigDeficitSide, c.side) << c.s0 << "-" << c.s1;
        ASSERT_FALSE(spoken().empty());
        EXPECT_EQ(spoken()[0], c.line);
        // No possession counted: nothing on where the ball was.
        for (int line : {293, 294, 295, 296, 297, 298})
            EXPECT_FALSE(wasAsked(line)) << line;
    }
}

// ---- full time ----

TEST_F(MatchEnd, FullTimeScoreInAFriendly)
{
    struct Case {
        int s0, s1;
        int remark, line;
    } const cases[] = {
        {3, 1, 963, 927}, {6, 6, 962, 947}, {1, 0, 964, 921}, {8, 1, 968, 951}, {7, 7, 962, 950},
    };
    for (const Case &c : cases) {
        AIAUD_startMatch();
        clearTrace();
        score(c.s0, c.s1);
        whistle(1);
        EXPECT_EQ(queuedAt(1).size() >= 2, true);
        EXPECT_EQ(queuedAt(1)[0], c.remark) << c.s0 << "-" << c.s1;
        EXPECT_EQ(queuedAt(1)[1], c.line) << c.s0 << "-" << c.s1;
        // The summary and its sign-off follow.
        const std::vector<int> said = spoken();
        ASSERT_GE(said.size(), 2u);
        EXPECT_EQ(said[said.size() - 2], AIAUD_PAUSE_LINE);
        EXPECT_EQ(said.back(), 1022);
    }
}

TEST_F(MatchEnd, VerdictSpokenNoFinalScoreRemark)
{
    GameOptions *g = mode(KIND_A);
    OPTIONS_setRoundKind(g, 0);
    score(2, 0);
    whistle(1);
    // Won the tie (the result of a single match): 919.
    EXPECT_EQ(asked()[0], 919);
    for (int line : {963, 964, 968, 923})
        EXPECT_FALSE(wasAsked(line)) << line;
    // The summary still runs: the stage line, then the sign-off.
    EXPECT_TRUE(wasAsked(128) || wasAsked(129) || wasAsked(127));
}

TEST_F(MatchEnd, LevelSecondHalfThatGoesOn)
{
    GameOptions *g = mode(KIND_A);
    OPTIONS_setRoundKind(g, 0);
    score(1, 1);
    struct Case {
        int tieBreak, needsWinner, secondLeg;
        int line;
    } const cases[] = {{2, 0, 0, 1061}, {0, 0, 0, 1064}, {0, 1, 1, 1058}};
    for (const Case &c : cases) {
        clearTrace();
        OPTIONS_setTieBreak(g, c.tieBreak);
        OPTIONS_setNeedsWinner(g, c.needsWinner);
        OPTIONS_setSecondLeg(g, c.secondLeg);
        whistle(1, NEXT_PERIOD);
        EXPECT_EQ(asked(), std::vector<int>{c.line});
    }
    // In mode class 0: 948 and the crowd.
    mode(MODE_CLASS_0);
    clearTrace();
    whistle(1, NEXT_PERIOD);
    EXPECT_EQ(asked(), std::vector<int>{948});
    ASSERT_EQ(callsOf("reaction").size(), 1u);
    EXPECT_EQ(callsOf("reaction")[0].a, 4);
}

TEST_F(MatchEnd, ExtraTimeWhistles)
{
    GameOptions *g = mode(KIND_A);
    struct Case {
        int period;
        int32_t state;
        int needsWinner, round;
        std::vector<int> lines;
    } const cases[] = {
        {2, NEXT_PERIOD, 0, 0, {1062}}, {3, NEXT_PERIOD, 0, 0, {1063}}, {3, NEXT_PERIOD, 1, 7, {1063}},
        {3, NEXT_PERIOD, 1, 0, {1065}}, {3, 15, 1, 0, {1023}},          {4, NEXT_PERIOD, 0, 0, {}},
        {4, NEXT_PERIOD, 1, 0, {1062}}, {5, NEXT_PERIOD, 0, 0, {1063}}, {6, NEXT_PERIOD, 1, 0, {}},
    };
    for (const Case &c : cases) {
        clearTrace();
        OPTIONS_setNeedsWinner(g, c.needsWinner);
        OPTIONS_setRoundKind(g, c.round);
        whistle(c.period, c.state);
        EXPECT_EQ(asked(), c.lines) << c.period;
    }
}

TEST_F(MatchEnd, CupFinalSaysTheVerdictAndNothingMore)
{
    GameOptions *g = mode(KIND_A);
    OPTIONS_setRoundKind(g, 7);
    score(0, 1);
    whistle(1);
    EXPECT_EQ(asked(), std::vector<int>{876});
    EXPECT_EQ(AIAUD_state.finalWordSaid, 1);
    ASSERT_FALSE(callsOf("reaction").empty());
}

TEST_F(MatchEnd, LeaderStaysFirstOnTheLastDay)
{
    mode(KIND_B);
    MatchTeam &t = MATCHSETUP_sides[0];
    t.teamsInTable = 20;
    t.tablePosition = 1;
    t.gamesInSeason = 38;
    t.gamesPlayed = 37;
    score(2, 0);
    whistle(1);
    EXPECT_EQ(asked(), (std::vector<int>{1018, 155, 112, AIAUD_PAUSE_LINE, 1022}));
}

TEST_F(MatchEnd, SummaryLines)
{
    // Back from 1-7 at half time to win 8-7.
    score(1, 7);
    whistle(0);
    EXPECT_EQ(AIAUD_state.bigDeficitSide, 0);
    clearTrace();
    score(8, 7);
    whistle(1);
    EXPECT_TRUE(wasAsked(97));
    // A plain 0-0 between squads within 5 overall.
    AIAUD_startMatch();
    clearTrace();
    MATCHSETUP_sides[0].team.attr[4] = 70;
    MATCHSETUP_sides[1].team.attr[4] = 74;
    score(0, 0);
    whistle(1);
    EXPECT_TRUE(wasAsked(94));
}

TEST_F(MatchEnd, NoQualifyingPlacesNoTablePlace)
{
    GameOptions *g = mode(KIND_A);
    OPTIONS_setRoundKind(g, 1);
    OPTIONS_setContextNumber(g, 99);
    score(1, 0);
    EXPECT_EQ(AIAUD_competitionVerdictA(), 0);
    EXPECT_TRUE(asked().empty());
    // With places the table-place line speaks.
    OPTIONS_setContextNumber(g, 4);
    MATCHSETUP_sides[0].posIfWinA = MATCHSETUP_sides[0].posIfWinB = 1;
    MATCHSETUP_sides[0].posIfLossB = 2;
    EXPECT_EQ(AIAUD_competitionVerdictA(), 1);
    EXPECT_EQ(asked(), std::vector<int>{819});
}

// ---- the match's other ends ----

TEST_F(MatchEnd, SecondYellowLeavingSixForfeits)
{
    AIAUD_sides[1].startPlayers = 11;
    AIAUD_sides[1].sentOff = 5;
    AIAUD_state.cardShown = 1;
    AIAUD_state.cardKind = 3;
    AIAUD_state.tackler = 13;
    AIAUD_onCardState();
    EXPECT_EQ(asked(), (std::vector<int>{967, 100, AIAUD_PAUSE_LINE, 1022}));
    EXPECT_EQ(AIAUD_state.cardShown, 0);
    EXPECT_FALSE(wasAsked(756));
}

TEST_F(MatchEnd, ShootoutDecidedBySave)
{
    GameOptions *g = mode(KIND_A);
    OPTIONS_setRoundKind(g, 0);
    AI_clock.periodKind = 3;
    AI_clock.periodIndex = 4;
    STATS_match.goalLogCount = 1;
    STATS_match.goalLog[0].flags = GOALFLAG_SHOOTOUT; // side 0 ahead
    AIAUD_state.shootoutDecider = 2;
    AIAUD_onShootoutDecided();
    EXPECT_EQ(asked(), (std::vector<int>{918, 134, AIAUD_PAUSE_LINE, 1022}));
}

TEST_F(MatchEnd, ShootoutDecidedByAGoalOnce)
{
    AI_clock.periodKind = 3;
    AI_clock.periodIndex = 4;
    SHOOTOUT_state.flags = 0x20;
    STATS_match.goalLogCount = 1;
    STATS_match.goalLog[0].flags = GOALFLAG_SHOOTOUT;
    ballAt(0, 2760);
    AIAUD_onGoal(11, 9);
    EXPECT_EQ(asked(), (std::vector<int>{969, 101, AIAUD_PAUSE_LINE, 1022}));
    clearTrace();
    AIAUD_onGoal(11, 9);
    EXPECT_TRUE(asked().empty());
}

TEST_F(MatchEnd, GoldenGoals)
{
    AI_clock.periodIndex = 2;
    AI_clock.periodKind = 2;
    // A penalty in extra time: the golden goal, not the penalty lines.
    NARR_setState(4);
    score(1, 0);
    ballAt(0, 2760);
    AIAUD_onGoal(11, 9);
    EXPECT_EQ(asked()[0], 965);
    EXPECT_EQ(AIAUD_state.pendingReplayLine, 1559);
    EXPECT_EQ(AIAUD_sides[0].penaltiesScored, 0);
    // An own goal outside both kinds: no summary line, no sign-off.
    AIAUD_startMatch();
    clearTrace();
    NARR_setState(0);
    score(1, 0);
    AI_state.ownGoalPlayer = 13;
    AIAUD_onGoal(11, 13);
    EXPECT_EQ(asked(), std::vector<int>{966});
    // The play-off side's goal in extra time of a second leg.
    AIAUD_startMatch();
    clearTrace();
    AI_state.ownGoalPlayer = AI_NONE;
    GameOptions *g = OPTIONS_getCurrent();
    OPTIONS_setNeedsWinner(g, 1);
    OPTIONS_setSecondLeg(g, 1);
    MATCHSETUP_sides[0].playoffFlag = 1;
    AIAUD_onGoal(11, 9);
    EXPECT_EQ(asked(), std::vector<int>{1024});
}

// ---- every closing line has words ----

// The closing lines of a match in a cup or a league: the verdicts at full
// time, the forfeit, the shoot-out and the golden goal, for every kind of
// round, leg, tie and table place. Each line asked for has words in the
// demo script, and the sweep reaches every line those ends can read.
TEST_F(MatchEnd, EveryClosingLineHasWords)
{
    std::set<int> heard;
    auto collect = [&] {
        for (int line : asked())
            heard.insert(line);
        clearTrace();
        AIAUD_state.finalWordSaid = 0;
    };
    AI_teams[0].humanControllers = 1; // the commentary follows side 0
    GameOptions *g = OPTIONS_getCurrent();
    MatchTeam &t = MATCHSETUP_sides[0];
    for (MatchTeam &side : MATCHSETUP_sides) { // the side ahead wins; a level tie stays open
        side.leadTarget = 0;
        side.levelTarget = side.trailTarget = -1;
    }
    const int results[][2] = {{1, 0}, {0, 1}, {1, 1}};
    auto forfeit = [&](int side) {
        AIAUD_sides[side].startPlayers = 11;
        AIAUD_sides[side].sentOff = 5;
    };
    auto noForfeit = [&] { AIAUD_sides[0].sentOff = AIAUD_sides[1].sentOff = 0; };
    // Each end of the match at the result r.
    auto ends = [&](const int r[2], bool kindA) {
        AI_clock.periodKind = 0;
        score(r[0], r[1]);
        kindA ? AIAUD_competitionVerdictA() : AIAUD_competitionVerdictB();
        collect();
        for (int side : {0, 1}) {
            forfeit(side);
            AIAUD_forfeitAnnouncement();
            noForfeit();
            collect();
        }
        if (r[0] == r[1])
            return;
        const int leader = r[0] > r[1] ? 0 : 1;
        AI_clock.periodKind = 3; // the shoot-out
        STATS_match.goalLogCount = 1;
        STATS_match.goalLog[0].flags = (uint8_t)(GOALFLAG_SHOOTOUT | leader);
        for (int decider : {1, 2, 3})
            for (int mark : {0, 1}) {
                AIAUD_state.shootoutDecider = decider;
                NARR_state.situation = mark;
                AIAUD_onShootoutDecided();
                collect();
            }
        STATS_match.goalLogCount = 0;
        NARR_state.situation = 0;
        AI_clock.periodKind = 2; // a golden goal in extra time
        AI_clock.periodIndex = 2;
        AIAUD_state.scoringSide = leader;
        for (int own : {0, 1}) {
            AI_state.ownGoalPlayer = own ? 13 : AI_NONE;
            AIAUD_onGoldenGoal();
            collect();
        }
        AI_state.ownGoalPlayer = AI_NONE;
    };
    // A cup: its rounds, legs and ties; the groups' places.
    mode(KIND_A);
    OPTIONS_setContextNumber(g, 2);
    t.gamesInSeason = 6;
    const int firstLegs[][2] = {{0, 0}, {2, 0}, {0, 2}, {1, 0}, {0, 1}, {3, 0}, {0, 3}};
    for (int code : {0, 10, 19})
        for (int round : {0, 1, 3, 6, 7})
            for (int leg : {0, 1, 2, 3})
                for (const auto &f : firstLegs)
                    for (int places = 0; places < (round == 1 ? 128 : 1); places++)
                        for (const auto &r : results) {
                            OPTIONS_setCompetitionCode(g, code);
                            OPTIONS_setRoundKind(g, round);
                            OPTIONS_setLeg(g, leg);
                            OPTIONS_setTieBreak(g, leg == 1 ? 4 : 0);
                            for (int side : {0, 1})
                                MATCHSETUP_sides[side].firstLegGoals = MATCHSETUP_sides[side].carriedGoals = f[side];
                            // In (0) or out of (3) the two qualifying places.
                            int32_t *const pos[] = {&t.posIfWinA, &t.posIfWinB, &t.posIfLossA,
                                                   &t.posIfLossB, &t.posIfDrawA, &t.posIfDrawB};
                            for (int i = 0; i < 6; i++)
                                *pos[i] = (places >> i & 1) * 3;
                            t.gamesPlayed = places & 64 ? 5 : 1; // the last games, or not
                            ends(r, true);
                        }
    // A league of 12: its first game, the leader, the last day.
    mode(KIND_B);
    OPTIONS_setTieBreak(g, 0);
    OPTIONS_setLeg(g, 0);
    t.teamsInTable = 12;
    t.gamesInSeason = 22;
    const int places[] = {0, 1, 2, 6, 9, 11};
    for (int played : {0, 10, 21})
        for (int top : {1, 5})
            for (int w : places)
                for (int l : places)
                    for (int d : places)
                        for (const auto &r : results) {
                            t.gamesPlayed = played;
                            t.tablePosition = top;
                            t.posIfWinA = t.posIfWinB = w;
                            t.posIfLossA = t.posIfLossB = l;
                            t.posIfDrawA = t.posIfDrawB = d;
                            ends(r, false);
                        }
    const auto words = script::read();
    for (int line : heard)
        EXPECT_TRUE(words.count(line)) << "line " << line << " has no words";
    // The lines the verdicts, the forfeit, the shoot-out and the golden goal
    // can read: each one is reached.
    std::vector<int> closing;
    for (const auto &range : {std::pair{805, 827}, {842, 870}, {872, 874}, {876, 879}, {882, 919}, {955, 961},
                              {965, 967}, {969, 972}, {978, 982}, {985, 1012}, {1015, 1019}})
        for (int line = range.first; line <= range.second; line++)
            closing.push_back(line);
    // Cells no result reaches: the position now is the projection of the
    // result itself (a side that lost stands where a loss puts it), so a
    // loser cannot stand better than a loss would put it, nor a winner worse
    // than a win would.
    const std::set<int> unreachable = {811, 813, 820, 823, 978, 980};
    for (int line : closing) {
        if (!unreachable.count(line)) {
            EXPECT_TRUE(heard.count(line)) << "line " << line << " is never asked for";
        }
    }
    for (int line : unreachable)
        EXPECT_FALSE(heard.count(line)) << line;
}

} // namespace
