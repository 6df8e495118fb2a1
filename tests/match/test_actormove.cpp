// Actor transitions and movement on the demo bank: the locomotion table and
// its speed buckets, the chain callbacks' hand-overs, the locomotion update
// (aim speed, turning, states, stopping and passing the target), the head
// look, run predictions and timed-run planning.
#include <gtest/gtest.h>

#include "match/actor.h"
#include "match/rng.h"
#include "tests/match/banks.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The cast to Fixed truncates toward zero, so half a step is added away from zero first to round
// to the nearest 1/65536. F(-0.4) is -26214.4 - 0.5 = -26214.9, which the cast makes -26214.
constexpr Fixed F(double v) { return (Fixed)(v * 65536.0 + (v < 0 ? -0.5 : 0.5)); }

// Gives each test a new actor at the origin with known speed limits. Tests drive it through the
// ACTOR_ calls by its index and also write straight into its record through r, so they must
// themselves refresh whatever is derived from the fields they change, such as the target vector.
class ActorMove : public ::testing::Test {
public:
    // A member and not a local of SetUp, so the bytes handed to ACTOR_init by pointer stay alive
    // for the whole test.
    std::vector<uint8_t> bank;
    int a = -1;
    AIActor *r = nullptr;

    // The order matters: the bank must be loaded before an actor can be created, and the actor
    // placed before its record is used. A failed ASSERT leaves SetUp at once, and googletest then
    // skips the test body, so no test runs with r still null.
    void SetUp() override
    {
        bank = testbanks::gameBank();
        ASSERT_GT(bank.size(), 16u);
        ASSERT_TRUE(ACTOR_init(bank.data(), bank.size(), 0));
        // A fixed seed makes the random draws repeat from run to run.
        RNG_seed(99);
        a = ACTOR_create();
        ASSERT_GE(a, 0);
        WorldPos p{0, 0, 0};
        ACTOR_place(a, 1, &p);
        r = ACTOR_get(a);
        ACTOR_setSprintSpeed(a, F(9));
        ACTOR_setRunSpeed(a, F(6));
        ACTOR_setAcceleration(a, F(0.5));
        // Desired speed 12 lies above the sprint speed of 9, so tests that want a lower aim set
        // their own.
        ACTOR_setDesiredSpeed(a, F(12), 0);
    }
    void TearDown() override
    {
        ACTOR_destroy(a);
        ACTOR_purgeAnims();
    }
    // One simulation step of one tick, with the orders given afresh.
    void step(uint32_t orders = 0)
    {
        // Orders go in after the update, so those passed to one step are first seen by the update
        // of the next. A test that needs an order in force from its first update must call
        // ACTOR_putFlags itself beforehand.
        ACTOR_advanceAll(FIXED_ONE);
        ACTOR_update(a, 1);
        ACTOR_putFlags(a, orders);
    }
    // A moving actor heading h at speed s, facing f.
    void moving(Fixed s, int h, int f)
    {
        // Headings count 1024 to the full circle, with 0 along +z and 256 along +x. Facing and
        // desired heading are set alike so that no body turn is pending. Position, locoState and
        // the playing clip are left alone; tests that depend on them set them separately.
        GEOM_makePolar(s, h, &r->velocity);
        r->travelHeading = h;
        r->facing = r->desiredHeading = f;
    }
};

} // namespace

// ---- the locomotion table ----

TEST(ActorLoco, SpeedBuckets)
{
    // The expected values fit twice the speed rounded to nearest and held at 16: 0.74 gives 1.98,
    // cut to 1, and 0.75 gives 2.0. A moving actor gets at least bucket 1, so 0.24 counts as 1
    // when moving but 0 when not.
    struct Case {
        double speed;
        int moving, bucket;
    } cases[] = {{0.24, 1, 1}, {0.25, 1, 1}, {0.74, 1, 1}, {0.75, 1, 2}, {8.0, 1, 16},
                 {12.0, 1, 16}, {0.0, 0, 0},  {0.24, 0, 0}, {3.5, 1, 7}};
    for (const Case &c : cases)
        EXPECT_EQ(ACTOR_speedBucket(F(c.speed), c.moving), c.bucket) << c.speed;
}

TEST(ActorLoco, MergedRunsExpandToEveryBucket)
{
    // Neighbouring buckets can share one clip: kind 0, column 1 gives clip 6 for buckets 1 and 3,
    // and clip 9 for 8 and 9. Column 0 is the standing clip, for which the bucket passed makes no
    // difference in the choice of idle.
    struct Case {
        int kind, bucket, column, anim;
    } cases[] = {
        {0, 1, 1, 6},   {0, 3, 1, 6},   {0, 4, 1, 7},   {0, 8, 1, 9},   {0, 9, 1, 9},   {0, 13, 1, 12},
        {0, 16, 4, 43}, {0, 5, 2, 31},  {0, 4, 2, 30},  {1, 4, 1, 17},  {1, 16, 1, 17}, {1, 16, 3, 36},
        {2, 10, 1, 19}, {2, 11, 1, 20}, {2, 6, 3, 40},  {3, 16, 3, 50}, {3, 5, 4, 49},  {4, 7, 2, 35},
        {5, 12, 1, 12}, {5, 7, 3, 40},  {6, 11, 1, 26}, {6, 12, 1, 28}, {7, 15, 1, 29}, {7, 2, 4, 64},
        {0, 9, 0, 1},   {2, 9, 0, 2},   {5, 16, 0, 5},  {4, 3, 0, 4},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ACTOR_locoTableAnim(c.kind, c.bucket, c.column), c.anim)
            << c.kind << " " << c.bucket << " " << c.column;
    // Kinds run from 0 to 7 and buckets go up to 16, so one step past either end must give
    // ANIM_INVALID and not a neighbouring entry.
    EXPECT_EQ(ACTOR_locoTableAnim(8, 1, 1), ANIM_INVALID);
    EXPECT_EQ(ACTOR_locoTableAnim(0, 17, 1), ANIM_INVALID);
}

TEST_F(ActorMove, ChoiceFollowsKindStateAndSpeed)
{
    // Kind n is chosen by bit 1 << n of moveFlags: 0x2 is kind 1, 0x4 is kind 2. With no kind bit
    // set the choice falls to kind 0, whose standing clip is 1.
    r->moveFlags = ACTORMOVE_RECHOOSE;
    EXPECT_EQ(ACTOR_chooseLocoAnim(a), 1);
    EXPECT_EQ(r->animRate, FIXED_ONE);
    r->moveFlags = ACTORMOVE_RECHOOSE | ACTORMOVE_ALT_IDLE;
    EXPECT_EQ(ACTOR_chooseLocoAnim(a), ANIM_STAND_ALT);
    r->moveFlags = ACTORMOVE_RECHOOSE | 0x4;
    EXPECT_EQ(ACTOR_chooseLocoAnim(a), 2); // kind 2 standing
    r->moveFlags = ACTORMOVE_RECHOOSE | 0x2 | 0x10; // the lowest kind bit wins
    moving(F(8), 0, 0);
    r->locoState = 1;
    // Speed 8 falls in bucket 16 and locoState 1 selects column 1, so kind 1 gives clip 17.
    // Without the kind bits the same speed and state give 15 from kind 0.
    EXPECT_EQ(ACTOR_chooseLocoAnim(a), 17);
    r->moveFlags = ACTORMOVE_RECHOOSE;
    EXPECT_EQ(ACTOR_chooseLocoAnim(a), 15);
    r->locoState = 2;
    EXPECT_EQ(ACTOR_chooseLocoAnim(a), 31);
    r->locoState = 0; // standing column whatever the speed
    EXPECT_EQ(ACTOR_chooseLocoAnim(a), 1);
}

// ---- starting and handing over ----

TEST_F(ActorMove, SameAnimationOnlyReaimsUnlessForcedOrUnblended)
{
    // The fifth argument decides what happens when the clip is already playing. With 0 the play
    // serial stays the same, so the clip runs on and only its heading is set again from the
    // facing; with 2 it starts afresh under a new serial.
    ACTOR_playAnim(a, 67, 0, nullptr, 2, 0);
    MotionState *head = r->motion;
    uint32_t serial = head->playSerial;
    ACTOR_playAnim(a, 67, 100, nullptr, 0, 0);
    EXPECT_EQ(r->motion->playSerial, serial);
    EXPECT_EQ(r->motion->heading, ACTOR_normHeading(r->animRow->headingOffset + r->facing));
    ACTOR_playAnim(a, 67, 100, nullptr, 2, 0);
    EXPECT_NE(r->motion->playSerial, serial);
    EXPECT_EQ(r->motion->callback, ACTOR_oneShotAnimEvent);
}

// lastFrame is read before each step, so when the loop ends it holds the frame from which the
// handing-over step began. With a length of 40 and a blendOut of 8, say, frame 32 still has 8 left
// and the next has 7, so the hand-over comes there and the difference is 8, or 9 if frames do not
// fall evenly.
TEST_F(ActorMove, OneShotHandsOverWhenFewerThanBlendOutFramesRemain)
{
    ACTOR_playAnim(a, 67, 0, nullptr, 2, 0);
    int blendOut = r->animRow->blendOut;
    int length = ACTOR_getAnimLength(67);
    ASSERT_GT(blendOut, 0);
    int lastFrame = -1;
    for (int t = 0; t < length + 5 && ACTOR_getAnim(a) == 67; t++) {
        lastFrame = ACTOR_getAnimFrame(a);
        step();
    }
    EXPECT_EQ(ACTOR_getAnim(a), 70); // the row's follow-on
    // handed over at the first callback with fewer than blendOut frames left
    EXPECT_GE(length - lastFrame, blendOut);
    EXPECT_LE(length - lastFrame, blendOut + 1);
    EXPECT_TRUE(r->animFlags & ACTORANIM_ROOT_FORCED);
}

TEST_F(ActorMove, LocomotionFollowOnIsTheTablesChoice)
{
    // Set before the loop because step() gives its orders only after the update; the first update
    // would otherwise run without the kind bit.
    ACTOR_putFlags(a, 0x4); // kind 2: its standing idle is 2
    ACTOR_playAnim(a, 56, 0, nullptr, 2, 0);
    for (int t = 0; t < 200 && ACTOR_getAnim(a) == 56; t++)
        step(0x4);
    EXPECT_EQ(ACTOR_getAnim(a), 2); // row 56 names 117; the table chooses 2
    EXPECT_FALSE(ACTOR_isFree(a));
}

namespace {
int g_asked[2];
// Stands in for a game callback. It notes which clip is ending and which one the row proposes,
// then overrides the proposal with 78. Clearing out->chooser leaves no chooser for the clip that
// follows, which is why nextAnimChooser ends up null.
int chooser2(int playing, int next, ActorChooserOut *out)
{
    g_asked[0] = playing;
    g_asked[1] = next;
    out->chooser = nullptr;
    return 78;
}
} // namespace

TEST_F(ActorMove, ChooserPicksTheFollowOn)
{
    ACTOR_playAnim(a, 67, 0, chooser2, 2, 0);
    for (int t = 0; t < 200 && ACTOR_getAnim(a) == 67; t++)
        step();
    EXPECT_EQ(ACTOR_getAnim(a), 78);
    EXPECT_EQ(g_asked[0], 67);
    EXPECT_EQ(g_asked[1], 70);
    EXPECT_EQ(r->nextAnimChooser, nullptr);
}

TEST_F(ActorMove, IdlingAtTheTargetPlaysTheStillIdle)
{
    // The bound of 40 steps keeps the loop finite; the ASSERT after it tells a clip that was
    // reached from a loop that ran out.
    for (int t = 0; t < 40 && ACTOR_getAnim(a) != ANIM_STAND_STILL; t++)
        step(ACTORMOVE_IDLE_AT_TARGET);
    ASSERT_EQ(ACTOR_getAnim(a), ANIM_STAND_STILL);
    EXPECT_TRUE(r->animFlags & ACTORANIM_ROOT_FORCED);
    EXPECT_EQ(r->motion->callback, ACTOR_standAnimEvent);
    // without the idle flag 0x20 it goes on playing the still idle
    for (int t = 0; t < 200; t++) {
        step(ACTORMOVE_IDLE_AT_TARGET);
        ASSERT_EQ(ACTOR_getAnim(a), ANIM_STAND_STILL) << t;
    }
    EXPECT_EQ(ACTOR_getAnim(a), ANIM_STAND_STILL);
    // Two hundred steps of idling must not let the clip's own motion carry the actor off its spot.
    EXPECT_EQ(r->pos.x, 0);
    EXPECT_EQ(r->pos.z, 0);
    // an order to move ends idling
    WorldPos to{0, 0, 300};
    ACTOR_moveTo(a, &to);
    for (int t = 0; t < 5; t++)
        step();
    EXPECT_GT(ACTOR_getSpeed(a), 0);
    EXPECT_TRUE(ACTOR_getAnimDef(ACTOR_getAnim(a))->flags & ANIMFLAG_LOCO);
}

namespace {
int g_carries = 0, g_windowEnds = 0;
void carry(const Fixed *) { g_carries++; }
// Answers 1 whatever it is given, so the result of this hook does not depend on which actor is
// playing.
int holder(int) { return 1; }
int windowEnd()
{
    g_windowEnds++;
    return 0;
}
} // namespace

TEST_F(ActorMove, BallWindowOpensAtTheFirstEventAndClosesAtTheLast)
{
    // Takes the first row whose events leave room to look on both sides: frames before the window,
    // at least two strictly inside it (start 3 and end 6 leave 4 and 5), and more than blendOut
    // frames after it. Without that last condition the clip could hand over before its last event
    // was reached.
    int anim = -1;
    for (int i = 67; i < ANIM_ROWS && anim < 0; i++)
        if (!(ACTOR_getAnimDef(i)->flags & ANIMFLAG_LOCO) && ACTOR_getAnimEventStart(i) > 2 &&
            ACTOR_getAnimEventEnd(i) > ACTOR_getAnimEventStart(i) + 2 &&
            ACTOR_getAnimLength(i) - ACTOR_getAnimEventEnd(i) > ACTOR_getAnimDef(i)->blendOut)
            anim = i;
    ASSERT_GE(anim, 0);
    ACTOR_setCallbacks(nullptr, carry, nullptr, nullptr, holder, nullptr, windowEnd);
    g_carries = g_windowEnds = 0;
    ACTOR_playAnim(a, anim, 0, nullptr, 2, 0);
    int first = ACTOR_getAnimEventStart(anim), last = ACTOR_getAnimEventEnd(anim);
    int openFrames = 0;
    for (int t = 0; t < last + 2 && ACTOR_getAnim(a) == anim; t++) {
        step();
        int frame = ACTOR_getAnimFrame(a);
        bool open = (r->animFlags & ACTORANIM_BALL_WINDOW) != 0;
        openFrames += open;
        // The frames of the first and last event themselves are left unchecked; only those
        // strictly outside must be closed and those strictly inside open.
        if (frame < first || frame > last) {
            EXPECT_FALSE(open) << frame;
        } else if (frame > first && frame < last) {
            EXPECT_TRUE(open) << frame;
        }
    }
    EXPECT_GT(openFrames, 0);
    EXPECT_EQ(g_carries, 1); // the last ball point, once
    EXPECT_EQ(g_windowEnds, 1);
}

TEST_F(ActorMove, DriftIsRefusedInLocomotionAndForNothing)
{
    // Drift is accepted only while a clip outside locomotion plays, and then only with a tick
    // count and a distance that are not zero.
    EXPECT_EQ(ACTOR_addDrift(a, F(10), 0, 5), 0); // standing in locomotion mode
    ACTOR_playAnim(a, 67, 0, nullptr, 2, 0);
    EXPECT_EQ(ACTOR_addDrift(a, F(10), 0, 0), 0);
    EXPECT_EQ(ACTOR_addDrift(a, 0, 0, 5), 0);
    EXPECT_EQ(ACTOR_addDrift(a, F(10), F(-5), 5), 1);
    // The distance is spread evenly over the ticks: 10 / 5 = 2 and -5 / 5 = -1 a tick.
    EXPECT_EQ(r->driftX, F(2));
    EXPECT_EQ(r->driftZ, F(-1));
    // A move between two whole-unit points: spread the same way, and held
    // inside 16.16 when the points lie farther apart than it can carry.
    const WorldPos from{100, 0, -20}, to{110, 0, -25};
    EXPECT_EQ(ACTOR_addDriftBetween(a, &from, &to, 5), 1);
    // The record already held 2 and -1 from the call before, so finding 2 again, not 4, shows that
    // a new drift replaces the old one.
    EXPECT_EQ(r->driftX, F(2));
    EXPECT_EQ(r->driftZ, F(-1));
    const WorldPos farFrom{INT32_MIN, 0, 176652}, farTo{INT32_MAX, 0, -176652};
    EXPECT_EQ(ACTOR_addDriftBetween(a, &farFrom, &farTo, 1), 1);
    // The z difference is -353304 whole units over one tick, far past what 16.16 can hold, so it
    // stops at -32767. The limit is the same size in both directions.
    EXPECT_EQ(r->driftX, INT16_MAX * FIXED_ONE);
    EXPECT_EQ(r->driftZ, -INT16_MAX * FIXED_ONE);
}

// ---- movement ----

TEST_F(ActorMove, AimSpeedFromTheTarget)
{
    WorldPos to{0, 0, 100};
    ACTOR_moveTo(a, &to);
    moving(F(5), 20, 20);
    EXPECT_EQ(ACTOR_approachSpeed(a), 0); // still turning: brake
    moving(F(5), 0, 0);
    // 6553 is just under a tenth in 16.16, so 100 units away the aim is about 9.999. That is above
    // the sprint speed of 9, which therefore does not limit it here; at 300 units, where a tenth
    // would be 30, the aim is the sprint speed.
    EXPECT_EQ(ACTOR_approachSpeed(a), MATH_fixmul(F(100), 6553));
    to.z = 300;
    ACTOR_moveTo(a, &to);
    EXPECT_EQ(ACTOR_approachSpeed(a), F(9));
}

TEST_F(ActorMove, StandingWithinHalfAUnitSnapsOntoTheTarget)
{
    r->pos.z = F(-0.4);
    WorldPos to{0, 0, 0};
    // The position was written directly into the record, so the vector to the target has to be
    // worked out again.
    ACTOR_updateTargetVector(a);
    ACTOR_moveTo(a, &to);
    ACTOR_setDesiredSpeed(a, F(5), 0);
    step();
    EXPECT_EQ(r->pos.x, 0);
    EXPECT_EQ(r->pos.z, 0);
    EXPECT_EQ(ACTOR_getSpeed(a), 0);
}

TEST_F(ActorMove, TurnStillToDoCapsTheSpeed)
{
    WorldPos to{0, 0, 1000};
    ACTOR_moveTo(a, &to);
    // An acceleration of 12 lets a single tick go from 6 to any of the expected speeds, up to 9 or
    // down to 0, so the result shows the cap and not the rate of change.
    ACTOR_setAcceleration(a, F(12));
    for (int left : {0, 128, 256, 300}) {
        moving(F(6), 0, 0);
        r->locoState = 1;
        r->pos = {0, 0, 0};
        // The previous pass moved the actor, so position and target vector are put back and each
        // case starts 1000 units short of the target.
        ACTOR_updateTargetVector(a);
        ACTOR_moveStep(a, 1, left);
        // The cap falls in a straight line from sprint speed to zero at a quarter turn: 128 left
        // gives 32768, or half, so 4.5. From 256 on it is held at 0, since the formula would go
        // negative.
        Fixed cap = left >= 256 ? 0 : MATH_fixmul(F(9), FIXED_ONE - left * 256);
        EXPECT_EQ(ACTOR_getSpeed(a), cap) << left;
    }
}

TEST_F(ActorMove, BackwardNeverFasterThanFour)
{
    WorldPos to{0, 0, 1000};
    ACTOR_moveTo(a, &to);
    ACTOR_setHeading(a, 512); // facing away from the target
    moving(F(3), 0, 512);
    for (int t = 0; t < 30; t++) {
        // The speed goes 3, 3.5, 4 and then stays, although the desired speed is 12. The state is
        // updated after each move, so from the second pass on the move sees state 2 and its limit
        // of 4.
        ACTOR_moveStep(a, 1, 0);
        ACTOR_updateLocoState(a);
        ACTOR_updateTargetVector(a);
        EXPECT_EQ(r->locoState, 2);
        EXPECT_LE(ACTOR_getSpeed(a), F(4));
    }
    EXPECT_EQ(ACTOR_getSpeed(a), F(4));
}

TEST_F(ActorMove, LocomotionStateThresholds)
{
    // diff is travel heading less facing. State 1 is forward, 2 backward, and between them the
    // sign picks the side: 4 for positive, 3 for negative. The limits are 128 and 398 from rest,
    // but 142 and 412 from state 1, and 114 and 426 from a side state. The state held thus has a
    // wider range, which keeps a heading wavering near a limit from switching clips each tick.
    struct Case {
        int prev, diff, state;
    } cases[] = {
        {1, 130, 1},  {0, 130, 4},  {2, 130, 4},  {2, -130, 3}, {1, 141, 1}, {1, 142, 4},
        {3, 113, 1},  {3, 114, 4},  {4, -114, 3}, {0, 127, 1},  {0, 128, 4}, {0, 397, 4},
        {0, 398, 2},  {1, 411, 4},  {1, 412, 2},  {3, 425, 4},  {3, 426, 2}, {4, 512, 2},
    };
    for (const Case &c : cases) {
        // Facing starts at 100 and not 0 so that some travel headings wrap: 100 + 512 becomes
        // -412, and the difference must still come out as a half turn.
        moving(F(2), ACTOR_normHeading(100 + c.diff), 100);
        r->locoState = c.prev;
        // Cleared so that a RECHOOSE bit found afterwards can only come from this update, which
        // must set it just when the state changes.
        r->moveFlags = 0;
        ACTOR_updateLocoState(a);
        EXPECT_EQ(r->locoState, c.state) << c.prev << " " << c.diff;
        EXPECT_EQ((r->moveFlags & ACTORMOVE_RECHOOSE) != 0, c.state != c.prev) << c.prev << " " << c.diff;
    }
    r->velocity.dist = 0;
    ACTOR_updateLocoState(a);
    EXPECT_EQ(r->locoState, 0);
}

TEST_F(ActorMove, TurnRatesFallWithSpeed)
{
    // The travel rate drops by 5 for each unit of speed, 43 - 5 × 4 = 23 and 43 - 5 × 8 = 3, and
    // stays at 3 above speed 8. The facing rate drops more slowly, from 71 to 43 over the same
    // range, so a fast actor can twist its body sooner than its path.
    EXPECT_EQ(ACTOR_travelTurnRate(0), 43);
    EXPECT_EQ(ACTOR_facingTurnRate(0), 71);
    EXPECT_EQ(ACTOR_travelTurnRate(F(8)), 3);
    EXPECT_EQ(ACTOR_facingTurnRate(F(8)), 43);
    EXPECT_EQ(ACTOR_travelTurnRate(F(11)), 3);
    EXPECT_EQ(ACTOR_travelTurnRate(F(4)), 23);
    WorldPos to{1000, 0, 0}; // a quarter turn to the right
    ACTOR_moveTo(a, &to);
    moving(F(8), 0, 0);
    r->desiredHeading = -300;
    // The value returned is the turn still to do as measured before this step, 256 and not 250. In
    // two ticks the path turns 2 × 3 = 6 toward the target while the body turns 2 × 43 = 86 toward
    // its own desired heading.
    EXPECT_EQ(ACTOR_turn(a, 2), 256);
    EXPECT_EQ(r->travelHeading, 6);
    EXPECT_EQ(r->facing, -86);
}

TEST_F(ActorMove, PassingTheTargetPutsTheActorOnIt)
{
    WorldPos to{0, 0, 20};
    ACTOR_moveTo(a, &to);
    moving(F(12), 0, 0);
    // Five units short at speed 12, one tick would carry the actor past the target, so it must be
    // set exactly on it instead.
    r->pos.z = F(15);
    ACTOR_updateTargetVector(a);
    ACTOR_playAnimTravel(a, 15, nullptr, 2, 0);
    ASSERT_FALSE(ACTOR_isFree(a));
    step();
    EXPECT_EQ(r->pos.x, 0);
    EXPECT_EQ(r->pos.z, F(20));
}

TEST_F(ActorMove, TemporaryTargetIsDroppedWithinEightUnits)
{
    WorldPos own{0, 0, 500}, temp{0, 0, 30};
    ACTOR_moveTo(a, &own);
    EXPECT_EQ(ACTOR_setTempTarget(a, &temp), 0);
    EXPECT_EQ(ACTOR_setTempTarget(a, &temp), 0); // the same: nothing changes
    // While a temporary target is held it hides the actor's own one from ACTOR_getTarget; once it
    // is dropped, the own target at 500 shows again.
    EXPECT_EQ(ACTOR_getTarget(a)->z, 30);
    for (int t = 0; t < 40 && ACTOR_hasTempTarget(a); t++)
        step();
    EXPECT_FALSE(ACTOR_hasTempTarget(a));
    EXPECT_EQ(ACTOR_getTarget(a)->z, 500);
    // The drop comes inside 8 units of the temporary target, so past 30 - 8 = 22.
    EXPECT_GT(r->pos.z, F(22));
}

TEST_F(ActorMove, HeadTurnsAtMostEightyFiveAwayAndNinePerTick)
{
    ACTOR_advanceAll(FIXED_ONE);
    ASSERT_EQ(ACTOR_getHeadTurnLimit(), 9);
    int body = ACTOR_normHeading(MOTION_getHeading(r->motion));
    r->headYaw = (int16_t)body;
    // A look 300 away is beyond the reach of 85, so the head must stop at the limit. At 9 a tick
    // that takes ten ticks, nine full ones to 81 and a last one of 4, well within the twenty run
    // here.
    r->lookYaw = (int16_t)ACTOR_normHeading(body + 300);
    ACTOR_setHeadDroop(a, 14);
    r->headPitch = 40;
    int prev = r->headYaw;
    for (int t = 0; t < 20; t++) {
        ACTOR_updateHeadLook(a);
        int rel = ACTOR_normHeading(r->headYaw - body);
        EXPECT_LE(rel, 85);
        EXPECT_LE(ACTOR_normHeading(r->headYaw - prev), 9);
        prev = r->headYaw;
    }
    EXPECT_EQ(ACTOR_normHeading(r->headYaw - body), 85);
    EXPECT_EQ(r->headPitch, -6); // standing: no droop
    // The motion holds the head's yaw relative to the body, while the actor's headYaw is an
    // absolute heading.
    EXPECT_EQ(r->motion->headYaw, 85);
}

TEST_F(ActorMove, RunDistancePrediction)
{
    moving(F(6), 0, 0);
    ACTOR_setDesiredSpeed(a, F(6), 0);
    EXPECT_EQ(ACTOR_getRunDistance(a, 0, 10, 0, 0), 60);
    // from 4.0 toward 6.0 at 0.5: 4 ticks to reach it (20 units), then 36
    moving(F(4), 0, 0);
    EXPECT_EQ(ACTOR_getRunDistance(a, 0, 10, 0, 0), 56);
    EXPECT_EQ(ACTOR_getRunDistance(a, 0, 2, 0, 0), 9); // 2 × (4 + 0.5)
    // a half turn at speed 4 (23 units a tick) costs about 22 × 0.35 ticks
    EXPECT_LT(ACTOR_getRunDistance(a, 512, 10, 0, 0), 56);
    EXPECT_EQ(ACTOR_getRunDistance(a, 0, 0, 0, 0), 0);
    EXPECT_GT(ACTOR_getSprintDistance(a, 0, 10, 1, 0), 56);
}

TEST(ActorTimedRun, PlanningProfiles)
{
    // This test has no fixture and so no ACTOR_init of its own; the constants have to be set up
    // before planning.
    ACTOR_initConstants();
    ActorRunPlan plan;
    // a steady run needs phases of exactly 0 ticks: no plan
    EXPECT_EQ(ACTOR_planTimedRun(F(4), F(4), F(400), F(100), &plan), 0);
    // from rest to 2.0 over 300 units in 100 ticks: accelerate, cruise,
    // slow down to the arrival speed
    ASSERT_EQ(ACTOR_planTimedRun(0, F(2), F(300), F(100), &plan), 1);
    EXPECT_GT(plan.cruiseSpeed, F(2));
    EXPECT_LT(plan.cruiseSpeed, F(4));
    EXPECT_GT(plan.accelTicks, 0);
    EXPECT_GT(plan.finalTicks, 0);
    EXPECT_EQ(plan.accelTicks + plan.cruiseTicks + plan.finalTicks, 100);
    Fixed x = plan.cruiseSpeed;
    // Adds up the distance phase by phase from the mean speeds: 0 to x, steady x, then x to 2.
    // With x = 3.2 and 10, 80 and 10 ticks that is 16 + 256 + 26 = 298. The margin of 6 allows for
    // phases being rounded to whole ticks.
    double d = x / 65536.0 * plan.accelTicks / 2 + x / 65536.0 * plan.cruiseTicks +
               (x / 65536.0 + 2) / 2 * plan.finalTicks;
    EXPECT_NEAR(d, 300, 6);
}

TEST_F(ActorMove, TimedRunEndsWhenItCannotBePlanned)
{
    WorldPos to{0, 0, 400};
    moving(F(4), 0, 0);
    ACTOR_playAnimTravel(a, 10, nullptr, 2, 0);
    // 400 units in 100 ticks at the present speed of 4 is exactly the steady run that
    // ACTOR_planTimedRun refuses, so the first step ends the timed run.
    ACTOR_runToArriveAt(a, &to, 100, F(4));
    EXPECT_TRUE(ACTOR_isTimedRun(a));
    EXPECT_TRUE(ACTOR_hasTempTarget(a));
    ACTOR_timedRunStep(a, 1);
    EXPECT_FALSE(ACTOR_isTimedRun(a));
    // a run that needs more than sprint speed also ends
    ACTOR_runToArriveAt(a, &to, 20, F(4));
    ACTOR_timedRunStep(a, 1);
    EXPECT_FALSE(ACTOR_isTimedRun(a));
    // one that fits starts cruising
    ACTOR_runToArriveAt(a, &to, 70, F(2));
    ACTOR_timedRunStep(a, 1);
    EXPECT_TRUE(ACTOR_isTimedRun(a));
    EXPECT_EQ(r->runPhase, 1);
    EXPECT_EQ(ACTOR_getDesiredSpeed(a), r->cruiseSpeed);
}

TEST_F(ActorMove, ARunAcceleratesRunsAndStopsOnTheTarget)
{
    WorldPos to{0, 0, 600};
    ACTOR_setDesiredSpeed(a, F(8), 0);
    ACTOR_setAcceleration(a, F(0.4));
    ACTOR_moveTo(a, &to);
    Fixed prev = 0, top = 0;
    bool sawSprintClip = false;
    int t = 0;
    for (; t < 200; t++) {
        step();
        Fixed s = ACTOR_getSpeed(a);
        // Reaching 8 at 0.4 a tick takes 20 ticks, so over the first 15 the speed must rise at
        // every step.
        if (t < 15) {
            EXPECT_GT(s, prev) << t;
        }
        prev = s;
        top = s > top ? s : top;
        sawSprintClip |= ACTOR_getAnim(a) == 15;
        // A zero speed counts as the stop only after tick 20, when the run is well under way. If
        // the actor does not stop, t reaches 200 and the check against 120 fails.
        if (t > 20 && s == 0)
            break;
    }
    EXPECT_EQ(top, F(8));
    EXPECT_TRUE(sawSprintClip);
    EXPECT_LT(t, 120);
    EXPECT_EQ(r->pos.x, 0);
    EXPECT_EQ(r->pos.z, F(600));
    // One more step after the speed reaches 0 before the standing clip and state are checked.
    step();
    EXPECT_EQ(ACTOR_getAnim(a), ANIM_STAND);
    EXPECT_EQ(r->locoState, 0);
}

TEST_F(ActorMove, WarpPutsTheActorStandingAndFacingTheLookPoint)
{
    moving(F(6), 0, 0);
    WorldPos p{100, 0, 100}, look{200, 0, 100};
    ACTOR_warp(a, &p, &look);
    EXPECT_EQ(ACTOR_getSpeed(a), 0);
    EXPECT_EQ(r->pos.x, F(100));
    EXPECT_EQ(r->facing, 256);
    EXPECT_EQ(r->desiredHeading, 256);
    EXPECT_EQ(ACTOR_getAnim(a), ANIM_STAND);
    // The warp also moves the actor's own target to the new place, so an older target does not
    // draw it away again.
    EXPECT_EQ(ACTOR_getOwnTarget(a)->x, 100);
    EXPECT_TRUE(r->moveFlags & ACTORMOVE_RECHOOSE);
}

// A point far outside the world (as a wrongly made run target would be) is
// taken at the world's edge: the target, the target vector and a warp stay
// inside 32 bits and still point the right way, whichever order sets them.
TEST_F(ActorMove, PointsBeyondTheWorldAreTakenAtItsEdge)
{
    // Each axis is held to this limit separately, which keeps the diagonal case on its heading of
    // -384.
    const int32_t L = ACTOR_WORLD_LIMIT;
    struct Case {
        WorldPos point;
        int heading;
        WorldPos kept;
    } cases[] = {
        {{176652, 0, 0}, 256, {L, 0, 0}},
        {{-176652, 0, 0}, -256, {-L, 0, 0}},
        {{0, 0, INT32_MAX}, 0, {0, 0, L}},
        {{INT32_MIN, 0, INT32_MIN}, -384, {-L, 0, -L}},
    };
    // Points inside the world are not counted as faults.
    const WorldPos edge{L, 0, -L};
    // A point exactly on the limit still counts as inside, so the counter stays at 0.
    ACTOR_moveTo(a, &edge);
    EXPECT_EQ(ACTOR_farPoints(), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.point.x);
        WorldPos home{0, 0, 0};
        ACTOR_warp(a, &home, nullptr);
        // The counter keeps running from case to case, so each one compares with its own starting
        // value.
        const int counted = ACTOR_farPoints();
        ACTOR_moveTo(a, &c.point);
        EXPECT_GT(ACTOR_farPoints(), counted) << "the far point is counted for the tools that watch a match";
        EXPECT_EQ(ACTOR_getOwnTarget(a)->x, c.kept.x);
        EXPECT_EQ(ACTOR_getOwnTarget(a)->z, c.kept.z);
        EXPECT_EQ(r->targetDX, c.kept.x * FIXED_ONE);
        EXPECT_EQ(r->targetDZ, c.kept.z * FIXED_ONE);
        EXPECT_EQ(r->targetHeading, c.heading);
        EXPECT_GE(r->targetDistance, L * FIXED_ONE);
        ACTOR_setTempTarget(a, &c.point);
        EXPECT_EQ(ACTOR_getTarget(a)->x, c.kept.x);
        EXPECT_EQ(r->targetHeading, c.heading);
        // From the far edge to the point opposite: the widest difference.
        WorldPos opposite{-c.kept.x, 0, -c.kept.z};
        ACTOR_warp(a, &opposite, nullptr);
        ACTOR_moveTo(a, &c.point);
        EXPECT_EQ(r->targetHeading, c.heading);
        // A distance that had overflowed 32 bits could come out negative, which this would catch.
        EXPECT_GT(r->targetDistance, 0);
        for (int i = 0; i < 5; i++)
            step();
    }
}
