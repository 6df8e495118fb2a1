// The match clock with added time, period ends, the decisions after a
// period, the score targets and the shoot-out.
#include "match/rules/rulesclock.h"

#include "cmn/config.h"
#include "data/matchsetup.h"
#include "match/aimatch.h"
#include "match/ball.h"
#include "match/records.h"
#include "match/rules/rules.h"
#include "match/rules/shootout.h"
#include "match/stats.h"
#include "shell/event.h"
#include "shell/options.h"

#include <gtest/gtest.h>

#include "tests/match/twoteams.h"

#include <cstring>
#include <vector>

namespace {

// The ids are enough here, as the tests count events and never look into a payload; hence the
// subscriptions of size 0.
std::vector<int> posted;
void record(int id, const void *) { posted.push_back(id); }
int count(int id)
{
    int n = 0;
    for (int e : posted)
        n += e == id;
    return n;
}

// Prepares a match in play with a 40-second period and neutral score targets, and records the
// three clock events. The tests set clock, score or options directly and then either step the
// clock or ask for a decision.
class RulesClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(twoteams::setUp(actors));
        ASSERT_TRUE(CONFIG_init(400, configBlock, sizeof configBlock));
        OPTIONS_init();
        for (MatchTeam &t : MATCHSETUP_sides) {
            t.firstLegGoals = 0;
            // A trail or level target of -1 stands for no target, and a lead target of 0 lets any
            // lead win. Zero would not do for the first two, since a team can really have 0 goals.
            t.trailTarget = t.levelTarget = -1;
            t.leadTarget = 0;
            t.tieFlagLevel = t.tieFlagDecides = 0;
        }
        STATS_reset();
        for (int t = 0; t < 2; t++)
            AI_teams[t].playerCount = AI_TEAM_PLAYERS;
        RULES_block.matchMode = RULESMODE_MATCH;
        AI_clock.periodLength = 40;
        AI_state.playState = PLAYSTATE_IN_PLAY;
        EVENT_reset();
        posted.clear();
        for (int id : {EVENT_PERIOD_END, EVENT_ADDED_TIME, EVENT_ADDED_TIME_STARTED})
            EVENT_subscribe(id, 0, record);
    }
    void TearDown() override
    {
        EVENT_reset();
        CONFIG_shutdown();
        twoteams::tearDown(actors);
    }
    // Steps of one tick each.
    void run(int ticks)
    {
        // Single ticks make sure that no limit is jumped over. 60 of them are one second, so
        // run(600) is ten seconds.
        for (int i = 0; i < ticks; i++)
            RULES_updateClock(1);
    }
    int actors[AI_PLAYERS];
    alignas(8) unsigned char configBlock[32768];
};

// Follows one clock through several stoppages, so each block builds on the seconds and the
// stoppage time left by the block before it.
TEST_F(RulesClock, StoppagesAddTimeAfterTheirFirst600TicksUpToAQuarter)
{
    // A dead ball with the stop-clock option: the clock stands.
    OPTIONS_setStopClock(OPTIONS_getCurrent(), 1);
    AI_clock.clockFlags = CLOCKFLAG_STOPPED;
    run(600);
    EXPECT_EQ(AI_clock.periodSeconds, 0u);
    EXPECT_EQ(AI_clock.addedSeconds, 0u);

    // Without it the clock runs, and the stoppage is free for 600 ticks.
    OPTIONS_setStopClock(OPTIONS_getCurrent(), 0);
    run(600);
    EXPECT_EQ(AI_clock.periodSeconds, 10u);
    // The 600 ticks with the clock standing did not use up the free time: had they counted, this
    // second run of 600 would already have added ten seconds.
    EXPECT_EQ(AI_clock.addedSeconds, 0u);
    run(120);
    // The free 600 ticks are spent, so these 120 count in full: 120 / 60 = 2 seconds.
    EXPECT_EQ(AI_clock.addedSeconds, 2u);
    // Play resumes: the next stoppage is free again.
    AI_clock.clockFlags = 0;
    // One tick of running play is enough to make the next stoppage free again.
    run(1);
    AI_clock.clockFlags = CLOCKFLAG_STOPPED;
    run(600);
    EXPECT_EQ(AI_clock.addedSeconds, 2u);
    // Never more than a quarter of the period.
    run(60 * 60);
    // Another 60 seconds of stoppage would bring the total to 62, but the limit is 40 / 4 = 10.
    EXPECT_EQ(AI_clock.addedSeconds, 10u);
}

// The period lasts 2 seconds, or 120 ticks, and the added time 60 ticks more. Tick 120 posts both
// added-time events together; tick 179 is still play, and ticks 180, 181 and 182 each post the
// period end.
TEST_F(RulesClock, AddedTimeIsAnnouncedOnceAndThePeriodEndPosted)
{
    AI_clock.periodLength = 2;
    AI_clock.addedSeconds = 1;
    AI_clock.stoppageGraceTicks = 60;
    run(119);
    EXPECT_EQ(count(EVENT_ADDED_TIME), 0);
    run(1);
    EXPECT_EQ(count(EVENT_ADDED_TIME), 1);
    EXPECT_EQ(count(EVENT_ADDED_TIME_STARTED), 1);
    run(59);
    EXPECT_EQ(count(EVENT_PERIOD_END), 0);
    run(3);
    EXPECT_EQ(count(EVENT_ADDED_TIME), 1);
    EXPECT_EQ(count(EVENT_PERIOD_END), 3) << "posted every step until processed";

    // "NEVERENDING_GAME" 1 keeps the period going.
    posted.clear();
    // The clock is already past the end and was posting on each step, so the silence that follows
    // comes from this setting.
    ASSERT_TRUE(CONFIG_setint("NEVERENDING_GAME", 1));
    run(600);
    EXPECT_EQ(count(EVENT_PERIOD_END), 0);
}

TEST_F(RulesClock, APeriodEndWaitsForAnAttackButNotBeyondAThirdMore)
{
    // q is a twelfth of the time played: the period may last at most 4/3 of
    // its length, 3597 for 2700 (3597 - 3 x 299 = 2700).
    AI_clock.periodLength = 2700;
    const int holder = 9; // team 0 attacks +z
    // Team 0 attacks +z, so 300 units before that goal line is a place deep in the attack. Player
    // and ball are both moved there so that the two agree.
    const WorldPos inBox{0, 0, PITCH_geometry.halfLength - 300};
    ACTOR_place(AI_players[holder].actor, 1, &inBox);
    BALL_state.holder = holder;
    BALL_state.pos = inBox;
    BALL_state.path.goalTick = BALL_state.path.outTick = BALL_state.path.frameHitTick = -1;
    AI_state.prevPlayState = PLAYSTATE_THROW_IN;
    struct Case {
        uint32_t elapsed;
        // Nonzero from RULES_mayEndPeriod means that the period has to go on, and 0 that it can
        // end.
        int mustGoOn;
    } cases[] = {{2700, 1}, {3000, 1}, {3596, 1}, {3597, 0}};
    for (const Case &c : cases) {
        AI_clock.periodSeconds = c.elapsed;
        EXPECT_EQ(RULES_mayEndPeriod() != 0, c.mustGoOn != 0) << c.elapsed;
    }
    // Out of play it always waits; a keeper holding long in his own area
    // lets it end.
    AI_clock.periodSeconds = 2700;
    // The elapsed time goes back to 2700 first, well inside the limit, so that the play state and
    // the holder decide the next two results.
    AI_state.playState = PLAYSTATE_THROW_IN;
    EXPECT_NE(RULES_mayEndPeriod(), 0);
    AI_state.playState = PLAYSTATE_IN_PLAY;
    const WorldPos ownArea{0, 0, -PITCH_geometry.halfLength + 200};
    ACTOR_place(AI_players[0].actor, 1, &ownArea);
    BALL_state.holder = 0;
    AI_clock.frameCount = 1000;
    // The keeper has held the ball for 1000 - 900 = 100 frames, which is long enough to count as
    // no attack.
    BALL_state.possessionStamp = 900;
    EXPECT_EQ(RULES_mayEndPeriod(), 0);
}

// The result is the winning team, 0 or 1, or 2 when the score decides nothing. In the last row
// team 0 leads 2-1 but needs a lead of 3, while team 1 trails with the 1 goal its trail target
// asks for, so team 1 wins.
TEST_F(RulesClock, ScoreTargetsDecideTheComparison)
{
    struct Case {
        int32_t a, b;
        int32_t trail0, level0, lead0, trail1, level1, lead1;
        int expect;
    } cases[] = {
        {1, 0, -1, -1, 0, -1, -1, 0, 0},  // any lead wins with the default lead target
        {0, 2, -1, -1, 0, -1, -1, 0, 1},
        {1, 1, -1, -1, 0, -1, -1, 0, 2},  // level without targets
        {2, 2, -1, 2, 0, -1, -1, 0, 0},   // team 0's level target reached
        {1, 1, -1, 2, 0, -1, 1, 0, 1},    // only team 1's is reached
        {2, 1, -1, -1, 3, -1, -1, 0, 2},  // the lead falls short of the target
        {2, 1, -1, -1, 3, 1, -1, 0, 1},   // the trailing team's target is reached
    };
    for (const Case &c : cases) {
        // All six targets are written in each row, so none is carried over from the row before.
        MATCHSETUP_sides[0].trailTarget = c.trail0;
        MATCHSETUP_sides[0].levelTarget = c.level0;
        MATCHSETUP_sides[0].leadTarget = c.lead0;
        MATCHSETUP_sides[1].trailTarget = c.trail1;
        MATCHSETUP_sides[1].levelTarget = c.level1;
        MATCHSETUP_sides[1].leadTarget = c.lead1;
        EXPECT_EQ(RULES_compareScores(c.a, c.b), c.expect) << c.a << "-" << c.b;
    }
}

// Runs one period's end per row and checks decision, phase, winner and next period together. In
// the away-goals row the sums are 1 + 1 and 2 + 0, so 2-2; team 1 has two goals from this leg
// against team 0's one from the first, and goes through.
TEST_F(RulesClock, DecisionsAfterAPeriod)
{
    struct Case {
        const char *what;
        uint32_t index;
        int kind, tieBreak, needsWinner, secondLeg, tieFlagA, tieFlagB;
        int32_t s0, s1, firstLeg0, firstLeg1;
        int decision, phase, winner, nextPeriod; // nextPeriod -1: unchanged
    } cases[] = {
        {"first half", 0, PERIOD_FIRST_HALF, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 14, 2, -1},
        {"second half won", 1, PERIOD_SECOND_HALF, 0, 0, 0, 0, 0, 0, 2, 0, 0, 2, 17, 1, -1},
        {"second half level: a draw", 1, PERIOD_SECOND_HALF, 0, 0, 0, 0, 0, 1, 1, 0, 0, 2, 15, 2, -1},
        {"level, needs a winner: extra time", 1, PERIOD_SECOND_HALF, 0, 1, 0, 0, 0, 1, 1, 0, 0, 1, 14, 2, -1},
        {"level, tie-break 2: straight to period 4", 1, PERIOD_SECOND_HALF, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 14, 2, 4},
        {"first extra period goes on", 2, PERIOD_EXTRA_TIME, 0, 1, 0, 0, 0, 1, 1, 0, 0, 1, 14, 2, -1},
        {"extra time level, tie flag A: shoot-out", 3, PERIOD_EXTRA_TIME, 1, 1, 0, 1, 0, 1, 1, 0, 0, 1, 14, 2, 6},
        {"extra time level without flags", 3, PERIOD_EXTRA_TIME, 1, 1, 0, 0, 0, 1, 1, 0, 0, 1, 15, 2, -1},
        {"second leg: aggregate", 1, PERIOD_SECOND_HALF, 4, 0, 1, 0, 0, 1, 0, 0, 2, 2, 17, 1, -1},
        {"second leg: away goals", 1, PERIOD_SECOND_HALF, 4, 0, 1, 0, 0, 1, 2, 1, 0, 2, 17, 1, -1},
        {"second leg replayed in extra time", 1, PERIOD_SECOND_HALF, 0, 1, 1, 0, 1, 0, 1, 0, 0, 1, 14, 2, 4},
        {"a shoot-out decides", 6, PERIOD_SHOOTOUT, 0, 1, 0, 0, 0, 3, 2, 0, 0, 2, 17, 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        GameOptions *o = OPTIONS_getCurrent();
        // The options outlast a row, so each row sets all three, zeros included.
        OPTIONS_setTieBreak(o, c.tieBreak);
        OPTIONS_setNeedsWinner(o, c.needsWinner);
        OPTIONS_setSecondLeg(o, c.secondLeg);
        for (MatchTeam &t : MATCHSETUP_sides) {
            t.tieFlagLevel = c.tieFlagA;
            t.tieFlagDecides = c.tieFlagB;
        }
        MATCHSETUP_sides[0].firstLegGoals = c.firstLeg0;
        MATCHSETUP_sides[1].firstLegGoals = c.firstLeg1;
        STATS_match.score[0] = c.s0;
        STATS_match.score[1] = c.s1;
        AI_clock.periodIndex = c.index;
        AI_clock.periodKind = c.kind;
        AI_clock.clockFlags = 0;
        // Period 1 is put in beforehand: a decision that leaves the next period alone shows up as
        // 1, one that chooses it as 4 or 6.
        AI_setNextPeriod(1);
        RULES_decideAfterPeriod();
        EXPECT_EQ(AI_state.decision, c.decision);
        EXPECT_EQ(AI_state.followUpPhase, c.phase);
        EXPECT_EQ(AI_state.winner, c.winner);
        EXPECT_EQ(AI_getNextPeriod(), c.nextPeriod < 0 ? 1 : c.nextPeriod);
        // The second half of the condition is there for the row with extra time level and no
        // flags: its decision is 1, yet phase 15 marks the match as over.
        EXPECT_EQ((AI_clock.clockFlags & CLOCKFLAG_MATCH_OVER) != 0, c.decision == 2 || c.phase == 15);
    }
    // The replay starts from 0-0.
    EXPECT_EQ(STATS_match.score[0], 3);
    OPTIONS_setTieBreak(OPTIONS_getCurrent(), 0);
    OPTIONS_setNeedsWinner(OPTIONS_getCurrent(), 1);
    OPTIONS_setSecondLeg(OPTIONS_getCurrent(), 1);
    // In the table both sides carried this flag. Here team 0's is still 0 from the last row, so
    // one side's flag is enough to bring on the replay.
    MATCHSETUP_sides[1].tieFlagDecides = 1;
    STATS_match.score[0] = 0;
    STATS_match.score[1] = 2;
    AI_clock.periodIndex = 1;
    AI_clock.periodKind = PERIOD_SECOND_HALF;
    RULES_decideAfterPeriod();
    EXPECT_EQ(STATS_match.score[1], 0);
}

// Adds a shoot-out ready for its first kick to the clock fixture. The match score and the
// shoot-out's goals are kept apart, and the tests check both.
class Shootout : public RulesClock {
protected:
    void SetUp() override
    {
        // This override replaces the base SetUp, so it has to call it before start() can build the
        // orders from the teams.
        RulesClock::SetUp();
        for (int t = 0; t < 2; t++)
            AI_teams[t].playerCount = AI_TEAM_PLAYERS;
        start();
    }
    // Kept apart from SetUp so that a test can begin a fresh shoot-out halfway through. It also
    // clears the match score, so a test that wants another score must set it afterwards.
    void start()
    {
        STATS_match.score[0] = STATS_match.score[1] = 0;
        // The wipe has to come before the orders are built, as they are stored in the same state.
        std::memset(&SHOOTOUT_state, 0, sizeof SHOOTOUT_state);
        SHOOTOUT_buildOrder(0);
        SHOOTOUT_buildOrder(1);
        SHOOTOUT_state.remaining[0] = SHOOTOUT_state.remaining[1] = SHOOTOUT_KICKS;
        SHOOTOUT_state.firstTeam = 1;
        SHOOTOUT_state.flags = SHOOTOUTFLAG_KICKING_TEAM;
        AI_clock.periodKind = PERIOD_SHOOTOUT;
    }
    // Kicks in turn, team 1 first; returns the result of the last.
    int kicks(const char *results)
    {
        int r = 2;
        for (const char *k = results; *k; k++)
            r = SHOOTOUT_recordKick(*k == 'x');
        return r;
    }
};

TEST_F(Shootout, OrdersListEveryPlayerOnceAndTheKeeperLast)
{
    for (int t = 0; t < 2; t++) {
        EXPECT_EQ(SHOOTOUT_state.orderCount[t], AI_TEAM_PLAYERS);
        EXPECT_EQ(SHOOTOUT_state.order[t][0], 1);
        EXPECT_EQ(SHOOTOUT_state.order[t][AI_TEAM_PLAYERS - 1], 0);
    }
    // Takers named in the sheet come first; a taker named twice appears
    // twice, but the order never passes 11 entries.
    AITeam &t = AI_teams[0];
    for (int k = 4; k < 9; k++)
        t.sheet.kickers[k] = 1; // nobody on the pitch has that id: slot 0
    SHOOTOUT_buildOrder(0);
    EXPECT_EQ(SHOOTOUT_state.orderCount[0], SHOOTOUT_ORDER);
    // The five entries 4 to 8 of the sheet all fall back to slot 0 and fill places 0 to 4. The
    // other players follow from slot 1, and the list is cut at 11 instead of growing to 16.
    EXPECT_EQ(SHOOTOUT_state.order[0][4], 0);
    EXPECT_EQ(SHOOTOUT_state.order[0][5], 1);
}

TEST_F(Shootout, ItsWinnerWinsTheMatchTheScoreStaysLevel)
{
    for (int needsWinner : {0, 1}) {
        start();
        OPTIONS_setNeedsWinner(OPTIONS_getCurrent(), needsWinner);
        // The previous round set the flag and the decision, so both are cleared; otherwise the
        // second round could pass on old values.
        AI_clock.clockFlags &= ~CLOCKFLAG_MATCH_OVER;
        AI_state.decision = DECISION_NONE;
        STATS_match.score[0] = STATS_match.score[1] = 1;
        // Team 1 leads 3-0 after three kicks each. Team 0 has two left and can reach 2 at best, so
        // the sixth kick decides.
        ASSERT_EQ(kicks("x-x-x-"), 1) << needsWinner;
        RULES_decideAfterPeriod();
        EXPECT_EQ(AI_state.decision, DECISION_DECIDED) << needsWinner;
        EXPECT_EQ(AI_state.winner, 1) << needsWinner;
        EXPECT_TRUE(AI_clock.clockFlags & CLOCKFLAG_MATCH_OVER) << needsWinner;
        EXPECT_EQ(STATS_match.score[0], 1) << needsWinner;
        EXPECT_EQ(STATS_match.score[1], 1) << needsWinner;
    }
    // The deciding kick's own decision, when the level score decides nothing.
    AI_clock.clockFlags &= ~CLOCKFLAG_MATCH_OVER;
    AI_state.decision = DECISION_NONE;
    // The shoot-out state still has team 1 as its winner, so the result 0 comes from the argument.
    RULES_decideByShootout(0);
    EXPECT_EQ(AI_state.decision, DECISION_DECIDED);
    EXPECT_EQ(AI_state.winner, 0);
    EXPECT_TRUE(AI_clock.clockFlags & CLOCKFLAG_MATCH_OVER);
}

TEST_F(Shootout, FiveAllGoesToSuddenDeathAndFourTwoStopsEarly)
{
    // 4-2 after four kicks each: team 1 cannot be caught.
    EXPECT_EQ(kicks("xxxxx-x-"), 1) << "team 1 scores four, team 0 two of four";
    EXPECT_TRUE(SHOOTOUT_state.flags & SHOOTOUTFLAG_DECIDED);
    EXPECT_EQ(SHOOTOUT_state.goals[1], 4);
    EXPECT_EQ(SHOOTOUT_state.goals[0], 2);
    EXPECT_EQ(STATS_match.score[0], 0) << "the match score is the goals of play";
    EXPECT_EQ(STATS_match.score[1], 0) << "the match score is the goals of play";

    start();
    EXPECT_EQ(kicks("xxxxxxxxxx"), 2);
    EXPECT_EQ(SHOOTOUT_state.goals[0], 5);
    EXPECT_EQ(SHOOTOUT_state.goals[1], 5);
    // Level after five kicks each, both teams get one more, and so on pair by pair.
    EXPECT_EQ(SHOOTOUT_state.remaining[0], 1);
    EXPECT_EQ(SHOOTOUT_state.remaining[1], 1);
    // The grids start again at the fifth pair.
    EXPECT_EQ(SHOOTOUT_state.pair, 5);
    // Team 1 kicks first again, so its first cell waits for a result, while team 0's second cell
    // no longer shows its earlier goal.
    EXPECT_EQ(SHOOTOUT_state.grid[1][0], SHOT_PENDING);
    EXPECT_EQ(SHOOTOUT_state.grid[0][1], SHOT_NONE);
    // Sudden death: team 1 scores, team 0 misses.
    EXPECT_EQ(kicks("x"), 2);
    // Team 1's goal does not end it yet: team 0 still has its kick of this pair and has to score
    // to stay in.
    EXPECT_TRUE(SHOOTOUT_state.flags & SHOOTOUTFLAG_MUST_SCORE);
    EXPECT_EQ(kicks("-"), 1);
    EXPECT_EQ(STATS_match.score[1], 0);

    // Nor is a second leg's score rewritten.
    start();
    OPTIONS_setNeedsWinner(OPTIONS_getCurrent(), 1);
    OPTIONS_setSecondLeg(OPTIONS_getCurrent(), 1);
    STATS_match.score[0] = STATS_match.score[1] = 2;
    // Team 1 misses three times and team 0 scores three, so team 0 wins 3-0 while the match score
    // stays 2-2.
    EXPECT_EQ(kicks("-x-x-x"), 0);
    EXPECT_EQ(STATS_match.score[0], 2);
    EXPECT_EQ(STATS_match.score[1], 2);
}

} // namespace
