// The ball: flight and its prediction, collisions, placement and possession.
#include "match/ball.h"
#include "match/ballcoll.h"
#include "match/ballflight.h"
#include "match/pitch.h"
#include "match/records.h"
#include "shell/event.h"
#include "shell/options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// 1.0 in 16.16 fixed point, the format of the ball's exact positions and speeds.
constexpr Fixed ONE = 1 << 16;

// A copy of one posted event. Words that the payload does not fill stay 0.
struct Posted {
    int id;
    int32_t words[8];
    bool hasPayload;
};
std::vector<Posted> events;
std::vector<int> releasedKeepers;
std::vector<int> shotsOff;
// The distance that every player reports. The largest value means that nobody is near the ball.
int32_t holderDistance = 0x7FFFFFFF;

// Stands in for the event system. A payload longer than the eight words is cut to fit.
void recordEvent(int id, const void *payload, int bytes)
{
    Posted p{id, {}, payload != nullptr};
    if (payload)
        std::memcpy(p.words, payload, bytes < (int)sizeof p.words ? (size_t)bytes : sizeof p.words);
    events.push_back(p);
}

int countEvents(int id)
{
    int n = 0;
    for (const Posted &p : events)
        n += p.id == id;
    return n;
}

// Searches from the newest event backwards and returns null if there is none. The pointer goes
// into the vector, so it holds only until the next event is recorded or the list is cleared.
const Posted *lastEvent(int id)
{
    for (auto it = events.rbegin(); it != events.rend(); ++it)
        if (it->id == id)
            return &*it;
    return nullptr;
}

// Ignores which player is asked about, so a test sets one distance for all.
int32_t fakeDistance(int)
{
    return holderDistance;
}

void recordRelease(int keeper)
{
    releasedKeepers.push_back(keeper);
}

void recordShotOff(int team)
{
    shotsOff.push_back(team);
}

// Drops the fraction towards zero: 0.15 becomes 9830, not 9830.4.
Fixed fx(double v)
{
    return (Fixed)(v * 65536.0);
}

// Drives the ball without the rest of the match: the records are filled by hand and the ball's
// outside calls go to the recorders above through BallHooks.
class Ball : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(AI_players, 0, sizeof AI_players);
        std::memset(AI_teams, 0, sizeof AI_teams);
        std::memset(&AI_state, 0, sizeof AI_state);
        std::memset(&AI_clock, 0, sizeof AI_clock);
        // Players 0 to 10 are team 0 and 11 to 21 team 1, with the goalkeeper at index 0: player
        // 14 is number 3 of team 1.
        for (int i = 0; i < AI_PLAYERS; i++) {
            AI_players[i].team = i / AI_TEAM_PLAYERS;
            AI_players[i].index = i % AI_TEAM_PLAYERS;
            AI_players[i].squadRow = AI_players[i].index;
            AI_players[i].isOutfield = AI_players[i].index != 0;
        }
        for (int t = 0; t < 2; t++) {
            AI_teams[t].index = t;
            AI_teams[t].side = t; // team 0 defends the goal at negative z
            AI_teams[t].opponent = t ^ 1;
            // The memset left 0 here, which would name player 0; an empty role has to be AI_NONE.
            for (int &s : AI_teams[t].slots)
                s = AI_NONE;
        }
        AI_state.playState = PLAYSTATE_IN_PLAY;
        AI_state.passReceiver = AI_state.setPieceKicker = AI_NONE;
        GameOptions *o = OPTIONS_getCurrent();
        // Walls off, clear weather and stadium 0: the conditions that the tests below start from.
        OPTIONS_setSpecialFlag0(o, 0);
        OPTIONS_setMatchWeather(o, 0);
        OPTIONS_setMatchStadium(o, 0);
        PITCH_clear();
        PITCH_init(PITCH_STANDARD_WIDTH, PITCH_STANDARD_LENGTH);

        events.clear();
        releasedKeepers.clear();
        shotsOff.clear();
        holderDistance = 0x7FFFFFFF;
        // Value-initialised, so hooks that are not assigned below are null.
        BallHooks h{};
        h.post = recordEvent;
        h.distanceToBall = fakeDistance;
        h.keeperRelease = recordRelease;
        h.addShotOffTarget = recordShotOff;
        BALL_setHooks(&h);

        std::memset(&BALL_state, 0, sizeof BALL_state);
        // As with the roles, 0 would be a real player.
        BALL_state.teamLastKicker[0] = BALL_state.teamLastKicker[1] = AI_NONE;
        // FirstReboundKeepsTheSquareOfTheImpactFactor repeats this drag and the gravity as plain
        // numbers, so a change here has to be made there too.
        BALL_state.airDragXZ = 0.004f;
        BALL_state.airDragY = 0.004f;
        BALL_state.gravity = -0.143f;
        // Comes before BALL_init. A test that changes the set later calls BALL_calculateTables
        // itself to bring it into use.
        BALL_setWeatherSet(0, 0.75f, 0.85f, 0.99f);
        BALL_init();
        place(0, 0, 0);
        // Drops whatever the set-up posted, so that a test counts only its own events.
        events.clear();
    }
    // Takes the recorders out again so that later tests do not call them.
    void TearDown() override { BALL_setHooks(nullptr); }

    static void place(int x, int y, int z)
    {
        WorldPos p{x, y, z};
        BALL_place(&p, 0);
    }
    // Speeds are in units a tick. The last argument is how many ticks are predicted at once, 300
    // unless a test needs fewer.
    static void launch(double vx, double vy, double vz, double spin = 0, int ticks = 300)
    {
        BALL_startFlight(&BALL_state.path, fx(vx), fx(vy), fx(vz), fx(spin), ticks);
    }
    // One simulation step of n ticks.
    static void step(int n = 1)
    {
        // Both the step length and the running frame count have to advance, because BALL_update
        // takes its time from the clock record.
        AI_clock.ticksThisFrame = n;
        AI_clock.frameCount += (uint32_t)n;
        BALL_update();
    }
    // The flags of the point so many ticks ahead. It uses EXPECT because an ASSERT cannot be used
    // in a function that returns a value.
    static uint32_t pointFlags(int ahead)
    {
        uint32_t f = 0;
        WorldPos p;
        EXPECT_EQ(BALL_getPathPosition(ahead, 1, &p, &f), 2) << ahead;
        return f;
    }
};

// ---- flight ----

TEST_F(Ball, DroppedBallBouncesLowerEachTimeAndComesToRest)
{
    place(0, 300, 0);
    ASSERT_EQ(BALL_state.path.ahead, 0); // a ball at rest predicts nothing
    std::vector<int32_t> apexes;
    std::vector<int> bounces;
    // Play until the ball has reached the tick at which it was predicted to stop.
    for (int t = 0; t < 600; t++) {
        // stopTick is -1 until the prediction has got as far as the stop, so it is looked at again
        // before every step.
        if (BALL_state.path.stopTick != -1 && BALL_state.flightTick > BALL_state.path.stopTick)
            break;
        step();
        if (BALL_state.pathFlags & PATHFLAG_APEX)
            apexes.push_back(BALL_state.fixPos.y);
        if (BALL_state.pathFlags & PATHFLAG_BOUNCE)
            bounces.push_back(t);
        // With no sideways speed the ball must not drift at all, not even by a rounding error.
        EXPECT_EQ(BALL_state.fixPos.x, 0);
        EXPECT_EQ(BALL_state.fixPos.z, 0);
    }
    ASSERT_GE(bounces.size(), 4u);
    // Above this the tick lists would be full and bounces would go missing from them.
    ASSERT_LE(bounces.size(), (size_t)BALL_TICK_LIST_MAX);
    ASSERT_EQ(apexes.size(), bounces.size() - 1); // the last bounce has no rebound
    for (size_t i = 1; i < apexes.size(); i++)
        EXPECT_LT(apexes[i], apexes[i - 1]);
    // Higher impacts keep more of their speed: the first rebound climbs to
    // well over a third of the drop, the last to almost nothing.
    EXPECT_GT(apexes[0], fx(100));
    EXPECT_LT(apexes.back(), fx(1));
    EXPECT_NE(BALL_state.path.stopTick, -1);
    EXPECT_EQ(BALL_state.fixPos.y, 0);
    EXPECT_EQ(BALL_state.path.vel.y, 0);
    // The running count agrees with the flags seen tick by tick.
    EXPECT_EQ(BALL_state.bounceEvents, (int)bounces.size());
}

TEST_F(Ball, FirstReboundKeepsTheSquareOfTheImpactFactor)
{
    place(0, 200, 0);
    // Asking for the landing extends the prediction as far as needed; arrivalTick is read only
    // after that.
    ASSERT_NE(BALL_getPredictedTick(BALL_POINT_LANDING), -1);
    int land = BALL_state.arrivalTick;
    FixVec3 in, out;
    // In a fresh flight the point n ahead belongs to flight tick n - 1. The landing itself is
    // therefore land + 1, and these two lines read the points on either side of it.
    ASSERT_EQ(BALL_getPathVelocity(land, 1, &in), 2);      // the tick into the ground
    ASSERT_EQ(BALL_getPathVelocity(land + 2, 1, &out), 2); // the first tick up again
    // The integrator's rebound from the impact speed a: f = 1.5a / (1.5a + 1).
    double a = -(in.y + BALL_state.gravityFixed - MATH_fixmul(in.y, BALL_state.dragY)) / 65536.0;
    // A hard impact keeps more: a = 6 gives 9 / 10 = 0.9, while a = 0.5 gives 0.75 / 1.75 = 0.43.
    double f = 1.5 * a / (1.5 * a + 1.0);
    double up = out.y / 65536.0;
    // The rebound a x f x f has already had one tick of drag and gravity when it is read: for a =
    // 6 that is 4.86 x 0.996 - 0.143 = 4.70. The tolerance covers the fixed-point rounding.
    EXPECT_NEAR(up, a * f * f * (1 - 0.004) - 0.143, 0.02);
}

TEST_F(Ball, RollingBallSlowsByTheRollingFactorAndStopsBelowATenth)
{
    // At 0.98 a tick, a speed of 4 falls below 0.1 after about 183 ticks, well inside the 300
    // predicted.
    BALL_setWeatherSet(0, 0.75f, 0.85f, 0.98f);
    BALL_calculateTables(nullptr, 0);
    launch(0, 0, 4.0);
    FixVec3 v{}, prev{0, 0, fx(4.0)};
    int n = 1;
    for (; n <= 300; n++) {
        ASSERT_EQ(BALL_getPathVelocity(n, 1, &v), 2);
        if (v.z == 0)
            break;
        EXPECT_EQ(v.y, 0);
        // The first tick is left out, since there is no earlier point to compare it with, only the
        // launch speed.
        if (n > 1) {
            // Has to match to the last bit, so the product is formed with the same fixed-point
            // call.
            EXPECT_EQ(v.z, MATH_fixmul(prev.z, BALL_state.rollFactor)) << n;
        }
        EXPECT_TRUE(pointFlags(n) & PATHFLAG_ROLLING);
        prev = v;
    }
    // If the ball never stopped, n would leave the loop as 301.
    ASSERT_LE(n, 300);
    // It stopped on the first tick that would have moved it less than 0.1.
    EXPECT_GE(prev.z, 6553);
    // 6553 is 0.1 in 16.16. The last moving speed is still at or above it, and one more slowing
    // would bring it below.
    EXPECT_LT(MATH_fixmul(prev.z, BALL_state.rollFactor), 6553);
    EXPECT_EQ(BALL_state.path.stopTick, n - 1); // the flight tick of the point n ahead
    EXPECT_EQ(BALL_state.path.rollTick, 0);
    // Future queries stop at the end of the motion instead of failing.
    WorldPos end, far;
    // 1000 ticks is far beyond the prediction; the answer is the place where the ball lies.
    ASSERT_EQ(BALL_getFuturePosition(1000, &far, nullptr), 2);
    ASSERT_EQ(BALL_getPathPosition(n, 0, &end, nullptr), 2);
    EXPECT_EQ(far.z, end.z);
}

TEST_F(Ball, SpinCurlsTheFlightAndFades)
{
    struct Case {
        double spin;
        int side; // sign of x after the flight
    } cases[] = {{0.15, 1}, {-0.15, -1}, {0.0, 0}};
    for (const Case &c : cases) {
        place(0, 0, 0);
        launch(0, 6.0, 20.0, c.spin, 40);
        WorldPos p;
        ASSERT_EQ(BALL_getPathPosition(40, 0, &p, nullptr), 2);
        if (c.side == 0) {
            EXPECT_EQ(p.x, 0);
        } else {
            // Multiplying by the expected sign lets one comparison serve both curls.
            EXPECT_GT(p.x * c.side, 40) << c.spin;
        }
        // The spin left after 40 ticks.
        Fixed s = fx(c.spin);
        // Decays the spin step by step instead of using a power, so that the rounding of each tick
        // is the same as in the flight.
        for (int i = 0; i < 40; i++)
            s = MATH_fixmul(s, BALL_SPIN_DECAY);
        EXPECT_EQ(BALL_state.path.simSpin, s);
    }
}

TEST_F(Ball, PlaybackFollowsThePredictionExactly)
{
    place(-300, 0, -1000);
    launch(3.0, 9.0, 18.0, 0.05, 180);
    // 200 points against a launch of 180 ticks, so the later queries also have to extend the
    // prediction.
    std::vector<WorldPos> predicted(200);
    for (int n = 1; n <= 200; n++)
        ASSERT_EQ(BALL_getPathPosition(n, 1, &predicted[n - 1], nullptr), 2);
    const uint32_t kicks = BALL_state.kickCount;
    int played = 0;
    // Mixed step lengths show that the path does not depend on how the ticks are grouped into
    // steps.
    const int lengths[] = {1, 2, 3, 6, 4, 5};
    for (int i = 0; played < 200; i++) {
        int n = lengths[i % 6];
        // One round of lengths is 21 ticks. After nine rounds and 1 + 2 + 3 more, 195 ticks are
        // played, and the step of 6 is cut to 5.
        if (played + n > 200)
            n = 200 - played;
        step(n);
        // Only BALL_SUBSTEPS positions are kept for a step.
        for (int k = 0; k < n && k < BALL_SUBSTEPS; k++) {
            EXPECT_EQ(BALL_state.subStepPos[k].x, predicted[played + k].x);
            EXPECT_EQ(BALL_state.subStepPos[k].y, predicted[played + k].y);
            EXPECT_EQ(BALL_state.subStepPos[k].z, predicted[played + k].z);
        }
        played += n;
        EXPECT_EQ(BALL_state.subStepCount, n);
    }
    // A relaunch would start a new prediction and make the comparison above worthless.
    EXPECT_EQ(BALL_state.kickCount, kicks); // nothing relaunched it
    EXPECT_EQ(BALL_state.flightTick, 200);
}

// The flight tick at which the hook acts; -1 keeps it idle. The hook takes no arguments, so the
// test passes the value this way.
int touchAtFlightTick = -1;
// Sends the ball back along the ground and leaves its upward speed alone. The new flight counts
// from 0 again and would be turned once more at the same tick, but the test's six ticks end before
// that.
void touchTurnsTheBallBack()
{
    BallState &b = BALL_state;
    if (b.flightTick == touchAtFlightTick)
        BALL_startFlight(&b.path, -b.velocity.x, b.velocity.y, -b.velocity.z, 0, 20);
}

TEST_F(Ball, ATouchStartsTheNewFlightFromWhereTheBallIs)
{
    // Starts from a copy of the current hooks so that the recorders stay in place.
    BallHooks h = *BALL_getHooks();
    h.checkBallTouches = touchTurnsTheBallBack;
    BALL_setHooks(&h);
    touchAtFlightTick = 3;
    launch(0, 0, 10.0, 0, 100);
    const uint32_t kicks = BALL_state.kickCount;
    step(6);
    // Ticks 0..3 of the first flight, then 0 and 1 of the new one.
    EXPECT_EQ(BALL_state.kickCount, kicks + 1);
    EXPECT_EQ(BALL_state.flightTick, 2);
    const WorldPos *s = BALL_state.subStepPos;
    EXPECT_LT(s[2].z, s[3].z);
    EXPECT_GT(s[3].z, s[4].z); // back the way it came at once
    EXPECT_GT(s[4].z, s[5].z);
    // Only the whole units are known from the sub-step, so the fraction is taken from the launch
    // point itself. The unsigned cast keeps the shift defined for a negative position.
    EXPECT_EQ(BALL_state.path.launchPos.z, (Fixed)((uint32_t)s[3].z << 16) + (BALL_state.path.launchPos.z & 0xFFFF));
    touchAtFlightTick = -1;
}

TEST_F(Ball, RingLimitsAndReset)
{
    launch(0, 0, 5.0, 0, 300);
    // 300 ticks fill the ring completely, which is why the next query cannot extend it.
    EXPECT_EQ(BALL_state.path.free, 0);
    WorldPos p;
    EXPECT_EQ(BALL_getPathPosition(301, 1, &p, nullptr), 0); // beyond the ring: fails
    // A failed query still gives a position, the one where the ball is now.
    EXPECT_EQ(p.z, BALL_state.pos.z);
    EXPECT_EQ(BALL_getPathPosition(-1, 1, &p, nullptr), 0);
    EXPECT_EQ(BALL_getPathPosition(300, 0, &p, nullptr), 2);
    EXPECT_EQ(BALL_getPathTickOfIndex(&BALL_state.path, 0), 1);
    EXPECT_EQ(BALL_getPathTickOfIndex(&BALL_state.path, 299), 300);

    // A ball at rest plays what it predicts tick by tick: the look-ahead
    // runs out after each tick and the ring starts again.
    place(100, 0, 100);
    // BALL_step is called directly here, without the step helper, so the frame count has to be
    // moved by hand.
    AI_clock.frameCount++;
    BALL_step(&BALL_state, 1);
    EXPECT_EQ(BALL_state.path.ahead, 0);
    EXPECT_EQ(BALL_state.path.readIndex, 0);
    // -1 marks the empty ring: the next point is written at index 0.
    EXPECT_EQ(BALL_state.path.writeIndex, -1);
    EXPECT_EQ(BALL_state.path.free, BALL_PATH_POINTS);
    EXPECT_EQ(BALL_state.pos.x, 100);
    // Points by flight tick still map after the reset.
    ASSERT_EQ(BALL_predict(&BALL_state, &BALL_state.path, 5), 5);
    int ahead = -1;
    // The flight tick goes on counting over the reset, so two ticks later is still the point 2
    // ahead.
    EXPECT_EQ(BALL_getPathPoint(BALL_state.flightTick + 2, &p, &ahead, nullptr), 1);
    EXPECT_EQ(ahead, 2);
    // Points already played are gone, and a negative tick never names one.
    EXPECT_EQ(BALL_getPathPoint(BALL_state.flightTick - 1, &p, nullptr, nullptr), 0);
    EXPECT_EQ(BALL_getPathPoint(-1, &p, nullptr, nullptr), 0);
}

TEST_F(Ball, TickListsHoldTwentyEntries)
{
    // A path that crosses height 76 on every tick.
    BallPath &p = BALL_state.path;
    BallPathPoint pt{};
    // Five more crossings than a list holds. Even ticks rise from 70 to 80, odd ones fall from 80
    // to 70.
    for (int i = 0; i < 25; i++) {
        p.simTick = i;
        p.prev = FixVec3{0, fx(i % 2 ? 80 : 70), 0};
        p.pos = FixVec3{0, fx(i % 2 ? 70 : 80), 0};
        p.vel = FixVec3{0, 0, 0};
        // Cleared on each round so that the flag seen below belongs to this tick.
        pt.flags = 0;
        BALL_collide(&BALL_state, &p, &pt);
        EXPECT_TRUE(pt.flags & PATHFLAG_CROSS_76) << i;
    }
    // A full list keeps its first entries: the last one is tick 19, and ticks 20 to 24 are not
    // stored, although their points still carry the flag.
    EXPECT_EQ(p.listCount[BALL_LIST_CROSS_76], BALL_TICK_LIST_MAX);
    EXPECT_EQ(p.lists[BALL_LIST_CROSS_76][BALL_TICK_LIST_MAX - 1], BALL_TICK_LIST_MAX - 1);
    // The search is for a tick strictly after the given one, so 10 finds 11, and 19 finds nothing
    // in the list.
    EXPECT_EQ(BALL_getNextCrossingTick(BALL_LIST_CROSS_76, 10), 11);
    EXPECT_EQ(BALL_getNextCrossingTick(BALL_LIST_CROSS_76, 19), -1);
    // Only a descent among the first two crossings gives the low point.
    EXPECT_EQ(BALL_state.lowTick, 1);
}

TEST_F(Ball, BounceNearTheHolderGoesOnFlat)
{
    // The limit is 64: at 63 the holder still takes the ball down flat, at 64 it bounces on.
    struct Case {
        int32_t distance;
        bool flat;
    } cases[] = {{10, true}, {63, true}, {64, false}};
    for (const Case &c : cases) {
        place(0, 60, 0);
        BALL_givePossession(3, 1);
        // Set only after possession is given; the distance is what counts when the ball bounces.
        holderDistance = c.distance;
        launch(0, -2.0, 6.0, 0, 60);
        events.clear();
        int played = 0;
        // Steps up to and including the bounce; the limit keeps a ball that never bounces from
        // looping for ever.
        while (!(BALL_state.pathFlags & PATHFLAG_BOUNCE) && played < 100) {
            step();
            played++;
        }
        ASSERT_LT(played, 100);
        const uint32_t kicks = BALL_state.kickCount;
        const Fixed vx = BALL_state.velocity.x, vz = BALL_state.velocity.z;
        if (c.flat) {
            EXPECT_EQ(countEvents(EVENT_BALL_CONTROLLED), 0);
            // The ball is launched again without upward speed while its speed along the ground is
            // kept.
            EXPECT_EQ(BALL_state.path.launchVel.y, 0);
            EXPECT_EQ(BALL_state.path.launchVel.z, vz);
            EXPECT_EQ(BALL_state.path.launchVel.x, vx);
            EXPECT_EQ(BALL_state.path.listCount[BALL_LIST_BOUNCES], 0); // it never leaves the ground
            for (int i = 0; i < 20; i++) {
                step();
                EXPECT_EQ(BALL_state.pos.y, 0);
                EXPECT_FALSE(BALL_state.pathFlags & PATHFLAG_BOUNCE);
            }
        } else {
            EXPECT_EQ(countEvents(EVENT_BALL_CONTROLLED), 1);
            EXPECT_EQ(BALL_state.kickCount, kicks);
        }
        // The bounce is counted in both cases, even when the ball goes on flat.
        EXPECT_EQ(BALL_state.bounceEvents, 1);
        // The next case has to start without a holder.
        BALL_losePossession(3);
    }
}

// ---- collisions ----

// One integrator tick from the current ball, with the velocity given.
uint32_t flyOneTick(double x, double y, double z, double vx, double vy, double vz)
{
    // Placed in fixed point and launched for a single tick, so the first point of the path holds
    // everything that happened.
    FixVec3 at{fx(x), fx(y), fx(z)};
    BALL_placeFixed(&at, 0);
    BALL_startFlight(&BALL_state.path, fx(vx), fx(vy), fx(vz), 0, 1);
    return BALL_state.path.points[0].flags;
}

TEST_F(Ball, PostThenBarInOneTickKeepsTheEarlierContact)
{
    const int hl = PITCH_geometry.halfLength;
    // Ball moving straight at the joint of the right post and the bar: the
    // post circle is met first at height 124, the bar first at height 128.
    struct Case {
        double y;
        uint32_t hit, missed;
    } cases[] = {{124, PATHFLAG_POST, PATHFLAG_BAR}, {128, PATHFLAG_BAR, PATHFLAG_POST}};
    for (const Case &c : cases) {
        // From 60 units in front of the line at 50 a tick, the ball reaches the frame within one
        // tick; only its height differs between the cases.
        uint32_t f = flyOneTick(200, c.y, hl - 60, 0, 0, 50);
        EXPECT_TRUE(f & c.hit) << c.y;
        EXPECT_FALSE(f & c.missed) << c.y;
        // The first tick of a flight is 0, so 0 is a real hit here and -1 would mean none.
        EXPECT_EQ(BALL_state.path.frameHitTick, 0);
        EXPECT_LT(BALL_state.path.vel.z, 0) << "the ball comes back off the frame";
        EXPECT_LT(BALL_state.path.pos.z, fx(hl - 10));
        EXPECT_EQ(BALL_state.path.goalTick, -1);
    }
}

TEST_F(Ball, OutOfPlayBallDoesNotScoreTenTicksLater)
{
    const int hl = PITCH_geometry.halfLength;
    struct Case {
        int outBefore; // ticks the ball was out before it crossed the goal line; -1 never
        bool goal;
    } cases[] = {{-1, true}, {9, true}, {10, false}, {40, false}};
    for (const Case &c : cases) {
        place(0, 40, hl - 20);
        // A launch of no ticks gives a clean path, which is then filled by hand as if tick 50 had
        // just been moved.
        BALL_startFlight(&BALL_state.path, 0, 0, 0, 0, 0);
        BallPath &p = BALL_state.path;
        p.simTick = 50;
        // 9 ticks before is tick 41 and still allows the goal; 10 ticks before is tick 40 and does
        // not. -1 stands for a ball that was never out.
        p.outTick = (int16_t)(c.outBefore < 0 ? -1 : 50 - c.outBefore);
        p.prev = FixVec3{0, fx(40), fx(hl)};
        p.pos = FixVec3{0, fx(40), fx(hl + 20)};
        p.vel = FixVec3{0, 0, fx(20)};
        // The absolute values are kept beside the positions, so a tick made by hand has to supply
        // both.
        p.absX = p.absPrevX = 0;
        p.absZ = p.pos.z;
        p.absPrevZ = p.prev.z;
        BallPathPoint pt{};
        BALL_collide(&BALL_state, &p, &pt);
        EXPECT_EQ((pt.flags & PATHFLAG_GOAL) != 0, c.goal) << c.outBefore;
        EXPECT_EQ(p.goalTick, c.goal ? 50 : -1) << c.outBefore;
    }
}

TEST_F(Ball, ShotFromThePenaltySpotScoresAndTheNetHoldsIt)
{
    const int hl = PITCH_geometry.halfLength;
    place(0, 0, hl - PITCH_geometry.spotDistance);
    // Set after placing the ball, because a placement clears the last kicker.
    BALL_state.lastKicker = 9; // team 0 attacks the goal at +z
    launch(7.5, 6.6, 24.0, 0, -1);
    int goal = BALL_state.path.goalTick;
    ASSERT_GT(goal, 10);
    ASSERT_LT(goal, 40);
    // Already known at the launch, since the goal was found in the prediction and not by playing
    // it.
    EXPECT_TRUE(BALL_state.flags & BALLFLAG_KICKER_SCORED);
    events.clear();
    // One step more than the number of the tick, because flight ticks count from 0.
    for (int t = 0; t <= goal; t++)
        step();
    EXPECT_TRUE(BALL_state.pathFlags & PATHFLAG_GOAL);
    EXPECT_TRUE(BALL_state.flags & BALLFLAG_OUT);
    EXPECT_TRUE(BALL_state.flags & BALLFLAG_GOAL);
    EXPECT_EQ(countEvents(EVENT_BALL_CROSSED_LINE), 1);
    EXPECT_GT(BALL_state.outPoint.z, hl);
    // On into the net: one frame event, then the net keeps the ball.
    for (int t = 0; t < 120; t++)
        step();
    // The ball stays in the net for many ticks, but the event comes once.
    EXPECT_EQ(countEvents(EVENT_BALL_HIT_FRAME), 1);
    const Posted *hit = lastEvent(EVENT_BALL_HIT_FRAME);
    ASSERT_NE(hit, nullptr);
    EXPECT_GE(hit->words[6], 1);
    EXPECT_LE(hit->words[6], 4); // a net seen from inside
    EXPECT_GT(BALL_state.pos.z, hl);
    EXPECT_LT(BALL_state.pos.z, hl + PITCH_geometry.netDepthBottom);
    EXPECT_LT(std::abs(BALL_state.pos.x), PITCH_geometry.goalHalfWidth);
    EXPECT_GE(BALL_state.pos.y, 0);
}

TEST_F(Ball, WallsOnlyWithTheirFlag)
{
    const int hw = PITCH_geometry.halfWidth;
    for (int walls = 0; walls < 2; walls++) {
        // Has to be set before the launch, because the prediction made there already meets the
        // walls.
        OPTIONS_setSpecialFlag0(OPTIONS_getCurrent(), walls);
        place(hw - 100, 0, 0);
        // 12 units a tick cover the 100 to the touchline in about nine ticks, so 60 leave ample
        // time to meet the wall or go out.
        launch(12.0, 0, 0, 0, 60);
        bool wall = false, out = false;
        for (int n = 1; n <= 60; n++) {
            uint32_t f = pointFlags(n);
            wall |= (f & PATHFLAG_WALL) != 0;
            out |= (f & PATHFLAG_OUT) != 0;
        }
        EXPECT_EQ(wall, walls == 1);
        EXPECT_EQ(out, walls == 0);
        WorldPos end;
        ASSERT_EQ(BALL_getPathPosition(60, 0, &end, nullptr), 2);
        if (walls)
            EXPECT_LT(end.x, hw);
        else
            EXPECT_GT(end.x, hw);
    }
}

TEST_F(Ball, BoardsTurnTheBallBack)
{
    const int hw = PITCH_geometry.halfWidth;
    struct Case {
        int z;
        bool boards; // stadium 0 has touchline boards for 425 < |z| < halfLength - 404
    } cases[] = {{1000, true}, {200, false}};
    for (const Case &c : cases) {
        place(hw - 50, 0, c.z);
        launch(20.0, 0, 0, 0, 60);
        // -1 means that the predicted path never meets the boards.
        EXPECT_EQ(BALL_state.path.boardsTick != -1, c.boards) << c.z;
        WorldPos end;
        ASSERT_EQ(BALL_getPathPosition(60, 0, &end, nullptr), 2);
        if (c.boards)
            EXPECT_LE(end.x, hw + 216);
        else
            EXPECT_GT(end.x, hw + 216);
    }
}

TEST_F(Ball, WoodworkIsAttributedToTheAttackingKicker)
{
    const int hl = PITCH_geometry.halfLength;
    // Player 9 attacks this goal and gets the shot. Player 14 defends it, so the hit is not his,
    // and in the last case 5 holds the ball, so it is no longer 9's shot.
    struct Case {
        int kicker;
        int holder;
        bool counted;
    } cases[] = {{9, AI_NONE, true}, {14, AI_NONE, false}, {9, 5, false}};
    for (const Case &c : cases) {
        shotsOff.clear();
        events.clear();
        FixVec3 at{fx(200), fx(124), fx(hl - 60)};
        BALL_placeFixed(&at, 0);
        if (c.holder != AI_NONE)
            BALL_givePossession(c.holder, 0);
        // Comes after the placement, which clears it, and after possession is given, so that it is
        // the value in force at the launch.
        BALL_state.lastKicker = c.kicker;
        BALL_startFlight(&BALL_state.path, 0, 0, fx(50), 0, 20);
        step();
        ASSERT_TRUE(BALL_state.pathFlags & PATHFLAG_POST);
        const Posted *a = lastEvent(EVENT_BALL_PATH_A);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->words[1], c.counted ? c.kicker : AI_NONE);
        // Exactly one shot off target for team 0, or none at all.
        EXPECT_EQ(shotsOff, c.counted ? std::vector<int>{0} : std::vector<int>{});
        if (c.holder != AI_NONE)
            BALL_losePossession(c.holder);
    }
}

// ---- placement and possession ----

TEST_F(Ball, PlacementPutsTheBallAtRest)
{
    // Sets everything a placement is meant to clear, along with the carry that it may keep.
    BALL_state.flags |= BALLFLAG_GOAL | BALLFLAG_WALL | BALLFLAG_KEEP_LANDING | BALLFLAG_CARRIED;
    BALL_state.carrier = 4;
    BALL_state.lastKicker = 4;
    BALL_state.hitState = 2;
    WorldPos spot{10, 0, -20};
    const uint32_t kicks = BALL_state.kickCount;
    BALL_place(&spot, 1);
    EXPECT_EQ(BALL_state.carrier, 4); // kept with keepCarry
    EXPECT_TRUE(BALL_state.flags & BALLFLAG_CARRIED);
    EXPECT_FALSE(BALL_state.flags & (BALLFLAG_GOAL | BALLFLAG_WALL | BALLFLAG_KEEP_LANDING));
    EXPECT_TRUE(BALL_state.flags & BALLFLAG_PLACED);
    EXPECT_EQ(BALL_state.lastKicker, AI_NONE);
    EXPECT_EQ(BALL_state.hitState, 0);
    // -1 instead of 0 sets a fresh placement apart from a step that was played.
    EXPECT_EQ(BALL_state.subStepCount, -1);
    EXPECT_EQ(BALL_state.fixPos.z, -20 * ONE);
    EXPECT_EQ(BALL_state.landingPoint.x, 10);
    // A placement counts as a launch, so a change of kickCount does not by itself mean that
    // somebody kicked.
    EXPECT_EQ(BALL_state.kickCount, kicks + 1);
    BALL_place(&spot, 0);
    EXPECT_EQ(BALL_state.carrier, AI_NONE);
    EXPECT_FALSE(BALL_state.flags & BALLFLAG_CARRIED);

    // Whole units are rounded down, not towards zero: 0.5 becomes 0 and -0.5 becomes -1. The exact
    // position keeps its fraction.
    FixVec3 half{ONE / 2, 3 * ONE + 5, -ONE / 2};
    BALL_placeFixed(&half, 0);
    EXPECT_EQ(BALL_state.pos.x, 0);
    EXPECT_EQ(BALL_state.pos.y, 3);
    EXPECT_EQ(BALL_state.pos.z, -1);
    EXPECT_EQ(BALL_state.fixPos.y, 3 * ONE + 5);
}

TEST_F(Ball, PossessionHistory)
{
    AI_clock.frameCount = 100;
    BALL_givePossession(2, 1);
    EXPECT_EQ(BALL_state.holder, 2);
    EXPECT_EQ(BALL_state.prevHolder, AI_NONE);
    EXPECT_TRUE(BALL_state.flags & BALLFLAG_AT_FEET);
    EXPECT_EQ(AI_teams[0].slots[ROLE_BALL_WINNER], 2);

    // Giving it to the holder again: the event and the feet flag only.
    AI_clock.frameCount = 150;
    events.clear();
    BALL_givePossession(2, 0);
    EXPECT_EQ(countEvents(EVENT_POSSESSION_GAINED), 1);
    EXPECT_FALSE(BALL_state.flags & BALLFLAG_AT_FEET);
    // The stamp still names frame 100, when he first won the ball, and not 150.
    EXPECT_EQ(BALL_state.possessionStamp, 100);
    EXPECT_EQ(BALL_state.prevHolder, AI_NONE);

    // Losing it for a player who does not hold it: nothing at all.
    events.clear();
    // The caller need not check who holds the ball.
    BALL_losePossession(7);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(BALL_state.holder, 2);

    // 2 → 13 → 5: the history keeps the two before.
    AI_state.possessionTicks = 77;
    // Player 13 is in team 1, so the team's count of possession starts again.
    BALL_givePossession(13, 1);
    EXPECT_EQ(AI_state.possessionTicks, 0u); // the other team won it
    EXPECT_EQ(AI_teams[1].ownGoalLineAtGain, PITCH_geometry.goalLineZ[1]);
    // Each gain moves the history along by one: 13 becomes the previous holder and 2 the one
    // before.
    BALL_givePossession(5, 1);
    EXPECT_EQ(BALL_state.holder, 5);
    EXPECT_EQ(BALL_state.prevHolder, 13);
    EXPECT_EQ(BALL_state.prevHolder2, 2);

    // 5 loses it and wins it straight back: he is not his own predecessor.
    events.clear();
    BALL_losePossession(5);
    EXPECT_EQ(countEvents(EVENT_POSSESSION_LOST), 1);
    EXPECT_EQ(lastEvent(EVENT_POSSESSION_LOST)->words[0], 5);
    EXPECT_EQ(BALL_state.holder, AI_NONE);
    EXPECT_EQ(BALL_state.prevHolder, 5);
    EXPECT_EQ(BALL_state.prevHolder2, 13);
    EXPECT_FALSE(BALL_state.flags & BALLFLAG_AT_FEET);
    // The loss had put 5 into the history; winning it back takes him out, so 13 is the previous
    // holder again.
    BALL_givePossession(5, 1);
    EXPECT_EQ(BALL_state.holder, 5);
    EXPECT_EQ(BALL_state.prevHolder, 13);
}

TEST_F(Ball, KeeperReleaseAndTeamRoles)
{
    AI_teams[1].slots[ROLE_PASS_RECEIVER] = 15;
    AI_teams[1].slots[ROLE_HUMAN_PLAYER] = 16;
    AI_teams[0].slots[ROLE_PASS_RECEIVER] = 4;
    AI_teams[0].flags |= 0x04; // the offside snapshot is on
    events.clear();
    BALL_givePossession(0, 0); // team 0's goalkeeper
    EXPECT_EQ(countEvents(EVENT_BALL_TOUCHED), 1);
    // The other team's receiver and human-controlled player lose their roles when the goalkeeper
    // has the ball.
    EXPECT_EQ(AI_teams[1].slots[ROLE_PASS_RECEIVER], AI_NONE);
    EXPECT_EQ(AI_teams[1].slots[ROLE_HUMAN_PLAYER], AI_NONE);
    EXPECT_EQ(AI_teams[0].slots[ROLE_PASS_RECEIVER], AI_NONE); // no one-touch kicker
    BALL_givePossession(3, 1);
    // The ball went from the goalkeeper to 3, which releases him once.
    EXPECT_EQ(releasedKeepers, std::vector<int>{0});
    // A keeper under human control is not released.
    BALL_givePossession(11, 1);
    AI_teams[1].slots[ROLE_HUMAN_PLAYER] = 11;
    BALL_losePossession(11);
    // Still only the release of player 0: neither the gain nor the loss by 11 added one.
    EXPECT_EQ(releasedKeepers, std::vector<int>{0});
}

TEST_F(Ball, RainFixesTheBounceAndRollingConstants)
{
    // All three are 0.5, which is 32768 in 16.16, so it is plain whether a value comes from the
    // set.
    BALL_setWeatherSet(0, 0.5f, 0.5f, 0.5f);
    BALL_calculateTables(nullptr, 0);
    EXPECT_EQ(BALL_state.rollFactor, 32768);
    // Rain does not use the set: its constants replace the 0.5 from above.
    BALL_calculateTables(nullptr, 1);
    EXPECT_EQ(BALL_state.rollFactor, (Fixed)(0.985f * 65536.0f));
    EXPECT_EQ(BALL_state.bounceXZ, (Fixed)(0.9f * 65536.0f));
    EXPECT_EQ(BALL_state.bounceY, (Fixed)(0.9f * 65536.0f));
    BALL_calculateTables(nullptr, 7); // any other weather is clear
    EXPECT_EQ(BALL_state.bounceXZ, 32768);
}

TEST_F(Ball, CarriedBallFollowsTheAnimation)
{
    place(0, 0, 0);
    BALL_givePossession(4, 1);
    // Holder, carrier and the player of the animation have to be the same, here 4, for the ball to
    // follow.
    BALL_state.carrier = 4;
    AI_state.animBallPlayer = 4;
    // First carried step: the ball waits; then it moves to the carry point.
    FixVec3 point{fx(20), fx(10), fx(24)};
    BALL_followAnimation(&point);
    EXPECT_TRUE(BALL_state.flags & BALLFLAG_CARRIED);
    step(2);
    EXPECT_EQ(BALL_getCarriedSteps(), 1);
    // A step uses the request up, so BALL_followAnimation has to be called again before every
    // step.
    EXPECT_FALSE(BALL_state.flags & BALLFLAG_CARRIED);
    BALL_followAnimation(&point);
    step(2);
    EXPECT_EQ(BALL_getCarriedSteps(), 2);
    // Within reach: two ticks allow 30 units on an axis, and the farthest part is 24.
    EXPECT_EQ(BALL_state.pos.x, 20);
    EXPECT_EQ(BALL_state.pos.y, 10);
    EXPECT_EQ(BALL_state.pos.z, 24);
    EXPECT_EQ(BALL_state.path.ahead, 0); // the ring starts again every carried step
    // A far point is approached at no more than 15 units a tick per axis.
    FixVec3 far{fx(1000), fx(10), fx(24)};
    BALL_followAnimation(&far);
    step(1);
    // One tick from 20 towards 1000 is held to 20 + 15 = 35.
    EXPECT_EQ(BALL_state.pos.x, 35);
    // Not the holder's carrier: nothing.
    BALL_state.carrier = 6;
    BALL_followAnimation(&point);
    EXPECT_FALSE(BALL_state.flags & BALLFLAG_CARRIED);
}

TEST_F(Ball, PredictedPointsAndSearches)
{
    place(0, 0, -2000);
    launch(0, 10.0, 15.0, 0, 20);
    ASSERT_EQ(BALL_state.path.ahead, 20);
    // The queries extend the prediction until the point is known.
    int land = BALL_getPredictedTick(BALL_POINT_LANDING);
    // Past the 20 ticks predicted at the launch, so the query must have extended the path.
    ASSERT_GT(land, 20);
    WorldPos l;
    BALL_getPredictedPoint(BALL_POINT_LANDING, &l);
    EXPECT_EQ(l.y, 0);
    EXPECT_GT(l.z, -2000);
    int descent = BALL_getPredictedTick(BALL_POINT_DESCENT);
    ASSERT_GT(descent, 0);
    EXPECT_LT(descent, land);
    // An unknown kind of point gives -1, as does one that is never reached.
    EXPECT_EQ(BALL_getPredictedTick(5), -1);
    int32_t peak = 0;
    ASSERT_EQ(BALL_getPathPeakHeight(1, 0, &peak), 2);
    EXPECT_NEAR(peak, BALL_state.peakHeight, 1);
    // From the point where the ball is now, too: the answer always has a height.
    peak = -12345;
    ASSERT_EQ(BALL_getPathPeakHeight(0, 0, &peak), 2);
    EXPECT_NEAR(peak, BALL_state.peakHeight, 2);

    // Height search: up through 120, then down through it again.
    BALL_beginHeightSearch(120);
    WorldPos p;
    int up = -1, down = -1;
    ASSERT_EQ(BALL_nextHeightCrossing(&p, &up, nullptr), 1);
    // The search returns a whole tick, not the exact crossing; the ball climbs up to 10 units in
    // one, hence the tolerance.
    EXPECT_NEAR(p.y, 120, 10);
    ASSERT_EQ(BALL_nextHeightCrossing(&p, &down, nullptr), 1);
    EXPECT_NEAR(p.y, 120, 10);
    // The falling crossing is the same descent point that the query above found.
    EXPECT_NEAR(down, descent, 1);
    EXPECT_LT(up, down);

    // Plane search: the halfway line z = 0 crossed once, from the negative side.
    WorldPos origin{0, 0, -1000};
    // The plane goes through the origin given above, at z = -1000, and faces +z. The ball starts
    // at -2000 and so on its negative side. The normal is 4 long and need not be a unit vector.
    FixVec3 normal{0, 0, 4 * ONE};
    BALL_beginPlaneSearch(&origin, &normal);
    int ahead = -1, fromPositive = -1;
    ASSERT_EQ(BALL_nextPlaneCrossing(&p, &ahead, nullptr, &fromPositive), 1);
    EXPECT_EQ(fromPositive, 0);
    // The point returned is the last one before the plane, so it lies at or short of -1000 and
    // only a tick's travel away.
    EXPECT_LE(p.z, -1000);
    EXPECT_GT(p.z, -1040);
    // The ball does not turn back, so a second search finds nothing.
    EXPECT_EQ(BALL_nextPlaneCrossing(&p, &ahead, nullptr, &fromPositive), 0);
}

} // namespace
