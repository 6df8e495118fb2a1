// Reaching the ball: first-time shots and the loose ball, the reach tests,
// the aerial duel, the first touch, settling, the interception and the
// pass reception.
#include <gtest/gtest.h>

#include <vector>

#include "match/ai.h"
#include "match/aimatch.h"
#include "match/ballkick.h"
#include "match/ballflight.h"
#include "match/player/contest.h"
#include "match/player/control.h"
#include "match/player/cpureach.h"
#include "match/player/intercept.h"
#include "match/player/kick.h"
#include "match/player/trap.h"
#include "shell/event.h"
#include "tests/match/player/cpuworld.h"

namespace {

using cpuworld::World;

// The tests pose a small match, call one reaching decision or action directly and read the result
// from the player, ball and team state it leaves behind. The fixture fields two thin sides and
// live ball physics; a test then moves players with put, calls settle, and places the ball or
// launches it with fly. The tracer hooks are plain functions, so what they see goes into these two
// shared lists. Events are recorded throughout a test, action entries only while a test installs
// that hook. Tests that loop over cases must undo possession and actions themselves, as the world
// is rebuilt per test, not per case.
std::vector<int> posted, entered;
// Keeps only the action being entered, so a test can tell that an action was passed through even
// if another has replaced it by the time it looks.
void noteEntry(int, int, int to, int32_t, int32_t) { entered.push_back(to); }
void record(int id, const void *, int) { posted.push_back(id); }
bool wasPosted(int id)
{
    for (int p : posted)
        if (p == id)
            return true;
    return false;
}

// Team 0 attacks the goal at +z; its forward 9 and a team-mate 7, the
// other team's keeper on his line and a defender.
class Reach : public World {
protected:
    // The tracer goes in last, after the list is emptied, so events from the set-up itself or from
    // an earlier test can't satisfy a later wasPosted.
    void SetUp() override
    {
        World::SetUp();
        lineUp(0, {0, 5, 7, 9});
        lineUp(1, {11, 16});
        put(0, 0, -2600);
        put(5, 0, -800);
        put(7, -900, 900);
        put(9, 0, 1500);
        put(11, 0, 2740, 512);
        put(16, 1500, -1500);
        // The ball flies as in a match.
        BALL_loadConstants();
        BALL_calculateTables(nullptr, 0);
        // They gather speed as players do.
        for (const AIPlayer &pl : AI_players)
            ACTOR_setAcceleration(pl.actor, FIXED_ONE / 2);
        settle();
        posted.clear();
        EVENT_setTracer(record);
    }
    // The hook is removed before the base world is torn down, so nothing posted during the
    // teardown reaches the list.
    void TearDown() override
    {
        EVENT_setTracer(nullptr);
        World::TearDown();
    }
    // The ball at a point, flying with a velocity in whole units a tick.
    void fly(int32_t x, int32_t y, int32_t z, double vx, double vy, double vz)
    {
        // Position is given in whole units, while velocity may be fractional: 0.5 a tick becomes
        // 32768 in fixed point. The ball is placed before the flight starts, so that the flight
        // begins from the new point.
        FixVec3 at{x * FIXED_ONE, y * FIXED_ONE, z * FIXED_ONE};
        BALL_placeFixed(&at, 0);
        BALL_startFlight(&BALL_state.path, (Fixed)(vx * 65536), (Fixed)(vy * 65536), (Fixed)(vz * 65536), 0, -1);
    }
};

TEST_F(Reach, AWorldClassTeamWithoutHumansShootsWithoutLateralError)
{
    const PitchGeometry &g = PITCH_geometry;
    const int32_t w = g.goalHalfWidth;
    struct Case {
        int level, humans;
        bool exact;
    } cases[] = {{2, 0, true}, {2, 1, false}, {1, 0, false}};
    for (const Case &c : cases) {
        AI_teams[0].aiLevel = c.level;
        AI_teams[0].humanControllers = c.humans;
        bool anyOff = false;
        // A single seed could happen to draw an offset of zero, so the inexact cases need only one
        // deviating seed out of eight, while the exact case must give zero for each one.
        for (uint32_t seed = 1; seed <= 8; seed++) {
            RNG_seed(seed);
            ShotAim aims[CPUAI_SHOT_AIMS];
            CPUAI_chooseFirstTimeShot(9, aims);
            // A0 and A4 stand 16 inside the posts; A1..A3 a half post apart.
            const int32_t off = aims[0].target[0] - (w - 16);
            // The lateral error shifts the aims together: with an offset of 5, aim 0 lies at w -
            // 11 and aim 4 at 21 - w. Comparing both ends catches an error drawn separately per
            // aim.
            EXPECT_EQ(aims[4].target[0] - (16 - w), off);
            EXPECT_EQ(aims[0].target[2], g.halfLength);
            anyOff |= off != 0;
            if (c.exact) {
                EXPECT_EQ(off, 0) << seed;
            }
        }
        EXPECT_EQ(anyOff, !c.exact) << c.level << " " << c.humans;
    }
}

TEST_F(Reach, AShooterOnTheCentreOfTheGoalLineStillDrawsAHeight)
{
    // His distance to the goal line is now zero, the degenerate case for anything scaled by
    // distance. The choice must still be a valid index, and the chosen aim stays on the ground.
    put(9, 0, PITCH_geometry.halfLength);
    settle();
    ShotAim aims[CPUAI_SHOT_AIMS];
    const int best = CPUAI_chooseFirstTimeShot(9, aims);
    EXPECT_GE(best, 0);
    EXPECT_LT(best, CPUAI_SHOT_AIMS);
    EXPECT_EQ(aims[best].target[1], 0);
}

TEST_F(Reach, AnOutfieldOpponentInTheNarrowConeClosesTheLine)
{
    // Player 9 shoots straight at the goal; the defender stands on the
    // line, just off it, or well wide of it.
    struct Case {
        int32_t x, z;
        bool open;
    } cases[] = {{0, 1900, false}, {30, 1900, false}, {400, 1900, true}, {0, 1300, true}};
    // The shooter stays at (0, 1500) from the set-up. A defender at z 1900 is 400 ahead of him and
    // blocks at 0 or 30 across but not at 400; one at z 1300 is 200 behind him and doesn't count.
    for (const Case &c : cases) {
        put(16, c.x, c.z, 512);
        settle();
        int32_t target[3] = {0, 60, PITCH_geometry.halfLength};
        GeomVector v;
        const WorldPos to{0, 0, PITCH_geometry.halfLength};
        GEOM_vectorExact(&pos(9), &to, &v);
        // The heading is taken with dx first, so zero points along +z, straight at the goal.
        v.heading = MATH_atan2(v.dx, v.dz);
        int32_t loft = -1;
        const int open = CPUAI_rateShotLine(9, target, &v, &loft);
        EXPECT_EQ(open > 0, c.open) << c.x << " " << c.z;
    }
}

TEST_F(Reach, BeyondShootingRangeTheLineIsShut)
{
    int32_t target[3] = {0, 0, PITCH_geometry.halfLength};
    GeomVector v;
    // Only this vector is long: the forward himself stands nearer the line than 1729, so the
    // distance under test comes from the vector passed in. The loft output is optional, hence the
    // null.
    GEOM_makePolar(1729, 0, &v);
    EXPECT_EQ(CPUAI_rateShotLine(9, target, &v, nullptr), 0);
}

TEST_F(Reach, ALooseBallInTheOpponentsAreaIsShotAt)
{
    put(9, 150, 2300, 0);
    put(16, 1200, 1500);
    settle();
    FixVec3 b{(150 + 20) * FIXED_ONE, 0, 2300 * FIXED_ONE};
    BALL_placeFixed(&b, 0);
    ASSERT_EQ(CPUAI_decideLooseBall(9, 0), 1);
    const KickState &ks = AI_players[9].kickState;
    EXPECT_EQ(AI_players[9].action, ACTION_KICK);
    EXPECT_EQ(ks.kickClass, KICK_CLASS_SHOT);
    EXPECT_EQ(ks.target[2], PITCH_geometry.halfLength);
    // The 64 beyond the post leaves room for lateral error, so a shot that misses the frame still
    // passes.
    EXPECT_LE(std::abs(ks.target[0]), PITCH_geometry.goalHalfWidth + 64);
}

TEST_F(Reach, AMidfieldLooseBallWithNothingOnIsTakenOn)
{
    // Alone in his own half with nobody to pass to: he takes it on.
    lineUp(0, {0, 9});
    put(9, 0, -300, 0);
    settle();
    FixVec3 b{20 * FIXED_ONE, 0, -300 * FIXED_ONE};
    BALL_placeFixed(&b, 0);
    // Zero is the counterpart of the 1 returned when a shot was started; the action is checked
    // too, so that a kick begun despite a zero result is caught.
    EXPECT_EQ(CPUAI_decideLooseBall(9, 0), 0);
    EXPECT_NE(AI_players[9].action, ACTION_KICK);
}

TEST_F(Reach, HeadersAreOnlyBetween48And96AndTowardGoal)
{
    // The forward 300 short of the point, running at the goal; a cross
    // in flight so that the ball is high.
    put(9, 100, 2000, 0);
    settle();
    fly(1500, 100, 2300, -10, 2, 0);
    // Heights 48 and 96 are both inclusive. The last two rows have a good height but fail on
    // position: one point is far from the goal line, and the other lies behind the player, so that
    // meeting it would take him away from goal.
    struct Case {
        int32_t y, z, fromZ;
        bool chance;
    } cases[] = {{40, 2300, 2000, false}, {48, 2300, 2000, true},   {96, 2300, 2000, true},
                 {97, 2300, 2000, false}, {70, 1500, 1200, false}, {70, 2300, 2500, false}};
    for (const Case &c : cases) {
        put(9, 100, c.fromZ, 0);
        settle();
        const WorldPos p{100, c.y, c.z};
        EXPECT_EQ(CPUAI_isAerialChance(9, &p, 60) != 0, c.chance) << c.y << " " << c.z << " " << c.fromZ;
    }
    // The player who kicked the ball last never heads it.
    BALL_state.lastKicker = 9;
    // He returns to a start from which this point would be accepted, so the refusal can only come
    // from his having kicked last.
    put(9, 100, 2000, 0);
    const WorldPos p{100, 70, 2300};
    EXPECT_EQ(CPUAI_isAerialChance(9, &p, 60), 0);
}

TEST_F(Reach, AnAerialDuelIsDecidedOncePerFlightForBoth)
{
    put(16, 30, 1510, 512);
    settle();
    fly(800, 100, 1600, -8, 3, 0);
    // A duel needs each side's ball winner to be intercepting; the next test changes just the
    // opponent's action and gets none.
    AI_teams[0].slots[ROLE_BALL_WINNER] = 9;
    AI_teams[1].slots[ROLE_BALL_WINNER] = 16;
    AI_players[9].action = ACTION_INTERCEPT;
    AI_players[16].action = ACTION_INTERCEPT;
    ASSERT_EQ(AI_getDuelMark(), AI_NONE);
    PLAYER_resolveAerialDuel(9);
    const int winner = AI_getDuelMark();
    ASSERT_TRUE(winner == 9 || winner == 16);
    const int loser = winner == 9 ? 16 : 9;
    // The generator state is compared word by word around the repeat calls. An unchanged winner
    // alone would not prove this, since a second draw could pick the same man.
    const RNG_state before = RNG_getState();
    PLAYER_resolveAerialDuel(16);
    PLAYER_resolveAerialDuel(9);
    EXPECT_EQ(AI_getDuelMark(), winner);
    const RNG_state after = RNG_getState();
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(before.w[i], after.w[i]) << "drawn again";
    // The loser is bumped off the ball.
    EXPECT_EQ(AI_players[loser].action, ACTION_HOLD);
    EXPECT_EQ(AI_players[loser].interceptGaveUp, 1);
    // A new flight forgets it.
    fly(800, 100, 1600, -8, 3, 0);
    EXPECT_EQ(AI_getDuelMark(), AI_NONE);
}

TEST_F(Reach, NoDuelUnlessBothIntercept)
{
    fly(800, 100, 1600, -8, 3, 0);
    AI_teams[1].slots[ROLE_BALL_WINNER] = 16;
    AI_players[9].action = ACTION_INTERCEPT;
    AI_players[16].action = ACTION_FORMATION;
    PLAYER_resolveAerialDuel(9);
    EXPECT_EQ(AI_getDuelMark(), AI_NONE);
    // Even without a duel the call has an effect: the intercepting player is left with steering
    // switched off.
    EXPECT_NE(AI_players[9].flags & PLAYERFLAG_NO_STEER, 0u);
}

TEST_F(Reach, FirstTouchSectorsWrapRound)
{
    // The results fit a turn of 1024 cut into sixteen sectors of 64, taking direction minus ball
    // to the nearest sector. 100 - (-100) = 200 gives sector 3; 300 - 500 = -200 gives -3, which
    // wraps to 13. Neighbouring sectors may share an animation, as 15 and 0 do.
    struct Case {
        int direction, ball, sector, anim;
    } cases[] = {
        {0, 0, 0, 228},   {-40, 0, 15, 228}, {-70, 0, 15, 228}, {-100, 0, 14, 226},
        {500, 0, 8, 233}, {-500, 0, 8, 233}, {100, -100, 3, 225}, {300, 500, 13, 226},
    };
    for (const Case &c : cases) {
        const int s = PLAYER_firstTouchSector(c.direction, c.ball);
        EXPECT_EQ(s, c.sector) << c.direction << " " << c.ball;
        EXPECT_EQ(PLAYER_firstTouchAnim(s), c.anim);
    }
}

TEST_F(Reach, AHumanWithoutAHeldAimGetsTheNoAimTouch)
{
    CONTROL_init();
    // The link between player and controller slot is held on both sides, so both must be set.
    AI_players[7].controller = 0;
    CONTROL_setSlotPlayer(0, 7);
    EXPECT_EQ(PLAYER_chooseFirstTouch(7), TRAP_ANIM_NO_AIM);
    // An aim equal to the ball's heading is a difference of zero, which is sector 0 and animation
    // 228.
    CONTROL_setHeldAim(0, BALL_state.heading, 10);
    EXPECT_EQ(PLAYER_chooseFirstTouch(7), 228);
}

TEST_F(Reach, ABallAt96OrHigherIsNotSettled)
{
    struct Case {
        int32_t y;
        bool settles;
        int event;
    } cases[] = {{20, true, EVENT_TRAP_B}, {50, true, EVENT_TRAP_A}, {96, false, 0}, {130, false, 0}};
    for (const Case &c : cases) {
        put(7, 0, 0, 0);
        settle();
        fly(0, c.y, 30, 0, 0, -1);
        // Cleared for each case, so an event from an earlier height can't count for this one.
        posted.clear();
        PLAYER_setAction(7, ACTION_SETTLE_BALL, 1, 1, 0, 0);
        EXPECT_EQ(BALL_state.holder == 7, c.settles) << c.y;
        EXPECT_EQ(AI_players[7].action == ACTION_SETTLE_BALL, c.settles) << c.y;
        if (c.settles) {
            EXPECT_TRUE(wasPosted(c.event)) << c.y;
        }
        // Possession and action are dropped so that the next height starts with a free ball and an
        // idle player.
        BALL_losePossession(7);
        PLAYER_endAction(7);
    }
}

TEST_F(Reach, AnInterceptionTouchedBeforeItsContactNeverKicks)
{
    for (bool touched : {false, true}) {
        put(7, 0, 0, 0);
        settle();
        fly(-600, 150, -600, 6, 3, 6);
        PLAYER_setAction(7, ACTION_INTERCEPT, 0, 1, 0, 0);
        AIPlayer &p = AI_players[7];
        KickState &ks = p.kickState;
        GeomVector v;
        GEOM_makePolar(800, 0, &v);
        const WorldPos target{0, 0, 800};
        ASSERT_EQ(KICK_requestTo(&ks, &v, &target, 0, 0, 0, KICK_CLASS_REAIM, KICK_FAMILY_DROP_VOLLEY), 1);
        // The plan is tied to the current kick count and the current frame, so the untouched run
        // kicks within the single step below. The second flight in the touched run comes after
        // this and makes the plan stale.
        ks.plannedKickCounter = (int32_t)BALL_getKickCount();
        ks.timerB = (int32_t)AI_getFrameCount();
        p.subStep = 2;
        if (touched)
            fly(-500, 120, -500, 5, 0, 6); // somebody else played it
        PLAYER_actIntercept(7);
        EXPECT_EQ(p.action == ACTION_KICK, !touched);
        if (touched) {
            // A leftover prepared or started flag would let the abandoned kick survive the
            // interception.
            EXPECT_EQ(ks.flags & (KICKFLAG_PREPARED | KICKFLAG_STARTED), 0u);
            EXPECT_EQ(p.interceptGaveUp, 1);
        }
        PLAYER_endAction(7);
    }
}

TEST_F(Reach, AReceiverWithNoCrossingMeetsTheArrivalOnlyWhenNear)
{
    // A ground pass (no crossing of 76 to meet) arriving 100 ticks ahead at
    // a point 300 or 600 from the receiver, a human's or the computer's.
    struct Case {
        // The rows bracket two limits: a human's receiver still waits at 300 but not at 600, the
        // computer's at 200 but not at 300. A subStep of -1 means it isn't checked.
        int32_t away;
        bool human;
        int action, subStep;
    } cases[] = {{300, true, ACTION_RECEIVE_PASS, 2},
                 {300, false, ACTION_CHASE_BALL, -1},
                 {200, false, ACTION_RECEIVE_PASS, 2},
                 {600, true, ACTION_CHASE_BALL, -1}};
    for (const Case &c : cases) {
        put(7, c.away, 0, 0);
        settle();
        AI_players[7].controller = c.human ? 0 : AI_NONE;
        const WorldPos to{0, 0, 0};
        FixVec3 at{0, 0, -1500 * FIXED_ONE};
        BALL_placeFixed(&at, 0);
        BALL_kickGround(AI_NONE, &to, 100, 0);
        // Guards the premise: if the pass could be met in flight, the action would take the other
        // route and the distance limits would go untested.
        ASSERT_EQ(PLAYER_canReceivePass(7, RECEIVE_HEIGHT), 0);
        entered.clear();
        PLAYER_setActionTracer(noteEntry);
        PLAYER_setAction(7, ACTION_RECEIVE_PASS, 1, 1, 0, 0);
        PLAYER_setActionTracer(nullptr);
        // The chase may hand over at once: it was entered.
        bool chased = false;
        for (int a : entered)
            chased |= a == ACTION_CHASE_BALL;
        EXPECT_EQ(chased, c.action == ACTION_CHASE_BALL) << c.away << " " << c.human;
        if (c.action != ACTION_CHASE_BALL) {
            EXPECT_EQ(AI_players[7].action, c.action) << c.away << " " << c.human;
        }
        if (c.subStep >= 0) {
            EXPECT_EQ(AI_players[7].subStep, c.subStep);
        }
        PLAYER_endAction(7);
    }
}

TEST_F(Reach, ALowCrossIsMetInFlight)
{
    // A ball dropping through 76 right in front of the receiver.
    put(7, 0, 0, 512);
    settle();
    fly(0, 150, 200, 0, 0.5, -2);
    WorldPos F;
    int ahead = 0;
    // The search is run on its own first, so its point can be compared with the one the action
    // stores.
    ASSERT_EQ(PLAYER_findMeeting(7, RECEIVE_HEIGHT, &F, &ahead), 1);
    EXPECT_GT(ahead, 0);
    EXPECT_LE(F.y, RECEIVE_HEIGHT + 8);
    PLAYER_setAction(7, ACTION_RECEIVE_PASS, 1, 1, 0, 0);
    EXPECT_EQ(AI_players[7].action, ACTION_RECEIVE_PASS);
    // Step 1 is the meeting in flight; the arrival of a ground pass in the test before uses step
    // 2.
    EXPECT_EQ(AI_players[7].subStep, 1);
    EXPECT_EQ(AI_players[7].meetPoint[0], F.x);
}

TEST_F(Reach, ReachClassesAndTheLanding)
{
    put(7, 0, 0, 0);
    settle();
    const WorldPos near{0, 0, 100}, far{0, 0, 3000};
    EXPECT_EQ(CPUAI_reachClass(7, &near, 100), 1);
    EXPECT_EQ(CPUAI_reachClass(7, &far, 10), 0);
    fly(-300, 150, -300, 3, 3, 3);
    EXPECT_NE(CPUAI_canReachLanding(7), 0);
    // The flight is unchanged and only the player has moved, so the different answer comes from
    // his distance alone.
    put(7, 2000, 2000, 0);
    settle();
    EXPECT_EQ(CPUAI_canReachLanding(7), 0);
}

TEST_F(Reach, TheClearingHeadingBendsAwayFromThePresser)
{
    put(7, 0, 0, 0);
    EXPECT_EQ(CPUAI_clearHeading(7), 0); // nobody presses: straight down the pitch
    AI_teams[1].slots[ROLE_PRESSER] = 16;
    // With the presser at x -100 the heading must be positive, at x 100 negative; zero would mean
    // no bend at all.
    for (int32_t x : {-100, 100}) {
        put(16, x, 300, 512);
        settle();
        const int h = CPUAI_clearHeading(7);
        EXPECT_NE(h, 0);
        EXPECT_EQ(h > 0, x < 0) << x; // to the side away from him
    }
    // Close by: the wide bend.
    put(16, 20, 100, 512);
    settle();
    EXPECT_EQ(std::abs(CPUAI_clearHeading(7) - ACTOR_normHeading(CONTACT_getPlayerAngle(7, 16))), 228);
}

} // namespace
