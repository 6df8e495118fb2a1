// Commentary context queries.
#include "harness.h"

#include "commentary/context.h"
#include "match/ai.h"
#include "match/aimatch.h"

using namespace harness;

namespace {

// Puts the global match state into a known shape and checks what the commentary's context queries
// conclude from it: who leads, how late it is, what a side still needs. Most tests walk a table of
// cases, write each one with apply or the option setters, and call the query straight after.
// Settings stay in force from one check to the next within a test, so the order of the later steps
// is part of their meaning. In the answers 2 often stands for neither side and -1 for no answer.
class Context : public Commentary {};

TEST_F(Context, WhoLeads)
{
    // A scoringSide of 2 means that nobody has scored the deciding goal. With five of eleven sent
    // off a side has six left, and the pair becomes 0 to 2 against it even at 3-0 up.
    struct Case {
        const char *name;
        Match m;
        int scoringSide;
        int leads, pair0, pair1;
    } cases[] = {
        {"level", Match{}, 2, 2, 0, 0},
        {"side 0 ahead", Match{0, 0, 0, 2700, 0, {2, 1}}, 2, 0, 2, 1},
        // Down to six players by sendings-off: losing, whatever the score.
        {"side 0 down to six", Match{0, 0, 0, 2700, 0, {3, 0}, {11, 11}, {5, 0}}, 2, 1, 0, 2},
        {"side 1 down to six", Match{0, 0, 0, 2700, 0, {0, 4}, {11, 11}, {0, 5}}, 2, 0, 2, 0},
        // Extra time: the golden-goal scorer, not the score.
        {"extra time", Match{0, 2, PERIOD_EXTRA_TIME, 900, 0, {2, 0}}, 1, 1, 2, 0},
        {"extra time, no goal", Match{0, 2, PERIOD_EXTRA_TIME, 900, 0, {2, 2}}, 2, 2, 2, 2},
    };
    for (const Case &c : cases) {
        apply(c.m);
        AIAUD_state.scoringSide = c.scoringSide;
        EXPECT_EQ(AIAUD_whichSideLeads(), c.leads) << c.name;
        // Starting from -1 makes an output that was never written show up as a mismatch.
        int p0 = -1, p1 = -1;
        AIAUD_tiePair(&p0, &p1);
        EXPECT_EQ(p0, c.pair0) << c.name;
        EXPECT_EQ(p1, c.pair1) << c.name;
    }
    // A shoot-out counts its own goals.
    Match m;
    m.periodKind = PERIOD_SHOOTOUT;
    m.score[0] = 3;
    apply(m);
    STATS_match.goalLogCount = 3;
    // The low bit of the flags is the side, so the log holds two goals for side 1 and one for side
    // 0. The match score says 3-0 to side 0 and must be ignored.
    STATS_match.goalLog[0].flags = GOALFLAG_SHOOTOUT | 1;
    STATS_match.goalLog[1].flags = GOALFLAG_SHOOTOUT | 1;
    STATS_match.goalLog[2].flags = GOALFLAG_SHOOTOUT;
    EXPECT_EQ(AIAUD_whichSideLeads(), 1);
}

TEST_F(Context, FocusSide)
{
    // When one side alone has human players it gets the focus whatever the score, as side 1 does
    // at 0-3 down. In the other cases the leading side gets it, and side 0 when level.
    struct Case {
        int humans0, humans1, score0, score1, focus;
    } cases[] = {{0, 1, 3, 0, 1}, {1, 0, 0, 3, 0}, {1, 1, 0, 1, 1}, {0, 0, 0, 0, 0}, {0, 0, 1, 0, 0}};
    for (const Case &c : cases) {
        Match m;
        m.humans[0] = c.humans0;
        m.humans[1] = c.humans1;
        m.score[0] = c.score0;
        m.score[1] = c.score1;
        apply(m);
        EXPECT_EQ(AIAUD_focusSide(), c.focus) << c.humans0 << c.humans1 << c.score0 << c.score1;
    }
}

TEST_F(Context, TimeOfTheMatch)
{
    // The limits scale with the period length. Late begins at 2100 of 2700 seconds, which is 7/9,
    // and 7/9 of 600 is 466.7, so 467 is the first late second there. Added time makes the second
    // half late even with a length of 0, but does nothing in period 2.
    struct Case {
        int period;
        uint32_t length, seconds;
        int addedTime, late, early;
    } cases[] = {
        {0, 2700, 720, 0, 0, 1}, {0, 2700, 721, 0, 0, 0}, {0, 0, 10, 0, 0, 0},     {1, 2700, 2099, 0, 0, 0},
        {1, 2700, 2100, 0, 1, 0}, {1, 0, 10, 1, 1, 0},    {1, 600, 467, 0, 1, 0},  {2, 2700, 2600, 1, 0, 0},
    };
    for (const Case &c : cases) {
        Match m;
        m.periodIndex = c.period;
        m.periodLength = c.length;
        m.periodSeconds = c.seconds;
        apply(m);
        AIAUD_state.addedTimeFlag = c.addedTime;
        EXPECT_EQ(AIAUD_isLateSecondHalf(), c.late) << c.period << " " << c.length << " " << c.seconds;
        EXPECT_EQ(AIAUD_isEarlyFirstHalf(), c.early) << c.period << " " << c.length << " " << c.seconds;
    }
}

TEST_F(Context, TablePlacesAndTies)
{
    MatchTeam &t0 = MATCHSETUP_sides[0];
    // Places are stored from 0 and answered from 1: a win at 1-0 gives 2 + 1 = 3 in A and 1 + 1 =
    // 2 in B, and a loss at 1-2 gives 6 + 1 = 7 in A.
    t0.posIfWinA = 2;
    t0.posIfLossA = 6;
    t0.posIfDrawA = 4;
    t0.posIfWinB = 1;
    t0.posIfLossB = 5;
    t0.posIfDrawB = 3;
    Match m;
    m.score[0] = 1;
    apply(m);
    EXPECT_EQ(AIAUD_positionNowA(0), 3);
    EXPECT_EQ(AIAUD_positionNowB(0), 2);
    m.score[1] = 2;
    apply(m);
    EXPECT_EQ(AIAUD_positionNowA(0), 7);
    m.score[1] = 1;
    apply(m);
    EXPECT_EQ(AIAUD_positionNowB(0), 4);

    // Qualifying places: 2 for tiers 0 and 2 outside sub-class 1, else the
    // context number (99: none).
    GameOptions *g = OPTIONS_getCurrent();
    OPTIONS_setCompetitionTier(g, 0);
    EXPECT_EQ(AIAUD_qualifyPlaces(), 2);
    OPTIONS_setCompetitionTier(g, 2);
    EXPECT_EQ(AIAUD_qualifyPlaces(), 2);
    OPTIONS_setCompetitionTier(g, 1);
    OPTIONS_setContextNumber(g, 4);
    EXPECT_EQ(AIAUD_qualifyPlaces(), 4);
    OPTIONS_setCompetitionTier(g, 0);
    OPTIONS_setGameMode(g, 7); // sub-class 1
    OPTIONS_setContextNumber(g, 99);
    EXPECT_EQ(AIAUD_qualifyPlaces(), 99);

    // Second leg with the first leg's score carried: the aggregate, and the
    // away goals when it is level.
    OPTIONS_setTieBreak(g, 4);
    // The score is still 1-1, so the aggregate is 1 + 2 = 3 against 1 + 1 = 2.
    MATCHSETUP_sides[0].carriedGoals = 2;
    MATCHSETUP_sides[1].carriedGoals = 1;
    int p0, p1;
    AIAUD_tiePair(&p0, &p1);
    EXPECT_EQ(p0, 3);
    EXPECT_EQ(p1, 2);
    // Now the aggregate is 3-3, and the pair holds the away goals instead: two carried for side 0
    // and one from today for side 1.
    MATCHSETUP_sides[1].carriedGoals = 2;
    AIAUD_tiePair(&p0, &p1);
    EXPECT_EQ(p0, 2);
    EXPECT_EQ(p1, 1);
    OPTIONS_setLeg(g, 0);
    EXPECT_EQ(AIAUD_tieResult(), 2);
    // Leg 1, undecided by the rules (no score targets): who leads.
    for (MatchTeam &t : MATCHSETUP_sides)
        t.trailTarget = t.levelTarget = t.leadTarget = -1;
    OPTIONS_setLeg(g, 1);
    // Today's 2-1 on top of 2-2 carried puts side 0 ahead, 4-3.
    STATS_match.score[0] = 2;
    EXPECT_EQ(AIAUD_tieResult(), 0);
    // Code 10 turns the tie off, so the same goals now give no winner.
    OPTIONS_setCompetitionCode(g, 10);
    EXPECT_EQ(AIAUD_tieResult(), 2);
}

TEST_F(Context, GoalsNeeded)
{
    Match m;
    m.gameMode = 7; // a competition of kind A
    m.score[0] = 1;
    apply(m);
    GameOptions *g = OPTIONS_getCurrent();
    // In leg 3 today's score alone counts: at 1-0 down, side 1 needs one goal to level and one
    // more to lead.
    OPTIONS_setLeg(g, 3);
    EXPECT_EQ(AIAUD_goalsNeeded(1), 2);
    EXPECT_EQ(AIAUD_goalsNeeded(0), 1);
    // Second leg: side 1 lost the first 2-0 and trails 1-0 now.
    OPTIONS_setLeg(g, 1);
    // Three goals level the aggregate at 3-3. With away goals counted twice side 1 then has 6
    // against 5, so a fourth is not needed.
    MATCHSETUP_sides[0].firstLegGoals = 2;
    MATCHSETUP_sides[1].firstLegGoals = 0;
    // r = 2 + 1 - 0 = 3; 1 + 2 x 2 = 5 < 0 + 6: 3.
    EXPECT_EQ(AIAUD_goalsNeeded(1), 3);
    // r = 0 + 0 - 2 < 0: 0; 0 + 0 < 0 + 4: 0.
    EXPECT_EQ(AIAUD_goalsNeeded(0), 0);
    for (int leg : {0, 2}) {
        OPTIONS_setLeg(g, leg);
        EXPECT_EQ(AIAUD_goalsNeeded(1), -1) << leg;
    }
    OPTIONS_setLeg(g, 3);
    // From here one condition at a time rules the question out. Each is put back before the next
    // is tried, or the -1 could come from the earlier one.
    OPTIONS_setRoundKind(g, 7);
    EXPECT_EQ(AIAUD_goalsNeeded(1), -1);
    OPTIONS_setRoundKind(g, 0);
    OPTIONS_setCompetitionCode(g, 10);
    EXPECT_EQ(AIAUD_goalsNeeded(1), -1);
    OPTIONS_setCompetitionCode(g, 0);
    OPTIONS_setGameMode(g, 8); // kind B
    EXPECT_EQ(AIAUD_goalsNeeded(1), -1);
}

TEST_F(Context, ScoreRecapAndSeasonRemarks)
{
    const RandState before = RAND_state;
    // Drawing from a copy foretells the next random number without using it up. The recap is then
    // due 240, 300 or 360 ticks ahead.
    RandState copy = before;
    const uint32_t due = AI_getFrameCount() + 240 + 60 * (RAND_next(&copy) % 3);
    AIAUD_scheduleScoreRecap();
    EXPECT_EQ(AIAUD_state.recapTick, due);
    Match m;
    m.periodKind = PERIOD_SHOOTOUT;
    apply(m);
    AIAUD_scheduleScoreRecap();
    EXPECT_EQ(AIAUD_state.recapTick, 0u);

    apply(Match{});
    MatchTeam &t = MATCHSETUP_sides[1];
    t.gamesPlayed = 10;
    t.gamesInSeason = 30;
    struct Case {
        int note, played, line;
    } cases[] = {{0, 10, 360}, {2, 10, 367}, {15, 10, 366}, {14, 10, -1}, {16, 10, -1}, {0, 4, -1}, {0, 29, -1}};
    for (const Case &c : cases) {
        t.standingNote = c.note;
        t.gamesPlayed = c.played;
        // Without this a case that queues nothing would read the line left by the case before it.
        AIAUD_clearQueues();
        AIAUD_seasonRemark(1, 3);
        EXPECT_EQ(AIAUD_getQueued(3, 0), c.line) << c.note << " " << c.played;
    }
}

} // namespace
