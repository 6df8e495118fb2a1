// Kick requests and the kick state: which requests are accepted, the parked
// request of each team, the animation choice of a few families, and the
// launch at contact with its spin, its events and its abandon path.
#include "match/player/kick.h"
#include "match/player/kickreq.h"
#include "match/ball.h"
#include "match/ballkick.h"
#include "match/pitch.h"
#include "match/records.h"
#include "match/rng.h"
#include "cmn/config.h"
#include "shell/event.h"
#include "shell/options.h"
#include "tests/match/kickworld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// KICKER and MATE must stay on the same team and OPPONENT on the other, because the deferred tests
// rely on the first two sharing one parked-request slot.
constexpr int KICKER = 9;   // team 0
constexpr int MATE = 7;     // team 0
constexpr int OPPONENT = 15; // team 1

// Backing memory for CONFIG_init, 65536 bytes. It is static so that it outlives the fixture
// object, and each test hands the same block in again.
alignas(8) unsigned char configBlock[1 << 16];

// One captured event. The payload is copied word by word, so a test can still read it after the
// posting call has returned.
struct Post {
    int id;
    std::vector<int32_t> words;
};
std::vector<Post> posts;
// What the position hook reports for each player. Tests move a player by writing here, and SetUp
// puts all of them back at the origin.
WorldPos positions[AI_PLAYERS];
// One animated root shared by all players, as the hook ignores its player argument. Tests place it
// relative to the ball to let a contact succeed or fail.
WorldPos root;
int facingNow = 0;
Fixed speedNow = 0;
std::vector<int> played;
int callbackRuns = 0;

// Stores the payload as whole 32-bit words: 28 bytes give 7 words, and a remainder under four
// bytes is dropped. A null payload is still recorded, with no words.
void fakePost(int id, const void *payload, int bytes)
{
    Post p{id, {}};
    const int32_t *w = static_cast<const int32_t *>(payload);
    for (int i = 0; payload && i < bytes / 4; i++)
        p.words.push_back(w[i]);
    posts.push_back(p);
}
int fakeFacing(int) { return facingNow; }
Fixed fakeSpeed(int) { return speedNow; }
void fakePosition(int player, WorldPos *out) { *out = positions[player]; }
void fakeRoot(int, WorldPos *out) { *out = root; }
// Gives every real animation the same measurements, so the expected contact frame 6 and travel 40
// don't depend on animation data. KICK_NO_ANIM gets -1 in the first field and a return of 0.
int fakeMeasure(int anim, KickAnimInfo *out)
{
    *out = KickAnimInfo{anim == KICK_NO_ANIM ? -1 : 6, 40, 10, 9, 0};
    return anim != KICK_NO_ANIM;
}
void fakePlay(int, int anim, int) { played.push_back(anim); }
void fakeBlock(int, int) {}
// Returns the parked value unchanged, so the result of KICK_runDeferredRequest shows which request
// fired. The counter shows how often.
int fakeCallback(int32_t value)
{
    callbackRuns++;
    return value;
}

class Kick : public ::testing::Test {
protected:
    // The hooks, captured events and parked requests are globals that survive from one test to the
    // next, so everything a test may have changed is reset here.
    void SetUp() override
    {
        // A fatal failure here leaves SetUp at once, and gtest then skips the test body but still
        // runs TearDown.
        ASSERT_EQ(CONFIG_init(256, configBlock, sizeof configBlock), 1);
        kickworld::setUp();
        for (WorldPos &at : positions)
            at = {0, 0, 0};
        WorldPos p{0, 0, 0};
        BALL_place(&p, 0);
        // A ball held by another player makes KICK_execute give up, so each test has to start with
        // a free ball.
        BALL_state.holder = AI_NONE;
        // Value-initialised, so a hook that is not assigned below is null rather than garbage.
        KickHooks h{};
        h.post = fakePost;
        h.facing = fakeFacing;
        h.speed = fakeSpeed;
        h.position = fakePosition;
        h.animRoot = fakeRoot;
        h.measureAnim = fakeMeasure;
        h.playAnim = fakePlay;
        h.blockBallTouches = fakeBlock;
        KICK_setHooks(&h);
        KICK_clearDeferred();
        posts.clear();
        played.clear();
        root = {0, 0, 0};
        facingNow = 0;
        speedNow = 0;
        callbackRuns = 0;
        // A fixed seed makes the random picks repeat from run to run, so a failure can be
        // reproduced.
        RNG_seed(77);
    }
    // Undoes SetUp in reverse order: hooks first, then the world, then the configuration.
    void TearDown() override
    {
        KICK_setHooks(nullptr);
        kickworld::tearDown();
        CONFIG_shutdown();
    }
    // Derives length and heading from the two offsets so that they can't disagree. Headings run
    // 1024 to the circle with 0 along +z and 256 along +x, so (300, 300) gives 128.
    static KickVector vec(int dx, int dz)
    {
        KickVector v{MATH_fixlength(dx, dz), dx, dz, MATH_atan2(dx, dz)};
        return v;
    }
    // Returns the first match in posting order, or null. The pointer goes into the posts vector,
    // so a later post may invalidate it; use it before triggering more events.
    static const Post *find(int id)
    {
        for (const Post &p : posts)
            if (p.id == id)
                return &p;
        return nullptr;
    }
};

// ---- requests ----

TEST_F(Kick, EachMethodNeedsItsFieldsAndTheVector)
{
    // The required mask leaves out KICKREQ_VECTOR, which the check in the loop adds for every
    // method. The -1 row covers a method outside the range, which gets the same mask as 4 and 9.
    struct Case {
        int method;
        uint32_t required;
    } cases[] = {
        {0, 0},
        {1, KICKREQ_VELOCITY},
        {2, KICKREQ_TARGET | KICKREQ_LAUNCH_A},
        {3, KICKREQ_TARGET | KICKREQ_LAUNCH_A},
        {4, KICKREQ_TARGET | KICKREQ_UNSUPPLIED},
        {5, KICKREQ_TARGET | KICKREQ_SPEED},
        {6, 0},
        {7, KICKREQ_TARGET | KICKREQ_LAUNCH_A},
        {8, KICKREQ_TARGET | KICKREQ_LAUNCH_A},
        {9, KICKREQ_TARGET | KICKREQ_UNSUPPLIED},
        {-1, KICKREQ_TARGET | KICKREQ_UNSUPPLIED},
    };
    for (const Case &c : cases) {
        KickRequest *r = KICK_beginRequest(KICKER, c.method);
        // The missing mask starts with every field the method needs, and each setter clears its
        // own bit. Method 5, for example, starts with target, speed and vector outstanding.
        EXPECT_EQ(r->missing, c.required | KICKREQ_VECTOR) << c.method;
        EXPECT_EQ(r->committed, 0);
        EXPECT_EQ(r->targetIsPoint, 1);
        EXPECT_EQ(r->spin, 1);
        EXPECT_EQ(r->kickClass, 3);
        EXPECT_EQ(r->family, 1);
        // Every setter given: only the methods without the unsuppliable
        // field are accepted.
        KickVector v = vec(0, 300);
        WorldPos t{0, 0, 300};
        KICK_requestSetVector(r, &v);
        KICK_requestSetTarget(r, &t);
        KICK_requestSetSpeed(r, 20 * 65536);
        KICK_requestSetLaunchA(r, 30);
        // This setter also writes r->target, and it runs last, so the loop checks acceptance only
        // and not the stored values.
        KICK_requestSetVelocity(r, 10 * 65536, 0, 0);
        int accepted = KICK_commitRequest(r);
        // None of the five setters clears KICKREQ_UNSUPPLIED. Method 4 therefore still has that
        // bit outstanding at commit and is refused, while method 2 has nothing left and is
        // accepted.
        EXPECT_EQ(accepted, (c.required & KICKREQ_UNSUPPLIED) ? 0 : 1) << c.method;
        EXPECT_EQ(r->committed, accepted);
    }
}

TEST_F(Kick, AGroundPassNeedsItsLaunchParameterNotASpeed)
{
    KickRequest *r = KICK_beginRequest(KICKER, KICK_LAUNCH_GROUND);
    KickVector v = vec(100, 400);
    WorldPos t{100, 0, 400};
    KICK_requestSetVector(r, &v);
    KICK_requestSetTarget(r, &t);
    KICK_requestSetSpeed(r, 12 * 65536); // not this method's field: stored, no bit cleared
    // Speed and launch parameter share the launchA field, so only the missing mask tells which
    // setter was called.
    EXPECT_EQ(r->launchA, 12 * 65536);
    EXPECT_EQ(r->missing, KICKREQ_LAUNCH_A);
    EXPECT_EQ(KICK_commitRequest(r), 0);
    // A refused commit must not mark the player's kick state as prepared.
    EXPECT_EQ(AI_players[KICKER].kickState.flags & KICKFLAG_PREPARED, 0u);
    // Overwrites the speed stored above, so the committed state must hold 40 and not 12 * 65536.
    KICK_requestSetLaunchA(r, 40);
    EXPECT_EQ(KICK_commitRequest(r), 1);
    const KickState &ks = AI_players[KICKER].kickState;
    EXPECT_NE(ks.flags & KICKFLAG_PREPARED, 0u);
    EXPECT_EQ(ks.launchMethod, KICK_LAUNCH_GROUND);
    EXPECT_EQ(ks.launchA, 40);
    EXPECT_EQ(ks.target[0], 100);
    EXPECT_EQ(ks.target[2], 400);
    // A committed request commits again.
    EXPECT_EQ(KICK_commitRequest(r), 1);
}

TEST_F(Kick, AnAtSpeedRequestNeedsTheSpeedSetter)
{
    KickRequest *r = KICK_beginRequest(KICKER, KICK_LAUNCH_AT_SPEED);
    KickVector v = vec(0, 500);
    WorldPos t{0, 0, 500};
    KICK_requestSetVector(r, &v);
    KICK_requestSetTarget(r, &t);
    // Puts a speed-sized value in the shared field through the wrong setter. The request is still
    // refused, so acceptance depends on the setter called and not on the value.
    KICK_requestSetLaunchA(r, 20 * 65536);
    EXPECT_EQ(KICK_commitRequest(r), 0);
    // Parking applies the same completeness check as committing, and a refusal leaves the team's
    // slot empty.
    EXPECT_EQ(KICK_deferRequest(r, fakeCallback, 5), 0);
    EXPECT_EQ(KICK_getDeferred(0)->callback, nullptr);
    KICK_requestSetSpeed(r, 20 * 65536);
    EXPECT_EQ(KICK_commitRequest(r), 1);
}

TEST_F(Kick, VelocityIsSpeedAlongHeadingAndElevation)
{
    KickRequest *r = KICK_beginRequest(KICKER, KICK_LAUNCH_VELOCITY);
    KICK_requestSetVelocity(r, 10 * 65536, 256, 0); // along +x, flat
    // Speeds are 16.16 fixed point, so the tolerance of 64 is about 0.001 of a unit and absorbs
    // rounding in the trigonometry.
    EXPECT_NEAR(r->target[0], 10 * 65536, 64);
    EXPECT_NEAR(r->target[1], 0, 64);
    EXPECT_NEAR(r->target[2], 0, 64);
    // An elevation of 256 is a quarter turn, so the horizontal share shrinks to about zero and the
    // full speed goes into the y component.
    KICK_requestSetVelocity(r, 10 * 65536, 0, 256); // straight up
    EXPECT_NEAR(r->target[1], 10 * 65536, 64);
    EXPECT_NEAR(r->target[2], 0, 64);
    // The velocity setter clears only its own bit. The vector is still outstanding, so this
    // request could not be committed yet.
    EXPECT_EQ(r->missing, KICKREQ_VECTOR);
}

TEST_F(Kick, DeferredRequestsFireOnlyBeforeTheNextLaunchAndKeepTheLast)
{
    KickVector v = vec(0, 300);
    KickRequest *r = KICK_beginRequest(KICKER, KICK_LAUNCH_SHOT);
    KICK_requestSetVector(r, &v);
    ASSERT_EQ(KICK_deferRequest(r, fakeCallback, 11), 1);
    // The mate is on the same team, so this request replaces the one parked above and the value 11
    // is never returned.
    r = KICK_beginRequest(MATE, KICK_LAUNCH_SHOT);
    KICK_requestSetVector(r, &v);
    ASSERT_EQ(KICK_deferRequest(r, fakeCallback, 22), 1);
    const DeferredKick *d = KICK_getDeferred(0);
    EXPECT_EQ(d->request.player, MATE);
    EXPECT_EQ(d->value, 22);
    EXPECT_EQ(KICK_getDeferred(1)->callback, nullptr);
    // The other team's contact does not run it.
    EXPECT_EQ(KICK_runDeferredRequest(OPPONENT), 0);
    // The argument is the player making contact, and his team selects the slot. KICKER's contact
    // therefore fires the request parked for MATE.
    EXPECT_EQ(KICK_runDeferredRequest(KICKER), 22);
    // Running a parked request does not use it up: until a launch happens it fires again, hence
    // two callback runs.
    EXPECT_EQ(KICK_runDeferredRequest(KICKER), 22);
    EXPECT_EQ(callbackRuns, 2);
    // The parked copy commits into the mate's kick state.
    EXPECT_EQ(KICK_commitDeferred(0), 1);
    EXPECT_NE(AI_players[MATE].kickState.flags & KICKFLAG_PREPARED, 0u);
    // The argument here is a team, not a player. Team 1 has nothing parked, so there is nothing to
    // commit.
    EXPECT_EQ(KICK_commitDeferred(1), 0);
    // After a launch the record no longer fires.
    FixVec3 vel{65536, 0, 0};
    // A launch by either team makes the parked request stale, so the opponent's kick is enough to
    // stop team 0's.
    BALL_kickVelocity(OPPONENT, &vel, 0, 0, 0);
    EXPECT_EQ(KICK_runDeferredRequest(KICKER), 0);
    EXPECT_EQ(callbackRuns, 2);
}

TEST_F(Kick, ClearingTheDeferredRecordsStopsAParkedKickFromFiringLater)
{
    KickVector v = vec(0, 300);
    KickRequest *r = KICK_beginRequest(KICKER, KICK_LAUNCH_SHOT);
    KICK_requestSetVector(r, &v);
    ASSERT_EQ(KICK_deferRequest(r, fakeCallback, 1), 1);
    // A new match: the kick counter is back where it was parked.
    KICK_clearDeferred();
    EXPECT_EQ(KICK_runDeferredRequest(KICKER), 0);
    EXPECT_EQ(KICK_commitDeferred(0), 0);
    EXPECT_EQ(callbackRuns, 0);
}

// ---- preparing ----

TEST_F(Kick, FamilyNoneStartsAtOnceAndPlaysNothing)
{
    KickVector v = vec(300, 300);
    ASSERT_EQ(KICK_prepare(KICKER, &v, KICK_LAUNCH_SHOT, 0, nullptr, 10, 0, 0, 3, KICK_FAMILY_NONE), 1);
    KickState &ks = AI_players[KICKER].kickState;
    EXPECT_EQ(ks.contactFrame, -1);
    EXPECT_EQ(ks.travel, 0);
    // The facing hook reports 0 while the heading is 128, so equality shows that the kick state
    // takes its facing from the kick direction for this family.
    EXPECT_EQ(ks.facing, ks.heading);
    EXPECT_EQ(ks.heading, 128);
    EXPECT_EQ(ks.anim, KICK_NO_ANIM);
    EXPECT_NE(ks.flags & KICKFLAG_STARTED, 0u);
    EXPECT_EQ(ks.flags & KICKFLAG_EARLY_CONTACT, 0u);
    // Preparing has already set the started flag, so there is no animation left to start and the
    // call returns 0.
    EXPECT_EQ(KICK_startAnimation(&ks), 0);
    EXPECT_TRUE(played.empty());
}

TEST_F(Kick, GroundPassRowsByPaceAngleAndDistance)
{
    // Running, angle class 2, 500 away: the table, not the short-turn rows.
    speedNow = 5 * 65536;
    facingNow = 0;
    KickVector v = vec(460, 200); // heading about 282: class 2, side 0
    // The pick between a row and its alternative is random, so the preparation is repeated to give
    // both a chance to appear.
    for (int i = 0; i < 8; i++) {
        KICK_prepare(KICKER, &v, KICK_LAUNCH_GROUND, 0, nullptr, 30, 0, 0, 1, KICK_FAMILY_GROUND_PASS);
        const KickState &ks = AI_players[KICKER].kickState;
        EXPECT_EQ(ks.angleClass, 2);
        EXPECT_TRUE(ks.anim == 140 || ks.anim == 409) << ks.anim; // entry 14 or its alternative
        EXPECT_NE(ks.anim, 415);
    }
    // The same turn over a short distance takes the short-turn rows.
    KickVector s = vec(300, 130);
    KICK_prepare(KICKER, &s, KICK_LAUNCH_GROUND, 0, nullptr, 30, 0, 0, 1, KICK_FAMILY_GROUND_PASS);
    int row = AI_players[KICKER].kickState.anim;
    EXPECT_TRUE(row == 409 || row == 415) << row;
    // Measured: contact frame and travel from the row, early-contact bit.
    const KickState &ks = AI_players[KICKER].kickState;
    EXPECT_EQ(ks.contactFrame, 6);
    EXPECT_EQ(ks.travel, 40);
    EXPECT_NE(ks.flags & KICKFLAG_EARLY_CONTACT, 0u);
    EXPECT_NE(ks.flags & KICKFLAG_PREPARED, 0u);
}

TEST_F(Kick, AShotFromTheOwnHalfIsLofted)
{
    positions[KICKER] = {0, 0, -1500}; // team 0 attacks +z
    KickVector v = vec(0, 2000);
    KICK_prepare(KICKER, &v, KICK_LAUNCH_SHOT, 0, nullptr, 20 * 65536, 0, 0, 3, KICK_FAMILY_SHOT);
    int lofted = AI_players[KICKER].kickState.anim;
    EXPECT_TRUE(lofted == 404 || lofted == 150) << lofted; // straight ahead: side 1
    // The lofted kick posts no aim event. The posts are not cleared before the second shot, so
    // this check proves that the event found later belongs to that one.
    EXPECT_EQ(find(EVENT_KICK_AIM), nullptr);
    positions[KICKER] = {0, 0, 1500};
    KICK_prepare(KICKER, &v, KICK_LAUNCH_SHOT, 0, nullptr, 20 * 65536, 0, 0, 3, KICK_FAMILY_SHOT);
    int shot = AI_players[KICKER].kickState.anim;
    EXPECT_TRUE(shot == 424 || shot == 156) << shot;
    EXPECT_NE(find(EVENT_KICK_AIM), nullptr);
}

TEST_F(Kick, FirstTimeKickTable)
{
    // The result packs the kick class into the low 8 bits and the family above them, so class 4
    // with family 6 is 6 * 256 + 4 = 1540.
    auto cls = [](int v) { return v & 255; };
    auto fam = [](int v) { return v >> 8; };
    // Ground ball in front, situations e = 0, 1, 2.
    int a = KICK_chooseFirstTimeKick(0, 0, 10, 0, 1u << 4, 0, 100);
    EXPECT_EQ(cls(a), 1);
    EXPECT_EQ(fam(a), 1);
    a = KICK_chooseFirstTimeKick(0, 0, 10, 0, 0, 0, 100);
    EXPECT_EQ(cls(a), 2);
    EXPECT_EQ(fam(a), 0);
    a = KICK_chooseFirstTimeKick(0, 0, 10, 0, 1u << 6, 0, 100);
    EXPECT_EQ(cls(a), 3);
    EXPECT_EQ(fam(a), 2);
    // High ball from behind: overhead; airborne in front: volley.
    a = KICK_chooseFirstTimeKick(0, 0, 120, 0, 0, 0, -100);
    EXPECT_EQ(cls(a), 5);
    EXPECT_EQ(fam(a), 5);
    a = KICK_chooseFirstTimeKick(0, 1, 10, 0, 0, 0, 100);
    EXPECT_EQ(cls(a), 4);
    EXPECT_EQ(fam(a), 6);
    // The keeper, e = 2, from behind.
    a = KICK_chooseFirstTimeKick(0, 0, 60, 1, 1u << 6, 0, -100);
    EXPECT_EQ(cls(a), 2);
    EXPECT_EQ(fam(a), 0);
    // The limit is exclusive: 384 of 1024 is exactly 135 degrees and does not count as opposed,
    // while 385 does.
    EXPECT_EQ(KICK_headingsOpposed(0, 385), 1);
    EXPECT_EQ(KICK_headingsOpposed(0, 384), 0);
}

// ---- launching ----

TEST_F(Kick, ContactLaunchesPostsTheEventsAndHandsOnTheReceiver)
{
    AI_teams[0].slots[ROLE_PASS_RECEIVER] = MATE;
    KickVector v = vec(0, 600);
    WorldPos t{0, 0, 600};
    KICK_prepare(KICKER, &v, KICK_LAUNCH_GROUND, 1, &t, 40, 0, 0, 1, KICK_FAMILY_GROUND_PASS);
    KickState &ks = AI_players[KICKER].kickState;
    ASSERT_EQ(KICK_startAnimation(&ks), 1);
    // A second start is refused, so the animation is played once per prepared kick.
    EXPECT_EQ(KICK_startAnimation(&ks), 0);
    ASSERT_EQ(played.size(), 1u);
    uint32_t before = BALL_getKickCount();
    // KICK_onContactFrame takes no argument and finds the kicker through this field, so it must be
    // set before the call.
    AI_state.animBallPlayer = KICKER;
    EXPECT_EQ(KICK_onContactFrame(), 1);
    EXPECT_GT(BALL_getKickCount(), before);
    EXPECT_NE(ks.flags & KICKFLAG_DONE, 0u);
    EXPECT_EQ(ks.flags & (KICKFLAG_STARTED | KICKFLAG_PREPARED), 0u);
    EXPECT_EQ(AI_state.passReceiver, MATE);
    const Post *made = find(EVENT_KICK_MADE);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->words[0], KICKER);
    EXPECT_EQ(made->words[2], 1);
    const Post *playedEv = find(EVENT_BALL_PLAYED);
    ASSERT_NE(playedEv, nullptr);
    // Fatal on purpose, because the checks below index up to words[6].
    ASSERT_EQ(playedEv->words.size(), 7u);
    EXPECT_EQ(playedEv->words[0], KICKER);
    EXPECT_EQ(playedEv->words[6], KICKER);
    EXPECT_EQ(BALL_state.lastKicker, KICKER);
}

TEST_F(Kick, AnAbandonedKickClearsTheExpectedReceiver)
{
    AI_teams[0].slots[ROLE_PASS_RECEIVER] = MATE;
    // Starts from a real player, so that the change to AI_NONE below is visible.
    AI_state.passReceiver = KICKER;
    KickVector v = vec(0, 600);
    WorldPos t{0, 0, 600};
    KICK_prepare(KICKER, &v, KICK_LAUNCH_GROUND, 1, &t, 40, 0, 0, 1, KICK_FAMILY_GROUND_PASS);
    KickState &ks = AI_players[KICKER].kickState;
    KICK_startAnimation(&ks);
    root = {0, 30, 0}; // the ball is 30 below the animated root
    uint32_t before = BALL_getKickCount();
    AI_state.animBallPlayer = KICKER;
    // The return is 1 although nothing is launched, so callers can't use it to tell a launch from
    // an abandoned kick. The unchanged kick count and the clear done flag show the difference.
    EXPECT_EQ(KICK_onContactFrame(), 1);
    EXPECT_EQ(BALL_getKickCount(), before);
    EXPECT_EQ(ks.flags & (KICKFLAG_DONE | KICKFLAG_STARTED | KICKFLAG_PREPARED), 0u);
    EXPECT_EQ(AI_teams[0].slots[ROLE_PASS_RECEIVER], AI_NONE);
    EXPECT_EQ(AI_state.passReceiver, AI_NONE);
    EXPECT_TRUE(posts.empty());
    // Another player holding the ball abandons too.
    KICK_prepare(KICKER, &v, KICK_LAUNCH_GROUND, 1, &t, 40, 0, 0, 1, KICK_FAMILY_GROUND_PASS);
    KICK_startAnimation(&ks);
    // Brings the root back to the ball, so the foreign holder is the only reason left for this
    // kick to be abandoned.
    root = {0, 0, 0};
    BALL_state.holder = OPPONENT;
    EXPECT_EQ(KICK_execute(&ks), 0);
    EXPECT_EQ(BALL_getKickCount(), before);
}

TEST_F(Kick, BendIsCappedByTheNearestLine)
{
    const PitchGeometry &g = PITCH_geometry;
    struct Case {
        int x, z;
        int32_t cap; // -1: no cap reached possible
    } cases[] = {
        {g.halfWidth - 20, g.halfLength - 40, 25 * 20},  // by the corner flag
        {g.halfWidth - 100, 0, 25 * 100},
    };
    for (const Case &c : cases) {
        // The bend is drawn at random, so several kicks are launched to test the cap against
        // different draws.
        for (int i = 0; i < 6; i++) {
            WorldPos b{c.x, 0, c.z};
            BALL_place(&b, 0);
            BALL_state.holder = AI_NONE;
            positions[KICKER] = b;
            root = b;
            KickVector v = vec(0, -500);
            KICK_prepare(KICKER, &v, KICK_LAUNCH_VELOCITY, 1, nullptr, 0, 0, 0, KICK_CLASS_BENT,
                         KICK_FAMILY_FIXED_B);
            KickState &ks = AI_players[KICKER].kickState;
            // For this launch method the target holds a velocity. None was passed to KICK_prepare,
            // so it is written straight into the state, along the same direction as the kick
            // vector.
            ks.target[0] = 0;
            ks.target[1] = 0;
            ks.target[2] = -8 * 65536;
            // Sets the flag by hand instead of calling KICK_startAnimation, because the test goes
            // directly to KICK_execute.
            ks.flags |= KICKFLAG_STARTED;
            ASSERT_EQ(KICK_execute(&ks), 1);
            EXPECT_GE(BALL_state.spin, 0);
            EXPECT_LE(BALL_state.spin, c.cap);
        }
    }
    // In open field the bend is 1500..9000 in steps of 500.
    WorldPos b{0, 0, 0};
    for (int i = 0; i < 10; i++) {
        // The previous kick set the ball moving, so it is put back on the centre spot before each
        // draw.
        BALL_place(&b, 0);
        positions[KICKER] = b;
        root = b;
        KickVector v = vec(0, 500);
        KICK_prepare(KICKER, &v, KICK_LAUNCH_VELOCITY, 1, nullptr, 0, 0, 0, KICK_CLASS_BENT, KICK_FAMILY_FIXED_B);
        KickState &ks = AI_players[KICKER].kickState;
        ks.target[0] = 0;
        ks.target[1] = 0;
        ks.target[2] = 8 * 65536;
        ks.flags |= KICKFLAG_STARTED;
        ASSERT_EQ(KICK_execute(&ks), 1);
        EXPECT_GE(BALL_state.spin, 1500);
        EXPECT_LE(BALL_state.spin, 9000);
        // Together with the bounds this allows 16 values: 1500, 2000 and so on up to 9000.
        EXPECT_EQ(BALL_state.spin % 500, 0);
    }
}

TEST_F(Kick, AShotSquareToTheGoalGetsNoBend)
{
    // Ball on the goal line's extension beside the goal team 0 attacks:
    // the goal lies straight sideways.
    const PitchGeometry &g = PITCH_geometry;
    // Using the goal centre's own z leaves only an x offset between ball and goal, which makes the
    // shot exactly square.
    WorldPos b{-1500, 0, g.goalCentre[1].z};
    BALL_place(&b, 0);
    positions[KICKER] = b;
    root = b;
    KickVector v = vec(1500, 0);
    KICK_prepare(KICKER, &v, KICK_LAUNCH_VELOCITY, 1, nullptr, 0, 0, 0, KICK_CLASS_SHOT, KICK_FAMILY_FIXED_B);
    KickState &ks = AI_players[KICKER].kickState;
    ks.target[0] = 8 * 65536;
    ks.target[1] = 0;
    ks.target[2] = 0;
    ks.flags |= KICKFLAG_STARTED;
    ASSERT_EQ(KICK_execute(&ks), 1);
    EXPECT_EQ(BALL_state.spin, 0);
}

TEST_F(Kick, FeintsNeverReachTheBall)
{
    KickVector v = vec(0, 300);
    KICK_prepare(KICKER, &v, KICK_LAUNCH_SHOT, 0, nullptr, 10, 0, 0, KICK_CLASS_FEINT, KICK_FAMILY_FIXED_B);
    KickState &ks = AI_players[KICKER].kickState;
    KICK_startAnimation(&ks);
    uint32_t before = BALL_getKickCount();
    AI_state.animBallPlayer = KICKER;
    // Unlike an abandoned kick, a feint returns 0 here. The started flag is cleared all the same,
    // so the state is not left in mid-kick.
    EXPECT_EQ(KICK_onContactFrame(), 0);
    EXPECT_EQ(BALL_getKickCount(), before);
    EXPECT_EQ(ks.flags & KICKFLAG_STARTED, 0u);
}

} // namespace
