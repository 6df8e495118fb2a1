// Seeking and receiving the ball: the trap choosers' tables, the contest of
// two opposing seekers and the limit on re-plans in one frame.
#include <gtest/gtest.h>

#include <vector>

#include "match/ai.h"
#include "match/ballflight.h"
#include "match/player/ballrace.h"
#include "match/player/seek.h"
#include "tests/match/player/cpuworld.h"

namespace {

using cpuworld::World;

// Ball heading 0 throughout: the contact heading sets h and the column.
TEST(SeekTraps, FastTrapTable)
{
    struct Case {
        int contact;
        int32_t height;
        int hasPlay, play, nearEnd, fast;
        int expected;
    } cases[] = {
        // h <= 170, not low, below 64: row 6 by column.
        {100, 40, 0, 0, 0, 0, 532},
        {-100, 40, 0, 0, 0, 0, 531},
        {100, 60, 1, 100, 1, 1, 532},
        // h <= 170, low: row 0; near the end with the play heading turned a
        // quarter: row 4.
        {100, 20, 0, 0, 0, 0, 237},
        {100, 20, 1, 100 + 300, 1, 0, 491},
        {100, 20, 1, 100 + 300, 0, 0, 237},
        // h >= 384 without a play heading, not low, below 64: row 10.
        {400, 40, 0, 0, 0, 0, 535},
        {-400, 60, 0, 0, 0, 0, 535},
        // h = 300 without a play heading: low row 2, 40 high the limit row 8,
        // 70 high row 7.
        {300, 20, 0, 0, 0, 0, 486},
        {-300, 20, 0, 0, 0, 0, 487},
        {300, 40, 0, 0, 0, 0, 542},
        {-300, 40, 0, 0, 0, 0, 541},
        {300, 70, 0, 0, 0, 0, 530},
        {-300, 70, 0, 0, 0, 0, 529},
        // h = 450 low without a play heading: row 1.
        {450, 20, 0, 0, 0, 0, 500},
        // A play heading turned back (|u| >= 428): row 5, or row 4 near the
        // end for a fast runner; its limit row 12 above 32.
        {300, 20, 1, 300 + 480, 0, 0, 502},
        {300, 20, 1, 300 + 480, 1, 1, 491},
        {300, 20, 1, 300 + 480, 1, 0, 502},
        {300, 40, 1, 300 + 480, 0, 0, 547},
        {300, 70, 1, 300 + 480, 0, 0, 537},
        // |u| > 341 on the ball's side: row 3 when low.
        {300, 20, 1, 300 + 380, 0, 0, 488},
        {-300, 20, 1, -300 - 380, 0, 0, 489},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SEEK_pickFastTrap(0, c.contact, c.height, c.hasPlay, c.play, c.nearEnd, c.fast), c.expected)
            << c.contact << " " << c.height << " " << c.hasPlay << " " << c.play << " " << c.nearEnd;
}

TEST(SeekTraps, SlowTrapTable)
{
    struct Case {
        int32_t height;
        int hasPlay, u, side;
        int expected;
    } cases[] = {
        // Turned back (|u| > 398).
        {80, 1, 450, 0, 538},
        {80, 1, -450, 0, 537},
        {70, 1, 450, 0, 545},
        {30, 1, 450, 0, 493},
        {30, 1, -450, 0, 492},
        {50, 1, 450, 0, 547},
        // Turned aside (172..398).
        {90, 1, 200, 0, 232},
        {60, 1, -200, 0, 539},
        {20, 1, 200, 0, 483},
        {40, 1, -200, 0, 543},
        // Ahead, and no play heading: the side by the random bit.
        {80, 1, 50, 0, 233},
        {20, 1, 50, 0, 481},
        {50, 1, -50, 0, 239},
        {20, 0, 0, 0, 480},
        {20, 0, 0, 1, 481},
        {50, 1, 0, 1, 240},
    };
    const int contact = 100;
    for (const Case &c : cases)
        EXPECT_EQ(SEEK_pickSlowTrap(contact, c.height, c.hasPlay, contact + c.u, c.side), c.expected)
            << c.height << " " << c.hasPlay << " " << c.u << " " << c.side;
}

TEST(SeekTraps, ContestOfTwoSeekers)
{
    struct Case {
        int32_t frame;
        int grade, side;
        int32_t otherFrame;
        int otherGrade;
        int32_t z;
        int wins;
    } cases[] = {
        {100, 3, 0, 101, 6, 500, 1},  // the earlier meeting
        {102, 6, 1, 101, 3, -500, 0},
        {100, 5, 0, 100, 4, 500, 1},  // equal frames: the higher grade 7
        {100, 4, 1, 100, 5, 500, 0},
        {100, 4, 1, 100, 4, 500, 1},  // equal grades: the team defending that half
        {100, 4, 0, 100, 4, 500, 0},
        {100, 4, 0, 100, 4, -500, 1},
        {100, 4, 1, 100, 4, 0, 1},    // the halfway line belongs to side 1's half
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SEEK_winsContest(c.frame, c.grade, c.side, c.otherFrame, c.otherGrade, c.z), c.wins)
            << c.frame << " " << c.otherFrame << " " << c.grade << " " << c.otherGrade << " " << c.z;
        // The other seeker sees the same contest the other way round.
        EXPECT_EQ(SEEK_winsContest(c.otherFrame, c.otherGrade, c.side ^ 1, c.frame, c.grade, c.z), !c.wins);
    }
}

std::vector<int> seekResults;
void recordSeek(int, int step, int result) { seekResults.push_back(step * 10 + result); }

class Seek : public World {
protected:
    void SetUp() override
    {
        World::SetUp();
        for (const AIPlayer &pl : AI_players)
            ACTOR_setAcceleration(pl.actor, FIXED_ONE / 2);
        lineUp(0, {0, 7});
        lineUp(1, {11, 18});
        put(7, 0, 0);
        put(18, 1500, 1500);
        settle();
        SEEK_setTracer(recordSeek);
        seekResults.clear();
    }
    void TearDown() override
    {
        SEEK_setTracer(nullptr);
        World::TearDown();
    }
};

// A plan that is late whatever it does (its trap needs more frames to its
// first event than the ball leaves him): three re-plans in the frame, then
// he stays; the next frame may re-plan again.
TEST_F(Seek, AtMostThreeReplansInOneFrame)
{
    int slow = -1, frames = 0;
    for (int a = 1; a < 569; a++) {
        int d = 0, h = 0;
        const int f = ACTOR_getAnimTravel(a, 0, ACTOR_AT_FIRST_EVENT, ACTOR_POINT_ROOT, ACTOR_POINT_ROOT, &d, &h);
        if (f > frames) {
            slow = a;
            frames = f;
        }
    }
    ASSERT_GT(frames, 15) << "no row with a late first event";
    FixVec3 b{0, 0, 30 * FIXED_ONE};
    BALL_placeFixed(&b, 0);
    PLAYER_setAction(7, ACTION_SEEK_BALL, 0, 1, 0, 0);
    AI_players[7].seek.trapAnim = slow;
    auto replans = [] {
        int n = 0;
        for (int r : seekResults)
            n += r == 1 * 10 + SEEK_REPLAN;
        return n;
    };
    // Step 1 of the default steps is late at once; planning keeps the
    // animation, so the plan is late after every re-plan.
    AI_players[7].subStep = 1;
    AI_players[7].seek.flightStamp = BALL_state.kickCount;
    AI_players[7].seek.meetFrame = (int32_t)AI_getFrameCount() + frames - 5;
    PLAYER_actSeekBall(7);
    EXPECT_EQ(replans(), SEEK_MAX_REPLANS);
    EXPECT_EQ(AI_players[7].action, ACTION_SEEK_BALL);
    EXPECT_EQ(AI_players[7].seek.retries, SEEK_MAX_REPLANS);
    EXPECT_EQ(BALLRACE_getChaser(0), 7);
    seekResults.clear();
    AI_clock.frameCount++;
    PLAYER_actSeekBall(7);
    EXPECT_EQ(replans(), SEEK_MAX_REPLANS) << "the count starts again every frame";
}

// Somebody else takes the ball: the seeker gives up, his team's race row
// showing him with no arrival and -1600.
TEST_F(Seek, ABallTakenByAnotherEndsTheSeek)
{
    FixVec3 b{0, 0, 400 * FIXED_ONE};
    BALL_placeFixed(&b, 0);
    PLAYER_setAction(7, ACTION_SEEK_BALL, 1, 1, 0, 0);
    ASSERT_EQ(AI_players[7].action, ACTION_SEEK_BALL);
    ASSERT_GT(AI_players[7].subStep, 0) << "the plan is made";
    BALL_givePossession(18, 1);
    AI_clock.frameCount++;
    PLAYER_actSeekBall(7);
    EXPECT_NE(AI_players[7].action, ACTION_SEEK_BALL);
    EXPECT_EQ(BALLRACE_getChaser(0), 7);
    EXPECT_EQ(BALLRACE_getArrival(0), -1);
    EXPECT_EQ(BALLRACE_getValue(0), SEEK_RACE_LOST);
}

// A ball all but at rest in team 0's half; team 1's player 18 is beside it, team 0's
// player 7 farther off but within his level's chase delay, so the race is
// contested and both rows carry 18's arrival. 7 cannot be at the ball by
// then: he plans the meeting he can make, later, and 18 wins the contest at
// step 9 although team 0 defends that half. (Taking the leader's arrival,
// 7 won the tie-break, then failed his position check: both gave up, and
// the next race sent them round again while the ball lay still.)
TEST_F(Seek, TheTrailingChaserOfAContestPlansTheMeetingHeCanMake)
{
    FixVec3 b{0, 0, -300 * FIXED_ONE};
    BALL_placeFixed(&b, 0);
    BALL_startFlight(&BALL_state.path, 0, 0, -FIXED_ONE, 0, -1);
    BALL_state.path.launchStamp = (int32_t)AI_clock.frameCount;
    put(18, 0, -336, 0);
    int32_t arrival = -1;
    for (int d = 100; d <= 400 && arrival < 0; d += 4) {
        put(7, 0, -300 + d, 512);
        settle();
        BALLRACE_reset();
        AI_state.raceNotBefore = 0;
        ASSERT_EQ(BALLRACE_update(), 1);
        if (BALLRACE_getChaser(0) == 7 && BALLRACE_getValue(0) < -20 && BALLRACE_getChaser(1) == 18 &&
            BALLRACE_getArrival(0) == BALLRACE_getArrival(1) && BALLRACE_getArrival(1) >= (int32_t)AI_getFrameCount() + 15)
            arrival = BALLRACE_getArrival(1);
    }
    ASSERT_GE(arrival, 0) << "no contested race with 18 ahead";

    PLAYER_setAction(18, ACTION_SEEK_BALL, 1, 1, 0, 0);
    PLAYER_setAction(7, ACTION_SEEK_BALL, 1, 1, 0, 0);
    ASSERT_GT(AI_players[18].subStep, 0);
    ASSERT_GT(AI_players[7].subStep, 0);
    const SeekPlan &near = AI_players[18].seek, &far = AI_players[7].seek;
    EXPECT_EQ(near.meetFrame, arrival) << "the leader keeps the race's meeting";
    EXPECT_GT(far.meetFrame, arrival) << "the trailer meets the ball when he can get there";
    EXPECT_EQ(BALLRACE_getArrival(0), far.meetFrame);
    EXPECT_TRUE(SEEK_winsContest(near.meetFrame, AI_players[18].attribs[7], 1, far.meetFrame,
                                 AI_players[7].attribs[7], near.meetPoint[2]));
}

} // namespace
